#include "builtins/text_convert.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "kernel/base/general_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"

namespace kq {

namespace {

// The marker that opens every value of a parameter-list text and closes the list.
constexpr const char* kParMarker = ">SP";

// The decimals are evaluated before the width.
long double String(int, TScriptNode* node, std::string& result) {
    const long double value = Num(node, 1, result);
    const long double decimals = Num(node, 3, result);
    const long double width = Num(node, 2, result);
    result.clear();
    if (!TextSizeFits(node, std::fabs(decimals)) || !TextSizeFits(node, std::fabs(width))) return 0;
    result = FormatFloatWP(RoundToInt(width), static_cast<int>(RoundToInt(decimals)), value);
    return 0;
}

// ValueToString and AutoString.
long double ValueToString(int, TScriptNode* node, std::string& result) {
    result = FormatShortest(Num(node, 1, result));
    return 0;
}

long double Value(int, TScriptNode* node, std::string& result) {
    long double value = 0;
    ReadValue(Text(node, 1, result), value);
    return value;
}

long double IsNumeric(int, TScriptNode* node, std::string& result) {
    long double value = 0;
    return ReadValue(Text(node, 1, result), value) ? 1 : 0;
}

long double ParString(int paramCount, TScriptNode* node, std::string& result) {
    std::string value;
    result.clear();
    for (int index = 1; index <= paramCount; ++index)
        result += kParMarker + std::to_string(index) + ">" + ValueText(node, index, value);
    result += kParMarker;
    return 0;
}

long double StringPar(int, TScriptNode* node, std::string& result) {
    const std::string list = Text(node, 1, result);
    result = GetStringPar(list, Int(node, 2, result));
    return 0;
}

// The first four bytes of Text, least significant first, zero bytes where the text is shorter.
std::int32_t UnpackInt(const std::string& text) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

std::string PackInt(std::uint32_t bits) {
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        text[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return text;
}

// A text parameter gives the number its first four bytes pack and stays the call's text; a number
// (rounded as integer parameters are) gives its four bytes as the text and the number 0.
long double IntPacking(int, TScriptNode* node, std::string& result) {
    result.clear();
    const long double value = Num(node, 1, result);
    if (!result.empty()) return UnpackInt(result);
    result = PackInt(static_cast<std::uint32_t>(static_cast<std::uint64_t>(RoundToInt(value))));
    return 0;
}

long double ColToHex(int, TScriptNode* node, std::string& result) {
    result = ColorToHex(Int(node, 1, result));
    return 0;
}

const TFunctionTableRow kTextConversionRoutines[] = {
    {20, String},
    {86, Value},
    {546, ValueToString}, // AutoString
    {628, ColToHex},
    {653, ParString},
    {654, StringPar},
    {907, ValueToString},
    {1081, IsNumeric},
    {1286, IntPacking},
};

} // namespace

void RegisterTextConversionBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kTextConversionRoutines);
}

} // namespace kq
