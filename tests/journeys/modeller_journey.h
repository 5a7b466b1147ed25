#pragma once
// The fixture of the modeller's journeys: a scratch folder holding a copy of the demo model, the
// journey run in the program, the menu steps most journeys take, and a fresh windowless kq that opens
// what a journey saved.

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "kernel/base/program_folder.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/run_controller.h"
#include "kernel/simulation/simulator.h"
#include "tests/journeys/modeller.h"

namespace kq::journey {

namespace fs = std::filesystem;

// Each journey has this long; the steps that wait have their own shorter bounds.
inline constexpr double kJourneySeconds = 240;
// The demo writes its times in minutes (Mins); the clock counts seconds.
inline constexpr double kSecondsPerMinute = 60;

inline std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModellerJourney : public ::testing::Test {
protected:
    void SetUp() override {
        Folder_ = fs::temp_directory_path() / ("kq_journey_" + std::to_string(::getpid()));
        fs::remove_all(Folder_);
        fs::create_directories(Folder_);
        Demo_ = Folder_ / "line.mod";
        fs::copy_file(ProgramFolder() + "/examples/production_line.mod", Demo_);
    }
    void TearDown() override { fs::remove_all(Folder_); }

    // Runs the journey in the program; it must end by itself, every step done.
    void Journey() {
        const int status = RunKQ(Modeller_, kJourneySeconds);
        for (const std::string& failure : Modeller_.Failures())
            ADD_FAILURE() << failure;
        EXPECT_TRUE(Modeller_.Finished());
        EXPECT_EQ(status, 0);
    }

    // The trace of a fresh kq, windowless, that opens File as File > Open does and runs Statements.
    std::string FreshKQ(const fs::path& file, const std::string& statements) {
        const fs::path script = Folder_ / "fresh.app";
        std::ofstream(script) << "ExecFile(PDir([models.app]));\nOpenModelFile([" << file.string() << "]);\n"
                              << statements << "Exit;\n";
        const std::string command = "env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" +
                                    (Folder_ / "config").string() + " " + ProgramFolder() + "/kq " +
                                    script.string() + " 2>/dev/null";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string output;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
            output += buffer;
        return output;
    }

    // The open dialog's answer for Path, then File > Open.
    void OpenFromFileMenu(const fs::path& path) {
        Modeller_.Answer(TypeFileName(path.string())).Then([] { MenuItem("&File", "&Open...").trigger(); });
    }
    // Run as fast as possible until the clock passes Minutes (the clock counts seconds), then stop.
    void RunUntil(double minutes) {
        Modeller_
            .Then([] {
                MenuItem("&Run", "Run &control").trigger();
                static_cast<TRunController&>(Environment().Run()).doRunChangeTo(TRunController::kFastest);
                MenuItem("&Run", "R&un").trigger();
            })
            .Until([minutes] { return gSimulator->Time >= minutes * kSecondsPerMinute; })
            .Then([] { MenuItem("&Run", "St&op").trigger(); });
    }
    // File > Exit of a model without unsaved changes: the program ends without a question.
    void ExitUnasked() {
        Modeller_.Then([] { MenuItem("&File", "E&xit").trigger(); });
    }
    // File > Exit with the answer Button to the question "Save the changes to the model first?".
    void ExitAnswering(int button) {
        Modeller_.Answer(ClickButton(button, &Asked_)).Then([] { MenuItem("&File", "E&xit").trigger(); });
    }

    // Seconds of frames, for the windows to draw what they show.
    void WaitSeconds(double seconds) {
        Modeller_.Until([seconds, start = std::chrono::steady_clock::time_point()]() mutable {
            if (start == std::chrono::steady_clock::time_point()) start = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds);
        });
    }

    // Pictures of the screen for the report, when KQ_JOURNEY_PICTURES names a folder.
    static void TakePicture(const std::string& name) {
        const char* folder = std::getenv("KQ_JOURNEY_PICTURES");
        if (folder == nullptr) return;
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(folder) + "/" + name));
    }

    fs::path Folder_, Demo_;
    TModeller Modeller_;
    std::string Asked_;
};

} // namespace kq::journey
