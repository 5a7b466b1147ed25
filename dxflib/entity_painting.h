#pragma once
// How the converter library lays out and paints a drawing's objects into its paint device: the
// prepare step (line-type pattern strips and text fonts for the current scale) and the painting of
// each entity kind in pixels with palette indices.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dxflib/font_engine.h"
#include "dxflib/paint_device.h"
#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_text.h"

namespace kq::kelvacad {

struct TPreparedRun {
    std::string Text;
    TFontRequest Font;
    std::uint8_t Index = 0;
    double X = 0, Y = 0; // the run's top-left corner relative to the anchor pixel
    double Width = 0, Height = 0; // of the unturned run in pixels, as measured
    // An MTEXT run's rectangle: its right and bottom edges relative to the anchor pixel, as the
    // layout leaves them (bearings and line gaps taken off).
    double Right = 0, Bottom = 0;
};

// Turns the laid-out runs of an MTEXT by Rotation whole degrees about the anchor, then shifts them
// all by the amounts the library has always used, which depend on the size of the whole text (its
// rectangles' extent; the sine of half the angle included), so that turned texts stand where
// drawings made for it expect them.
void TurnMTextRuns(std::vector<TPreparedRun>& runs, std::int32_t rotation);

// The layout of the texts for one scale, made by Prepare and used by Paint.
struct TPreparedLayout {
    std::unordered_map<const dxf::TDxfChild*, std::vector<TPreparedRun>> Texts;
};

class TEntityPainter {
public:
    TEntityPainter(dxf::TDxf& drawing, TDxfPaintDevice& device, const TPaintScales& scales, TPreparedLayout& layout)
        : Drawing_(drawing), Device_(device), Scales_(scales), Layout_(layout) {}

    // Lays out line types, blocks and layers for the current scale: 0 or an error code.
    std::int32_t Prepare();
    // Paints every drawable layer.
    void PaintLayers();

private:
    std::int32_t PrepareLineType(dxf::TDxfLineType& lineType);
    std::int32_t PrepareChildren(const dxf::TDxfChildList& children);
    std::int32_t PrepareObject(const dxf::TDxfChild& object);
    void PrepareText(const dxf::TDxfChild& key, const dxf::TDxfTextData& data);
    void PrepareMText(const dxf::TDxfMText& mtext);
    void PaintChildren(const dxf::TDxfChildList& children);
    void Paint(const dxf::TDxfChild& object);
    void PaintInsert(const dxf::TDxfInsertBlock& insert);
    void PaintTexts(const dxf::TDxfChild& key, const dxf::TVec3& anchor);
    bool RunMissesPicture(const TPreparedRun& run, double left, double top) const;
    TPixel Pixel(const dxf::TVec3& point) const { return Device_.TransformPoint(Scales_, point.x, point.y); }
    // The palette index of a colour number; BYBLOCK (0) takes the colour of the insert painting the block.
    std::uint8_t PaintIndex(std::int32_t aci) const {
        return aci == dxf::kDxfByBlock ? ByBlockIndex_ : static_cast<std::uint8_t>(aci);
    }
    std::int32_t WidthPixels(double width) const;

    dxf::TDxf& Drawing_;
    TDxfPaintDevice& Device_;
    const TPaintScales& Scales_;
    TPreparedLayout& Layout_;
    std::uint8_t ByBlockIndex_ = dxf::kDxfForeground;
};

} // namespace kq::kelvacad
