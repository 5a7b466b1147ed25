/*
 * Draws text through OpenGL from fonts whose glyphs are rasterised on first use into alpha texture
 * pages. A font takes a numbered slot, its height is checked against the one the memory budget
 * allows, and drawing scales the glyphs up when the wanted height is larger. Both drawing paths
 * first let AddGlyphs place, rasterise and upload what the text still lacks, then walk the
 * characters with a pen counted in glyph pixels and turned into model units by one scale. Position
 * is shared between calls and moves on by the pen's travel, so a following text continues where
 * the last one ended. An OpenGL context has to be current for adding glyphs and for drawing.
 */
#include "views/2d/texture_fonts.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"
#include "views/gl/ogl_globals.h"
#include "views/2d/quad_batch.h"

namespace kq {

namespace {

// Characters outside this range, the space among them, get no place on a page, but their widths
// still move the pen.
constexpr int kFirstGlyph = 33, kLastGlyph = 254;
constexpr std::uint8_t kCR = 13;

std::string Lower(std::string text) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::string GLText(GLenum code) {
    return reinterpret_cast<const char*>(gluErrorString(code));
}

// The raster of a face at a height; FreeType failures raise the font module's message.
std::unique_ptr<TGlyphRaster> MakeRaster(const std::string& face, std::int32_t height, std::uint8_t style,
                                         const char* failure) {
    try {
        // The raster knows one style flag: every non-zero style gives the same raster.
        return std::make_unique<TGlyphRaster>(face, height, style != 0);
    } catch (const EAnimEngine&) {
        throw EOGLTextureFonts(std::string(failure) + " GetLastError() = 0");
    }
}

int PowerOfTwoAtLeast(int value) {
    int p = 1;
    // The bound stops the doubling before the int overflows. 600 gives 1024, 512 stays 512, and 0
    // or a negative value gives 1.
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

double Tan(float degrees) {
    return std::tan(degrees * std::numbers::pi / 180);
}

// The corners of a glyph's quad with its left edge at X and top at Y, W x H large, showing SE x TE
// of the glyph's texture, its top edge shifted right by Slant.
TBatchQuad GlyphCorners(const RFontGlyph& g, float x, float y, float w, float h, float se, float te, float slant) {
    // The order is top left, bottom left, bottom right, top right. DrawCharacterBackground reads
    // corners 1 and 2 as the side edges because the slant moves only the top ones.
    return {{{x + slant, y, g.S, g.T}, {x, y + h, g.S, g.T + te}, {x + w, y + h, g.S + se, g.T + te},
             {x + w + slant, y, g.S + se, g.T}}};
}

// One character's place in glyph pixels: its advance from Left to Right, its line from Top down by
// Height, slanted by Slant at the top.
struct TCharacterCell {
    float Left, Right, Top, Height, Slant;
};

// On a 3D screen text is lit like the scene's other surfaces in the screen's default material,
// whichever material the draw code left current, and its colour glows as the emission. The default
// becomes the screen's current material rather than being applied beside the current one: the
// screen then restores the other material first (its texture, culling and shading) and flushes
// its boxes, and the screen's current material stays the one whose state OpenGL holds.
void UseDefaultMaterial(IScreen3D& screen) {
    screen.SetMaterial(nullptr);
    // Apply is left out when the material is already in force.
    if (IMaterial* material = screen.CurrentMaterial(); material && !material->Applied) material->Apply();
}

void ColourDrivesEmission() {
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
}

void DrawTexturedQuad(const TBatchQuad& quad) {
    glBegin(GL_QUADS);
    // The normal faces along +Z of the text plane, which lighting on a 3D screen needs.
    glNormal3f(0, 0, 1);
    for (const TBatchCorner& corner : quad) {
        glTexCoord2f(corner.S, corner.T);
        glVertex2f(corner.X, corner.Y);
    }
    glEnd();
}

// A quad from Left to Right, Top to Top + Height, its top edge shifted right by Slant.
void DrawSlantedQuad(float left, float right, float top, float height, float slant) {
    // A strip can be empty or reversed, since the A and C widths of a character may be zero or
    // negative; nothing is drawn then.
    if (right <= left) return;
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex2f(left + slant, top);
    glVertex2f(left, top + height);
    glVertex2f(right, top + height);
    glVertex2f(right + slant, top);
    glEnd();
}

// The background of one character on a 3D screen: its glyph's empty texels (the alpha test passes
// only alpha 0 there) and the strips of its A and C widths, or its whole advance without a glyph.
// Drawn after the glyph and beside its inked texels, it never covers them at the same depth.
void DrawCharacterBackground(const TCharacterCell& cell, const TBatchQuad* glyph, const Vector3f& background) {
    glColor3f(background.X, background.Y, background.Z);
    if (glyph) {
        glAlphaFunc(GL_EQUAL, 0);
        DrawTexturedQuad(*glyph);
    }
    glDisable(GL_TEXTURE_2D);
    glAlphaFunc(GL_ALWAYS, 0);
    if (glyph) {
        // The bottom corners carry no slant, and DrawSlantedQuad adds it itself; taking the top
        // corners would count it twice.
        const float glyphLeft = (*glyph)[1].X, glyphRight = (*glyph)[2].X;
        DrawSlantedQuad(cell.Left, glyphLeft, cell.Top, cell.Height, cell.Slant);
        DrawSlantedQuad(glyphRight, cell.Right, cell.Top, cell.Height, cell.Slant);
    } else {
        DrawSlantedQuad(cell.Left, cell.Right, cell.Top, cell.Height, cell.Slant);
    }
    // Puts back the test and the texturing DrawText set up on a 3D screen, so the next glyph again
    // draws only its inked texels.
    glAlphaFunc(GL_NOTEQUAL, 0);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

std::string GetTextLine(int n, const std::string& text) {
    std::string line;
    int number = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<std::uint8_t>(text[i]) != kCR) {
            line += text[i];
            continue;
        }
        // The line feed of a CR LF pair belongs to the break. A lone CR takes nothing with it: the
        // next character is measured as it is drawn, so that a centred or right-aligned line is
        // placed by the width of the whole line.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (number == n) return line;
        ++number;
        line.clear();
    }
    return line;
}

glTextureFonts::~glTextureFonts() {
    // Deleting empties a slot without shrinking the list, so the bound holds during the loop. Free
    // slots are skipped because DeleteFont throws on them.
    for (std::size_t id = 1; id <= Fonts_.size(); ++id)
        if (FontExists(static_cast<int>(id))) DeleteFont(static_cast<int>(id));
}

int glTextureFonts::AddFont(const std::string& face, int height, std::uint8_t style) {
    if (face.empty()) throw EOGLTextureFonts("No fontname specified.");
    if (height == 0) throw EOGLTextureFonts("Cannot create font with height 0.");
    auto free = std::find_if(Fonts_.begin(), Fonts_.end(), [](const RTextureFont& f) { return !f.Font; });
    // An id is the slot's index plus one, which leaves 0 free to mean no font. It is worked out
    // before the list grows, as growing invalidates the iterator; with no free slot it already
    // names the first of the four new ones.
    const auto id = static_cast<int>(free - Fonts_.begin()) + 1;
    if (free == Fonts_.end()) Fonts_.resize(Fonts_.size() + 4);
    RTextureFont& entry = Fonts_[static_cast<std::size_t>(id) - 1];
    entry.FaceName = face;
    entry.Style = style;
    entry.Height = 0;
    // If this throws, the slot still has no raster and so counts as free for the next AddFont.
    PrepareFont(id, height);
    return id;
}

bool glTextureFonts::FontExists(int id) const {
    return id >= 1 && id <= static_cast<int>(Fonts_.size()) && Fonts_[static_cast<std::size_t>(id) - 1].Font;
}

const RTextureFont& glTextureFonts::Font(int id) const {
    // The cast only reuses the checks of CheckFont, which changes nothing in the font.
    return const_cast<glTextureFonts*>(this)->CheckFont(id);
}

RTextureFont& glTextureFonts::CheckFont(int id) {
    if (id < 1 || id > static_cast<int>(Fonts_.size()))
        throw EOGLTextureFonts("FontID " + std::to_string(id) +
                               " is not a valid textured font (out of bounds)");
    RTextureFont& font = Fonts_[static_cast<std::size_t>(id) - 1];
    if (!font.Font)
        throw EOGLTextureFonts("FontID " + std::to_string(id) +
                               " is not a valid textured font (font not loaded)");
    return font;
}

void glTextureFonts::FreePages(RTextureFont& font) {
    PushActiveScreen();
    // Deleting textures needs a current OpenGL context. The dummy one is used between the push and
    // the pop, so this does not rest on which screen happens to be active.
    MakeDummyContextCurrent();
    // A name of 0 or below marks a page whose texture has not been created yet.
    for (RFontPage& page : font.Pages)
        if (page.TextureName > 0) {
            const GLuint name = static_cast<GLuint>(page.TextureName);
            glDeleteTextures(1, &name);
        }
    PopActiveScreen(true);
    font.Pages.clear();
}

void glTextureFonts::DeleteFont(int id) {
    RTextureFont& font = CheckFont(id);
    FreePages(font);
    // Dropping the raster is what frees the slot. The slot itself stays, so the ids of the other
    // fonts do not shift.
    font.Font.reset();
    font.Glyphs.clear();
    font.GlyphOf.fill(0);
    font.Height = 0;
    font.FaceName.clear();
}

// Finds the largest height for which a raster is made at the current MemoryBudget, with its
// metrics. Entries are matched by style and by face without regard to ASCII case; a MaxHeight of 0
// marks an entry as free for reuse.
const RMaxFontHeightCache& glTextureFonts::GetMaxFontHeight(const std::string& face, std::uint8_t style) {
    const std::string lower = Lower(face);
    for (const RMaxFontHeightCache& entry : Cache_)
        if (entry.MaxHeight != 0 && entry.Style == style && Lower(entry.FaceName) == lower) return entry;
    auto free = std::find_if(Cache_.begin(), Cache_.end(),
                             [](const RMaxFontHeightCache& e) { return e.MaxHeight == 0; });
    if (free == Cache_.end()) free = Cache_.emplace(Cache_.end());
    // Filled apart from the cache and stored at the end, so a raster that fails on the way leaves
    // the cache slot as it was.
    RMaxFontHeightCache entry{face, style, 0, 0, 0};
    const auto probe =
        MakeRaster(face, -50, style, "Could not create font for maximum font height calculation.");
    const TFontMetrics& m = probe->Metrics();
    // The size of 256 average cells at the probe height; the budget's ratio to it scales the 50.
    // With a cell height of 60, an average width of 20 and a budget of 1048576 this is 307200, and
    // the height becomes 3.41 * 50, rounded to 171.
    const double cells = double(m.CellHeight) * m.AveCharWidth * 256;
    entry.MaxHeight =
        cells > 0 ? std::abs(static_cast<std::int32_t>(std::lround(MemoryBudget / cells * 50))) : 0;
    if (entry.MaxHeight == 0)
        throw EOGLTextureFonts("MaxFontHeight is estimated at zero pixels. FMaxFontMemUsage " +
                               std::to_string(MemoryBudget) + ". Metrics.tmHeight " +
                               std::to_string(m.CellHeight) + ". Metrics.tmAveCharWidth " +
                               std::to_string(m.AveCharWidth) + " GetLastError() = 0");
    const auto largest =
        MakeRaster(face, entry.MaxHeight, style, "Could not create maximum font height font.");
    entry.AveCharWidth = largest->Metrics().AveCharWidth;
    entry.CellHeight = largest->Metrics().CellHeight;
    *free = entry;
    return *free;
}

// Gives a slot its raster at a height. Unlike CheckFont it accepts a slot without a raster,
// because AddFont calls it to make the first one. The glyphs placed so far are forgotten and come
// back through AddGlyphs as texts need them.
void glTextureFonts::PrepareFont(int id, int height) {
    if (id < 1 || id > static_cast<int>(Fonts_.size()))
        throw EOGLTextureFonts("FontID " + std::to_string(id) + " is not a valid textured font");
    RTextureFont& font = Fonts_[static_cast<std::size_t>(id) - 1];
    if (height == font.Height && font.Font) return;
    const RMaxFontHeightCache cache = GetMaxFontHeight(font.FaceName, font.Style);
    std::int32_t gdiHeight = height;
    font.ScaleX = font.ScaleY = 1;
    // Above the limit the raster is made at the largest height, and the scales make up the
    // difference. With a wanted cell height of 480 and a largest one of 205, ScaleY is 2.34. The
    // absolute value lets negative heights be compared too.
    if (cache.MaxHeight < std::abs(height)) {
        const auto fake =
            MakeRaster(font.FaceName, height, font.Style, "Could not get text metrics for fake font.");
        font.ScaleX = float(fake->Metrics().AveCharWidth) / cache.AveCharWidth;
        font.ScaleY = float(fake->Metrics().CellHeight) / cache.CellHeight;
        gdiHeight = cache.MaxHeight;
    }
    // Keeps the height asked for, not the raster's, since FindFont and the early return above
    // compare against it.
    font.Height = height;
    if (gdiHeight == 0) throw EOGLTextureFonts("Invalid FontHeight (0).");
    // Released first, so that a failure in MakeRaster leaves the font as not loaded instead of
    // holding a raster of the old height.
    font.Font.reset();
    font.Font = MakeRaster(font.FaceName, gdiHeight, font.Style, "Could not create font.");
    font.Glyphs.clear();
    font.GlyphOf.fill(0);
    // Pages keep their size and texture for reuse. Old texels may stay in the texture, but uploads
    // send whole rows and so overwrite them where new glyphs land.
    for (RFontPage& page : font.Pages) {
        std::fill(page.Surface.begin(), page.Surface.end(), 0);
        page.DirtyRows.clear();
    }
}

std::pair<int, int> glTextureFonts::ComputePageSize(const RTextureFont& font) const {
    // At least 256, because the clamp below needs its upper bound not to be under its lower one.
    const int max = std::max<int>(gMaxTextureSize, 256);
    const TFontMetrics& m = font.Metrics();
    const int glyphs = static_cast<int>(font.Glyphs.size());
    // A budget already spent leaves a rest of 0, never a negative square.
    const std::int64_t rest =
        std::max<std::int64_t>((MemoryBudget - std::int64_t(glyphs) * m.AveCharWidth * m.CellHeight) / 4, 0);
    // The side of a square holding a quarter of the unspent budget. It is clamped before the cast
    // so that it fits 16 bits.
    const int root = static_cast<int>(std::lround(std::sqrt(double(rest))));
    const int side =
        std::clamp(1 << NearestLog2(static_cast<std::uint16_t>(std::clamp(root, 1, 65535))), 256, max);
    // Estimates the room the glyphs still to come may need, and a side grows to it only when it
    // stays below the texture limit. With no glyphs yet and a cell of 20 x 60, the wishes are 18 *
    // 20 = 360, so 512, and 10 * 60 = 600, so 1024; a side of 512 under a limit of 2048 then gives
    // a page of 512 x 1024.
    const int heightWish = PowerOfTwoAtLeast((224 - glyphs) / 21 * m.CellHeight);
    const int widthWish = PowerOfTwoAtLeast((224 - glyphs) / 12 * m.AveCharWidth);
    return {side < widthWish && widthWish < max ? widthWish : side,
            side < heightWish && heightWish < max ? heightWish : side};
}

// Looks for room for a glyph B pixels wide: first at the end of a row in use, then in a new row
// below the lowest. X and Y are set only on success. All rows of a font share the cell height, so
// a row is known by its Y alone.
bool glTextureFonts::PlaceGlyph(const RTextureFont& font, const RFontPage& page, int pageIndex, int b, int& x,
                                int& y) const {
    const int rowHeight = font.Metrics().CellHeight;
    std::vector<int> rows;
    for (const RFontGlyph& g : font.Glyphs)
        if (std::find(rows.begin(), rows.end(), g.Y) == rows.end() &&
            (g.Page == pageIndex || &g == &font.Glyphs[0]))
            rows.push_back(g.Y);
    int lowest = 0;
    for (int row : rows) {
        int rowEnd = 0;
        for (const RFontGlyph& g : font.Glyphs)
            if (g.Page == pageIndex && g.Y == row) rowEnd = std::max(rowEnd, g.X + g.Width);
        // Strictly greater, so a spare pixel column remains: with a width of 256 and a row end of
        // 240, a B of 15 fits and 16 does not.
        if (page.Width - rowEnd > b) {
            x = rowEnd;
            y = row;
            return true;
        }
        lowest = std::max(lowest, row);
    }
    // The new row must end above the page's last pixel row. With a height of 256 and cells of 64
    // high, rows start at 0, 64 and 128; one at 192 would need 256 > 256 and is refused.
    if (page.Height > lowest + 2 * rowHeight) {
        x = 0;
        y = lowest + rowHeight;
        return true;
    }
    return false;
}

// Makes sure the drawable characters of Text are in the font's textures. It binds textures and
// changes the texturing state, so it must run before a caller sets up its own drawing state.
void glTextureFonts::AddGlyphs(int id, const std::string& text) {
    RTextureFont& font = CheckFont(id);
    std::vector<std::uint8_t> wanted;
    for (unsigned char c : text)
        if (c >= kFirstGlyph && c <= kLastGlyph && !font.GlyphOf[c] &&
            std::find(wanted.begin(), wanted.end(), c) == wanted.end())
            wanted.push_back(c);
    if (wanted.empty()) return;
    const int rowHeight = font.Metrics().CellHeight;
    for (std::uint8_t c : wanted) {
        const TABCWidth& abc = font.Abc(c);
        int x = 0, y = 0, pageIndex = -1;
        // With no glyphs yet, as after PrepareFont, the first one goes to the top left of the
        // first page kept. PlaceGlyph would find no row then and begin one row down.
        if (font.Glyphs.empty() && !font.Pages.empty()) pageIndex = 0;
        for (int p = 0; pageIndex < 0 && p < static_cast<int>(font.Pages.size()); ++p)
            if (PlaceGlyph(font, font.Pages[static_cast<std::size_t>(p)], p, abc.B, x, y)) pageIndex = p;
        if (pageIndex < 0) {
            const auto [width, height] = ComputePageSize(font);
            pageIndex = static_cast<int>(font.Pages.size());
            // The name starts as 0 or negative, which tells UploadDirtyRows to create the texture
            // on the first upload.
            font.Pages.push_back(
                {-pageIndex, width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 0), {}});
            x = y = 0;
        }
        RFontPage& page = font.Pages[static_cast<std::size_t>(pageIndex)];
        // The pen adds the A width when the text is drawn, so the page keeps no room for it and a
        // positive A is taken off the start.
        font.Font->DrawChar(c, x - std::max(abc.A, 0), y, page.Surface.data(), page.Width, page.Height);
        // The cell is wider than the ink by C, or by one pixel if C is smaller, which keeps
        // neighbours apart: B 10 and C -2 reserve 11 pixels. The texture extent covers B alone.
        font.Glyphs.push_back({c, x, y, abc.B + std::max(abc.C, 1), rowHeight, float(x) / page.Width,
                               float(y) / page.Height, float(abc.B) / page.Width,
                               float(rowHeight) / page.Height, pageIndex});
        // The index plus one, as 0 stands for no glyph.
        font.GlyphOf[c] = static_cast<std::int16_t>(font.Glyphs.size());
        // Extends a range that starts at or above the glyph's row, else opens a new one. After {0,
        // 60} a glyph at Y 60 gives {0, 120}; after {60, 120} one at Y 0 adds {0, 60}.
        auto range = std::find_if(page.DirtyRows.begin(), page.DirtyRows.end(),
                                  [y](const std::pair<int, int>& r) { return r.first <= y; });
        if (range != page.DirtyRows.end())
            range->second = std::max(range->second, y + rowHeight);
        else
            page.DirtyRows.push_back({y, y + rowHeight});
    }
    for (std::size_t p = 0; p < font.Pages.size(); ++p)
        UploadDirtyRows(font.Pages[p], static_cast<int>(p));
    // UploadDirtyRows leaves texturing on.
    glDisable(GL_TEXTURE_2D);
    if (GLenum code = glGetError(); code != GL_NO_ERROR)
        throw EOGLTextureFonts("OpenGL error occured while adding characters  to font: " + GLText(code));
}

void glTextureFonts::UploadDirtyRows(RFontPage& page, int pageIndex) {
    if (page.DirtyRows.empty()) return;
    glEnable(GL_TEXTURE_2D);
    if (page.TextureName <= 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, page.Width, page.Height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        // Only level 0 exists, and the default minifying filter expects mipmaps, without which the
        // texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (GLenum code = glGetError(); code != GL_NO_ERROR) {
            // The page keeps its name of 0 or below, so a later upload tries to create the texture
            // again.
            glDeleteTextures(1, &name);
            throw EOGLTextureFonts("OpenGL error occured while creating texture for font. Error: " +
                                   GLText(code));
        }
        page.TextureName = static_cast<std::int32_t>(name);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(page.TextureName));
    // Surface has one byte per texel and rows of exactly the page width. The pointer passed stays
    // at its start, and the skipped rows select the part to send.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, page.Width);
    for (const auto& [start, end] : page.DirtyRows) {
        // Sends one row beyond the range where the page has it: {0, 60} uploads 61 rows. The
        // minimum keeps the upload inside the texture.
        const int rows = std::min(end - start + 1, page.Height - start);
        if (rows <= 0) continue;
        glPixelStorei(GL_UNPACK_SKIP_ROWS, start);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, start, page.Width, rows, GL_ALPHA, GL_UNSIGNED_BYTE,
                        page.Surface.data());
        if (GLenum code = glGetError(); code != GL_NO_ERROR)
            throw EOGLTextureFonts(
                "OpenGL error occured while uploading to texture for font. Error: " + GLText(code) +
                ". Texture Index: " + std::to_string(pageIndex) + " Y Offset: " + std::to_string(start) +
                " Height: " + std::to_string(rows) + " Texture Height: " + std::to_string(page.Height));
    }
    // Back to the OpenGL defaults, on which other texture uploads may rely.
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Cleared only after all ranges went up; a throw above leaves them marked for the next
    // attempt.
    page.DirtyRows.clear();
}

