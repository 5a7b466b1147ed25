#pragma once
// Script text built by the program with outside texts in it: each text goes in as a slot (a text
// constant of a marker and its number) and takes the slot's place only after compiling, so that no
// outside text can become script text.

#include <string>
#include <vector>

#include "kernel/script/script_node.h"

namespace kq {

// The text constant of slot Index, brackets included.
std::string TextSlot(int index);
// Puts Values[n] into every text constant of Tree that is slot n.
void FillTextSlots(TScriptNode* tree, const std::vector<std::string>& values);

} // namespace kq
