#include "views/2d/picture_checks.h"

#include "kernel/services/view_types.h"
#include "views/2d/metafile.h"
#include "views/2d/sprite.h"
#include "views/gl/ogl_globals.h"
#include "views/pictures/picture_file.h"
#include "views/pictures/texture.h"

namespace kq {

namespace {

// The steps of glSprite's SetMagFilter, SetMinFilter and loaders before the upload.
void CheckSpriteFile(const std::string& fileName, std::uint8_t magFilter, std::uint8_t minFilter,
                     const TSpriteInfo& info) {
    FilterToGL(magFilter);
    FilterToGL(minFilter);
    LoadPictureOr<EOGLSprite>(fileName);
    if (info.Mode == 2) LoadPictureOr<EOGLSprite>(info.FileName);
}

// A drawing is read by the importers' class, which the views cannot reach: only metafiles are read.
void CheckVectorImageFile(const std::string& fileName) {
    if (VectorImageClassOf(FileExtension(fileName)) == TVectorImageClass::MetaFile) ReadMetaFilePicture(fileName);
}

// The steps of glTexture's SetMagFilter, SetMinFilter and LoadFromFile before the upload.
void CheckTextureFile(const std::string& fileName, std::uint8_t magFilter, std::uint8_t minFilter, int width,
                      int height) {
    FilterToGL(magFilter);
    FilterToGL(minFilter);
    const TBitmap picture = LoadPictureOr<EOGLTexture>(fileName);
    CheckTextureRequest(width, height, picture.Width, picture.Height);
}

} // namespace

TPictureFileChecks ViewPictureFileChecks() {
    return {CheckSpriteFile, CheckVectorImageFile, CheckTextureFile};
}

} // namespace kq
