#pragma once
// The getters and setters of the properties whose value is more than a stored value: clamped
// numbers, 1-based indexes, properties only some kinds have, the number texts of the view panels
// and the item texts of menus, tree views and status bars. They act on live controls, so the table
// lies with them (instances/property_access.cpp); the kinds' table takes its entries from here.

#include <span>

#include "guibuilder/core/kinds/control_kinds.h"

namespace kq::gui {

struct TPropertyAccess {
    int Id;
    TGetter Getter; // none: the stored value
    TSetter Setter; // none: stores the value
};

std::span<const TPropertyAccess> PropertyAccessTable();

} // namespace kq::gui
