/*
 * Translates key numbers both ways: letters, digits and function keys by range, the rest through
 * one table searched from either side. Both searches take the first row that matches, so the order
 * of the rows decides wherever a number stands twice. A number need not survive the way there and
 * back: 0x6D gives Qt::Key_Minus, which gives 0xBD.
 */
#include "platform/key_codes.h"

#include <Qt>

namespace kq {

namespace {

struct TKeyRow {
    int Qt;
    int Virtual;
};

// Keys whose numbers differ; letters and digits are the same on both sides, F1 to F24 run on.
constexpr TKeyRow kKeyRows[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},       {Qt::Key_Enter, 0x0D},       {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},      {Qt::Key_Alt, 0x12},         {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},     {Qt::Key_Escape, 0x1B},      {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},       {Qt::Key_PageDown, 0x22},    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},         {Qt::Key_Left, 0x25},        {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},        {Qt::Key_Down, 0x28},        {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, 0x2E},      {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},   {Qt::Key_Semicolon, 0xBA},   {Qt::Key_Equal, 0xBB},
    {Qt::Key_Comma, 0xBC},        {Qt::Key_Minus, 0xBD},       {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},        {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},  {Qt::Key_Menu, 0x5D},
    // The number pad's operators; a Qt key found above keeps its main-keyboard number.
    {Qt::Key_Asterisk, 0x6A},     {Qt::Key_Plus, 0x6B},        {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},       {Qt::Key_Slash, 0x6F},
};

constexpr int kNumPad0 = 0x60, kNumPad9 = 0x69;

} // namespace

int VirtualKeyOfQtKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    for (const TKeyRow& row : kKeyRows)
        if (row.Qt == qtKey) return row.Virtual;
    return 0;
}

// Of two rows with one number the first wins: 0x09 becomes Qt::Key_Tab rather than Key_Backtab,
// and 0x0D Key_Return rather than Key_Enter.
int QtKeyOfVirtualKey(int virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return Qt::Key_F1 + (virtualKey - 0x70);
    // Number pad digits become the plain digit keys: 0x61 gives Qt::Key_1, which goes back as
    // 0x31. Letters must arrive in upper case, since 'a' is 0x61 too.
    if (virtualKey >= kNumPad0 && virtualKey <= kNumPad9) return Qt::Key_0 + (virtualKey - kNumPad0);
    for (const TKeyRow& row : kKeyRows)
        if (row.Virtual == virtualKey) return row.Qt;
    return 0;
}

} // namespace kq
