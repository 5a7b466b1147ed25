// The Form Inspector and the design windows joined: opening a class opens its design window, the
// two selections follow each other, grid edits reach the designed controls, the palette places
// controls, the designer's keys and double clicks reach the inspector, a locked class asks for
// its password, and the script functions open the designer.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <deque>
#include <fstream>
#include <map>
#include <regex>

#include "environment/main/window_fit.h"
#include "kernel/files/byte_stream.h"
#include "kernel/simulation/application.h"
#include "kernel/simulation/program_end_check.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/design/qt_form_builder.h"
#include "guibuilder/qt/design/qt_inspector_grid.h"
#include "guibuilder/qt/instances/qt_instances.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "tests/environment/answering_environment.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/offscreen_application.h"
#include "tests/guibuilder/qt/qt_inspector_fixture.h"

namespace kq::gui {
namespace {

// Joins a TFormBuilder to the registry of the inspector fixture. The tests act on one side, the
// inspector window or the design surface, and check the other side after it. Input events are sent
// directly to the widgets, so what they cause can be checked as soon as the helper returns, except
// where a test calls processEvents to deliver events still queued.
class FormBuilderTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        // The builder is created over the fixture's registry, so the base set-up comes first and
        // the tear-down goes in the opposite order.
        builder = std::make_unique<TFormBuilder>(registry);
    }
    void TearDown() override {
        // The builder goes first, while the registry it was given is still in place.
        builder.reset();
        // An empty runner replaces the one a test may have installed. The runner of the password
        // test captures a local variable by reference, so it must not outlive that test.
        SetModalRunner({});
        QApplication::processEvents();
        InspectorFixture::TearDown();
    }
    TFormInspectorWindow& Window() { return builder->Inspector(); }
    // Looks up the design window of the current editor on each call, so the result follows a
    // change of editor. An editor must be current, because the pointer is dereferenced for the
    // lookup.
    TQtFormDesigner& Designer() {
        TQtFormDesigner* designer = builder->DesignerOf(*Window().CurrentEditor());
        EXPECT_NE(designer, nullptr);
        return *designer;
    }
    // Writes the sample form to one.gui again on each call, so a test that saved over the file
    // gets the original text back. A test that calls it repeatedly has to unregister Form1 in
    // between, or the load would meet a class of the same name.
    TFormInfo* LoadSample() {
        Window().LoadFile(Write("one.gui", kSampleForm), kClashAsk);
        return Window().CurrentEditor();
    }
    // Gives the one-based number the inspector's selection uses for a control. With three controls
    // in the list, one appended after them has list index 3 and number 4.
    int IndexOf(const TFormInfo& form, const std::string& name) {
        return PtrListIndexOf(form.AllControls, FindControl(form, name)) + 1;
    }
    // Sends a press and a release at a point given in the surface's own coordinates. The second
    // value of each pair is the set of buttons still held after the event: left for the press,
    // none for the release. The button that caused the event is the left one in both.
    void Click(QPoint at) {
        QWidget* surface = Designer().Surface();
        for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              Qt::MouseButtons(buttons), Qt::NoModifier);
            QApplication::sendEvent(surface, &event);
        }
    }
    // A key press without its release, sent to the design surface directly so that it does not
    // depend on which widget has the focus.
    void Key(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Designer().Surface(), &event);
    }

    // Held by pointer so that TearDown can destroy it at a chosen moment, before the base fixture
    // is torn down.
    std::unique_ptr<TFormBuilder> builder;
};

