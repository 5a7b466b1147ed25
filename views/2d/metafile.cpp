/*
 * Reads a WMF or EMF picture, plays it into an image at the pixel size a draw asks for, and shows
 * that image as the tiles of a sprite. LoadFromFile has to succeed first, since the draws return
 * at once without a sprite or an active 2D screen. Pixel draws and unit draws both pass through
 * Render, which keeps the tiles while the size stays the same, and then DrawUnit, which places
 * them.
 */
#include "views/2d/metafile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "kernel/services/headless_support.h"
#include "kernel/settings/paths.h"
#include "views/gl/anim_globals.h"

namespace kq {

glMetaFile::~glMetaFile() {
    FreeAll();
}

// Sizes, Author and Description keep their values from the last load; only the picture, its sprite
// and the file name go.
void glMetaFile::FreeAll() {
    Picture_.reset();
    Sprite.reset();
    FileName_.clear();
}

// Render skips its work when tiles of the right size exist, so a setter whose change it can't see
// in the size, such as the inversion, has to come through here.
void glMetaFile::ReleaseTiles() {
    if (Sprite) Sprite->Clear();
}

void glMetaFile::Progress(float fraction) {
    if (OnProgress) OnProgress(fraction);
}

// Picks the reader by extension and turns each EMetaFileFormat into an EOGLMetaFile that names the
// file. The progress function may be empty. The steps 0.55 and 0.8 are reported for .wmf files
// only.
TMetaFilePicture ReadMetaFilePicture(const std::string& fileName, const std::function<void(float)>& progress) {
    const auto report = [&](float fraction) {
        if (progress) progress(fraction);
    };
    const QString path = QString::fromStdString(ResolvePath(fileName));
    if (!QFileInfo(path).isFile()) throw EOGLMetaFile(fileName + " does not exists.");
    const std::string extension = LowerExtension(fileName);
    if (extension != "wmf" && extension != "emf")
        throw EOGLMetaFile("The file " + fileName +
                           " has the wrong extension, must be .emf or .wmf for metafiles");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EOGLMetaFile("Error opening MetaFile " + fileName +
                           ". IOError = " + std::to_string(file.error()));
    report(0.1f);
    const QByteArray bytes = file.readAll();
    report(0.5f);
    // A picture of no width or height (an empty frame, or 0 units per inch) is refused with its
    // own message: its aspect ratio, and so the size it is rendered at, would be a division by 0.
    auto emf = [&] {
        try {
            return TMetaFilePicture::FromEmf(bytes);
        } catch (const EMetaFileFormat& e) {
            // The exception's text serves as a code here, so these strings must match what
            // TMetaFilePicture throws.
            if (std::string(e.what()) == "empty")
                throw EOGLMetaFile("The picture of " + fileName + " has no size.");
            throw EOGLMetaFile("Error opening Enhanced MetaFile " + fileName + ". GetLastError() = 0");
        }
    };
    if (extension == "emf") return emf();
    try {
        report(0.55f);
        TMetaFilePicture picture = TMetaFilePicture::FromPlaceableWmf(bytes, kMetaFileLogPixelsY);
        report(0.8f);
        return picture;
    } catch (const EMetaFileFormat& e) {
        // Kept from the first attempt, so that when the retry fails too, the message tells what
        // was wrong with the file as a WMF.
        const std::string reason = e.what();
        try {
            // A .wmf file may hold enhanced data under the wrong extension, so it gets a second
            // try as EMF.
            return emf();
        } catch (const EOGLMetaFile&) {
            if (reason == "short")
                throw EOGLMetaFile("Incorrect MetaFile " + fileName +
                                   ". Header incomplete or file damaged/incorrect.");
            if (reason == "header") throw EOGLMetaFile("Incorrect MetaFile header " + fileName + ".");
            if (reason == "empty") throw EOGLMetaFile("The picture of " + fileName + " has no size.");
            throw EOGLMetaFile("Incorrect MetaFile " + fileName + ". GetLastError() = 0");
        }
    }
}

// The old picture is dropped before reading, so a load that throws leaves no picture, sprite or
// file name behind.
void glMetaFile::LoadFromFile(const std::string& fileName) {
    FreeAll();
    Picture_ = ReadMetaFilePicture(fileName, [this](float fraction) { Progress(fraction); });
    // Taken from the picture, not the extension, because a .wmf file can turn out to be enhanced.
    IsEnhanced = Picture_->IsEnhanced();
    Progress(0.9f);
    NaturalWidth = PixelWidth = Picture_->NaturalWidth();
    NaturalHeight = PixelHeight = Picture_->NaturalHeight();
    // 15 pixels make one unit: a picture 300 pixels wide gets a width of 20 units.
    NaturalUnitWidth = UnitWidth = NaturalWidth / 15.0f;
    NaturalUnitHeight = UnitHeight = NaturalHeight / 15.0f;
    Author = Picture_->Author();
    Description = Picture_->Description();
    // The limits depend on the picture's proportions, so they are worked out again once the pixel
    // sizes are set.
    SetMaxPixels(MaxPixels);
    Sprite = std::make_unique<glSprite>();
    Progress(1.0f);
    FileName_ = fileName;
}

void glMetaFile::SetUnitWidth(float value) {
    UnitWidth = value;
    ReleaseTiles();
}

void glMetaFile::SetUnitHeight(float value) {
    UnitHeight = value;
    ReleaseTiles();
}

void glMetaFile::SetInvertBlackAndWhite(bool flag) {
    InvertBlackAndWhite = flag;
    ReleaseTiles();
}

void glMetaFile::SetPixelWidth(std::int32_t value) {
    PixelWidth = value;
    ReleaseTiles();
}

void glMetaFile::SetPixelHeight(std::int32_t value) {
    PixelHeight = value;
    ReleaseTiles();
}

// Without a picture or a positive size only MaxPixels is stored; LoadFromFile calls this again to
// get the limits. A negative value becomes 0, and one too large for 32 bits becomes INT32_MAX.
void glMetaFile::SetMaxPixels(std::int64_t value) {
    MaxPixels = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
    if (!Picture_ || PixelWidth <= 0 || PixelHeight <= 0) return;
    const float a = std::sqrt(static_cast<float>(MaxPixels));
    const float r = float(PixelWidth) / float(PixelHeight);
    MaxWidth = static_cast<std::int32_t>(std::lround(a * r));
    MaxHeight = static_cast<std::int32_t>(std::lround(a / r));
}

void glMetaFile::Render(int width, int height) {
    if (!Picture_ || !Sprite) return;
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs a range that isn't
    // reversed.
    width = std::clamp(width, 1, std::max(MaxWidth, 1));
    height = std::clamp(height, 1, std::max(MaxHeight, 1));
    if (!Sprite->Tiles.empty() && Sprite->Width == width && Sprite->Height == height) return;
    QImage surface(width, height, QImage::Format_ARGB32);
    surface.fill(0);
    Picture_->Play(surface, width, height);
    ++RenderCount;
    // Drawn pixels become opaque, untouched ones stay transparent; black and white may swap.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(surface.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = line[x];
            // Half opacity decides: alpha 127 is cleared to 0, alpha 128 becomes fully opaque.
            if ((pixel >> 24) < 128) {
                line[x] = 0;
                continue;
            }
            pixel &= 0x00FFFFFF;
            // With the alpha stripped, the XOR turns 0x000000 into 0xFFFFFF and back. Only pure
            // black and white swap; 0x000001 stays as it is.
            if (InvertBlackAndWhite && (pixel == 0 || pixel == 0x00FFFFFF)) pixel ^= 0x00FFFFFF;
            line[x] = pixel | 0xFF000000;
        }
    }
    // The image only points at the pixels of surface, which must therefore live until the upload
    // returns.
    const TSpriteImage image{width, height, static_cast<std::int32_t>(surface.bytesPerLine()), 32,
                             surface.constBits()};
    Sprite->UploadTiles(image, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, static_cast<std::uint16_t>(width),
                        static_cast<std::uint16_t>(height), true);
}

