/*
 * Cuts a picture into texture tiles and draws them as quads. Each loader ends in UploadTiles,
 * which fills Textures and Tiles in step, with tile corners stored as fractions of the picture, so
 * that a draw method has to set up a matrix and then draw the unit square. LoadMode, set by the
 * file loaders, decides whether a transparent draw uses the alpha test alone or blending as well.
 * Uploading and deleting happen in the dummy context between a push and a pop of the active
 * screen, while drawing uses the context that is current.
 */
#include "views/2d/sprite.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"
#include "views/gl/ogl_globals.h"
#include "views/pictures/picture_file.h"
#include "views/2d/quad_batch.h"

namespace kq {

namespace {

std::uint16_t Side(int value) {
    // Limits before narrowing: 70000 becomes 65535 and -5 becomes 0, where a bare cast would keep
    // the low 16 bits.
    return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

// Position and texture coordinate move by the same fraction, so a cut tile shows less of the
// picture instead of squeezing it.
TSpriteCorner Lerp(const TSpriteCorner& a, const TSpriteCorner& b, float f) {
    return {a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f, a.S + (b.S - a.S) * f, a.T + (b.T - a.T) * f};
}

// The tile cut at Limit: corners run (x0, y0), (x0, y1), (x1, y1), (x1, y0).
TSpriteTile CutTile(const TSpriteTile& tile, const Vertex2d& limit) {
    const float x0 = tile[0].X, y0 = tile[0].Y, x1 = tile[2].X, y1 = tile[2].Y;
    // The share of the tile to keep: a tile from 0.5 to 1 with the limit at 0.75 keeps 0.5. A tile
    // without width keeps all of itself, which avoids a division by zero. The limit must not lie
    // before the tile's start; DrawPartUnit skips such tiles.
    const float fx = x1 > x0 ? std::min(1.0f, float((limit.X - x0) / (x1 - x0))) : 1;
    const float fy = y1 > y0 ? std::min(1.0f, float((limit.Y - y0) / (y1 - y0))) : 1;
    // Cuts in Y along the left and right sides first, then in X between the results, and keeps the
    // corner order of the tile.
    const TSpriteCorner top = Lerp(tile[0], tile[1], fy), topRight = Lerp(tile[3], tile[2], fy);
    return {tile[0], top, Lerp(top, topRight, fx), Lerp(tile[0], tile[3], fx)};
}

void SetTileFilter(const std::vector<GLuint>& textures, GLenum parameter, std::uint8_t code) {
    const GLint filter = FilterToGL(code);
    for (GLuint name : textures) {
        // A filter belongs to the texture that is bound, so each one is bound in turn; the last
        // stays bound afterwards.
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, parameter, filter);
    }
}

void DrawTile(const TSpriteTile& tile) {
    for (const TSpriteCorner& c : tile) {
        // The texture coordinate has to precede its vertex, because glVertex2f takes the
        // coordinate current at that moment.
        glTexCoord2f(c.S, c.T);
        glVertex2f(c.X, c.Y);
    }
}

} // namespace

std::uint16_t TileSize(std::uint16_t remaining, std::int32_t minTileWaste, std::int32_t maxTextureSize) {
    if (remaining < maxTextureSize && IsPowerOfTwo(remaining)) return remaining;
    std::int32_t s = maxTextureSize;
    // Halves from the largest size down to the first that fits into the remaining length.
    while (s > 0 && remaining < s)
        s /= 2;
    // Takes one larger tile when it wastes less than the permitted amount. With minTileWaste 32
    // and a large enough maximum, 100 pixels get a tile of 128, as 128 < 132, while 70 get 64 and
    // leave 6 for the next tile.
    if (2 * s < minTileWaste + remaining && 2 * s < maxTextureSize) return Side(2 * s);
    return Side(s);
}

std::vector<std::uint16_t> TileSides(std::uint16_t length, std::int32_t minTileWaste,
                                     std::int32_t maxTextureSize) {
    std::vector<std::uint16_t> sides;
    int covered = 0;
    while (covered < length) {
        // The last tile may reach past the end: 300 pixels with minTileWaste 32 and a maximum of
        // 1024 give 256 and 64, which is 320 in all.
        const std::uint16_t side = TileSize(Side(length - covered), minTileWaste, maxTextureSize);
        // A maximum texture size of 0 yields a side of 0, with which the loop would not advance.
        if (side == 0) throw EOGLSprite("OpenGL probably not initalized.");
        sides.push_back(side);
        covered += side;
    }
    return sides;
}

glSprite::~glSprite() {
    Clear();
}

void glSprite::Clear() {
    // An empty sprite skips the context switch, so it can be destroyed without touching OpenGL.
    if (!Textures.empty()) {
        PushActiveScreen();
        MakeDummyContextCurrent();
        glDeleteTextures(static_cast<GLsizei>(Textures.size()), Textures.data());
        PopActiveScreen(true);
    }
    Textures.clear();
    Tiles.clear();
    Width = Height = 0;
}

void glSprite::UploadTiles(const TSpriteImage& image, GLint internalFormat, GLenum format, GLenum type,
                           std::uint16_t width, std::uint16_t height, bool whiteColor) {
    // The old names must be deleted before the list is overwritten. Clear also zeroes the size, so
    // the new one is stored after it.
    if (!Textures.empty()) Clear();
    Width = width;
    Height = height;
    WhiteColor = whiteColor;
    // An empty picture leaves a sprite without tiles, which the draw methods accept and show as
    // nothing.
    if (width == 0 || height == 0) return;
    // Comes before the push, because TileSides can throw and would otherwise leave the active
    // screen unrestored.
    const std::vector<std::uint16_t> columns = TileSides(width, MinTileWaste, gMaxTextureSize);
    const std::vector<std::uint16_t> rows = TileSides(height, MinTileWaste, gMaxTextureSize);
    PushActiveScreen();
    MakeDummyContextCurrent();
    const int bytesPerPixel = std::max(image.BitsPerPixel / 8, 1);
    // The tiles may reach beyond the picture: they read from a block padded to their whole area, each
    // row as long as the tiles are wide. A row is unpacked whole pixels long, so the bytes that pad a
    // picture's row to 32 bits (one or two pixels wide at 24 bits) stay behind.
    const int sumWidth = std::accumulate(columns.begin(), columns.end(), 0);
    const int sumHeight = std::accumulate(rows.begin(), rows.end(), 0);
    const std::size_t paddedRow = std::size_t(sumWidth) * bytesPerPixel;
    // The smaller of the pixel bytes and the stride, so the copy below does not read past a row.
    const std::size_t rowPixels =
        std::min<std::size_t>(std::size_t(std::max(image.Width, 0)) * bytesPerPixel, image.RowBytes);
    std::vector<std::uint8_t> padded(paddedRow * sumHeight, 0);
    // Rows and columns beyond the picture keep the zeros the block was created with.
    for (int y = 0; y < std::min<int>(image.Height, sumHeight); ++y)
        std::memcpy(padded.data() + y * paddedRow, image.Pixels + std::size_t(y) * image.RowBytes,
                    std::min(rowPixels, paddedRow));

    Textures = GenTextures(static_cast<int>(columns.size() * rows.size()));
    // Tiles[i] describes the quad for Textures[i]; the drawing loops rely on both lists having the
    // same length and order.
    Tiles.assign(Textures.size(), TSpriteTile{});
    glEnable(GL_TEXTURE_2D);
    // The padded rows follow each other without a gap. The default alignment of 4 would skip bytes
    // whenever a three-byte row is not a multiple of 4 long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With the row length set to the whole block, the two skip values below pick each tile out of
    // it without another copy.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, sumWidth);
    std::size_t index = 0;
    int offsetX = 0;
    for (std::uint16_t tileWidth : columns) {
        int offsetY = 0;
        for (std::uint16_t tileHeight : rows) {
            const float x0 = float(offsetX) / width, y0 = float(offsetY) / height;
            float x1 = x0 + float(tileWidth) / width, y1 = y0 + float(tileHeight) / height, s = 1, t = 1;
            if (x1 > 1) {
                // The part of the texture that holds picture. For the second tile of a 300 pixel
                // width, at offset 256 and 64 wide, 20 columns are padding and s is 1 - 20/64 =
                // 0.6875; the quad ends at 1 to match.
                s = 1 - float(offsetX + tileWidth - width) / tileWidth;
                x1 = 1;
            }
            if (y1 > 1) {
                t = 1 - float(offsetY + tileHeight - height) / tileHeight;
                y1 = 1;
            }
            glBindTexture(GL_TEXTURE_2D, Textures[index]);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, offsetX);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, offsetY);
            UploadTexture2D(0, internalFormat, tileWidth, tileHeight, 0, format, type, padded.data());
            // Clamping keeps linear filtering from blending in the opposite edge of the tile, as
            // repeating would.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, FilterToGL(MinFilter));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FilterToGL(MagFilter));
            // Goes round the quad in the order that CutTile relies on. The first row of the block
            // gets t = 0 and lies at the smaller y.
            Tiles[index] = TSpriteTile{{{x0, y0, 0, 0}, {x0, y1, 0, t}, {x1, y1, s, t}, {x1, y0, s, 0}}};
            ++index;
            offsetY += tileHeight;
        }
        offsetX += tileWidth;
    }
    // The unpack settings are context state, so they return to their defaults before other uploads
    // use the same context.
    for (GLenum name : {GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS, GL_UNPACK_ROW_LENGTH})
        glPixelStorei(name, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDisable(GL_TEXTURE_2D);
    // glIsTexture accepts a name after it has been bound, so the test belongs behind the upload
    // loop.
    const bool allTextures = std::all_of(Textures.begin(), Textures.end(),
                                         [](GLuint name) { return glIsTexture(name) == GL_TRUE; });
    // Read while the upload's context is still current. The active screen is restored before
    // either exception leaves.
    const GLenum code = glGetError();
    PopActiveScreen(true);
    if (code != GL_NO_ERROR) {
        // Drops the textures made so far, so a failed load leaves an empty sprite and not a
        // partial one.
        Clear();
        throw EOGLSprite(std::string("OpenGL error occured while loading sprite: ") +
                         reinterpret_cast<const char*>(gluErrorString(code)));
    }
    if (!allTextures) {
        Clear();
        throw EOGLSprite("A texture ID was not recognized.");
    }
}

