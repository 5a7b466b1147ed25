/*
 * Tests the Qt edit dialog by running scripts that register edit fields, opening a window over
 * those fields, driving its widgets and reading the script variables back. The fixture joins the
 * headless dialog to a real window: Open fills the dialog with rows, BuildAndShow brings up the
 * window through the ShowWindow hook, and Accept sends the widgets' values to the fields' write
 * codes. Variables must be declared with Dim before a write code assigns them, and fields
 * registered before Open looks them up by name. The fields overview window is tested here too,
 * without the dialog.
 */
#include "guibuilder/qt/instances/qt_edit_dialog.h"
#include "guibuilder/qt/instances/qt_edit_fields_overview.h"
#include "guibuilder/qt/editors/qt_icon_box.h"
#include "guibuilder/qt/editors/qt_shadow_combo_box.h"
#include "guibuilder/qt/editors/qt_smart_edit.h"
#include "guibuilder/qt/editors/qt_value_editors.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QDropEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "environment/resources/resource_manager_window.h"
#include "kernel/services/edit_dialog_rows.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/form_placement.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/offscreen_application.h"

namespace kq::gui {
namespace {

// Rows count from 0 in RowControl, while wizard pages count from 1 in ShowPage. In the field
// registrations the third argument is the read code and the fourth the write code, in which &
// stands for the row's value.
class QtEditWindowTest : public GuiScriptTest {
protected:
    // The application object has to exist before a widget is made, so it comes ahead of the base
    // set-up. The hook captures this and fills window, which is how the tests reach the widgets.
    void SetUp() override {
        OffscreenApplication();
        GuiScriptTest::SetUp();
        dialog = &static_cast<TGuiBuilderCoreServices&>(GuiBuilder()).Edit();
        dialog->ShowWindow = [this](HeadlessEditDialog& shown) {
            window = new TQtEditWindow(shown);
            window->show();
        };
    }
    // The window was built on the dialog, so it goes before the base class tears its services
    // down. If it has already deleted itself, the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete window;
        GuiScriptTest::TearDown();
    }

    // Opens the dialog with one row per registered field name.
    void Open(const std::vector<std::string>& names, bool wizard, double value = 0, const std::string& text = "start") {
        dialog->ResetFields();
        // The 400 is the greatest height of the window, which the scrolling test below checks.
        dialog->SetEditStyle({"Editor", 100, 150, 40, 0, 400, 0});
        for (const std::string& name : names) {
            // The page is added before its field, so each row gets a page of its own: row 0 lies
            // on page 1, row 1 on page 2.
            if (wizard) dialog->AddWizardPage(name, "", "");
            TEditFieldEntry entry;
            entry.DefinitionIndex = GuiBuilder().Fields().IndexOfField(name);
            // Every row gets the same text and number, and the kind of field decides which one
            // shows: a text row shows the text, a list row takes the number as its choice.
            entry.ValueText = text;
            entry.Value = value;
            dialog->AddField(entry);
        }
        dialog->BuildAndShow();
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(window, nullptr);
    }

