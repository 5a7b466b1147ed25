#pragma once
// Builds 3DS chunk files in memory for the reader's tests, fuzz seeds and benchmarks.

#include <cstdint>
#include <cstring>
#include <string>

namespace kq::f3ds::test {

inline std::string U16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

inline std::string U32(std::uint32_t v) {
    return U16(static_cast<std::uint16_t>(v & 0xFFFF)) + U16(static_cast<std::uint16_t>(v >> 16));
}

inline std::string F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

inline std::string Str(const std::string& text) {
    return text + '\0';
}

inline std::string Chunk(std::uint16_t id, const std::string& body) {
    return U16(id) + U32(static_cast<std::uint32_t>(body.size() + 6)) + body;
}

inline std::string Bytes3(int r, int g, int b) {
    return {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
}

inline std::string Floats3(float r, float g, float b) {
    return F32(r) + F32(g) + F32(b);
}


} // namespace kq::f3ds::test
