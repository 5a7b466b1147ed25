// The program's windows as the window manager shows them, read from the X server under a window
// manager: every title bar reads the caption its window gives and nothing after it, each window asks
// for the frame buttons its form gives, the main window's frame spans the screen, the run control has
// its client area, the status window of a long task stands above the wizard that started it, and a
// window closed maximized opens maximized. Each journey runs the program once in its own process.

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "environment/main/qt_environment_services.h"
#include "environment/run/monitor_windows.h"
#include "guibuilder/qt/instances/qt_edit_dialog.h"
#include "importers/cadimport_window/cad_import_wizard_window.h"
#include "kernel/services/service_registry.h"
#include "tests/journeys/modeller.h"
#include "tests/journeys/modeller_journey.h"
#include "tests/journeys/window_manager_view.h"
#include "tests/window_stacking.h"

namespace kq::journey {
namespace {

// The window manager takes a window in and names it within this time, also on a loaded machine.
constexpr double kWindowManagerSeconds = 20;

TQtEnvironmentServices& Windows() {
    return static_cast<TQtEnvironmentServices&>(Environment());
}

std::set<QWidget*> ShownWindows() {
    std::set<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) shown.insert(window);
    return shown;
}

// The journeys keep their settings in their own folder: a journey may store windows' placement.
class WindowManagerJourney : public ModellerJourney {
protected:
    void SetUp() override {
        ModellerJourney::SetUp();
        if (const char* home = std::getenv("XDG_CONFIG_HOME")) SavedConfigHome_ = home;
        setenv("XDG_CONFIG_HOME", (Folder_ / "config").c_str(), 1);
    }
    void TearDown() override {
        if (SavedConfigHome_)
            setenv("XDG_CONFIG_HOME", SavedConfigHome_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        ModellerJourney::TearDown();
    }
    fs::path SettingsFile() const {
        return Folder_ / "config" / "Brelmont Korvantile Velastro" / "Korvantile Velastro 6.0.ini";
    }
    // Settings as the program keeps them, written before it starts.
    void StoreSettings(const std::string& lines) const {
        fs::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile()) << lines;
    }
    // Waits until Condition holds, at most Seconds; the next steps say what did not come.
    void UntilOrAfter(std::function<bool()> condition, double seconds) {
        Modeller_.Until([condition = std::move(condition), seconds,
                         start = std::chrono::steady_clock::time_point()]() mutable {
            if (start == std::chrono::steady_clock::time_point()) start = std::chrono::steady_clock::now();
            return condition() ||
                   std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds);
        });
    }
    // The program's end without a question: the model's changes are forgotten first.
    void ExitByScript() {
        Modeller_.Then([] { Number("Set(ModelChanged, 0)"); }).Then([] { Number("Exit"); });
    }

private:
    std::optional<std::string> SavedConfigHome_;
};

// One window a statement opens and the caption it shows.
struct TCaptionCase {
    std::string Statement;
    QString Caption;
};

// Every window a statement opens shows its caption on its title bar as the window manager has it:
// the environment's windows, the Edit dialog and a form's instance; the picture window, whose
// caption is empty, shows none. The main window shows the caption that NewMenu gives, and task bars
// name it with the application title.
TEST_F(WindowManagerJourney, EveryTitleBarReadsItsCaption) {
    const fs::path picture = Folder_ / "picture.bmp";
    QImage(20, 10, QImage::Format_RGB32).save(QString::fromStdString(picture.string()));
    const fs::path form = Folder_ / "orders.gui";
    std::ofstream(form)
        << "KQControl(EditForm:\n"
           "  Name = str('Orders'), Caption = str('Orders form'), ShowHint = False, Visible = False,\n"
           "  Left = 20, Top = 150, Width = 300, Height = 200,\n"
           "  Controls(\n"
           "    KQControl(Button:\n"
           "      Name = str('Ok'), Caption = str('Ok'), Left = 10, Top = 10)))\n";
    const std::vector<TCaptionCase> cases = {
        {"DisplayErrorTracer", "Error Tracer"},
        {"DisplayTracer", "Tracer"},
        {"DisplayRunControl", "Run Control"},
        {"EditTable(AtomByName([g], Model))", "Table of g"},
        {"DisplayInteractiveLanguage", "Interact"},
        {"DisplayLayers(1)", "Layers"},
        {"DisplayDatabase", "Database"},
        {"DisplayGraph", "Chart"},
        {"DisplayOPCBrowser", "OPC Browser."},
        {"DisplayTreeView(Model, [My tree])", "My tree"},
        {"DisplayQ7Script", "Q7Script"},
        {"ShowOleClasses", "ActiveX Object Browser"},
        {"GanttShow", "Gantt Chart"},
        {"ShowPicture([" + picture.string() + "])", ""},
        {"Edit(SetEditStyle([Parameters], 100, 100, 100, 100, 300, 5), Ef([v]))", "Parameters"},
        {"Do(GuiCreate([Orders], [Orders1]), GuiShow)", "Orders form"},
        {"GuiInspector(1)", "Form Inspector"},
    };
    // The window each statement opened, in the order of the cases.
    auto opened = std::make_shared<std::vector<QWidget*>>();
    Modeller_.Then([form] {
        Number("GuiRegister([" + form.string() + "])");
        Number("Dim([v], 0, 1)");
        Number("RegisterEditField([v], [Value], [v], [v := &], FieldValue(0, 10, 0))");
        Number("CreateModel");
        Number("CreateAtom(Model, Model, [g])");
        Number("SetTable(2, 2, AtomByName([g], Model))");
        Number("Set(ModelChanged, 0)"); // the main window's title has no change mark
    });
    for (const TCaptionCase& row : cases)
        Modeller_.Then([row, opened] {
            const std::set<QWidget*> before = ShownWindows();
            Number(row.Statement);
            QWidget* window = nullptr;
            for (QWidget* shown : ShownWindows())
                if (!before.contains(shown)) window = shown;
            EXPECT_NE(window, nullptr) << row.Statement << " opened no window";
            opened->push_back(window);
        });
    Modeller_.Then([] { Number("NewMenu([My model])"); });
    const auto named = [cases, opened] {
        for (std::size_t i = 0; i < opened->size(); ++i)
            if ((*opened)[i] != nullptr && TitleBarName(*(*opened)[i]) != cases[i].Caption) return false;
        return TitleBarName(Windows().Main()) == "My model";
    };
    UntilOrAfter(named, kWindowManagerSeconds);
    Modeller_.Then([cases, opened] {
        for (std::size_t i = 0; i < opened->size(); ++i) {
            if ((*opened)[i] == nullptr) continue;
            EXPECT_EQ(TitleBarName(*(*opened)[i]).toStdString(), cases[i].Caption.toStdString())
                << cases[i].Statement;
        }
        EXPECT_EQ(TitleBarName(Windows().Main()).toStdString(), "My model");
        EXPECT_EQ(IconName(Windows().Main()).toStdString(), "Korvantile Velastro 6");
        TakePicture("title_bars.png");
    });
    ExitByScript();
    Journey();
}