void glSprite::LoadFromBitmap(const TBitmap& bitmap) {
    CheckBitmapPixels<EOGLSprite>(bitmap);
    const TSpriteImage image{bitmap.Width, bitmap.Height, bitmap.Width * 3, 24, bitmap.Pixels.data()};
    UploadTiles(image, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, Side(bitmap.Width), Side(bitmap.Height), true);
}

void glSprite::LoadFromFile(const std::string& fileName) {
    LoadFromBitmap(LoadPictureOr<EOGLSprite>(fileName));
    // The name and mode are recorded after the upload, so an exception from loading leaves the
    // former ones in place.
    FileName_ = fileName;
    LoadMode = 0;
    AlphaMapName.clear();
    KeyColor = 0;
}

void glSprite::UploadBGRA(const std::vector<std::uint8_t>& pixels, std::uint16_t width,
                          std::uint16_t height) {
    // Four bytes per pixel and no padding at the end of a row, hence a stride of width * 4.
    const TSpriteImage image{width, height, width * 4, 32, pixels.data()};
    UploadTiles(image, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, width, height, true);
}

void glSprite::LoadFromFileColorKey(const std::string& fileName, std::int32_t key) {
    const TBitmap bitmap = LoadPictureOr<EOGLSprite>(fileName);
    // Drops the top byte, so that just the 24 colour bits take part in the comparison.
    const std::uint32_t wanted = static_cast<std::uint32_t>(key) & 0xFFFFFF;
    bool matched = false;
    const std::vector<std::uint8_t> pixels = BitmapWithKeyColor(bitmap, wanted, matched);
    // When matched stays false the picture goes up as plain three-byte pixels. LoadMode becomes 1
    // either way, so the key is remembered.
    if (matched)
        UploadBGRA(pixels, Side(bitmap.Width), Side(bitmap.Height));
    else
        LoadFromBitmap(bitmap);
    FileName_ = fileName;
    LoadMode = 1;
    KeyColor = static_cast<std::int32_t>(wanted);
    AlphaMapName.clear();
}

