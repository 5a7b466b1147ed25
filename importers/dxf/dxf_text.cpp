/*
 * Turns TEXT, MTEXT, ATTDEF and ATTRIB records into entities and draws texts and attribute values
 * through a paint device. A builder reads the record's values, looks up style and layer and
 * returns the filled entity; an MTEXT is also split by Parse into runs that each have one format.
 * Drawing an MTEXT first calls Layout, which measures the runs with the device's fonts and writes
 * sizes and positions back into Parts, so Parse has to come before Draw. An ATTRIB draws through a
 * TEXT it owns, which is made anew from the attribute's data whenever an insert's rotation and
 * scale are applied.
 */
#include "importers/dxf/dxf_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_styles.h"

namespace kq::dxf {

namespace {



// The value of a TEXT or ATTRIB: "%%nnn" sequences decoded, unless the drawing keeps them.
std::string TextValue(const TDxf& drawing, const std::string& value) {
    return drawing.DecodeTextPercent ? DxfDecodePercent(value) : value;
}

// The search resumes behind the inserted text, so a replacement is not scanned again: four
// backslashes become two, not one.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
}

// Separate passes work because a run ends before a bare brace, so a brace inside it follows an odd
// number of backslashes. Three backslashes and "{" become two and "{" in the first pass, then one
// and "{" in the second.
std::string UnescapeRun(std::string run) {
    ReplaceAll(run, "\\\\", "\\");
    ReplaceAll(run, "\\{", "{");
    ReplaceAll(run, "\\}", "}");
    return run;
}

// The text between Start and the next ";" (npos when there is none).
std::size_t SpecEnd(const std::string& text, std::size_t start) { return text.find(';', start); }

} // namespace

// ---- TEXT

TDxfText::TDxfText(TDxf* owner, bool visible, TDxfLayer* layer, TDxfTextData data)
    : TDxfLayerChild(owner, visible, layer), Data(std::move(data)), DrawPosition(Data.Insertion),
      Colour(DxfAciToColorRef(Data.Aci)) {}

// The device gets the point one text height above DrawPosition: a text at y 5 with height 2 is set
// at y 7.
void TDxfText::Draw(IDxfPaintDevice& device) {
    device.SelectFont(Data.Style, "", Data.Height, false);
    device.SetTextPosition({DrawPosition.x, DrawPosition.y + Data.Height, DrawPosition.z});
    device.DrawText(Data.Text, DrawColour(Colour, Data.Aci), Data.Oblique, Data.Rotation, Data.WidthFactor, 1.0f, false);
}

// The box spans the text height at the insertion's x and has no width, since nothing has been
// measured at this point. The upper corner goes first.
void TDxfText::CalcBounds() {
    const TVec3& p = Data.Insertion;
    SetBounds({p.x, p.y + Data.Height, p.z}, p);
}

// ---- MTEXT

TDxfMText::TDxfMText(TDxf* owner, bool visible, TDxfLayer* layer) : TDxfLayerChild(owner, visible, layer) {}

// The pairs "\\", "\{" and "\}" are taken from the left, so that "\\{" is a backslash and then a
// group: a "{" or "}" right after an escaped backslash is no escaped brace, as MTEXT means it.
std::size_t DxfFindUnescaped(const std::string& text, std::size_t pos) {
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\\') {
            if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '{' || text[i + 1] == '}')) {
                ++i;
                continue;
            }
            // A backslash before any other character, or as the last one of the text, starts a
            // formatting code and is reported.
            return i;
        }
        if (ch == '{' || ch == '}') return i;
    }
    return std::string::npos;
}

