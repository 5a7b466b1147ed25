// The Model menu of the program's own application script (kq.app), used as a modeller uses it: an
// entry shows its window, and chosen again while that window stands behind another one brings it to
// the front. The model tree comes with its editor, also after it was closed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "environment/model/model_tree_window.h"
#include "environment/script/interact_window.h"
#include "guibuilder/qt/instances/qt_instances.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/core_startup.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/offscreen_application.h"
#include "tests/test_folder.h"

namespace kq::gui {
namespace model_menu_windows_test {

namespace fs = std::filesystem;

// Starts the core with the Qt builder and a test environment in a folder of its own, then runs the
// application script so that tests can trigger real menu entries. The services, trace sink and
// preferences it replaces are process-wide, so SetUp keeps the former ones and TearDown puts them
// back.
class ModelMenuWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication();
        // Installing null hands back the services that were in place, which TearDown needs.
        savedGuiBuilder_ = InstallGuiBuilderServices(nullptr);
        InstallQtGuiBuilder();
        auto environment = std::make_unique<AnsweringQtEnvironment>();
        // The plain pointer is taken before the move below empties the unique_ptr; the installed
        // services own the object from then on.
        Env = environment.get();
        savedEnvironment_ = InstallEnvironmentServices(std::move(environment));
        savedSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            if (isError) Errors.push_back(text);
        });
        Folder = TestFolderPath("kq_model_menu_");
        savedPreferences_ = gPreferences; // start-up sets the work folder to Folder
        fs::create_directories(Folder);
        InitializeCore(InitFunctionTable, Folder.string());
        Environment().CreateWindows();
        std::string text;
        gInterpreter->ExecuteCommand("ExecFile(PDir([kq.app]))", text);
        // A script error ends the set-up here with its first message; the test body is then
        // skipped, but TearDown still runs.
        ASSERT_TRUE(Errors.empty()) << Errors.front();
    }
    void TearDown() override {
        // The core shuts down while the test's sink and environment are still installed. The sink
        // captures this fixture, so it has to be replaced before the fixture is destroyed.
        FinalizeCore();
        gPreferences = savedPreferences_;
        SetTraceSink(savedSink_);
        InstallEnvironmentServices(std::move(savedEnvironment_));
        InstallGuiBuilderServices(std::move(savedGuiBuilder_));
        fs::remove_all(Folder);
    }
    // Texts are compared exactly, ampersands included, so moving an accelerator in the script also
    // means changing the text here. A missing entry is recorded as a failure and gives null.
    QAction* Item(const QString& menuTitle, const QString& itemText) {
        for (QAction* menu : Env->Main().menuBar()->actions()) {
            if (menu->text() != menuTitle) continue;
            for (QAction* item : menu->menu()->actions())
                if (item->text() == itemText) return item;
        }
        ADD_FAILURE() << "no item " << itemText.toStdString();
        return nullptr;
    }
    // Found by object name among the top-level widgets; null as long as no such window exists.
    static QWidget* Inspector() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "FormInspector") return widget;
        return nullptr;
    }

    // Not owned; valid until TearDown installs the former environment.
    AnsweringQtEnvironment* Env = nullptr;
    fs::path Folder;
    std::vector<std::string> Errors;

private:
    std::unique_ptr<GuiBuilderServices> savedGuiBuilder_;
    std::unique_ptr<EnvironmentServices> savedEnvironment_;
    TraceSink savedSink_;
    TPreferences savedPreferences_;
};

TEST_F(ModelMenuWindowsTest, EntriesBringTheirOpenWindowsToTheFront) {
    Item("&File", "&New model")->trigger();
    QWidget other;
    other.resize(200, 100);
    const struct {
        const char* Entry;
        // A function instead of a pointer, because the window is looked up only after its entry
        // was triggered and may not exist earlier.
        std::function<QWidget*()> Window;
    } entries[] = {
        {"Model &tree", [this] { return &Env->ModelTree(); }},
        {"F&orm designer", [] { return Inspector(); }},
        {"&Interact", [this] { return &Env->Interact(); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.Entry);
        Item("&Model", entry.Entry)->trigger();
        QApplication::processEvents();
        QWidget* window = entry.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        // Without this check the last expectation could pass although the window had never lost
        // its place in front.
        ASSERT_EQ(QApplication::activeWindow(), &other);
        Item("&Model", entry.Entry)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), window);
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Alt and a letter reach one entry: no two entries of a menu share their accelerator.
TEST_F(ModelMenuWindowsTest, NoTwoEntriesOfAMenuShareTheirAccelerator) {
    for (QAction* menu : Env->Main().menuBar()->actions()) {
        // Begins empty for each menu, so two different menus may use the same letter.
        std::vector<QChar> letters;
        for (QAction* item : menu->menu()->actions()) {
            const QString text = item->text();
            const qsizetype at = text.indexOf('&');
            // Entries without a letter after an ampersand have no accelerator to compare. In
            // "F&orm designer" the ampersand is at 1 and the letter at 2, giving o.
            if (item->isSeparator() || at < 0 || at + 1 >= text.size()) continue;
            // Lower case makes &T and &t count as the same key.
            const QChar letter = text.at(at + 1).toLower();
            EXPECT_EQ(std::count(letters.begin(), letters.end(), letter), 0)
                << menu->text().toStdString() << " > " << text.toStdString();
            letters.push_back(letter);
        }
    }
}

TEST_F(ModelMenuWindowsTest, TheModelTreeComesWithItsEditorAlsoAfterItWasClosed) {
    Item("&File", "&New model")->trigger();
    TformAtomEditor& tree = Env->ModelTree();
    // The first round opens the tree after start-up, the second after it was closed with its
    // editor hidden.
    for (int time = 0; time < 2; ++time) {
        Item("&Model", "Model &tree")->trigger();
        EXPECT_TRUE(tree.isVisible());
        // isVisibleTo asks about the pane relative to the tree window, so a pane hidden on its own
        // is told apart from one whose window is not showing.
        EXPECT_TRUE(tree.PageControl().isVisibleTo(&tree)) << "the editor pane, time " << time;
        // Hiding the editor before closing makes the next round strict: an entry that merely
        // showed the window again would leave the pane hidden and fail the check above.
        tree.SetEditorShown(false); // the modeller hides the editor and closes the window
        tree.close();
    }
}

} // namespace model_menu_windows_test
} // namespace kq::gui
