/*
 * Turns the entities of a drawing into pixels in two passes. Prepare walks line types, blocks and
 * layers and stores what depends on the scales: pattern strips in the line types, and measured
 * text runs in Layout_ under the address of the text object. PaintLayers then walks the visible
 * entities, converts their points to pixels and draws them, while PaintTexts finds the stored runs
 * by the same address. PaintInsert paints a block's children recursively, with Device_.Transform
 * and ByBlockIndex_ changed for that time. Prepare has to run again when scales or model change.
 */
#include "dxflib/entity_painting.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"

namespace kq::kelvacad {

using namespace kq::dxf;

namespace {

// A pattern strip longer than this would only cost memory.
constexpr std::int32_t kMaxPatternLength = 1 << 16;
// The strip row that carries dashes and dots, just above the middle: a strip 20 rows high would
// use row 9.
constexpr std::int32_t kPatternRow = TDxfLineType::kPatternHeight / 2 - 1;

std::uint8_t Index(std::int32_t aci) { return static_cast<std::uint8_t>(aci); }

// Phase lives in the line type, which entities share. It is reset before an entity's first segment
// and not between segments, so one entity's pattern does not start where another's ended. A null
// line type is allowed.
void ResetPhase(TDxfLineType* lineType) {
    if (lineType) lineType->Phase = 0;
}

// An unknown handle falls back to the first text style; null comes back only when the drawing has
// no styles.
TDxfTextStyle* StyleOfHandle(const TDxf& drawing, const std::string& handle) {
    for (const auto& style : drawing.TextStyles)
        if (style->Handle == handle) return style.get();
    return drawing.TextStyles.empty() ? nullptr : drawing.TextStyles.front().get();
}

} // namespace

// The y scale is negative, hence the absolute value. A width of 0 stays 0.
std::int32_t TEntityPainter::WidthPixels(double width) const {
    return width == 0 ? 0 : std::abs(Device_.ScaleY(Scales_, width));
}

// Rebuilds the scale-dependent data from nothing and stops at the first error code.
std::int32_t TEntityPainter::Prepare() {
    Layout_.Texts.clear();
    for (const auto& lineType : Drawing_.LineTypes)
        if (const std::int32_t result = PrepareLineType(*lineType)) return result;
    // A block's texts are laid out once, however many inserts show the block, because the runs are
    // stored under the block's own child.
    for (const auto& block : Drawing_.Blocks)
        if (const std::int32_t result = PrepareChildren(block->Children)) return result;
    for (const auto& layer : Drawing_.Layers)
        if (const std::int32_t result = PrepareChildren(layer->Children)) return result;
    return kDxfOk;
}

// Draws one period of the line type into a strip of bytes, row after row, where 1 marks a pixel. A
// line type without elements, or one whose length scales to nothing, keeps an empty pattern and
// PatternLength 0.
std::int32_t TEntityPainter::PrepareLineType(TDxfLineType& lineType) {
    lineType.Pattern.clear();
    lineType.PatternLength = 0;
    if (lineType.Elements.empty() || lineType.Length == 0) return kDxfOk;
    const std::int32_t length = std::min(Device_.ScaleX(Scales_, lineType.Length), kMaxPatternLength);
    if (length <= 0) return kDxfOk;
    lineType.PatternLength = length;
    lineType.Pattern.assign(static_cast<std::size_t>(length) * TDxfLineType::kPatternHeight, 0);
    // Pixels outside the strip are dropped, so rendered text may overhang its edges without
    // writing beyond the vector.
    auto set = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < length && y >= 0 && y < TDxfLineType::kPatternHeight)
            lineType.Pattern[static_cast<std::size_t>(y) * length + static_cast<std::size_t>(x)] = 1;
    };
    std::int64_t x = 0;
    for (const TDxfLineTypeElement& element : lineType.Elements) {
        if (x >= length) break;
        if (element.Type == 2) {
            const TDxfTextStyle* style = StyleOfHandle(Drawing_, element.StyleHandle);
            if (!style) continue;
            const float height = style->FixedHeight != 0 ? style->FixedHeight : style->LastHeight;
            TFontRequest font;
            font.Face = style->FaceName;
            font.EmPixels = std::max(1.0, std::abs(Device_.ScaleY(Scales_, height)) * kDotsPerInch / 72 / 1.8644859813084112);
            TTextMetrics metrics;
            // Text that cannot be measured is left out and takes no room in the pattern.
            if (!TFontEngine::Instance().Measure(font, element.Text, metrics)) continue;
            // Centres the text on the strip's height. In the next call, subtracting the left
            // bearing makes the ink itself start at x.
            const double top = (TDxfLineType::kPatternHeight - metrics.Ascent - metrics.Descent) / 2;
            TFontEngine::Instance().Render(font, element.Text, static_cast<double>(x) - metrics.LeftBearing, top, length,
                                           TDxfLineType::kPatternHeight,
                                           [&](std::int32_t px, std::int32_t py) { set(px, py); });
            x += static_cast<std::int64_t>(std::lround(metrics.Width));
        } else if (element.Type != 0) {
            continue; // shapes and other embedded elements are not drawn
        } else if (element.Length > 0) {
            // A dash longer than the pattern ends with it.
            const std::int64_t end = std::min<std::int64_t>(x + Device_.ScaleX(Scales_, element.Length), length);
            for (; x < end; ++x) set(x, kPatternRow);
        } else if (element.Length < 0) {
            // A negative length is a gap: x moves on and nothing is marked.
            x += Device_.ScaleX(Scales_, -element.Length);
        } else {
            set(x + 1, kPatternRow);
            // A length of 0 is a dot: with x at 4, column 5 is marked and x becomes 5.
            x += 1;
        }
    }
    return kDxfOk;
}

