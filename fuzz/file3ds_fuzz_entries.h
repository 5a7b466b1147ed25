#pragma once
// The entry function of the fuzz target of the 3DS reader, shared with the test that replays its
// corpus. Refusing the bytes with the reader's error is a pass; a crash, a sanitizer report or
// another exception is a finding.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "importers/3ds/file3ds.h"
#include "importers/3ds/scene3ds.h"

namespace kq::fuzz {

// The bytes as a 3DS file: loaded, every material and mesh read and turned into what the model
// draws.
inline int File3DSEntry(const std::uint8_t* data, std::size_t size) {
    f3ds::TFile3DS file;
    try {
        file.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
        file.DatabaseRelease();
        for (std::size_t i = 0; i < file.Materials().Count(); ++i) file.Materials().Material(i);
        for (std::size_t i = 0; i < file.Objects().MeshCount(); ++i) file.Objects().Mesh(i);
        f3ds::BuildScene3DS(file);
    } catch (const f3ds::E3DSError&) {
    } catch (const f3ds::EModel3DS&) {
    }
    return 0;
}

} // namespace kq::fuzz