TEST_F(FormBuilderTest, OpeningAClassShowsItsDesignWindowAndTheInspectorFollowsItsSelection) {
    TFormInfo* form = LoadSample();
    ASSERT_NE(form, nullptr);
    TQtFormDesigner& designer = Designer();
    EXPECT_TRUE(designer.isVisible());
    // Designer is an untyped pointer, so it has to hold the address of the TVirtualControl part
    // exactly. Code that reads it casts it back to TVirtualControl, and an address taken from a
    // derived type could differ from that one.
    EXPECT_EQ(form->Designer, static_cast<void*>(static_cast<TVirtualControl*>(&designer.Editor().Form())));

    TFormEditor& editor = designer.Editor();
    // The selection is made in the designer's editor, and the inspector has to show it by the time
    // the call returns, since no events are processed before the checks.
    editor.Select(editor.Form().Of(*FindControl(*form, "Ok")), true);
    EXPECT_EQ(Window().Selection.Controls(), std::vector<int>{IndexOf(*form, "Ok")});
    EXPECT_EQ(Window().ControlCombo->currentText(), "Ok: Button");
    EXPECT_GE(Window().GridModel.IndexOfProperty(kPropCaption), 0);

    // The inspector's list selects in the designer too.
    Window().ControlCombo->setCurrentIndex(Window().ControlCombo->findText("Amount: Edit"));
    ASSERT_NE(editor.Primary(), nullptr);
    EXPECT_EQ(editor.Primary()->Entry.Name, "Amount");
    // Ok was selected before, so a size of one shows that choosing in the list replaces the
    // selection and does not add to it.
    EXPECT_EQ(editor.Selection().size(), 1u);
}

TEST_F(FormBuilderTest, GridEditsGoThroughTheDesignerToTheDesignedControl) {
    TFormInfo* form = LoadSample();
    TFormEditor& editor = Designer().Editor();
    editor.Select(editor.Form().Of(*FindControl(*form, "Ok")), true);
    // ValidateAndApply takes no property, just a text; it works on the row selected here.
    Window().Grid->SelectRow(Window().GridModel.IndexOfProperty(kPropLeft));
    ASSERT_TRUE(Window().GridModel.ValidateAndApply("40"));
    EXPECT_EQ(editor.Form().Of(*FindControl(*form, "Ok")).IntValue(kPropLeft), 40);
    // The sample has a single push button, so the one found must be Ok. Its x shows that the new
    // Left reached the real widget and not just the stored value of the designed control.
    const QList<QPushButton*> buttons = Designer().FormWidget()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->x(), 40);

    // A name given in the grid stays unique within the form, as the designer keeps it.
    Window().Grid->SelectRow(Window().GridModel.IndexOfProperty(kPropName));
    // Amount is already the name of the edit control. The grid accepts the text, but the button
    // ends up with a different name, and the lookup by Amount still finds a control.
    ASSERT_TRUE(Window().GridModel.ValidateAndApply("Amount"));
    EXPECT_NE(FindControl(*form, "Amount"), nullptr);
    EXPECT_EQ(Window().Selection.Controls().size(), 1u);
    EXPECT_NE(editor.Primary()->Entry.Name, "Amount");
}

