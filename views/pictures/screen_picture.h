#pragma once
// Pictures of the screens in the one layout every hand-over of a TBitmap uses (rows from the top,
// red, green, blue, rows packed): turned from the rows OpenGL reads, and captioned as a frozen view
// shows them.

#include <cstdint>
#include <string>

#include "kernel/services/view_types.h"

namespace kq {

// The picture of Width x Height pixels whose rows OpenGL read from the bottom up in blue, green, red
// order, each row RowBytes long.
TBitmap BitmapOfReadRows(const std::uint8_t* rows, int width, int height, int rowBytes);

// Writes Caption at pixel (3, 3) of Bitmap in "Arial" 8 point in Color on Background.
void WriteCaption(TBitmap& bitmap, const std::string& caption, const Vector3f& color, const Vector3f& background);

} // namespace kq
