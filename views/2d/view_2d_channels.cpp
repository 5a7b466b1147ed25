/*
 * Turns the appearance settings into the measures of an atom's channel box, then uses those
 * measures to draw the boxes, connectors and connection lines and to find what lies under a point.
 * Drawing and hit testing share the same row, column and sign positions, so a change to one of
 * these helpers moves the picture and its click areas together. The painter works from a frame
 * that must already hold the geometry, the line type and the recorded atoms with their eye
 * positions. Boxes are drawn in coordinates relative to their atom, lines in eye coordinates.
 * Routed lines also leave their segments in the frame, which makes the result depend on drawing
 * order.
 */
#include "views/2d/view_2d_channels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/settings/appearance_schemes.h"

namespace kq {

namespace {

// Appearance items of the channel display.
enum : std::uint32_t {
    kBoxItem = 13,
    kConnectorItem = 14,
    kOpenItem = 15,
    kClosedItem = 16,
    kPlusMinusItem = 17,
    kCentralItem = 18,
    kListeningItem = 19,
    kPathItem = 21,
    kInfoItem = 22,
};

// Looked up anew at every call, so colours follow a changed scheme at the next drawing, while
// sizes stay as they are until ChannelGeometry is computed again.
TAppearanceSetting Setting(std::uint32_t id) {
    TAppearanceSetting setting;
    FindAppearanceSetting(gAppScheme, id, setting);
    return setting;
}

Vector3f Colour(std::uint32_t id, bool second = false) {
    const TAppearanceSetting s = Setting(id);
    return ColorToVector3f(second ? s.Color2 : s.Color1);
}

constexpr Vector3f kCyan{0, 1, 1};

// Both ranges need their lower end first. Ranges that only touch count as overlapping: 0 to 10 and
// 10 to 20 do.
bool Overlaps(float a1, float a2, float b1, float b2) { return a1 <= b2 && b1 <= a2; }

// Sorting x and y separately keeps the line the same only because routed segments run along an
// axis; a slanted one could be mirrored. A segment of zero length counts as horizontal.
TRoutedSegment Ordered(float x1, float y1, float x2, float y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), y1 == y2};
}

// The fixed coordinate of a horizontal (Y) or vertical (X) segment after keeping Gap from the
// recorded segments of the same orientation whose extent overlaps.
float ShiftClear(const TChannelFrame& frame, bool horizontal, float value, float from, float to) {
    const float lo = std::min(from, to), hi = std::max(from, to);
    // A shifted value is carried on to the segments recorded later. With a gap of 5 and
    // overlapping segments at 100 and then 105, a value of 102 goes to 105 and from there to 110.
    // A distance of exactly the gap counts as clear.
    for (const TRoutedSegment& s : frame.Segments) {
        if (s.Horizontal != horizontal) continue;
        const float fixed = horizontal ? s.Y1 : s.X1;
        const bool near = std::fabs(fixed - value) < frame.Geometry.Gap;
        const bool along = horizontal ? Overlaps(lo, hi, s.X1, s.X2) : Overlaps(lo, hi, s.Y1, s.Y2);
        if (near && along) value = fixed + frame.Geometry.Gap;
    }
    return value;
}

// Channels count from 1. With C = 4 the first row lies at 6 and the second at 16.
float RowY(const TChannelGeometry& g, int channel) { return g.FirstRow + float(channel - 1) * g.RowSpacing; }

// The border counts as inside. Round connectors are hit by their enclosing square too.
bool InSquare(float x, float y, float cx, float cy, float half) {
    return std::fabs(x - cx) <= half && std::fabs(y - cy) <= half;
}

// The sign cells: input side left of the centre, output side right of it; the minus below the plus.
float SignX(const TChannelGeometry& g, bool output) { return output ? g.H + g.PX * 0.5f : g.H - g.PX * 1.5f; }
// Gives the top of the cell. The plus takes C to C + PY and the minus starts at C + 1.5 PY, which
// leaves half a cell between them.
float SignY(const TChannelGeometry& g, bool minus) { return g.C + (minus ? g.PY * 1.5f : 0); }

