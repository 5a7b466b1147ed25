#pragma once
// Item record texts written readably: "|" stands for the separator character (code 1), in texts and
// in the script that makes them.

#include <string>

#include "guibuilder/core/instances/item_records.h"

namespace kq::gui {

inline std::string Sep(std::string text) {
    for (char& c : text)
        if (c == '|') c = kRecordSeparator;
    return text;
}

// Script that makes the text with "|" standing for the separator character (Concat joins two texts
// at least: an empty one goes first).
inline std::string SepScript(const std::string& text) {
    std::string script = "Concat([], [";
    for (char c : text)
        script += c == '|' ? std::string("], Char(1), [") : std::string(1, c);
    return script + "])";
}

} // namespace kq::gui
