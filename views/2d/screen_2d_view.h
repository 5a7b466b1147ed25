#pragma once
// The arithmetic of the 2D screen without OpenGL: the view rectangle in model units with its pan,
// zoom and scale, the pixel conversions, the segment steps of round shapes and the points of arcs,
// pies, circles, arrows and grids. Y grows downwards; angles are degrees clockwise from straight up.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

class EOGLScreen2D : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

inline constexpr float kMaxScale2D = 60000000.0f;

struct TView2D {
    std::uint16_t Width = 1, Height = 1; // viewport in pixels, never 0
    float Scale = 1;                     // pixels per model unit
    float ViewLeft = 0, ViewTop = 0, ViewRight = 1, ViewBottom = 1;
    float ViewWidth = 1, ViewHeight = 1;
    float UnitsPerPixelX = 1, UnitsPerPixelY = 1, PixelsPerUnitX = 1, PixelsPerUnitY = 1;
    float ArcBase = 360, ArcBaseRadians = 6.2831853f;

    void SetSize(std::uint16_t width, std::uint16_t height); // 0 taken as 1
    // Raises EAnimEngine with the quoted message unless 0 <= Quality <= 1.
    void SetArcQuality(float quality);
    void Pan(std::int16_t dx, std::int16_t dy);
    void ZoomAt(float step, float x, float y);
    void SetScale(float scale); // rescales about the centre; out-of-range values are ignored
    void SetViewX(float x);
    void SetViewY(float y);
    void Recompute();

    std::int32_t UnitToWindowX(float x) const;
    std::int32_t UnitToWindowY(float y) const;
    // Whole-degree step of circles, ellipses and rounded corners of radius R (model units): 5..45.
    int DegreeStep(float radius) const;
    // Radian step of arc outlines and pies: pi/32..pi/4, one degree for a zero radius.
    float RadianStep(float radius) const;
};

// The routines below fill Points (emptied first) and keep its storage: the screen passes one shared
// buffer of kRimCapacity points, which holds every rim they make without growing, so that no shape
// allocates.
inline constexpr std::size_t kRimCapacity = 4 * 91;
// Rim points of an arc outline or pie: a negative sweep is taken as positive by whole turns and a
// sweep above one turn as one turn; nothing for a zero radius or sweep.
void ArcPoints(const TView2D& view, double x, double y, double radius, double start, double sweep,
               std::vector<Vertex2f>& points);
// Rim points of a circle or ellipse (the degree step of the larger radius).
void EllipsePoints(const TView2D& view, float x, float y, float rx, float ry, std::vector<Vertex2f>& points);
// The quarter circle from P1 to P2 that DrawArc draws, P2 first.
void QuarterArcPoints(const TView2D& view, float x1, float y1, float x2, float y2, std::vector<Vertex2f>& points);
// Closed outline of a rounded rectangle (radius limited to half the shorter side); the four
// quarters in the order of the corners (X+W, Y+H), (X+W, Y), (X, Y), (X, Y+H).
void RoundedRectanglePoints(const TView2D& view, double x, double y, double w, double h, double radius,
                            std::vector<Vertex2f>& points);
double LimitCornerRadius(double w, double h, double radius);

struct TArrowHead {
    Vertex2f Tip, Left, Right;
};
// Head of an arrow from (X1, Y1) to (X2, Y2); false for a line of zero length (nothing to draw).
bool ArrowHead(const TLine2D& line, double headLength, double headWidth, double headPosition,
               TArrowHead& head);

// Grid lines as pairs of points; empty when the grid is finer than two pixels (then it fills).
std::vector<Vertex2f> GridLines(const TView2D& view, float spacing);
bool GridIsSolid(const TView2D& view, float spacing);

// Whether the rectangle (0, 0)-(W, H) under the model-view matrix M (column-major) overlaps the view.
bool RectangleInView(const TView2D& view, const Matrix4d& m, float w, float h);

// The overlay (FPS text) colour of a background: its inverse, white for exactly middle grey.
Vector3f OverlayColor(const Vector3f& background);

} // namespace kq
