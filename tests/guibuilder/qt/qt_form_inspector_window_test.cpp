// The Form Inspector window on the off-screen platform: loading definition files in each clash
// mode, the File and Editor menus, the palette, the pages, and typing into the grid's edit.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "environment/main/window_arranger.h"
#include "guibuilder/core/design/form_designer.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "guibuilder/qt/design/qt_form_inspector_window.h"
#include "guibuilder/qt/design/qt_inspector_grid.h"
#include "guibuilder/qt/instances/qt_instances.h"
#include "guibuilder/qt/design/qt_palette_pictures.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"
#include "tests/environment/answering_environment.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/offscreen_application.h"
#include "tests/guibuilder/qt/qt_inspector_fixture.h"

namespace kq::gui {
namespace {

// Two classes in one file, Form1 and Second.
const std::string kTwoForms = "GUILibrary(" + kSampleForm + ",\r\n" +
                              "KQControl(EditForm:\r\n  Name = str('Second'), Caption = str('two'), ShowHint = False, Visible = False))";

class FormInspectorWindowTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        window = std::make_unique<TFormInspectorWindow>(registry);
    }
    void TearDown() override {
        window.reset();
        InspectorFixture::TearDown();
    }
    std::vector<std::string> ClassNames() const {
        std::vector<std::string> names;
        for (const TFormInfo* form : registry.FormClasses)
            names.push_back(form->Name);
        return names;
    }
    void Type(QWidget* widget, int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
    }

    std::unique_ptr<TFormInspectorWindow> window;
};