// Measures in glyph pixels, before the font's scales. With a cell height of 60, a leading of 2 and
// a spacing of 1, two lines are 60 + 62 = 122 high. The width is the widest line less the A width
// of the first character, plus the overhang of the slant.
void glTextureFonts::TextExtentPixels(int id, const std::string& text, float slant, float lineSpacing,
                                      std::int32_t& width, std::int32_t& height) {
    const RTextureFont& font = CheckFont(id);
    width = height = 0;
    if (text.empty()) return;
    const TFontMetrics& m = font.Metrics();
    height = m.CellHeight;
    std::int32_t line = 0;
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        if (static_cast<std::uint8_t>(*c) == kCR) {
            height +=
                static_cast<std::int32_t>(std::lround((m.CellHeight + m.ExternalLeading) * lineSpacing));
            width = std::max(width, line);
            line = 0;
            continue;
        }
        const TABCWidth& abc = font.Abc(static_cast<std::uint8_t>(*c));
        line += abc.A + abc.B + abc.C;
    }
    width = std::max(width, line);
    width -= font.Abc(static_cast<std::uint8_t>(text[0])).A;
    if (slant != 0) width += static_cast<std::int32_t>(std::lround(Tan(slant) * m.CellHeight));
}

Vertex2f glTextureFonts::TextExtent(int id, const std::string& text, float slant, float lineSpacing) {
    std::int32_t w = 0, h = 0;
    TextExtentPixels(id, text, slant, lineSpacing, w, h);
    float x = float(w), y = float(h);
    if (IScreen2D* screen = GetActiveScreen2D()) screen->PixelsToUnitsXY(w, h, x, y);
    const RTextureFont& font = Font(id);
    // The font's scales are applied last, because the pixel size is that of the raster, which may
    // be smaller than the height asked for. Without a 2D screen the result stays in pixels.
    return {x * font.ScaleX, y * font.ScaleY};
}

