#pragma once
// Shortcut texts, whose keys are Windows virtual-key numbers, as Qt key sequences.

#include <QKeySequence>

#include "kernel/documents/shortcut_text.h"

namespace kq {

// The key sequence of a parsed shortcut; empty when its key has no Qt key.
QKeySequence KeySequenceOf(const TShortCut& shortCut);

} // namespace kq
