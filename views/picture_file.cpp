/*
 * Turns a picture file into a bottom-up, blue-green-red bitmap. The resolved path and its
 * extension are checked before Qt decodes anything, and a size known in advance is checked before
 * the pixels are read. Each failed check throws, so a caller gets either a complete bitmap or an
 * EPictureFile.
 */
#include "views/picture_file.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>

#include "kernel/paths.h"

namespace kq {

namespace {

// Pictures above this many pixels are refused rather than allocated.
constexpr qint64 kMaxPicturePixels = qint64(1) << 26;

[[noreturn]] void CannotLoad(const std::string& fileName) {
    throw EPictureFile("Could not load filename '" + fileName + "'.");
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
    QImageReader reader(path, extension);
    const QSize size = reader.size();
    // An invalid size means the reader cannot tell it in advance, so the limit is skipped then.
    // The limit is 67,108,864 pixels: 8192 x 8192 passes, 8192 x 8193 does not. Widening the first
    // factor keeps the product from overflowing int.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) CannotLoad(fileName);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
    // A failed read gives a null image, which stays null through the conversion, so one test
    // covers both steps.
    if (image.isNull()) CannotLoad(fileName);
    TBitmap bitmap;
    bitmap.Width = image.width();
    bitmap.Height = image.height();
    const int rowBytes = BitmapRowBytes(bitmap.Width);
    // The loop writes only Width * 3 bytes a row, so the padding keeps this zero: width 3 uses 9
    // of 12 bytes.
    bitmap.Pixels.assign(static_cast<std::size_t>(rowBytes) * bitmap.Height, 0);
    for (int y = 0; y < bitmap.Height; ++y) {
        const uchar* source = image.constScanLine(y);
        // Qt's row 0 is the top one and goes to the last row of the target.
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

} // namespace kq