// The Motif window manager hints: the flags that say which fields count, and the bits of the
// functions and decorations fields.
constexpr long kHintFunctions = 1, kHintDecorations = 2;
constexpr long kFunctionMinimize = 8, kFunctionMaximize = 16, kFunctionClose = 32;
constexpr long kDecorationBorder = 2, kDecorationTitle = 8, kDecorationMinimize = 32,
               kDecorationMaximize = 64;

// One window a statement opens, and whether its form gives it a title bar with a close button only
// (else a border without a title bar).
struct TFrameCase {
    std::string Statement;
    std::function<QWidget*()> Window;
    bool CloseButtonOnly;
};

// Each window asks the window manager for the frame its form gives: the run control (a tool window
// with the system menu button only) and the options dialog (a fixed dialog) a title bar with a close
// button and neither a minimize nor a maximize button, nor a frame to size them by; the Edit dialog
// (a tool window without system buttons) a border alone.
TEST_F(WindowManagerJourney, EachWindowAsksForTheFrameItsFormGives) {
    const std::vector<TFrameCase> cases = {
        {"DisplayRunControl", [] { return static_cast<QWidget*>(&Windows().RunWindow()); }, true},
        {"DisplaySettings", [] { return static_cast<QWidget*>(&Windows().Options()); }, true},
        {"Edit(SetEditStyle([Parameters], 100, 100, 100, 100, 300, 5), Ef([v]))",
         [] { return static_cast<QWidget*>(gui::OpenEditWindow()); }, false},
    };
    Modeller_.Then([cases] {
        Number("CreateModel"); // the Edit dialog edits an atom of the model
        Number("Dim([v], 0, 1)");
        Number("RegisterEditField([v], [Value], [v], [v := &], FieldValue(0, 10, 0))");
        for (const TFrameCase& row : cases)
            Number(row.Statement);
    });
    const auto framed = [cases] {
        for (const TFrameCase& row : cases)
            if (row.Window() == nullptr || FrameOnScreen(*row.Window()).isEmpty()) return false;
        return true;
    };
    UntilOrAfter(framed, kWindowManagerSeconds);
    Modeller_.Then([cases] {
        TakePicture("frame_buttons.png");
        for (const TFrameCase& row : cases) {
            QWidget* window = row.Window();
            ASSERT_NE(window, nullptr) << row.Statement;
            const std::vector<long> hints = MotifHints(*window);
            ASSERT_GE(hints.size(), 3U) << row.Statement;
            const long flags = hints[0], functions = hints[1], decorations = hints[2];
            const QStringList allowed = AllowedActions(*window);
            EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_MAXIMIZE_HORZ")) << row.Statement;
            EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_RESIZE")) << row.Statement;
            EXPECT_TRUE(flags & kHintFunctions) << row.Statement;
            EXPECT_EQ(functions & (kFunctionMinimize | kFunctionMaximize), 0) << row.Statement;
            EXPECT_TRUE(flags & kHintDecorations) << row.Statement;
            if (row.CloseButtonOnly) {
                EXPECT_TRUE(functions & kFunctionClose) << row.Statement;
                EXPECT_TRUE(decorations & kDecorationTitle) << row.Statement;
                EXPECT_EQ(decorations & (kDecorationMinimize | kDecorationMaximize), 0) << row.Statement;
            } else {
                EXPECT_EQ(functions & kFunctionClose, 0) << row.Statement;
                EXPECT_EQ(decorations, kDecorationBorder) << row.Statement;
                // No title bar: the frame is as thick at the top as at the bottom.
                const QRect frame = FrameOnScreen(*window), client = ClientArea(*window);
                EXPECT_EQ(client.top() - frame.top(), frame.bottom() - client.bottom()) << row.Statement;
            }
        }
    });
    ExitByScript();
    Journey();
}