int glTextureFonts::FindFont(const std::string& face, int height, std::uint8_t style) {
    for (std::size_t i = 0; i < Fonts_.size(); ++i)
        if (Fonts_[i].Font && Fonts_[i].Height == height && Fonts_[i].Style == style &&
            Fonts_[i].FaceName == face)
            return static_cast<int>(i) + 1;
    return 0;
}

void glTextureFonts::SetMemoryBudget(std::int64_t bytes) {
    MemoryBudget = bytes;
    // The heights were derived from the old budget. Zero makes GetMaxFontHeight work them out
    // again, while fonts already prepared keep their raster and scales.
    for (RMaxFontHeightCache& entry : Cache_)
        entry.MaxHeight = 0;
}

bool glTextureFonts::SetPlacement(float x, float y, float width, float height) {
    BoxX = x, BoxY = y, BoxWidth = width, BoxHeight = height;
    // A box of zero width and height switches back to placing text at Position.
    HasBox = width != 0 || height != 0;
    return HasBox;
}

int glTextureFonts::LineWidth(const RTextureFont& font, const std::string& line) const {
    int width = 0;
    for (unsigned char c : line)
        width += font.Abc(c).A + font.Abc(c).B + font.Abc(c).C;
    return width;
}

bool glTextureFonts::AddTextToBatch(glQuadBatch& batch, int id, const std::string& text, const Vector3f& color,
                                    const Matrix4d& modelView) {
    IScreen2D* screen = GetActiveScreen2D();
    // Returns before anything is changed, so the caller can still draw the same text with
    // DrawText.
    if (HasBox || screen == nullptr) return false;
    RTextureFont& font = CheckFont(id);
    AddGlyphs(id, text);
    const TFontMetrics& m = font.Metrics();
    const float unitScale = screen->PixelsToUnitsY(m.CellHeight) / m.CellHeight;
    const float sx = unitScale * font.ScaleX, sy = unitScale * font.ScaleY;
    const float lineStep = float(m.CellHeight + m.ExternalLeading);
    // The model view after DrawText's translation and scale, in float as OpenGL keeps it.
    const auto& mv = modelView.M;
    const auto at = [&](int column, int row) { return float(mv[column][row]); };
    // Position carried through the model view, M being indexed by column and then row. The pen
    // stays in the plane Z 0, so two columns are enough for the rest: with an identity matrix,
    // Position.X 2 and sx 0.1, pen X 50 lands at 7.
    const float ox = at(0, 0) * Position.X + at(1, 0) * Position.Y + at(2, 0) * Position.Z + at(3, 0);
    const float oy = at(0, 1) * Position.X + at(1, 1) * Position.Y + at(2, 1) * Position.Z + at(3, 1);
    const float xx = at(0, 0) * sx, xy = at(1, 0) * sy, yx = at(0, 1) * sx, yy = at(1, 1) * sy;
    float penX = 0, penY = 0;
    for (unsigned char c : text) {
        if (c == kCR) {
            penY += lineStep;
            penX = 0;
            continue;
        }
        const TABCWidth& abc = font.Abc(c);
        penX += abc.A;
        if (font.GlyphOf[c]) {
            const RFontGlyph& g = font.Glyphs[static_cast<std::size_t>(font.GlyphOf[c]) - 1];
            TBatchQuad quad =
                GlyphCorners(g, penX, penY, float(abc.B), float(m.CellHeight), g.SExtent, g.TExtent, 0);
            for (TBatchCorner& corner : quad) {
                const float x = corner.X, y = corner.Y;
                corner.X = xx * x + xy * y + ox;
                corner.Y = yx * x + yy * y + oy;
            }
            // The page's texture name is valid here because AddGlyphs has uploaded the page.
            batch.Add(static_cast<GLuint>(font.Pages[static_cast<std::size_t>(g.Page)].TextureName), true,
                      TBatchSpace::Scene, quad, color);
        }
        penX += abc.B + abc.C;
    }
    // Advances in units before the model view, as DrawText does. A line break resets the pen's X,
    // so only the last line's width counts in X.
    Position.X += penX * sx;
    Position.Y += penY * sy;
    return true;
}

