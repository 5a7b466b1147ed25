#pragma once
// Pictures from files for textures and sprites: QImage reads the formats of its plugins, chosen by
// the file's extension, into a 24-bit bitmap (blue, green, red; rows from the bottom, each row
// padded to 4 bytes).

#include <stdexcept>
#include <string>

#include "kernel/services/view_types.h"

namespace kq {

class EPictureFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EPictureFile "Could not load filename '%s'." for a missing or unreadable file and
// "Could not recognize file extension '<ext>'." for an extension no reader knows.
TBitmap LoadPictureAsBitmap(const std::string& fileName);

// Bytes of one row of a 24-bit bitmap.
inline int BitmapRowBytes(int width) {
    return (width * 3 + 3) / 4 * 4;
}

} // namespace kq
