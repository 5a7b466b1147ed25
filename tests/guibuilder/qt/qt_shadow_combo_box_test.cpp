/*
 * Drives two code-entry fields offscreen by sending them key and mouse events directly, with a
 * stub standing in for the script-code editor. The stub records each caption and offered code and
 * returns Answer, so a test sets Answer before the click or key that opens the editor and
 * afterwards checks Captions, Offered and the field's result code. The last fixture adds a second
 * stub for modal windows, which hands the code-list window to a per-test function that presses its
 * buttons. Both stubs capture the fixture and are unset in TearDown.
 */
#include "guibuilder/qt/editors/qt_shadow_combo_box.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"
#include "tests/offscreen_application.h"
#include "tests/guibuilder/record_text.h"

namespace kq::gui {
namespace {

// The 24 blanks that follow the code in the text of an entry made by SetCodeItems, so "a := 1" is
// shown as "a := 1" plus this padding.
const std::string kPadding(24, ' ');

// A shadow combo box in a shown window, with the script-code editor answered by the test.
class ShadowComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget, so this comes ahead of the
        // frame.
        OffscreenApplication();
        // An empty Answer stands for a cancelled editor. Answer is read at each call, so a test
        // can change it between two clicks without installing the stub again.
        SetScriptCodeEditor([this](const std::string& caption, const std::string& code) {
            Captions.push_back(caption);
            Offered = code;
            return Answer;
        });
        frame = std::make_unique<QWidget>();
        frame->resize(300, 100);
        frame->show();
    }
    void TearDown() override {
        // Deletes the boxes still parented to the frame as well, which is how those made with new
        // and not deleted in a test are freed.
        frame.reset();
        SetScriptCodeEditor(nullptr);
    }

    // Sends the press straight to the widget, whatever has the focus, and handles it before
    // returning. The text decides whether the key counts as typing a character: Shift is sent with
    // none.
    static void Key(QWidget& widget, Qt::Key key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&widget, &press);
    }
    static void Press(QWidget& widget) {
        // Near the left edge, so that in a plain edit with a short text the press puts the caret
        // at the start.
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
    }
    // Drops the list down and chooses entry Index in it, as a user does.
    static void ChooseFromList(TShadowComboBox& box, int index) {
        box.Combo->showPopup();
        QAbstractItemView* list = box.Combo->view();
        list->setCurrentIndex(list->model()->index(index, 0));
        // The Return goes to the list and not to the combo: it is the popup that takes it as the
        // choice of its current entry and closes.
        Key(*list, Qt::Key_Return);
    }

    std::unique_ptr<QWidget> frame; // the window the boxes sit in
    std::optional<std::string> Answer;
    std::vector<std::string> Captions;
    std::string Offered;
};

