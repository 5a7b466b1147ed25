/*
 * Loads pictures into an OpenGL texture object and manages its filters, wrapping, priority and
 * texture matrix. Each loader turns its rows bottom first and ends in UploadPixels, which scales
 * where needed and uploads on the hidden context. The file loaders then record the file and kind
 * of transparency, which SetTransparentColor and SetAlphaMap use to load the picture again. Bind
 * and Unbind enclose drawing and carry the texture matrix. The filter, wrap and priority setters
 * act on whatever context is current.
 */
#include "views/pictures/texture.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <filesystem>

#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"
#include "views/pictures/dib.h"
#include "views/gl/ogl_globals.h"
#include "views/pictures/picture_file.h"

namespace kq {

namespace {

// Values outside 0..1 are clamped and the rest rounded: 0.5 gives 127.5 and so 128.
std::uint8_t UnitToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// The rows of a picture whose top row comes first, bottom row first as OpenGL takes a texture's
// rows (texture coordinate 0 at the bottom); only the first UsedBytes of each row.
std::vector<std::uint8_t> RowsFromTheBottom(const std::uint8_t* top, std::size_t rowBytes, std::size_t usedBytes,
                                            int height) {
    // The result is packed even if the source rows are padded: three 24-bit pixels in a 12-byte
    // row come out as 9 bytes.
    std::vector<std::uint8_t> rows(usedBytes * static_cast<std::size_t>(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        std::copy_n(top + static_cast<std::size_t>(height - 1 - y) * rowBytes, usedBytes,
                    rows.data() + static_cast<std::size_t>(y) * usedBytes);
    return rows;
}

// Saves the active screen and works on the hidden context until the end of the scope.
class THiddenContextScope {
public:
    // The destructor brings the saved screen back even when an upload throws. Copying is ruled out
    // so that each push is matched by exactly one pop.
    THiddenContextScope() {
        PushActiveScreen();
        MakeDummyContextCurrent();
    }
    ~THiddenContextScope() { PopActiveScreen(true); }
    THiddenContextScope(const THiddenContextScope&) = delete;
    THiddenContextScope& operator=(const THiddenContextScope&) = delete;
};

} // namespace

int TextureSideFor(int pictureSide, int maxSize) {
    // The side is clamped first because NearestLog2 is handed 16 bits. An exponent of 9 gives 512,
    // which a MaxSize of 256 then cuts to 256.
    const int side = 1 << NearestLog2(static_cast<std::uint16_t>(std::clamp(pictureSide, 1, 65535)));
    return std::min(side, maxSize);
}

void CheckTextureRequest(int width, int height, int pictureWidth, int pictureHeight) {
    // A 0 for either side means that no size is asked for, so the other one is not checked. The
    // range is tested before the casts: 65792 cut to 16 bits would be 256 and pass as a power of
    // two.
    if (width != 0 && height != 0 &&
        (width < 0 || height < 0 || width > 65535 || height > 65535 ||
         !IsPowerOfTwo(static_cast<std::uint16_t>(width)) || !IsPowerOfTwo(static_cast<std::uint16_t>(height))))
        throw EOGLTexture("Cannot create a texture with width and height (" + std::to_string(width) + ", " +
                          std::to_string(height) + ") that are not a power of 2");
    if (pictureWidth <= 0 || pictureHeight <= 0)
        throw EOGLTexture("Cannot create a texture from an empty picture");
}

glTexture::~glTexture() {
    DeleteTextureObject();
}

void glTexture::DeleteTextureObject() {
    // Without a texture object there is no need to switch contexts. The name is set to 0
    // afterwards, so a second call does nothing and the next upload generates a new object.
    if (!TextureName) return;
    THiddenContextScope hidden;
    glDeleteTextures(1, &TextureName);
    TextureName = 0;
}

// Expects the hidden context to be current, as it is inside UploadPixels, and therefore deletes
// the object directly. With the name back at 0, Bind, Unbind and DrawUnitQuad do nothing.
void glTexture::FailUpload(const char* what, GLenum code) {
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &TextureName);
    TextureName = 0;
    throw EOGLTexture(std::string("OpenGL error occured while ") + what + ": " +
                      reinterpret_cast<const char*>(gluErrorString(code)));
}

// RowPixels is the distance between rows in pixels. An existing texture object is reused, so a
// reload keeps its name. The request is checked before the context is switched or any object
// generated.
void glTexture::UploadPixels(const void* pixels, int rowPixels, int pictureWidth, int pictureHeight,
                             GLint internalFormat, GLenum format, GLenum type, int width, int height) {
    CheckTextureRequest(width, height, pictureWidth, pictureHeight);
    const bool requested = width != 0 && height != 0;
    THiddenContextScope hidden;
    if (!TextureName) glGenTextures(1, &TextureName);
    if (GLenum code = glGetError(); code != GL_NO_ERROR) FailUpload("binding texture", code);

    const int maxSize = std::max<int>(gMaxTextureSize, 1);
    // The 65535 tests come first so that the 16-bit casts lose nothing. A requested size always
    // takes the scaling path, even if it equals the picture's size.
    const bool scale = pictureWidth > 65535 || pictureHeight > 65535 ||
                       !IsPowerOfTwo(static_cast<std::uint16_t>(pictureWidth)) ||
                       !IsPowerOfTwo(static_cast<std::uint16_t>(pictureHeight)) || requested ||
                       pictureWidth > maxSize || pictureHeight > maxSize;
    int targetWidth = pictureWidth, targetHeight = pictureHeight;
    std::vector<std::uint8_t> scaled;
    const void* upload = pixels;
    // The rows are packed without padding. At the default alignment of 4, a row of three RGB
    // pixels would be taken as 12 bytes instead of 9 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (scale) {
        targetWidth = requested ? width : TextureSideFor(pictureWidth, maxSize);
        targetHeight = requested ? height : TextureSideFor(pictureHeight, maxSize);
        // Four bytes a pixel is enough for every format passed in here; the three-byte ones leave
        // the end unused.
        scaled.resize(static_cast<std::size_t>(targetWidth) * targetHeight * 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        // The scaled rows are written packed as well, matching the unpack alignment of 1 under
        // which they are uploaded below.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const GLint result = gluScaleImage(format, pictureWidth, pictureHeight, type, pixels, targetWidth,
                                           targetHeight, type, scaled.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (result != 0) {
            glDisable(GL_TEXTURE_2D);
            throw EOGLTexture(std::string("OpenGL error occured while scaling texture: ") +
                              reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(result))));
        }
        upload = scaled.data();
        // From here on the row length describes the scaled rows and no longer the source.
        rowPixels = targetWidth;
    }
    // The final size is kept because a later change of transparency loads the file again at this
    // size.
    Width = static_cast<std::uint16_t>(targetWidth);
    Height = static_cast<std::uint16_t>(targetHeight);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureName);
    UploadTexture2D(0, internalFormat, targetWidth, targetHeight, 0, format, type, upload);
    // Row length and alignment go back to OpenGL's defaults, since other uploads in this context
    // would otherwise read their rows with these settings.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (GLenum code = glGetError(); code != GL_NO_ERROR) FailUpload("loading texture", code);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Every upload returns to repeating, so wrapping chosen with SetWrap must be set again after a
    // reload. The filters, in contrast, are applied again from their fields.
    WrapS = WrapT = 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, FilterToGL(MinFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FilterToGL(MagFilter));
    glDisable(GL_TEXTURE_2D);
}

