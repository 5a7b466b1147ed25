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

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "environment/main/qt_environment_services.h"
#include "environment/model/model_tree_window.h"
#include "environment/resources/resource_manager_window.h"
#include "environment/results/chart_dialogs.h"
#include "environment/results/fit_window.h"
#include "environment/script/script_editor.h"
#include "kernel/documents/chart_form.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/simulator.h"
#include "platform/window_translation.h"
#include "tests/environment/close_windows.h"
#include "tests/environment/every_window_scripts.h"
#include "tests/environment/window_texts_check.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

using test::CompareWithCatalogue;
using test::Described;
using test::kMark;
using test::Lines;
using test::ShownTexts;
using test::TShownTexts;
using test::WriteMarkedCatalogue;
using test::WriteOtherCatalogue;

constexpr int kNoSuchLanguage = 0;

std::vector<QWidget*> VisibleWindows() {
    std::vector<QWidget*> visible;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) visible.push_back(window);
    return visible;
}

class WindowTextsTest : public InterpreterTest {
protected:
    // The word overview, which lives as long as the program, is made afresh by each test, in the
    // language of that test's catalogue, and goes with the test.
    void SetUp() override {
        FreeScriptOverview();
        InterpreterTest::SetUp();
        InitFunctionTable(interpreter);
        LoadFirstCatalogue();
        saved_ = InstallEnvironmentServices(std::make_unique<TQtEnvironmentServices>());
        simulator_ = std::make_unique<TSimulator>(interpreter);
        gSimulator = simulator_.get();
        LoadStartCatalogue(); // start-up loads it after the services are made
        Environment().CreateWindows();
    }
    void TearDown() override {
        FreeScriptOverview();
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
    TQtEnvironmentServices& Env() { return static_cast<TQtEnvironmentServices&>(Environment()); }
    // The catalogue before the services are made (none, as before start-up loads one), and the one
    // start-up loads after.
    virtual void LoadFirstCatalogue() { LoadLanguageModule(kNoSuchLanguage); }
    virtual void LoadStartCatalogue() { LoadLanguageModule(kDefaultLanguage); }
    // Every window a session shows; returns how many are visible.
    int OpenEveryWindow() {
        for (const char* script : kEveryWindowScripts) Run(script);
        Env().SetProgressWindow(true);
        Env().ShowStatusForm(false);
        Dialogs_.push_back(std::make_unique<TTitlesForm>());
        Dialogs_.push_back(std::make_unique<TPointerDialog>());
        Dialogs_.push_back(std::make_unique<TViewPointForm>(DialogChart_));
        Dialogs_.push_back(std::make_unique<TViewPortForm>());
        Dialogs_.push_back(std::make_unique<TMMResourcesForm>(nullptr, false, kPageSounds));
        Fit_.SetSampleCount(20);
        for (int i = 0; i < 20; ++i) Fit_.Samples[static_cast<std::size_t>(i)] = 10 + i % 5;
        // The fitting window frees itself when it is closed.
        if (Fit_.Execute(false)) (new TformFit(Fit_))->show();
        for (const std::unique_ptr<QWidget>& dialog : Dialogs_) dialog->show();
        for (QWidget* window : std::initializer_list<QWidget*>{&Env().Main(), &Env().TableEdit(), &Env().Options(),
                                                              &Env().Help(), &Env().TextEditor()})
            window->show();
        QApplication::processEvents();
        return static_cast<int>(VisibleWindows().size());
    }

private:
    // The chart dialogs, which their windows make per use.
    TChartForm DialogChart_{1, "Chart"};
    TDistributionFit Fit_;
    std::vector<std::unique_ptr<QWidget>> Dialogs_;
    std::unique_ptr<EnvironmentServices> saved_;
    std::unique_ptr<TSimulator> simulator_;
};

void Check(std::vector<std::string>& found, const QWidget& where, const QString& text) {
    if (!text.contains(QStringLiteral("[text "))) return;
    found.push_back(std::string(where.window()->metaObject()->className()) + " " +
                    where.metaObject()->className() + ": " + text.toStdString());
}

// A label marks its access key with "&" only when it has a field to move to: else the "&" shows.
void CheckMnemonic(std::vector<std::string>& found, const QLabel& label) {
    QString text = label.text();
    text.remove(QStringLiteral("&&"));
    if (text.contains('&') && label.buddy() == nullptr && !Qt::mightBeRichText(text))
        found.push_back(std::string(label.window()->metaObject()->className()) + " label shows its &: " +
                        label.text().toStdString());
}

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
        if (auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) Check(found, *widget, tabs->tabText(i));
        if (auto* view = qobject_cast<const QAbstractItemView*>(widget)) CheckItems(found, *view);
        for (const QAction* action : widget->actions()) Check(found, *widget, action->text());
    }
    return found;
}

TEST_F(WindowTextsTest, EveryWindowShowsTheCataloguesTexts) {
    OpenEveryWindow();

    int windows = 0;
    std::vector<std::string> found;
    for (QWidget* window : VisibleWindows()) {
        ++windows;
        for (std::string& text : StandInTexts(*window)) found.push_back(std::move(text));
    }
    EXPECT_GE(windows, 15);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    CloseTopLevelWindows();
}

