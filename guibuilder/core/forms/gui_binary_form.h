#pragma once
// The binary form of definition files: a 32-byte header and the control records of a form class,
// optionally scrambled behind a password. The scrambling keeps casual readers out; it is not
// protection: anyone with the program can unscramble a file.

#include <cstdint>
#include <string>
#include <string_view>

#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {

struct TReadResult;

inline constexpr std::string_view kBinarySignature = "Korvantile Velastro GUI File\x1A";
// Shown when a binary file has a format this program does not read.
inline constexpr int kUnknownBinaryFormatText = 6753;

// The scrambler of protected form classes. Scrambling the same bytes again from the same starting
// state gives them back; a run may be processed in pieces.
class TCrypt {
public:
    TCrypt() { Init(); }
    void Init();
    void Scramble(char* buffer, std::size_t count);

private:
    std::uint32_t State_ = 0;
    std::uint8_t Running_ = 0;
};

bool HasBinarySignature(std::string_view text);
// The binary file of Form (flag bit 3 with a password: scrambled).
std::string WriteFormBinary(const TFormInfo& form);
// The forms of a binary file; 0 on failure (nothing kept). A file of an unknown format sets
// Result.MessageText.
int ReadFormBinary(std::string_view text, TReadResult& result);

} // namespace kq::gui