// The style of the peer's end of a connection (its input or output Channel); 0 when it has no such
// record.
std::uint8_t PeerStyle(const TAtom& peer, int channel, bool input) {
    // Channel numbers start at 1 and the records at index 0. A missing record gives a style other
    // than 6, so it does not by itself suppress the line.
    if (channel < 1 || channel > peer.ChannelRecords()) return 0;
    const qchan& c = peer.Channels[static_cast<std::size_t>(channel - 1)];
    return input ? c.InStyle : c.OutStyle;
}

} // namespace

// Converts pixel sizes to model units, so the values hold for one scale only and must be computed
// again when it changes. C is the radius of a round connector and half the side of a square one; W
// is the box width and H its middle.
TChannelGeometry ChannelGeometry(float unitsPerPixelX, float unitsPerPixelY) {
    TChannelGeometry g;
    g.C = Setting(kConnectorItem).Width * unitsPerPixelX;
    g.W = Setting(kBoxItem).Width * unitsPerPixelX;
    const TAppearanceSetting signs = Setting(kPlusMinusItem);
    g.PX = signs.Width / 2 * unitsPerPixelX;
    g.PY = signs.Height / 2 * unitsPerPixelY;
    g.H = g.W / 2;
    g.InputColumn = 1.5f * g.C;
    // The sign cells right of the centre end at H + 1.5 PX. The connector's left edge follows half
    // a radius later, so the two never overlap.
    g.OutputColumn = 1.5f * g.PX + g.H + 1.5f * g.C;
    // A connector is 2 C high, which leaves half a radius between neighbouring rows.
    g.RowSpacing = 2.5f * g.C;
    g.FirstRow = 1.5f * g.C;
    g.Stub = 15 * unitsPerPixelX;
    g.Gap = 5 * unitsPerPixelX;
    return g;
}

float ChannelBoxHeight(const TChannelGeometry& g, const TAtom& atom) {
    const int most = std::max(atom.InputChannels, atom.OutputChannels);
    // With C = 4 and three channels on the fuller side the height is 4 + 3 * 10 = 34; the last row
    // is centred at 26 and its connector ends at 30.
    float height = g.C + g.RowSpacing * float(most);
    // A single row would give 3.5 C. The extra row makes it 6 C, from 14 to 24 at C = 4, when
    // either side may go down to no channels.
    if (most == 1 && (atom.MinInputs == 0 || atom.MinOutputs == 0)) height += g.RowSpacing;
    return height;
}

// Takes the first recorded entry that fits and returns false, with x and y untouched, when there
// is none. The channel number is ignored for the central connector and is not checked against the
// atom's channels otherwise.
bool ConnectorPosition(const TChannelFrame& frame, int kind, const TAtom* atom, int channel, bool hiddenOnly,
                       float& x, float& y) {
    const TChannelGeometry& g = frame.Geometry;
    for (const TChannelAtom& entry : frame.Atoms) {
        // With hiddenOnly set, an entry drawn as visible is passed over, which lets the caller
        // pick out senders that draw no lines themselves.
        if (entry.Atom != atom || (hiddenOnly && entry.Visible)) continue;
        if (kind == kConnectorCentral) {
            x = entry.EyeX + g.H;
            y = entry.EyeY;
        } else {
            // Half a radius right of the connector's centre, still on its disc: where the lines of
            // other atoms meet it.
            x = entry.EyeX + (kind == kConnectorInput ? g.InputColumn : g.OutputColumn) + 0.5f * g.C;
            y = entry.EyeY + RowY(g, channel);
        }
        return true;
    }
    return false;
}

