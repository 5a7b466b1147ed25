#pragma once
// Windows virtual-key numbers, as settings, files and shortcut texts keep them, turned into Qt keys.

#include <QKeySequence>

#include "kernel/shortcut_text.h"

namespace kq {

// Qt::Key_unknown for a number the table does not hold.
Qt::Key QtKeyOfVirtualKey(int virtualKey);

// The key sequence of a parsed shortcut; empty when its key has no Qt key.
QKeySequence KeySequenceOf(const TShortCut& shortCut);

} // namespace kq