TEST_F(FormInspectorWindowTest, LoadingInEachClashMode) {
    const std::string file = Write("two.gui", kTwoForms);
    ASSERT_EQ(window->LoadFile(file, kClashAsk), 1);
    ASSERT_EQ(ClassNames(), (std::vector<std::string>{"Form1", "Second"}));
    EXPECT_TRUE(env->Questions.empty());
    TFormInfo* first = registry.FormClasses[0];
    EXPECT_EQ(window->CurrentEditor(), first);

    struct TCase {
        const char* Name;
        int Mode;
        std::deque<TAnswer> Answers;
        std::vector<std::string> Classes;
        std::size_t Questions;
    } const cases[] = {
        {"replace", kClashReplace, {}, {"Form1", "Second"}, 0},
        {"rename", kClashRename, {}, {"Form1", "Second", "Form12", "Second2"}, 0},
        {"ask yes", kClashAsk, {TAnswer::Yes}, {"Form1", "Second"}, 1},
        {"ask no", kClashAsk, {TAnswer::No}, {"Form1", "Second", "Form12", "Second2"}, 1},
        // Cancel drops the first class and asks again for the second.
        {"ask cancel", kClashAsk, {TAnswer::Cancel, TAnswer::Cancel}, {"Form1", "Second"}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        while (registry.FormClasses.size() > 2)
            registry.UnregisterFormClass(registry.FormClasses.back());
        env->Questions.clear();
        env->Answers = c.Answers;
        first = registry.FormClasses[0];
        const int position = window->LoadFile(file, c.Mode);
        EXPECT_EQ(ClassNames(), c.Classes);
        EXPECT_EQ(env->Questions.size(), c.Questions);
        if (c.Questions > 0) {
            EXPECT_EQ(env->Questions.front(),
                      "A form class named 'Form1' is already registered. Replace it (Yes) or load it under a new "
                      "name (No)?");
        }
        const bool replaced = c.Mode == kClashReplace || (c.Answers.size() == 1 && c.Answers.front() == TAnswer::Yes);
        EXPECT_EQ(registry.FormClasses[0] != first, replaced);
        EXPECT_EQ(position == 0, c.Answers.size() == 2);
    }
}

// The entries follow the controls' names, whatever the kind names behind them: the button renamed
// Box1 comes after the panel Box, though "Box1: Button" sorts before "Box: Panel".
TEST_F(FormInspectorWindowTest, TheControlListIsInTheOrderOfTheNames) {
    std::string text = kSampleForm;
    const std::pair<std::string, std::string> renames[] = {{"str('Ok')", "str('Box1')"}, {"Ok_Click", "Box1_Click"}};
    for (const auto& [from, to] : renames) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    ASSERT_EQ(window->LoadFile(Write("names.gui", text), kClashAsk), 1);
    std::vector<std::string> texts;
    for (int i = 0; i < window->ControlCombo->count(); ++i)
        texts.push_back(FromQt(window->ControlCombo->itemText(i)));
    EXPECT_EQ(texts, (std::vector<std::string>{"Amount: Edit", "Box: Panel", "Box1: Button",
                                               "Form1: EditForm", "Hint: Label", "Tick: Timer"}));
}

TEST_F(FormInspectorWindowTest, ANamedLibraryLoadsOnce) {
    const std::string file = Write("tools.gui", "GUILibrary('Tools', " + kSampleForm + ")");
    EXPECT_EQ(window->LoadFile(file, kClashRename), 1);
    EXPECT_EQ(window->LoadFile(file, kClashRename), 0);
    EXPECT_EQ(ClassNames(), std::vector<std::string>{"Form1"});
    // A warning with OK alone: nothing is left to decide.
    EXPECT_TRUE(env->Questions.empty());
    ASSERT_EQ(env->MessageBoxes.size(), 1u);
    EXPECT_EQ(env->MessageBoxes.front(),
              std::make_pair(std::string("A GUI library named 'Tools' is already loaded.\nThe library was not loaded."), 2));
}

TEST_F(FormInspectorWindowTest, OpenMenuLoadsTheChosenFileIntoAnEditor) {
    env->OpenName = Write("one.gui", kSampleForm);
    window->OpenEditForm();
    EXPECT_EQ(env->Filters.front(),
              "Korvantile Velastro GUI File (*.gui)|*.gui|Text file (*.txt)|*.TXT|Any file (*.*)|*.*");
    ASSERT_NE(window->CurrentEditor(), nullptr);
    EXPECT_EQ(window->CurrentEditor()->Name, "Form1");
    EXPECT_EQ(window->Selection.Controls(), std::vector<int>{0});
    EXPECT_EQ(window->ControlCombo->count(), 6); // the form and its five controls
    EXPECT_EQ(window->ControlCombo->currentText(), "Form1: EditForm");
    EXPECT_EQ(window->SelectionPanel->text().toStdString(), GetLangText(6766));

    env->OpenName = Write("broken.gui", "KQControl(EditForm:\r\n  Name = ");
    window->OpenEditForm();
    EXPECT_TRUE(env->Informations.empty());
    ASSERT_EQ(env->Errors.size(), 1u);
    EXPECT_EQ(env->Errors.front().rfind("The GUI file could not be read.", 0), 0u);
}

// A catalogue without the filter's text leaves the dialogs the built-in filter, never an empty one.
TEST_F(FormInspectorWindowTest, DialogsKeepTheBuiltInFilterWithoutItsText) {
    ASSERT_TRUE(LoadLanguageCatalogue(Write("other.lang", "6759\tunreadable\n")));
    window->OpenEditForm();
    window->NewEditor();
    window->SaveEditFormAs();
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    const std::string filter =
        "Korvantile Velastro GUI File (*.gui)|*.gui|Text file (*.txt)|*.TXT|Any file (*.*)|*.*";
    EXPECT_EQ(env->Filters, (std::vector<std::string>{filter, filter}));
}

TEST_F(FormInspectorWindowTest, FileMenuCreatesSavesAndClosesEditors) {
    window->SaveEditForm();
    EXPECT_EQ(env->Errors, std::vector<std::string>{"There is no form active."});
    window->ValidateMenus();
    EXPECT_FALSE(window->SaveAction->isEnabled());
    EXPECT_FALSE(window->TestAction->isEnabled());
    EXPECT_EQ(window->TestAction->text(), "Test form");

    window->NewEditor();
    TFormInfo* form = window->CurrentEditor();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(registry.FormClasses, std::vector<TFormInfo*>{form});
    window->ValidateMenus();
    EXPECT_TRUE(window->SaveAction->isEnabled());
    EXPECT_EQ(window->TestAction->text().toStdString(), "Test " + form->Name);
    EXPECT_FALSE(window->RegisterAction->isEnabled());
    EXPECT_TRUE(window->UnregisterAction->isEnabled());
    EXPECT_EQ(window->OpenEditorsMenu->actions().size(), 1);
    EXPECT_EQ(window->OpenEditorsMenu->title(), "&Open editors");

    env->SaveName = folder.path().toStdString() + "/saved.gui";
    window->SaveEditForm(); // no file name yet: Save as
    EXPECT_EQ(form->FileName, env->SaveName);
    const std::string saved = env->SaveName;
    TReadForms reread{[&] {
        std::ifstream in(saved, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }()};
    ASSERT_EQ(reread.Count, 1);
    EXPECT_EQ(reread.Form().Name, form->Name);

    window->UnregisterEditForm();
    window->ValidateMenus();
    EXPECT_TRUE(window->RegisterAction->isEnabled());
    EXPECT_TRUE(registry.FormClasses.empty());
    window->RegisterEditForm();
    EXPECT_EQ(registry.FormClasses.size(), 1u);
    window->CloseEditor();
    EXPECT_EQ(window->CurrentEditor(), nullptr);
    EXPECT_EQ(window->SelectionPanel->text().toStdString(), GetLangText(6769));
    EXPECT_EQ(form->Designer, nullptr);
}

TEST_F(FormInspectorWindowTest, TestItemMakesATestInstanceOfACopy) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    ASSERT_NE(form, nullptr);
    window->TestEditForm();
    ASSERT_EQ(registry.Instances().size(), 1u);
    TInstance& instance = *registry.Instances().front();
    EXPECT_NE(instance.Definition, form);
    EXPECT_EQ(instance.Definition->Source, form);
    EXPECT_TRUE(instance.Window->Visible());
    EXPECT_EQ(registry.ListInstancesOf(form), std::vector<std::string>{"(test instance)"});
    registry.HideInstance(&instance); // closing a test window destroys it
    EXPECT_TRUE(registry.Instances().empty());
}

// Windows that note, in order, their translation and their showing.
class TNotingWindows : public TWindowlessInstanceFactory {
public:
    class TWindow : public TWindowlessInstanceWindow {
    public:
        TWindow(TInstance& instance, std::vector<std::string>& steps)
            : TWindowlessInstanceWindow(instance), Steps_(steps) {}
        void Translate() override { Steps_.push_back("translate"); }
        void ShowNonModal() override {
            Steps_.push_back("show");
            TWindowlessInstanceWindow::ShowNonModal();
        }

    private:
        std::vector<std::string>& Steps_;
    };
    std::unique_ptr<TInstanceWindow> CreateWindow(TInstance& instance) override {
        return std::make_unique<TWindow>(instance, Steps);
    }
    std::vector<std::string> Steps;
};

// The test window shows its texts in the language of the program, as a script's instance does.
TEST_F(FormInspectorWindowTest, TheTestWindowIsTranslatedBeforeItShows) {
    auto windows = std::make_unique<TNotingWindows>();
    const std::vector<std::string>& steps = windows->Steps;
    TFormInspector noting{std::move(windows)};
    TFormInspectorWindow inspector(noting);
    inspector.LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    inspector.TestEditForm();
    EXPECT_EQ(steps, (std::vector<std::string>{"translate", "show"}));
}

// Windows that cannot be made: no instance of a form can be.
class TFailingWindows : public TWindowlessInstanceFactory {
public:
    std::unique_ptr<TInstanceWindow> CreateWindow(TInstance&) override { throw EGUI("no window"); }
};

// When no test instance can be made, the test raises EGUI with its message, and its command shows
// that message in an error box; the inspector keeps nothing of the instance that failed.
TEST_F(FormInspectorWindowTest, ATestInstanceThatCannotBeMadeRaisesEGUI) {
    TFormInspector failing{std::make_unique<TFailingWindows>()};
    TFormInspectorWindow inspector(failing);
    inspector.LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    ASSERT_NE(inspector.CurrentEditor(), nullptr);
    const std::string message = "Could not create instance of active edit form.";
    try {
        inspector.TestEditForm();
        ADD_FAILURE() << "no EGUI";
    } catch (const EGUI& error) {
        EXPECT_EQ(error.what(), message);
    }
    inspector.TestEditFormCommand();
    EXPECT_EQ(env->Errors, std::vector<std::string>{message});
    EXPECT_TRUE(failing.Instances().empty());
}

TEST_F(FormInspectorWindowTest, AllEditFormsAsksForThePasswordOfAProtectedClass) {
    window->LoadFile(Write("two.gui", kTwoForms), kClashAsk);
    TFormInfo* second = registry.FindFormClass("Second");
    second->Flags |= kFormProtected;
    second->Password = "letmein1";
    std::vector<std::string> offered;
    window->ChooseForm = [&](const std::vector<std::string>& names) {
        offered = names;
        return std::optional<std::string>("Second");
    };
    window->AskFormPassword = [] { return std::string("wrong"); };
    window->AllEditForms();
    EXPECT_EQ(offered, (std::vector<std::string>{"Form1", "Second"}));
    EXPECT_EQ(env->Errors, std::vector<std::string>{"The password is not correct."});
    EXPECT_EQ(window->CurrentEditor(), registry.FindFormClass("Form1"));
    window->AskFormPassword = [] { return std::string("letmein1"); };
    window->AllEditForms();
    EXPECT_EQ(window->CurrentEditor(), second);
    EXPECT_NE(second->Flags & kFormUnlocked, 0);
}

TEST_F(FormInspectorWindowTest, RenamingThroughTheGridKeepsNamesUniqueAndTheListCurrent) {
    window->LoadFile(Write("two.gui", kTwoForms), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropName));
    ASSERT_TRUE(window->GridModel.ValidateAndApply("second"));
    EXPECT_EQ(form->Name, "second2");
    EXPECT_EQ(window->ControlCombo->currentText(), "second2: EditForm");
    const int ok = static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1;
    window->Selection.Select(form, {ok});
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropName));
    ASSERT_TRUE(window->GridModel.ValidateAndApply("Accept"));
    EXPECT_EQ(window->ControlCombo->currentText(), "Accept: Button");
}

