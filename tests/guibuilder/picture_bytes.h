#pragma once
// Small picture files for the tests of Image controls.

#include <QByteArray>

#include <cstdint>
#include <string>

#include "tests/views/metafile_bytes.h"

namespace kq::gui {

// A 24-bit Windows bitmap of Width x Height pixels: the top half in colour Top, the rest in Bottom
// (0xRRGGBB).
inline std::string BitmapBytes(int width, int height, std::uint32_t top, std::uint32_t bottom) {
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const auto put32 = [](std::string& bytes, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    std::string bytes = "BM";
    put32(bytes, static_cast<std::uint32_t>(54 + rowSize * height));
    put32(bytes, 0);
    put32(bytes, 54);
    put32(bytes, 40);
    put32(bytes, static_cast<std::uint32_t>(width));
    put32(bytes, static_cast<std::uint32_t>(height));
    put32(bytes, 1 | 24u << 16); // one plane, 24 bits per pixel
    for (int i = 0; i < 6; ++i)
        put32(bytes, 0);
    for (int row = height - 1; row >= 0; --row) { // bottom-up
        const std::uint32_t colour = row < height / 2 ? top : bottom;
        for (int x = 0; x < width; ++x) {
            bytes += static_cast<char>(colour & 0xFF);
            bytes += static_cast<char>(colour >> 8 & 0xFF);
            bytes += static_cast<char>(colour >> 16 & 0xFF);
        }
        bytes.append(static_cast<std::size_t>(rowSize - width * 3), '\0');
    }
    return bytes;
}

// An EMF of 80 x 40 pixels filled with red, drawn without an outline.
inline QByteArray RedEmfBytes() {
    return kq::test::Emf({{39, 1, 0, 0x000000FF, 0}, {37, 1}, {37, 0x80000008}, {43, 0, 0, 80, 40}});
}

} // namespace kq::gui