    HeadlessEditDialog* dialog = nullptr;
    QPointer<TQtEditWindow> window; // the window deletes itself when it closes
};

TEST_F(QtEditWindowTest, OkHandsTheWidgetsValuesToTheWriteCode) {
    // A second argument of 1 goes with variables read back as Text, 0 with those read back as
    // Number.
    for (const char* variable : {"Dim([t], 1, [])", "Dim([m], 1, [])", "Dim([c], 0, 0)", "Dim([l], 0, 0)"})
        Run(variable);
    Run("RegisterEditField([t], [Text], [0], [t := &], FieldPassword(0, 20))");
    Run("RegisterEditField([m], [Memo], [0], [m := &], FieldMemo)");
    Run("RegisterEditField([c], [Check], [0], [c := &], FieldCheckBox)");
    Run("RegisterEditField([l], [List], [0], [l := &], FieldListBox(3, [a/b/c]))");
    Open({"t", "m", "c", "l"}, false);
    // The lone ] matters because brackets delimit texts in the script, so the value must get
    // through without ending the text early.
    qobject_cast<QLineEdit*>(window->RowControl(0))->setText("x]y");
    // The memo row's control is a container, so the edit has to be looked up inside it.
    window->RowControl(1)->findChild<QPlainTextEdit*>()->setPlainText("one]\ntwo");
    qobject_cast<QCheckBox*>(window->RowControl(2))->setChecked(true);
    dynamic_cast<TShadowComboBox*>(window->RowControl(3))->Combo->setCurrentIndex(2);
    window->grab().save(QString::fromStdString(sandbox->PathOf("edit.png")));
    window->Accept(true);
    EXPECT_EQ(dialog->Refusal, "");
    EXPECT_EQ(Run("t").Text, "x]y");
    // Line breaks reach the script as carriage returns, and the last line gets one as well:
    // "one]\ntwo" becomes "one]\rtwo\r".
    EXPECT_EQ(Run("m").Text, "one]\rtwo\r");
    EXPECT_EQ(Run("c").Number, 1);
    // The combo box counts from 0 and the script from 1, so index 2, the entry c, arrives as 3.
    EXPECT_EQ(Run("l").Number, 3);
}

// A password row hides what it holds behind one "*" per character, whatever the style's own mask.
TEST_F(QtEditWindowTest, APasswordRowShowsAStarPerCharacter) {
    Run("RegisterEditField([pw], [Password], [0], [0], FieldPassword(0, 20))");
    Open({"pw"}, false, 0, "abc");
    EXPECT_EQ(qobject_cast<QLineEdit*>(window->RowControl(0))->displayText(), "***");
}

TEST_F(QtEditWindowTest, AFailingValueKeepsTheWindowAndAppliesNothing) {
    Run("Dim([v], 0, -1)");
    Run("RegisterEditField([v], [Value], [0], [v := &], FieldValue(0, 10, 0))");
    Open({"v"}, false);
    // The field takes 0 to 10, so 99 is refused when the window is accepted.
    qobject_cast<QLineEdit*>(window->RowControl(0))->setText("99");
    window->Accept(true);
    EXPECT_FALSE(dialog->Refusal.empty());
    EXPECT_TRUE(window->isVisible());
    // The variable began at -1, which is neither the row's opening 0 nor the typed 99, so a write
    // of either would show here.
    EXPECT_EQ(Run("v").Number, -1);
}

TEST_F(QtEditWindowTest, WizardShowsOnePageAtATime) {
    Run("RegisterEditField([p1], [One], [0], [0], FieldText(0, 9))");
    Run("RegisterEditField([p2], [Two], [0], [0], FieldText(0, 9))");
    Open({"p1", "p2"}, true);
    EXPECT_TRUE(window->RowControl(0)->isVisible());
    EXPECT_FALSE(window->RowControl(1)->isVisible());
    window->ShowPage(2);
    EXPECT_FALSE(window->RowControl(0)->isVisible());
    EXPECT_TRUE(window->RowControl(1)->isVisible());
    // The title is the page name that Open passed to AddWizardPage, here the field's own name.
    EXPECT_EQ(window->PageTitle(), "p2");
    window->grab().save(QString::fromStdString(sandbox->PathOf("wizard.png")));
}

TEST_F(QtEditWindowTest, ASmartListRowHandsTheChosenTemplatesValueToTheWriteCode) {
    Run("Dim([s], 1, [])");
    // The template has its code before the bar and its label after it. The 5 between tildes is the
    // value for ~1, so the label reads "absolute of 5" and the code becomes Abs(5).
    Run("RegisterEditField([s], [Smart], [0], [s := &], FieldSmartList(1, [Abs(~1)|absolute of ~5~]))");
    Open({"s"}, false);
    auto* edit = dynamic_cast<TSmartEdit*>(window->RowControl(0));
    ASSERT_NE(edit, nullptr);
    // The row's own text comes first, then the list's templates.
    ASSERT_EQ(edit->Picks->count(), 2);
    EXPECT_EQ(edit->Picks->itemText(1), "absolute of 5");
    edit->Load(1);
    const std::string value = edit->GetValueText();
    // The value carries the template between {. and .} in front of the finished code. An rfind
    // from position 0 that returns 0 means the text starts with this prefix.
    EXPECT_EQ(value.rfind("{.Abs(~1)|", 0), 0u);
    EXPECT_TRUE(value.ends_with(".}Abs(5)"));
    window->Accept(true);
    EXPECT_EQ(dialog->Refusal, "");
    EXPECT_EQ(Run("s").Text, value);
}

TEST_F(QtEditWindowTest, OnlyTheScriptRowOpensTheCodeEditor) {
    for (const char* variable : {"Dim([t], 1, [])", "Dim([s], 1, [])"}) Run(variable);
    Run("RegisterEditField([t], [Text], [0], [t := &], FieldText(0, 20))");
    Run("RegisterEditField([s], [Script], [0], [s := &], FieldScript(0, 0))");
    Open({"t", "s"}, false);
    int opened = 0;
    // The replacement editor counts its calls and answers with a fixed code. It holds a reference
    // to the local counter, so it is taken out again before the test ends.
    SetScriptCodeEditor([&opened](const std::string&, const std::string&) {
        ++opened;
        return std::optional<std::string>("1 + 2");
    });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(window->RowControl(0), &key);
    EXPECT_EQ(opened, 0);
    QApplication::sendEvent(window->RowControl(1), &key);
    EXPECT_EQ(opened, 1);
    SetScriptCodeEditor(nullptr);
    window->Accept(true);
    EXPECT_EQ(dialog->Refusal, "");
    // The key press went into the text row as an ordinary letter, added to the "start" that Open
    // supplied. In the script row the editor's answer replaced the whole text.
    EXPECT_EQ(Run("t").Text, "starta");
    EXPECT_EQ(Run("s").Text, "1 + 2");
}

TEST_F(QtEditWindowTest, CodeAndTypedListRowsHandTheirTextsToTheWriteCode) {
    for (const char* variable : {"Dim([s], 1, [])", "Dim([e], 1, [])"}) Run(variable);
    Run("RegisterEditField([s], [Code], [0], [s := &], FieldListBoxSyntax(2, [a := 1/b := 2]))");
    Run("RegisterEditField([e], [Typed], [0], [e := &], FieldListBoxEdit(2, [one/two]))");
    Open({"s", "e"}, false, 0, "x := 0");
    auto* code = dynamic_cast<TShadowComboBox*>(window->RowControl(0));
    auto* typed = dynamic_cast<TShadowComboBox*>(window->RowControl(1));
    ASSERT_NE(code, nullptr);
    ASSERT_NE(typed, nullptr);
    // The read text is the first entry of both; the code row shows it in its overlay.
    EXPECT_TRUE(code->CodeMode);
    EXPECT_EQ(code->Tag, 1);
    // Three entries: the read text and the two from the field's list.
    EXPECT_EQ(code->Combo->count(), 3);
    EXPECT_EQ(code->Overlay->text(), "x := 0");
    EXPECT_TRUE(code->Overlay->isVisible());
    EXPECT_TRUE(code->Marker->isVisible());
    // The marker's geometry is relative to the row and the row's own is relative to its parent, so
    // the corner is mapped before the two are compared. The marker must not stick out of the row.
    EXPECT_TRUE(code->geometry().contains(code->mapToParent(code->Marker->geometry().bottomRight())));
    EXPECT_FALSE(typed->CodeMode);
    EXPECT_TRUE(typed->Combo->isEditable());
    EXPECT_EQ(typed->Combo->currentText(), "x := 0");
    EXPECT_FALSE(typed->Overlay->isVisible());
    window->grab().save(QString::fromStdString(sandbox->PathOf("lists.png")));

    // A code edited in the overlay and a typed text reach the write code as they are.
    SetScriptCodeEditor([](const std::string&, const std::string&) {
        return std::optional<std::string>("Concat([x], [y])");
    });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(code->Overlay, &key);
    SetScriptCodeEditor(nullptr);
    typed->Combo->lineEdit()->setText("free ] text");
    window->Accept(true);
    EXPECT_EQ(dialog->Refusal, "");
    EXPECT_EQ(Run("s").Text, "Concat([x], [y])");
    EXPECT_EQ(Run("e").Text, "free ] text");
}

TEST_F(QtEditWindowTest, AWizardPageShowsTheCodeRowsOverlayOnlyOnItsPage) {
    Run("RegisterEditField([s], [Code], [0], [0], FieldListBoxSyntax(2, [a := 1/b := 2]))");
    Run("RegisterEditField([l], [List], [0], [0], FieldListBox(2, [a/b]))");
    Open({"s", "l"}, true, 2, "x := 0");
    auto* code = dynamic_cast<TShadowComboBox*>(window->RowControl(0));
    auto* list = dynamic_cast<TShadowComboBox*>(window->RowControl(1));
    ASSERT_NE(list, nullptr);
    // Open passed 2, and list choices count from 1, so the second entry is selected.
    EXPECT_EQ(list->Combo->currentText(), "b");
    EXPECT_FALSE(list->Combo->isEditable());
    window->ShowPage(2);
    EXPECT_FALSE(code->isVisible());
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->Overlay->isVisible());
    // Going back must bring the overlay and marker up again, not just the combo box beneath them.
    window->ShowPage(1);
    EXPECT_TRUE(code->Overlay->isVisible());
    EXPECT_TRUE(code->Marker->isVisible());
}

