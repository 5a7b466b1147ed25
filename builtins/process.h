#pragma once
// Built-ins that reach outside the model: Exec starts a program or opens a document, Signal works on
// named event objects shared with other programs, ExcelRef builds a spreadsheet cell reference.
//
// Programs are started directly with an argument vector, never through a shell: a command text is split
// into words by SplitCommandLine, so nothing in it is taken as a redirection, pipe or variable.

#include <string>
#include <vector>

#include "builtins/function_table.h"

namespace kq {

void RegisterProcessBuiltins(TFunctionTable& table);

// Splits a command text into words by the rule of Windows command lines. Blanks and tabs separate
// words outside double quotes; a double quote starts or ends a quoted stretch, in which blanks and tabs
// belong to the word. Backslashes stand for themselves unless a double quote follows them: then 2n
// backslashes give n backslashes and the quote starts or ends a quoted stretch, 2n + 1 backslashes give
// n backslashes and a literal double quote. "" is an empty word. Nothing else is special.
std::vector<std::string> SplitCommandLine(const std::string& text);

// Starts the program Arguments[0] with the argument vector Arguments, in WorkFolder (the current folder
// when empty), without waiting for it. A program named without a folder is looked for on the PATH. False
// when it cannot be started.
bool StartProgram(const std::vector<std::string>& arguments, const std::string& workFolder);

// Closes the event objects of Signal and removes the names of the named ones from the system (at the
// end of the program): an event does not stay signalled for the next program.
void ReleaseEventObjects();

// The name of the operating system's semaphore that stands for the event object Name.
std::string EventObjectName(const std::string& name);

} // namespace kq
