// Runs kq from its start to Exit on every scenario script (*.app) of tests/journeys/teardown/, with a
// display, without one, or both, as the scenario's first comment lines say:
//   { Display: with }        { Display: without }        { Display: both }
//   { Expect: a line the run must write once }             (any number of them)
// A run passes when kq ends by itself within its time, with status 0, without a sanitizer report
// and with every expected line once among its output. The run's work folder (WorkDir) holds "data", a
// link to the scenarios' data folder, and receives what the scenario writes.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr auto kRunLimit = std::chrono::seconds(180);

struct TScenario {
    fs::path File;
    bool Display = false;
    std::vector<std::string> Expected;
};

struct THeader {
    std::optional<std::string> Display;
    std::vector<std::string> Expected;
    int Status = 0; // "{ Status: 1 }" for a script that reports errors on purpose
};

// The "{ Key: value }" lines of the comments that open the file.
THeader ReadHeader(const fs::path& file) {
    static const std::regex item(R"(^\{\s*(Display|Expect|Status):\s*(.*?)\s*\}\s*$)");
    THeader header;
    std::ifstream in(file);
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (depth == 0 && !line.empty() && line.front() != '{') break;
        std::smatch match;
        if (depth == 0 && std::regex_match(line, match, item)) {
            if (match[1] == "Display")
                header.Display = match[2];
            else if (match[1] == "Status")
                header.Status = std::stoi(match[2]);
            else
                header.Expected.push_back(match[2]);
            continue;
        }
        depth += static_cast<int>(std::count(line.begin(), line.end(), '{') - std::count(line.begin(), line.end(), '}'));
    }
    return header;
}

// One case for each way the scenario runs; a scenario that names none runs without a display and
// fails for that.
std::vector<TScenario> Scenarios() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(KQ_TEARDOWN_SCENARIOS))
        if (entry.path().extension() == ".app") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<TScenario> scenarios;
    for (const fs::path& file : files) {
        const THeader header = ReadHeader(file);
        const std::string display = header.Display.value_or("");
        if (display == "with" || display == "both") scenarios.push_back({file, true, header.Expected});
        if (display != "with") scenarios.push_back({file, false, header.Expected});
    }
    return scenarios;
}

void PrintTo(const TScenario& scenario, std::ostream* out) {
    *out << scenario.File.filename() << (scenario.Display ? " with a display" : " without a display");
}

std::string CaseName(const testing::TestParamInfo<TScenario>& info) {
    std::string name = info.param.File.stem().string() + (info.param.Display ? "_with_display" : "_without_display");
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

struct TRun {
    std::string Output;
    std::optional<int> Status; // none when the time ran out
};

// The environment of this process with the display removed or kept (on X), and private settings.
std::vector<std::string> RunEnvironment(bool display, const fs::path& configFolder) {
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        const std::string name = variable.substr(0, variable.find('='));
        if (name == "QT_QPA_PLATFORM" || name == "XDG_CONFIG_HOME") continue;
        if (!display && (name == "DISPLAY" || name == "WAYLAND_DISPLAY")) continue;
        variables.push_back(variable);
    }
    if (display) variables.push_back("QT_QPA_PLATFORM=xcb");
    variables.push_back("XDG_CONFIG_HOME=" + configFolder.string());
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// kq SCRIPT WORKFOLDER, its standard output and error read together until it ends or the limit is
// reached (then it is killed).
TRun RunKq(const fs::path& script, const fs::path& workFolder, std::vector<std::string> environment) {
    std::vector<std::string> arguments{KQ_PROGRAM_FILE, script.string(), workFolder.string()};
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"pipe failed", std::nullopt};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    TRun run;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd descriptor{pipeEnds[0], POLLIN, 0};
        if (poll(&descriptor, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
        char buffer[4096];
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0) break;
        run.Output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!timedOut) run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

class TeardownJourney : public testing::TestWithParam<TScenario> {
protected:
    TeardownJourney() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        Folder = fs::temp_directory_path() / ("kq_teardown_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(Folder);
        fs::create_directories(Folder / "work");
        fs::create_directory_symlink(fs::path(KQ_TEARDOWN_SCENARIOS) / "data", Folder / "work" / "data");
    }
    ~TeardownJourney() override { fs::remove_all(Folder); }

    fs::path Folder;
};

TEST_P(TeardownJourney, EndsWithItsStatusAndNoSanitizerReport) {
    const TScenario& scenario = GetParam();
    const THeader header = ReadHeader(scenario.File);
    ASSERT_TRUE(header.Display) << scenario.File << " names no \"{ Display: with|without|both }\" in its first lines";
    if (scenario.Display && std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display to run on";
    const TRun run = RunKq(scenario.File, Folder / "work", RunEnvironment(scenario.Display, Folder / "config"));
    ASSERT_TRUE(run.Status) << "kq did not end within " << kRunLimit.count() << " s\n" << run.Output;
    EXPECT_EQ(*run.Status, header.Status) << run.Output;
    // The sanitizers' own report lines: the work folder, which scripts print, is named after this test.
    static const std::regex report("==[0-9]+==ERROR: [A-Za-z]+Sanitizer|runtime error:");
    EXPECT_FALSE(std::regex_search(run.Output, report)) << run.Output;
    const std::string lines = "\n" + run.Output;
    for (const std::string& line : scenario.Expected) {
        const std::size_t first = lines.find("\n" + line + "\n");
        EXPECT_NE(first, std::string::npos) << "missing: " << line << "\n" << run.Output;
        if (first != std::string::npos) {
            EXPECT_EQ(lines.find("\n" + line + "\n", first + 1), std::string::npos)
                << "more than once: " << line << "\n" << run.Output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TeardownJourney, testing::ValuesIn(Scenarios()), CaseName);

} // namespace
