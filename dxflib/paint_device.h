#pragma once
// The converter library's paint device: an off-screen 8-bit picture whose pixels are indices of
// the 256-colour palette of colour index numbers, an optional mask picture for transparent
// painting, and the primitives the entities paint with. Every primitive clips to the picture.

#include <cstdint>
#include <vector>

#include "dxflib/kelvacad_interface.h"

namespace kq::dxf {
class TDxfLineType;
}

namespace kq::kelvacad {

// The drawing's mapping of drawing units to pixels (set by Paint).
struct TPaintScales {
    double Sx = 0, Sy = 0; // Sy is negative: y grows downwards
    std::int32_t Ox = 0, Oy = 0;
};

struct TPixel {
    std::int32_t X = 0, Y = 0;
};

// The transform of block references while a block is painted.
struct TBlockTransform {
    bool Active = false;
    float Tx = 0, Ty = 0, Sx = 1, Sy = 1;
    std::int32_t Rotation = 0; // whole degrees
};

class TDxfPaintDevice {
public:
    TDxfPaintDevice(std::int32_t width, std::int32_t height, std::int32_t xOffset, std::int32_t yOffset, float zoom,
                    std::uint8_t background, std::uint8_t mode);
    // 0, or 11 when the picture cannot be made (no size, or too large).
    std::int32_t Open();
    void Clear(std::uint8_t index);

    TPixel TransformPoint(const TPaintScales& scales, float x, float y) const;
    std::int32_t ScaleX(const TPaintScales& scales, double length) const;
    std::int32_t ScaleY(const TPaintScales& scales, double length) const;

    void DrawLine(TPixel from, TPixel to, std::uint8_t index, std::int32_t startWidth, std::int32_t endWidth,
                  dxf::TDxfLineType* lineType);
    void DrawThinLine(TPixel from, TPixel to, std::uint8_t index);
    void DrawWideLine(TPixel from, TPixel to, std::int32_t startWidth, std::int32_t endWidth, std::uint8_t index);
    void DrawPatternedLine(TPixel from, TPixel to, dxf::TDxfLineType& lineType, std::uint8_t index);
    // Filled with the even-odd rule, outlined with the same index.
    void FillPolygon(const std::vector<TPixel>& points, std::uint8_t index);
    void PlotPixel(std::int32_t x, std::int32_t y, std::uint8_t index);
    void DrawBulgeArc(TPixel from, TPixel to, double bulge, std::uint8_t index, dxf::TDxfLineType* lineType);

    // The colour of a palette index (0x00RRGGBB), with black and white swapped by the mode.
    std::uint32_t PaletteColour(std::uint8_t index) const;
    // Copies the pictures to the caller as Paint's last step.
    void CopyTo(TCanvas* target, TCanvas* mask, std::int32_t destX, std::int32_t destY, std::int32_t copyWidth,
                std::int32_t copyHeight) const;

    std::int32_t Width() const { return Width_; }
    std::int32_t Height() const { return Height_; }
    std::int32_t LayoutSize() const { return LayoutSize_; }
    std::uint8_t At(std::int32_t x, std::int32_t y) const { return Bits_[static_cast<std::size_t>(y) * Width_ + x]; }
    bool HasMask() const { return (Mode_ & kPaintTransparent) != 0; }
    std::uint8_t MaskAt(std::int32_t x, std::int32_t y) const { return Mask_[static_cast<std::size_t>(y) * Width_ + x]; }

    TBlockTransform Transform;

private:
    void Set(std::int32_t x, std::int32_t y, std::uint8_t index);
    std::int32_t Width_, Height_, XOffset_, YOffset_;
    float Zoom_;
    std::uint8_t Background_, Mode_;
    std::int32_t LayoutSize_;
    std::vector<std::uint8_t> Bits_, Mask_;
};

} // namespace kq::kelvacad
