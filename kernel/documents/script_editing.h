#pragma once
// The text rules of the script editor's keys and commands: indentation on Enter, Backspace, Tab and
// Shift+Tab, tabs on save, pasted text, and find and replace. Lines are separated by '\n'. Qt-free,
// so that the rules are tested apart from the widget.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// Number of leading blank characters (spaces and tabs).
int Indentation(std::string_view line);
bool IsBlankLine(std::string_view line);

// Smart unindent on Backspace at column C of line Index (C being that line's indentation): the
// indentation of the nearest non-blank line above whose indentation is below C; nothing when there
// is none (then the whole indentation goes).
std::optional<int> UnindentTarget(const std::vector<std::string>& lines, int index, int c);

// The text Enter inserts at (Line, Column): a line break and the indentation of the nearest
// non-blank line at or above, at most Column wide, with IndentText more after "(". A lone line break
// means the key is left to the control.
std::string AutoIndentText(const std::vector<std::string>& lines, int line, int column, const std::string& indentText);

// Block indent: IndentText in front of every line. Block unindent: TabSize times, one leading space
// off every line that begins with one.
std::vector<std::string> IndentLines(std::vector<std::string> lines, const std::string& indentText);
std::vector<std::string> UnindentLines(std::vector<std::string> lines, int tabSize);

// Leading blanks of a non-empty line rewritten as count / TabSize tabs and count % TabSize spaces.
std::string LeadingSpacesToTabs(const std::string& line, int tabSize);

// Tabs turned into IndentText.
std::string TabsToIndent(std::string_view text, const std::string& indentText);

// Text as the editor holds it: tabs turned into IndentText, CR LF and lone CR into '\n'. Lines stay
// whole however long they are, so that code set into the editor and read back is the code it was.
std::string EditorText(std::string_view text, const std::string& indentText);

// Text from the clipboard as the editor pastes it: EditorText with a line break after every 2048
// characters without one.
inline constexpr int kPasteLineLimit = 2048;
std::string PasteText(std::string_view text, const std::string& indentText);

// Copied text: every line break written as CR LF.
std::string CopyText(std::string_view text);

// The index of the first occurrence of Search in Text at or after From, -1 when none; case is
// ignored unless MatchCase.
int SearchText(std::string_view text, std::string_view search, int from, bool matchCase);

// Replace All: each match replaced, the next search starting right after the inserted replacement.
struct TReplaceResult {
    std::string Text;
    int Count = 0;
};
TReplaceResult ReplaceAllText(std::string text, const std::string& search, const std::string& replacement,
                              bool matchCase);

} // namespace kq