TEST_F(FormInspectorWindowTest, InvalidValueIsReportedOnceWhenTheInspectorIsLeft) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropLeft));
    QLineEdit* edit = window->Grid->Edit;
    const QString before = edit->text();
    edit->setText("abc");
    edit->setModified(true);
    window->Grid->ActivationChanged(false, true);
    EXPECT_EQ(env->Errors, std::vector<std::string>{"'abc' is not a valid value."});
    EXPECT_EQ(edit->text(), before);
    window->Grid->ActivationChanged(false, true); // nothing pending any more
    EXPECT_EQ(env->Errors.size(), 1u);
}

// "x1" typed into Left: the keys and the clicks of the grid keep the row and show no box; only
// losing activation to another window of the program shows the error, once. A window of another
// program gets the text the row had before back into the edit, without a box.
TEST_F(FormInspectorWindowTest, AnInvalidValueWaitsForTheInspectorToBeLeft) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->resize(300, 600);
    window->show();
    const int left = window->GridModel.IndexOfProperty(kPropLeft);
    window->Grid->SelectRow(left);
    QLineEdit* edit = window->Grid->Edit;
    const QString before = edit->text();
    auto typeX1 = [&] {
        edit->selectAll();
        Type(edit, Qt::Key_X, "x");
        Type(edit, Qt::Key_1, "1");
        ASSERT_EQ(edit->text(), "x1");
    };
    typeX1();
    window->Grid->resize(window->Grid->width() + 10, window->Grid->height() + 21); // keeps the text
    ASSERT_EQ(edit->text(), "x1");
    for (int key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) {
        Type(edit, key);
        EXPECT_TRUE(env->Errors.empty()) << key;
        EXPECT_EQ(window->GridModel.CurrentRow(), left) << key;
        EXPECT_EQ(edit->text(), "x1") << key;
    }
    // A left press on another row refreshes the edit and keeps the row.
    const int other = left + 1 - window->GridModel.TopRow;
    QTest::mouseClick(window->Grid, Qt::LeftButton, {}, QPoint(20, other * window->GridModel.RowHeight + 5));
    EXPECT_TRUE(env->Errors.empty());
    EXPECT_EQ(window->GridModel.CurrentRow(), left);
    EXPECT_EQ(edit->text(), before);

    typeX1();
    window->Grid->ActivationChanged(false, false);
    EXPECT_TRUE(env->Errors.empty());
    EXPECT_EQ(edit->text(), before);

    typeX1();
    Type(edit, Qt::Key_Return);
    window->Grid->ActivationChanged(false, true);
    EXPECT_EQ(env->Errors, std::vector<std::string>{"'x1' is not a valid value."});
    EXPECT_EQ(edit->text(), before);
    EXPECT_EQ(window->GridModel.CurrentPropertyRow()->Text, FromQt(before));
}

