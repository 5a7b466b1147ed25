#pragma once
// Where the statement that runs from a script file stands, so that the errors it reports while
// the file loads name the file and the place in it.

#include <cstdint>
#include <string>

namespace kq {

class TScriptTextWindow;

struct TFileSite {
    std::string FileName;
    // The text forms: the window the statements run from, which knows the running one's line.
    const TScriptTextWindow* Window = nullptr;
    // The binary form: the section being run ("" in a file without sections) and the number of
    // the statement in it, from 1.
    std::string Section;
    std::uint64_t Statement = 0;
};

// " (file F, line N)" for a text, " (file F, section S, statement N)" for the binary form.
std::string FileSiteText(const TFileSite& site);

} // namespace kq
