/*
 * Turns bottom-up blue, green, red rows into a top-down TBitmap, and paints a caption straight
 * into the pixels of such a bitmap. The two functions are independent and share only the packed
 * layout of three bytes a pixel.
 */
#include "views/pictures/screen_picture.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstddef>

namespace kq {

TBitmap BitmapOfReadRows(const std::uint8_t* rows, int width, int height, int rowBytes) {
    TBitmap bitmap;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.Pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // With a height of 2, row 0 of the picture comes from source row 1. RowBytes may exceed
        // the pixels' bytes: 3 pixels take 9 bytes but 12 when rows are padded to 4.
        const std::uint8_t* source = rows + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        std::uint8_t* target = bitmap.Pixels.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            target[x * 3] = source[x * 3 + 2];
            target[x * 3 + 1] = source[x * 3 + 1];
            target[x * 3 + 2] = source[x * 3];
        }
    }
    return bitmap;
}

void WriteCaption(TBitmap& bitmap, const std::string& caption, const Vector3f& color, const Vector3f& background) {
    if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
        bitmap.Pixels.size() < static_cast<std::size_t>(bitmap.Width) * bitmap.Height * 3)
        return;
    // The image wraps the bitmap's own bytes, so painting changes the bitmap directly. The row
    // length is passed because QImage otherwise expects rows aligned to 4 bytes.
    QImage image(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, static_cast<qsizetype>(bitmap.Width) * 3,
                 QImage::Format_RGB888);
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter.setFont(font);
    auto qcolor = [](const Vector3f& c) { return QColor::fromRgbF(c.X, c.Y, c.Z); };
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(qcolor(background));
    painter.setPen(qcolor(color));
    // drawText takes the baseline, so the ascent is added to bring the top of the text to y = 3.
    painter.drawText(QPoint(3, 3 + painter.fontMetrics().ascent()), QString::fromStdString(caption));
}

} // namespace kq
