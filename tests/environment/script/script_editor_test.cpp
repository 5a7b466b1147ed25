#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "environment/script/script_editor.h"
#include "environment/script/script_overview.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/preferences_changes.h"
#include "platform/qt_text.h"
#include "tests/environment/close_windows.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &event);
}

void Type(QWidget& widget, const QString& text) {
    for (const QChar c : text)
        Press(widget, c.unicode() >= 'a' && c.unicode() <= 'z' ? Qt::Key_A + (c.unicode() - 'a') : c.unicode(),
              Qt::NoModifier, QString(c));
}

class ScriptEditorTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SetDefaultPreferences(gPreferences);
        gPreferences.Editor.Tabsize = 4;
        gPreferences.Editor.CodecompletionDelay = 0;
        panel = std::make_unique<TScriptEditor>(nullptr, 1, true);
        panel->resize(400, 300);
        panel->show();
    }
    void TearDown() override {
        panel.reset();
        InterpreterTest::TearDown();
    }
    TQ7ScriptEditor& Editor() { return panel->Editor(); }
    // Sets the text and puts the caret at (Line, Column).
    void Start(const std::string& text, int line, int column) {
        Editor().SetScriptText(text);
        QTextCursor cursor(Editor().document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        Editor().setTextCursor(cursor);
    }
    void Select(int from, int to) {
        QTextCursor cursor = Editor().textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        Editor().setTextCursor(cursor);
    }
    std::string Text() { return Editor().PlainText(); }
    // Types "cre" into the empty editor, which has the focus, and lets the pop-up come up.
    void ShowCompletionOfCre() {
        Start("", 0, 0);
        QApplication::setActiveWindow(panel.get());
        Editor().setFocus();
        Editor().CompletionTimerTick(); // takes the editor's place on the screen
        Type(Editor(), "cre");
        Editor().CompletionTimerTick();
    }
    std::filesystem::path TempFolder() {
        auto folder = std::filesystem::temp_directory_path() / ("kq_script_editor_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::unique_ptr<TScriptEditor> panel;
};

TEST_F(ScriptEditorTest, EnterIndents) {
    struct Case {
        const char* text;
        int line, column;
        const char* result;
    };
    const Case cases[] = {
        {"  foo(", 0, 6, "  foo(\n      "},  // after "(": one step more
        {"  foo", 0, 5, "  foo\n  "},        // the indentation of the line
        {"  foo", 0, 0, "\n  foo"},          // column 0: a plain line break
        {"  a\n\nb", 1, 0, "  a\n\n\nb"},    // a blank line, column 0
    };
    for (const Case& c : cases) {
        Start(c.text, c.line, c.column);
        Press(Editor(), Qt::Key_Return);
        EXPECT_EQ(Text(), c.result) << c.text;
    }
}

TEST_F(ScriptEditorTest, TabIndentsAndShiftTabUnindentsBlocks) {
    Start("a\n  b\nc", 0, 0);
    Select(0, 6); // ends at the start of "c": that line is left alone
    Press(Editor(), Qt::Key_Tab);
    EXPECT_EQ(Text(), "    a\n      b\nc");
    Select(0, 3);
    Press(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(), "a\n      b\nc");
    Start("x", 0, 1);
    Press(Editor(), Qt::Key_Tab);
    EXPECT_EQ(Text(), "x    ");
    Press(Editor(), Qt::Key_Backtab, Qt::ShiftModifier); // without a selection: nothing
    EXPECT_EQ(Text(), "x    ");
}

// The block stays selected after Tab or Shift+Tab, so that the next one acts on the whole block again.
TEST_F(ScriptEditorTest, TheIndentedBlockStaysSelectedForTheNextTab) {
    const struct {
        Qt::Key Second;
        Qt::KeyboardModifiers Modifiers;
        const char* Result;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "        a\n          b\nc"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "a\n  b\nc"},
    };
    for (const auto& c : cases) {
        Start("a\n  b\nc", 0, 0);
        Select(0, 6);
        Press(Editor(), Qt::Key_Tab);
        EXPECT_EQ(Editor().textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'), "    a\n      b");
        Press(Editor(), c.Second, c.Modifiers);
        EXPECT_EQ(Text(), c.Result);
    }
}

TEST_F(ScriptEditorTest, BackspaceUnindentsToTheOuterLevel) {
    Start("a\n    b\n        ", 2, 8);
    Press(Editor(), Qt::Key_Backspace);
    EXPECT_EQ(Text(), "a\n    b\n    ");
    Start("    x", 0, 4); // the first line: the control's own Backspace
    Press(Editor(), Qt::Key_Backspace);
    EXPECT_EQ(Text(), "   x");
}

TEST_F(ScriptEditorTest, BackspaceSelectsTheBracketBlock) {
    Start("f(a,b)", 0, 6);
    Press(Editor(), Qt::Key_Backspace);
    EXPECT_EQ(Editor().textCursor().selectedText(), "(a,b)");
    Press(Editor(), Qt::Key_Backspace);
    EXPECT_EQ(Text(), "f");
}

// An opening bracket brings its closing one; typing that closing bracket where it was inserted
// steps over it, so that a call typed out in full comes out as typed. A closing bracket the editor
// did not insert is typed as usual.
TEST_F(ScriptEditorTest, AutoBrackets) {
    struct Case {
        const char* Before; // the text with "|" where the caret starts
        const char* Typed;
        const char* After;  // the text with "|" where the caret ends
    } cases[] = {
        {"|", "(", "(|)"},
        {"|", "()", "()|"},
        {"|", "Att([capacity], queue)", "Att([capacity], queue)|"},
        {"|", "If(x, {a}, [b])", "If(x, {a}, [b])|"},
        {"|", "((", "((|))"},
        {"|", "(())", "(())|"},
        {"|", "(x))", "(x))|"},    // one more than was inserted
        {"f(x|)", ")", "f(x)|)"},  // a bracket already there is not stepped over
        {"|", "(]", "(]|)"},       // only the same bracket steps over
    };
    for (const Case& c : cases) {
        const std::string before = c.Before;
        const std::size_t caret = before.find('|');
        Start(before.substr(0, caret) + before.substr(caret + 1), 0, static_cast<int>(caret));
        Type(Editor(), c.Typed);
        std::string after = Text();
        after.insert(static_cast<std::size_t>(Editor().textCursor().position()), "|");
        EXPECT_EQ(after, c.After) << c.Before << " + " << c.Typed;
    }
    Start("", 0, 0);
    Press(Editor(), Qt::Key_Insert);
    EXPECT_TRUE(Editor().Overwrite);
    EXPECT_EQ(panel->ModePanel().text().toStdString(), GetLangText(9835));
    Type(Editor(), "[");
    Type(Editor(), "]"); // overwrite mode: moves past the "]"
    EXPECT_EQ(Text(), "[]");
    EXPECT_EQ(Editor().textCursor().position(), 2);
}

TEST_F(ScriptEditorTest, PlainEditorsHaveNoAutoBrackets) {
    TScriptEditor plain(nullptr, 1, false);
    Type(plain.Editor(), "(");
    EXPECT_EQ(plain.Editor().PlainText(), "(");
}

TEST_F(ScriptEditorTest, SaveConvertsLeadingSpacesAndLoadTurnsTabsBack) {
    gPreferences.Editor.ConvertSpacesToTabs = true;
    Editor().ApplySettings(gPreferences.Editor);
    Editor().SetScriptText("    a\n   b\n");
    const auto file = TempFolder() / "save.txt";
    std::string error;
    ASSERT_TRUE(Editor().SaveToFile(file.string(), error)) << error;
    std::ifstream in(file, std::ios::binary);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), "\ta\r\n   b\r\n\r\n");
    Editor().SetScriptText("");
    ASSERT_TRUE(Editor().LoadFromFile(file.string(), error));
    EXPECT_EQ(Text(), "    a\n   b\n");
    std::filesystem::remove_all(TempFolder());
}

