#pragma once
// Plain text as a rich-text edit control without word wrap gives it back: rich text ("{\rtf...")
// yields the characters of its body, and every line break comes out as carriage return plus line
// feed.

#include <string>
#include <string_view>

namespace kq {

// Text that does not start with "{\rtf" is taken as plain text; its line breaks (CR LF, LF or CR)
// become CR LF. Rich text: \par and \line break lines, \tab gives a tab, \'hh a Windows-1252
// character and \uN a Unicode character (both as UTF-8); font tables, colour tables, style sheets,
// pictures and other destinations are left out.
std::string PlainTextOf(std::string_view text);

} // namespace kq