// Joins two points by horizontal and vertical segments, choosing the shape by how far apart the
// ends are. Every segment is returned for drawing and also stored in the frame, so that lines
// routed later keep clear of it.
std::vector<TRoutedSegment> RouteLine(TChannelFrame& frame, float px, float py, float ex, float ey) {
    const float stub = frame.Geometry.Stub;
    float sx = px - stub, sy = py, tx = ex - stub, ty = ey;
    std::vector<TRoutedSegment> added;
    auto add = [&](float x1, float y1, float x2, float y2) {
        added.push_back(Ordered(x1, y1, x2, y2));
        frame.Segments.push_back(added.back());
    };
    // Ends close in x share one vertical. With Stub 15 and nothing recorded, (100, 0) to (120,
    // 200) has stubs at 85 and 105, so the vertical runs at 95.
    if (std::fabs(tx - sx) < 2 * stub) {
        const float mid = ShiftClear(frame, false, (sx + tx) / 2, sy, ty);
        sx = tx = mid;
        add(px, py, sx, sy);
        add(ex, ey, tx, ty);
        add(sx, sy, tx, ty);
    } else if (std::fabs(ty - sy) < 2 * stub) {
        // Ends close in y share one horizontal at the smaller y. From (0, 100) to (200, 110) it
        // runs at 100, and only the second end needs a vertical of real length.
        const float y = ShiftClear(frame, true, std::min(sy, ty), px, ex);
        sx = px, sy = y, tx = ex, ty = y;
        add(px, py, sx, sy);
        add(ex, ey, tx, ty);
        add(sx, sy, tx, ty);
    } else {
        // Ends far apart in both directions get two stubs, two verticals and a horizontal halfway.
        // From (0, 0) to (200, 100) the verticals lie at -15 and 185 and the horizontal at 50. The
        // halfway line is at least Stub from either end, more than Gap, so the stubs just recorded
        // do not push it away.
        const float m = (py + ey) / 2;
        sx = ShiftClear(frame, false, sx, sy, m);
        tx = ShiftClear(frame, false, tx, ty, m);
        add(px, py, sx, sy);
        add(ex, ey, tx, ty);
        const float y = ShiftClear(frame, true, m, sx, tx);
        add(sx, y, tx, y);
        add(sx, y, sx, py);
        add(tx, y, tx, ey);
    }
    return added;
}

// Tests in a fixed order and returns the first match: buttons, central connector, inputs, outputs.
// The mask decides which groups take part, and a hit left at its defaults means nothing was found.
TChannelHit HitTestChannels(const TChannelGeometry& g, const TAtom& atom, float eyeX, float eyeY, float x,
                            float y, std::uint32_t mask) {
    TChannelHit hit;
    if (atom.DrawFlags & kDrawHideChannels) return hit;
    const float lx = x - eyeX, ly = y - eyeY;
    if (mask & kHitButtons) {
        struct TButton {
            bool Output, Minus, Allowed;
            int Number;
        };
        // The conditions match those under which DrawChannelBox draws the signs, so a sign that is
        // not shown cannot be hit. The last value is the button number reported in Side: 0 adds an
        // output, 1 an input, 2 removes an output, 3 an input.
        const TButton buttons[] = {
            {false, false, atom.InputChannels < atom.MaxInputs, 1},
            {false, true, atom.InputChannels > atom.MinInputs, 3},
            {true, true, atom.OutputChannels > atom.MinOutputs, 2},
            {true, false, atom.OutputChannels < atom.MaxOutputs, 0},
        };
        for (const TButton& b : buttons) {
            const float bx = SignX(g, b.Output), by = SignY(g, b.Minus);
            if (b.Allowed && lx >= bx && lx <= bx + g.PX && ly >= by && ly <= by + g.PY) {
                hit.Kind = TChannelHit::Button;
                hit.Side = b.Number;
                return hit;
            }
        }
    }
    if (!(mask & kHitConnectors)) return hit;
    auto found = [&](int channel, int side) {
        hit.Kind = TChannelHit::Connector;
        hit.Channel = channel;
        hit.Side = side;
        return hit;
    };
    if (InSquare(lx, ly, g.H, 0, g.C)) return found(0, kConnectorCentral);
    for (int k = 1; k <= atom.InputChannels; ++k)
        if (InSquare(lx, ly, g.InputColumn, RowY(g, k), g.C)) return found(k, kConnectorInput);
    for (int k = 1; k <= atom.OutputChannels; ++k)
        if (InSquare(lx, ly, g.OutputColumn, RowY(g, k), g.C)) return found(k, kConnectorOutput);
    return hit;
}

