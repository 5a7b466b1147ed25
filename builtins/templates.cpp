/*
 * Expands text templates for scripts: the routines read their parameters from the call's node,
 * leave the expansion itself to the kernel's template functions and return 0 as their number.
 * ProcessTable also drives the interpreter's shared loop counter, so that parameter 2 is evaluated
 * afresh for each row.
 */
#include "builtins/templates.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/script/builtin_support.h"
#include "kernel/script/text_templates.h"

namespace kq {

namespace {

// What precedes each row that ProcessTable writes: a paragraph mark of rich text.
constexpr const char* kRowMark = "\\par ";

long double ProcessString(int, TScriptNode* node, std::string& result) {
    // A copy, because the expansion writes into result, which also serves as the buffer for
    // reading the parameter.
    const std::string templateText = Text(node, 1, result);
    ExpandTextTemplate(templateText, result);
    return 0;
}

// Count rows, each the template evaluated and expanded with the loop counter at its row number.
long double ProcessTable(int, TScriptNode* node, std::string& result) {
    TInterpreter& interpreter = *gInterpreter;
    interpreter.SavedLoopCounter = interpreter.LoopCounter;
    std::int32_t count = 0;
    if (!CountParam(node, 1, result, count)) count = 0;
    std::string rows;
    std::string templateText;
    // 64 bits wide, so that ++row cannot overflow when count is 2147483647.
    for (std::int64_t row = 1; row <= count; ++row) {
        interpreter.LoopCounter = static_cast<std::int32_t>(row);
        Text(node, 2, templateText);
        std::string expansion;
        ExpandTextTemplate(templateText, expansion);
        // Tested before appending; a size refused drops the rows already built, so no partial
        // table is returned.
        if (!TextSizeFits(node, static_cast<long double>(rows.size() + std::string_view(kRowMark).size() + expansion.size()))) {
            rows.clear();
            break;
        }
        rows += kRowMark + expansion;
    }
    interpreter.LoopCounter = interpreter.SavedLoopCounter;
    result = rows;
    return 0;
}

long double ProcessDocument(int, TScriptNode* node, std::string& result) {
    // Copied before parameter 2 is read through the same buffer.
    const std::string input = Text(node, 1, result);
    const std::string output = Text(node, 2, result);
    ExpandTemplateFile(input, output);
    return 0;
}

const TFunctionTableRow kTemplateRoutines[] = {
    {285, ProcessDocument},
    {600, ProcessString},
    {601, ProcessTable},
};

} // namespace

void RegisterTemplateBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kTemplateRoutines);
}

} // namespace kq
