#pragma once
// Qt images as the program's bitmaps (rows of red, green and blue bytes, top row first).

#include <QImage>

#include "kernel/services/view_types.h"

namespace kq {

TBitmap BitmapOfImage(const QImage& image);

} // namespace kq