// All boxes come before the first line, so that no box covers a line. The matrix is popped in
// between because the lines use eye coordinates.
void T2DChannelPainter::DrawChannels() {
    for (const TChannelAtom& entry : Frame_.Atoms) {
        if (!entry.Visible || (entry.Atom->DrawFlags & kDrawHideChannels)) continue;
        Screen_.PushMatrix();
        Screen_.Translate(entry.EyeX, entry.EyeY, 0);
        DrawChannelBox(*entry.Atom);
        Screen_.PopMatrix();
    }
    // Segments left from an earlier drawing would push the same lines aside again each time.
    if (Frame_.LineType == kLineRouted) Frame_.Segments.clear();
    for (const TChannelAtom& entry : Frame_.Atoms)
        if (entry.Visible) DrawConnections(entry);
}

// Style 0 is round and the others are square. Style 6 has a fixed fill whether open or closed, and
// connections with it at either end get no line.
void T2DChannelPainter::DrawConnector(float x, float y, std::uint8_t style, bool open, bool listening) {
    const TChannelGeometry& g = Frame_.Geometry;
    const Vector3f fill = style == 6 ? kCyan : Colour(open ? kOpenItem : kClosedItem);
    const Vector3f outline = listening ? Colour(kListeningItem) : Colour(kBoxItem, true);
    if (style != 0)
        Screen_.DrawFilledRectangle(fill, outline, x - g.C, y - g.C, 2 * g.C, 2 * g.C);
    else
        Screen_.DrawCircle(fill, outline, x, y, g.C);
}

void T2DChannelPainter::DrawSign(float x, float y, bool plus) {
    const TChannelGeometry& g = Frame_.Geometry;
    const float midY = y + g.PY / 2, midX = x + g.PX / 2;
    Screen_.DrawLineXY(Overlay_, x, midY, x + g.PX, midY);
    if (plus) Screen_.DrawLineXY(Overlay_, midX, y, midX, y + g.PY);
}

// Expects the matrix to be at the atom's channel position: the box's top left corner is the origin
// and the central connector sits on its top edge.
void T2DChannelPainter::DrawChannelBox(const TAtom& atom) {
    const TChannelGeometry& g = Frame_.Geometry;
    const Vector3f boxFill = Colour(kBoxItem);
    // An atom that has no channels and can get none shows just the central connector.
    if (atom.Channels.empty() && atom.MaxInputs == 0 && atom.MaxOutputs == 0) {
        Screen_.DrawCircle(boxFill, Overlay_, g.H, 0, g.C);
        return;
    }
    const float height = ChannelBoxHeight(g, atom);
    Screen_.DrawFilledRectangle(boxFill, Overlay_, 0, 0, g.W, height);
    // The strip for closed inputs ends 2.5 C before the middle, the one for closed outputs starts
    // 2.5 C after it. With W = 60 and C = 4 they cover 0 to 20 and 40 to 60. Signs and connectors
    // are drawn later, so they stay on top.
    if (!atom.InputsOpen) Screen_.FillRectangle(Colour(kClosedItem), 0, 0, g.H - 2.5f * g.C, height);
    if (!atom.OutputsOpen)
        Screen_.FillRectangle(Colour(kClosedItem), g.H + 2.5f * g.C, 0, g.W - (g.H + 2.5f * g.C), height);
    Screen_.DrawCircle(boxFill, Overlay_, g.H, 0, g.C);
    if (atom.InputChannels < atom.MaxInputs) DrawSign(SignX(g, false), SignY(g, false), true);
    if (atom.InputChannels > atom.MinInputs) DrawSign(SignX(g, false), SignY(g, true), false);
    if (atom.OutputChannels < atom.MaxOutputs) DrawSign(SignX(g, true), SignY(g, false), true);
    if (atom.OutputChannels > atom.MinOutputs) DrawSign(SignX(g, true), SignY(g, true), false);
    // The channel count may exceed the stored records, so both limit the loop before the record is
    // read.
    for (int k = 1; k <= atom.OutputChannels && k <= atom.ChannelRecords(); ++k) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(k - 1)];
        DrawConnector(g.OutputColumn, RowY(g, k), c.OutStyle, c.OutOpen, false);
    }
    for (int k = 1; k <= atom.InputChannels && k <= atom.ChannelRecords(); ++k) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(k - 1)];
        DrawConnector(g.InputColumn, RowY(g, k), c.InStyle, c.InOpen, c.Listening);
    }
}

