#pragma once
// The entry functions of the fuzz targets of the GUI definition readers, shared with the test that
// replays their corpus. Any bytes may be refused; a crash, a sanitizer report, or a form that
// reads but does not read back after it was written again, is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_text_form.h"

namespace kq::fuzz {

inline void FreeRead(gui::TReadResult& result) {
    for (gui::TFormInfo* form : result.Forms)
        gui::FreeFormInfo(form);
    delete result.Library;
    result = {};
}

// Reads Text; every form read must read back from its own written form.
inline void ReadAndRewrite(std::string_view text, std::string (*write)(const gui::TFormInfo&)) {
    gui::TReadResult result;
    if (gui::ReadDefinitionText(text, result) > 0) {
        for (gui::TFormInfo* form : result.Forms) {
            form->Library = nullptr;
            gui::TReadResult again;
            if (gui::ReadDefinitionText(write(*form), again) != 1) __builtin_trap();
            FreeRead(again);
        }
    }
    FreeRead(result);
}

// The bytes as a text definition file.
inline int GuiTextEntry(const std::uint8_t* data, std::size_t size) {
    ReadAndRewrite(std::string_view(reinterpret_cast<const char*>(data), size), gui::WriteFormText);
    return 0;
}

// The bytes as what follows the signature of a binary definition file.
inline int GuiBinaryEntry(const std::uint8_t* data, std::size_t size) {
    std::string bytes(gui::kBinarySignature);
    bytes.append(reinterpret_cast<const char*>(data), size);
    ReadAndRewrite(bytes, gui::WriteFormBinary);
    return 0;
}

} // namespace kq::fuzz
