/*
 * Turns a virtual-key number into a Qt key: digits, letters, function keys and number-pad digits
 * by arithmetic on their ranges, the rest by a search of a table. A shortcut is then built from
 * that key and its three modifier flags, and comes out empty when the key is unknown, whatever
 * modifiers are set.
 */
#include "environment/key_codes.h"

namespace kq {

namespace {

struct TKeyRow {
    int VirtualKey;
    Qt::Key Key;
};

constexpr TKeyRow kKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return}, {0x10, Qt::Key_Shift},
    {0x11, Qt::Key_Control},   {0x12, Qt::Key_Alt},    {0x13, Qt::Key_Pause},  {0x14, Qt::Key_CapsLock},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},  {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},   {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},   {0x2C, Qt::Key_Print},  {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},    {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus}, {0x6D, Qt::Key_Minus},
    {0x6E, Qt::Key_Period},    {0x6F, Qt::Key_Slash},  {0x90, Qt::Key_NumLock}, {0x91, Qt::Key_ScrollLock},
};

constexpr int kF1 = 0x70, kF24 = 0x87;
constexpr int kNumPad0 = 0x60, kNumPad9 = 0x69;

} // namespace

Qt::Key QtKeyOfVirtualKey(int virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return static_cast<Qt::Key>(virtualKey); // Qt's letters and digits share the numbers
    // F5 is 0x74, four past kF1, so it becomes Qt::Key_F1 + 4; Qt numbers these keys without gaps.
    if (virtualKey >= kF1 && virtualKey <= kF24) return static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - kF1));
    // The pad's digits become plain digit keys without Qt's keypad modifier: 0x65 gives Qt::Key_5,
    // just as '5' does.
    if (virtualKey >= kNumPad0 && virtualKey <= kNumPad9)
        return static_cast<Qt::Key>(Qt::Key_0 + (virtualKey - kNumPad0));
    for (const TKeyRow& row : kKeys)
        if (row.VirtualKey == virtualKey) return row.Key;
    return Qt::Key_unknown;
}

QKeySequence KeySequenceOf(const TShortCut& shortCut) {
    const Qt::Key key = QtKeyOfVirtualKey(shortCut.Key);
    if (key == Qt::Key_unknown) return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut.Shift) modifiers |= Qt::ShiftModifier;
    if (shortCut.Ctrl) modifiers |= Qt::ControlModifier;
    if (shortCut.Alt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

} // namespace kq
