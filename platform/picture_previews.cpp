/*
 * Turns an image file into a small bitmap: the extension picks Qt's reader, PreviewSize derives
 * the target size from the picture's own, and BitmapOfImage converts the scaled result.
 */
#include "platform/picture_previews.h"

#include <QImage>
#include <QImageReader>

#include <filesystem>

#include "kernel/documents/resource_lists.h"
#include "platform/qt_bitmap.h"

namespace kq {

TBitmap ReadPreviewPicture(const std::string& fileName) {
    const std::string extension = std::filesystem::path(fileName).extension().string();
    // Without its dot and in lower case, as Qt lists its formats: "Plan.PNG" asks for "png".
    const QByteArray format =
        QByteArray::fromStdString(extension.empty() ? "" : extension.substr(1)).toLower();
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format)) return {};
    QImageReader reader(QString::fromStdString(fileName), format);
    const QImage picture = reader.read();
    if (picture.isNull()) return {};
    const TPreviewSize size = PreviewSize(picture.width(), picture.height());
    if (size.Width == 0 || size.Height == 0) return {}; // a sliver rounds to nothing
    return BitmapOfImage(
        picture.scaled(size.Width, size.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace kq