std::int32_t TEntityPainter::PrepareChildren(const TDxfChildList& children) {
    for (const auto& child : children.Items)
        if (const std::int32_t result = PrepareObject(*child)) return result;
    return kDxfOk;
}

std::int32_t TEntityPainter::PrepareObject(const TDxfChild& object) {
    switch (object.Kind()) {
    case TDxfKind::Text: {
        const auto& text = static_cast<const TDxfText&>(object);
        // A text without a style ends the whole preparation, and with it the paint, with this
        // code.
        if (!text.Data.Style) return kDxfNoTextStyle;
        PrepareText(text, text.Data);
        return kDxfOk;
    }
    case TDxfKind::MText:
        PrepareMText(static_cast<const TDxfMText&>(object));
        return kDxfOk;
    case TDxfKind::Attrib: {
        const auto& attrib = static_cast<const TDxfAttrib&>(object);
        // The runs are stored under the inner text object, not the attribute, because Paint also
        // goes on to that inner object.
        if (attrib.Text) PrepareText(*attrib.Text, attrib.Text->Data);
        return kDxfOk;
    }
    case TDxfKind::Insert:
        // Covers the insert's own children; those of its block are prepared from the drawing's
        // block list.
        return PrepareChildren(static_cast<const TDxfInsertBlock&>(object).Children);
    default:
        return kDxfOk;
    }
}

void TEntityPainter::PrepareText(const TDxfChild& key, const TDxfTextData& data) {
    // Nothing is stored for an empty text, nor for one that cannot be measured below; PaintTexts
    // then finds no entry and draws nothing.
    if (data.Text.empty()) return;
    TPreparedRun run;
    run.Text = data.Text;
    run.Font.Face = data.Style->FaceName;
    // Points to pixels: a height that scales to 72 gives an em of kDotsPerInch. The em is kept at
    // 1 pixel or more.
    run.Font.EmPixels = std::max(1.0, std::abs(Device_.ScaleY(Scales_, data.Height)) * kDotsPerInch / 72);
    run.Font.Rotation = data.Rotation;
    run.Index = Index(data.Aci);
    TTextMetrics metrics;
    if (!TFontEngine::Instance().Measure(run.Font, run.Text, metrics)) return;
    // X and Y are pixel offsets from the anchor. The negative bearing makes the ink start at the
    // anchor, and the line gap moves the run up.
    run.X = -metrics.LeftBearing;
    run.Y = -metrics.LineGap;
    run.Width = metrics.Width;
    run.Height = metrics.Ascent + metrics.Descent + metrics.LineGap;
    Layout_.Texts[&key] = {run};
}