// Walks the text from one formatting character to the next and keeps the current format in local
// variables; each stretch between two of them becomes a run with a copy of that format. Text,
// Style, NominalHeight and Aci must be set before the call. On error 9 the runs found so far stay
// in Parts.
std::int32_t TDxfMText::Parse() {
    Parts.clear();
    const std::string styleFace = Style ? Style->FaceName : "Arial";
    std::string face = styleFace;
    float height = NominalHeight;
    std::int32_t aci = Aci;
    bool bold = false, italic = false, underline = false;
    std::int32_t line = 0;
    std::size_t p = 0;
    const std::size_t n = Text.size();
    while (p < n) {
        std::size_t s = DxfFindUnescaped(Text, p);
        // Without a further formatting character the rest of the text is the last run.
        if (s == std::string::npos) s = n;
        if (p < s) {
            std::string run = UnescapeRun(Text.substr(p, s - p));
            if (!run.empty())
                Parts.push_back({run, face, height, DxfAciToColorRef(aci), aci, bold, underline, italic, line, {}, 0, 0});
        }
        // One character is the default step, which passes over a "{" without changing the format.
        // Every branch below steps at least as far, so the loop always ends.
        std::size_t skip = 1;
        // A formatting character at the very end has nothing after it to format and is just passed
        // over.
        if (s + 1 < n) {
            const char ch = Text[s], next = Text[s + 1];
            if (ch == '\\' && (next == 'p' || next == 'P')) {
                // Runs carry a line number instead of a line break; Layout starts a new line where
                // the number changes.
                ++line;
                skip = 2;
            } else if (ch == '\\' && (next == 'f' || next == 'F')) {
                const std::size_t end = SpecEnd(Text, s + 2);
                // A font code needs its ";" and at least one character before it; anything else
                // gives error 9.
                if (end == std::string::npos || end == s + 2) return kDxfBadMText;
                const std::string spec = Text.substr(s + 2, end - s - 2);
                const std::size_t bar = spec.find('|');
                // In "\fArial|b1|i0;" the face is "Arial", bold is switched on and italic off.
                // Without a "|" find gives npos and substr takes the whole specification as the
                // face.
                face = spec.substr(0, bar);
                if (bar != std::string::npos) {
                    const std::string rest = spec.substr(bar);
                    // A flag the specification leaves out keeps its current value; any character
                    // but "0" switches it on.
                    if (std::size_t b = rest.find("|b"); b != std::string::npos && b + 2 < rest.size()) bold = rest[b + 2] != '0';
                    if (std::size_t i = rest.find("|i"); i != std::string::npos && i + 2 < rest.size()) italic = rest[i + 2] != '0';
                }
                skip = end + 1 - s;
            } else if (ch == '\\' && (next == 'L' || next == 'l')) {
                underline = next == 'L';
                skip = 2;
            } else if (ch == '\\' && (next == 'c' || next == 'C')) {
                const std::size_t end = SpecEnd(Text, s + 2);
                std::int32_t number = 0;
                // The empty case is tested separately because DxfReadInt accepts an empty text as
                // 0.
                if (end == std::string::npos || end == s + 2 || !DxfReadInt(std::string_view(Text).substr(s + 2, end - s - 2), number))
                    return kDxfBadMText;
                aci = number;
                skip = end + 1 - s;
            } else if (ch == '\\' && next == 'H') {
                const std::size_t end = SpecEnd(Text, s + 2);
                double factor = 0;
                // The character before ";" is left out of the number, as the "x" in "\H0.7x;":
                // there s is 0, end is 6, and three characters from index 2 give "0.7". At least
                // one character must remain for the number.
                if (end == std::string::npos || end <= s + 3 ||
                    !DxfReadReal(std::string_view(Text).substr(s + 2, end - s - 3), factor))
                    return kDxfBadMText;
                // The factor applies to the current height, so codes in a row multiply: 10 becomes
                // 7 after a factor of 0.7 and 3.5 after another of 0.5.
                height = static_cast<float>(height * factor);
                skip = end + 1 - s;
            } else if (ch == '}') {
                // A closing brace puts back the format the entity started with; the line number is
                // kept.
                face = styleFace, height = NominalHeight, aci = Aci;
                bold = italic = underline = false;
            }
        }
        p = s + skip;
    }
    return kDxfOk;
}

void TDxfMText::CalcBounds() {
    // A record without group 43 has a VerticalHeight of 0, and one nominal text height stands in
    // for it.
    const float top = VerticalHeight != 0 ? VerticalHeight : NominalHeight;
    SetBounds({Insertion.x + ReferenceWidth, Insertion.y + top, Insertion.z}, Insertion);
}

// Point 5 gives row ceil(5 / 3) = 2 and column 5 - 6 + 3 = 2, the middle centre. Point 0 gives row
// 0 and column 3. The row is 64 bits wide because 3 * row can pass the int range for the largest
// values a file can hold.
TDxfAttachmentPlace DxfAttachmentPlace(std::int32_t attachment) {
    const std::int64_t row = static_cast<std::int64_t>(std::ceil(attachment / 3.0));
    return {row, attachment - 3 * row + 3};
}