void T2DChannelPainter::ChannelLine(const Vector3f& color, float x1, float y1, float x2, float y2) {
    switch (Frame_.LineType) {
    case kLineArc: Screen_.DrawArc(color, x1, y1, x2, y2); return;
    case kLineStraight: Screen_.DrawLineXY(color, x1, y1, x2, y2); return;
    case kLineRouted: {
        const Vector3f path = Colour(kPathItem);
        // The wide line in the path colour goes down first and the thin one over it, leaving a
        // coloured border on both sides.
        for (const TRoutedSegment& s : RouteLine(Frame_, x1, y1, x2, y2)) {
            Screen_.DrawWideLine(3, path, s.X1, s.Y1, s.X2, s.Y2);
            Screen_.DrawLineXY(color, s.X1, s.Y1, s.X2, s.Y2);
        }
        return;
    }
    default: throw E2DException("Programmer error: Channeltype not properly implemented.");
    }
}

// A line between two visible atoms is drawn once, from the sender's outputs. The second loop adds
// lines coming from recorded senders that are not visible, since those never get a call of their
// own.
void T2DChannelPainter::DrawConnections(const TChannelAtom& entry) {
    const TChannelGeometry& g = Frame_.Geometry;
    TAtom& atom = *entry.Atom;
    const bool hidden = atom.DrawFlags & kDrawHideChannels;
    for (int k = 1; k <= atom.OutputChannels && k <= atom.ChannelRecords(); ++k) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(k - 1)];
        TAtom* receiver = c.OutAtom;
        if (!receiver || c.OutStyle == 6 || hidden || (receiver->DrawFlags & kDrawHideChannels)) continue;
        float ex = 0, ey = 0;
        Vector3f colour = Colour(kCentralItem);
        // Peer number 0 stands for the receiver's central connector, which has its own colour;
        // other lines show by colour whether the channel is open.
        if (c.OutPeer != 0) {
            if (PeerStyle(*receiver, c.OutPeer, true) == 6) continue;
            if (!ConnectorPosition(Frame_, kConnectorInput, receiver, c.OutPeer, false, ex, ey)) continue;
            colour = Colour(c.OutOpen ? kOpenItem : kClosedItem);
        } else if (!ConnectorPosition(Frame_, kConnectorCentral, receiver, 0, false, ex, ey)) {
            continue;
        }
        ChannelLine(colour, entry.EyeX + g.OutputColumn, entry.EyeY + RowY(g, k), ex, ey);
    }
    for (int k = 1; k <= atom.InputChannels && k <= atom.ChannelRecords(); ++k) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(k - 1)];
        TAtom* sender = c.InAtom;
        if (!sender || c.InStyle == 6 || hidden || (sender->DrawFlags & kDrawHideChannels)) continue;
        float sx = 0, sy = 0;
        const bool central = c.InPeer == 0;
        if (!central && PeerStyle(*sender, c.InPeer, false) == 6) continue;
        // Passing true skips visible senders, whose output loop already draws the lines that run
        // from an output to an input.
        if (!ConnectorPosition(Frame_, central ? kConnectorCentral : kConnectorOutput, sender, c.InPeer, true, sx, sy))
            continue;
        const Vector3f colour = central ? Colour(kCentralItem) : Colour(c.InOpen ? kOpenItem : kClosedItem);
        ChannelLine(colour, sx, sy, entry.EyeX + g.InputColumn, entry.EyeY + RowY(g, k));
    }
}

