/*
 * Reads import scripts and decides which of their parts applies to a layer or block name. A script
 * is split into lines, an optional leading description is taken off, and one pass over the rest
 * gathers code under "{{...}}" headers into Parts, or into SpecialParts for the fixed names.
 * FindPart then tries the patterns in script order, and BuildConversions applies it to a whole
 * drawing. The indices handed out refer to Parts, so they hold only until the script is parsed
 * again. Patterns run under limits, since both script and drawing names come from outside.
 */
#include "importers/cadimport/cis_script.h"

// Must stand before the include: pcre2.h uses it to map the generic names to the 8-bit functions,
// which work on the bytes of a std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "importers/cadimport/library_loader.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"

namespace kq::cadimport {

namespace {

// Folds A to Z only, whatever the locale; the bytes of other letters must be equal.
bool SameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Spaces are kept on purpose of the set: "\t Walls\r" becomes " Walls". A text of nothing but tabs
// and breaks gives an empty one.
std::string TrimBreaks(const std::string& text) {
    const char* blanks = "\t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The lines of a text without their line breaks (CR LF or LF).
std::vector<std::string> SplitLines(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The streams keep CR LF as it is, so the CR is still at the end of the line here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of a file; false when it cannot be read.
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
    std::ifstream file(ResolvePath(fileName), std::ios::binary);
    if (!file) return false;
    lines = SplitLines(file);
    return true;
}

// Reads a "{...}" description starting in Lines[Index] at Start (just after the "{"); Index ends
// on the line that holds the "}". Pieces are joined without separators; the first and the last
// are trimmed of tabs and line breaks.
std::string ReadBraced(const std::vector<std::string>& lines, std::size_t& index, std::size_t start) {
    // Since pieces are joined directly, "{Outer" followed by "walls}" gives "Outerwalls" unless
    // one of the lines brings its own space. Whatever follows the "}" on its line is dropped.
    std::vector<std::string> pieces;
    for (std::size_t i = index; i < lines.size(); ++i) {
        const std::string rest = i == index ? lines[i].substr(start) : lines[i];
        const std::size_t close = rest.find('}');
        pieces.push_back(close == std::string::npos ? rest : rest.substr(0, close));
        // Without a "}" the description runs to the last line, and index ends there, so the caller
        // finds nothing more to parse.
        if (close != std::string::npos || i + 1 == lines.size()) {
            index = i;
            break;
        }
    }
    if (pieces.empty()) return {};
    pieces.front() = TrimBreaks(pieces.front());
    pieces.back() = TrimBreaks(pieces.back());
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
}

// A double brace opens a section header, not a description. The first test also covers npos, which
// callers pass for a line without text.
bool OpensSingleBrace(const std::string& text, std::size_t at) {
    return at < text.size() && text[at] == '{' && (at + 1 >= text.size() || text[at + 1] != '{');
}

// The index of the first line of the script and its description, when the script has one.
std::string DescriptionOf(const std::vector<std::string>& lines, std::size_t& next) {
    // Stays 0 when there is no description, so that parsing starts with the very first line and
    // loses no header.
    next = 0;
    std::size_t first = 0;
    while (first < lines.size() && lines[first].find_first_not_of(" \r\n\t") == std::string::npos) ++first;
    if (first == lines.size()) return {};
    const std::size_t at = lines[first].find_first_not_of(" \r\n");
    if (!OpensSingleBrace(lines[first], at)) return {};
    std::size_t index = first;
    std::string description = ReadBraced(lines, index, at + 1);
    // Goes on after the line with the "}", so nothing of the description is read as code.
    next = index + 1;
    return description;
}

} // namespace

namespace {

// Backtracking steps and nested backtracking points one match may take: a few milliseconds of work.
constexpr std::uint32_t kRegexMatchLimit = 1000000;
// Each limit ends the match with an error code of its own, which RegexSearch reports.
constexpr std::uint32_t kRegexDepthLimit = 10000;
// PCRE2 counts this limit in kibibytes: 20 * 1024 KiB is 20 MiB.
constexpr PCRE2_SIZE kRegexHeapLimitKiB = 20 * 1024;

using TRegexCode = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;
using TRegexMatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;
using TRegexContext = std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)>;

// Searches Name for Expression. The interpreter keeps its backtracking frames on the heap (no
// recursion per character) and stops at the limits above; an expression that needs more, or does not
// compile, matches nothing.
bool RegexSearch(const std::string& expression, const std::string& name) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // Names need not be valid UTF-8: with the invalid-UTF option a broken sequence matches
    // nothing, but the rest of the name is still searched. The last option makes "$" match at the
    // very end only, not before a final line break.
    const std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY;
    TRegexCode code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), options,
                                  &error, &errorOffset, nullptr),
                    &pcre2_code_free);
    if (!code) return false;
    TRegexMatchData match(pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
    TRegexContext context(pcre2_match_context_create(nullptr), &pcre2_match_context_free);
    if (!match || !context) return false;
    pcre2_set_match_limit(context.get(), kRegexMatchLimit);
    pcre2_set_depth_limit(context.get(), kRegexDepthLimit);
    pcre2_set_heap_limit(context.get(), kRegexHeapLimitKiB);
    // The search is not anchored: "wall" is found in "Outer wall 2", and a pattern for the whole
    // name needs "^" and "$".
    const int result = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0,
                                   match.get(), context.get());
    // Running into a limit is traced because the name might have matched with more steps; an
    // ordinary mismatch is also a negative result, but stays silent.
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT)
        AddTraceLine("CAD import: the pattern \"regex:" + expression +
                         "\" needs too many steps to decide on a name; it is taken as not matching.",
                     true);
    return result >= 0;
}

} // namespace