// The runs are those the reader split the text into (TDxfMText::Parse), whose "}" ends the group's
// whole formatting: face, height, colour, bold, italic and underline, and whose "\}" shows a "}".
// Going back to the style's face alone would let a colour or height set inside a group run on past
// its end, a "\}" kept as written would show its backslash, and the library's picture would differ
// from the program's own drawing of the same text.
void TEntityPainter::PrepareMText(const TDxfMText& mtext) {
    if (mtext.Parts.empty()) return;
    // In pixels; a value below 1 turns line breaking off.
    const std::int32_t referenceWidth = Device_.ScaleX(Scales_, mtext.ReferenceWidth);
    std::vector<TPreparedRun> runs;
    std::vector<TTextMetrics> runMetrics;
    std::vector<double> lineHeights(1, 0);
    // Both vectors run parallel, one entry per line: the tallest run's height and the index of the
    // line's first run. The first line is open from the start.
    std::vector<std::size_t> lineStarts(1, 0);
    double x = 0, y = 0;
    std::int32_t line = mtext.Parts.front().Line;
    auto newLine = [&] {
        // The step down is the finished line's tallest run times the spacing: a height of 20 and a
        // spacing of 1.5 move y by 30.
        y += lineHeights.back() * mtext.LineSpacing;
        x = 0;
        lineHeights.push_back(0);
        lineStarts.push_back(runs.size());
    };
    for (const TDxfMTextPart& part : mtext.Parts) {
        // Line follows the reader's own line numbers, which must not descend, since it only counts
        // up. Lines broken at the reference width are not counted in it.
        while (part.Line != line) {
            newLine();
            ++line;
        }
        TPreparedRun run;
        run.Font.Face = part.Face;
        run.Font.EmPixels = std::max(1.0, std::abs(Device_.ScaleY(Scales_, part.Height)) * kDotsPerInch / 72);
        run.Font.Bold = part.Bold, run.Font.Italic = part.Italic, run.Font.Underline = part.Underline;
        run.Font.Rotation = mtext.Rotation % 360;
        run.Index = Index(part.Aci);
        std::string rest = part.Text;
        while (!rest.empty()) {
            TTextMetrics metrics;
            // One failed measurement gives up the whole text, as nothing has been stored in
            // Layout_ yet.
            if (!TFontEngine::Instance().Measure(run.Font, rest, metrics)) return;
            std::string piece = rest;
            // Each piece is measured against the reference width on its own, wherever on the line it starts.
            if (referenceWidth >= 1 && metrics.Width > referenceWidth) {
                // Estimates the break from the proportion of the widths: 40 bytes measuring 200
                // pixels against a reference of 100 give 20. The search then takes the last space
                // at or before that byte.
                const auto at = static_cast<std::size_t>(static_cast<double>(rest.size()) * referenceWidth / metrics.Width);
                std::size_t cut = rest.rfind(' ', at);
                // With no space to break at, or one only at the very start, the word itself is cut
                // at the estimate.
                if (cut == std::string::npos || cut == 0) cut = at;
                // A cut of 0 would take nothing from rest and the loop would not end, so the piece
                // then stays whole.
                if (cut > 0 && cut < rest.size()) piece = rest.substr(0, cut);
            }
            rest.erase(0, piece.size());
            if (!rest.empty()) { // broken here: the spaces at the break go
                while (!piece.empty() && piece.back() == ' ') piece.pop_back();
                while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            }
            // Measured again, since the piece may be shorter than the text measured above.
            TTextMetrics pieceMetrics;
            TFontEngine::Instance().Measure(run.Font, piece, pieceMetrics);
            run.Text = piece, run.X = x, run.Y = y;
            run.Width = pieceMetrics.Width;
            run.Height = pieceMetrics.Ascent + pieceMetrics.Descent + pieceMetrics.LineGap;
            runs.push_back(run);
            runMetrics.push_back(pieceMetrics);
            x += pieceMetrics.Width;
            lineHeights.back() = std::max(lineHeights.back(), pieceMetrics.Ascent + pieceMetrics.Descent + pieceMetrics.LineGap);
            // After the last piece the line stays open, so the next part goes on at x behind it.
            if (!rest.empty()) newLine();
        }
    }
    // A closing entry, so that line l holds the runs from lineStarts[l] up to but not including
    // lineStarts[l + 1], the last line included.
    lineStarts.push_back(runs.size());
    // Bearings: each line starts where its first character's ink starts. Line gaps: the first
    // line moves up by its runs' own gaps, the later lines by the smallest of those.
    double smallestGap = -1;
    for (std::size_t i = lineStarts[0]; i < lineStarts[1]; ++i)
        smallestGap = smallestGap < 0 ? runMetrics[i].LineGap : std::min(smallestGap, runMetrics[i].LineGap);
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        if (lineStarts[l] == lineStarts[l + 1]) continue;
        // One bearing, that of the line's first run, moves the whole line, so the distances
        // between its runs stay the same.
        const double bearing = runMetrics[lineStarts[l]].LeftBearing;
        for (std::size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
            runs[i].X -= bearing;
            // If the first line has no runs, smallestGap is still -1, and the maximum with 0 keeps
            // later lines from moving down.
            runs[i].Y -= l == 0 ? runMetrics[i].LineGap : std::max(smallestGap, 0.0);
        }
    }
    // The rectangles' right and bottom edges: the right edge of each line's last run moves left by
    // its last character's right bearing, and the bottoms of the last line's runs move up by their
    // own line gaps once more.
    std::size_t lastLine = 0;
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        if (lineStarts[l] == lineStarts[l + 1]) continue;
        lastLine = lineStarts[l];
        for (std::size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i)
            runs[i].Right = runs[i].X + runMetrics[i].Width;
        runs[lineStarts[l + 1] - 1].Right -= runMetrics[lineStarts[l + 1] - 1].RightBearing;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // From here lastLine is the index of the first run of the last line that has runs, not a
        // line number.
        const double gap = i >= lastLine ? runMetrics[i].LineGap : 0;
        runs[i].Bottom = runs[i].Y + runMetrics[i].Ascent + runMetrics[i].Descent - gap;
    }
    // Attachment: rows move the whole text up, columns move each line left by its width.
    const auto [row, column] = DxfAttachmentPlace(mtext.Attachment);
    double top = 0, bottom = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        top = i == 0 ? runs[i].Y : std::min(top, runs[i].Y);
        bottom = i == 0 ? runs[i].Bottom : std::max(bottom, runs[i].Bottom);
    }
    const double total = bottom - top;
    // Row 2 puts the anchor at half the text's height and row 3 at its bottom: a total of 40 moves
    // the runs up by 20 or 40.
    const double up = row == 2 ? std::nearbyint(total / 2) : row == 3 ? total : 0;
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        double left = 0, right = 0;
        for (std::size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
            left = i == lineStarts[l] ? runs[i].X : std::min(left, runs[i].X);
            right = i == lineStarts[l] ? runs[i].Right : std::max(right, runs[i].Right);
        }
        const double width = right - left;
        const double shift = column == 2 ? std::nearbyint(width / 2) : column == 3 ? width : 0;
        for (std::size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
            runs[i].X -= shift, runs[i].Right -= shift;
            runs[i].Y -= up, runs[i].Bottom -= up;
        }
    }
    // Turning comes last, because it works from the box around the runs as placed so far.
    if (mtext.Rotation != 0) TurnMTextRuns(runs, mtext.Rotation);
    Layout_.Texts[&mtext] = std::move(runs);
}

