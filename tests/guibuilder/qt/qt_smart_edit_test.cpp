/*
 * Tests an edit that shows script code as a readable sentence with parameters to fill in. An entry
 * has the form "code|sentence": ~1 in the code takes the first text between tildes in the
 * sentence, so "Abs(~1)|absolute of ~5~" reads "absolute of 5" and gives Abs(5). A value carries
 * its entry in front of the code, as "{.entry.}code". Entries are added first, then the value is
 * set, then the edit is unfolded for typing; the fixture keeps the last value reported through
 * ValueChanged.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "guibuilder/qt/editors/qt_smart_edit.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"
#include "tests/offscreen_application.h"

namespace kq::gui {
namespace smart_edit_test {

class QtSmartEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test compares captions
        // without the language texts.
        ASSERT_TRUE(languageLoaded);
        edit.resize(200, 24);
        edit.show();
        edit.ValueChanged = [this](const std::string& value) { reported = value; };
    }
    void TearDown() override { SetScriptCodeEditor(nullptr); }
    // Goes to the inner text field, where the typing is handled, and not to the edit around it.
    void Key(int key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit.Text, &press);
    }
    void CaretAt(int position) {
        // textCursor returns a copy; moving it has no effect on the field until it is set back.
        QTextCursor caret = edit.Text->textCursor();
        caret.setPosition(position);
        edit.Text->setTextCursor(caret);
    }
    QApplication& application = OffscreenApplication();               // before any widget
    const bool languageLoaded = LoadLanguageModule(kDefaultLanguage); // before any caption
    // Members are built in the order they are declared, so this must stay below the application
    // and the language.
    TSmartEdit edit;
    std::string reported;
};

TEST_F(QtSmartEditTest, EnteringUnfoldsWithTheDoneButtonAndTheCaretBehindTheLastParameter) {
    edit.AddEntries({"Loop(~1, ~2)|from ~1~ to ~10~ step"});
    // An empty value takes the first entry with the parameters written in its sentence, here 1 and
    // 10.
    edit.SetValueText("");
    EXPECT_TRUE(edit.Folded());
    EXPECT_EQ(edit.height(), 24);
    EXPECT_TRUE(edit.DoneButton->isHidden());
    EXPECT_EQ(edit.Picks->currentText(), "from 1 to 10 step  "); // the text at rest
    EXPECT_EQ(edit.CaretPos, 12);                                // behind "10"

    edit.Unfold();
    EXPECT_EQ(edit.height(), 80);
    EXPECT_FALSE(edit.Text->isHidden());
    EXPECT_EQ(edit.Text->geometry(), QRect(40, 1, 140, 78));
    EXPECT_FALSE(edit.DoneButton->isHidden());
    EXPECT_EQ(edit.DoneButton->geometry(), QRect(1, 1, 40, 20));
    EXPECT_EQ(edit.DoneButton->text().toStdString(), GetLangText(4802));
    EXPECT_EQ(edit.EditCodeButton->geometry(), QRect(183, 24, 14, 14));
    EXPECT_EQ(edit.EditCodeButton->toolTip().toStdString(), GetLangText(4801));
    EXPECT_EQ(edit.Picks->currentIndex(), -1);
    EXPECT_EQ(edit.Picks->currentText(), "");
    // "from 1 to 10" is 12 characters long, so the caret is right behind the last parameter and
    // typing extends the 10.
    EXPECT_EQ(edit.Text->textCursor().position(), 12);
    EXPECT_FALSE(edit.Text->isReadOnly()); // the caret stands in a parameter

    edit.DoneButton->click();
    EXPECT_TRUE(edit.Folded());
    EXPECT_EQ(edit.height(), 24);
    EXPECT_TRUE(edit.DoneButton->isHidden());
    EXPECT_EQ(edit.Picks->currentText(), "from 1 to 10 step  ");
}

TEST_F(QtSmartEditTest, TheFocusUnfoldsAndFoldsIt) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* other = new QLineEdit(&form);
    auto* smart = new TSmartEdit(&form);
    layout->addWidget(other);
    layout->addWidget(smart);
    smart->AddEntries({"Abs(~1)|absolute of ~5~"});
    smart->SetValueText("");
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    // Without an active window Qt gives no widget the focus, and the checks below would fail for
    // reasons that have nothing to do with the edit.
    if (QApplication::activeWindow() != &form) GTEST_SKIP() << "no active window on this platform";
    // The pick list passes the focus on to the text field when the edit unfolds, which is why Text
    // is expected to hold it.
    smart->Picks->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(smart->Folded());
    EXPECT_EQ(QApplication::focusWidget(), smart->Text);
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(smart->Folded());
}

TEST_F(QtSmartEditTest, ChoosingAnEntryLoadsItsTemplateAndClearsThePickList) {
    edit.AddEntries({"Sqr(~1)|square of ~2~", "Pi|pi"});
    edit.SetValueText("{.Abs(~1)|absolute of ~7~.}Abs(7)");
    // The value's own entry is put in front of the two added ones, so Sqr is at position 1.
    ASSERT_EQ(edit.Picks->count(), 3);
    EXPECT_EQ(edit.Code, "Abs(7)");
    // Setting a value reports it as well, in the edit's own spelling with a blank before the
    // closing ".}".
    EXPECT_EQ(reported, "{.Abs(~1)|absolute of ~7~ .}Abs(7)");
    edit.Unfold();
    edit.Picks->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // signal is sent by hand.
    emit edit.Picks->activated(1);
    EXPECT_EQ(edit.SelectedIndex, 1);
    EXPECT_EQ(edit.Text->toPlainText(), "square of 2  ");
    EXPECT_EQ(edit.Picks->currentText(), "");
    // Behind the 2 of "square of 2", which is 11 characters long.
    EXPECT_EQ(edit.Text->textCursor().position(), 11);
    EXPECT_EQ(reported, "{.Sqr(~1)|square of ~2~ .}Sqr(2)");

    // Lines replace the entries and are kept as given; the value's entry stays first.
    edit.SetLines("Max(~1, ~2)|larger of ~1~ and ~2~\r\nPi|pi\r\n");
    edit.SetValueText("{.Abs(~1)|absolute of ~7~.}Abs(7)");
    // The entry that came with the value is listed first in Names but is not part of the lines.
    EXPECT_EQ(edit.GetLines(), "Max(~1, ~2)|larger of ~1~ and ~2~\r\nPi|pi\r\n");
    ASSERT_EQ(edit.Picks->count(), 3);
    EXPECT_EQ(edit.Picks->itemText(1), "larger of 1 and 2");
    EXPECT_EQ(edit.Names, (std::vector<std::string>{"Abs(~1)", "Max(~1, ~2)", "Pi"}));
}

TEST_F(QtSmartEditTest, BackspaceLeavesABlankParameterToTypeInto) {
    edit.AddEntries({"Abs(~1)|absolute of ~5~"});
    edit.SetValueText("");
    edit.Unfold();
    Key(Qt::Key_Backspace); // the 5 goes; the caret now stands in template text
    // Three blanks are left: the one after "of" and the two that end the text.
    EXPECT_EQ(edit.Text->toPlainText(), "absolute of   ");
    EXPECT_TRUE(edit.Text->isReadOnly());
    // The blank belongs to the parameter and makes the field writable again. The 7 typed behind it
    // gives the parameter " 7", and so Abs( 7) with the blank in the code.
    Key(Qt::Key_Backspace); // the edit was editable: a blank in parameter colour
    EXPECT_EQ(edit.Text->toPlainText(), "absolute of    ");
    EXPECT_FALSE(edit.Text->isReadOnly());
    Key(Qt::Key_7, "7");
    EXPECT_EQ(edit.GetValueText(), "{.Abs(~1)|absolute of ~ 7~ .}Abs( 7)");
    EXPECT_EQ(reported, edit.GetValueText());

    // In template text reached by moving, Backspace changes nothing.
    CaretAt(3);
    // Moved twice within "absolute", so the caret comes from template text too and not from the
    // parameter it was in before.
    CaretAt(4);
    EXPECT_TRUE(edit.Text->isReadOnly());
    Key(Qt::Key_Backspace);
    EXPECT_EQ(edit.Text->toPlainText(), "absolute of  7  ");
}

TEST_F(QtSmartEditTest, TheCodeEditorButtonMakesTheCodeOneParameter) {
    std::string caption, given;
    std::optional<std::string> answer = std::nullopt;
    // Captures by reference, so the answer set further down is used without installing the
    // function again.
    SetScriptCodeEditor([&](const std::string& shownCaption, const std::string& code) {
        caption = shownCaption;
        given = code;
        return answer;
    });
    edit.AddEntries({"Pi|pi"});
    edit.SetValueText("{.Abs(~1)|absolute of ~5~.}Abs(5)");
    edit.Unfold();
    edit.EditCodeButton->click(); // cancelled: nothing changes
    EXPECT_EQ(caption, GetLangText(4803));
    EXPECT_EQ(given, "Abs(5)");
    EXPECT_EQ(edit.GetValueText(), "{.Abs(~1)|absolute of ~5~ .}Abs(5)");

    answer = "Abs(5) + 1";
    edit.EditCodeButton->click();
    EXPECT_EQ(edit.Code, "Abs(5) + 1");
    // Free code has no sentence, so the entry becomes a single parameter that stands for the whole
    // code.
    EXPECT_EQ(edit.Names[0], "~1");
    EXPECT_EQ(edit.Templates[0], "~Abs(5) + 1~  ");
    EXPECT_EQ(edit.SelectedIndex, 0);
    EXPECT_EQ(edit.Text->textCursor().selectedText(), "Abs(5) + 1  "); // all of it, as parameter
    // The two blanks at the end of the text count as parameter here; one of them stays in the
    // value, in the sentence and in the code.
    EXPECT_EQ(edit.GetValueText(), "{.~1|~Abs(5) + 1 ~.}Abs(5) + 1 ");
}

// Checks nothing and is skipped unless the variable names a file; it saves a picture of a folded
// and an unfolded edit for looking at.
TEST_F(QtSmartEditTest, Screenshot) {
    const char* shot = std::getenv("KQ_SMART_EDIT_SCREENSHOT");
    if (shot == nullptr) GTEST_SKIP() << "set KQ_SMART_EDIT_SCREENSHOT to a file name";
    QWidget form;
    form.resize(320, 150);
    auto* folded = new TSmartEdit(&form);
    folded->setGeometry(10, 10, 300, 24);
    folded->AddEntries({"Loop(~1, ~2)|repeat from ~1~ to ~10~"});
    folded->SetValueText("");
    auto* open = new TSmartEdit(&form);
    open->setGeometry(10, 50, 300, 24);
    open->AddEntries({"Sqr(~1)|square of ~2~"});
    open->SetValueText("{.Abs(~1)|absolute of ~5~.}Abs(5)");
    form.show();
    // Unfolding makes the edit 80 high, so from 50 it reaches down to 130 and still fits the
    // form's 150.
    open->Unfold();
    QCoreApplication::processEvents();
    form.grab().save(shot);
}

} // namespace smart_edit_test
} // namespace kq::gui
