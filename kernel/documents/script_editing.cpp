/*
 * Pure functions over strings and line lists that work out what an editor key or command does to
 * the text. None of them keeps state: each returns its result and leaves applying it to the
 * caller. Columns and indices are zero-based and count bytes. PasteText builds on EditorText,
 * which folds CR LF and lone CR into '\n', and CopyText writes line breaks back as CR LF;
 * ReplaceAllText runs on SearchText, so finding and replacing follow one case rule.
 */
#include "kernel/documents/script_editing.h"

#include <algorithm>

#include "kernel/authoring/script_lexer.h"

namespace kq {

namespace {

// Folds A to Z only, whatever the locale; the bytes of other UTF-8 letters pass unchanged and so
// compare exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string TrimRight(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && IsScriptBlank(line[end - 1]))
        --end;
    return std::string(line.substr(0, end));
}

} // namespace

int Indentation(std::string_view line) {
    int count = 0;
    // A tab counts as one character here, so the result is an offset into the line and not a width
    // on screen.
    while (count < static_cast<int>(line.size()) && (line[count] == ' ' || line[count] == '\t'))
        ++count;
    return count;
}

bool IsBlankLine(std::string_view line) {
    // An empty line is blank too, since all_of holds on an empty range.
    return std::all_of(line.begin(), line.end(), IsScriptBlank);
}

std::optional<int> UnindentTarget(const std::vector<std::string>& lines, int index, int c) {
    // The scan starts above index, and the min lets index lie past the end. With lines indented 0,
    // 4 and 8, index 3 and c = 8, the line at 8 is passed over and 4 is returned.
    for (int i = std::min(index, static_cast<int>(lines.size())) - 1; i >= 0; --i) {
        if (IsBlankLine(lines[i])) continue;
        const int e = Indentation(lines[i]);
        if (e < c) return e;
    }
    return std::nullopt;
}

std::string AutoIndentText(const std::vector<std::string>& lines, int line, int column, const std::string& indentText) {
    int indentation = 0;
    for (int i = std::min(line, static_cast<int>(lines.size()) - 1); i >= 0; --i) {
        if (IsBlankLine(lines[i]) && i > 0) continue;
        indentation = Indentation(TrimRight(lines[i]));
        break;
    }
    // Enter inside the indentation adds no more than the caret's column: column 2 on a line
    // indented by 4 gives two spaces.
    std::string text = "\n" + std::string(std::min(column, indentation), ' ');
    // A line past the end reads as empty. The conditional makes a temporary string, which the
    // reference keeps alive until the function returns.
    const std::string& current = line < static_cast<int>(lines.size()) ? lines[line] : std::string();
    if (column > 0 && column <= static_cast<int>(current.size()) && current[column - 1] == '(') text += indentText;
    return text;
}

std::vector<std::string> IndentLines(std::vector<std::string> lines, const std::string& indentText) {
    for (std::string& line : lines)
        line.insert(0, indentText);
    return lines;
}

std::vector<std::string> UnindentLines(std::vector<std::string> lines, int tabSize) {
    // Each round takes at most one space off a line, so with tabSize 4 a line with two leading
    // spaces loses just those two.
    for (int step = 0; step < tabSize; ++step)
        for (std::string& line : lines)
            if (!line.empty() && line.front() == ' ') line.erase(0, 1);
    return lines;
}

std::string LeadingSpacesToTabs(const std::string& line, int tabSize) {
    // A tabSize of 0 must not reach the division below. With tabSize 4, ten leading spaces become
    // two tabs and two spaces.
    if (line.empty() || tabSize <= 0) return line;
    const int count = Indentation(line);
    return std::string(count / tabSize, '\t') + std::string(count % tabSize, ' ') + line.substr(count);
}

std::string TabsToIndent(std::string_view text, const std::string& indentText) {
    std::string result;
    for (char c : text)
        result += c == '\t' ? indentText : std::string(1, c);
    return result;
}

std::string EditorText(std::string_view text, const std::string& indentText) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += '\n';
        } else if (text[i] == '\t') {
            result += indentText;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string PasteText(std::string_view text, const std::string& indentText) {
    std::string result;
    int run = 0;
    for (char c : EditorText(text, indentText)) {
        // The break goes in only when another character follows a full line: 2048 characters stay
        // whole, 2049 become lines of 2048 and 1.
        if (c != '\n' && run == kPasteLineLimit) {
            result += '\n';
            run = 0;
        }
        result += c;
        run = c == '\n' ? 0 : run + 1;
    }
    return result;
}

std::string CopyText(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += "\r\n";
        } else {
            result += text[i];
        }
    }
    return result;
}

int SearchText(std::string_view text, std::string_view search, int from, bool matchCase) {
    // An empty search finds nothing, which also keeps ReplaceAllText from looping forever; from
    // may equal the text's size.
    if (search.empty() || from < 0 || from > static_cast<int>(text.size())) return -1;
    const auto equal = [matchCase](char a, char b) { return matchCase ? a == b : LowerAscii(a) == LowerAscii(b); };
    const auto found = std::search(text.begin() + from, text.end(), search.begin(), search.end(), equal);
    return found == text.end() ? -1 : static_cast<int>(found - text.begin());
}

TReplaceResult ReplaceAllText(std::string text, const std::string& search, const std::string& replacement,
                              bool matchCase) {
    TReplaceResult result;
    int from = 0;
    for (int found; (found = SearchText(text, search, from, matchCase)) >= 0;) {
        text.replace(found, search.size(), replacement);
        // Skipping the inserted text keeps a replacement that contains the search from matching
        // again: "a" to "aa" turns "aba" into "aabaa" with a Count of 2.
        from = found + static_cast<int>(replacement.size());
        ++result.Count;
    }
    result.Text = std::move(text);
    return result;
}

} // namespace kq
