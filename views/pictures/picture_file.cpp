/*
 * Reads picture files or bytes held in memory into a TBitmap and turns such bitmaps into 32-bit
 * pixels with an alpha channel. Files and bytes both pass through DecodePicture, which checks the
 * size before decoding. The two alpha functions share the ToBGRA loop and differ only in the
 * function that gives each pixel its alpha. Loading failures are raised as EPictureFile.
 */
#include "views/pictures/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <string_view>

#include "kernel/files/picture_bytes.h"
#include "kernel/settings/paths.h"
#include "platform/qt_bitmap.h"

namespace kq {

namespace {

// Pictures above this many pixels are refused rather than allocated.
constexpr qint64 kMaxPicturePixels = qint64(1) << 26;

// The picture as 32-bit pixels, the alpha of each pixel from Alpha(x, y, pixel).
template <class AlphaFn> std::vector<std::uint8_t> ToBGRA(const TBitmap& bitmap, AlphaFn alpha) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bitmap.Width) * bitmap.Height * 4);
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * bitmap.Width + x;
            const std::uint8_t* p = bitmap.Pixels.data() + at * 3;
            std::uint8_t* q = pixels.data() + at * 4;
            // The source holds red, green, blue and the result blue, green, red, so the outer two
            // bytes change places.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = alpha(x, y, p);
        }
    return pixels;
}

[[noreturn]] void CannotLoad(const std::string& fileName) {
    throw EPictureFile("Could not load filename '" + fileName + "'.");
}

// The picture. A picture too large, or whose bytes cannot hold the size it declares, is refused
// before its reader allocates the pixels.
TBitmap DecodePicture(const QByteArray& bytes, const QByteArray& format, const std::string& fileName) {
    // This check looks at the raw bytes alone, so it comes before any image reader is created.
    if (!PictureBytesHoldDeclaredSize(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        CannotLoad(fileName);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    // Multiplied in 64 bits so that large sides cannot overflow. The limit is 67108864 pixels:
    // 8192 x 8192 passes, 8193 x 8192 does not. If the reader cannot tell the size beforehand,
    // decoding goes ahead.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) CannotLoad(fileName);
    const QImage image = reader.read();
    if (image.isNull()) CannotLoad(fileName);
    return BitmapOfImage(image);
}

} // namespace

TBitmap LoadPictureAsBitmap(const std::string& fileName) {
    const QString path = QString::fromStdString(ResolvePath(fileName));
    const QFileInfo info(path);
    if (!info.isFile()) CannotLoad(fileName);
    // Only the part after the last dot counts, in lower case, so "Wall.PNG" is looked up as "png".
    const QByteArray extension = info.suffix().toLower().toUtf8();
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (std::find(formats.begin(), formats.end(), extension) == formats.end())
        throw EPictureFile("Could not recognize file extension '" + extension.toStdString() + "'.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) CannotLoad(fileName);
    return DecodePicture(file.readAll(), extension, fileName);
}

// Goes through the same checks as a file. The caller names the format, as there is no extension to
// take it from.
TBitmap ReadPictureBytes(const QByteArray& bytes, const QByteArray& format) {
    return DecodePicture(bytes, format, "");
}

// Resolves the name as LoadPictureAsBitmap does, so both look at the same path; a directory does
// not count as a file.
bool PictureFileExists(const std::string& fileName) {
    return QFileInfo(QString::fromStdString(ResolvePath(fileName))).isFile();
}

std::vector<std::uint8_t> BitmapWithKeyColor(const TBitmap& picture, std::uint32_t key, bool& matched) {
    // Cleared first, because the loop only ever sets it; an empty picture therefore reports no
    // match.
    matched = false;
    return ToBGRA(picture, [&](int, int, const std::uint8_t* p) {
        // Red 255, green 0, blue 128 gives 0xFF0080. Bits 24 to 31 are always 0 here, so a key
        // with one of them set matches nothing.
        const std::uint32_t value = p[2] | p[1] << 8 | p[0] << 16;
        matched = matched || value == key;
        return std::uint8_t(value == key ? 0 : 255);
    });
}

std::vector<std::uint8_t> BitmapWithAlphaMap(const TBitmap& picture, const TBitmap& alpha) {
    const double ratioX = double(alpha.Width) / picture.Width, ratioY = double(alpha.Height) / picture.Height;
    return ToBGRA(picture, [&](int x, int y, const std::uint8_t*) {
        // With a picture 4 wide and a map 2 wide the ratio is 0.5, so x = 3 reads column 1. The
        // minimum keeps the index on the last column or row at most.
        const int ax = std::min(static_cast<int>(x * ratioX), alpha.Width - 1);
        const int ay = std::min(static_cast<int>(y * ratioY), alpha.Height - 1);
        return alpha.Pixels[(static_cast<std::size_t>(ay) * alpha.Width + ax) * 3 + 2];
    });
}

} // namespace kq