// The Password row masks with "*", one a character, in its cell and in its edit.
TEST_F(FormInspectorWindowTest, ThePasswordRowShowsOneStarACharacter) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->CurrentEditor()->Password = "gr\xC3\xBC\xC3\x9F dich";
    window->Selection.Select(window->CurrentEditor(), {0});
    window->GridModel.ViewAll();
    window->Grid->Reload();
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropPassword));
    EXPECT_EQ(window->GridModel.CurrentPropertyRow()->Text, std::string(9, '*'));
    EXPECT_EQ(window->Grid->Edit->displayText(), QString(9, '*'));
}

TEST_F(FormInspectorWindowTest, MovedControlsShowTheirNewValues) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    TControlInfo& ok = *FindControl(*form, "Ok");
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, &ok)) + 1});
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropLeft));
    SetStoredValue(form, ok, ok.Kind->IndexOfProperty(kPropLeft), TVariant::Of(40)); // the designer's drag
    window->PropertiesChanged({kPropLeft, kPropTop});
    EXPECT_EQ(window->Grid->Edit->text(), "40");
}

QAction* FindAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
        if (action->menu() != nullptr)
            if (QAction* inner = FindAction(*action->menu(), text)) return inner;
    }
    return nullptr;
}

TEST_F(FormInspectorWindowTest, GridMenuExpandsSetsAndFiltersCategories) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1});
    window->GridModel.ViewAll();
    const int anchors = window->GridModel.IndexOfProperty(kPropAnchors);
    window->ShowGridMenu(anchors, QPoint(10, 10));
    QMenu& menu = *window->GridPopup;
    ASSERT_NE(FindAction(menu, "Expand"), nullptr);
    EXPECT_TRUE(FindAction(menu, "Expand")->isEnabled());
    EXPECT_TRUE(FindAction(menu, "Collapse")->isChecked());
    EXPECT_FALSE(FindAction(menu, "All")->isEnabled()); // every category is shown
    EXPECT_TRUE(FindAction(menu, "Behaviour")->isEnabled());
    FindAction(menu, "Expand")->trigger();
    EXPECT_TRUE(window->GridModel.PropertyRow(anchors)->Expanded);
    menu.hide();
    window->ShowGridMenu(window->GridModel.IndexOfProperty(kPropLeft), QPoint(10, 10));
    EXPECT_FALSE(FindAction(menu, "Expand")->isEnabled());
    FindAction(menu, "None")->trigger();
    EXPECT_EQ(window->GridModel.RowCount(), 1); // the Name row stays
    menu.hide();
    window->ShowGridMenu(-1, QPoint(10, 10));
    FindAction(menu, "Position")->trigger();
    EXPECT_EQ(window->GridModel.PropertyCategories, 1u << 7);
    menu.hide();

    // The event categories: their language texts in the order they were registered, bit 1 last.
    window->UpdateTabs(1);
    window->ShowGridMenu(-1, QPoint(10, 10));
    QStringList captions;
    for (QAction* action : FindAction(menu, "View")->menu()->actions())
        if (action->isCheckable()) captions << action->text();
    QStringList expected;
    for (int text : {7011, 7012, 7013, 7014, 7015, 7016}) expected << ToQt(GetLangText(text));
    EXPECT_EQ(captions, expected);
    const std::uint8_t before = window->GridModel.EventCategories;
    FindAction(menu, ToQt(GetLangText(7016)))->trigger();
    EXPECT_EQ(window->GridModel.EventCategories, before ^ 2u);
    menu.hide();
}