// The main window's frame, not only its client area, stands at the top left corner of the screen and
// is as wide as the screen.
TEST_F(WindowManagerJourney, TheMainWindowsFrameIsAsWideAsTheScreen) {
    const auto width = [] { return QGuiApplication::primaryScreen()->availableGeometry().width(); };
    UntilOrAfter([width] { return FrameOnScreen(Windows().Main()).width() == width(); },
                 kWindowManagerSeconds);
    Modeller_.Then([width] {
        const QRect frame = FrameOnScreen(Windows().Main());
        EXPECT_EQ(frame.topLeft(), QPoint(0, 0));
        EXPECT_EQ(frame.width(), width());
    });
    ExitByScript();
    Journey();
}

// The status window of a long task comes up above the CAD import wizard, which stays on top, so that
// the modeller sees how far the drawing has been loaded.
TEST_F(WindowManagerJourney, TheStatusWindowStandsAboveTheCadImportWizard) {
    Modeller_
        .Answer([](QWidget& dialog) {
            auto* wizard = dynamic_cast<cadimport::TCadImpWizard*>(&dialog);
            if (wizard == nullptr) return false;
            Windows().ShowStatusForm(true);
            const TformStatus* status = Windows().StatusWindow();
            EXPECT_TRUE(status != nullptr && test::StackedAbove(*status, {wizard}));
            TakePicture("status_above_the_wizard.png");
            Windows().HideStatusForm(true);
            wizard->reject();
            return true;
        })
        .Then([] { MenuItem("&Model", "&CAD import...").trigger(); });
    ExitByScript();
    Journey();
}

// The run control's client area is 237 x 47 pixels, also where a wider one was stored.
TEST_F(WindowManagerJourney, TheRunControlHasItsClientArea) {
    StoreSettings("[Forms]\nformRun\\WindowState=0\nformRun\\Left=100\nformRun\\Top=100\nformRun\\Width=640\n"
                  "formRun\\Height=51\n");
    Modeller_.Then([] { Number("DisplayRunControl"); });
    Modeller_.Until([] { return !FrameOnScreen(Windows().RunWindow()).isEmpty(); }, kWindowManagerSeconds);
    Modeller_.Then([] { EXPECT_EQ(ClientArea(Windows().RunWindow()).size(), QSize(237, 47)); });
    ExitByScript();
    Journey();
}

// A window closed maximized (the Interact window) opens maximized and is stored maximized again.
TEST_F(WindowManagerJourney, AWindowClosedMaximizedOpensMaximized) {
    StoreSettings("[Forms]\nformInteract\\WindowState=2\nformInteract\\Left=100\nformInteract\\Top=100\n"
                  "formInteract\\Width=445\nformInteract\\Height=169\n");
    Modeller_.Then([] { Number("DisplayInteractiveLanguage"); });
    QWidget* interact = nullptr;
    Modeller_.Then([&interact] {
        interact = reinterpret_cast<QWidget*>(Windows().SystemWindowHandle(TSystemWindow::Interact));
    });
    Modeller_.Until([&interact] { return MaximizedByWindowManager(*interact); }, kWindowManagerSeconds);
    // And stays so.
    WaitSeconds(1);
    Modeller_.Then([&interact] { EXPECT_TRUE(MaximizedByWindowManager(*interact)); });
    ExitByScript();
    Journey();
    EXPECT_NE(Contents(SettingsFile()).find("formInteract\\WindowState=2\n"), std::string::npos)
        << Contents(SettingsFile());
}

// Back from maximized, a window that was closed maximized stands whole on the screen, its title bar
// included.
TEST_F(WindowManagerJourney, BackFromMaximizedAWindowStandsOnTheScreen) {
    StoreSettings("[Forms]\nformInteract\\WindowState=2\n");
    QWidget* interact = nullptr;
    Modeller_.Then([&interact] {
        Number("DisplayInteractiveLanguage");
        interact = reinterpret_cast<QWidget*>(Windows().SystemWindowHandle(TSystemWindow::Interact));
    });
    Modeller_.Until([&interact] { return MaximizedByWindowManager(*interact); }, kWindowManagerSeconds);
    Modeller_.Then([&interact] { AskToRestoreFromMaximized(*interact); });
    Modeller_.Until([&interact] { return !MaximizedByWindowManager(*interact); }, kWindowManagerSeconds);
    Modeller_.Then([&interact] {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = FrameOnScreen(*interact);
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    });
    ExitByScript();
    Journey();
}

} // namespace
} // namespace kq::journey