void glSprite::LoadFromFileAlphaMap(const std::string& fileName, const std::string& alphaFile) {
    const TBitmap bitmap = LoadPictureOr<EOGLSprite>(fileName);
    // Both pictures are read before the upload starts, so an exception for the second one leaves
    // the current textures untouched.
    const TBitmap alpha = LoadPictureOr<EOGLSprite>(alphaFile);
    const std::vector<std::uint8_t> pixels = BitmapWithAlphaMap(bitmap, alpha);
    UploadBGRA(pixels, Side(bitmap.Width), Side(bitmap.Height));
    FileName_ = fileName;
    LoadMode = 2;
    AlphaMapName = alphaFile;
    KeyColor = 0;
}

// Wraps a draw callback in the state it needs and switches the same state off again. A request for
// transparency has no effect in mode 0.
template <class DrawFn> void glSprite::WithTransparency(bool transparent, DrawFn draw) {
    transparent = transparent && LoadMode != 0;
    if (transparent) {
        glEnable(GL_ALPHA_TEST);
        if (LoadMode == 2) glEnable(GL_BLEND);
    }
    if (!Tiles.empty()) {
        glEnable(GL_TEXTURE_2D);
        // The default texture environment multiplies by the current colour, so a colour left from
        // earlier drawing would tint the picture.
        if (WhiteColor) glColor4f(1, 1, 1, 1);
        draw();
        glDisable(GL_TEXTURE_2D);
    }
    if (transparent) {
        glDisable(GL_ALPHA_TEST);
        if (LoadMode == 2) glDisable(GL_BLEND);
    }
}

