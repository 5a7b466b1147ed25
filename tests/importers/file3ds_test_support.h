/*
 * Composes a 3DS file bottom-up as byte strings. Little-endian number writers feed Chunk, which
 * puts an id and a length before a body, and the object, group and material builders nest such
 * chunks until Model wraps them into a whole file. Each function returns its bytes by value and no
 * state is shared, so the only order that counts is the nesting.
 */
#pragma once
// Builds 3DS chunk files in memory for the reader's tests, fuzz seeds and benchmarks.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "importers/3ds/file3ds.h"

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
    // The bit pattern is copied, not the value converted: 1.0f becomes the bytes 00 00 80 3F.
    return U32(bits);
}

inline std::string Str(const std::string& text) {
    return text + '\0';
}

inline std::string Chunk(std::uint16_t id, const std::string& body) {
    // The length includes the six bytes of the id and the length itself, so an empty body gives 6.
    return U16(id) + U32(static_cast<std::uint32_t>(body.size() + 6)) + body;
}

inline std::string Bytes3(int r, int g, int b) {
    return {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
}

inline std::string Floats3(float r, float g, float b) {
    return F32(r) + F32(g) + F32(b);
}

struct TTri {
    std::uint16_t A, B, C;
    std::uint32_t Mask;
};

// One named object with the vertices and faces, their material groups, smoothing masks when asked
// and further chunks of the triangle mesh.
inline std::string Object(const std::string& name, const std::vector<TPoint3DS>& vertices, const std::vector<TTri>& faces,
                   const std::string& groups, bool smoothing, const std::string& extra = "") {
    std::string v = U16(static_cast<std::uint16_t>(vertices.size()));
    for (const TPoint3DS& p : vertices) v += Floats3(p.X, p.Y, p.Z);
    std::string list = U16(static_cast<std::uint16_t>(faces.size()));
    std::string masks;
    for (const TTri& f : faces) {
        list += U16(f.A) + U16(f.B) + U16(f.C) + U16(0);
        masks += U32(f.Mask);
    }
    // Groups and masks belong inside the face list chunk, after the faces; extra goes beside that
    // chunk in the triangle mesh.
    list += groups;
    if (smoothing) list += Chunk(0x4150, masks);
    return Chunk(0x4000, Str(name) + Chunk(0x4100, Chunk(0x4110, v) + Chunk(0x4120, list) + extra));
}

// The faces are zero-based positions in the object's face list.
inline std::string Group(const std::string& material, std::vector<std::uint16_t> faces) {
    std::string body = Str(material) + U16(static_cast<std::uint16_t>(faces.size()));
    for (std::uint16_t f : faces) body += U16(f);
    return Chunk(0x4130, body);
}

inline std::string NamedMaterial(const std::string& name, const std::string& extra = "") {
    return Chunk(0xAFFF, Chunk(0xA000, Str(name)) + Chunk(0xA020, Chunk(0x0010, Floats3(0.5f, 1, 0.25f))) + extra);
}

inline std::string Model(const std::string& editor, std::uint32_t version = 3) {
    return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x3D3E, U32(version)) + editor));
}

} // namespace kq::f3ds::test