// Moving the design window of the selected form shows its new Left and Top in the grid.
TEST_F(FormBuilderTest, MovingTheDesignWindowRefreshesLeftAndTop) {
    LoadSample();
    Window().Grid->SelectRow(Window().GridModel.IndexOfProperty(kPropLeft));
    // The current row is Left, so its new value is read from the grid's edit box. Top is not the
    // current row and is read from its row text instead.
    Designer().move(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(Window().Grid->Edit->text(), "600");
    EXPECT_EQ(Window().GridModel.PropertyRow(Window().GridModel.IndexOfProperty(kPropTop))->Text, "400");
}

TEST_F(FormBuilderTest, PaletteClickPlacesAControlThatIsSavedAndReloaded) {
    TFormInfo* form = LoadSample();
    // The count before placing gives the number expected for the new control: it is appended, so
    // its one-based number is this count plus one.
    const int before = form->AllControls.Count();
    // The button group uses the control kind as the button's id, so the palette button is found by
    // kind and not by position.
    Window().Palette->button(kKindButton)->click();
    EXPECT_EQ(Designer().Editor().PaletteKind, kKindButton);
    Click({120, 200});
    ASSERT_EQ(form->AllControls.Count(), before + 1);
    EXPECT_EQ(Window().PaletteKind(), -1); // the pointer is down again
    const auto* placed = static_cast<TControlInfo*>(form->AllControls.Items.back());
    EXPECT_EQ(Window().Selection.Controls(), std::vector<int>{before + 1});
    // The name is copied because the class that holds the placed control is unregistered before
    // the name is looked up in the reloaded one.
    const std::string name = placed->Name;

    // Gives the answer to the question for a file name, which SaveEditFormAs then saves to.
    env->SaveName = folder.path().toStdString() + "/designed.gui";
    Window().SaveEditFormAs();
    Window().CloseEditor();
    EXPECT_EQ(builder->DesignerOf(*form), nullptr);
    // Closing the editor leaves the class registered. It is taken out here so that the control
    // found later must come from the file and not from the class still in memory.
    registry.UnregisterFormClass(registry.FindFormClass("Form1"));
    ASSERT_GT(Window().LoadFile(env->SaveName, kClashReplace), 0);
    TFormInfo* reloaded = Window().CurrentEditor();
    ASSERT_NE(reloaded, nullptr);
    const TControlInfo* again = FindControl(*reloaded, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Kind->Kind, kKindButton);
    EXPECT_NE(builder->DesignerOf(*reloaded), nullptr);
}

TEST_F(FormBuilderTest, DesignerKeysAndDoubleClickReachTheInspector) {
    TFormInfo* form = LoadSample();
    // Hidden first, so that its being visible afterwards can be put down to F11.
    Window().hide();
    Key(Qt::Key_F11);
    EXPECT_TRUE(Window().isVisible());
    Key(Qt::Key_F5);
    ASSERT_EQ(registry.Instances().size(), 1u);
    // The instance does not use the class itself as its definition; Source leads from the
    // definition back to the class it was made from.
    EXPECT_EQ(registry.Instances().front()->Definition->Source, form);

    TFormEditor& editor = Designer().Editor();
    TControlInfo& ok = *FindControl(*form, "Ok");
    TShownEventCode shown;
    // Takes the place of the event code dialog: what it was asked to show goes to shown, and the
    // function turns the present code into the edited one.
    AnswerEventCode(shown, [](const std::string& code) { return code + "\nSqrt(4)"; });
    editor.Select(editor.Form().Of(ok), true);
    // Calls the observer directly, the way from the designer to the inspector. The test with a
    // real double-click event starts one step earlier, at the surface.
    editor.Observer.EditEventCode(ok, kEventClick);
    EXPECT_EQ(shown.Info, "Ok_Click()");
    // Events is indexed by the position of the event within the control's kind, not by the event's
    // id. The line break changes on storing: the old line plus "\nSqrt(4)" becomes two lines, each
    // ended by a carriage return.
    EXPECT_EQ(ok.Events[static_cast<std::size_t>(ok.Kind->IndexOfEvent(kEventClick))].Code,
              "GuiSet([Caption], [pressed])\rSqrt(4)\r");
}

// A character typed on the design surface starts editing the inspector's current row; Enter with a
// valid value applies it and brings the design window forward again. An invalid one leaves the
// inspector where it is, and its error shows once the design window is brought forward by hand.
TEST_F(FormBuilderTest, TypingOnTheDesignSurfaceAndEnterReturnsToTheDesignWindow) {
    TFormInfo* form = LoadSample();
    TFormEditor& editor = Designer().Editor();
    TVirtualControl& ok = editor.Form().Of(*FindControl(*form, "Ok"));
    editor.Select(ok, true);
    Window().Grid->SelectRow(Window().GridModel.IndexOfProperty(kPropLeft));
    QLineEdit* edit = Window().Grid->Edit;
    const QString old = edit->text();
    // Brings the design window forward, types one character on its surface, then sends Enter to
    // the inspector's edit box. Returns false when typing did not make the inspector the active
    // window, which the test takes as a platform without window activation.
    auto typeAndEnter = [&](const char* typed) {
        BringToFront(Designer());
        QApplication::processEvents();
        // The key code is 0 and the character is in the event's text, so the surface has to go by
        // the text to recognise typing.
        QKeyEvent character(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(typed));
        QApplication::sendEvent(Designer().Surface(), &character);
        QApplication::processEvents();
        if (QApplication::activeWindow() != &Window()) return false;
        // The typed character replaces the old text of the row; it is not added to it.
        EXPECT_EQ(edit->text(), typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QApplication::processEvents();
        return true;
    };
    if (!typeAndEnter("x")) GTEST_SKIP() << "no active window on this platform";
    // After the invalid x the inspector is still active with the x in its box, and no error has
    // been reported yet.
    EXPECT_EQ(QApplication::activeWindow(), &Window());
    EXPECT_TRUE(env->Errors.empty());
    EXPECT_EQ(edit->text(), "x");

    // The helper first brings the design window forward, which takes the activation from the
    // inspector and so reports the x. Then the 7 is typed and Enter applies it. That gives exactly
    // one error, for x, although two values were entered.
    ASSERT_TRUE(typeAndEnter("7")); // bringing the design window forward reports the x
    EXPECT_EQ(env->Errors, std::vector<std::string>{"'x' is not a valid value."});
    EXPECT_EQ(QApplication::activeWindow(), &Designer());
    EXPECT_EQ(ok.IntValue(kPropLeft), 7);
    // Makes sure that 7 was not the value from the start, or the check before it would prove
    // nothing.
    EXPECT_NE(old, "7");
}

TEST_F(FormBuilderTest, DoubleClickOnAPlacedButtonEditsItsClickCode) {
    // A new editor starts without controls, so the one placed below is the first and only entry of
    // the list.
    Window().NewEditor();
    TFormInfo* form = Window().CurrentEditor();
    Window().Palette->button(kKindButton)->click();
    Click({120, 200});
    ASSERT_EQ(form->AllControls.Count(), 1);
    // Ten to the right and five below the point of the placing click, which falls inside the new
    // button.
    const QPoint inside(130, 205);
    TShownEventCode shown;
    // The old code is ignored here, so the stored text is just the answer with its closing
    // carriage return.
    AnswerEventCode(shown, [](const std::string&) { return "Sqrt(9)"; });
    QWidget* surface = Designer().Surface();
    // Just the double-click event is sent, without the presses and releases that Qt delivers
    // around it for a real mouse.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(inside), surface->mapToGlobal(QPointF(inside)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &twice);
    const auto& button = *static_cast<TControlInfo*>(form->AllControls.Items.front());
    EXPECT_EQ(shown.Info, button.Name + "_Click()");
    EXPECT_EQ(button.Events[static_cast<std::size_t>(button.Kind->IndexOfEvent(kEventClick))].Code, "Sqrt(9)\r");
}

TEST_F(FormBuilderTest, ClosingTheDesignWindowClosesItsEditor) {
    TFormInfo* form = LoadSample();
    Designer().close();
    QApplication::processEvents();
    EXPECT_EQ(builder->DesignerOf(*form), nullptr);
    EXPECT_EQ(Window().CurrentEditor(), nullptr);
    EXPECT_EQ(form->Designer, nullptr);
    EXPECT_EQ(registry.FindFormClass("Form1"), form); // registered: it stays
}

// Closing the design window of a class changed since it was saved asks first: Cancel keeps the
// window open, Yes saves the class, No lets the changes go; an unchanged class closes at once.
TEST_F(FormBuilderTest, ClosingAChangedClassAsksToSaveItFirst) {
    // Each row gives a change, the answer that would be given, and the expected outcome. The rows
    // that expect no question still have Yes ready, so a question asked by mistake would be
    // counted and would not go unanswered.
    const struct {
        const char* What;
        int Change; // 0 none, 1 the caption, 2 the place of the design window only
        TAnswer Answer;
        bool Asked, Closed, Saved;
    } cases[] = {
        {"unchanged", 0, TAnswer::Yes, false, true, false},
        {"moved only", 2, TAnswer::Yes, false, true, false},
        {"changed, Cancel", 1, TAnswer::Cancel, true, false, false},
        {"changed, Yes", 1, TAnswer::Yes, true, true, true},
        {"changed, No", 1, TAnswer::No, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFormInfo* form = LoadSample();
        ASSERT_NE(form, nullptr);
        const std::string file = form->FileName;
        std::string before;
        // The bytes before closing are kept, so that a save is noticed by comparison with the file
        // afterwards.
        ASSERT_TRUE(ReadWholeFile(file, before, 1 << 20));
        TQtFormDesigner& designer = Designer();
        if (c.Change == 1) designer.Editor().Form().SetValue(kPropCaption, TVariant::OfText("Changed"));
        // Left belongs to the place of the design window, and a change of it alone does not count
        // as a change of the class.
        if (c.Change == 2) designer.Editor().Form().SetValue(kPropLeft, TVariant::Of(123));
        env->Confirmations.clear();
        env->Answers = {c.Answer};
        // The event is made and sent here, and not through close(), so that the test can read
        // whether the window accepted it. After Cancel it has to come back ignored.
        QCloseEvent close;
        QApplication::sendEvent(&designer, &close);
        QApplication::processEvents();
        EXPECT_EQ(env->Confirmations.size(), c.Asked ? 1u : 0u);
        // The count check above does not stop the test, so the entry is read only if there is one.
        if (c.Asked && !env->Confirmations.empty()) {
            EXPECT_EQ(env->Confirmations[0], GetLangText(5324) + " Form1 " + GetLangText(6776));
        }
        EXPECT_EQ(close.isAccepted(), c.Closed);
        EXPECT_EQ(builder->DesignerOf(*form) == nullptr, c.Closed);
        std::string after;
        ASSERT_TRUE(ReadWholeFile(file, after, 1 << 20));
        EXPECT_EQ(after != before, c.Saved);
        EXPECT_EQ(after.find("Changed") != std::string::npos, c.Saved);
        // Cancel leaves its window open, so the editors are closed before the class goes.
        // Unregistering Form1 then lets the next round load the sample again without a clash of
        // names.
        builder->CloseEditors();
        registry.UnregisterFormClass(form);
    }
}

// The title bar's close button while the design surface has the focus: the surface loses the focus
// while its window is taken down, and the window's close event is accepted.
TEST_F(FormBuilderTest, ClosingTheFocusedDesignWindowByItsCloseEvent) {
    TFormInfo* form = LoadSample();
    TQtFormDesigner& designer = Designer();
    designer.activateWindow();
    designer.Surface()->setFocus();
    QApplication::processEvents();
    // The focus is what this test is about; without it the window would be closed as in the
    // simpler tests.
    ASSERT_TRUE(designer.Surface()->hasFocus());
    QCloseEvent close;
    QApplication::sendEvent(&designer, &close);
    EXPECT_TRUE(close.isAccepted());
    QApplication::processEvents();
    EXPECT_EQ(builder->DesignerOf(*form), nullptr);
    EXPECT_EQ(Window().CurrentEditor(), nullptr);
}

// An invalid value typed into the grid, then a click into the design window: the design window
// hands its selection to the inspector first, which shows the error once, keeps its selection and
// shows the old text again; the inspector's own deactivation that follows reports nothing more.
TEST_F(FormBuilderTest, AnInvalidValueLeftForTheDesignWindowIsReportedOnce) {
    TFormInfo* form = LoadSample();
    TFormEditor& editor = Designer().Editor();
    editor.Select(editor.Form().Of(*FindControl(*form, "Ok")), true);
    Window().Grid->SelectRow(Window().GridModel.IndexOfProperty(kPropLeft));
    QLineEdit* edit = Window().Grid->Edit;
    const QString old = edit->text();
    edit->setText("abc");
    // QLineEdit::setText clears the modified mark, so it is set again to make the text count as
    // typed by the user.
    edit->setModified(true);
    // Choosing another control would leave the edited row, so the inspector checks the text first.
    // It is refused, and the inspector stays on Ok although Amount was chosen in the designer.
    editor.Select(editor.Form().Of(*FindControl(*form, "Amount")), true);
    EXPECT_EQ(env->Errors, std::vector<std::string>{"'abc' is not a valid value."});
    EXPECT_EQ(edit->text(), old);
    EXPECT_EQ(Window().Selection.Controls(), std::vector<int>{IndexOf(*form, "Ok")});
    // The deactivation is called directly, as no window really changes here. The old text is back
    // by now, so nothing is left to complain about.
    Window().Grid->ActivationChanged(false, true);
    EXPECT_EQ(env->Errors.size(), 1u);
    EXPECT_EQ(editor.Form().Of(*FindControl(*form, "Ok")).IntValue(kPropLeft), old.toInt());
}

// The window of the first class is hidden beforehand, so its being visible at the end must come
// from closing the second editor.
TEST_F(FormBuilderTest, ClosingTheCurrentEditorShowsTheNextOnesDesignWindow) {
    TFormInfo* first = LoadSample();
    Window().NewEditor();
    TFormInfo* second = Window().CurrentEditor();
    ASSERT_NE(second, first);
    builder->DesignerOf(*first)->hide();
    Window().CloseEditor();
    EXPECT_EQ(Window().CurrentEditor(), first);
    EXPECT_TRUE(builder->DesignerOf(*first)->isVisible());
}

// Two protected classes: choosing one in All EditForms asks for its password and unlocks only it.
TEST_F(FormBuilderTest, ALockedClassAsksForItsPasswordAndOnlyItOpens) {
    // A library text holding the sample form and a small second class, so that a single load
    // registers both.
    const std::string two = "GUILibrary(" + kSampleForm + ",\r\n" +
                            "KQControl(EditForm:\r\n  Name = str('Second'), Caption = str('two'), ShowHint = "
                            "False, Visible = False))";
    Window().LoadFile(Write("two.gui", two), kClashAsk);
    Window().CloseEditor();
    ASSERT_EQ(registry.FormClasses.size(), 2u);
    // Both classes get the same password. If unlocking went by the password and not by the class,
    // Form1 would be unlocked as well and the last checks would fail.
    for (TFormInfo* form : registry.FormClasses) {
        form->Flags |= kFormProtected;
        form->Password = "letmein1";
    }
    std::vector<std::string> asked;
    // Runs in place of each modal dialog and does what the user would do, told apart by the
    // dialog's type. It always returns Accepted. The order in asked shows that the password is
    // requested after the choice in the list.
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (auto* list = dynamic_cast<TAllEditForms*>(&dialog)) {
            asked.push_back("list");
            list->FormList->setCurrentRow(list->FormList->count() - 1); // Second
        } else if (auto* password = dynamic_cast<TPasswordForm*>(&dialog)) {
            asked.push_back("password");
            password->PasswordEdit->setText("letmein1");
            password->OKClick();
        }
        dialog.hide();
        return int(QDialog::Accepted);
    });
    Window().AllEditForms();
    EXPECT_EQ(asked, (std::vector<std::string>{"list", "password"}));
    TFormInfo* second = registry.FindFormClass("Second");
    EXPECT_EQ(Window().CurrentEditor(), second);
    EXPECT_NE(builder->DesignerOf(*second), nullptr);
    EXPECT_NE(second->Flags & kFormUnlocked, 0);
    EXPECT_EQ(registry.FindFormClass("Form1")->Flags & kFormUnlocked, 0);
    // Form1 is still locked and this request brings no password, so it is refused.
    EXPECT_FALSE(builder->EditFormClass(*registry.FindFormClass("Form1")));
}

// Runs the script functions against the Qt form builder, installed as the program's GUI builder
// for the length of one test. The services that were there before are kept and put back.
class DesignerScriptTest : public GuiScriptTest {
protected:
    void SetUp() override {
        // The application object has to exist before any widget is made, so this precedes the
        // installing of the Qt builder.
        OffscreenApplication();
        GuiScriptTest::SetUp();
        // Installing nothing hands back the services in place until now. They must be taken out
        // before the Qt builder is installed, so that TearDown can restore them.
        previous_ = InstallGuiBuilderServices(nullptr);
        InstallQtGuiBuilder();
        // The result is null if the installed inspector is of another type; the first test checks
        // for that before using it.
        inspector = dynamic_cast<TFormInspector*>(&GuiBuilder().Inspector());
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        QApplication::processEvents();
        GuiScriptTest::TearDown();
    }

private:
    // Owns the earlier services between SetUp and TearDown.
    std::unique_ptr<GuiBuilderServices> previous_;
};

TEST_F(DesignerScriptTest, GuiEditAndTheEditCommandOpenTheDesigner) {
    EXPECT_EQ(Run("GuiEdit([Planner])").Number, 1); // no such class: a new one is designed
    ASSERT_NE(inspector, nullptr);
    ASSERT_EQ(inspector->FormClasses.size(), 1u);
    EXPECT_NE(inspector->FormClasses.front()->Designer, nullptr);
    EXPECT_GT(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 0);
    EXPECT_EQ(Run("GUI([Edit], [Orders])").Text, "Orders");
    TFormInfo* orders = inspector->FindFormClass("Orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_NE(orders->Designer, nullptr);

    // An instance made while the class is designed holds a copy.
    const TResult created = Run("GUI([Create], [Orders], [first])");
    ASSERT_NE(created.Number, 0);
    // The class is compared with the Source of the instance's definition, since the definition
    // itself is the copy.
    EXPECT_EQ(inspector->InstanceFromHandle(static_cast<std::int32_t>(created.Number))->Definition->Source,
              orders);

    // A protected class opens with its password given to GuiEdit (ASCII case ignored).
    TFormInfo* locked = inspector->NewFormClass(true);
    locked->Flags |= kFormProtected;
    locked->Password = "Secret12";
    // The name of a new class is not fixed by the test, so it is read back and put into the script
    // text.
    const std::string name = locked->Name;
    EXPECT_EQ(Run("GuiEdit([" + name + "])").Number, 0);
    EXPECT_EQ(Run("GuiEdit([" + name + "], [nope])").Number, 0);
    // Neither the missing nor the wrong password may have opened a design window.
    EXPECT_EQ(locked->Designer, nullptr);
    EXPECT_EQ(Run("GuiEdit([" + name + "], [secret12])").Number, 1);
    EXPECT_NE(locked->Designer, nullptr);

    // Unregistering every class closes their design windows.
    EXPECT_EQ(Run("GUI([UnregisterAll], 1)").Number, 3);
    EXPECT_TRUE(inspector->FormClasses.empty());
    // A closed window can remain in Qt's list of top-level widgets until it is deleted, so the
    // check is for visible ones.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<TQtFormDesigner*>(widget) != nullptr && widget->isVisible());
}

// The inspector opens with a design window, and F5's test window stands beside the design window
// instead of over it.
TEST_F(DesignerScriptTest, TheInspectorComesWithTheDesignerAndTheTestWindowStandsBesideIt) {
    EXPECT_GT(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 0);
    EXPECT_EQ(Run("GUI([Edit], [Orders])").Text, "Orders");
    TFormInspectorWindow* window = nullptr;
    TQtFormDesigner* designer = nullptr;
    // The windows belong to the installed builder, so the test finds them among the application's
    // top-level widgets by type.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = dynamic_cast<TFormInspectorWindow*>(widget)) window = found;
        if (auto* found = dynamic_cast<TQtFormDesigner*>(widget); found != nullptr && found->isVisible()) designer = found;
    }
    ASSERT_NE(window, nullptr);
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(window->isVisible());
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(designer->Surface(), &f5);
    ASSERT_EQ(inspector->Instances().size(), 1u);
    QWidget* test = InstanceWidget(*inspector->Instances().front());
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    // The frame geometry includes the title bar and borders, so not even the frames may overlap.
    // Equal tops mean that the test window stands to the side, not above or below.
    EXPECT_FALSE(test->frameGeometry().intersects(designer->frameGeometry()));
    EXPECT_EQ(test->frameGeometry().top(), designer->frameGeometry().top());
    Run("GUI([UnregisterAll], 1)");
}

// Flag 4 of GuiUnregister frees the class's design window; of GuiUnregisterAll every design window,
// also that of a new class that was never registered.
TEST_F(DesignerScriptTest, UnregisteringWithFlag4FreesTheDesignWindows) {
    // Counts the visible design windows, whether or not their classes are still registered.
    auto designWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += dynamic_cast<TQtFormDesigner*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
        return count;
    };
    ASSERT_GT(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 0);
    ASSERT_EQ(Run("GuiEdit([Orders])").Number, 1);
    ASSERT_EQ(designWindows(), 1);
    EXPECT_EQ(Run("GuiUnregister([Orders], 0)").Number, 1); // without flag 4 the window stays
    EXPECT_EQ(designWindows(), 1);
    ASSERT_GT(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 0);
    ASSERT_EQ(Run("GuiEdit([Orders])").Number, 1);
    // One window is left from the Orders class unregistered without the flag, and one belongs to
    // the Orders class registered after it. The next call finds the registered class by name and
    // frees that window alone, which leaves one.
    ASSERT_EQ(designWindows(), 2);
    EXPECT_EQ(Run("GuiUnregister([Orders], 4)").Number, 1);
    EXPECT_EQ(designWindows(), 1);
    ASSERT_EQ(Run("GuiEdit([Planner])").Number, 1);
    ASSERT_EQ(inspector->FormClasses.size(), 1u);
    // Planner now has an open window but no registration, like the first Orders.
    inspector->UnregisterFormClass(inspector->FormClasses.front()); // open, no longer registered
    ASSERT_EQ(designWindows(), 2);
    // The result is 0 because no class is registered any more, yet both remaining windows are
    // freed.
    EXPECT_EQ(Run("GuiUnregisterAll(4)").Number, 0);
    EXPECT_EQ(designWindows(), 0);
}