void glSprite::DrawUnit(bool transparent) {
    WithTransparency(transparent, [this] {
        for (std::size_t i = 0; i < Tiles.size(); ++i) {
            glBindTexture(GL_TEXTURE_2D, Textures[i]);
            // A texture cannot be bound between glBegin and glEnd, so each tile gets a pair of its
            // own.
            glBegin(GL_QUADS);
            DrawTile(Tiles[i]);
            glEnd();
        }
    });
}

void glSprite::DrawPartUnit(const Vertex2d& limit, bool transparent) {
    WithTransparency(transparent, [&] {
        for (std::size_t i = 0; i < Tiles.size(); ++i) {
            // The limit is a fraction of the picture, like the tile corners. Tiles that start
            // beyond it are left out, and the others are cut at it.
            if (Tiles[i][0].X > limit.X || Tiles[i][0].Y > limit.Y) continue;
            glBindTexture(GL_TEXTURE_2D, Textures[i]);
            glBegin(GL_QUADS);
            DrawTile(CutTile(Tiles[i], limit));
            glEnd();
        }
    });
}

void glSprite::Draw(std::int32_t x, std::int32_t y, bool transparent) {
    DrawScaled(x, y, 1, 1, transparent);
}

bool glSprite::AddToBatch(glQuadBatch& batch, std::int32_t x, std::int32_t y, bool transparent) const {
    // True means there is nothing left for the caller to do, which holds for an empty sprite as
    // well.
    if (Tiles.empty()) return true;
    transparent = transparent && LoadMode != 0;
    // Blended sprites and those drawn in the current colour are refused, and false tells the
    // caller to draw them directly. A mode 2 sprite asked for without transparency is still
    // accepted.
    if ((transparent && LoadMode == 2) || !WhiteColor) return false;
    const float width = float(Width), height = float(Height); // the scale DrawScaled gives at 1
    for (std::size_t i = 0; i < Tiles.size(); ++i) {
        TBatchQuad quad;
        for (std::size_t k = 0; k < quad.size(); ++k) {
            const TSpriteCorner& c = Tiles[i][k];
            // Does on the CPU what the matrix does in DrawScaled: a corner at 0.5 of a 200 pixel
            // wide sprite placed at x = 10 lands on 110.
            quad[k] = {width * c.X + float(x), height * c.Y + float(y), c.S, c.T};
        }
        batch.Add(Textures[i], transparent, TBatchSpace::Pixels, quad, {1, 1, 1});
    }
    return true;
}

void glSprite::DrawScaled(std::int32_t x, std::int32_t y, float scaleX, float scaleY, bool transparent) {
    glPushMatrix();
    glTranslatef(float(x), float(y), 0);
    // Stretches the unit square to the sprite's size in pixels; the translation then applies to
    // the scaled result.
    glScalef(Width * scaleX, Height * scaleY, 1);
    DrawUnit(transparent);
    glPopMatrix();
}

