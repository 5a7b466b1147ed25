#pragma once
// Metafiles written by the tests: placeable WMF and EMF bytes from lists of records.

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

#include "views/pictures/metafile_player.h"

namespace kq::test {

// Little-endian bytes of a metafile under construction.
class TBytes {
public:
    TBytes& U16(int v) {
        Data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        return *this;
    }
    TBytes& U32(std::uint32_t v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
    QByteArray Data;
};

// A placeable WMF of Right x Bottom logical units at 100 units an inch; each record is its function,
// then its parameter words.
inline QByteArray PlaceableWmf(const std::vector<std::vector<int>>& records, int right = 100, int bottom = 50) {
    TBytes header;
    header.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(right).U16(bottom).U16(100).U32(0);
    header.U16(WmfChecksum(reinterpret_cast<const unsigned char*>(header.Data.constData())));
    TBytes body;
    body.U16(1).U16(9).U16(0x300).U32(0).U16(0).U32(0).U16(0); // the standard header, 9 words
    for (const std::vector<int>& record : records) {
        body.U32(static_cast<std::uint32_t>(3 + record.size() - 1)).U16(record[0]);
        for (std::size_t i = 1; i < record.size(); ++i)
            body.U16(record[i]);
    }
    body.U32(3).U16(0);
    return header.Data + body.Data;
}

// An EMF whose bounds are 0..Right x 0..Bottom device pixels, made for a device of 1024 x 768 pixels
// and 320 x 240 millimetres (3.2 pixels a millimetre); each record is its type, then its parameters.
inline QByteArray Emf(const std::vector<std::vector<std::uint32_t>>& records, int right = 80, int bottom = 40) {
    TBytes b;
    b.U32(1).U32(108).U32(0).U32(0).U32(right).U32(bottom); // type, size, bounds
    b.U32(0).U32(0).U32(2000).U32(1000);                    // frame
    b.U32(0x464D4520).U32(0x10000).U32(0).U32(0).U16(3).U16(0);
    b.U32(0).U32(0).U32(0).U32(1024).U32(768).U32(320).U32(240); // no description, no palette
    b.U32(0).U32(0).U32(0);                                      // pixel format, OpenGL, micrometres
    while (b.Data.size() < 108)
        b.U32(0);
    for (const std::vector<std::uint32_t>& record : records) {
        b.U32(record[0]).U32(static_cast<std::uint32_t>(4 + record.size() * 4));
        for (std::size_t i = 1; i < record.size(); ++i)
            b.U32(record[i]);
    }
    b.U32(14).U32(20).U32(0).U32(16).U32(20); // end
    QByteArray data = b.Data;
    const auto size = static_cast<std::uint32_t>(data.size());
    std::memcpy(data.data() + 48, &size, 4);
    const auto count = static_cast<std::uint32_t>(records.size() + 2);
    std::memcpy(data.data() + 52, &count, 4);
    return data;
}

// A single-precision number as the 32 bits an EMF stores.
inline std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace kq::test