// Works in two passes over Parts: the first measures the runs and finds each line's height, the
// second places them line by line. The first must be complete before the second, as the total
// height decides where the top line starts.
void TDxfMText::Layout(IDxfPaintDevice& device) {
    // Named variables, not a structured binding: clang 14, which builds the fuzz targets, cannot
    // capture a binding in the lambda below.
    const TDxfAttachmentPlace place = DxfAttachmentPlace(Attachment);
    const std::int64_t row = place.Row, column = place.Column;
    std::vector<float> lineHeights;
    std::int32_t currentLine = -1;
    for (TDxfMTextPart& part : Parts) {
        device.SelectFont(Style, part.Face, part.Height, part.Bold);
        device.GetTextExtent(part.Text, part.Width, part.MeasuredHeight);
        if (part.Line != currentLine || lineHeights.empty()) {
            lineHeights.push_back(0);
            currentLine = part.Line;
        }
        // The tallest run sets the line height. A negative height factor in the text can make a
        // run's height negative, hence the absolute value.
        lineHeights.back() = std::max(lineHeights.back(), std::fabs(part.Height));
    }
    float total = 0;
    for (float h : lineHeights) total += h;
    // x0 is the left edge of the reference box, which lies to the right of the insertion point,
    // around it or to its left for columns 1, 2 and 3.
    const float x0 = Insertion.x - (column == 2 ? ReferenceWidth / 2 : column == 3 ? ReferenceWidth : 0);
    float y = Insertion.y;
    // y is where the first line starts. The box height from the record wins over the summed line
    // heights, which do not include the spacing between lines.
    if (row == 2) y += VerticalHeight != 0 ? VerticalHeight / 2 : total / 2;
    if (row == 3) y += VerticalHeight != 0 ? VerticalHeight : total;
    auto justify = [&](std::size_t first, std::size_t last, float width) {
        // Places the runs of one line from its right end backwards. For column 2 with insertion x
        // 100, reference width 40 and line width 20, x0 is 80 and right is 80 + 20 + 10 = 110, so
        // the line covers 90 to 110.
        float right = column == 1 ? x0 + width : column == 2 ? x0 + ReferenceWidth / 2 + width / 2 : x0 + ReferenceWidth;
        // The test comes before the decrement takes effect in the body, so the unsigned index does
        // not run below first, and an empty range places nothing.
        for (std::size_t i = last; i-- > first;) {
            right -= Parts[i].Width;
            Parts[i].Position.x = right;
            Parts[i].Position.z = 0;
        }
    };
    std::size_t lineStart = 0, lineIndex = 0;
    float width = 0;
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        if (i > 0 && Parts[i].Line != Parts[i - 1].Line) {
            // The step down uses the height of the line just finished: height 10 with spacing 1
            // moves y by 11. lineIndex keeps pace with lineHeights because both passes advance on
            // the same change of Line.
            y -= lineHeights[lineIndex] * (1 + 0.1f * LineSpacing);
            justify(lineStart, i, width);
            lineStart = i, width = 0, ++lineIndex;
        }
        Parts[i].Position.y = y;
        width += Parts[i].Width;
    }
    // No change of line follows the last one, so it is placed here; with no runs the range is
    // empty.
    justify(lineStart, Parts.size(), width);
}

void TDxfMText::Draw(IDxfPaintDevice& device) {
    if (Parts.empty()) return;
    // Done at each draw, because run widths depend on the device that is drawing.
    Layout(device);
    if (Rotation != 0) {
        device.PushMatrix();
        // Moving the insertion point to the origin and back around the rotation turns the text
        // about that point.
        device.Translate(Insertion.x, Insertion.y, Insertion.z);
        device.Rotate(static_cast<float>(Rotation), 0, 0, 1);
        device.Translate(-Insertion.x, -Insertion.y, -Insertion.z);
    }
    for (const TDxfMTextPart& part : Parts) {
        // Layout leaves the last run's font selected, so each run selects its own again.
        device.SelectFont(Style, part.Face, part.Height, part.Bold);
        device.SetTextPosition(part.Position);
        // Italic is drawn as a slant of 15 degrees, since SelectFont is told only about bold. The
        // angle is 0 because the matrix already carries the rotation.
        device.DrawText(part.Text, DrawColour(part.Colour, part.Aci), part.Italic ? 15.0f : 0.0f, 0, 1.0f, LineSpacing,
                        part.Underline);
    }
    if (Rotation != 0) device.PopMatrix();
}

