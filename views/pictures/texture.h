#pragma once
// glTexture: one OpenGL texture object read from a picture (plain, with a key colour made
// transparent, or with the alpha of a second picture), brought to a power-of-two size within the
// OpenGL limit, plus a texture matrix applied while it is bound.

#include <GL/gl.h>

#include <string>

#include "kernel/services/view_services.h"
#include "views/gl/engine_errors.h"

namespace kq {

class EOGLTexture : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

// The power of two a picture side becomes: the nearest (a tie goes lower), at most MaxSize.
int TextureSideFor(int pictureSide, int maxSize);
// Raises EOGLTexture unless a picture of PictureWidth x PictureHeight can become a texture of the
// requested Width x Height (0 and 0: its own size): a request must be powers of two, and the picture
// must not be empty.
void CheckTextureRequest(int width, int height, int pictureWidth, int pictureHeight);

class glTexture : public ITexture {
public:
    ~glTexture() override;

    void LoadFromFile(const std::string& fileName, int width, int height) override;
    void LoadFromFileColorKey(const std::string& fileName, const Vector3f& key, int width,
                              int height) override;
    void LoadFromFileAlphaMap(const std::string& fileName, const std::string& alphaFile, int width,
                              int height) override;
    void LoadFromDIB(TDIB& dib, int width, int height) override;
    void LoadFromBitmap(const TBitmap& bitmap, int width, int height) override;
    void Bind() override;
    void Unbind() override;
    void DrawUnitQuad() override;
    void SetPriority(float value) override;
    void SetMagFilter(std::uint8_t code) override;
    void SetMinFilter(std::uint8_t code) override;
    void SetTransparentColor(std::int32_t color) override;
    void SetAlphaMap(const std::string& alphaFile) override;
    void SetWrap(std::uint8_t codeS, std::uint8_t codeT) override;
    void ResetMatrix() override;
    void ScaleMatrix(float s, float t) override;
    void RotateMatrix(float angle) override;
    void TranslateMatrix(float s, float t) override;

    // Uploads a picture of PictureWidth x PictureHeight whose rows are RowPixels long; Width and
    // Height as for the loaders. Raises EOGLTexture.
    void UploadPixels(const void* pixels, int rowPixels, int pictureWidth, int pictureHeight,
                      GLint internalFormat, GLenum format, GLenum type, int width, int height);
    void DeleteTextureObject();

    std::string FileName;
    // The size of the uploaded texture is ITexture's Width and Height, which the resource lists read.
    std::uint8_t MagFilter = 1, MinFilter = 1;
    float Priority = -1;
    std::uint8_t TransparencyKind = 0; // 0 plain, 1 colour key, 2 alpha map
    Vector3f KeyColor;
    std::string AlphaMapFile;
    GLuint TextureName = 0;
    std::uint8_t WrapS = 1, WrapT = 1;
    bool TextureMatrixIsIdentity = true;
    Matrix4d TextureMatrix;

private:
    void UploadBGRA(const std::vector<std::uint8_t>& pixels, int pictureWidth, int pictureHeight, int width,
                    int height);
    void CheckStillThere() const;
    [[noreturn]] void FailUpload(const char* what, GLenum code);
};

} // namespace kq
