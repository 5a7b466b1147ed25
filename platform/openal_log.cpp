#include "platform/openal_log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kq {

namespace {

struct TOpenALLogFile {
    int Descriptor = -1; // the file in memory the library writes to; -1 while it writes elsewhere
    off_t ReadUpTo = 0;
    std::string Partial; // the start of a line the library has not ended yet
    bool Offered = false;
};

TOpenALLogFile& OpenALLogFile() {
    static TOpenALLogFile file;
    return file;
}

} // namespace

void StartOpenALWithOwnLog(const std::function<void()>& start) {
    TOpenALLogFile& log = OpenALLogFile();
    const char* users = std::getenv("ALSOFT_LOGFILE");
    const bool usersFile = users != nullptr && users[0] != '\0';
    if (log.Offered || usersFile) {
        start();
        return;
    }
    log.Offered = true;
    log.Descriptor = memfd_create("kq-openal-log", MFD_CLOEXEC);
    if (log.Descriptor < 0) {
        // Nowhere to take the notices: they are switched off rather than left on standard error.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        start();
        return;
    }
    const bool emptyName = users != nullptr;
    setenv("ALSOFT_LOGFILE", ("/proc/self/fd/" + std::to_string(log.Descriptor)).c_str(), 1);
    start();
    if (emptyName)
        setenv("ALSOFT_LOGFILE", "", 1);
    else
        unsetenv("ALSOFT_LOGFILE");
}

void ReadOpenALLog(const std::function<void(const std::string& line)>& line) {
    TOpenALLogFile& log = OpenALLogFile();
    if (log.Descriptor < 0) return;
    std::fflush(nullptr); // the library writes through a buffered stream of this process
    char buffer[4096];
    ssize_t got = 0;
    while ((got = pread(log.Descriptor, buffer, sizeof buffer, log.ReadUpTo)) > 0) {
        log.ReadUpTo += got;
        log.Partial.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t begin = 0;
    for (std::size_t end = log.Partial.find('\n'); end != std::string::npos; end = log.Partial.find('\n', begin)) {
        line(log.Partial.substr(begin, end - begin));
        begin = end + 1;
    }
    log.Partial.erase(0, begin);
}

} // namespace kq