// A double click in the edit acts as Ctrl+Enter: a row with a list goes on to the next value.
TEST_F(FormInspectorWindowTest, ADoubleClickInTheEditCyclesTheValue) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1});
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropEnabled));
    QLineEdit* edit = window->Grid->Edit;
    ASSERT_EQ(edit->text(), "True");
    // Sent to the edit alone: the program's mouse buttons stay as they are for the tests after.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &click);
    EXPECT_EQ(edit->text(), "False");
    EXPECT_EQ(window->GridModel.CurrentPropertyRow()->Value.Int, 0);
}

// A press on the tabs while the focus is elsewhere puts it back into the grid's edit.
TEST_F(FormInspectorWindowTest, APressOnTheTabsFocusesTheEdit) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != window.get()) GTEST_SKIP() << "no active window on this platform";
    window->ControlCombo->setFocus();
    ASSERT_FALSE(window->Grid->Edit->hasFocus());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), window->Tabs->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->Tabs, &press);
    EXPECT_TRUE(window->Grid->Edit->hasFocus());
}

// The grid shows whole rows, at least three, whatever the window holds besides it: the window
// snaps its own sizes and lets the window manager resize it a row at a time.
TEST_F(FormInspectorWindowTest, TheGridShowsWholeRowsAtLeastThree) {
    const int row = window->GridModel.RowHeight;
    auto expectWholeRows = [&](const char* when) {
        EXPECT_EQ(window->Grid->height() % row, 0) << when;
        EXPECT_EQ(window->sizeIncrement().height(), row) << when;
        EXPECT_EQ(window->baseSize().height() + window->Grid->height(), window->height()) << when;
        EXPECT_EQ(window->Grid->minimumHeight(), 3 * row) << when;
    };
    window->show();
    QApplication::processEvents();
    expectWholeRows("shown");
    window->ShowGridMenu(-1, QPoint(10, 10));
    FindAction(*window->GridPopup, "Statusbar")->trigger();
    EXPECT_FALSE(window->statusBar()->isVisible());
    expectWholeRows("status bar hidden");
    window->ShowGridMenu(-1, QPoint(10, 10));
    FindAction(*window->GridPopup, "Statusbar")->trigger();
    expectWholeRows("status bar shown again");
    window->GridPopup->hide();
}

// The designer's double click and an event row's button open the event-code editor: the event
// in its caption, the control, event and parameters in its Info field.
TEST_F(FormInspectorWindowTest, DesignerDoubleClickEditsEventCode) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    TControlInfo& ok = *FindControl(*form, "Ok");
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, &ok)) + 1});
    TShownEventCode shown;
    AnswerEventCode(shown, [](const std::string& code) { return code + "\nSqrt(4)"; });
    window->EditEventCode(kEventClick);
    EXPECT_EQ(shown.Caption, GetLangText(7103) + " - OnClick");
    EXPECT_EQ(shown.Info, "Ok_Click()");
    EXPECT_EQ(shown.Size, QSize(441, 289));
    EXPECT_EQ(window->Tabs->currentIndex(), 1);
    EXPECT_EQ(ok.Events[static_cast<std::size_t>(ok.Kind->IndexOfEvent(kEventClick))].Code,
              "GuiSet([Caption], [pressed])\rSqrt(4)\r");
}

// The grid's column split starts at 80 whatever names it lists; the help line of an event is its
// description, and a long one does not widen the window.
TEST_F(FormInspectorWindowTest, TheSplitStartsAt80AndEventsHaveTheirHelpLine) {
    window->show();
    const int width = window->width();
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    EXPECT_EQ(window->GridModel.Split, 80);
    for (const int control : {0, static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1}) {
        window->Selection.Select(form, {control});
        window->GridModel.ViewAll();
        window->UpdateTabs(1);
        for (int row = 0; row < window->GridModel.RowCount(); ++row) {
            const TEventItem& event = *window->GridModel.EventRow(row);
            window->Grid->SelectRow(row);
            const QString help = window->DescriptionPanel->text();
            EXPECT_FALSE(help.isEmpty() || help.startsWith("[text ")) << event.Name << ": " << help.toStdString();
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(window->width(), width);
}

// A form whose controls have long names, loaded before the inspector shows for the first time,
// leaves the inspector at its width.
TEST_F(FormInspectorWindowTest, LongControlNamesDoNotWidenTheWindow) {
    const int width = window->width();
    std::string text = kSampleForm;
    for (std::size_t at = text.find("'Amount'"); at != std::string::npos; at = text.find("'Amount'", at))
        text.replace(at, 8, "'" + std::string(60, 'k') + "'");
    ASSERT_GT(window->LoadFile(Write("long.gui", text), kClashAsk), 0);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->frameGeometry().width(), width);
}

// The inspector is 268 x 461 whatever its title; shown, its height snaps to whole rows of the grid.
TEST_F(FormInspectorWindowTest, TheInspectorIs268By461) {
    const QString saved = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvantile Velastro 6"));
    TFormInspectorWindow inspector(registry);
    EXPECT_EQ(inspector.size(), QSize(268, 461)) << "before the window system frames it";
    inspector.show();
    QApplication::processEvents();
    const QRect frame = inspector.frameGeometry();
    EXPECT_EQ(frame.width(), 268);
    EXPECT_LE(std::abs(frame.height() - 461), inspector.GridModel.RowHeight / 2);
    QGuiApplication::setApplicationDisplayName(saved);
}

// The list of all form classes is made once, 280 x 280; a later showing keeps the place and size
// the user left it in.
TEST_F(FormInspectorWindowTest, TheListOfAllFormClassesKeepsItsPlaceAndSize) {
    std::vector<QRect> shown;
    SetModalRunner([&shown](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        shown.push_back(dialog.frameGeometry());
        dialog.setGeometry(30, 40, 320, 300); // where the user leaves it
        shown.push_back(dialog.frameGeometry());
        dialog.hide();
        return int(QDialog::Rejected);
    });
    window->AllEditForms();
    window->AllEditForms();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].size(), QSize(280, 280));
    EXPECT_EQ(shown[2], shown[1]);
}

