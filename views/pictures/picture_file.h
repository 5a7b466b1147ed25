#pragma once
// Pictures from files for textures and sprites: QImage reads the formats of its plugins, chosen by
// the file's extension, into a bitmap of the one layout (rows from the top, red, green, blue).

#include <QByteArray>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {

class EPictureFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EPictureFile "Could not load filename '%s'." for a missing or unreadable file, one whose bytes
// cannot hold the size it declares (PictureBytesHoldDeclaredSize), and
// "Could not recognize file extension '<ext>'." for an extension no reader knows.
TBitmap LoadPictureAsBitmap(const std::string& fileName);
// Decodes a picture held in memory in the named format (as QImage names formats); raises as above.
TBitmap ReadPictureBytes(const QByteArray& bytes, const QByteArray& format);

// LoadPictureAsBitmap raising E with the same message.
template <class E> TBitmap LoadPictureOr(const std::string& fileName) {
    try {
        return LoadPictureAsBitmap(fileName);
    } catch (const EPictureFile& e) {
        throw E(e.what());
    }
}

bool PictureFileExists(const std::string& fileName);

// Raises E "The bitmap holds fewer pixels than its size says" unless Bitmap's pixels fill its rows.
template <class E> void CheckBitmapPixels(const TBitmap& bitmap) {
    if (bitmap.Width < 0 || bitmap.Height < 0 ||
        bitmap.Pixels.size() < static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(bitmap.Height) * 3)
        throw E("The bitmap holds fewer pixels than its size says");
}

// The picture as 32-bit pixels (blue, green, red, alpha; rows from the top, packed) with alpha 0
// exactly where its colour is Key (red in bits 16..23, blue in 0..7) and 255 elsewhere; Matched
// tells whether any pixel had the key.
std::vector<std::uint8_t> BitmapWithKeyColor(const TBitmap& picture, std::uint32_t key, bool& matched);
// The picture as 32-bit pixels as above whose alpha is the blue byte of Alpha's pixel at the same
// relative place (scaled by truncation, no filtering).
std::vector<std::uint8_t> BitmapWithAlphaMap(const TBitmap& picture, const TBitmap& alpha);

} // namespace kq