// Expects a sprite, which its callers have checked. The size is in units, and part is measured in
// the same units: 2 of a width of 8 becomes the fraction 0.25.
void glMetaFile::DrawUnit(float x, float y, float width, float height, float angle,
                          const std::optional<Vertex2d>& part) {
    glPushMatrix();
    glEnable(GL_ALPHA_TEST);
    // OpenGL applies the last transform first: the unit square is scaled, then turned, then moved.
    // Scaling after the turn would skew a picture that isn't square.
    glTranslatef(x, y, 0);
    if (angle != 0) glRotatef(angle, 0, 0, 1);
    glScalef(width, height, 1);
    // The alpha test above drops the untouched pixels; no blending.
    if (part)
        Sprite->DrawPartUnit({part->X / width, part->Y / height}, false);
    else
        Sprite->DrawUnit(false);
    glDisable(GL_ALPHA_TEST);
    glPopMatrix();
}

void glMetaFile::DrawPixels(float x, float y, int width, int height, float angle,
                            const std::optional<Vertex2d>& part) {
    IScreen2D* screen = GetActiveScreen2D();
    if (!screen || !Sprite) return;
    Render(width, height);
    float unitWidth = 0, unitHeight = 0;
    // Converts the size asked for, not the one Render clamped, so a picture over the limits loses
    // detail but still covers its full area.
    screen->PixelsToUnitsXY(width, height, unitWidth, unitHeight);
    DrawUnit(x, y, unitWidth, unitHeight, angle, part);
}

