#include "builtins/process.h"

#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "kernel/base/program_folder.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences.h"

extern char** environ;

namespace kq {

namespace {

// Signal's time-out that never ends.
constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

// Started programs not yet known to have ended; collected at the next start so none is left a zombie.
std::vector<pid_t> gStartedPrograms;

void ReapStartedPrograms() {
    std::erase_if(gStartedPrograms, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool HasFolder(const std::string& name) {
    return name.find_first_of("/\\") != std::string::npos;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program file that Name stands for: a name without a folder on the PATH, else the file itself;
// empty when Name is no executable file.
std::string ExecutableOf(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!HasFolder(name) && path != nullptr) {
        const std::string folders = path;
        for (std::size_t start = 0; start <= folders.size();) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::string folder = end > start ? folders.substr(start, end - start) : ".";
            if (IsExecutableFile(folder + "/" + name)) return folder + "/" + name;
            start = end + 1;
        }
    }
    const std::string file = ResolvePath(name);
    return IsExecutableFile(file) ? file : std::string();
}

// The shell's "open": a program is started with Parameters as its command line; anything else is
// handed to the desktop to open with its default program.
bool OpenWithDefaultAction(const std::string& target, const std::string& parameters) {
    const std::string program = ExecutableOf(target);
    if (program.empty()) {
        const std::string file = ResolvePath(target);
        return Environment().OpenDocument(std::filesystem::exists(file) ? file : target, parameters,
                                          ProgramFolder());
    }
    std::vector<std::string> arguments{program};
    for (std::string& word : SplitCommandLine(parameters))
        arguments.push_back(std::move(word));
    return StartProgram(arguments, ProgramFolder());
}

// p2, the window mode, has no effect: the programs started here place their own windows.
long double Exec(int paramCount, TScriptNode* node, std::string& result) {
    const std::string target = Text(node, 1, result);
    Int(node, 2, result);
    if (paramCount == 2) {
        result.clear();
        const std::vector<std::string> words = SplitCommandLine(target);
        return !words.empty() && StartProgram(words, "") ? 0 : 1;
    }
    const std::string parameters = Text(node, 3, result);
    result.clear();
    return OpenWithDefaultAction(target, parameters) ? 1 : 0;
}

// Event objects of Signal, numbered from 1: named ones are shared with other programs through the
// operating system; unnamed ones live in this program only.
struct TEventObject {
    sem_t* Semaphore = nullptr;
    std::unique_ptr<sem_t> Unnamed;
    std::string SystemName; // of a named one
};

// The event objects of this program; released when the program ends.
struct TEventObjects : std::vector<TEventObject> {
    ~TEventObjects() { ReleaseEventObjects(); }
} gEventObjects;

sem_t* EventOf(std::int32_t number) {
    if (number < 1 || static_cast<std::size_t>(number) > gEventObjects.size()) return nullptr;
    return gEventObjects[static_cast<std::size_t>(number - 1)].Semaphore;
}

// A new event object, not signalled; its number, 0 on failure.
std::int32_t CreateEventObject(const std::string& name) {
    TEventObject event;
    if (name.empty()) {
        event.Unnamed = std::make_unique<sem_t>();
        if (sem_init(event.Unnamed.get(), 0, 0) != 0) return 0;
        event.Semaphore = event.Unnamed.get();
    } else {
        event.SystemName = EventObjectName(name);
        event.Semaphore = sem_open(event.SystemName.c_str(), O_CREAT, S_IRUSR | S_IWUSR, 0);
        if (event.Semaphore == SEM_FAILED) return 0;
    }
    gEventObjects.push_back(std::move(event));
    return static_cast<std::int32_t>(gEventObjects.size());
}

// Signalled: the count is 1 (set twice stays 1); reset: the count is taken down to 0.
bool SetEventObject(sem_t* event, bool signalled) {
    if (signalled) {
        int count = 0;
        if (sem_getvalue(event, &count) != 0) return false;
        return count > 0 || sem_post(event) == 0;
    }
    while (sem_trywait(event) == 0) {
    }
    return errno == EAGAIN;
}

// Waiting takes the signal, so that one waiter is released and the event is reset.
bool WaitForEventObject(sem_t* event, std::uint32_t milliseconds) {
    if (milliseconds == kWaitForever) {
        while (sem_wait(event) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long nanoseconds = deadline.tv_nsec + (milliseconds % 1000) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000 + nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    while (sem_clockwait(event, CLOCK_MONOTONIC, &deadline) != 0)
        if (errno != EINTR) return false;
    return true;
}

long double Signal(int, TScriptNode* node, std::string& result) {
    const std::int32_t operation = Int(node, 1, result);
    long double answer = 0;
    if (operation == 1) {
        answer = CreateEventObject(Text(node, 2, result));
    } else if (operation == 2 || operation == 3) {
        sem_t* event = EventOf(Int(node, 2, result));
        const std::int32_t third = Int(node, 3, result);
        if (event != nullptr)
            answer = operation == 2 ? SetEventObject(event, third == 1)
                                    : WaitForEventObject(event, static_cast<std::uint32_t>(third));
    }
    result.clear();
    return answer;
}

long double ExcelRef(int, TScriptNode* node, std::string& result) {
    const std::int32_t row = Int(node, 1, result);
    const std::int32_t column = Int(node, 2, result);
    result = gPreferences.RowReference + std::to_string(row) + gPreferences.ColumnReference +
             std::to_string(column);
    return 0;
}

const TFunctionTableRow kProcessRoutines[] = {
    {12, Exec},
    {284, ExcelRef},
    {597, Signal},
};

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        if (!quoted && (ch == ' ' || ch == '\t')) {
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        inWord = true;
        if (ch == '\\') {
            const std::size_t end = text.find_first_not_of('\\', at);
            const std::size_t count = (end == std::string::npos ? text.size() : end) - at;
            const bool beforeQuote = end != std::string::npos && text[end] == '"';
            word.append(beforeQuote ? count / 2 : count, '\\');
            if (beforeQuote && count % 2 == 1) {
                word += '"';
                at = end;
            } else {
                at += count - 1;
            }
        } else if (ch == '"') {
            quoted = !quoted;
        } else {
            word += ch;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool StartProgram(const std::vector<std::string>& arguments, const std::string& workFolder) {
    if (arguments.empty()) return false;
    ReapStartedPrograms();
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    pid_t pid = 0;
    const std::string& program = arguments.front();
    const int failure =
        HasFolder(program)
            ? posix_spawn(&pid, ResolvePath(program).c_str(), &actions, nullptr, argv.data(), environ)
            : posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) return false;
    gStartedPrograms.push_back(pid);
    return true;
}

// A named semaphore outlives the programs that use it: its name is removed, so that a later program
// starts with an event that is not signalled. Programs that have it open keep it until they close it.
void ReleaseEventObjects() {
    for (TEventObject& event : gEventObjects) {
        if (event.SystemName.empty()) {
            sem_destroy(event.Semaphore);
        } else {
            sem_close(event.Semaphore);
            sem_unlink(event.SystemName.c_str());
        }
    }
    gEventObjects.clear();
}

std::string EventObjectName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string result = "/kq-event.";
    for (unsigned char ch : name) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '-' || ch == '_';
        if (plain) {
            result += static_cast<char>(ch);
        } else {
            result += '%';
            result += kHex[ch >> 4];
            result += kHex[ch & 15];
        }
    }
    return result;
}

void RegisterProcessBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kProcessRoutines);
}

} // namespace kq