TEST_F(ShadowComboBoxTest, SetupFollowsItsModeTextAndIndex) {
    const struct {
        // The fields up to Index are handed to Setup, the rest are expected. Index counts from 1
        // and is held within the list: of three entries, 2 chooses position 1, 0 chooses position
        // 0 and 9 chooses position 2. With HasText set the index is not used, so 3 still leaves
        // position 0 chosen.
        const char* Name;
        bool Editable, HasText, CodeMode;
        int Index;
        // what the box shows after Setup
        bool Typing, OverlayShown, MarkerShown;
        int Chosen;
        const char* ComboText;
        const char* ResultCode;
        int HasTextMode;
    } cases[] = {
        {"pick by number", false, false, false, 2, false, false, false, 1, "b", "", 0},
        {"number 0 picks the first", false, false, false, 0, false, false, false, 0, "a", "", 0},
        {"number past the end picks the last", false, false, false, 9, false, false, false, 2, "c", "", 0},
        {"typing starts from the text", true, true, false, 3, true, false, false, 0, "read", "read", 1},
        {"code starts from the text", true, true, true, 3, false, true, true, 0, "read", "read", 1},
        {"code without a text of its own", false, true, true, 3, false, true, true, 0, "a", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* box = new TShadowComboBox;
        // The last two numbers are height and then width, the reverse of the order in QRect: 22,
        // 160 gives the 160 by 22 geometry expected below.
        box->Setup(10, 20, {"a", "b", "c"}, c.Editable, "read", c.Index, c.HasText, c.CodeMode, "the hint", frame.get(), 7,
                   22, 160);
        // The frame is already on screen, and Qt does not show a child added later by itself.
        // Without this the isVisible checks on the overlay and the marker would fail.
        box->show();
        EXPECT_EQ(box->parentWidget(), frame.get());
        EXPECT_EQ(box->geometry(), QRect(10, 20, 160, 22));
        EXPECT_EQ(box->Tag, 7);
        EXPECT_EQ(box->Combo->toolTip(), "the hint");
        EXPECT_EQ(box->Overlay->toolTip(), "the hint");
        EXPECT_EQ(box->CodeMode, c.CodeMode);
        // Code mode wins over Editable: with both set the combo takes no typing and the overlay
        // stands over it.
        EXPECT_EQ(box->Combo->isEditable(), c.Typing);
        EXPECT_EQ(box->Overlay->isVisible(), c.OverlayShown);
        EXPECT_EQ(box->Marker->isVisible(), c.MarkerShown);
        EXPECT_EQ(box->Combo->currentIndex(), c.Chosen);
        EXPECT_EQ(box->Combo->currentText().toStdString(), c.ComboText);
        EXPECT_EQ(box->GetResultCode(), c.ResultCode);
        EXPECT_EQ(box->HasTextMode, c.HasTextMode);
        // An editable box has one entry more than the three handed in, and CodeList must keep one
        // code for each entry, since a position in the combo is used as a position in CodeList.
        EXPECT_EQ(box->Combo->count(), c.Editable ? 4 : 3);
        EXPECT_EQ(box->CodeList.size(), static_cast<std::size_t>(box->Combo->count()));
        EXPECT_EQ(box->Overlay->text().toStdString(), c.Editable ? "read" : "") << "shown only in code mode";
        EXPECT_EQ(box->Overlay->font().family() == "Courier New", c.CodeMode);
        // Deleted here so that the next case does not start with an older box in the same frame.
        delete box;
    }
}

TEST_F(ShadowComboBoxTest, OverlayCoversTheTextAndTheMarkerItsLeft) {
    TShadowComboBox box(frame.get());
    box.resize(145, 25);
    box.show();
    EXPECT_TRUE(box.CodeMode) << "made in code mode";
    EXPECT_EQ(box.Combo->geometry(), QRect(0, 0, 145, 25));
    // The overlay is 20 narrower than the box, 125 of 145 here and 180 of 200 after the resize
    // below. Its left text margin of 30 keeps the code clear of the marker and goes back to 0 when
    // code mode is off.
    EXPECT_EQ(box.Overlay->geometry(), QRect(2, 3, 125, 17));
    EXPECT_TRUE(box.Overlay->isReadOnly());
    EXPECT_EQ(box.Overlay->text(), "");
    EXPECT_EQ(box.Overlay->textMargins().left(), 30);
    EXPECT_EQ(box.Marker->geometry(), QRect(4, 5, TShadowComboBox::kMarkerWidth, 11));
    EXPECT_EQ(box.Marker->text().toStdString(), GetLangText(4402));
    EXPECT_EQ(box.Marker->toolTip().toStdString(), GetLangText(4403));
    box.resize(200, 25);
    EXPECT_EQ(box.Overlay->width(), 180) << "the combo's arrow stays free";
    box.SetCodeMode(false);
    EXPECT_FALSE(box.Marker->isVisible());
    EXPECT_EQ(box.Overlay->textMargins().left(), 0);
    box.SetCodeMode(true);
    EXPECT_TRUE(box.Marker->isVisible());
    EXPECT_EQ(box.Overlay->textMargins().left(), 30);
    // The one-line code field's marker looks the same: button-face text on the window's colour.
    TShadowEdit edit(frame.get());
    const auto* marker = edit.findChild<QLabel*>("marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->palette().color(QPalette::WindowText), box.Marker->palette().color(QPalette::WindowText));
    EXPECT_EQ(marker->palette().color(QPalette::Window), box.Marker->palette().color(QPalette::Window));
    EXPECT_TRUE(marker->autoFillBackground());
}

TEST_F(ShadowComboBoxTest, AnEntryFromTheDroppedListGivesItsCodeAndKeysGiveTheEntry) {
    TShadowComboBox box(frame.get());
    box.show();
    int changes = 0;
    box.OnCodeChange = [&changes] { ++changes; };
    box.SetCodeItems(Sep("|objectstart|code:a := 1|objectend|objectstart|code:b := 2|objectend"));
    ASSERT_EQ(box.Combo->count(), 2);
    EXPECT_EQ(box.Combo->currentIndex(), -1) << "new entries leave none chosen";
    // Makes the code differ from the text shown for the entry, so the checks below can tell which
    // of the two was taken: the result comes from CodeList, the overlay shows the entry's text.
    box.CodeList[1] = "b := 2 // the code behind the entry";

    ChooseFromList(box, 1);
    EXPECT_FALSE(box.Dropped);
    EXPECT_EQ(box.GetResultCode(), "b := 2 // the code behind the entry");
    EXPECT_EQ(box.Overlay->text().toStdString(), "b := 2" + kPadding);
    EXPECT_EQ(box.Overlay->cursorPosition(), 0) << "the entry reads from its start, not its blanks";
    EXPECT_EQ(changes, 1);

    // Chosen by keys, the entry's own text (with the blanks) is the result; the overlay and the
    // listeners hear nothing.
    box.Combo->setFocus();
    // Moves from entry 1 to entry 0 without the list being dropped, so the result changes while
    // the overlay keeps showing the entry chosen before.
    Key(*box.Combo, Qt::Key_Up);
    EXPECT_EQ(box.Combo->currentIndex(), 0);
    EXPECT_EQ(box.GetResultCode(), "a := 1" + kPadding);
    EXPECT_EQ(box.Overlay->text().toStdString(), "b := 2" + kPadding);
    EXPECT_EQ(changes, 1);
}

TEST_F(ShadowComboBoxTest, TypingATextThatIsNoEntryChangesNothing) {
    auto* box = new TShadowComboBox;
    box->Setup(0, 0, {"one", "two"}, true, "typed", 0, true, false, "", frame.get(), 1, 22, 150);
    box->show();
    box->Combo->setFocus();
    // Sets the text without any key events; the Return that follows is what would make the combo
    // accept it. A Qt combo by default adds an accepted new text to its entries, hence the count
    // check: "typed" and the two items make 3.
    box->Combo->lineEdit()->setText("nothing like it");
    Key(*box->Combo, Qt::Key_Return);
    EXPECT_EQ(box->GetResultCode(), "typed");
    EXPECT_EQ(box->Combo->count(), 3) << "a typed text is not added";
    EXPECT_EQ(box->Combo->currentText(), "nothing like it");
}

TEST_F(ShadowComboBoxTest, TheOverlayEditsTheResultCodeOnlyInCodeMode) {
    TShadowComboBox box(frame.get());
    box.show();
    // The box is made in code mode, so the overlay reacts to the press without further setup.
    box.SetResultCode("a := 1");
    Answer = "b := [x]";
    Press(*box.Overlay);
    ASSERT_EQ(Captions.size(), 1u);
    EXPECT_EQ(Captions[0], GetLangText(4404));
    EXPECT_EQ(Offered, "a := 1");
    EXPECT_EQ(box.GetResultCode(), "b := [x]");
    EXPECT_EQ(box.Overlay->text(), "b := [x]");
    EXPECT_EQ(box.Overlay->cursorPosition(), 0);

    Answer = std::nullopt; // cancelled: nothing changes
    Key(*box.Overlay, Qt::Key_C, "c");
    // The editor did open a second time; it was the missing answer that left the code as it was.
    EXPECT_EQ(Captions.size(), 2u);
    EXPECT_EQ(box.GetResultCode(), "b := [x]");

    // Tab carries a text of its own, so a check for an empty text alone would not keep it from
    // opening the editor.
    Key(*box.Overlay, Qt::Key_Tab, "\t"); // moves on
    Key(*box.Overlay, Qt::Key_Shift);     // no character
    EXPECT_EQ(Captions.size(), 2u);
    box.SetCodeMode(false);
    Press(*box.Overlay);
    EXPECT_EQ(Captions.size(), 2u);
}

// With its marker, a click or a typed character opens the code editor (a key that types nothing,
// as Shift before a capital, does not); without it the field is a plain edit.
TEST_F(ShadowComboBoxTest, TheCodeFieldOpensTheEditorOnlyWithItsMarker) {
    TShadowEdit edit(frame.get());
    edit.show();
    edit.setText("a := 1");
    int changes = 0;
    edit.CodeChanged = [&changes] { ++changes; };
    Answer = "b := 2";
    Key(edit, Qt::Key_Shift);
    EXPECT_TRUE(Captions.empty());
    Key(edit, Qt::Key_X, "x");
    ASSERT_EQ(Captions.size(), 1u);
    EXPECT_EQ(Captions[0], "Edit Q7 Script");
    EXPECT_EQ(Offered, "a := 1");
    EXPECT_EQ(edit.text(), "b := 2");
    EXPECT_EQ(changes, 1);
    // Answer is still "b := 2", which the field already holds: the editor opens again, but
    // CodeChanged must not be called.
    Press(edit);
    EXPECT_EQ(Captions.size(), 2u);
    EXPECT_EQ(changes, 1) << "the same code again is no change";
    // From here on the same press and key must reach the ordinary edit, so the number of captions
    // stays at 2.
    edit.SetScriptMarker(false);
    Press(edit);
    Key(edit, Qt::Key_Y, "y");
    EXPECT_EQ(Captions.size(), 2u);
    EXPECT_EQ(edit.text(), "yb := 2") << "typed where the click put the caret";
}

TEST_F(ShadowComboBoxTest, ItemsInsertedAndHiddenFieldsKeepTheirParts) {
    TShadowComboBox box(frame.get());
    box.show();
    box.SetItems({"a", "b"});
    box.InsertItem(9, "z"); // past the end: at the end
    box.InsertItem(0, "first");
    // InsertItem puts the text into CodeList at the same place as in the combo: 9 is past the two
    // entries and appends "z", then 0 moves the others up by one.
    EXPECT_EQ(box.CodeList, (std::vector<std::string>{"first", "a", "b", "z"}));
    EXPECT_EQ(box.Combo->itemText(3), "z");
    EXPECT_EQ(box.GetResultCode(), "first");
    EXPECT_EQ(box.Overlay->text(), "") << "only a result code that is set is shown";
    // Replaces the four entries instead of adding to them.
    box.SetItems({"c"});
    EXPECT_EQ(box.Combo->count(), 1);

    box.SetFieldVisible(false);
    EXPECT_FALSE(box.isVisible());
    // isHidden asks for the overlay's own state, whereas isVisible would also be false just
    // because the box around it is hidden.
    EXPECT_TRUE(box.Overlay->isHidden());
    box.SetFieldVisible(true);
    EXPECT_TRUE(box.Overlay->isVisible());
    EXPECT_TRUE(box.Marker->isVisible());
    box.SetCodeMode(false);
    // Showing the field again must respect the mode and not bring the overlay back over the combo.
    box.SetFieldVisible(true);
    EXPECT_TRUE(box.Combo->isVisible());
    EXPECT_FALSE(box.Overlay->isVisible()) << "outside code mode the combo's own text shows";
}

// The "Edit Codeitems" window, shown through the modal runner and answered by its buttons.
class CodeListWindowTest : public ShadowComboBoxTest {
protected:
    void SetUp() override {
        ShadowComboBoxTest::SetUp();
        SetModalRunner([this](QDialog& dialog) {
            Shown = dynamic_cast<TformCodeList*>(&dialog);
            // The same window object is used again, so a result left from an earlier Apply must
            // not count. Unless a button accepts the window, the runner returns Rejected.
            dialog.setResult(QDialog::Rejected);
            if (Buttons) Buttons(*Shown);
            return dialog.result();
        });
    }
    void TearDown() override {
        // Unset before the base class takes down the frame, because the runner holds a pointer to
        // this fixture.
        SetModalRunner({});
        ShadowComboBoxTest::TearDown();
    }
    TformCodeList* Shown = nullptr;
    std::function<void(TformCodeList&)> Buttons;
};

TEST_F(CodeListWindowTest, ButtonsEditTheListAndApplyGivesItsCodeItems) {
    const std::string handed = Sep("|objectstart|code:a|objectend|objectstart|code:b|objectend");
    // The list runs: a, b; Add gives a, new, b; two moves up take b to the front, b, a, new; Move
    // Down gives a, b, new; Edit turns b into "edited"; Delete removes new. A failed ASSERT in
    // here leaves just this function, so the window then ends as rejected and the has_value check
    // fails.
    Buttons = [this](TformCodeList& window) {
        EXPECT_EQ(window.windowTitle(), "Edit Codeitems");
        EXPECT_EQ(window.size(), QSize(312, 307));
        ASSERT_EQ(window.CodeListBox->count(), 2);
        window.CodeListBox->setCurrentRow(1);
        Answer = "new";
        window.Button3->click(); // Add: before the selected line
        EXPECT_EQ(Captions.back(), GetLangText(5702));
        EXPECT_EQ(Offered, "");
        window.CodeListBox->setCurrentRow(2);
        window.Button5->click(); // Move Up
        EXPECT_EQ(window.CodeListBox->currentRow(), 1);
        window.Button5->click();
        window.Button5->click(); // at the first line: nothing
        EXPECT_EQ(window.CodeListBox->currentRow(), 0);
        window.Button6->click(); // Move Down
        Answer = "  edited  ";
        window.Button7->click(); // Edit: trimmed
        EXPECT_EQ(Offered, "b");
        window.CodeListBox->setCurrentRow(2);
        window.Button4->click(); // Delete
        window.Button1->click(); // Apply
    };
    const std::optional<std::string> edited = EditCodeItems(handed);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(*edited, Sep("|objectstart|code:a|objectend|objectstart|code:edited|objectend"));

    // The window is made once; each use starts from the text it is handed. Cancel gives nothing.
    TformCodeList* first = Shown;
    Buttons = [](TformCodeList& window) {
        EXPECT_EQ(window.CodeListBox->count(), 2);
        // Empties the list before cancelling, to show that changes made in the window do not come
        // out of EditCodeItems.
        window.CodeListBox->clear();
        window.Button2->click();
    };
    EXPECT_FALSE(EditCodeItems(handed).has_value());
    EXPECT_EQ(Shown, first);
}

} // namespace
} // namespace kq::gui
