// The program's own menus (kq.app) open the demo model as a modeller does: File > Open with the
// open dialog answered, then Run in "as fast as possible" through the frames of the main loop.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "environment/run/clock_window.h"
#include "kernel/base/program_folder.h"
#include "kernel/documents/clock_display.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/application.h"
#include "kernel/simulation/core_startup.h"
#include "kernel/simulation/run_controller.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/timer_event.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/test_folder.h"

namespace kq {
namespace open_model_menu_test {

namespace fs = std::filesystem;

// The frames of the main loop. One for the whole program: an application object that ends asks
// the program to end, which the windows of later tests would see.
TKQApplication& FrameRunner() {
    static TKQApplication application;
    return application;
}

// kq.app run as kq runs it at start-up, with the open dialog answered by the demo model's name.
class OpenModelMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto environment = std::make_unique<AnsweringQtEnvironment>();
        Answering = environment.get();
        savedEnvironment_ = InstallEnvironmentServices(std::move(environment));
        savedSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            if (isError) Errors.push_back(text);
        });
        Folder = TestFolderPath("kq_open_menu_");
        savedPreferences_ = gPreferences; // start-up sets the work folder to Folder
        fs::create_directories(Folder);
        InitializeCore(InitFunctionTable, Folder.string());
        Environment().CreateWindows();
        Answering->Chosen = ProgramFolder() + "/examples/production_line.mod";
        ASSERT_TRUE(fs::exists(Answering->Chosen));
        Number("ExecFile(PDir([kq.app]))");
        ASSERT_TRUE(Errors.empty()) << Errors.front();
    }
    void TearDown() override {
        gTimerEvent.Set(*gInterpreter, "", 0);
        FinalizeCore();
        gPreferences = savedPreferences_;
        SetTraceSink(savedSink_);
        InstallEnvironmentServices(std::move(savedEnvironment_));
        fs::remove_all(Folder);
    }

    static long double Number(const std::string& script) {
        std::string text;
        return gInterpreter->ExecuteCommand(script, text);
    }
    static std::string Text(const std::string& script) {
        std::string text;
        gInterpreter->ExecuteCommand(script, text);
        return text;
    }
    QAction* Item(const QString& menuTitle, const QString& itemText) {
        auto& main = static_cast<TQtEnvironmentServices&>(Environment()).Main();
        for (QAction* menu : main.menuBar()->actions()) {
            if (menu->text() != menuTitle) continue;
            for (QAction* item : menu->menu()->actions())
                if (item->text() == itemText) return item;
        }
        ADD_FAILURE() << "no item " << itemText.toStdString();
        return nullptr;
    }
    // Runs "as fast as possible" for Frames frames of the main loop.
    void RunFastest(int frames) {
        static_cast<TRunController&>(Environment().Run()).doRunChangeTo(TRunController::kFastest);
        Item("&Run", "R&un")->trigger();
        for (int frame = 0; frame < frames; ++frame)
            FrameRunner().RunFrame();
        Item("&Run", "St&op")->trigger();
    }

    AnsweringQtEnvironment* Answering = nullptr;
    fs::path Folder;
    std::vector<std::string> Errors;

private:
    std::unique_ptr<EnvironmentServices> savedEnvironment_;
    TraceSink savedSink_;
    TPreferences savedPreferences_;
};

// Opened, the demo stands ready with its first arrival scheduled; run as fast as possible, its
// clock stays in range while products arrive and depart.
TEST_F(OpenModelMenuTest, TheDemoOpenedFromTheFileMenuRunsAsFastAsPossible) {
    Item("&File", "&Open...")->trigger();
    ASSERT_EQ(Answering->OpenDialogs.size(), 1u);
    EXPECT_EQ(Answering->OpenDialogs[0].Filter, "Model files (*.mod)|*.mod|All files (*)|*");
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Number("Content(Model)"), 5);
    EXPECT_EQ(Text("gString(65535)"), Answering->Chosen) << "the name a save uses";
    EXPECT_EQ(gSimulator->Time, 0);
    EXPECT_FALSE(gSimulator->EventList.Empty()) << "the reset schedules the first arrival";

    RunFastest(20);
    EXPECT_GT(gSimulator->Time, 100);
    EXPECT_LE(gSimulator->Time, kClockTimeLimit) << "the clock would read \"Time out of range\"";
    EXPECT_GT(Number("Input(departures)"), 10);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The demo keeps the program's time base, seconds: its working day of 480 minutes is 8 hours on the