// Ending the program asks about each changed class whose design window is open, as closing the
// window does: Cancel (to Exit) keeps the program running, Yes saves the class, No lets it go.
TEST_F(DesignerScriptTest, EndingTheProgramAsksToSaveEachChangedClassFirst) {
    auto environment = std::make_unique<AnsweringEnvironment>();
    // The reference is taken before ownership moves to the installed services, and is valid until
    // the earlier services are put back at the end.
    AnsweringEnvironment& env = *environment;
    std::unique_ptr<EnvironmentServices> previous = InstallEnvironmentServices(std::move(environment));
    const std::map<std::string, std::string> files = {{"orders.gui", "Orders"}, {"stock.gui", "Stock"}};
    // Answers holds one entry for each question expected, so its size is also the expected count.
    // Both classes are changed in the Cancel rows, but a Cancel ends the asking: as the first
    // answer it leaves one question, after a No it leaves two.
    const struct {
        const char* What;
        bool Changed;
        std::deque<TAnswer> Answers;
        bool ByExit, MayGo, Saved;
    } cases[] = {
        {"unchanged", false, {}, false, true, false},
        {"Exit, Cancel", true, {TAnswer::Cancel}, true, false, false},
        {"Yes to both", true, {TAnswer::Yes, TAnswer::Yes}, false, true, true},
        {"No to both", true, {TAnswer::No, TAnswer::No}, false, true, false},
        {"No, then Cancel", true, {TAnswer::No, TAnswer::Cancel}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<TFormInfo*> forms;
        for (const auto& [file, name] : files) {
            // The files are written anew in each round, since the round with Yes to both saves
            // over them. Replacing the name in the one sample gives two classes that differ by
            // name.
            sandbox->Put(file, std::regex_replace(kOrderForm, std::regex("Orders"), name));
            ASSERT_GT(Run("GuiRegister(" + sandbox->Q(file) + ")").Number, 0);
            ASSERT_EQ(Run("GuiEdit([" + name + "])").Number, 1);
            forms.push_back(inspector->FindFormClass(name));
            if (c.Changed)
                static_cast<TVirtualControl*>(forms.back()->Designer)->SetValue(kPropCaption, TVariant::OfText("Changed"));
        }
        env.Confirmations.clear();
        env.Answers = c.Answers;
        // Exit is tried just with Cancel, so no request to end the program is left behind for the
        // rounds and tests that follow.
        if (c.ByExit) {
            Run("Exit");
            EXPECT_EQ(TerminateRequested(), c.MayGo);
        } else {
            EXPECT_EQ(ProgramMayEnd(), c.MayGo);
        }
        EXPECT_EQ(env.Confirmations.size(), c.Answers.size());
        if (!env.Confirmations.empty()) {
            // Position 0 means that the question begins with this text.
            EXPECT_EQ(env.Confirmations[0].find(GetLangText(5324)), 0u);
        }
        for (TFormInfo* form : forms) EXPECT_NE(form->Designer, nullptr); // asking closes no window
        for (const auto& [file, name] : files)
            EXPECT_EQ(sandbox->Contents(file).find("Changed") != std::string::npos, c.Saved) << file;
        // Closes the design windows and frees both names, so the next round starts with neither
        // class registered.
        Run("GUI([UnregisterAll], 1)");
    }
    // Puts back the earlier environment; env must not be used after this.
    InstallEnvironmentServices(std::move(previous));
}

} // namespace
} // namespace kq::gui