// The colour dialog of a run with a display, answered with a chosen colour.
class ChoosingEnvironment : public HeadlessEnvironmentServices {
public:
    // The argument works both ways: it arrives with the row's present colour, which is kept for
    // the test, and leaves with the chosen one. Returning true reports that a colour was picked.
    bool ExecuteColorDialog(std::int32_t& colour) override {
        Offered = colour;
        colour = 0x0000FF;
        return true;
    }
    std::int32_t Offered = -1;
};

TEST_F(QtEditWindowTest, AColourComesFromTheColourDialogAndARefusalShowsItsPage) {
    auto environment = std::make_unique<ChoosingEnvironment>();
    // The reference is taken before ownership moves to the installed services, so the test can
    // still read what the dialog was offered.
    ChoosingEnvironment& chooser = *environment;
    auto previous = InstallEnvironmentServices(std::move(environment));
    Run("Dim([c], 0, -1)");
    Run("Dim([v], 0, -1)");
    Run("RegisterEditField([c], [Colour], [0], [c := &], FieldColor)");
    Run("RegisterEditField([v], [Value], [0], [v := &], FieldValue(0, 10, 0))");
    Open({"c", "v"}, true);
    qobject_cast<QPushButton*>(window->RowControl(0))->click();
    EXPECT_EQ(chooser.Offered, 0);
    qobject_cast<QLineEdit*>(window->RowControl(1))->setText("99");
    // Page 1 is brought up first, so the refusal has to switch to page 2 by itself for the next
    // checks to hold.
    window->ShowPage(1);
    window->Accept(true);
    EXPECT_TRUE(window->RowControl(1)->isVisible()) << "the refused row's page is shown";
    EXPECT_FALSE(window->RowControl(0)->isVisible());
    qobject_cast<QLineEdit*>(window->RowControl(1))->setText("5");
    window->Accept(true);
    // The colour picked before the refusal is still in its row at the second Accept: 0x0000FF is
    // 255.
    EXPECT_EQ(Run("c").Number, 255);
    EXPECT_EQ(Run("v").Number, 5);
    InstallEnvironmentServices(std::move(previous));
}

