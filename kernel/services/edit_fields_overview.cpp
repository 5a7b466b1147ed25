/*
 * Prepares the display texts of an edit-field definition and the sorted order of a list of them.
 * Sorting yields 1-based definition numbers and leaves the definitions where they are, so a chosen
 * line leads straight back to its definition.
 */
#include "kernel/services/edit_fields_overview.h"

#include <algorithm>
#include <numeric>

#include <strings.h>

#include "kernel/base/number_text.h"

namespace kq {

std::string EditFieldTypeName(int type) {
    static const char* const kNames[] = {"CheckBox", "Text",          "ScrollBar", "ListBox",   "Memo",  "Value",
                                         "Icon",     "Syntax",        "Button",    "ListBoxEdit", "ListBoxSyntax",
                                         "SmartList", "Color",        "Label",     "Script",    "Password"};
    // Type 1 is the first name and 16 the last, so the table must follow the order of
    // TEditFieldKind.
    return type >= 1 && type <= 16 ? kNames[type - 1] : "Unknown";
}

TEditFieldDetails DescribeEditField(const TEfi& definition) {
    // Every member is a string, so a swapped pair would still compile: keep the order of
    // TEditFieldDetails.
    return {definition.Caption,
            definition.ReadCode,
            definition.WriteCode,
            FormatTwoDigits(definition.Minimum),
            FormatTwoDigits(definition.Maximum),
            EditFieldTypeName(definition.Type),
            std::to_string(definition.Decimals),
            definition.Hint};
}

std::vector<int> EditFieldsByName(const std::vector<TEfi>& definitions) {
    std::vector<int> order(definitions.size());
    std::iota(order.begin(), order.end(), 1);
    // Alphabetical whatever the case, as names are looked up: "beta" stands before "Zeta".
    std::stable_sort(order.begin(), order.end(), [&definitions](int a, int b) {
        return strcasecmp(definitions[static_cast<std::size_t>(a - 1)].Name.c_str(),
                          definitions[static_cast<std::size_t>(b - 1)].Name.c_str()) < 0;
    });
    return order;
}

} // namespace kq
