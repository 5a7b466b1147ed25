/*
 * Answers the questions of a script editor about words by querying the interpreter's functions,
 * constants, categories and variables. Nothing is cached: each list is built anew from the
 * interpreter passed in, so it reflects the state at the time of the call. Functions pass a shared
 * visibility test before they are offered as words, and the call form shown for a function is
 * derived from its parameter counts. Function ids run from 1 to FunctionCount inclusive, whereas
 * constants are indexed from 0.
 */
#include "kernel/authoring/code_completion.h"

#include <algorithm>

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"

namespace kq {

namespace {

constexpr int kMaxListedOptionalParams = 10;
constexpr const char* kNoDescription = "Press F1 for Help";

// Folds only the letters A to Z, independent of the locale; other bytes compare by their char
// value. It must remain a strict ordering, since the sorts below depend on it.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) < lower(y);
    });
}

bool IsVisible(const TInterpreter& interpreter, int id) {
    const TSyntax* syntax = interpreter.Syntax(id);
    return syntax != nullptr && syntax->Visible && !interpreter.FunctionName(id).empty();
}

// Parameters(1, 3) gives "e1,e2,e3"; a range whose end lies before its start gives an empty text,
// which SyntaxSkeleton relies on when there are no required or no optional parameters.
std::string Parameters(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += (i > from ? ",e" : "e") + std::to_string(i);
    return text;
}

// A category index outside the list yields an empty name instead of an access beyond the vector.
std::string ConstantCategory(const TInterpreter& interpreter, const TConstant& constant) {
    const auto& categories = interpreter.Categories();
    return constant.CategoryIndex >= 0 && constant.CategoryIndex < static_cast<int>(categories.size())
               ? categories[constant.CategoryIndex]
               : std::string();
}

} // namespace

std::vector<std::string> CollectCompletionWords(const TInterpreter* interpreter, std::string_view prefix) {
    std::vector<std::string> words;
    if (interpreter == nullptr) return words;
    for (int id = 1; id <= interpreter->FunctionCount(); ++id) {
        const std::string name = interpreter->FunctionName(id);
        if (IsVisible(*interpreter, id) && StartsWithIgnoringCase(name, prefix)) words.push_back(name);
    }
    // Sorting comes before the variables are appended, so that they stay behind the functions and
    // keep their own order.
    std::stable_sort(words.begin(), words.end(), LessIgnoringCase);
    for (const auto& variable : interpreter->Variables)
        if (StartsWithIgnoringCase(variable->Name, prefix)) words.push_back(variable->Name);
    return words;
}

// Braces enclose what may be left out. Counts 2 and 4 give "Name(e1,e2{,e3,e4})"; counts 0 and 2
// give "Name{(e1,e2)}", where the parentheses are optional too; counts 2 and 2 give "Name(e1,e2)".
std::string SyntaxSkeleton(const std::string& name, int minParams, int maxParams) {
    if (minParams == 0 && maxParams == 0) return name;
    std::string text = name + (minParams > 0 ? "(" : "{(");
    text += Parameters(1, minParams);
    if (maxParams != minParams && minParams > 0) text += "{,";
    // More than ten optional parameters are shortened to a range: counts 1 and 12 give
    // "Name(e1{,e2...e12})".
    if (maxParams - minParams > kMaxListedOptionalParams)
        text += "e" + std::to_string(minParams + 1) + "...e" + std::to_string(maxParams);
    else
        text += Parameters(minParams + 1, maxParams);
    return text + (minParams == 0 ? ")}" : minParams == maxParams ? ")" : "})");
}

std::string HelpTopicOfWord(const std::string& word) {
    static const std::pair<const char*, const char*> kTopics[] = {
        {":=", "EqualsWith"}, {"<=", "SMALLEROREQUALTO"}, {"+", "Add"},          {"-", "Minus"},
        {"*", "Multiply"},    {"/", "DivideBy"},          {"|", "IsOr"},         {"&", "IsAnd"},
        {"<", "ISSMALLERTHAN"}, {"<>", "ISUNEQUALTO"},    {"=", "ISEQUALTO"},    {">", "ISHIGHERTHAN"},
        {">=", "ISHIGHEROREQUALTO"},
    };
    for (const auto& [operatorWord, topic] : kTopics)
        if (word == operatorWord) return topic;
    // A word that is not one of the listed operators is its own topic.
    return word;
}

