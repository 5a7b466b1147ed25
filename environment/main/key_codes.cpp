/*
 * Turns a parsed shortcut into a Qt key sequence by translating its virtual key and gathering its
 * modifiers.
 */
#include "environment/main/key_codes.h"

#include "platform/key_codes.h"

namespace kq {

QKeySequence KeySequenceOf(const TShortCut& shortCut) {
    const int key = QtKeyOfVirtualKey(shortCut.Key);
    // Modifiers without a key make no shortcut.
    if (key == 0) return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut.Shift) modifiers |= Qt::ShiftModifier;
    if (shortCut.Ctrl) modifiers |= Qt::ControlModifier;
    if (shortCut.Alt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

} // namespace kq
