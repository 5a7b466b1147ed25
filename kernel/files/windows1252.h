#pragma once
// Windows-1252, the 8-bit character set of texts in files written on Windows, and UTF-8, the
// encoding of every text inside the program.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

// The character of a Windows-1252 byte; 0 for the five bytes that name none.
char32_t Cp1252ToUnicode(std::uint8_t byte);
// The Windows-1252 byte of character C; the code of "?" when the set lacks it.
std::uint8_t Cp1252Code(char32_t c);
void AppendUtf8(std::string& out, char32_t c);
// The next character of UTF-8 Text at Pos (below Text's size), which moves past it; 0xFFFD for a
// bad sequence.
char32_t NextUtf8Character(std::string_view text, std::size_t& pos);
// Each byte decoded as Windows-1252; bytes that name no character are dropped.
std::string Cp1252ToUtf8(std::string_view bytes);
// Each character as its Windows-1252 byte, "?" for one that the set lacks or for bad UTF-8.
std::string Utf8ToCp1252(std::string_view text);

} // namespace kq