TEST(FormInspectorStatusBar, DescriptionScrollsInStepsOfTheFreeWidthLessEight) {
    struct TCase {
        int TextWidth, FreeWidth, Offset, Next;
    } const cases[] = {
        {500, 100, 0, 92}, {500, 100, 92, 184}, {500, 100, 368, 460}, {500, 100, 460, 0}, {80, 100, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFormInspectorWindow::NextStatusOffset(c.TextWidth, c.FreeWidth, c.Offset), c.Next) << c.Offset;
}

// The status bar's first panel is 68 pixels wide, or as wide as its texts need in the window's
// font: each text it alternates between shows whole.
TEST_F(FormInspectorWindowTest, TheSelectionPanelShowsEachOfItsTextsWhole) {
    const QLabel& panel = *window->SelectionPanel;
    EXPECT_GE(panel.width(), 68);
    const std::string texts[] = {GetLangText(6766), GetLangText(6767), "99 " + GetLangText(6768),
                                 GetLangText(6769), GetLangText(6751), "99 " + GetLangText(6752)};
    for (const std::string& text : texts)
        EXPECT_LE(panel.fontMetrics().horizontalAdvance(ToQt(text)), panel.contentsRect().width()) << text;
}

// A move over the status bar starts its timer again; the bar shown again starts from the
// selection text.
TEST_F(FormInspectorWindowTest, TheStatusBarRestartsOnAMoveAndWhenShownAgain) {
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != window.get()) GTEST_SKIP() << "no active window on this platform";
    window->StatusBarTimer->stop();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window->statusBar()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->statusBar(), &move);
    EXPECT_TRUE(window->StatusBarTimer->isActive());

    // The pointer moved over either panel of the bar, as the window system reports it.
    for (QLabel* panel : {window->SelectionPanel, window->DescriptionPanel}) {
        window->StatusBarTimer->stop();
        const QPoint middle = panel->mapTo(window.get(), panel->rect().center());
        QTest::mouseMove(window->windowHandle(), middle + QPoint(1, 0));
        QTest::mouseMove(window->windowHandle(), middle);
        EXPECT_TRUE(window->StatusBarTimer->isActive()) << panel->objectName().toStdString();
    }

    window->ShowHideStatusBar();
    EXPECT_FALSE(window->StatusBarTimer->isActive());
    window->SelectionPanel->setText(ToQt("3 " + GetLangText(6752)));
    window->ShowHideStatusBar();
    EXPECT_EQ(window->SelectionPanel->text().toStdString(), GetLangText(6769));
    EXPECT_TRUE(window->StatusBarTimer->isActive());
}

TEST_F(FormInspectorWindowTest, PaletteListsTheKindsByNameWithThePointerDown) {
    const QList<QAbstractButton*> buttons = window->Palette->buttons();
    int kinds = 0;
    for (int number = 1; number < kControlKindSlots; ++number)
        kinds += Vocabulary().Kind(number)->ImageIndex >= 0 ? 1 : 0;
    ASSERT_EQ(buttons.size(), kinds + 1);
    EXPECT_EQ(window->PaletteKind(), -1);
    QStringList hints;
    for (int i = 1; i < buttons.size(); ++i)
        hints << buttons[i]->toolTip();
    QStringList sorted = hints;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(hints, sorted);
    window->Palette->button(kKindButton)->click();
    EXPECT_EQ(window->PaletteKind(), kKindButton);
    window->ResetPalette();
    EXPECT_EQ(window->PaletteKind(), -1);
}

TEST_F(FormInspectorWindowTest, PaletteButtonsShowOnePicturePerKind) {
    std::vector<QImage> seen;
    for (int number = 1; number < kControlKindSlots; ++number) {
        const TControlClassInfo& kind = *Vocabulary().Kind(number);
        QAbstractButton* button = window->Palette->button(number);
        if (kind.ImageIndex < 0) {
            EXPECT_EQ(button, nullptr) << kind.Name;
            continue;
        }
        ASSERT_NE(button, nullptr) << kind.Name;
        const QImage picture = button->icon().pixmap(kPalettePictureSize, kPalettePictureSize).toImage();
        EXPECT_EQ(picture.size(), QSize(kPalettePictureSize, kPalettePictureSize)) << kind.Name;
        EXPECT_EQ(picture, PalettePicture(kind).toImage().convertToFormat(picture.format())) << kind.Name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), picture), 0) << kind.Name << " looks like another kind";
        seen.push_back(picture);
    }
    EXPECT_EQ(seen.size(), 30u);
}