std::vector<std::string> OverviewCategories(const TInterpreter& interpreter) {
    std::vector<std::string> result;
    for (const std::string& category : interpreter.Categories()) {
        bool used = false;
        // The search through the functions ends at the first visible one of the category, as one
        // is enough to list it.
        for (int id = 1; id <= interpreter.FunctionCount() && !used; ++id)
            used = IsVisible(interpreter, id) && NamesEqualIgnoringCase(interpreter.FunctionCategory(id), category);
        for (const TConstant& constant : interpreter.Constants())
            used = used || NamesEqualIgnoringCase(ConstantCategory(interpreter, constant), category);
        if (used) result.push_back(category);
    }
    return result;
}

std::vector<std::string> OverviewCreators(const TInterpreter& interpreter) {
    std::vector<std::string> result;
    for (int id = 1; id <= interpreter.FunctionCount(); ++id) {
        const std::string owner = interpreter.FunctionOwner(id);
        // Owners are compared with case, and a function without an owner adds no entry. Visibility
        // plays no part here.
        if (!owner.empty() && std::find(result.begin(), result.end(), owner) == result.end()) result.push_back(owner);
    }
    return result;
}

std::vector<std::string> OverviewWords(const TInterpreter& interpreter, const std::string& category,
                                       const std::string& creator, const std::string& prefix) {
    std::vector<std::string> words;
    for (int id = 1; id <= interpreter.FunctionCount(); ++id) {
        if (!IsVisible(interpreter, id)) continue;
        if (!category.empty() && !NamesEqualIgnoringCase(interpreter.FunctionCategory(id), category)) continue;
        if (!creator.empty() && interpreter.FunctionOwner(id) != creator) continue;
        const std::string name = interpreter.FunctionName(id);
        if (StartsWithIgnoringCase(name, prefix)) words.push_back(name);
    }
    for (const TConstant& constant : interpreter.Constants())
        if (!category.empty() && NamesEqualIgnoringCase(ConstantCategory(interpreter, constant), category))
            words.push_back(constant.Name);
    // Here the sort follows the constants, so functions and constants form one alphabetical list,
    // unlike in CollectCompletionWords.
    std::stable_sort(words.begin(), words.end(), LessIgnoringCase);
    return words;
}

// Matches the word exactly, including case, and looks among the functions first; a constant of the
// same name is used only when no function matched. For an unknown word the result keeps Found
// false and Index -1, with just Word filled in.
TWordDetails DescribeWord(const TInterpreter& interpreter, const std::string& word) {
    TWordDetails details;
    details.Word = word;
    for (int id = 1; id <= interpreter.FunctionCount(); ++id) {
        if (interpreter.FunctionName(id) != word) continue;
        const TSyntax& syntax = *interpreter.Syntax(id);
        details.Found = true;
        details.Index = id - 1;
        details.Description = syntax.HelpText;
        details.Category = interpreter.FunctionCategory(id);
        details.Settable = syntax.Settable;
        details.Syntax = SyntaxSkeleton(word, syntax.MinParams, syntax.MaxParams);
        details.Creator = interpreter.FunctionOwner(id);
        // The skeleton stands in for a missing example, so Syntax has to be set before this line.
        details.Example = syntax.SyntaxText.empty() ? details.Syntax : syntax.SyntaxText;
        break;
    }
    const auto& constants = interpreter.Constants();
    const auto constant = std::find_if(constants.begin(), constants.end(),
                                       [&word](const TConstant& c) { return c.Name == word; });
    if (!details.Found && constant != constants.end()) {
        details.Found = details.IsConstant = true;
        details.Index = static_cast<int>(constant - constants.begin());
        details.Description = constant->HelpText;
        details.Category = "Constants";
        details.Syntax = word;
        details.Creator = "Engine";
        details.Example = constant->SyntaxText;
    }
    // Limited to found words, so the description of an unknown word stays empty.
    if (details.Found && details.Description.empty()) details.Description = kNoDescription;
    return details;
}

int StepWordIndex(int index, int direction, int count) {
    if (count <= 0) return -1;
    // The remainder of a negative number is negative in C++, hence the second round: from index 0
    // of 5 words, a step of -1 gives -1, then 4. From index 4, a step of +1 gives 0.
    return ((index + direction) % count + count) % count;
}

} // namespace kq