void glTextureFonts::DrawText(int id, const std::string& text, const Vector3f& color, float scaleX,
                              float scaleY, float rotation, float slant, const std::optional<TSize>& maxSize,
                              const std::optional<Vector3f>& background, float lineSpacing, bool underline) {
    RTextureFont& font = CheckFont(id);
    AddGlyphs(id, text);
    glPushMatrix();
    glEnable(GL_ALPHA_TEST);
    IScreen2D* screen2D = GetActiveScreen2D();
    IScreen3D* screen3D = GetActiveScreen3D();
    const TFontMetrics& m = font.Metrics();
    // With nothing to draw on, the state set so far is undone and Position stays put.
    if (!screen2D && !screen3D) {
        glDisable(GL_ALPHA_TEST);
        glPopMatrix();
        return;
    }
    float unitScale = 1;
    if (screen2D) {
        // Model units per glyph pixel; on a 3D screen one glyph pixel is one unit before the other
        // scales.
        unitScale = screen2D->PixelsToUnitsY(m.CellHeight) / m.CellHeight;
    } else {
        // Comes before the attributes are pushed, so the pop at the end does not take back the
        // material's state.
        UseDefaultMaterial(*screen3D);
        glAlphaFunc(GL_NOTEQUAL, 0);
        glPushAttrib(0x2B44);
        glDisable(GL_CULL_FACE);
        ColourDrivesEmission();
    }
    const float sx = unitScale * font.ScaleX * scaleX, sy = unitScale * font.ScaleY * scaleY;
    // The box is brought into glyph pixels because everything below is drawn under the scale.
    const float bw = BoxWidth / sx, bh = BoxHeight / sy;
    const float slantOffset = slant != 0 ? float(Tan(slant) * m.CellHeight) : 0;
    // Alignment counts through a 3 x 3 grid by rows: 5 gives column 2 and row 1, so right-aligned
    // and vertically centred.
    const int column = Alignment % 3, row = Alignment / 3;
    const float lineStep = (m.CellHeight + m.ExternalLeading) * lineSpacing;
    std::int32_t textWidth = 0, textHeight = 0;
    TextExtentPixels(id, text, slant, lineSpacing, textWidth, textHeight);
    auto lineStart = [&](int lineNumber) {
        if (!HasBox || column == 0) return 0.0f;
        float w = float(LineWidth(font, GetTextLine(lineNumber, text)));
        // Makes room for the slanted top, less the line's width divided by the text's length. A
        // single line of 10 characters, 100 wide, with an offset of 16 grows by 6; in a box 200
        // wide it starts at 47 when centred and at 94 when right-aligned.
        if (lineNumber == 1 && slantOffset != 0) w += std::ceil(slantOffset - w / float(text.size()));
        return column == 1 ? bw / 2 - w / 2 : bw - w;
    };
    float penX = 0, penY = 0;
    if (!HasBox) {
        glTranslatef(Position.X, Position.Y, Position.Z);
    } else {
        penY = row == 0 ? 0 : row == 1 ? bh / 2 - textHeight / 2.0f : bh - textHeight;
        penX = lineStart(1);
        glTranslatef(BoxX, BoxY, 0);
    }
    glScalef(sx, sy, 0);
    if (rotation != 0) {
        // Turns about the point the alignment refers to: column 2 and row 1 in a box of 200 x 100
        // give (200, 50). Without a box the pivot is the start of the text.
        const float px = HasBox ? column * bw / 2 : 0, py = HasBox ? row * bh / 2 : 0;
        glTranslatef(px, py, 0);
        glRotatef(rotation, 0, 0, 1);
        glTranslatef(-px, -py, 0);
    }
    const float clipX = maxSize ? maxSize->Width / sx : 0, clipY = maxSize ? maxSize->Height / sy : 0;
    // On a 2D screen one plain quad goes under the whole text, so it has to be drawn before the
    // glyphs and before texturing is enabled.
    if (background && screen2D) {
        glColor3f(background->X, background->Y, background->Z);
        const float w = maxSize ? std::min<float>(textWidth, clipX) : textWidth;
        const float h = maxSize ? std::min<float>(textHeight, clipY) : textHeight;
        glBegin(GL_QUADS);
        glVertex2f(penX, penY);
        glVertex2f(penX + w, penY);
        glVertex2f(penX + w, penY + h);
        glVertex2f(penX, penY + h);
        glEnd();
    }
    glColor3f(color.X, color.Y, color.Z);
    glEnable(GL_TEXTURE_2D);
    int lineNumber = 1;
    for (unsigned char c : text) {
        if (c == kCR) {
            penY += lineStep;
            ++lineNumber;
            penX = HasBox ? lineStart(lineNumber) : 0;
            continue;
        }
        const TABCWidth& abc = font.Abc(c);
        penX += abc.A;
        // A character starting beyond the limit is not drawn, yet the pen moves on, so Position
        // ends where it would without a limit.
        const bool clipped = maxSize && (penX > clipX || penY > clipY);
        const bool hasGlyph = !clipped && font.GlyphOf[c];
        TBatchQuad glyphQuad{};
        if (hasGlyph) {
            const RFontGlyph& g = font.Glyphs[static_cast<std::size_t>(font.GlyphOf[c]) - 1];
            float w = float(abc.B), h = float(m.CellHeight), se = g.SExtent, te = g.TExtent;
            // Cuts the quad and its texture extent by the same ratio, so the glyph is cropped and
            // not squeezed. With the limit at 100, the pen at 94 and a width of 12, both are
            // halved.
            if (maxSize && penX + w > clipX) {
                se *= (clipX - penX) / w;
                w = clipX - penX;
            }
            if (maxSize && penY + h > clipY) {
                te *= (clipY - penY) / h;
                h = clipY - penY;
            }
            glyphQuad = GlyphCorners(g, penX, penY, w, h, se, te, slantOffset);
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<GLuint>(font.Pages[static_cast<std::size_t>(g.Page)].TextureName));
            DrawTexturedQuad(glyphQuad);
        }
        if (background && screen3D && !clipped) {
            // The pen already includes A, so A is taken off again to reach the start of the
            // character's advance.
            const TCharacterCell cell{penX - abc.A, penX + abc.B + abc.C, penY, float(m.CellHeight), slantOffset};
            DrawCharacterBackground(cell, hasGlyph ? &glyphQuad : nullptr, *background);
            // The background changed the current colour, which the next glyph and the underline
            // use.
            glColor3f(color.X, color.Y, color.Z);
        }
        if (underline) {
            // Lines are drawn without texturing, as they would otherwise be filled from the bound
            // glyph page. They span the full advance, so the underline runs on through spaces.
            glDisable(GL_TEXTURE_2D);
            glBegin(GL_LINES);
            glVertex2f(penX - abc.A, penY + m.CellHeight);
            glVertex2f(penX + abc.B + abc.C, penY + m.CellHeight);
            glEnd();
            glEnable(GL_TEXTURE_2D);
        }
        penX += abc.B + abc.C;
    }
    Position.X += penX * sx;
    Position.Y += penY * sy;
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    if (screen3D) {
        glAlphaFunc(GL_ALWAYS, 0);
        glPopAttrib();
        // Returns colour tracking to OpenGL's default mode in place of the emission set for text.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    glPopMatrix();
}

} // namespace kq