void glTexture::LoadFromBitmap(const TBitmap& bitmap, int width, int height) {
    // Must come first, as the row copy below reads Width * Height * 3 bytes without checking.
    CheckBitmapPixels<EOGLTexture>(bitmap);
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width) * 3;
    const std::vector<std::uint8_t> rows = RowsFromTheBottom(bitmap.Pixels.data(), rowBytes, rowBytes, bitmap.Height);
    UploadPixels(rows.data(), bitmap.Width, bitmap.Width, bitmap.Height, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, width,
                 height);
}

void glTexture::LoadFromFile(const std::string& fileName, int width, int height) {
    LoadFromBitmap(LoadPictureOr<EOGLTexture>(fileName), width, height);
    // The description changes only after the upload has succeeded, so a failed load leaves the
    // earlier values. TransparencyKind is 0 for a plain picture, 1 for a colour key and 2 for an
    // alpha map.
    FileName = fileName;
    TransparencyKind = 0;
    AlphaMapFile.clear();
    KeyColor = {};
}

void glTexture::UploadBGRA(const std::vector<std::uint8_t>& pixels, int pictureWidth, int pictureHeight,
                           int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(pictureWidth) * 4;
    const std::vector<std::uint8_t> rows = RowsFromTheBottom(pixels.data(), rowBytes, rowBytes, pictureHeight);
    UploadPixels(rows.data(), pictureWidth, pictureWidth, pictureHeight, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE,
                 width, height);
}

