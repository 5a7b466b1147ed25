#pragma once

// The core's texts are UTF-8 std::string; the windows convert them at the Qt boundary with these.

#include "kernel/base/lang_texts.h"

#include <QString>

#include <string>

namespace kq {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string S(const QString& text) {
    return text.toStdString();
}

// Language text Number of the catalogue, for a window.
inline QString Lang(int number) {
    return Q(GetLangText(number));
}

} // namespace kq