// A file keeps its encoding through a load and a save.
TEST_F(ScriptEditorTest, FilesAreWrittenBackInTheEncodingTheyWereReadIn) {
    const struct {
        const char* Bytes;
        const char* Text;
    } cases[] = {
        {"Trace([caf\xE9])\r\n", "Trace([caf\xC3\xA9])"},     // Windows-1252
        {"Trace([caf\xC3\xA9])\r\n", "Trace([caf\xC3\xA9])"}, // UTF-8
    };
    const auto file = TempFolder() / "encoded.txt";
    std::filesystem::create_directories(TempFolder());
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.Bytes;
        std::string error;
        ASSERT_TRUE(Editor().LoadFromFile(file.string(), error)) << error;
        EXPECT_EQ(Text(), c.Text);
        ASSERT_TRUE(Editor().SaveToFile(file.string(), error)) << error;
        std::ifstream in(file, std::ios::binary);
        std::stringstream saved;
        saved << in.rdbuf();
        EXPECT_EQ(saved.str(), c.Bytes);
    }
    std::filesystem::remove_all(TempFolder());
}

TEST_F(ScriptEditorTest, FailedSaveAndLoadAreReportedAndKeepTheText) {
    Editor().SetScriptText("keep");
    Editor().document()->setModified(true);
    std::string error;
    EXPECT_FALSE(Editor().SaveToFile((TempFolder() / "missing" / "x.txt").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Editor().document()->isModified());
    EXPECT_FALSE(Editor().LoadFromFile((TempFolder() / "none.txt").string(), error));
    EXPECT_EQ(Text(), "keep");
    std::filesystem::remove_all(TempFolder());
}

// 1024 steps at creation whatever the setting says; a changed setting then limits the steps.
TEST_F(ScriptEditorTest, UndoKeepsTheLimitsNumberOfSteps) {
    EXPECT_EQ(Editor().UndoLimit(), 1024);
    TEditorSettings settings = Editor().Settings;
    settings.UndoLimit = 2;
    Editor().ApplySettings(settings);
    EXPECT_EQ(Editor().UndoLimit(), 2);
    Editor().SetScriptText("");
    for (int step = 0; step < 4; ++step) {
        QTextCursor cursor(Editor().document());
        cursor.insertText("x"); // at the start each time: four steps that do not merge
    }
    for (int step = 0; step < 4; ++step)
        Editor().UndoEdit();
    EXPECT_EQ(Text(), "xx");
    Editor().RedoEdit();
    EXPECT_EQ(Text(), "xxx");
}

TEST_F(ScriptEditorTest, ReplaceAllAndFind) {
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    } cases[] = {{"aa", "a", "b", "bb"}, {"a a", "a", "aa", "aa aa"}};
    for (const auto& c : cases) {
        Editor().SetScriptText(c.text);
        Editor().StartSearch();
        Editor().ReplaceAll(c.search, c.replacement, false);
        EXPECT_EQ(Text(), c.result);
    }
    // Replace All ends as Find Next ends when nothing more is found: it says so, and the next search
    // starts at the beginning.
    std::vector<std::string> messages;
    const TraceSink fixtureSink = SetTraceSink([&messages](const std::string& text, bool) { messages.push_back(text); });
    Editor().SetScriptText("a x a y");
    Editor().StartSearch();
    Editor().ReplaceAll("a", "b", false);
    SetTraceSink(fixtureSink);
    EXPECT_EQ(messages, std::vector<std::string>{GetLangText(9713)});
    EXPECT_TRUE(Editor().FindNext("b", false));
    EXPECT_EQ(Editor().textCursor().selectionStart(), 0);
    // Characters beyond ASCII are found as themselves, and Replace All goes on after such a find.
    Editor().SetScriptText("f\u00e4r f\u00fcr f\u00fcr");
    Editor().StartSearch();
    EXPECT_TRUE(Editor().FindNext("f\u00fcr", true));
    EXPECT_EQ(Editor().textCursor().selectionStart(), 4);
    Editor().ReplaceAll("f\u00fcr", "x", true);
    EXPECT_EQ(Text(), "f\u00e4r f\u00fcr x");
}