void glTexture::LoadFromFileColorKey(const std::string& fileName, const Vector3f& key, int width,
                                     int height) {
    const TBitmap bitmap = LoadPictureOr<EOGLTexture>(fileName);
    // Packed as BitmapWithKeyColor compares it, red highest: (1, 0, 0.5) becomes 0xFF0080.
    const std::uint32_t wanted = UnitToByte(key.X) << 16 | UnitToByte(key.Y) << 8 | UnitToByte(key.Z);
    bool matched = false;
    // The key is compared with the picture's own pixels before any scaling, because scaling blends
    // neighbouring colours and they would no longer equal the key. A picture without the key
    // colour still loads, fully opaque.
    const std::vector<std::uint8_t> pixels = BitmapWithKeyColor(bitmap, wanted, matched);
    UploadBGRA(pixels, bitmap.Width, bitmap.Height, width, height);
    FileName = fileName;
    TransparencyKind = 1;
    AlphaMapFile.clear();
    KeyColor = key;
}

void glTexture::LoadFromFileAlphaMap(const std::string& fileName, const std::string& alphaFile, int width,
                                     int height) {
    const TBitmap bitmap = LoadPictureOr<EOGLTexture>(fileName);
    // Both files are read before anything is uploaded, so a missing alpha map leaves the texture
    // as it was. The two pictures may differ in size.
    const TBitmap alpha = LoadPictureOr<EOGLTexture>(alphaFile);
    const std::vector<std::uint8_t> pixels = BitmapWithAlphaMap(bitmap, alpha);
    UploadBGRA(pixels, bitmap.Width, bitmap.Height, width, height);
    FileName = fileName;
    TransparencyKind = 2;
    AlphaMapFile = alphaFile;
    KeyColor = {};
}

void glTexture::LoadFromDIB(TDIB& dib, int width, int height) {
    if (dib.BitsPerPixel != 24 && dib.BitsPerPixel != 32)
        throw EOGLTexture("Cannot load " + std::to_string(dib.BitsPerPixel) +
                          " bits per pixel DIB section onto texture");
    // RowBytes is the step between source rows, while only Width * bytes of each are kept. A
    // 24-bit DIB has no alpha, and OpenGL then takes it as 1.
    const int bytes = dib.BitsPerPixel / 8;
    const std::vector<std::uint8_t> rows = RowsFromTheBottom(
        dib.Bits, static_cast<std::size_t>(dib.RowBytes()), static_cast<std::size_t>(dib.Width) * bytes, dib.Height);
    UploadPixels(rows.data(), dib.Width, dib.Width, dib.Height, GL_RGBA8, bytes == 3 ? GL_BGR : GL_BGRA,
                 GL_UNSIGNED_BYTE, width, height);
}

void glTexture::Bind() {
    if (!TextureName) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureName);
    // The matrix is multiplied onto the current texture matrix, so each Bind needs its Unbind
    // before the next or it would apply twice. The mode is left at GL_MODELVIEW.
    if (!TextureMatrixIsIdentity) {
        glMatrixMode(GL_TEXTURE);
        glMultMatrixd(&TextureMatrix.M[0][0]);
        glMatrixMode(GL_MODELVIEW);
    }
}

