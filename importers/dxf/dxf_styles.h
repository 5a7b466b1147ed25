#pragma once
// Line types with their dash elements and text styles with the fonts they resolve to.

#include <cstdint>
#include <string>
#include <vector>

#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_record.h"

namespace kq::dxf {

struct TDxfLineTypeElement {
    float Length = 0; // negative = gap, 0 = dot
    std::int32_t Type = 0;
    std::int32_t Shape = -1;
    std::string StyleHandle;
    float Rotation = 0;
    std::string Text;
};

class TDxfLineType : public TDxfChild {
public:
    TDxfLineType(TDxf* owner, bool visible, std::string name, float length)
        : TDxfChild(owner, visible), Name(std::move(name)), Length(length) {}
    TDxfKind Kind() const override { return TDxfKind::LineType; }
    void AddElement(const TDxfLineTypeElement& element) { Elements.push_back(element); }
    void ResetPattern() { Phase = 0; }

    std::string Name;
    float Length;
    std::vector<TDxfLineTypeElement> Elements;
    // The dash pattern phase (drawing units for the program, pixels in the converter library).
    double Phase = 0;
    // The converter library's pattern strip: PatternLength by kPatternHeight bytes, 0 = off.
    std::vector<std::uint8_t> Pattern;
    std::int32_t PatternLength = 0;
    static constexpr int kPatternHeight = 40;
};

class TDxfTextStyle : public TDxfChild {
public:
    TDxfTextStyle(TDxf* owner, bool visible) : TDxfChild(owner, visible) {}
    ~TDxfTextStyle() override;
    TDxfKind Kind() const override { return TDxfKind::TextStyle; }
    // Chooses the face: an installed face of the primary font's name, else a ".ttf" of that name
    // in the font folder made usable under it, else "Arial".
    void ResolveFont();

    std::string Name;
    std::int32_t Flags = 0;
    float FixedHeight = 0;
    float WidthFactor = 0;
    float Oblique = 0;
    std::int32_t GenerationFlags = 0;
    float LastHeight = 0;
    std::string PrimaryFont;
    std::string BigFont;
    std::string FaceName = "Arial";
    std::string Handle;
    std::string AddedFontPath;
};

// The style of a text entity: the style of that name, else the first style (TDxf::FindTextStyle);
// a drawing without a STYLE table gets a STANDARD style of the font "txt" made for its texts.
TDxfTextStyle* DxfStyleOfText(TDxf& drawing, const std::string& name);

// Builders of the TABLES records STYLE and LTYPE.
void BuildTextStyle(TDxf& drawing, const TDxfRecord& record);
void BuildLineType(TDxf& drawing, const TDxfRecord& record);

} // namespace kq::dxf