// The Replace dialog with its fields filled, and its buttons by caption.
struct TReplaceDialog {
    TReplaceDialog(TQ7ScriptEditor& editor, const char* search, const char* replacement, bool matchCase)
        : Dialog(editor.MakeFindDialog(true)) {
        const QList<QLineEdit*> fields = Dialog->findChildren<QLineEdit*>();
        fields[0]->setText(search);
        fields[1]->setText(replacement);
        Dialog->findChild<QCheckBox*>()->setChecked(matchCase);
    }
    void Press(int caption) {
        for (QPushButton* button : Dialog->findChildren<QPushButton*>())
            if (button->text() == Lang(caption)) return button->click();
        ADD_FAILURE() << "no button " << caption;
    }
    std::unique_ptr<QDialog> Dialog;
};
constexpr int kFindNext = 11812, kReplace = 11814;

// The Replace button, pressed again and again from where the dialog opened: it writes the
// replacement over a match at the selection start, and where none stands there it selects the next
// match for the next press; text that is not a match is never written over.
TEST_F(ScriptEditorTest, ReplaceWritesOverMatchesOnly) {
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        bool matchCase;
        std::vector<std::string> afterEachPress;
    } cases[] = {
        {"a a", "a", "aa", false, {"aa a", "aa a", "aa aa", "aa aa"}},
        {"x a", "a", "b", false, {"x a", "x b", "x b"}},
        {"A a", "a", "b", true, {"A a", "A b"}},
        {"A a", "a", "b", false, {"b a", "b a", "b b"}},
    };
    QApplication::clipboard()->setText("clip");
    for (const auto& c : cases) {
        Editor().SetScriptText(c.text);
        TReplaceDialog dialog(Editor(), c.search, c.replacement, c.matchCase);
        Editor().StartSearch();
        for (std::size_t press = 0; press < c.afterEachPress.size(); ++press) {
            dialog.Press(kReplace);
            EXPECT_EQ(Text(), c.afterEachPress[press]) << c.text << " " << c.replacement << " press " << press + 1;
        }
    }
    // Find Next goes on behind the replacement, which holds the searched text; the clipboard is
    // left alone.
    Editor().SetScriptText("x Foo foo");
    TReplaceDialog dialog(Editor(), "foo", "bar foo", true);
    Editor().StartSearch();
    dialog.Press(kFindNext);
    EXPECT_EQ(Editor().textCursor().selectionStart(), 6);
    dialog.Press(kReplace);
    EXPECT_EQ(Text(), "x Foo bar foo");
    dialog.Press(kFindNext);
    EXPECT_FALSE(Editor().textCursor().hasSelection());
    EXPECT_EQ(QApplication::clipboard()->text(), "clip");
}