// ---- ATTRIB

void TDxfAttrib::Draw(IDxfPaintDevice& device) {
    if (Text) Text->Draw(device);
}

// Looks up the definition by tag through the owner, so the drawing's definitions have to be there
// first.
std::int32_t TDxfAttrib::Resolve() {
    Attdef = Owner->FindAttdef(Tag);
    return Attdef ? kDxfOk : kDxfNoAttdef;
}

// Starts from Data and not from the present Text, so repeated calls do not add up. An insert at 90
// degrees with an attribute at 300 gives 390, normalized to 30. An attribute without a Text stays
// without one.
void TDxfAttrib::BuildText(std::int32_t insertRotation, float xScale) {
    if (!Text) return;
    TDxfTextData data = Data;
    data.Text = Value;
    // Summed in double: both angles come from the file, and near the ends of the int range their sum is
    // beyond it.
    data.Rotation = static_cast<float>(DxfNormalizeDegrees(DxfRound(insertRotation + static_cast<double>(Data.Rotation))));
    data.WidthFactor = xScale;
    data.Oblique = 0;
    Text = std::make_unique<TDxfText>(Owner, Drawable, Layer, std::move(data));
    Text->Drawable = Drawable;
}

// ---- Builders

std::unique_ptr<TDxfText> BuildText(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {40}, {1}, {7, "STANDARD"}, {50, "0"}, {41, "1"}, {51, "0"}, {71, "0"},
                        {72, "0"}, {11, "0"}, {21, "0"}, {31, "0"}, {73, "0"}, {62, "-1"}, {8, "0"}},
                       3);
    TDxfTextData data;
    data.Style = DxfStyleOfText(d, v.Text(7));
    TDxfLayer* layer = d.EntityLayer(v.Text(8));
    data.Text = TextValue(d, v.Text(1));
    data.Height = v.Single(40);
    data.Insertion = v.Point(10);
    data.Alignment = v.Point(11);
    data.Rotation = v.Single(50);
    data.WidthFactor = v.Single(41);
    data.Oblique = v.Single(51);
    data.GenerationFlags = v.Int(71);
    data.HorizontalJustification = v.Int(72);
    data.VerticalJustification = v.Int(73);
    // The layer is looked up first because the colour number is worked out from both the record
    // and the layer.
    data.Aci = DxfEntityAci(d, v.Int(62), layer);
    return std::make_unique<TDxfText>(&d, RecordVisible(r), layer, std::move(data));
}

std::unique_ptr<TDxfMText> BuildMText(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {40}, {71}, {1}, {7, "STANDARD"}, {50, "0"}, {73, "0"}, {44, "1.0"},
                        {62, "-1"}, {8, "0"}, {41}, {43, "0"}, {11, "0"}, {21, "0"}},
                       6);
    TDxfTextStyle* style = DxfStyleOfText(d, v.Text(7));
    TDxfLayer* layer = d.EntityLayer(v.Text(8));
    auto mtext = std::make_unique<TDxfMText>(&d, RecordVisible(r), layer);
    std::string text;
    // Long texts come in several group 3 pieces with the remainder in group 1, so all pairs are
    // walked in file order and group 1 goes last.
    for (const TDxfPair& pair : r)
        if (pair.Code == 3) text += pair.Value;
    text += v.Text(1);
    // Decoded only after joining, so that a "%%nnn" split between two pieces is still found.
    // DecodeTextPercent has no effect on MTEXT.
    mtext->Text = DxfDecodePercent(text);
    mtext->Insertion = v.Point(10);
    mtext->NominalHeight = v.Single(40);
    mtext->Attachment = v.Int(71);
    mtext->LineSpacingStyle = v.Int(73);
    mtext->LineSpacing = v.Single(44);
    mtext->Style = style;
    mtext->Aci = DxfEntityAci(d, v.Int(62), layer);
    mtext->Colour = DxfAciToColorRef(mtext->Aci);
    mtext->ReferenceWidth = v.Single(41);
    mtext->VerticalHeight = v.Single(43);
    // A direction vector in groups 11 and 21 takes precedence over the angle in group 50.
    if (v.Text(11) != "0" || v.Text(21) != "0") {
        const std::int32_t degrees = DxfRound(DxfVectorAngle(v.Real(11), v.Real(21)) * 180 / std::numbers::pi);
        // A direction along the positive x axis is stored as 360, not 0; Draw then goes through
        // the matrix with a full turn, which leaves the text in place.
        mtext->Rotation = degrees == 0 ? 360 : degrees;
    } else if (v.Text(50) != "0") {
        // This angle is in radians in the record and whole degrees in the entity: 1.5708 becomes
        // 90.
        mtext->Rotation = DxfRound(v.Real(50) * 180 / std::numbers::pi);
    }
    // Parse comes last because it copies height, colour number and style face into the runs. When
    // it fails, the exception releases the entity.
    if (const std::int32_t result = mtext->Parse(); result != kDxfOk) DxfRaiseError(result, &d);
    return mtext;
}

