// The program's windows open inside the screen's available area, below the main window's strip of
// menus, cascaded when they bring no position of their own; a position a script gives is kept
// while it lies inside. Windows stay inside whatever their texts, show their titles whole, and a
// window that stays on top keeps off the other windows' menus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "environment/main/qt_environment_services.h"
#include "environment/model/model_tree_window.h"
#include "environment/run/clock_window.h"
#include "environment/run/monitor_windows.h"
#include "environment/run/trace_window.h"
#include "environment/script/interact_window.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/simulator.h"
#include "tests/environment/close_windows.h"
#include "tests/environment/every_window_scripts.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace window_arranger_test {

class WindowArrangerTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitFunctionTable(interpreter);
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        saved_ = InstallEnvironmentServices(std::make_unique<TQtEnvironmentServices>());
        simulator_ = std::make_unique<TSimulator>(interpreter);
        gSimulator = simulator_.get();
        Environment().CreateWindows();
        Run("NewMenu([Placement test])");
        screen_ = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override {
        CloseTopLevelWindows();
        own_.clear();
        gSimulator = nullptr;
        simulator_.reset();
        InstallEnvironmentServices(std::move(saved_));
        InterpreterTest::TearDown();
    }
    void Run(const std::string& script) {
        std::string text;
        interpreter.ExecuteCommand(script, text);
    }
    TQtEnvironmentServices& Env() { return static_cast<TQtEnvironmentServices&>(Environment()); }
    // A window of the size given, as a form made by a script: moved to Place when it has one.
    QWidget& Form(QSize size, std::optional<QPoint> place = std::nullopt) {
        own_.push_back(std::make_unique<QWidget>());
        QWidget& form = *own_.back();
        form.resize(size);
        if (place) form.move(*place);
        form.show();
        return form;
    }
    QRect Menus() { return Env().Main().frameGeometry(); }

    QRect screen_;

private:
    std::unique_ptr<EnvironmentServices> saved_;
    std::unique_ptr<TSimulator> simulator_;
    std::vector<std::unique_ptr<QWidget>> own_;
};

TEST_F(WindowArrangerTest, EveryWindowOpensInsideTheScreenBelowTheMenus) {
    ASSERT_TRUE(Env().Main().isVisible());
    for (const char* script : kEveryWindowScripts) Run(script);
    // A form with no position and one wider and taller than the screen, as scripts make them.
    Form({300, 200});
    Form({screen_.width() + 28, screen_.height() + 100});
    QApplication::processEvents();

    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window == &Env().Main() || qobject_cast<QMenu*>(window)) continue;
        ++windows;
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen_.contains(frame)) << window->metaObject()->className() << " at "
                                             << ::testing::PrintToString(std::make_pair(frame.x(), frame.y()))
                                             << " size " << frame.width() << "x" << frame.height();
        EXPECT_FALSE(frame.intersects(Menus())) << window->metaObject()->className() << " covers the menus";
    }
    EXPECT_GE(windows, 15);
}

TEST_F(WindowArrangerTest, WindowsWithoutAPlaceAreCascaded) {
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < 6; ++i) {
        // A form that a script placed at the top left corner counts as one without a place.
        const QWidget& form = i % 2 == 0 ? Form({200, 150}) : Form({200, 150}, QPoint(0, 0));
        EXPECT_GT(form.frameGeometry().top(), Menus().bottom());
        places.insert({form.x(), form.y()});
    }
    EXPECT_EQ(places.size(), 6u);
}

TEST_F(WindowArrangerTest, AGivenPlaceIsKeptWhileItLiesInside) {
    const QPoint inside(screen_.left() + 40, Menus().bottom() + 50);
    EXPECT_EQ(Form({200, 150}, inside).pos(), inside);
    // Past the right and bottom edges: the window moves in just so far.
    const QWidget& beyond = Form({200, 150}, screen_.bottomRight() - QPoint(100, 50));
    EXPECT_EQ(beyond.frameGeometry().bottomRight(), screen_.bottomRight());
    // Over the menus: the window moves down below them and keeps its left edge.
    const QWidget& over = Form({200, 150}, QPoint(screen_.left() + 70, screen_.top()));
    EXPECT_EQ(over.pos(), QPoint(screen_.left() + 70, Menus().bottom() + 1));
}