TEST_F(FormInspectorWindowTest, MixedSelectionHasNoBehaviourPage) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    EXPECT_TRUE(window->Tabs->isTabEnabled(1));
    window->Selection.Select(form, {1, 2});
    EXPECT_FALSE(window->Tabs->isTabEnabled(1));
    EXPECT_EQ(window->SelectionPanel->text().toStdString(), "2 " + GetLangText(6768));
    window->SwitchPage(); // Ctrl+Tab does nothing
    EXPECT_EQ(window->Tabs->currentIndex(), 0);
    EXPECT_EQ(window->ControlCombo->currentIndex(), -1);
    window->Selection.Select(form, {0});
    window->SwitchPage();
    EXPECT_EQ(window->Tabs->currentIndex(), 1);
    EXPECT_FALSE(window->GridModel.AttributesPage());
}

// The tabs as the window draws them: the selected one with a two-pixel strip along its bottom and
// its caption 8 pixels in instead of 4 and whole; an unavailable one grey over a white shadow, no window text.
TEST_F(FormInspectorWindowTest, TheTabsShowTheSelectedAndTheUnavailablePage) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    TFormInfo* form = window->CurrentEditor();
    window->Selection.Select(form, {0});
    window->resize(268, 461);
    window->show();
    QTabBar& tabs = *window->Tabs;
    const QColor text = tabs.palette().color(QPalette::WindowText);
    const QColor strip = tabs.palette().color(QPalette::Highlight);
    auto pixelsOf = [&tabs](int tab) { return tabs.grab(tabs.tabRect(tab)).toImage(); };
    // The first column, from the tab's left edge, holding a pixel of Colour in the tab's middle rows.
    auto firstColumnOf = [](const QImage& image, const QColor& colour) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                if (image.pixelColor(x, y) == colour) return x;
        return -1;
    };
    auto countOf = [](const QImage& image, const QColor& colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    };

    window->UpdateTabs(0);
    const QImage selected = pixelsOf(0);
    const int dpr = static_cast<int>(selected.devicePixelRatio());
    for (int row : {1, 2}) EXPECT_EQ(selected.pixelColor(selected.width() / 2, selected.height() - row), strip);
    const int selectedStart = firstColumnOf(selected, text);
    EXPECT_GE(firstColumnOf(selected.mirrored(true, false), text), 2 * dpr); // the caption ends inside
    const QImage other = pixelsOf(1);
    EXPECT_NE(other.pixelColor(other.width() / 2, other.height() - 1), strip);
    EXPECT_GT(countOf(other, text), 0);

    window->UpdateTabs(1);
    const int unselectedStart = firstColumnOf(pixelsOf(0), text);
    EXPECT_GE(unselectedStart, 4 * dpr);
    EXPECT_EQ(selectedStart - unselectedStart, 4 * dpr);

    window->Selection.Select(form, {1, 2}); // a mixed selection has no Behaviour page
    ASSERT_FALSE(tabs.isTabEnabled(1));
    const QImage unavailable = pixelsOf(1);
    EXPECT_EQ(countOf(unavailable, text), 0);
    EXPECT_GT(countOf(unavailable, QColor(Qt::gray)), 0);
    EXPECT_GT(countOf(unavailable, QColor(Qt::white)), 0);
}

TEST_F(FormInspectorWindowTest, TypingTrCompletesToTrueAndBackspaceDoesNotCompleteAgain) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->show();
    TFormInfo* form = window->CurrentEditor();
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1});
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropEnabled));
    QLineEdit* edit = window->Grid->Edit;
    edit->selectAll();
    Type(edit, Qt::Key_T, "t");
    Type(edit, Qt::Key_R, "r");
    EXPECT_EQ(edit->text(), "True");
    EXPECT_EQ(edit->selectedText(), "ue");
    Type(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "Tr");
    Type(edit, Qt::Key_Return); // keeps the invalid text, its error pending
    EXPECT_TRUE(env->Errors.empty());
    EXPECT_EQ(edit->text(), "Tr");
    // The error box takes the activation while it is up: that reports nothing more.
    env->OnError = [this] { window->Grid->ActivationChanged(false, true); };
    window->Grid->ActivationChanged(false, true);
    EXPECT_EQ(env->Errors, std::vector<std::string>{"'Tr' is not a valid value."});
    EXPECT_EQ(edit->text(), "True");
    window->Grid->ActivationChanged(false, true);
    EXPECT_EQ(env->Errors.size(), 1u);
}

// The open list is at most 8 entries high and one entry high when it offers nothing; it is as
// wide as the edit and its button together, 2 pixels more.
TEST_F(FormInspectorWindowTest, TheListShowsAtMostEightEntriesAndOneWhenEmpty) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->show();
    TFormInfo* form = window->CurrentEditor();
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1});
    window->GridModel.ViewAll();
    QListWidget* list = window->Grid->DropDown;
    struct TCase {
        int Property;
        bool Many; // more than 8 entries
        int Shown;
    } const cases[] = {{kPropModalResult, true, 8}, {kPropPopupMenu, false, 1}, {kPropEnabled, false, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Property);
        window->Grid->SelectRow(window->GridModel.IndexOfProperty(c.Property));
        ASSERT_NE(window->GridModel.CurrentPropertyRow(), nullptr);
        ASSERT_EQ(window->GridModel.CurrentPropertyRow()->EditKind, TEditKind::List);
        window->Grid->PressButton();
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(list->count() > 8, c.Many);
        if (c.Shown == 1) {
            EXPECT_EQ(list->count(), 0);
        }
        const int entry = list->count() > 0 ? list->sizeHintForRow(0) : window->GridModel.RowHeight;
        EXPECT_EQ(list->height(), c.Shown * entry + 2) << list->count();
        EXPECT_EQ(list->width(), window->Grid->Edit->width() + window->Grid->Button->width() + 2);
        window->Grid->PressButton();
        EXPECT_FALSE(list->isVisible());
    }
}

