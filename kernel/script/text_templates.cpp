#include "kernel/script/text_templates.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/files/binary_filer.h"
#include "kernel/files/compression.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/paths.h"

namespace kq {

namespace {

// The value of one block ".[" code "]." as template output. A block shorter than its two markers
// (".[" closed at once by the "]." it overlaps, as in "].[") has no code: the empty command runs.
std::string BlockValue(const std::string& block) {
    std::string text;
    const std::string code = block.size() > 4 ? block.substr(2, block.size() - 4) : std::string();
    const long double value = gInterpreter->ExecuteCommand(code, text);
    return text.empty() ? FormatShortest(value) : text;
}

// The scan over Padded (the text with two blanks on each side), which looks one position past the
// text's end so that a block closed by its last two characters is expanded too.
std::string ExpandPadded(const std::string& padded) {
    const std::size_t end = padded.size() - 2; // the first trailing blank
    std::string output;
    std::string block;
    int depth = 0;
    bool collecting = false;
    for (std::size_t i = 2; i <= end; ++i) {
        if (padded[i] == '.' && padded[i + 1] == '[') {
            collecting = true;
            ++depth;
        }
        if (padded[i - 2] == ']' && padded[i - 1] == '.' && --depth == 0) {
            collecting = false;
            output += BlockValue(block);
            block.clear();
        }
        if (i < end) (collecting ? block : output) += padded[i];
    }
    return output;
}

// An output that cannot be written is reported with the output's name: the template's name alone
// (text 3527) would send the modeller to a file that is not at fault.
constexpr int kTextCannotWriteDocument = 3530;

} // namespace

void ExpandTextTemplate(const std::string& text, std::string& result) {
    const std::string padded = "  " + text + "  ";
    try {
        result = ExpandPadded(padded);
    } catch (const std::exception&) {
        gInterpreter->ReportError(GetLangText(3526) + padded);
    }
}

void ExpandTemplateFile(const std::string& inputFile, const std::string& outputFile) {
    const std::string input = ResolvePath(inputFile);
    std::error_code error;
    if (!std::filesystem::is_regular_file(input, error)) return;
    std::string expanded;
    try {
        ExpandTextTemplate(ReadFileText(input, true), expanded);
    } catch (const std::exception&) {
        gInterpreter->ReportError(GetLangText(3527) + " " + inputFile);
        return;
    }
    // A failed write names the output file (3530), not the template, which was read and expanded.
    if (!ReplaceFileWith(ResolvePath(outputFile), expanded + "\r\n"))
        gInterpreter->ReportError(LangTextWith(kTextCannotWriteDocument, {outputFile + " (" + SystemErrorText(errno) + ")"}));
}

} // namespace kq
