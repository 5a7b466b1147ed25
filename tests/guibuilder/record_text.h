#pragma once
// Item record texts written readably: "|" stands for the separator character (code 1).

#include <string>

#include "guibuilder/core/instances/item_records.h"

namespace kq::gui {

inline std::string Sep(std::string text) {
    for (char& c : text)
        if (c == '|') c = kRecordSeparator;
    return text;
}

} // namespace kq::gui
