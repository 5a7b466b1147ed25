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

namespace kq {

namespace {

// Pictures above this many pixels are refused rather than allocated.
constexpr qint64 kMaxPicturePixels = qint64(1) << 26;

// The picture as 32-bit pixels, the alpha of each pixel from Alpha(x, y, pixel).
template <class AlphaFn> std::vector<std::uint8_t> ToBGRA(const TBitmap& bitmap, AlphaFn alpha) {
    const int rowBytes = BitmapRowBytes(bitmap.Width);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bitmap.Width) * bitmap.Height * 4);
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            const std::uint8_t* p = bitmap.Pixels.data() + static_cast<std::size_t>(y) * rowBytes + x * 3;
            std::uint8_t* q = pixels.data() + (static_cast<std::size_t>(y) * bitmap.Width + x) * 4;
            std::copy_n(p, 3, q);
            q[3] = alpha(x, y, p);
        }
    return pixels;
}

[[noreturn]] void CannotLoad(const std::string& fileName) {
    throw EPictureFile("Could not load filename '" + fileName + "'.");
}

// The picture in 24-bit rows. A picture too large, or whose bytes cannot hold the size it declares,
// is refused before its reader allocates the pixels.
TBitmap DecodePicture(const QByteArray& bytes, const QByteArray& format, const std::string& fileName) {
    if (!PictureBytesHoldDeclaredSize(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        CannotLoad(fileName);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) CannotLoad(fileName);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) CannotLoad(fileName);
    TBitmap bitmap;
    bitmap.Width = image.width();
    bitmap.Height = image.height();
    const int rowBytes = BitmapRowBytes(bitmap.Width);
    bitmap.Pixels.assign(static_cast<std::size_t>(rowBytes) * bitmap.Height, 0);
    for (int y = 0; y < bitmap.Height; ++y) {
        const uchar* source = image.constScanLine(y);
        std::uint8_t* target =
            bitmap.Pixels.data() + static_cast<std::size_t>(bitmap.Height - 1 - y) * rowBytes;
        for (int x = 0; x < bitmap.Width; ++x) {
            target[x * 3] = source[x * 3 + 2];
            target[x * 3 + 1] = source[x * 3 + 1];
            target[x * 3 + 2] = source[x * 3];
        }
    }
    return bitmap;
}

} // namespace

TBitmap LoadPictureAsBitmap(const std::string& fileName) {
    const QString path = QString::fromStdString(ResolvePath(fileName));
    const QFileInfo info(path);
    if (!info.isFile()) CannotLoad(fileName);
    const QByteArray extension = info.suffix().toLower().toUtf8();
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (std::find(formats.begin(), formats.end(), extension) == formats.end())
        throw EPictureFile("Could not recognize file extension '" + extension.toStdString() + "'.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) CannotLoad(fileName);
    return DecodePicture(file.readAll(), extension, fileName);
}

TBitmap ReadPictureBytes(const QByteArray& bytes, const QByteArray& format) {
    return DecodePicture(bytes, format, "");
}

bool PictureFileExists(const std::string& fileName) {
    return QFileInfo(QString::fromStdString(ResolvePath(fileName))).isFile();
}

std::vector<std::uint8_t> BitmapWithKeyColor(const TBitmap& picture, std::uint32_t key, bool& matched) {
    matched = false;
    return ToBGRA(picture, [&](int, int, const std::uint8_t* p) {
        const std::uint32_t value = p[0] | p[1] << 8 | p[2] << 16;
        matched = matched || value == key;
        return std::uint8_t(value == key ? 0 : 255);
    });
}

std::vector<std::uint8_t> BitmapWithAlphaMap(const TBitmap& picture, const TBitmap& alpha) {
    const double ratioX = double(alpha.Width) / picture.Width, ratioY = double(alpha.Height) / picture.Height;
    const int alphaRow = BitmapRowBytes(alpha.Width);
    return ToBGRA(picture, [&](int x, int y, const std::uint8_t*) {
        const int ax = std::min(static_cast<int>(x * ratioX), alpha.Width - 1);
        const int ay = std::min(static_cast<int>(y * ratioY), alpha.Height - 1);
        return alpha.Pixels[static_cast<std::size_t>(ay) * alphaRow + ax * 3];
    });
}

} // namespace kq
