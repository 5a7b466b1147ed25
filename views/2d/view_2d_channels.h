#pragma once
// The channel display of the 2D view: the geometry of channel boxes and connectors, the atoms met in
// a frame, the routing of lines that keeps parallel segments apart, the hit zones of connectors and
// plus/minus buttons, and the painter that draws boxes and connections on a 2D screen.

#include <cstdint>
#include <vector>

#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"

namespace kq {

// Model units; recomputed whenever the scale changes.
struct TChannelGeometry {
    float C = 0;            // connector radius
    float W = 0;            // channel box width
    float PX = 0, PY = 0;   // plus/minus sign size
    float H = 0;            // half the box width: the central connector's X
    float InputColumn = 0;  // X of the input connectors
    float OutputColumn = 0; // X of the output connectors
    float RowSpacing = 0;
    float FirstRow = 0;
    float Stub = 0; // routed lines' horizontal stubs
    float Gap = 0;  // distance between parallel routed segments
};

// The geometry of the appearance settings at the given unit sizes of one pixel.
TChannelGeometry ChannelGeometry(float unitsPerPixelX, float unitsPerPixelY);
float ChannelBoxHeight(const TChannelGeometry& g, const TAtom& atom);

struct TChannelAtom {
    TAtom* Atom = nullptr;
    float EyeX = 0, EyeY = 0;
    bool Visible = false;
};

struct TRoutedSegment {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0; // X1 <= X2 and Y1 <= Y2
    bool Horizontal = false;
};

enum : std::uint8_t { kLineArc = 0, kLineRouted = 1, kLineStraight = 2 };
enum : int { kConnectorInput = 0, kConnectorOutput = 1, kConnectorCentral = 2 };

// What one frame of channels holds.
struct TChannelFrame {
    TChannelGeometry Geometry;
    std::uint8_t LineType = kLineArc;
    std::vector<TChannelAtom> Atoms;
    std::vector<TRoutedSegment> Segments;
};

// The position of a connector of a recorded atom; false when the atom is not recorded (with
// HiddenOnly: not recorded as hidden).
bool ConnectorPosition(const TChannelFrame& frame, int kind, const TAtom* atom, int channel, bool hiddenOnly,
                       float& x, float& y);

// The segments of a routed line from (PX, PY) to (EX, EY), each shifted clear of the frame's
// segments and appended to them, in the order they are drawn.
std::vector<TRoutedSegment> RouteLine(TChannelFrame& frame, float px, float py, float ex, float ey);

// A hit in the channel box of an atom whose box starts at (EyeX, EyeY).
struct TChannelHit {
    enum TKind { Nothing = 0, Connector = 3, Button = 4 } Kind = Nothing;
    int Channel = 0;
    int Side = 0; // connectors: 0 input, 1 output, 2 central; buttons: 0 add output, 1 add input,
                  // 2 remove output, 3 remove input
};
inline constexpr std::uint32_t kHitButtons = 0x10;
inline constexpr std::uint32_t kHitConnectors = 8;
TChannelHit HitTestChannels(const TChannelGeometry& g, const TAtom& atom, float eyeX, float eyeY, float x,
                            float y, std::uint32_t mask);

// Draws the channel boxes and connections of a frame on a screen.
class T2DChannelPainter {
public:
    T2DChannelPainter(IScreen2D& screen, TChannelFrame& frame, const Vector3f& overlay)
        : Screen_(screen), Frame_(frame), Overlay_(overlay) {}
    void DrawChannels();
    void DrawChannelBox(const TAtom& atom);
    // One connection with the frame's line type; raises E2DException for an unknown type.
    void ChannelLine(const Vector3f& color, float x1, float y1, float x2, float y2);
    // The information box of a recorded atom, with Fonts' font 1.
    void DrawChannelInfo(TAtom& atom, IDrawText* fonts);

private:
    void DrawConnections(const TChannelAtom& entry);
    void DrawConnector(float x, float y, std::uint8_t style, bool open, bool listening);
    void DrawSign(float x, float y, bool plus);

    IScreen2D& Screen_;
    TChannelFrame& Frame_;
    Vector3f Overlay_;
};

} // namespace kq