// The prefix "regex:" is recognised in any case, and the rest of the pattern is searched for.
// Without it the pattern must equal the name exactly, so "Walls" does not match "walls".
bool CisPatternMatches(const std::string& pattern, const std::string& name) {
    if (pattern.size() >= 6 && SameAscii(pattern.substr(0, 6), "regex:")) {
        // Applies to expressions only; a plain pattern is still compared with a name of any
        // length.
        if (name.size() > kCisMaxNameLength) {
            AddTraceLine("CAD import: a name of " + std::to_string(name.size()) + " characters is longer than " +
                             std::to_string(kCisMaxNameLength) + "; no \"regex:\" pattern is tried on it.",
                         true);
            return false;
        }
        return RegexSearch(pattern.substr(6), name);
    }
    return pattern == name;
}

// When the file cannot be opened, the parts of an earlier parse stay; they are cleared only once
// lines are there to be parsed.
std::int32_t TCIS::Parse() {
    std::ifstream file(ResolvePath(FileName), std::ios::binary);
    if (!file) return kCisCannotOpen;
    return ParseLines(SplitLines(file));
}

std::int32_t TCIS::ParseText(const std::string& text) {
    std::istringstream in(text);
    return ParseLines(SplitLines(in));
}

// Works line by line with one open part, which is stored when the next section header or the end
// of the script is reached. An error returns at once and leaves the parts stored so far, so a
// caller has to discard the script unless the result is kCisOk.
std::int32_t TCIS::ParseLines(const std::vector<std::string>& lines) {
    Parts.clear();
    SpecialParts.clear();
    std::size_t index = 0;
    Description = DescriptionOf(lines, index);
    // In state None, before the first section header, code lines are dropped.
    enum class TCurrent { None, Part, Special } current = TCurrent::None;
    // A special part gathers sub-sections as a layer or block part does, and keeps only its first.
    TCIScriptPart part;
    bool awaitingDescription = false;
    // Scripts.front() and back() are valid because each section header starts its part with one
    // sub-section.
    auto store = [&] {
        if (current == TCurrent::Part) Parts.push_back(part);
        if (current == TCurrent::Special) SpecialParts.push_back({part.Pattern, part.Scripts.front().Code});
        current = TCurrent::None;
    };
    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        // A "{{" anywhere makes the line a header; text around the braces does not reach the code.
        const std::size_t open = line.find("{{");
        if (open != std::string::npos) {
            awaitingDescription = false;
            const std::size_t close = line.find("}}", open + 2);
            if (close == std::string::npos) return kCisNoClosingBraces;
            const std::string name = line.substr(open + 2, close - open - 2);
            if (name == "pre" || name == "post") {
                if (current == TCurrent::None) continue; // no part for it to belong to
                TCIScript& last = part.Scripts.back();
                if (last.Name == name) continue;
                // A sub-section still empty is renamed instead of kept: "{{post}}" right after
                // "{{layer:A}}" turns the initial "pre" into "post", while after some code it
                // opens a second entry. The push can move the entries, so last must not be used
                // after it.
                if (!last.Code.empty()) part.Scripts.push_back({});
                part.Scripts.back() = {"", name};
                continue;
            }
            // Tested before the colon is looked for, since the special names need none.
            bool isSpecial = false;
            for (const char* specialName : kCisSpecialNames) isSpecial = isSpecial || SameAscii(name, specialName);
            // Has to come before part is overwritten for the new section.
            store();
            if (isSpecial) {
                // The kind is only a filler here; store() takes just the name and the code of a
                // special part.
                part = {kCisLayer, name, "", {{"", ""}}};
                current = TCurrent::Special;
                continue;
            }
            // Only the first colon separates, so "layer:regex:^A" gives the kind "layer" and the
            // pattern "regex:^A".
            const std::size_t colon = name.find(':');
            if (colon == std::string::npos) return kCisNoColon;
            const std::string kind = name.substr(0, colon);
            if (!SameAscii(kind, "layer") && !SameAscii(kind, "block")) return kCisBadKind;
            // Code that follows the header without a sub-section of its own counts as "pre".
            part = {SameAscii(kind, "layer") ? kCisLayer : kCisBlock, name.substr(colon + 1), "", {{"", "pre"}}};
            current = TCurrent::Part;
            awaitingDescription = true;
            continue;
        }
        if (awaitingDescription) {
            // Only the line right after the header can open a description; a blank line there uses
            // up the chance, and a "{" further down is code.
            awaitingDescription = false;
            const std::size_t at = line.find_first_not_of("\r\n");
            if (OpensSingleBrace(line, at)) {
                // Moves index to the line with the "}", and the loop goes on with the one after
                // it.
                part.Description = ReadBraced(lines, index, at + 1);
                continue;
            }
        }
        // Lines are joined without a break: "a;" and "b;" become "a;b;".
        if (current != TCurrent::None) part.Scripts.back().Code += line;
    }
    // No header follows the last part, so it is stored here.
    store();
    return kCisOk;
}

