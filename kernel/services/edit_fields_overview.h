#pragma once
// What the "Edit Fields Overview" window shows: the definitions' names in sorted order and the
// details of the one selected.

#include <string>
#include <vector>

#include "kernel/services/guibuilder_services.h"

namespace kq {

// "CheckBox" ... "Password" by field type number, "Unknown" for any other.
std::string EditFieldTypeName(int type);

struct TEditFieldDetails {
    std::string Caption, Read, Write, Minimum, Maximum, Type, Decimals, Info;
};

TEditFieldDetails DescribeEditField(const TEfi& definition);

// The 1-based definition numbers ordered by name, as the overview's sorted list shows them.
std::vector<int> EditFieldsByName(const std::vector<TEfi>& definitions);

} // namespace kq
