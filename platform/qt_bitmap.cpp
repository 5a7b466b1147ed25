/*
 * Converts an image to three bytes a pixel and copies it row by row, because QImage pads its scan
 * lines and Pixels has no gaps: at width 5, 15 bytes rather than 16.
 */
#include "platform/qt_bitmap.h"

#include <algorithm>
#include <cstddef>

namespace kq {

TBitmap BitmapOfImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TBitmap bitmap{rgb.width(), rgb.height(), {}};
    const auto rowBytes = static_cast<std::size_t>(rgb.width()) * 3;
    bitmap.Pixels.resize(rowBytes * static_cast<std::size_t>(rgb.height()));
    for (int row = 0; row < rgb.height(); ++row)
        std::copy_n(rgb.constScanLine(row), rowBytes,
                    bitmap.Pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(row)));
    return bitmap;
}

} // namespace kq
