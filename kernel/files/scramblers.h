#pragma once
// Two small reversible text transformations of the program's own. Neither is encryption: they keep
// texts from being read or edited casually. Texts are byte strings; character arithmetic is on byte
// codes modulo 256.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

// The built-in values of the transformations. Texts scrambled or protected with other values are
// taken back only with the same ones.
inline constexpr std::uint8_t kScrambleCharOffset = 0x4D;
inline constexpr int kProtectAddend = 12345;
inline constexpr int kProtectOffset = 7;

// The values in force: the settings "Scramble Offset", "Protect Addend" and "Protect Offset" of the
// "\Q7 Script" page, each the built-in value above when it is missing or damaged.
struct TScrambleKeys {
    std::uint8_t CharOffset = kScrambleCharOffset;
    int ProtectAddend = kProtectAddend;
    int ProtectOffset = kProtectOffset;
};
TScrambleKeys ScrambleKeys();

// The result of UnscrambleText for a wrong or missing key.
inline constexpr std::string_view kInvalidPassword = "Invalid Password";

// Text followed by Key, every byte raised by CharOffset.
std::string ScrambleText(std::string_view text, std::string_view key,
                         std::uint8_t charOffset = kScrambleCharOffset);

// The text that ScrambleText hid under Key, or "Invalid Password" when the hidden form does not end
// with Key.
std::string UnscrambleText(std::string_view text, std::string_view key,
                           std::uint8_t charOffset = kScrambleCharOffset);

// The text of the digit-group form of protected code: each group of 6 characters is an integer v
// (a group that is not one reads as 0) giving the character (round(sqrt(v + Addend)) div 2) - Offset;
// the characters come in the reverse order of their groups. A rest shorter than 6 is ignored.
std::string UnprotectCode(std::string_view digits, int addend = kProtectAddend, int offset = kProtectOffset);

} // namespace kq