TEST_F(QtEditWindowTest, TheIconBoxShowsTheIconAndTakesTheOnePicked) {
    std::vector<std::int32_t> icons;
    // Two different heights let the test tell the icons apart and check the box's height against
    // the first one.
    for (const int height : {30, 10}) {
        const std::string file = sandbox->PathOf("icon" + std::to_string(height) + ".png");
        QImage picture(16, height, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString(file)));
        icons.push_back(Views().Icons2D().AddIcon(file, "icon" + std::to_string(height), {}));
        ASSERT_GT(icons.back(), 0);
        EXPECT_EQ(IconPictureHeight(icons.back()), height);
    }
    Run("Dim([i], 0, -1)");
    Run("RegisterEditField([i], [Icon], [0], [i := &], FieldIcon)");
    int offered = -1;
    // The chooser is reached through a static function, so it is shared by all icon boxes. This
    // one refers to locals of the test and is therefore emptied at the end.
    TImageInScroll::Chooser() = [&offered, &icons](int current) {
        offered = current;
        return std::optional<int>(icons[1]);
    };
    Open({"i"}, false, icons[0]);
    auto* box = dynamic_cast<TImageInScroll*>(window->RowControl(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->height(), 34) << "the picture's height and 4";
    bool changed = false;
    box->OnIconChange = [&changed] { changed = true; };
    box->ShowIcon(icons[1] + 100); // no such icon: the number stays
    EXPECT_EQ(box->Icon(), icons[0]);
    // The chooser is called with the icon now shown, icons[0], and its answer icons[1] becomes the
    // box's icon and fires OnIconChange.
    box->PickIcon();
    EXPECT_EQ(offered, icons[0]);
    EXPECT_TRUE(changed);
    // A 2D icon dragged from the resource manager is taken on the drop; another kind is refused.
    auto drop = [box](ResourceKind kind, std::int32_t id) {
        // The drag events only point at the data, so it must live until both have been sent.
        std::unique_ptr<QMimeData> data(NewResourceMimeData({kind, id}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // A scroll area takes its drag events on the viewport, so they are sent there and not to
        // the box itself.
        QApplication::sendEvent(box->viewport(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &dropped);
        return enter.isAccepted();
    };
    // The number is that of a real 2D icon, so only the resource kind can cause the refusal, and
    // the icon picked before stays.
    EXPECT_FALSE(drop(ResourceKind::Textures, icons[0]));
    EXPECT_EQ(box->Icon(), icons[1]);
    EXPECT_TRUE(drop(ResourceKind::Icons2D, icons[0]));
    EXPECT_EQ(box->Icon(), icons[0]);
    window->Accept(true);
    TImageInScroll::Chooser() = {};
    EXPECT_EQ(Run("i").Number, icons[0]);
    // The icons were added to the shared 2D list, so they are removed again.
    for (const std::int32_t added : icons) Views().Icons2D().Delete(added);
}

TEST_F(QtEditWindowTest, OverviewListsTheFieldsByNameWithTheTopOneShown) {
    Run("RegisterEditField([speed], [Speed], [r], [w], FieldValue(0, 100, 2), [per second])");
    Run("RegisterEditField([colour], [Colour], [r], [w], FieldColor)");
    TQtEditFieldsOverview overview;
    overview.ShowFields(GuiBuilder().Fields());
    ASSERT_EQ(overview.List()->topLevelItemCount(), 2);
    // Speed was registered first, yet colour stands on top, which shows the order comes from the
    // names.
    EXPECT_EQ(overview.List()->topLevelItem(0)->text(0), "colour");
    EXPECT_EQ(overview.Shown(5), "Color");
    overview.List()->setCurrentItem(overview.List()->topLevelItem(1));
    EXPECT_EQ(overview.Shown(0), "Speed");
    // The field's limit of 100 is shown in exponent form, 1E02.
    EXPECT_EQ(overview.Shown(4), "1E02");
    overview.grab().save(QString::fromStdString(sandbox->PathOf("overview.png")));
    overview.move(40, 50);
    // Hiding is what stores the placement, so the move comes first and the settings are read
    // afterwards.
    overview.hide();
    const std::optional<TStoredFormPlacement> kept = ReadFormPlacement(Settings(), "formEditFields");
    ASSERT_TRUE(kept.has_value()) << "the placement is kept when the window goes";
    EXPECT_EQ(kept->Bounds.Width, overview.width());
}

TEST_F(QtEditWindowTest, RowsBeyondTheGreatestHeightScroll) {
    std::vector<std::string> names;
    for (int i = 1; i <= 30; ++i) {
        const std::string name = "v" + std::to_string(i);
        // The variables start at 0 and the rows open with 7, so a 7 found later proves the write
        // code ran.
        Run("Dim([" + name + "], 0, 0)");
        Run("RegisterEditField([" + name + "], [Value " + std::to_string(i) + "], [0], [" + name +
            " := &], FieldValue(0, 100, 0))");
        names.push_back(name);
    }
    Open(names, false, 7);
    QScrollArea* box = window->RowBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window->height(), 400); // the greatest height
    // The rows together must be taller than the visible part, otherwise there would be nothing to
    // scroll.
    EXPECT_GT(box->widget()->height(), box->viewport()->height());
    QScrollBar* bar = box->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    QWidget* last = window->RowControl(29);
    box->ensureWidgetVisible(last);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The row's top is converted to viewport coordinates, so 0 up to the viewport's height is the
    // visible range, and the row must fit in it whole.
    const QPoint shown = last->mapTo(box->viewport(), QPoint(0, 0));
    EXPECT_GE(shown.y(), 0);
    EXPECT_LE(shown.y() + last->height(), box->viewport()->height());
    // A picture is saved only when the environment variable names a file for it.
    if (const char* shot = std::getenv("KQ_EDIT_SCREENSHOT")) window->grab().save(shot);
    qobject_cast<QLineEdit*>(last)->setText("42");
    // Enter in an edit is OK: the values are applied and the window closes.
    last->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(last, &enter);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Run("v30").Number, 42);
    // Rows that were not touched are written too, with the value they opened with.
    EXPECT_EQ(Run("v1").Number, 7);
}

TEST_F(QtEditWindowTest, EscCancels) {
    Run("Dim([v], 0, -1)");
    Run("RegisterEditField([v], [Value], [0], [v := &], FieldValue(0, 10, 0))");
    Open({"v"}, false);
    QWidget* edit = window->RowControl(0);
    // 5 lies within the allowed 0 to 10, so if the variable stays at -1 it is because of Esc and
    // not a refused value.
    qobject_cast<QLineEdit*>(edit)->setText("5");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Run("v").Number, -1);
}

} // namespace
} // namespace kq::gui
