#pragma once
// glTextureFonts: the text drawer of the views. Each font renders the characters it needs into
// 8-bit glyph pages, uploads them as alpha textures and draws one textured quad per character.
// A memory budget per font limits the height rendered directly; larger text is drawn from the
// largest allowed height, scaled up. Texts are Windows-1252 bytes.

#include <GL/gl.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"
#include "views/gl/engine_errors.h"
#include "views/pictures/glyph_raster.h"

namespace kq {

class glQuadBatch;

class EOGLTextureFonts : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

// Line N (1-based) of Text; lines end with a carriage return, and a line feed right after one
// belongs to the break. N beyond the last line gives the last line.
std::string GetTextLine(int n, const std::string& text);

struct RFontGlyph {
    std::uint8_t Char = 0;
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    float S = 0, T = 0, SExtent = 0, TExtent = 0;
    std::int32_t Page = 0;
};

struct RFontPage {
    std::int32_t TextureName = 0; // not positive until the texture exists
    std::int32_t Width = 0, Height = 0;
    std::vector<std::uint8_t> Surface; // rows top to bottom, one byte a pixel
    std::vector<std::pair<int, int>> DirtyRows;
};

struct RTextureFont {
    std::unique_ptr<TGlyphRaster> Font; // nil: a free entry
    std::string FaceName;
    std::int32_t Height = 0;
    std::uint8_t Style = 0; // non-zero: bold
    std::vector<RFontGlyph> Glyphs;
    std::array<std::int16_t, 256> GlyphOf{}; // index + 1 into Glyphs, 0 none
    std::vector<RFontPage> Pages;
    float ScaleX = 1, ScaleY = 1;
    const TFontMetrics& Metrics() const { return Font->Metrics(); }
    const TABCWidth& Abc(std::uint8_t c) const { return Font->Widths()[c]; }
};

struct RMaxFontHeightCache {
    std::string FaceName;
    std::uint8_t Style = 0;
    std::int32_t MaxHeight = 0, AveCharWidth = 0, CellHeight = 0;
};

class glTextureFonts : public IDrawText {
public:
    ~glTextureFonts() override;

    int AddFont(const std::string& face, int height, std::uint8_t style) override;
    bool FontExists(int id) const override;
    void DeleteFont(int id) override;
    void PrepareFont(int id, int height) override;
    int GetFontHeight(int id) const override { return Font(id).Height; }
    std::string GetFontName(int id) const override { return Font(id).FaceName; }
    std::uint8_t GetFontStyle(int id) const override { return Font(id).Style; }
    void TextExtentPixels(int id, const std::string& text, float slant, float lineSpacing,
                          std::int32_t& width, std::int32_t& height) override;
    Vertex2f TextExtent(int id, const std::string& text, float slant, float lineSpacing) override;
    int FindFont(const std::string& face, int height, std::uint8_t style) override;
    void SetMemoryBudget(std::int64_t bytes) override;
    void SetPosition3f(float x, float y, float z) override { Position = {x, y, z}; }
    void SetPosition2f(const Vertex2f& p) override { SetPosition(p.X, p.Y); }
    void SetPosition(float x, float y) override { Position.X = x, Position.Y = y; }
    bool SetPlacement(float x, float y, float width, float height) override;
    void SetAlignment(int alignment) override { Alignment = static_cast<std::uint8_t>(alignment); }
    void DrawText(int id, const std::string& text, const Vector3f& color, float scaleX, float scaleY,
                  float rotation, float slant, const std::optional<TSize>& maxSize,
                  const std::optional<Vector3f>& background, float lineSpacing, bool underline) override;

    // Text as DrawText draws it at scale 1 without rotation, slant, clipping, background or
    // underline, its glyphs given to Batch under the model-view matrix ModelView (the current one);
    // false (nothing given) when a placement box is set or no 2D screen is active.
    bool AddTextToBatch(glQuadBatch& batch, int id, const std::string& text, const Vector3f& color,
                        const Matrix4d& modelView);

    // The largest height rendered directly for a face and style under the budget. Raises.
    const RMaxFontHeightCache& GetMaxFontHeight(const std::string& face, std::uint8_t style);
    // Page size for a font that holds GlyphCount glyphs.
    std::pair<int, int> ComputePageSize(const RTextureFont& font) const;
    void AddGlyphs(int id, const std::string& text);
    const RTextureFont& Font(int id) const;

    Vector3f Position;
    std::uint8_t Alignment = 0;
    float BoxX = 0, BoxY = 0, BoxWidth = 0, BoxHeight = 0;
    bool HasBox = false;
    std::int64_t MemoryBudget = 524288;

private:
    RTextureFont& CheckFont(int id);
    void FreePages(RTextureFont& font);
    bool PlaceGlyph(const RTextureFont& font, const RFontPage& page, int pageIndex, int b, int& x,
                    int& y) const;
    void UploadDirtyRows(RFontPage& page, int pageIndex);
    int LineWidth(const RTextureFont& font, const std::string& line) const;

    // Ids 1 to 8 are entries from the start, and the list grows by 4: an id within the list whose
    // entry is free reads as a font not loaded, one beyond it as out of bounds.
    std::vector<RTextureFont> Fonts_ = std::vector<RTextureFont>(8);
    std::vector<RMaxFontHeightCache> Cache_;
};

} // namespace kq
