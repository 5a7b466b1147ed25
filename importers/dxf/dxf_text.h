#pragma once
// The text entities: single-line TEXT, formatted multi-line MTEXT split into runs, attribute
// definitions (ATTDEF) of blocks and attribute values (ATTRIB) of block references.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_record.h"

namespace kq::dxf {

struct TDxfTextData {
    std::string Text;
    float Height = 0;
    TVec3 Insertion, Alignment;
    float Rotation = 0, WidthFactor = 1, Oblique = 0; // degrees
    std::int32_t GenerationFlags = 0, HorizontalJustification = 0, VerticalJustification = 0;
    TDxfTextStyle* Style = nullptr;
    std::int32_t Aci = -1;
};

class TDxfText : public TDxfLayerChild {
public:
    TDxfText(TDxf* owner, bool visible, TDxfLayer* layer, TDxfTextData data);
    TDxfKind Kind() const override { return TDxfKind::Text; }
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    TDxfTextData Data;
    TVec3 DrawPosition;
    std::int32_t Colour;
};

struct TDxfMTextPart {
    std::string Text;
    std::string Face;
    float Height = 0;
    std::int32_t Colour = -1; // 0x00BBGGRR
    std::int32_t Aci = -1;
    bool Bold = false, Underline = false, Italic = false;
    std::int32_t Line = 0;
    TVec3 Position;
    float Width = 0, MeasuredHeight = 0;
};

// Where an MTEXT attachment point places the text: row 1 top, 2 middle, 3 bottom; column 1 left,
// 2 centre, 3 right. A point outside 1 to 9 (0 when the record has none) still gives a column of
// 1 to 3; its row lies outside 1 to 3 and places the text as the top row does.
struct TDxfAttachmentPlace {
    std::int64_t Row = 1, Column = 1;
};
TDxfAttachmentPlace DxfAttachmentPlace(std::int32_t attachment);

class TDxfMText : public TDxfLayerChild {
public:
    TDxfMText(TDxf* owner, bool visible, TDxfLayer* layer);
    TDxfKind Kind() const override { return TDxfKind::MText; }
    // Splits the text into runs: 0 or 9.
    std::int32_t Parse();
    void Draw(IDxfPaintDevice& device) override;
    void CalcBounds() override;
    // Measures the runs through Device and places them (run positions).
    void Layout(IDxfPaintDevice& device);

    std::string Text;
    TVec3 Insertion;
    float NominalHeight = 0;
    std::int32_t Attachment = 1;
    float LineSpacing = 1;
    std::int32_t LineSpacingStyle = 0;
    std::int32_t Rotation = 0; // whole degrees
    TDxfTextStyle* Style = nullptr;
    std::int32_t Colour = -1, Aci = -1;
    float ReferenceWidth = 0, VerticalHeight = 0;
    std::vector<TDxfMTextPart> Parts;
};

class TDxfAttdef : public TDxfLayerChild {
public:
    using TDxfLayerChild::TDxfLayerChild;
    TDxfKind Kind() const override { return TDxfKind::Attdef; }
    bool IsConstant() const { return (Flags & 2) != 0; }
    std::string Tag, DefaultValue, Prompt;
    TDxfTextData Data;
    std::int32_t Flags = 0;
};

class TDxfAttrib : public TDxfLayerChild {
public:
    using TDxfLayerChild::TDxfLayerChild;
    TDxfKind Kind() const override { return TDxfKind::Attrib; }
    void Draw(IDxfPaintDevice& device) override;
    std::int32_t Resolve() override;
    // Rebuilds the TEXT (when there is one) with the insert's rotation and x scale.
    void BuildText(std::int32_t insertRotation, float xScale);

    TDxfAttdef* Attdef = nullptr;
    std::string Tag, Value;
    TDxfTextData Data; // Rotation holds whole degrees
    std::int32_t Flags = 0;
    std::unique_ptr<TDxfText> Text;
};

// The position of the next formatting character of an MTEXT text from Pos, or npos.
std::size_t DxfFindUnescaped(const std::string& text, std::size_t pos);

std::unique_ptr<TDxfText> BuildText(TDxf& drawing, const TDxfRecord& record);
std::unique_ptr<TDxfMText> BuildMText(TDxf& drawing, const TDxfRecord& record);
std::unique_ptr<TDxfAttdef> BuildAttdef(TDxf& drawing, const TDxfRecord& record);
// The attribute; the caller checks the open sequence (error 15) after the style (error 8).
std::unique_ptr<TDxfAttrib> BuildAttrib(TDxf& drawing, const TDxfRecord& record);

} // namespace kq::dxf
