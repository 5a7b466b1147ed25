#pragma once
// OpenAL Soft writes its notices to standard error, or to the file that ALSOFT_LOGFILE names when
// the library starts. Unless the user named a file, the program names one of its own, held in
// memory, and hands each line the library wrote to the program's trace.

#include <functional>
#include <string>

namespace kq {

// Names the program's own log file to the library while Start runs the library's first call (the
// library reads the name then, once per process); the user's ALSOFT_LOGFILE is left as it is. The
// name is taken back afterwards, so that programs started later do not inherit it.
void StartOpenALWithOwnLog(const std::function<void()>& start);

// Hands every whole line the library wrote since the last call to Line, without its end of line.
void ReadOpenALLog(const std::function<void(const std::string& line)>& line);

} // namespace kq