void glTexture::Unbind() {
    if (!TextureName) return;
    // Relies on the same flag as Bind: calling ResetMatrix between the two would leave the matrix
    // loaded in OpenGL.
    if (!TextureMatrixIsIdentity) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    glDisable(GL_TEXTURE_2D);
}

void glTexture::DrawUnitQuad() {
    if (!TextureName) return;
    glEnable(GL_TEXTURE_2D);
    glPushAttrib(0x2B44);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, TextureName);
    // White leaves the texture's colours as they are when the texture is modulated by the current
    // colour.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // The picture's top row lies at texture coordinate 1 and is put at y = 0, so the picture
    // stands upright where y grows downwards.
    glTexCoord2f(0, 1);
    glVertex3f(0, 0, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, 1, 0);
    glTexCoord2f(0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    glPopAttrib();
    glDisable(GL_TEXTURE_2D);
}

void glTexture::SetPriority(float value) {
    // An unchanged priority costs no OpenGL call.
    if (value == Priority) return;
    glPrioritizeTextures(1, &TextureName, &value);
    Priority = value;
}

// The code is remembered as well as applied, so that UploadPixels can set the filter again after a
// reload. The texture stays bound.
void glTexture::SetMagFilter(std::uint8_t code) {
    const GLint filter = FilterToGL(code);
    glBindTexture(GL_TEXTURE_2D, TextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    MagFilter = code;
}

void glTexture::SetMinFilter(std::uint8_t code) {
    const GLint filter = FilterToGL(code);
    glBindTexture(GL_TEXTURE_2D, TextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    MinFilter = code;
}

// Called before a reload, so that a file gone since the first load is reported as such and not as
// a failed read.
void glTexture::CheckStillThere() const {
    if (!PictureFileExists(FileName)) throw EOGLTexture("Texture '" + FileName + "' disappeared!");
}

void glTexture::SetTransparentColor(std::int32_t color) {
    CheckStillThere();
    // Passing the current size as the requested one keeps the texture's dimensions, whatever the
    // picture's own size. The reload also returns wrapping to repeat.
    LoadFromFileColorKey(FileName, ColorToVector3f(color), Width, Height);
}

void glTexture::SetAlphaMap(const std::string& alphaFile) {
    CheckStillThere();
    LoadFromFileAlphaMap(FileName, alphaFile, Width, Height);
}

void glTexture::SetWrap(std::uint8_t codeS, std::uint8_t codeT) {
    const GLint s = WrapToGL(codeS), t = WrapToGL(codeT);
    glBindTexture(GL_TEXTURE_2D, TextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t);
    WrapS = codeS;
    WrapT = codeT;
}

void glTexture::ResetMatrix() {
    // The only place that sets the flag back to true: scaling by 2 and then by 0.5 still counts as
    // a matrix to load.
    TextureMatrix = Matrix4d{};
    TextureMatrixIsIdentity = true;
}

void glTexture::ScaleMatrix(float s, float t) {
    // A scale of 1 both ways changes nothing, so the flag is left alone and Bind can go on
    // skipping the matrix.
    if (s == 1 && t == 1) return;
    TextureMatrixIsIdentity = false;
    TextureMatrix.M[0][0] *= s;
    TextureMatrix.M[1][1] *= t;
}

void glTexture::RotateMatrix(float angle) {
    if (angle == 0) return;
    TextureMatrixIsIdentity = false;
    // Turning about the Z axis keeps the rotation within the plane of the texture coordinates s
    // and t.
    MatrixRotateDeg(TextureMatrix, angle, 0, 0, 1);
}

void glTexture::TranslateMatrix(float s, float t) {
    if (s == 0 && t == 0) return;
    TextureMatrixIsIdentity = false;
    MatrixTranslate(TextureMatrix, s, t, 0);
}

} // namespace kq