// y grows downwards on the picture; a run's right and bottom are not turned, only shifted.
void TurnMTextRuns(std::vector<TPreparedRun>& runs, std::int32_t rotation) {
    // Brings negative angles into range: -90 becomes 270, and 90 becomes 450 and then 90 again.
    std::int32_t r = rotation + 360;
    if (r > 360) r %= 360;
    double top = 0, bottom = 0, left = 0, right = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        top = i == 0 ? runs[i].Y : std::min(top, runs[i].Y);
        bottom = i == 0 ? runs[i].Bottom : std::max(bottom, runs[i].Bottom);
        left = i == 0 ? runs[i].X : std::min(left, runs[i].X);
        right = i == 0 ? runs[i].Right : std::max(right, runs[i].Right);
    }
    const double c = DxfCosDeg(r), s = DxfSinDeg(r), h = bottom - top, w = right - left;
    // Shifts that go with the turn about the anchor. For a box 100 wide and 20 high at 90 degrees,
    // dy is 10 - 0 = 10 and dx is 50 - 0 - 71 = -21. The r / 2 in dx is a whole-number division,
    // so 45 gives 22.
    const double dy = std::nearbyint(h / 2) - std::nearbyint(h / 2 * c);
    const double dx = std::nearbyint(w / 2) - std::nearbyint(w / 2 * c) - std::nearbyint(w * DxfSinDeg(r / 2));
    for (TPreparedRun& run : runs) {
        // A turn about the anchor with y downwards: at 90 degrees a run at (10, 0) goes to (0,
        // -10), which is upwards on the picture.
        const double rx = std::nearbyint(run.X * c + run.Y * s), ry = -std::nearbyint(run.X * s - run.Y * c);
        run.X = rx + dx, run.Y = ry + dy;
        run.Right += dx, run.Bottom += dy;
    }
}