// Needs the atom to be among the frame's recorded entries, as its position comes from there;
// otherwise it raises E2DException.
void T2DChannelPainter::DrawChannelInfo(TAtom& atom, IDrawText* fonts) {
    auto recorded = std::find_if(Frame_.Atoms.begin(), Frame_.Atoms.end(),
                                 [&](const TChannelAtom& e) { return e.Atom == &atom; });
    if (recorded == Frame_.Atoms.end()) throw E2DException("Process should not get here!");
    const TChannelGeometry& g = Frame_.Geometry;
    std::vector<std::string> inputs, outputs;
    for (int k = 1; k <= atom.ChannelRecords(); ++k) {
        const qchan& c = atom.Channels[static_cast<std::size_t>(k - 1)];
        if (k <= atom.InputChannels) {
            // Channel 2 named a, fed by output 1 of Pump, reads "2 a> 1 Pump". The blanks added at
            // the end are measured with the text and keep it off the edge beside it.
            std::string line = std::to_string(k) + " " + c.InName;
            if (c.InAtom) line += "> " + std::to_string(c.InPeer) + " " + c.InAtom->Name;
            inputs.push_back(line + "   ");
        }
        if (k <= atom.OutputChannels) {
            std::string line = std::to_string(k) + " " + c.OutName;
            if (c.OutAtom) line += "> " + std::to_string(c.OutPeer) + " " + c.OutAtom->Name;
            outputs.push_back(line + "   ");
        }
    }
    // Without a text object the panel is still drawn, with no side columns and a row's spacing as
    // text height.
    float widestIn = 0, widestOut = 0, textHeight = g.RowSpacing;
    if (fonts != nullptr) {
        for (const std::string& line : inputs) widestIn = std::max(widestIn, fonts->TextExtent(1, line, 0, 1).X);
        for (const std::string& line : outputs) widestOut = std::max(widestOut, fonts->TextExtent(1, line, 0, 1).X);
        textHeight = fonts->TextExtent(1, "X", 0, 1).Y;
    }
    const float height = ChannelBoxHeight(g, atom);
    Screen_.PushMatrix();
    Screen_.Translate(recorded->EyeX, recorded->EyeY, 0);
    // The panel starts one text height above the box to hold the name and ends half a text height
    // below it. With a box of 34 and text of 12 it runs from -12 to 40.
    Screen_.DrawFilledRectangle({1, 1, 1}, {0, 0, 0}, -widestIn, -textHeight, widestIn + g.W + widestOut,
                                height + 1.5f * textHeight);
    if (fonts != nullptr) {
        const Vector3f colour = Colour(kInfoItem);
        // The texts align in a box one text high: the name centred over the channel box's width, the
        // input lines right-aligned in the width left of it, the output lines from its right edge.
        enum TAlignment { kLeft = 0, kCentre = 1, kRight = 2 };
        auto text = [&](float left, float top, float width, TAlignment alignment, const std::string& line) {
            fonts->SetPlacement(left, top, width, textHeight);
            fonts->SetAlignment(alignment);
            fonts->DrawText(1, line, colour, 1, 1, 0, 0, std::nullopt, std::nullopt, 1, false);
        };
        text(0, -textHeight, g.W, kCentre, atom.Name);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            text(-widestIn, RowY(g, int(i) + 1) - textHeight / 2, widestIn, kRight, inputs[i]);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            text(g.W, RowY(g, int(i) + 1) - textHeight / 2, widestOut, kLeft, outputs[i]);
        // Placement and alignment stay set in the text object, so they are put back for whoever
        // draws with it next.
        fonts->SetPlacement(0, 0, 0, 0);
        fonts->SetAlignment(kLeft);
    }
    // Drawn last because the filled panel would otherwise cover it.
    DrawChannelBox(atom);
    Screen_.PopMatrix();
}

} // namespace kq