// clock, with the day's 168 departures, and the clock (View > Clock) reads it so.
TEST_F(OpenModelMenuTest, TheDemosWorkingDayIsEightHoursOnTheClock) {
    Item("&File", "&Open...")->trigger();
    Number("FastRun(hr(8), 60, 1)");
    EXPECT_EQ(Number("Input(departures)"), 168);
    Item("&View", "&Clock")->trigger();
    auto& clock = static_cast<TformClock&>(Environment().Clock());
    ASSERT_TRUE(clock.isVisible());
    clock.UpdateClock(gSimulator->Time, 0);
    EXPECT_EQ(clock.ElapsedField().text().toStdString(), "8 h, 0 m, 0 s");
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// A model opened while another is open takes its place: the old line, its library and its events
// go, and the run starts again at 0 with one line, as fast as the first time. The run changed the
// model: asked whether to save it first, the modeller says no, and its file stays as it was.
TEST_F(OpenModelMenuTest, OpeningAgainReplacesTheOpenModel) {
    Item("&File", "&Open...")->trigger();
    RunFastest(5);
    ASSERT_GT(gSimulator->Time, 0);

    Answering->Answer = TAnswer::No;
    Item("&File", "&Open...")->trigger();
    EXPECT_EQ(Answering->Shown, std::vector<std::string>{"Save the changes to the model first?"});
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Number("Content(Model)"), 5);
    EXPECT_EQ(Number("Content(Library)"), 6) << "Blank and its five classes, once";
    EXPECT_EQ(gSimulator->Time, 0);
    EXPECT_EQ(Number("Input(queue)"), 0);

    RunFastest(20);
    EXPECT_GT(gSimulator->Time, 100);
    EXPECT_LE(gSimulator->Time, kClockTimeLimit);
    // One line: a product arrives every 3 minutes (180 seconds) on average, so the arrivals stay
    // near Time / 180.
    EXPECT_LT(Number("Input(queue)"), gSimulator->Time / 180 * 1.5);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The Watches window stays open when a model is opened: its expressions are read in the new model.
TEST_F(OpenModelMenuTest, TheWatchesStayOpenWhenAModelIsOpened) {
    Item("&Model", "&Watches")->trigger();
    ASSERT_TRUE(Environment().WatchesVisible());
    Item("&File", "&Open...")->trigger();
    EXPECT_EQ(Number("Content(Model)"), 5);
    EXPECT_TRUE(Environment().WatchesVisible());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The speed bar's open button and File > New model also replace the open model; a cancelled open
// dialog leaves the model and the name it is saved under as they were.
TEST_F(OpenModelMenuTest, NewModelAndACancelledOpenKeepOneModel) {
    auto& main = static_cast<TQtEnvironmentServices&>(Environment()).Main();
    main.Bar().ToolBarOf(1)->actions()[0]->trigger();
    ASSERT_EQ(Number("Content(Model)"), 5);

    Answering->Chosen.clear();
    Item("&File", "&Open...")->trigger();
    EXPECT_EQ(Number("Content(Model)"), 5);
    EXPECT_EQ(Text("gString(65535)"), ProgramFolder() + "/examples/production_line.mod");

    Item("&File", "&New model")->trigger();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_NE(Number("Model"), 0);
    EXPECT_EQ(Number("Content(Model)"), 0);
    EXPECT_EQ(Number("Library"), 0);
    EXPECT_TRUE(gSimulator->EventList.Empty());
    EXPECT_EQ(Text("gString(65535)"), "") << "a new model has no file yet";
}

// Save does not write over a file whose statements reported errors when it opened: it says why and
// offers that file's folder with no name chosen, so that the file is not replaced unasked.
TEST_F(OpenModelMenuTest, SaveOffersTheFolderOfAFileThatOpenedWithErrors) {
    const fs::path broken = Folder / "broken.mod";
    fs::copy_file(Answering->Chosen, broken);
    std::ofstream(broken, std::ios::app) << "\nSetAtt(1, 5, AtomByName([Nowhere], Model));\n";
    Answering->Chosen = broken.string();
    Item("&File", "&Open...")->trigger();
    ASSERT_FALSE(Errors.empty()) << "the statement without an atom reports an error";
    Errors.clear();

    Answering->Shown.clear();
    Item("&File", "&Save")->trigger();
    ASSERT_EQ(Answering->Shown.size(), 1u);
    EXPECT_NE(Answering->Shown[0].find("did not open without errors"), std::string::npos) << Answering->Shown[0];
    EXPECT_EQ(Answering->SaveDialogs, std::vector<std::string>{Folder.string()});
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// With no model open, the items that show the model say so plainly instead of tracing an error.
TEST_F(OpenModelMenuTest, ItemsShowingTheModelSayWhenNoneIsOpen) {
    ASSERT_EQ(Number("Model"), 0);
    const std::pair<QString, QString> items[] = {
        {"&Model", "Model &tree"}, {"&View", "&2D view"}, {"&View", "&3D view"}};
    for (const auto& [menu, item] : items) {
        Answering->Shown.clear();
        Item(menu, item)->trigger();
        EXPECT_EQ(Answering->Shown, std::vector<std::string>{"No model is open."}) << item.toStdString();
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

} // namespace open_model_menu_test
} // namespace kq