// Works in the order of the layer list. Block contents are not reached from here directly, but
// through the inserts that stand on a layer.
void TEntityPainter::PaintLayers() {
    for (const auto& layer : Drawing_.Layers)
        if (layer->Drawable) PaintChildren(layer->Children);
}

void TEntityPainter::PaintChildren(const TDxfChildList& children) {
    for (const auto& child : children.Items)
        if (child->Visible) Paint(*child);
}

// A run turns about its top-left corner, so it stays within its diagonal (and a slant's worth more)
// of that corner.
bool TEntityPainter::RunMissesPicture(const TPreparedRun& run, double left, double top) const {
    // For a run 100 wide and 20 high the reach is 140, so on a picture 500 wide it is skipped once
    // its corner lies beyond 640 or left of -140.
    const double reach = std::fabs(run.Width) + 2 * std::fabs(run.Height);
    return !(left + reach >= 0 && left - reach <= Device_.Width() && top + reach >= 0 && top - reach <= Device_.Height());
}

void TEntityPainter::PaintTexts(const TDxfChild& key, const TVec3& anchor) {
    const auto found = Layout_.Texts.find(&key);
    if (found == Layout_.Texts.end()) return;
    // Only the anchor goes through Pixel; the run offsets are pixels already and are added as they
    // are.
    const TPixel origin = Pixel(anchor);
    for (const TPreparedRun& run : found->second) {
        const double left = origin.X + run.X, top = origin.Y + run.Y;
        if (RunMissesPicture(run, left, top)) continue;
        TFontEngine::Instance().Render(run.Font, run.Text, left, top, Device_.Width(), Device_.Height(),
                                       [&, index = PaintIndex(run.Index)](std::int32_t x, std::int32_t y) { Device_.PlotPixel(x, y, index); });
    }
}