// The shown texts of every visible window that do not begin with the mark; each visible window but
// the main one (its caption is the script's) also takes its caption from a number.
std::vector<std::string> UnmarkedTexts(const QWidget& mainWindow) {
    std::vector<std::string> unmarked;
    for (QWidget* window : VisibleWindows()) {
        if (HelpContext(*window) == 0 && window != &mainWindow)
            unmarked.push_back(std::string(window->metaObject()->className()) + " has no caption number");
        for (const auto& [number, text] : ShownTexts(*window))
            if (!QString::fromStdString(text).startsWith(kMark)) unmarked.push_back(Described(*window, number, text));
    }
    return unmarked;
}

// The find dialogs of the script editor and the model tree, made on each use, take their texts from
// the catalogue, which holds each as the dialog has it built in.
TEST_F(WindowTextsTest, TheFindDialogsTakeTheirTextsFromTheCatalogue) {
    TScriptEditor panel(nullptr, 0, true);
    const std::vector<test::TMakeWindow> dialogs = {
        [&panel] { return std::unique_ptr<QWidget>(panel.Editor().MakeFindDialog(false)); },
        [&panel] { return std::unique_ptr<QWidget>(panel.Editor().MakeFindDialog(true)); },
        [] { return std::unique_ptr<QWidget>(MakeFindAtomDialog(nullptr, {})); },
    };
    QTemporaryDir folder;
    const std::vector<std::string> unmarked = test::UnmarkedTextsOfMade(dialogs, folder);
    EXPECT_TRUE(unmarked.empty()) << Lines(unmarked);
    std::vector<std::string> missing, differing;
    test::CompareMadeWithCatalogue(dialogs, folder, missing, differing);
    EXPECT_TRUE(missing.empty()) << Lines(missing);
    EXPECT_TRUE(differing.empty()) << Lines(differing);
}

TEST_F(WindowTextsTest, LocalizeTranslatesTheOpenWindows) {
    OpenEveryWindow();
    std::map<QWidget*, TShownTexts> english;
    for (QWidget* window : VisibleWindows()) english[window] = ShownTexts(*window);
    QTemporaryDir folder;
    ASSERT_TRUE(LoadLanguageCatalogue(WriteMarkedCatalogue(folder)));
    Env().TranslateForms();
    const std::vector<std::string> unmarked = UnmarkedTexts(Env().Main());
    EXPECT_TRUE(unmarked.empty()) << Lines(unmarked);

    LoadLanguageModule(kDefaultLanguage);
    Env().TranslateForms();
    for (auto& [window, texts] : english) EXPECT_EQ(ShownTexts(*window), texts) << window->metaObject()->className();
    CloseTopLevelWindows();
}

// Windows made and shown while the test catalogue is loaded.
class WindowTextsInAnotherLanguageTest : public WindowTextsTest {
protected:
    void LoadFirstCatalogue() override { ASSERT_TRUE(LoadLanguageCatalogue(WriteMarkedCatalogue(Folder_))); }
    void LoadStartCatalogue() override {}

private:
    QTemporaryDir Folder_;
};

TEST_F(WindowTextsInAnotherLanguageTest, WindowsTakeTheirTextsFromTheCatalogueWhenMade) {
    ASSERT_GE(OpenEveryWindow(), 15);
    std::size_t numbered = 0;
    for (QWidget* window : VisibleWindows()) numbered += ShownTexts(*window).size();
    EXPECT_GE(numbered, 200u); // captions and controls, not captions alone
    const std::vector<std::string> unmarked = UnmarkedTexts(Env().Main());
    EXPECT_TRUE(unmarked.empty()) << Lines(unmarked);
    CloseTopLevelWindows();
}

// Windows made with a catalogue that has none of their texts show their built-in English texts: the
// program's catalogue holds each number they use, with that same text (so that English looks as
// built), or the window takes the text from the catalogue anyway.
class WindowTextsWithoutCatalogueTest : public WindowTextsTest {
protected:
    void LoadFirstCatalogue() override { ASSERT_TRUE(LoadLanguageCatalogue(WriteOtherCatalogue(Folder_))); }
    void LoadStartCatalogue() override {}

private:
    QTemporaryDir Folder_;
};

TEST_F(WindowTextsWithoutCatalogueTest, TheCatalogueHoldsEveryNumberedTextAsBuiltIn) {
    OpenEveryWindow();
    std::vector<std::pair<QWidget*, TShownTexts>> builtIn;
    for (QWidget* window : VisibleWindows()) builtIn.emplace_back(window, ShownTexts(*window));
    LoadLanguageModule(kDefaultLanguage);
    std::vector<std::string> missing, differing;
    for (const auto& [window, texts] : builtIn) CompareWithCatalogue(*window, texts, missing, differing);
    EXPECT_TRUE(missing.empty()) << Lines(missing);
    EXPECT_TRUE(differing.empty()) << Lines(differing);
    CloseTopLevelWindows();
}

} // namespace
} // namespace kq
