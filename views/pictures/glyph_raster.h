#pragma once
// A face at one pixel height rasterised with FreeType, with the quantities the texture fonts work
// with: cell height, external leading, average character width and the A, B, C widths of the
// Windows-1252 characters 0..255 (A: space before the ink, B: ink width, C: space after).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kq {

struct TFontMetrics {
    std::int32_t CellHeight = 0, Ascent = 0, ExternalLeading = 0, AveCharWidth = 0;
};

struct TABCWidth {
    std::int32_t A = 0, B = 0, C = 0;
};

class TGlyphRaster {
public:
    // Height as the fonts give it: negative for the character (em) height, positive for the cell
    // height. Raises EOGLGlobals when no face matches or FreeType fails.
    TGlyphRaster(const std::string& faceName, std::int32_t height, bool bold);
    ~TGlyphRaster();
    TGlyphRaster(const TGlyphRaster&) = delete;
    TGlyphRaster& operator=(const TGlyphRaster&) = delete;

    const TFontMetrics& Metrics() const { return Metrics_; }
    const std::array<TABCWidth, 256>& Widths() const { return Widths_; }
    // Draws character Code (unantialiased, white 255 on the surface) with its cell's top-left at
    // (X, Y) as a text output at that point would; ink outside the surface is dropped.
    void DrawChar(std::uint8_t code, int x, int y, std::uint8_t* surface, int width, int height) const;

private:
    struct TFace;
    std::unique_ptr<TFace> Face_;
    TFontMetrics Metrics_;
    std::array<TABCWidth, 256> Widths_{};
};

} // namespace kq