void glSprite::DrawScaledRotated(std::int32_t x, std::int32_t y, float scaleX, float scaleY, float angle,
                                 bool transparent) {
    // Unlike DrawScaled, this multiplies onto the current matrix without saving it, so a caller
    // that needs the old matrix must push and pop it.
    glTranslatef(float(x), float(y), 0);
    glScalef(Width * scaleX, Height * scaleY, 1);
    if (angle != 0) glRotatef(angle, 0, 0, 1);
    DrawUnit(transparent);
}

void glSprite::DrawPartScaledRotated(std::int32_t x, std::int32_t y, float scaleX, float scaleY, float angle,
                                     const Vertex2d& part, bool transparent) {
    glTranslatef(float(x), float(y), 0);
    glScalef(Width * scaleX, Height * scaleY, 1);
    if (angle != 0) glRotatef(angle, 0, 0, 1);
    // Turns a size in the units of the scaled sprite into a fraction of it: 50 with a Width of 200
    // at scale 0.5 gives 0.5. Scales of 0 have to be kept out, as they are divisors here.
    DrawPartUnit({part.X / (Width * scaleX), part.Y / (Height * scaleY)}, transparent);
}

bool glSprite::SizeOnScreen(float& width, float& height) const {
    IScreen2D* screen = GetActiveScreen2D();
    if (!screen) return false;
    // Converts the pixel size at the present zoom, so that a sprite drawn at a model point keeps
    // its size in the window.
    screen->PixelsToUnitsXY(Width, Height, width, height);
    return true;
}

void glSprite::DrawAtPoint(const Vertex2d& point, bool transparent, float scaleX, float scaleY, float angle) {
    float width = 0, height = 0;
    // Leaves before the matrix is touched when no 2D screen is active.
    if (!SizeOnScreen(width, height)) return;
    glTranslatef(float(point.X), float(point.Y), 0);
    glScalef(width * scaleX, height * scaleY, 1);
    if (angle != 0) glRotatef(angle, 0, 0, 1);
    DrawUnit(transparent);
}

void glSprite::DrawAtPointScaled(const Vertex2d& point, bool transparent, float scaleX, float scaleY) {
    DrawAtPoint(point, transparent, scaleX, scaleY, 0);
}

void glSprite::DrawPartAtPoint(const Vertex2d& point, const Vertex2d& part, float scaleX, float scaleY,
                               float angle, bool transparent) {
    float width = 0, height = 0;
    if (!SizeOnScreen(width, height)) return;
    glTranslatef(float(point.X), float(point.Y), 0);
    glScalef(width * scaleX, height * scaleY, 1);
    if (angle != 0) glRotatef(angle, 0, 0, 1);
    // Here the part is measured in model units, because the width and height came from
    // SizeOnScreen.
    DrawPartUnit({part.X / (width * scaleX), part.Y / (height * scaleY)}, transparent);
}

void glSprite::SetPriority(float priority) {
    if (priority == Priority) return;
    // The call takes one priority for each texture name, hence a list filled with the same value.
    std::vector<GLclampf> priorities(Textures.size(), priority);
    glPrioritizeTextures(static_cast<GLsizei>(Textures.size()), Textures.data(), priorities.data());
    Priority = priority;
}

void glSprite::SetMagFilter(std::uint8_t code) {
    // Changes the tiles that exist now; the stored code is what UploadTiles applies to later ones.
    // The context that is current must know these textures.
    SetTileFilter(Textures, GL_TEXTURE_MAG_FILTER, code);
    MagFilter = code;
}

void glSprite::SetMinFilter(std::uint8_t code) {
    SetTileFilter(Textures, GL_TEXTURE_MIN_FILTER, code);
    MinFilter = code;
}

void glSprite::CheckStillThere() const {
    if (!PictureFileExists(FileName_)) throw EOGLSprite("Image '" + FileName_ + "' disappeared!");
}

void glSprite::SetTransparentColor(std::int32_t key) {
    CheckStillThere();
    // Reads the file again because the pixels are not kept after an upload, which is why its
    // presence is checked first.
    LoadFromFileColorKey(FileName_, key);
}

void glSprite::SetAlphaMap(const std::string& alphaFile) {
    CheckStillThere();
    // FileName_ is passed by reference and assigned to itself inside the loader, which a
    // std::string allows.
    LoadFromFileAlphaMap(FileName_, alphaFile);
}

} // namespace kq
