#include "links/com/variant_type_texts.h"

namespace kq::links {

namespace {

struct TTypeText {
    int Number;
    const char* Text;
};

constexpr TTypeText kTypeTexts[] = {
    {0, "Empty"},
    {1, "NULL"},
    {2, "Integer"},
    {3, "Long"},
    {4, "Single"},
    {5, "Double"},
    {6, "Currency"},
    {7, "Date"},
    {8, "String"},
    {9, "IDispatch"},
    {10, "Error"},
    {11, "Boolean"},
    {12, "Variant"},
    {13, "Unknown"},
    {14, "Decimal"},
    {16, "Char"},
    {17, "Char"},
    {18, "Unsigned Short"},
    {19, "Unsigned Long"},
    {20, "Signed 64-bit Int"},
    {21, "Unsigned 64-bit Int"},
    {22, "Signed Machine Int"},
    {23, "Unsigned Machine Int"},
    {26, "Pointer Type"},
    {27, "use VT_ARRAY in VARIANT"},
    {28, "C style array"},
    {29, "User Defined Type"},
    {30, "Null Terminated String"},
    {31, "Wide Null Terminated String"},
    {64, "FILETIME"},
    {65, "Length Prefixed Bytes"},
    {66, "Name of the stream follows"},
    {67, "Name of the storage follows"},
    {68, "Stream contains an object"},
    {69, "Storage contains an object"},
    {70, "Blob contains an object"},
    {71, "Clipboard Format"},
    {72, "A Class ID"},
};

struct TSignatureType {
    char Code;
    int Number;
};

// The basic D-Bus types; arrays are 27, structures 29, anything else 13.
constexpr TSignatureType kSignatureTypes[] = {
    {'y', 17}, {'b', 11}, {'n', 2},  {'q', 18}, {'i', 3}, {'u', 19}, {'x', 20}, {'t', 21},
    {'d', 5},  {'s', 8},  {'o', 9},  {'g', 8},  {'v', 12}, {'h', 23}, {'a', 27}, {'(', 29},
};

} // namespace

std::string VariantTypeText(int number) {
    for (const TTypeText& entry : kTypeTexts)
        if (entry.Number == number) return entry.Text;
    return "";
}

int VariantTypeOfSignature(const std::string& signature) {
    if (signature.empty()) return 24;
    for (const TSignatureType& entry : kSignatureTypes)
        if (entry.Code == signature.front()) return entry.Number;
    return 13;
}

} // namespace kq::links
