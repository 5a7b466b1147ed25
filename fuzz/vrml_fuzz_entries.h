#pragma once
// The entry function of the fuzz target of the VRML value reader, shared with the test that replays
// its corpus. Refusing the text with the reader's error is a pass; a crash, a sanitizer report or
// another exception is a finding.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "importers/vrml/vrml_parser.h"
#include "importers/vrml/vrml_types.h"

namespace kq::fuzz {

// The first byte picks the data type, the rest is the value's text as a file writes it.
inline int VrmlValueEntry(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<vrml::VRMLDataType>(data[0] % (static_cast<int>(vrml::VRMLDataType::MFRotation) + 1));
    try {
        const vrml::VRMLValue value =
            vrml::StrToVRMLValue(type, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        vrml::VRMLCount(type, value);
    } catch (const vrml::EVRML&) {
    }
    return 0;
}

// The whole text is a VRML file; the prototype instances at the top level are made as drawing
// makes them. External prototypes name files of a folder that does not exist.
inline int VrmlFileEntry(const std::uint8_t* data, std::size_t size) {
    vrml::TVRML scene;
    try {
        vrml::LoadVRMLText(scene, std::string_view(reinterpret_cast<const char*>(data), size), "/nonexistent/fuzz.wrl");
        for (const vrml::TVRMLNodeRef& root : scene.Roots)
            if (root->Prototype != nullptr) root->Prototype->Instantiate(root.get());
    } catch (const vrml::EVRML&) {
    }
    return 0;
}

} // namespace kq::fuzz