void glMetaFile::DrawUnits(float x, float y, float width, float height, float angle) {
    IScreen2D* screen = GetActiveScreen2D();
    if (!screen || !Sprite) return;
    std::int32_t pw = 0, ph = 0;
    // Pixels only set the resolution of the tiles; the drawn size stays exactly the units given.
    screen->UnitsToPixelsRounded(width, height, pw, ph);
    Render(pw, ph);
    DrawUnit(x, y, width, height, angle, std::nullopt);
}

void glMetaFile::Draw(float x, float y) {
    DrawPixels(x, y, PixelWidth, PixelHeight, 0, std::nullopt);
}

void glMetaFile::DrawScaled(float x, float y, float sx, float sy) {
    // Rounds to the nearest pixel, halves away from zero: 101 pixels at a scale of 0.5 give 51.
    DrawPixels(x, y, static_cast<int>(std::lround(PixelWidth * sx)),
               static_cast<int>(std::lround(PixelHeight * sy)), 0, std::nullopt);
}

void glMetaFile::DrawAtPoint(const Vertex2d& point) {
    DrawPixels(float(point.X), float(point.Y), PixelWidth, PixelHeight, 0, std::nullopt);
}

void glMetaFile::DrawAtPointRotated(const Vertex2d& point, float sx, float sy, float angle) {
    DrawPixels(float(point.X), float(point.Y), static_cast<int>(std::lround(PixelWidth * sx)),
               static_cast<int>(std::lround(PixelHeight * sy)), angle, std::nullopt);
}

// The scales change the size of the whole picture but not part, which DrawUnit divides by the
// scaled size in units.
void glMetaFile::DrawPartAtPoint(const Vertex2d& point, const Vertex2d& part, float sx, float sy,
                                 float angle) {
    DrawPixels(float(point.X), float(point.Y), static_cast<int>(std::lround(PixelWidth * sx)),
               static_cast<int>(std::lround(PixelHeight * sy)), angle, part);
}

void glMetaFile::DrawSized(float x, float y) {
    DrawUnits(x, y, UnitWidth, UnitHeight, 0);
}

// Scales the unit size without rounding it; DrawUnits rounds only the pixel size it renders at.
void glMetaFile::DrawSizedScaled(float x, float y, float sx, float sy) {
    DrawUnits(x, y, UnitWidth * sx, UnitHeight * sy, 0);
}

void glMetaFile::DrawSizedRotated(float x, float y, float sx, float sy, float angle) {
    DrawUnits(x, y, UnitWidth * sx, UnitHeight * sy, angle);
}

} // namespace kq
