#pragma once
// Conversion between JPEG files and Windows bitmap files, without a display.

#include <cstdint>
#include <string>
#include <vector>

namespace kq {

// An RGB picture, rows from the top, three bytes per pixel.
struct TRgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// Uncompressed bitmaps of 8 (with palette), 24 or 32 bits per pixel, stored bottom-up or top-down.
// False for anything else or a damaged file.
bool ReadBitmapFile(const std::string& fileName, TRgbPicture& picture);
// A 24-bit bottom-up bitmap.
bool WriteBitmapFile(const std::string& fileName, const TRgbPicture& picture);
bool ReadJpegFile(const std::string& fileName, TRgbPicture& picture);
// Quality 1..100; 0 takes the writer's default (75).
bool WriteJpegFile(const std::string& fileName, const TRgbPicture& picture, int quality);

// 1 when the JPEG file Source was written to Dest as a bitmap, 0 on any failure. A Quality above 0
// is the JPEG's compression quality; it does not change the bitmap.
int ConvertJpegToBitmap(const std::string& source, const std::string& dest, int quality);
// 1 when the bitmap file Source was written to Dest as a JPEG of the default quality, 0 on failure.
int ConvertBitmapToJpeg(const std::string& source, const std::string& dest);

} // namespace kq
