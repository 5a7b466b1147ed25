#pragma once
// Password edits of the GUI builder mask with "*", one a character, whatever the style's own mask.

#include <QLineEdit>

namespace kq::gui {

// Edit masks with "*" while its echo mode is Password.
inline void MaskWithStars(QLineEdit& edit) {
    edit.setStyleSheet("lineedit-password-character: 42");
}

} // namespace kq::gui