void TEntityPainter::Paint(const TDxfChild& object) {
    switch (object.Kind()) {
    case TDxfKind::Line: {
        const auto& line = static_cast<const TDxfLine&>(object);
        ResetPhase(line.LineType);
        Device_.DrawLine(Pixel(line.From), Pixel(line.To), PaintIndex(line.Aci), 0, 0, line.LineType);
        break;
    }
    case TDxfKind::XLine: {
        const auto& xline = static_cast<const TDxfXLine&>(object);
        const TPixel p = Pixel(xline.Base);
        const double px = p.X, py = p.Y, dx = xline.Direction.x, dy = xline.Direction.y;
        const double w = Device_.Width(), h = Device_.Height();
        std::vector<TPixel> found;
        // An endless line is cut to the picture by finding where it meets the edges. Drawing y
        // points up, hence the signs: from pixel (100, 200) in direction (1, 1) on a 500 by 500
        // picture it meets the left edge at y = 300, misses the right edge at -200 and meets the
        // top at x = 300.
        if (dx != 0) {
            const TPixel left{0, DxfRound(py + px / dx * dy)};
            if (left.Y >= 0 && left.Y <= h) found.push_back(left);
            const TPixel right{static_cast<std::int32_t>(w), DxfRound(py + (px - w) / dx * dy)};
            if (right.Y >= 0 && right.Y <= h) found.push_back(right);
        }
        if (dy != 0 && found.size() < 2) {
            const TPixel top{DxfRound(px + py / dy * dx), 0};
            // A line through a corner meets two edges at one point. If the hit already found lies
            // on this edge, it is not entered twice.
            if (!(found.size() == 1 && found[0].Y == 0) && top.X >= 0 && top.X <= w) found.push_back(top);
            const TPixel bottom{DxfRound(px + (py - h) / dy * dx), static_cast<std::int32_t>(h)};
            if (found.size() < 2 && !(found.size() == 1 && found[0].Y == h) && bottom.X >= 0 && bottom.X <= w)
                found.push_back(bottom);
        }
        // Fewer than two hits mean that the line does not cross the picture.
        if (found.size() < 2) break;
        ResetPhase(xline.LineType);
        Device_.DrawLine(found[0], found[1], PaintIndex(xline.Aci), 0, 0, xline.LineType);
        break;
    }
    case TDxfKind::Circle: {
        const auto& circle = static_cast<const TDxfCircle&>(object);
        ResetPhase(circle.LineType);
        const TPixel c = Pixel(circle.Centre);
        // One radius serves both directions, so the circle stays round. The 64-bit type keeps the
        // sums in the next test from overflowing.
        const std::int64_t r = std::abs(Device_.ScaleX(Scales_, circle.Radius));
        if (c.X + r < 0 || c.Y + r < 0 || c.X - r > Device_.Width() || c.Y - r > Device_.Height()) break;
        TPixel previous{static_cast<std::int32_t>(c.X + r), c.Y};
        // Drawn as 360 chords of one degree. The tables are read up to index 360, where the
        // outline closes.
        for (std::int32_t degree = 1; degree <= 360; ++degree) {
            const TPixel next{DxfRound(c.X + static_cast<double>(r) * DxfCosTable[degree]),
                              DxfRound(c.Y - static_cast<double>(r) * DxfSinTable[degree])};
            Device_.DrawLine(previous, next, PaintIndex(circle.Aci), 0, 0, circle.LineType);
            previous = next;
        }
        break;
    }
    case TDxfKind::Arc: {
        const auto& arc = static_cast<const TDxfArc&>(object);
        ResetPhase(arc.LineType);
        const TPixel c = Pixel(arc.Centre);
        const double rx = Device_.ScaleX(Scales_, arc.Radius), ry = Device_.ScaleY(Scales_, arc.Radius);
        if (c.X + std::fabs(rx) < 0 || c.Y + std::fabs(ry) < 0 || c.X - std::fabs(rx) > Device_.Width() ||
            c.Y - std::fabs(ry) > Device_.Height())
            break;
        // Turned by the block's rotation itself: the y radius is negative (y grows downwards), so the
        // arc then turns with the block's lines; the negated rotation would turn it the other way.
        const std::int32_t turn = Device_.Transform.Active ? Device_.Transform.Rotation : 0;
        std::int32_t start = DxfRound(std::fmod(arc.StartAngle, 360.0)), end = DxfRound(std::fmod(arc.EndAngle, 360.0));
        // An arc through 0 degrees: 350 to 10 becomes 350 to 370 and gives 20 chords of one
        // degree.
        if (end < start) end += 360;
        auto point = [&](std::int32_t degree) {
            return TPixel{DxfRound(c.X + rx * DxfCosDeg(degree + turn)), DxfRound(c.Y + ry * DxfSinDeg(degree + turn))};
        };
        for (std::int32_t degree = start; degree < end; ++degree)
            Device_.DrawLine(point(degree), point(degree + 1), PaintIndex(arc.Aci), 0, 0, arc.LineType);
        break;
    }
    case TDxfKind::Ellipse: {
        const auto& ellipse = static_cast<const TDxfEllipse&>(object);
        ResetPhase(ellipse.LineType);
        const std::vector<TVec3> points = ellipse.Points();
        for (std::size_t i = 1; i < points.size(); ++i)
            Device_.DrawLine(Pixel(points[i - 1]), Pixel(points[i]), PaintIndex(ellipse.Aci), 0, 0, ellipse.LineType);
        break;
    }
    case TDxfKind::Polyline: {
        const auto& polyline = static_cast<const TDxfPolyline&>(object);
        const TDxfPolypart* part = polyline.Part();
        const std::vector<const Vertex3fEntity*> vertices = polyline.Vertices();
        // Polylines with Flags 0, 1 or 8 are drawn; other values, combinations such as 9 among
        // them, are passed over.
        if (!part || (part->Flags != 0 && part->Flags != 1 && part->Flags != 8)) break;
        ResetPhase(part->LineType);
        // Both widths of a segment come from the vertex it starts at, so the closing segment takes
        // them from the last vertex.
        auto segment = [&](const Vertex3fEntity& from, const Vertex3fEntity& to) {
            Device_.DrawLine(Pixel(from.Position), Pixel(to.Position), PaintIndex(part->Aci), WidthPixels(from.StartWidth),
                             WidthPixels(from.EndWidth), part->LineType);
        };
        for (std::size_t i = 1; i < vertices.size(); ++i) segment(*vertices[i - 1], *vertices[i]);
        if ((part->Flags & 1) && vertices.size() > 1) segment(*vertices.back(), *vertices.front());
        break;
    }
    case TDxfKind::LwPolyline: {
        const auto& polyline = static_cast<const TDxfLwPolyLine&>(object);
        // A constant width of 0 gives a line one pixel wide.
        const std::int32_t width = polyline.ConstantWidth == 0 ? 1 : WidthPixels(polyline.ConstantWidth);
        auto segment = [&](const TLwVertex& from, const TLwVertex& to) {
            const TPixel a = Pixel({from.X, from.Y, from.Z}), b = Pixel({to.X, to.Y, to.Z});
            if (from.Bulge != 0) {
                Device_.DrawBulgeArc(a, b, from.Bulge, PaintIndex(polyline.Aci), nullptr);
                return;
            }
            // If either width of the vertex is set, both replace the constant width, so a segment
            // with widths 0 and 5 tapers from 0.
            const bool own = from.StartWidth != 0 || from.EndWidth != 0;
            Device_.DrawLine(a, b, PaintIndex(polyline.Aci), own ? WidthPixels(from.StartWidth) : width,
                             own ? WidthPixels(from.EndWidth) : width, polyline.LineType);
        };
        const auto& v = polyline.Vertices;
        for (std::size_t i = 1; i < v.size(); ++i) segment(v[i - 1], v[i]);
        if ((polyline.Flags & 1) && v.size() > 1) segment(v.back(), v.front());
        break;
    }
    case TDxfKind::Point: {
        const auto& point = static_cast<const TDxfPoint&>(object);
        const TPixel p = Pixel(point.Position);
        Device_.PlotPixel(p.X, p.Y, PaintIndex(point.Aci));
        break;
    }
    case TDxfKind::Solid: {
        const auto& solid = static_cast<const TDxfSolid&>(object);
        // The corners are stored in zigzag order. With 0 at (0, 0), 1 at (1, 0), 2 at (0, 1) and 3
        // at (1, 1), the order 1, 0, 2, 3 goes round the outline; the stored order would cross
        // itself.
        const std::vector<TPixel> corners = {Pixel(solid.Corners[1]), Pixel(solid.Corners[0]), Pixel(solid.Corners[2]),
                                             Pixel(solid.Corners[3])};
        if (Drawing_.Header.Int(kHeaderFillMode) == 1) {
            Device_.FillPolygon(corners, PaintIndex(solid.Aci));
            break;
        }
        for (std::size_t i = 0; i < 4; ++i) Device_.DrawThinLine(corners[i], corners[(i + 1) % 4], PaintIndex(solid.Aci));
        break;
    }
    case TDxfKind::Insert:
        PaintInsert(static_cast<const TDxfInsertBlock&>(object));
        break;
    case TDxfKind::Text: {
        const auto& text = static_cast<const TDxfText&>(object);
        // The anchor is the insertion point moved up by the height and along the turned text.
        TVec3 anchor{text.Data.Insertion.x, text.Data.Insertion.y + text.Data.Height, text.Data.Insertion.z};
        // A height of 10 turned by 90 degrees gives a shift of 10, so the anchor ends 10 to the
        // left of the insertion point and level with it. Without rotation it stands 10 above.
        const float shift = text.Data.Height * DxfSinDeg(DxfRound(text.Data.Rotation));
        anchor.x -= shift, anchor.y -= shift;
        PaintTexts(text, anchor);
        break;
    }
    case TDxfKind::MText:
        // The insertion point is used as it is, because the attachment is already part of the run
        // offsets.
        PaintTexts(object, static_cast<const TDxfMText&>(object).Insertion);
        break;
    case TDxfKind::Attrib:
        if (const auto& attrib = static_cast<const TDxfAttrib&>(object); attrib.Text) Paint(*attrib.Text);
        break;
    default:
        break;
    }
}