// The first match wins, so a script has to put a special pattern before a general one such as
// "regex:.*". The result is -1 when none matches.
std::int32_t TCIS::FindPart(TCisKind kind, const std::string& name) const {
    for (std::size_t i = 0; i < Parts.size(); ++i)
        if (Parts[i].Kind == kind && CisPatternMatches(Parts[i].Pattern, name)) return static_cast<std::int32_t>(i);
    return -1;
}

TIndexList TCIS::GetPartIndices(TCisKind kind) const {
    TIndexList indices;
    for (std::size_t i = 0; i < Parts.size(); ++i)
        if (Parts[i].Kind == kind) indices.push_back(static_cast<std::int32_t>(i));
    return indices;
}

// Lists the layers first and then the blocks, each in drawing order, and leaves out elements that
// no part matches; so every entry has a valid part index.
TCadConversions TCIS::BuildConversions(kelvacad::IDxf* dxf) const {
    TCadConversions conversions;
    for (std::int32_t i = 0; i < dxf->GetLayerCount(); ++i) {
        kelvacad::IDxfLayer* layer = nullptr;
        dxf->GetLayer(i, layer);
        if (!layer) continue;
        const std::int32_t part = FindPart(kCisLayer, TextOf(layer, &kelvacad::IDxfLayer::GetName));
        if (part >= 0) conversions.push_back({kCisLayer, i, part});
    }
    for (std::int32_t i = 0; i < dxf->GetBlockCount(); ++i) {
        kelvacad::IDxfBlock* block = nullptr;
        dxf->GetBlock(i, block);
        if (!block) continue;
        const std::int32_t part = FindPart(kCisBlock, TextOf(block, &kelvacad::IDxfBlock::GetName));
        if (part >= 0) conversions.push_back({kCisBlock, i, part});
    }
    return conversions;
}

// An index out of range, such as -1, and a missing sub-section both give an empty text. If a part
// repeats a name, as in pre, post, pre, the first one is returned.
std::string TCIS::GetPartCode(std::int32_t part, const std::string& subSection) const {
    if (part < 0 || part >= static_cast<std::int32_t>(Parts.size())) return {};
    for (const TCIScript& script : Parts[part].Scripts)
        if (script.Name == subSection) return script.Code;
    return {};
}

// A file that cannot be read gives the same empty text as a script without a description.
std::string ReadCisDescription(const std::string& fileName) {
    std::vector<std::string> lines;
    if (!ReadLines(fileName, lines)) return {};
    std::size_t next = 0;
    return DescriptionOf(lines, next);
}

// Relies on the error codes being consecutive and in the order of the language texts; a code
// outside the range gives an empty text.
std::string CisErrorText(std::int32_t code) {
    return code >= kCisCannotOpen && code <= kCisBadKind ? GetLangText(8542 + code) : std::string();
}

} // namespace kq::cadimport