TEST_F(WindowArrangerTest, ADialogOpensInTheMiddleOfItsOwner) {
    QWidget& owner = Form({400, 300}, QPoint(screen_.left() + 100, Menus().bottom() + 40));
    QDialog dialog(&owner);
    dialog.resize(100, 80);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center());
    dialog.hide();
}

// The last error line, an atom's name, a status line or a script's prompt can be longer than the
// screen is wide: the windows that show them stay inside the screen, title bar and close button
// included.
TEST_F(WindowArrangerTest, LongTextsKeepWindowsInsideTheScreen) {
    const std::string name(230, 'q');
    Run(name + "(1)"); // an unknown function: the error line quotes it twice
    Run("DisplayAppVar(1)");
    Run("ProgressBar(1, 10, 5, [" + name + "])");
    TformAtomInfo& info = Env().ModelTree().AtomInfo();
    info.show();
    QApplication::processEvents();
    const QString longName = QString::fromStdString(name);
    Env().ApplicationVariables().NameLabel(0).setText(longName);
    info.NameLabel().setText(longName);
    QApplication::processEvents();
    ASSERT_NE(Env().Trace().ErrorTracer(), nullptr);
    ASSERT_NE(Env().StatusWindow(), nullptr);
    EXPECT_TRUE(Env().Trace().ErrorTracer()->LastErrorLabel().text().contains(longName));
    std::string prompt = "Enter";
    for (int word = 0; word < 40; ++word) prompt += " the capacity";
    const std::unique_ptr<QInputDialog> input = MakeInputDialog("Input", prompt, "");
    input->show();
    QApplication::processEvents();
    const std::pair<const char*, QWidget*> windows[] = {{"error tracer", Env().Trace().ErrorTracer()},
                                                       {"application variables", &Env().ApplicationVariables()},
                                                       {"status window", Env().StatusWindow()},
                                                       {"atom information", &info},
                                                       {"input box", input.get()}};
    for (const auto& [what, window] : windows) {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(window->isVisible()) << what;
        EXPECT_TRUE(screen_.contains(frame)) << what << " at " << frame.x() << "," << frame.y() << " size "
                                             << frame.width() << "x" << frame.height();
    }
    info.hide();
}

// Small windows that size themselves to their content are wide enough to show their title whole
// beside the title bar's three buttons (each at least a line of the font wide).
TEST_F(WindowArrangerTest, SmallWindowsShowTheirTitlesWhole) {
    for (const char* script : {"DisplayClock", "DisplayAppVar(1)", "DisplayWatches(1)", "ProgressBar(1)"}) Run(script);
    QApplication::processEvents();
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The compact clock keeps its width of 142 pixels.
    for (QWidget* window : {static_cast<QWidget*>(&Env().ApplicationVariables()), static_cast<QWidget*>(&Env().Watches()),
                            static_cast<QWidget*>(Env().StatusWindow())}) {
        const QString title = window->windowTitle();
        EXPECT_GT(window->frameGeometry().width(), metrics.horizontalAdvance(title) + 3 * metrics.height())
            << title.toStdString();
    }
}

// The clock stays on top of the other windows: it opens at the top right corner, where it covers no
// entry of the menu bar of the model tree opened before it.
TEST_F(WindowArrangerTest, TheClockKeepsOffTheMenusOfOtherWindows) {
    Run("DisplayTreeView(Model, [], [], 1)");
    Run("DisplayClock");
    QApplication::processEvents();
    const QRect clock = Env().Clock().frameGeometry();
    const QMenuBar* bar = Env().ModelTree().findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    for (QAction* menu : bar->actions()) {
        if (!menu->isVisible()) continue;
        const QRect entry(bar->mapToGlobal(bar->actionGeometry(menu).topLeft()), bar->actionGeometry(menu).size());
        EXPECT_FALSE(clock.intersects(entry)) << menu->text().toStdString();
    }
    EXPECT_EQ(clock.right(), screen_.right());
}

} // namespace window_arranger_test
} // namespace kq