// The Find and Replace dialogs: each label's access key leads to its field, no two access keys are
// alike, and Cancel closes the dialog.
TEST_F(ScriptEditorTest, TheFindDialogsLeadToTheirFieldsAndCancel) {
    for (const bool withReplace : {false, true}) {
        const std::unique_ptr<QDialog> dialog(Editor().MakeFindDialog(withReplace));
        dialog->show();
        QStringList keys;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            EXPECT_FALSE(QKeySequence::mnemonic(label->text()).isEmpty()) << label->text().toStdString();
            keys << QKeySequence::mnemonic(label->text()).toString();
        }
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text() != Lang(10010))
                keys << QKeySequence::mnemonic(button->text()).toString();
        EXPECT_EQ(keys.removeDuplicates(), 0) << keys.join(' ').toStdString();
        QPushButton* cancel = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == Lang(10010)) cancel = button;
        ASSERT_NE(cancel, nullptr) << withReplace;
        cancel->click();
        EXPECT_FALSE(dialog->isVisible()) << withReplace;
    }
}

// A read-only editor takes no key that would change its text; Copy still copies the selection.
TEST_F(ScriptEditorTest, AReadOnlyEditorOnlyCopies) {
    Start("abc", 0, 1);
    Editor().setReadOnly(true);
    QApplication::clipboard()->setText("clip");
    Type(Editor(), "x");
    Press(Editor(), Qt::Key_Return);
    Press(Editor(), Qt::Key_Tab);
    Press(Editor(), Qt::Key_V, Qt::ControlModifier);
    Select(0, 2);
    Press(Editor(), Qt::Key_Delete);
    Press(Editor(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(QApplication::clipboard()->text(), "clip");
    Press(Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
}

// Setting the text of an editor leaves the keyboard with the control that has it, also while the
// editor shows in the same window.
TEST_F(ScriptEditorTest, SettingTheTextLeavesTheKeyboardWhereItIs) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* editor = new TScriptEditor(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(editor);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    editor->Editor().SetScriptText("x := 1;");
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(ScriptEditorTest, PasteConvertsTabsAndSplitsLongLines) {
    QApplication::clipboard()->setText(QString(5000, 'x'));
    Editor().SetScriptText("");
    Editor().PasteFromClipboard();
    const std::vector<std::string> lines = Editor().Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 2048u);
    EXPECT_EQ(lines[2].size(), 904u);
    QApplication::clipboard()->setText("\ta\r\nb");
    Editor().SetScriptText("");
    Editor().PasteFromClipboard();
    EXPECT_EQ(Text(), "    a\nb");
    Select(0, 7);
    Editor().CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "    a\r\nb");
    QApplication::clipboard()->setText("a\r\n"); // a whole line arrives as one line, no empty one
    Start("x", 0, 0);
    Editor().PasteFromClipboard();
    EXPECT_EQ(Text(), "a\nx");
}

// A TAB that reaches the caret's line otherwise than by the Tab key (a paste by Shift+Insert or the
// middle button) becomes indent text; the caret stays after the pasted text, and one undo takes the
// paste back.
TEST_F(ScriptEditorTest, PastedTabsOnTheCaretsLineBecomeIndentText) {
    QApplication::clipboard()->setText("a\tb");
    Start("x\ny", 0, 1);
    Press(Editor(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Text(), "xa    b\ny");
    EXPECT_EQ(Editor().textCursor().position(), 7);
    Editor().UndoEdit();
    EXPECT_EQ(Text(), "x\ny");
}

TEST_F(ScriptEditorTest, UndoTakesBackOneEdit) {
    Start("x", 0, 1);
    Press(Editor(), Qt::Key_Tab);
    Editor().UndoEdit();
    EXPECT_EQ(Text(), "x");
    Editor().RedoEdit();
    EXPECT_EQ(Text(), "x    ");
}

TEST_F(ScriptEditorTest, CharactersAreColouredByTheirClass) {
    Editor().SetScriptText("CreateAtom(3, [t{x}], y) {c[}");
    const std::pair<int, TColorSlot> cases[] = {
        {0, kSlotScript}, {10, kSlotSymbol}, {11, kSlotNumber}, {14, kSlotString}, {16, kSlotString},
        {22, kSlotWhitespace}, {25, kSlotComment}, {27, kSlotComment},
    };
    Start(Editor().PlainText(), 0, 0);
    for (const auto& [position, slot] : cases)
        EXPECT_EQ(Editor().SlotAtPosition(position), slot) << position;
    Select(25, 27); // a selected character in a comment takes the selection colour
    EXPECT_EQ(Editor().SlotAtPosition(25), kSlotSelection);
}

TEST_F(ScriptEditorTest, BracketPairFollowsTheCaret) {
    Start("f(g(x), [)])", 0, 2);
    const auto pair = Editor().CaretBrackets();
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->Open, 1);
    EXPECT_EQ(pair->Close, 11);
    EXPECT_EQ(Editor().SlotAtPosition(11), kSlotBrackets);
    EXPECT_EQ(Editor().extraSelections().size(), 2);
    Start("f(x)", 0, 0);
    EXPECT_FALSE(Editor().CaretBrackets());
}

TEST_F(ScriptEditorTest, HighlighterCarriesCommentsOverLines) {
    Editor().SetScriptText("a {start\nCreateAtom\nend} 7");
    const QTextBlock second = Editor().document()->findBlockByNumber(1);
    const auto formats = second.layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats.front().format.foreground().color(), Editor().SlotQColor(kSlotComment));
    EXPECT_EQ(Editor().SlotAtPosition(Editor().document()->findBlockByNumber(2).position() + 5), kSlotNumber);
}

TEST_F(ScriptEditorTest, CompletionOffersWordsAfterTheMinimum) {
    Start("", 0, 0);
    Type(Editor(), "cr");
    EXPECT_FALSE(Editor().CompletionShown());
    Type(Editor(), "e");
    ASSERT_TRUE(Editor().CompletionShown());
    const QStringList entries = Editor().CompletionEntries();
    EXPECT_TRUE(entries.contains("CreateAtom"));
    for (const QString& entry : entries)
        EXPECT_TRUE(entry.startsWith("cre", Qt::CaseInsensitive)) << entry.toStdString();
    Editor().AcceptCompletion();
    EXPECT_EQ(Text(), entries.front().toStdString());
    EXPECT_FALSE(Editor().CompletionShown());
}

TEST_F(ScriptEditorTest, CompletionIsQuietInCommentsAndForACompleteWord) {
    Start("{", 0, 1);
    Type(Editor(), "cre");
    EXPECT_FALSE(Editor().CompletionShown());
    Start("", 0, 0);
    Type(Editor(), "createatomcopy");
    EXPECT_FALSE(Editor().CompletionShown());
}

TEST_F(ScriptEditorTest, CompletionKeysMoveInTheList) {
    ShowCompletionOfCre();
    ASSERT_TRUE(Editor().CompletionVisible());
    Press(Editor(), Qt::Key_Down);
    EXPECT_EQ(Editor().CompletionRow(), 1);
    Press(Editor(), Qt::Key_End);
    EXPECT_EQ(Editor().CompletionRow(), Editor().CompletionEntries().size() - 1);
    Press(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(Editor().CompletionShown());
}

// The list's rows are 14 pixels high and the pop-up min(12, n) rows high, so that all its rows are in
// sight, as many as Page Down passes over; it stands 5 pixels right of and below the caret's top.
TEST_F(ScriptEditorTest, TheCompletionPopUpShowsAllItsRowsBesideTheCaret) {
    ShowCompletionOfCre();
    ASSERT_TRUE(Editor().CompletionVisible());
    const TformCodeCompletion& popup = Editor().CompletionPopup();
    const int rows = std::min(static_cast<int>(Editor().CompletionEntries().size()), TQ7ScriptEditor::kCompletionRows);
    ASSERT_GT(rows, 8);
    EXPECT_EQ(popup.height(), rows * 14);
    const QListWidget& list = *popup.ListBox1;
    for (int row = 0; row < rows; ++row) {
        const QRect rect = list.visualItemRect(list.item(row));
        EXPECT_EQ(rect.height(), 14) << row;
        EXPECT_TRUE(list.viewport()->rect().contains(rect)) << row;
    }
    EXPECT_EQ(popup.pos(), Editor().mapToGlobal(QPoint(0, 0)) + Editor().cursorRect().topLeft() + QPoint(5, 5));
}

TEST_F(ScriptEditorTest, CtrlTabSwitchesPages) {
    QTabWidget tabs;
    auto* first = new TScriptEditor(nullptr);
    tabs.addTab(first, "one");
    tabs.addTab(new QWidget, "two");
    tabs.addTab(new QWidget, "three");
    tabs.setTabVisible(1, false);
    Press(first->Editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs.currentIndex(), 2);
    Press(Editor(), Qt::Key_Tab, Qt::ControlModifier); // on no tab sheet: nothing
}

TEST_F(ScriptEditorTest, StatusBarShowsLineAndColumn) {
    Start("ab\ncd", 1, 1);
    EXPECT_EQ(panel->PositionPanel().text().toStdString(),
              GetLangText(9710) + " 2, " + GetLangText(9711) + " 2");
    EXPECT_EQ(ScriptEditors().back(), &Editor());
}

// The read-out shows line and column whole, also with numbers of several digits.
TEST_F(ScriptEditorTest, TheLineAndColumnReadOutIsNotCut) {
    const std::string line(300, 'x');
    std::string text;
    for (int i = 0; i < 1200; ++i) text += line + "\n";
    for (const auto& [row, column] : {std::pair(0, 22), std::pair(1099, 299)}) {
        Start(text, row, column);
        const QLabel& panel = this->panel->PositionPanel();
        EXPECT_TRUE(panel.text().endsWith(" " + QString::number(column + 1))) << panel.text().toStdString();
        EXPECT_GE(panel.contentsRect().width(), panel.fontMetrics().horizontalAdvance(panel.text()))
            << panel.text().toStdString();
    }
}

TEST_F(ScriptEditorTest, HandlerErrorsGoToTheErrorTracer) {
    Editor().OnUserChange = [] { throw std::runtime_error("broken handler"); };
    Type(Editor(), "x");
    EXPECT_EQ(Text(), "x"); // the edit stands
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("broken handler"), std::string::npos);
}

TEST_F(ScriptEditorTest, NewSettingsRecolourAndKeepTheText) {
    Editor().SetScriptText("Max(1, 2)");
    TEditorSettings settings = gPreferences.Editor;
    settings.BackgroundColor = 0x0000FF; // red in 0x00BBGGRR
    settings.NumberColor1 = 0x00FF00;
    settings.Tabsize = 2;
    Editor().ApplySettings(settings);
    EXPECT_EQ(Editor().palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(Editor().SlotQColor(kSlotNumber), QColor(0, 255, 0));
    EXPECT_EQ(Editor().IndentText, "  ");
    EXPECT_EQ(Text(), "Max(1, 2)");
}

TEST_F(ScriptEditorTest, ConfirmedPreferencesReachEveryOpenEditorUntilItCloses) {
    const TAppScheme savedScheme = gAppScheme;
    auto second = std::make_unique<TScriptEditor>(nullptr, 1, true);
    Editor().SetScriptText("Max(1, 2)");
    TPreferences prefs = gPreferences;
    prefs.Editor.Tabsize = 2;
    ApplyChangedPreferences(prefs, DefaultAppScheme());
    EXPECT_EQ(Editor().IndentText, "  ");
    EXPECT_EQ(second->Editor().IndentText, "  ");
    EXPECT_EQ(Text(), "Max(1, 2)");
    const std::size_t listening = gPreferencesObservers.Count();
    second.reset();
    EXPECT_EQ(gPreferencesObservers.Count(), listening - 1);
    prefs.Editor.Tabsize = 3;
    ApplyChangedPreferences(prefs, DefaultAppScheme()); // the closed editor is not reached
    EXPECT_EQ(Editor().IndentText, "   ");
    gAppScheme = savedScheme;
}

TEST_F(ScriptEditorTest, SyntaxCheckReportsItsVerdict) {
    Editor().SetScriptText("Max(1, 2)");
    Press(Editor(), Qt::Key_F10);
    EXPECT_TRUE(TakeErrors().empty());
    Editor().SetScriptText("Max(1, 2");
    Press(Editor(), Qt::Key_F10);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), GetLangText(3905));
}

