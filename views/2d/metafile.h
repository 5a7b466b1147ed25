#pragma once
// glMetaFile: a placeable .wmf or an enhanced .emf drawn as an icon. The picture is played into a
// transparent image at the pixel size the drawing needs (capped by MaxPixels), made a sprite and
// drawn as a textured rectangle; it is played again only when that size changes.

#include <functional>
#include <memory>
#include <optional>

#include "views/gl/engine_errors.h"
#include "views/pictures/metafile_player.h"
#include "views/2d/sprite.h"

namespace kq {

class EOGLMetaFile : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

class glMetaFile : public IMetaFile {
public:
    glMetaFile() { MaxPixels = 262144; }
    ~glMetaFile() override;

    void LoadFromFile(const std::string& fileName) override;
    void SetUnitWidth(float value) override;
    void SetUnitHeight(float value) override;
    void SetUnitDepth(float) override {}
    void SetInvertBlackAndWhite(bool flag) override;
    void SetPixelWidth(std::int32_t value) override;
    void SetPixelHeight(std::int32_t value) override;
    void SetMaxPixels(std::int64_t value) override;

    void Draw(float x, float y) override;
    void DrawScaled(float x, float y, float sx, float sy) override;
    void DrawAtPoint(const Vertex2d& point) override;
    void DrawAtPointRotated(const Vertex2d& point, float sx, float sy, float angle) override;
    void DrawPartAtPoint(const Vertex2d& point, const Vertex2d& part, float sx, float sy,
                         float angle) override;
    void DrawSized(float x, float y) override;
    void DrawSizedScaled(float x, float y, float sx, float sy) override;
    void DrawSizedRotated(float x, float y, float sx, float sy, float angle) override;

    // Plays the picture at (W, H) capped by MaxWidth and MaxHeight unless the sprite has that size.
    void Render(int width, int height);

    std::int32_t NaturalWidth = 0, NaturalHeight = 0;
    float NaturalUnitWidth = 0, NaturalUnitHeight = 0;
    std::int32_t MaxWidth = 0, MaxHeight = 0;
    bool IsEnhanced = false;
    int RenderCount = 0; // how often the picture was played
    std::unique_ptr<glSprite> Sprite;

private:
    void FreeAll();
    void ReleaseTiles();
    void Progress(float fraction);
    // Draws the sprite's unit square at Point scaled to the model size, rotated when Angle is not 0.
    void DrawUnit(float x, float y, float width, float height, float angle,
                  const std::optional<Vertex2d>& part);
    void DrawPixels(float x, float y, int width, int height, float angle,
                    const std::optional<Vertex2d>& part);
    void DrawUnits(float x, float y, float width, float height, float angle);

    std::optional<TMetaFilePicture> Picture_;
};

// The screen's vertical pixels per logical inch used for the natural size of placeable metafiles.
inline constexpr int kMetaFileLogPixelsY = 96;

// The picture of a placeable .wmf or an enhanced .emf (a .wmf may hold an enhanced one), telling
// Progress how far it got; raises EOGLMetaFile for a missing file, another extension or a damaged
// picture.
TMetaFilePicture ReadMetaFilePicture(const std::string& fileName, const std::function<void(float)>& progress = {});

} // namespace kq