// F5 typed into the open drop-down list closes it and tests the form, as it does in the edit.
TEST_F(FormInspectorWindowTest, F5InTheOpenListTestsTheForm) {
    window->LoadFile(Write("one.gui", kSampleForm), kClashAsk);
    window->show();
    TFormInfo* form = window->CurrentEditor();
    window->Selection.Select(form, {static_cast<int>(PtrListIndexOf(form->AllControls, FindControl(*form, "Ok"))) + 1});
    window->Grid->SelectRow(window->GridModel.IndexOfProperty(kPropEnabled));
    window->Grid->PressButton();
    ASSERT_TRUE(window->Grid->DropDown->isVisible());
    Type(window->Grid->DropDown, Qt::Key_F5);
    EXPECT_FALSE(window->Grid->DropDown->isVisible());
    EXPECT_EQ(registry.Instances().size(), 1u);
}

} // namespace
} // namespace kq::gui

namespace kq::gui {
namespace {

class GuiInspectorScriptTest : public GuiScriptTest {
protected:
    void SetUp() override {
        OffscreenApplication();
        GuiScriptTest::SetUp();
        previous_ = InstallGuiBuilderServices(nullptr);
        InstallQtGuiBuilder();
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        GuiScriptTest::TearDown();
    }
    static QWidget* InspectorWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "FormInspector") return widget;
        return nullptr;
    }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
};

TEST_F(GuiInspectorScriptTest, ScriptShowsAndHidesTheWindow) {
    EXPECT_EQ(Run("GuiInspector").Number, 0);
    EXPECT_EQ(InspectorWindow(), nullptr);
    Run("GuiInspector(1)");
    ASSERT_NE(InspectorWindow(), nullptr);
    EXPECT_TRUE(InspectorWindow()->isVisible());
    EXPECT_EQ(InspectorWindow()->windowTitle(), "Form Inspector");
    InspectorWindow()->hide(); // the modeller closes it
    EXPECT_EQ(Run("GuiInspector").Number, 0);
}

// GuiInspector and the Inspector command of Gui show and hide the same window, and a window
// asked for while it is open behind another comes to the front.
TEST_F(GuiInspectorScriptTest, BothScriptFormsShowTheWindowAndBringItToTheFront) {
    QWidget other;
    other.resize(200, 100);
    for (const auto& [show, hide] : {std::pair("GuiInspector(1)", "GuiInspector(0)"),
                                     std::pair("GUI([Inspector], 1)", "GUI([Inspector], 0)")}) {
        SCOPED_TRACE(show);
        Run(show);
        ASSERT_NE(InspectorWindow(), nullptr);
        EXPECT_TRUE(InspectorWindow()->isVisible());
        EXPECT_EQ(Run("GUI([Inspector])").Number, 1);
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &other);
        Run(show);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), InspectorWindow());
        Run(hide);
        EXPECT_FALSE(InspectorWindow()->isVisible());
        EXPECT_EQ(Run("GUI([Inspector])").Number, 0);
    }
}

// The windows shown besides the Form Inspector, each checked to leave its palette and grid
// uncovered.
int WindowsBesideTheInspector(const QWidget& inspector) {
    int others = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window == &inspector || qobject_cast<QMenu*>(window)) continue;
        ++others;
        EXPECT_FALSE(window->frameGeometry().intersects(inspector.frameGeometry()))
            << window->windowTitle().toStdString() << " over the inspector";
    }
    return others;
}

// The design window of a form and its test instance open beside the Form Inspector, leaving its
// palette and grid uncovered.
TEST_F(GuiInspectorScriptTest, DesignWindowsAndTestInstancesOpenBesideTheInspector) {
    QWidget main; // the program's main window, not shown here
    const TWindowArranger arranger(main);
    Run("GuiInspector(1)");
    Run("GUI([Edit], [Planner])");
    auto* inspector = static_cast<TFormInspectorWindow*>(InspectorWindow());
    inspector->TestEditForm();
    QApplication::processEvents();
    EXPECT_EQ(WindowsBesideTheInspector(*inspector), 2) << "the design window and the test instance";
    Run("GUI([Clear], 1)");
}

// A design window opened before the Form Inspector stands beside it once it opens, as if the
// inspector had opened first.
TEST_F(GuiInspectorScriptTest, ADesignWindowOpenedFirstStandsBesideTheInspectorOnceItOpens) {
    QWidget main;
    const TWindowArranger arranger(main);
    Run("GUI([Edit], [Planner])");
    Run("GuiInspector(1)");
    QApplication::processEvents();
    EXPECT_EQ(WindowsBesideTheInspector(*InspectorWindow()), 1) << "the design window";
    Run("GUI([Clear], 1)");
}

} // namespace
} // namespace kq::gui