// A plain (uncoloured) editor has no syntax check in its menu, and F10 runs none.
TEST_F(ScriptEditorTest, APlainEditorRunsNoSyntaxCheck) {
    TScriptEditor plain(nullptr, 1, false);
    plain.Editor().SetScriptText("Max(1, 2");
    Press(plain.Editor(), Qt::Key_F10);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(plain.Editor().PlainText(), "Max(1, 2");
}

// The keys of the editor's own menu are the editor's while it has the keyboard, also where the
// window that holds it gives the same keys to commands of its own (the model tree's Find Atom on
// Ctrl+F, its Search Again on F3); other keys, and every key of a read-only editor, reach the window.
TEST_F(ScriptEditorTest, TheEditorsOwnKeysComeBeforeTheWindowsShortcuts) {
    QWidget window;
    auto* hosted = new TScriptEditor(&window);
    (new QVBoxLayout(&window))->addWidget(hosted);
    TQ7ScriptEditor& editor = hosted->Editor();
    const struct {
        QKeyCombination Key;
        bool ReadOnly;
        bool Editors;
    } cases[] = {
        {Qt::CTRL | Qt::Key_F, false, true}, {Qt::CTRL | Qt::Key_H, false, true},
        {Qt::CTRL | Qt::Key_O, false, true}, {QKeyCombination(Qt::Key_F3), false, true},
        {QKeyCombination(Qt::Key_F10), false, true}, {QKeyCombination(Qt::Key_F5), false, false},
        {QKeyCombination(Qt::Key_F10), true, false},
    };
    for (const auto& c : cases) {
        const QString name = QKeySequence(c.Key).toString() + (c.ReadOnly ? " read-only" : "");
        QAction command(&window);
        command.setShortcut(c.Key);
        window.addAction(&command);
        int windowRan = 0;
        QObject::connect(&command, &QAction::triggered, [&windowRan] { ++windowRan; });
        editor.setReadOnly(c.ReadOnly);
        window.show();
        QApplication::setActiveWindow(&window);
        editor.setFocus();
        QTest::keyClick(&editor, c.Key.key(), c.Key.keyboardModifiers());
        EXPECT_EQ(windowRan, c.Editors ? 0 : 1) << name.toStdString();
        window.removeAction(&command);
        for (QDialog* dialog : editor.findChildren<QDialog*>())
            delete dialog;
        TakeErrors();
    }
    delete &ScriptOverview();
}

