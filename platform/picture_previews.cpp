#include "platform/picture_previews.h"

#include <QImage>
#include <QImageReader>

#include <cstring>
#include <filesystem>

#include "kernel/documents/resource_lists.h"

namespace kq {

TBitmap ReadPreviewPicture(const std::string& fileName) {
    const std::string extension = std::filesystem::path(fileName).extension().string();
    const QByteArray format =
        QByteArray::fromStdString(extension.empty() ? "" : extension.substr(1)).toLower();
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format)) return {};
    QImageReader reader(QString::fromStdString(fileName), format);
    const QImage picture = reader.read();
    if (picture.isNull()) return {};
    const TPreviewSize size = PreviewSize(picture.width(), picture.height());
    if (size.Width == 0 || size.Height == 0) return {}; // a sliver rounds to nothing
    const QImage preview =
        picture.scaled(size.Width, size.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    TBitmap bitmap{size.Width, size.Height, {}};
    const auto rowBytes = static_cast<std::size_t>(size.Width) * 3;
    bitmap.Pixels.resize(rowBytes * static_cast<std::size_t>(size.Height));
    for (int row = 0; row < size.Height; ++row)
        std::memcpy(bitmap.Pixels.data() + rowBytes * static_cast<std::size_t>(row),
                    preview.constScanLine(row), rowBytes);
    return bitmap;
}

} // namespace kq