void TEntityPainter::PaintInsert(const TDxfInsertBlock& insert) {
    // Busy marks a block that is being painted, so a block that contains itself, directly or
    // through others, does not recurse without end. The insert's own children are still painted
    // below.
    if (insert.Block && !insert.Block->Busy) {
        const TBlockTransform saved = Device_.Transform;
        TBlockTransform transform;
        transform.Active = true;
        transform.Sx = insert.ScaleXYZ.x, transform.Sy = insert.ScaleXYZ.y;
        // A nested insert adds the outer rotation: 270 inside 180 makes 450, which is brought back
        // to 90.
        transform.Rotation = DxfNormalizeDegrees((insert.Rotation + (saved.Active ? saved.Rotation : 0)) % 360);
        // The base point lands on the insertion point: (p - base) scaled, turned, then moved. Moved by
        // insertion - base alone, a scaled or turned block whose base point is not at its origin would
        // stand away from its insertion point, and away from where the program's own drawing puts it.
        const float bx = insert.Block->Base.x * transform.Sx, by = insert.Block->Base.y * transform.Sy;
        const float c = DxfCosDeg(transform.Rotation), s = DxfSinDeg(transform.Rotation);
        insert.Block->Busy = true;
        // PaintIndex is evaluated while ByBlockIndex_ still holds the outer insert's value; the
        // exchange then installs the new one and returns the old for restoring afterwards.
        const std::uint8_t outerByBlock = std::exchange(ByBlockIndex_, PaintIndex(insert.Aci));
        // An array insert paints each copy, moved by its offset along the turned axes.
        for (std::int32_t row = 0; row < insert.CopyRows(); ++row)
            for (std::int32_t column = 0; column < insert.CopyColumns(); ++column) {
                const TVec3 copy = insert.CopyOffset(column, row);
                const float x = copy.x - bx, y = copy.y - by;
                // For base (1, 0), scale 2, a turn of 90 degrees and position (10, 10), x is -2
                // and the move is (10, 8). The base point, scaled and turned to (0, 2), then lands
                // on (10, 10).
                transform.Tx = insert.Position.x + (x * c - y * s) + (saved.Active ? saved.Tx : 0);
                transform.Ty = insert.Position.y + (x * s + y * c) + (saved.Active ? saved.Ty : 0);
                Device_.Transform = transform;
                PaintChildren(insert.Block->Children);
            }
        // All three changes are undone here, so the block can be painted by the next insert and
        // outer entities get their own place and colour back.
        insert.Block->Busy = false;
        ByBlockIndex_ = outerByBlock;
        Device_.Transform = saved;
    }
    // The insert's own children are painted after the transform is restored, so its scale,
    // rotation and position do not act on them.
    PaintChildren(insert.Children);
}

} // namespace kq::kelvacad
