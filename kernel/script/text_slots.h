#pragma once
// Script text built by the program with outside texts in it: each text goes in as a slot (a text
// constant of a marker and its number) and takes the slot's place only after compiling, so that no
// outside text can become script text.

#include <string>
#include <string_view>
#include <vector>

#include "kernel/script/script_node.h"

namespace kq {

// The text constant of slot Index, brackets included.
std::string TextSlot(int index);
// Puts Values[n] into every text constant of Tree that is slot n.
void FillTextSlots(TScriptNode* tree, const std::vector<std::string>& values);
// Text with every slot n below the size of Values written as the text constant of Values[n]: what a
// report quotes of a statement with slots.
std::string ShowTextSlots(std::string_view text, const std::vector<std::string>& values);
// Runs Script, whose slots stand for Values, as gInterpreter's ExecuteText does; a report about the
// statement quotes the values where the slots stand.
long double ExecuteWithTextSlots(const std::string& script, std::string& resultText,
                                 const std::vector<std::string>& values);

} // namespace kq
