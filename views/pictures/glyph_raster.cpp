/*
 * Opens one font face with FreeType at a fixed pixel size, measures it and draws its characters
 * without antialiasing. The constructor does all the measuring, filling the metrics and the width
 * table that callers read to lay out text. DrawChar renders from the same open face and uses the
 * measured ascent to find the baseline. Both load glyphs for the monochrome target, so hinting is
 * the same for widths and ink. DrawChar is const, yet each call overwrites the face's single glyph
 * slot.
 */
#include "views/pictures/glyph_raster.h"
#include "kernel/files/windows1252.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "views/gl/engine_errors.h"
#include "views/pictures/outline_font.h"

namespace kq {

namespace {

// FreeType measures in 1/64 pixel: 64 gives 1 and 65 gives 2.
int Ceil26(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}
// The shift rounds towards minus infinity, so -65 gives -2, not -1.
int Floor26(FT_Pos value) {
    return static_cast<int>(value >> 6);
}
int Round26(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

} // namespace

struct TGlyphRaster::TFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    // The face goes before the library that owns it. Since Face_ is already built when the
    // constructor body runs, this also cleans up when that body throws.
    ~TFace() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

TGlyphRaster::TGlyphRaster(const std::string& faceName, std::int32_t height, bool bold)
    : Face_(std::make_unique<TFace>()) {
    const TFontFile file = MatchFontFile(faceName, bold, false);
    if (FT_Init_FreeType(&Face_->Library) ||
        FT_New_Face(Face_->Library, file.Path.c_str(), file.Index, &Face_->Face))
        throw EOGLGlobals("Cannot read the font file '" + file.Path + "'.");
    FT_Face face = Face_->Face;
    // The descender is normally negative, so subtracting it adds the part below the baseline. With
    // ascender 1854, descender -434 and 2048 units per em, height 16 gives 16 * 2048 / 2288, an em
    // of 14 pixels; height -16 is taken directly as an em of 16.
    const double unitsCell = double(face->ascender) - face->descender;
    const int em =
        height < 0
            ? -height
            : std::max(1, static_cast<int>(std::lround(height * face->units_per_EM /
                                                       (unitsCell > 0 ? unitsCell : face->units_per_EM))));
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::min(em, 4096))))
        throw EOGLGlobals("Cannot size the font '" + faceName + "'.");
    const FT_Size_Metrics& size = face->size->metrics;
    // Ascent rounds up and descent rounds away from the baseline, so the cell encloses both: 845
    // and -198 give 14 and -4, a cell of 18.
    Metrics_.Ascent = Ceil26(size.ascender);
    Metrics_.CellHeight = Metrics_.Ascent - Floor26(size.descender);
    Metrics_.ExternalLeading = std::max(0, Round26(size.height) - Metrics_.CellHeight);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->xAvgCharWidth > 0)
        Metrics_.AveCharWidth =
            static_cast<int>(std::lround(double(os2->xAvgCharWidth) * em / face->units_per_EM));
    for (int code = 0; code < 256; ++code) {
        TABCWidth& w = Widths_[static_cast<std::size_t>(code)];
        // Control characters have no glyph; they take no room (a line feed after a carriage
        // return would otherwise indent the next line by the width of the missing-glyph box).
        if (code < 32) continue;
        // A character that fails to load keeps widths of zero.
        if (FT_Load_Char(face, Cp1252ToUnicode(code), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO)) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        w.A = Floor26(m.horiBearingX);
        // Ink width is at least 1, even for a blank such as the space. C takes up the difference,
        // so A + B + C is always the rounded advance: bearing 70, width 400 and advance 512 give
        // 1, 7 and 0.
        w.B = std::max(Ceil26(m.horiBearingX + m.width) - w.A, 1);
        w.C = Round26(face->glyph->advance.x) - w.A - w.B;
    }
    // Without a usable average from the OS/2 table, the advance of 'x' stands in.
    if (Metrics_.AveCharWidth <= 0) {
        const TABCWidth& x = Widths_['x'];
        Metrics_.AveCharWidth = std::max(1, x.A + x.B + x.C);
    }
}

// Defined here because the unique_ptr needs the complete TFace to delete it.
TGlyphRaster::~TGlyphRaster() = default;

void TGlyphRaster::DrawChar(std::uint8_t code, int x, int y, std::uint8_t* surface, int width,
                            int height) const {
    FT_Face face = Face_->Face;
    if (FT_Load_Char(face, Cp1252ToUnicode(code), FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO))
        return;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // bitmap_top counts upwards from the baseline, which lies Ascent below y: y 10, ascent 14 and
    // bitmap_top 9 put the first row at 15.
    const int left = x + face->glyph->bitmap_left, top = y + Metrics_.Ascent - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int py = top + static_cast<int>(row);
        if (py < 0 || py >= height) continue;
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int px = left + static_cast<int>(column);
            // Monochrome bitmaps pack eight pixels a byte, leftmost in the highest bit: column 10
            // is bit 5 of byte 1. Other modes are read as one byte a pixel, with ink from 128.
            const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                 ? (line[column / 8] >> (7 - column % 8)) & 1
                                 : line[column] >= 128;
            // Only ink is written, so what the surface already holds shows through elsewhere.
            // Surface rows are exactly width bytes, without padding.
            if (ink && px >= 0 && px < width) surface[static_cast<std::size_t>(py) * width + px] = 255;
        }
    }
}

} // namespace kq