TEST_F(ScriptEditorTest, CtrlDeleteRemovesTheRestOfTheWord) {
    Start("alpha beta", 0, 2);
    Press(Editor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Text(), "al beta");
    Press(Editor(), Qt::Key_Delete, Qt::ControlModifier); // a blank: nothing
    EXPECT_EQ(Text(), "al beta");
}

TEST_F(ScriptEditorTest, PrintingWithoutAPrinterIsReported) {
    Editor().SetScriptText("Max(1, 2)");
    Editor().Print();
    const std::vector<std::string> errors = TakeErrors();
    if (errors.empty()) GTEST_SKIP() << "a printer is installed";
    EXPECT_EQ(errors.front().rfind("Could not print: ", 0), 0u);
}

TEST_F(ScriptEditorTest, OverviewListsAndStepsWords) {
    TformQ7ScriptOverview& overview = ScriptOverview();
    overview.LoadWordList();
    EXPECT_GT(overview.Words->count(), 100);
    overview.FilterWords("CreateAtomCop");
    ASSERT_EQ(overview.Words->count(), 1);
    EXPECT_EQ(overview.Syntax->text(), "CreateAtomCopy(e1{,e2,e3,e4})");
    overview.FilterWords("CreateA");
    overview.StepWord(1);
    const int first = overview.Words->currentRow();
    overview.StepWord(-1);
    EXPECT_EQ(overview.Words->currentRow(), overview.Words->count() - 1);
    EXPECT_EQ(first, 0);
    Start("createatomcopy", 0, 3);
    Editor().OverviewCommand(3920);
    EXPECT_EQ(overview.SelectedWord(), "CreateAtomCopy");
    Start("", 0, 0);
    Press(Editor(), Qt::Key_F8); // inserts the example of the word shown
    EXPECT_EQ(Text(), overview.ExampleText());
    EXPECT_FALSE(Text().empty());
    delete &overview;
}

// The overview is wide enough to show its title whole beside the title bar's three buttons (each at
// least a line of the font wide), also where a narrower placement was stored.
TEST_F(ScriptEditorTest, TheOverviewShowsItsTitleWhole) {
    FreeScriptOverview(); // one an earlier test made has the width of that test's title
    for (int made = 0; made < 2; ++made) {
        TformQ7ScriptOverview& overview = ScriptOverview();
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        EXPECT_GT(overview.width(),
                  metrics.horizontalAdvance(QStringLiteral("Q7Script")) + 3 * metrics.height())
            << made;
        overview.resize(200, overview.height()); // stored when it goes
        delete &overview;
    }
}

} // namespace
} // namespace kq
