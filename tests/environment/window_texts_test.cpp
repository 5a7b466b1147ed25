// Every window of the environment shows the language catalogue's texts, never a "[text N]" stand-in,
// even when the environment is made before anything loaded the catalogue (as kq starts); no label
// shows the "&" of an access key.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "environment/main/qt_environment_services.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "kernel/sim/simulator.h"
#include "tests/environment/close_windows.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

constexpr int kNoSuchLanguage = 0;

// Repeats the order of start-up that the test depends on: the services are made while no catalogue
// is loaded, the catalogue comes next and the windows are created last. With the catalogue loaded
// first, a text taken too early, while the services are made, would go unnoticed.
class WindowTextsTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitFunctionTable(interpreter);
        LoadLanguageModule(kNoSuchLanguage); // no catalogue, as before start-up loads one
        // The services installed before are kept, so that TearDown can put them back.
        saved_ = InstallEnvironmentServices(std::make_unique<TQtEnvironmentServices>());
        simulator_ = std::make_unique<TSimulator>(interpreter);
        gSimulator = simulator_.get();
        LoadLanguageModule(kDefaultLanguage); // start-up loads it after the services are made
        Environment().CreateWindows();
    }
    // gSimulator is a plain pointer to the object simulator_ owns, so it is cleared before that
    // object is destroyed. The simulator also goes before the Qt services it ran with are
    // replaced.
    void TearDown() override {
        gSimulator = nullptr;
        simulator_.reset();
        InstallEnvironmentServices(std::move(saved_));
        LoadLanguageModule(kDefaultLanguage);
        InterpreterTest::TearDown();
    }
    void Run(const std::string& script) {
        std::string text;
        interpreter.ExecuteCommand(script, text);
    }
    // The cast holds only between SetUp and TearDown, while the installed services are the Qt
    // ones.
    TQtEnvironmentServices& Env() { return static_cast<TQtEnvironmentServices&>(Environment()); }

private:
    std::unique_ptr<EnvironmentServices> saved_;
    std::unique_ptr<TSimulator> simulator_;
};

// A finding names the class of the top-level window, then that of the widget, then the text. For a
// window's own caption both classes are the same, as a window is its own window().
void Check(std::vector<std::string>& found, const QWidget& where, const QString& text) {
    if (!text.contains(QStringLiteral("[text "))) return;
    found.push_back(std::string(where.window()->metaObject()->className()) + " " +
                    where.metaObject()->className() + ": " + text.toStdString());
}

// A label marks its access key with "&" only when it has a field to move to: else the "&" shows.
void CheckMnemonic(std::vector<std::string>& found, const QLabel& label) {
    QString text = label.text();
    // A doubled "&&" is drawn as one plain ampersand, so it is taken out before the search: "Cut
    // && paste" passes, while "&Name" without a buddy is reported. Rich text is left out, since
    // there an ampersand can begin an entity.
    text.remove(QStringLiteral("&&"));
    if (text.contains('&') && label.buddy() == nullptr && !Qt::mightBeRichText(text))
        found.push_back(std::string(label.window()->metaObject()->className()) + " label shows its &: " +
                        label.text().toStdString());
}

// Looks at the header sections of both directions and then at the cells. The indexes are made
// without a parent, so in a tree the top-level rows are the ones read.
void CheckItems(std::vector<std::string>& found, const QAbstractItemView& view) {
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) return;
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const int count = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
        for (int section = 0; section < count; ++section)
            Check(found, view, model->headerData(section, orientation).toString());
    }
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            Check(found, view, model->index(row, column).data().toString());
}

// The caption, labels, buttons, headers, items, tabs, menu entries and status texts of Window.
std::vector<std::string> StandInTexts(const QWidget& window) {
    std::vector<std::string> found;
    Check(found, window, window.windowTitle());
    // findChildren searches at every depth but leaves out the window itself, which is why the
    // caption is checked before the loop.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            Check(found, *widget, label->text());
            CheckMnemonic(found, *label);
        }
        if (auto* button = qobject_cast<const QAbstractButton*>(widget)) Check(found, *widget, button->text());
        if (auto* group = qobject_cast<const QGroupBox*>(widget)) Check(found, *widget, group->title());
        if (auto* status = qobject_cast<const QStatusBar*>(widget)) Check(found, *widget, status->currentMessage());
        if (auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) Check(found, *widget, combo->itemText(i));
        // A QTabWidget keeps its titles in a QTabBar child, which this search reaches too.
        if (auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) Check(found, *widget, tabs->tabText(i));
        if (auto* view = qobject_cast<const QAbstractItemView*>(widget)) CheckItems(found, *view);
        // Menus are widgets as well, so the entries of a menu below the window are read here as
        // its actions.
        for (const QAction* action : widget->actions()) Check(found, *widget, action->text());
    }
    return found;
}

TEST_F(WindowTextsTest, EveryWindowShowsTheCataloguesTexts) {
    for (const char* script :
         {"DisplayRunControl", "DisplayQ7Script", "DisplayTracer", "DisplayErrorTracer", "DisplayGraph",
          "DisplayClock", "DisplayTreeView(Model)", "DisplayInteractiveLanguage", "DisplayWatches(1)",
          "DisplayAppVar(1)", "DisplayLayers(1)", "DisplayMemoryMonitor", "DisplayDebugger(1)", "DisplayEditor"})
        Run(script);
    Env().SetProgressWindow(true);
    Env().ShowStatusForm(false);
    // The loop below skips hidden windows, so those that no script above opens are shown directly.
    for (QWidget* window : std::initializer_list<QWidget*>{&Env().Main(), &Env().TableEdit(), &Env().Options(),
                                                          &Env().Help(), &Env().TextEditor()})
        window->show();
    QApplication::processEvents();

    int windows = 0;
    std::vector<std::string> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        ++windows;
        for (std::string& text : StandInTexts(*window)) found.push_back(std::move(text));
    }
    // Without this floor the test would pass with no window visible, since nothing would be found.
    // It is a lower bound, so further windows do not break it.
    EXPECT_GE(windows, 15);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    // The windows close while the simulator and the services still exist; TearDown removes those
    // afterwards.
    CloseTopLevelWindows();
}

} // namespace
} // namespace kq