namespace {

// The values ATTDEF and ATTRIB share.
TDxfTextData ReadAttributeText(TDxf& d, const TDxfValues& v) {
    TDxfTextData data;
    data.Style = DxfStyleOfText(d, v.Text(7));
    data.Insertion = v.Point(10);
    data.Alignment = v.Point(11);
    data.Height = v.Single(40);
    data.GenerationFlags = v.Int(71);
    data.HorizontalJustification = v.Int(72);
    // Attributes keep the vertical justification in group 74, where TEXT has it in 73. Rotation
    // and colour number are left to the callers.
    data.VerticalJustification = v.Int(74);
    return data;
}

} // namespace

std::unique_ptr<TDxfAttdef> BuildAttdef(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {11, "0"}, {21, "0"}, {31, "0"}, {40}, {7, "STANDARD"}, {2}, {1}, {3},
                        {70}, {50, "0"}, {71, "0"}, {72, "0"}, {74, "0"}, {8, "0"}},
                       7);
    TDxfTextData data = ReadAttributeText(d, v);
    const std::int32_t flags = v.Int(70);
    // Bit 1 of the flags hides the definition even when the record itself is visible.
    auto attdef = std::make_unique<TDxfAttdef>(&d, RecordVisible(r) && !(flags & 1), d.EntityLayer(v.Text(8)));
    data.Rotation = v.Single(50);
    attdef->Data = std::move(data);
    attdef->Tag = v.Text(2);
    attdef->DefaultValue = v.Text(1);
    attdef->Prompt = v.Text(3);
    attdef->Flags = flags;
    return attdef;
}

std::unique_ptr<TDxfAttrib> BuildAttrib(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {11, "0"}, {21, "0"}, {31, "0"}, {40}, {7, "STANDARD"}, {2}, {1}, {70},
                        {50, "0"}, {71, "0"}, {72, "0"}, {74, "0"}, {8, "0"}, {62, "-1"}},
                       6);
    TDxfTextData data = ReadAttributeText(d, v);
    TDxfLayer* layer = d.EntityLayer(v.Text(8));
    const bool visible = RecordVisible(r);
    auto attrib = std::make_unique<TDxfAttrib>(&d, visible, layer);
    // Rounded here because BuildText works in whole degrees.
    data.Rotation = static_cast<float>(DxfRound(v.Real(50)));
    data.Aci = DxfEntityAci(d, v.Int(62), layer);
    attrib->Data = std::move(data);
    attrib->Tag = v.Text(2);
    attrib->Value = TextValue(d, v.Text(1));
    attrib->Flags = v.Int(70);
    // A hidden attribute keeps its tag and value but gets no Text, so Draw and BuildText do
    // nothing for it.
    if (!(attrib->Flags & 1) && visible) {
        // The empty text is a placeholder: BuildText returns at once when there is none, and
        // replaces this one with the real text.
        attrib->Text = std::make_unique<TDxfText>(&d, attrib->Drawable, layer, TDxfTextData{});
        attrib->BuildText(0, 1);
    }
    return attrib;
}

} // namespace kq::dxf
