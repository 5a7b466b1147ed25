#pragma once
// glSprite: a raster image cut into power-of-two texture tiles within the OpenGL limit and drawn
// on the unit square under the current matrix or at a model point of the active 2D screen.

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"
#include "views/gl/engine_errors.h"

namespace kq {

class glQuadBatch;

class EOGLSprite : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

// One corner of a tile: its place in the unit square and its texture coordinate.
struct TSpriteCorner {
    float X = 0, Y = 0, S = 0, T = 0;
};
using TSpriteTile = std::array<TSpriteCorner, 4>;

// The side of the next tile for Remaining pixels still to cover (0 when MaxTextureSize is 0).
std::uint16_t TileSize(std::uint16_t remaining, std::int32_t minTileWaste, std::int32_t maxTextureSize);
// Splits Length into tile sides by repeated TileSize.
std::vector<std::uint16_t> TileSides(std::uint16_t length, std::int32_t minTileWaste,
                                     std::int32_t maxTextureSize);

// The pixel rows a tile upload reads, the top row first.
struct TSpriteImage {
    std::int32_t Width = 0, Height = 0, RowBytes = 0, BitsPerPixel = 24;
    const std::uint8_t* Pixels = nullptr;
};

class glSprite : public ISprite {
public:
    ~glSprite() override;

    void LoadFromFile(const std::string& fileName) override;
    void LoadFromFileColorKey(const std::string& fileName, std::int32_t key) override;
    void LoadFromFileAlphaMap(const std::string& fileName, const std::string& alphaFile) override;
    void LoadFromBitmap(const TBitmap& bitmap) override;
    void DrawUnit(bool transparent) override;
    void DrawPartUnit(const Vertex2d& limit, bool transparent) override;
    void Draw(std::int32_t x, std::int32_t y, bool transparent) override;
    void DrawScaled(std::int32_t x, std::int32_t y, float scaleX, float scaleY, bool transparent) override;
    void DrawScaledRotated(std::int32_t x, std::int32_t y, float scaleX, float scaleY, float angle,
                           bool transparent) override;
    void DrawPartScaledRotated(std::int32_t x, std::int32_t y, float scaleX, float scaleY, float angle,
                               const Vertex2d& part, bool transparent) override;
    void DrawAtPoint(const Vertex2d& point, bool transparent, float scaleX, float scaleY,
                     float angle) override;
    void DrawAtPointScaled(const Vertex2d& point, bool transparent, float scaleX, float scaleY) override;
    void DrawPartAtPoint(const Vertex2d& point, const Vertex2d& part, float scaleX, float scaleY, float angle,
                         bool transparent) override;
    void SetPriority(float priority) override;
    void SetMagFilter(std::uint8_t code) override;
    void SetMinFilter(std::uint8_t code) override;
    void SetTransparentColor(std::int32_t key) override;
    void SetAlphaMap(const std::string& alphaFile) override;

    // Raises EOGLSprite; a failed upload leaves the sprite empty.
    void UploadTiles(const TSpriteImage& image, GLint internalFormat, GLenum format, GLenum type,
                     std::uint16_t width, std::uint16_t height, bool whiteColor);
    void Clear();
    // The picture at window pixel (X, Y) as Draw draws it, given to Batch instead; false (nothing
    // given) when it needs blending or the current colour, which the batch does not keep.
    bool AddToBatch(glQuadBatch& batch, std::int32_t x, std::int32_t y, bool transparent) const;

    std::vector<GLuint> Textures;
    std::vector<TSpriteTile> Tiles;
    std::int32_t MinTileWaste = 32;
    bool WhiteColor = false;

private:
    void UploadBGRA(const std::vector<std::uint8_t>& pixels, std::uint16_t width, std::uint16_t height);
    void CheckStillThere() const;
    // Model-unit size of the picture on the active 2D screen; false without one.
    bool SizeOnScreen(float& width, float& height) const;
    template <class DrawFn> void WithTransparency(bool transparent, DrawFn draw);
};

} // namespace kq
