/*
 * Drives the atom tree window with its editor pages, and also the clock and the atom selector, by
 * calling their widgets directly and reading the outcome from atoms, scripts or widget texts. A
 * typical test shows the tree, selects a node so that the pages load that atom, edits fields, and
 * then selects another node or applies, which is when the atom changes. Messages and questions go
 * to an environment that answers by itself and records what was shown, so no test waits for a
 * person. Signals that a user's action would raise are emitted by hand where setting a text alone
 * does not raise them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "environment/atom_selector.h"
#include "kernel/atom.h"
#include "kernel/atom_channels.h"
#include "kernel/atom_handles.h"
#include "kernel/clock_display.h"
#include "kernel/picture_conversion.h"
#include "kernel/lang_texts.h"
#include "kernel/services/view_services.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

// Gives each test a model with two children, Queue at position 1 and Server at position 2, so
// their tree labels are "1 Queue" and "2 Server".
class ModelTreeWindowTest : public WindowScriptTest {
protected:
    // The answering environment goes in after the base set-up and before CreateModel, so the model
    // is made with it in place. A failed assertion here keeps the test body from running, so tests
    // may use Model without a check.
    void SetUp() override {
        WindowScriptTest::SetUp();
        auto answering = std::make_unique<AnsweringQtEnvironment>();
        // Taken before the move below, which leaves the unique pointer empty.
        Answering = answering.get();
        InstallEnvironmentServices(std::move(answering));
        Run("CreateModel");
        Model = gSimulator->Handler.ModelAtom;
        ASSERT_NE(Model, nullptr);
        Queue = Make(Model, "Queue");
        Server = Make(Model, "Server");
    }
    // Editor() is reached through Env(), so the window is hidden before the base class tears down.
    void TearDown() override {
        Editor().hide();
        WindowScriptTest::TearDown();
    }
    // Tests count on children keeping the order in which they were made: the first one is
    // FirstChild, the latest is LastChild.
    TAtom* Make(TAtom* container, const std::string& name) {
        return gSimulator->CreateAtom(nullptr, container, name, false, {}, false, nullptr, false);
    }
    TformAtomEditor& Editor() { return Env().ModelTree(); }
    // Script text that names an atom by its handle, for example "vtp(5)" for handle 5. Unlike a
    // lookup by name it still works after a test renames the atom.
    std::string Ref(const TAtom* atom) { return "vtp(" + std::to_string(AtomHandle(atom)) + ")"; }
    // For scripts whose result is text; Run is used where a number is compared.
    std::string TextOf(const std::string& script) {
        std::string text;
        interpreter.ExecuteCommand(script, text);
        return text;
    }
    void ShowModelTree() { Run("DisplayTreeView(Model, [Tree], [], 1)"); }
    // A cell that was never filled has no item, so one is created and handed to the grid, which
    // then owns it. The row and column must already exist, so the tests set the counts first.
    void SetCell(QTableWidget& grid, int row, int col, const QString& text) {
        QTableWidgetItem* item = grid.item(row, col);
        if (item == nullptr) grid.setItem(row, col, item = new QTableWidgetItem);
        item->setText(text);
    }

    // Borrowed: the installed services own the object. Shown holds the messages in order, so
    // back() is the latest one.
    AnsweringQtEnvironment* Answering = nullptr;
    TAtom* Model = nullptr;
    TAtom* Queue = nullptr;
    TAtom* Server = nullptr;
};

// Labels are the position and the name, with 0 for the root. Children count from 1 while child()
// counts from 0, so child(1) is "2 Server". Showing the tree also selects the root, which is why
// the name field and TreeAtom already give Model.
TEST_F(ModelTreeWindowTest, TheTreeShowsTheSubTreeWithPositionsAndTheEditorPages) {
    ShowModelTree();
    EXPECT_TRUE(Editor().isVisible());
    EXPECT_EQ(Editor().windowTitle(), "Tree");
    QTreeWidgetItem* top = Editor().Tree().topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), "0 Model");
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(1)->text(0), "2 Server");
    EXPECT_EQ(Editor().NameField().text(), "Model");
    EXPECT_TRUE(Editor().PageControl().isVisible());
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Model));
}

// Name, code, attribute, table cell, channel count and layer, edited in the pages and applied by
// moving to another atom, read back through scripts.
TEST_F(ModelTreeWindowTest, EditsAreAppliedWhenTheSelectionMovesOn) {
    const std::int32_t layer = Views().Layers().RegisterLayer("Upstairs", 1, 0);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    TformAtomEditor& editor = Editor();
    editor.NameField().setText("Buffer");
    // Makes the code editor show slot 9, so it has to come before the code is typed; the text is
    // later read back from Trigger(9).
    editor.EventGrid().cellClicked(9, 0); // OnUser
    editor.CodeEditor().setPlainText("SetAtt(1, 42, c)");
    editor.AttributeCountField().setText("1");
    // setText does not raise editingFinished, so it is emitted by hand. It makes the grid take the
    // new count, and only then is there a row 1 to fill.
    editor.AttributeCountField().editingFinished();
    SetCell(editor.AttributeGrid(), 1, 1, "Capacity");
    SetCell(editor.AttributeGrid(), 1, 2, "=10 * 2");
    editor.TableRowField().setText("2");
    editor.TableColumnField().setText("2");
    // One signal after both fields are set sizes the table to 2 by 2, so cell (2, 1) exists for
    // the next line.
    editor.TableColumnField().editingFinished();
    SetCell(editor.TableGrid(), 2, 1, "7");
    editor.ChannelsInField().setText("3");
    editor.ChannelsOutField().setText("abc");
    editor.ChannelsOutField().editingFinished();
    EXPECT_EQ(editor.ChannelsOutField().text(), "0");
    // Stands in for the user's choice of a layer when the button is clicked. The id is captured by
    // value, so the hook does not depend on this test's local variable.
    editor.ChooseLayer = [layer] { return layer; };
    editor.LayerButton().click();
    EXPECT_EQ(editor.LayerField().text(), "ID: " + QString::number(layer) + " Upstairs");
    EXPECT_EQ(Queue->Name, "Queue") << "nothing is applied before the selection moves";

    // This move applies all the edits above to Queue. The checks that follow use its handle
    // because its name is now Buffer.
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    const std::string atom = Ref(Queue);
    EXPECT_EQ(TextOf("Name(" + atom + ")"), "Buffer");
    // The cell holds a formula: the attribute's value is 10 * 2 = 20, while the grid goes on
    // showing the text "=10 * 2".
    EXPECT_EQ(Run("Att([Capacity], " + atom + ")"), 20);
    EXPECT_EQ(Run("Cell(2, 1, " + atom + ")"), 7);
    EXPECT_EQ(Run("NrIC(" + atom + ")"), 3);
    EXPECT_EQ(Run("GetLayer(" + atom + ")"), layer);
    EXPECT_EQ(Queue->Trigger(9).Text, "SetAtt(1, 42, c)");
    EXPECT_NE(Queue->Trigger(9).Code, nullptr);
    // Back on the atom, the pages show what was applied.
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    EXPECT_EQ(editor.AttributeGrid().item(1, 2)->text(), "=10 * 2");
}

// The code editor colours the slot's code and moves to the page that shows it; the information
// text is edited without the code features.
TEST_F(ModelTreeWindowTest, TheCodeEditorIsAColouredScriptEditorOnTheEventsAndEditorPages) {
    Queue->EditTrigger(9).Text = "x(7) {note}";
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    TformAtomEditor& editor = Editor();
    editor.EventGrid().cellClicked(9, 0);
    EXPECT_EQ(editor.CodeEditor().PlainText(), "x(7) {note}");
    // In "x(7) {note}" the characters count from 0: the 7 is at position 2, the brace at 5 and the
    // n of the note at 6.
    EXPECT_EQ(editor.CodeEditor().SlotAtPosition(2), kSlotNumber);
    EXPECT_EQ(editor.CodeEditor().SlotAtPosition(6), kSlotComment);
    EXPECT_TRUE(editor.CodeEditor().Coloured);
    EXPECT_FALSE(editor.InfoEditor().Coloured);

    QTabWidget& pages = editor.PageControl();
    // The code editor sits two levels below the page, so the page is its grandparent. The lambda
    // looks this up afresh on each call, since changing the page gives the editor a new place.
    const auto pageOfCode = [&] { return editor.CodeEditor().parentWidget()->parentWidget(); };
    const int events = 1, editorPage = 2;
    ASSERT_EQ(pages.tabText(editorPage), "Editor");
    pages.setCurrentIndex(editorPage);
    EXPECT_EQ(pageOfCode(), pages.widget(editorPage));
    pages.setCurrentIndex(events);
    EXPECT_EQ(pageOfCode(), pages.widget(events));
    EXPECT_EQ(Queue->Trigger(9).Text, "x(7) {note}") << "moving the editor changes no code";

    // textCursor() returns a copy, so the selection of "7)", positions 2 to 4, takes effect only
    // through setTextCursor.
    QTextCursor selection = editor.CodeEditor().textCursor();
    selection.setPosition(2);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    editor.CodeEditor().setTextCursor(selection);
    editor.cmdApplyClick();
    EXPECT_EQ(editor.CodeEditor().textCursor().selectionStart(), 2) << "Apply keeps the caret and selection";
    EXPECT_EQ(editor.CodeEditor().textCursor().selectionEnd(), 4);
}

TEST_F(ModelTreeWindowTest, DoubleClickingAnAttributeValueEditsItAsCode) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    TformAtomEditor& editor = Editor();
    editor.AttributeCountField().setText("1");
    editor.AttributeCountField().editingFinished();
    SetCell(editor.AttributeGrid(), 1, 2, "=10 * 2");
    struct TCase {
        bool Ok;
        const char* After;
    };
    // Cancel has to come first: it leaves "=10 * 2" in the cell, so the second pass again opens
    // with "10 * 2". After OK the cell would start from the new formula.
    for (const TCase& c : {TCase{false, "=10 * 2"}, TCase{true, "=Max(3, 4)"}}) {
        std::string shown, title;
        // Replaces the wait for a user: it notes what the dialog shows, types a new expression and
        // closes it. The dialog gets the formula without its leading "=", and OK puts the sign
        // back. It is set anew in each pass because it refers to that pass's variables.
        editor.RunCodeDialog = [&](TformScriptEditor& dialog) {
            shown = dialog.Panel().Editor().PlainText();
            title = dialog.windowTitle().toStdString();
            dialog.Panel().Editor().SetScriptText("Max(3, 4)");
            c.Ok ? dialog.cmdOkClick() : dialog.cmdCancelClick();
            return dialog.result();
        };
        editor.AttributeGrid().cellDoubleClicked(1, 2);
        EXPECT_EQ(shown, "10 * 2");
        EXPECT_EQ(title, GetLangText(1704));
        EXPECT_EQ(editor.AttributeGrid().item(1, 2)->text(), c.After);
    }
}

// With the setting on, moving from Queue to Server drops the typed name "Lost"; ApplyAtomEditor
// still writes "Kept" to Server.
TEST_F(ModelTreeWindowTest, WithoutSavingOnChangeOnlyApplyKeepsTheEdits) {
    Run("DontSaveAtomOnChange(1)");
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().NameField().setText("Lost");
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Queue->Name, "Queue");
    Editor().NameField().setText("Kept");
    Editor().ApplyAtomEditor();
    EXPECT_EQ(Server->Name, "Kept");
    // Switched back so that the setting does not outlast this test.
    Run("DontSaveAtomOnChange(0)");
}

// A link inside the copied subtree must join the two pasted atoms with each other, not lead back
// to the originals. The channels are created before they are connected, and output 1 of A leads to
// input 1 of B.
TEST_F(ModelTreeWindowTest, CopyAndPasteASubTreeKeepsItsChannelLinks) {
    TAtom* line = Make(Model, "Line");
    TAtom* a = Make(line, "A");
    TAtom* b = Make(line, "B");
    SetChannelCount(*a, 1, 1);
    SetChannelCount(*b, 1, 1);
    ConnectChannels(a, 1, b, 1);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(line));
    Editor().EditTreeOperation(TTreeOperation::Copy);
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().EditTreeOperation(TTreeOperation::Paste);
    ASSERT_EQ(Server->Content, 1);
    TAtom* pasted = Server->FirstChild;
    EXPECT_EQ(pasted->Name, "Line");
    ASSERT_EQ(pasted->Content, 2);
    TAtom* pastedA = pasted->FirstChild;
    TAtom* pastedB = pasted->LastChild;
    EXPECT_EQ(OutputAtom(pastedA, 1), pastedB);
    EXPECT_EQ(InputAtom(pastedB, 1), pastedA);
    EXPECT_EQ(OutputAtom(a, 1), b) << "the original keeps its link";
    // The tree shows the pasted atoms.
    EXPECT_TRUE(Editor().SelectAtomNode(pastedB));
}

TEST_F(ModelTreeWindowTest, TreeCommandsDuplicateDaughterAndRefuseCuttingTheRoot) {
    ShowModelTree();
    // Gives Queue a width of 3, which the duplicate's Location.X then shows.
    Queue->Size.X = 3;
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().EditTreeOperation(TTreeOperation::Duplicate);
    TAtom* copy = Model->LastChild;
    EXPECT_EQ(copy->Name, GetLangText(5503) + " Queue");
    EXPECT_EQ(copy->Location.X, 3);
    ASSERT_TRUE(Editor().SelectAtomNode(Model));
    // Counted after the duplicate was made: Queue, Server and the copy give 3. The refused cut
    // leaves 3 and the later delete gives 2.
    const int before = Model->Content;
    Editor().EditTreeOperation(TTreeOperation::Cut);
    EXPECT_EQ(Model->Content, before);
    EXPECT_TRUE(Model->Alive);
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1701));
    // Delete asks first; OK removes the atom.
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    // Queue must not be used after this; the test goes on with Server.
    Editor().EditTreeOperation(TTreeOperation::Delete);
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1703));
    EXPECT_EQ(Model->Content, before - 1);
    EXPECT_TRUE(Editor().FindAtom("Server", false, false));
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Server));
}

TEST_F(ModelTreeWindowTest, TheClockShowsItsTextFormsAndHands) {
    Run("DisplayClock(1, 1, 1, 2)");
    TformClock& clock = Env().Clock();
    EXPECT_TRUE(clock.isVisible());
    EXPECT_EQ(clock.height(), ClockWindowHeight(true, true, true));
    EXPECT_EQ(clock.RefreshInterval(), 10);
    const double start = 0;
    // The time is 3725.5 seconds. The first text form rounds the seconds to 6, the form at index 2
    // keeps 5.5, and the digital field cuts them to 05.
    clock.UpdateClock(3600 + 2 * 60 + 5.5, start);
    EXPECT_EQ(clock.ElapsedField().text(), "1 h, 2 m, 6 s");
    clock.TimeFormats().setCurrentIndex(2);
    clock.UpdateClock(3600 + 2 * 60 + 5.5, start);
    EXPECT_EQ(clock.ElapsedField().text(), "1 h, 2 m, 5.5 s");
    EXPECT_EQ(clock.DigitalField().text(), "01:02:05");
    // A start of 0 is day zero of the date count, 30 December 1899.
    EXPECT_EQ(clock.DateField().text(), "Sat Dec 30 1899");
    // At 3:00:00 the hour hand points right: a dark pixel on its way, none to the left.
    clock.UpdateClock(3 * 3600, start);
    const QImage face = clock.AnalogClock().pixmap().toImage();
    // qGray runs from 0 for black to 255 for white, so below 100 means the hand covers the pixel
    // and above 200 means bare face.
    EXPECT_LT(qGray(face.pixel(90, 60)), 100);
    EXPECT_GT(qGray(face.pixel(30, 60)), 200);
    // A time this large shows a fixed text in place of hours, minutes and seconds.
    clock.UpdateClock(2e21, start);
    EXPECT_EQ(clock.ElapsedField().text(), QString::fromStdString(GetLangText(2218)));
    // TearDown hides only the tree window, so the clock is hidden here.
    clock.hide();
}

// One selector is prepared again for each case. The channel list has a line for channel 0 before
// the atom's own inputs, so two inputs give three lines and row 2 is channel 2, named by
// Channels[1].
TEST_F(ModelTreeWindowTest, TheSelectorGivesItsChoiceAndChannelLine) {
    SetChannelCount(*Server, 2, 0);
    Server->Channels[0].InName = "left";
    Server->Channels[1].InName = "right";
    TformSelectAtom selector;
    // A value that no case expects, so the checks prove that Result writes it.
    int choice = 99;
    // Input channel 2 of an atom with two named inputs.
    selector.Prepare(Model, Queue, 1, "Pick one");
    selector.SelectNodeOf(Server);
    ASSERT_EQ(selector.Channels().count(), 3);
    EXPECT_EQ(selector.Channels().item(2)->text(), "2 right");
    selector.Channels().setCurrentRow(2);
    selector.Ok();
    EXPECT_EQ(selector.Result(choice), Server);
    EXPECT_EQ(choice, 2);
    // The first line is channel 0.
    selector.Prepare(Model, Queue, 1, "");
    selector.SelectNodeOf(Server);
    selector.Channels().setCurrentRow(0);
    selector.Ok();
    selector.Result(choice);
    EXPECT_EQ(choice, 0);
    // Cancel gives -1 and the preselected atom.
    selector.Prepare(Model, Queue, 1, "");
    selector.SelectNodeOf(Server);
    selector.Cancel();
    EXPECT_EQ(selector.Result(choice), Queue);
    EXPECT_EQ(choice, -1);
    // Without channels the result is the confirmation.
    selector.Prepare(Model, Queue, 0, "");
    selector.Ok();
    EXPECT_EQ(selector.Result(choice), Queue);
    EXPECT_EQ(choice, 1);
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// A file name is loaded as it stands; script runs only when the text is an expression that names
// no file.
TEST_F(ModelTreeWindowTest, TreeIconsComeFromAFileOrFromAnExpression) {
    const std::string icon = (Folder / "icon.bmp").string();
    // Four by four pixels of three bytes each make the 48 bytes.
    ASSERT_TRUE(WriteBitmapFile(icon, TRgbPicture{4, 4, std::vector<std::uint8_t>(48, 90)}));
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().TreeIconField().setText(QString::fromStdString(icon));
    Editor().SetTreeIcon();
    EXPECT_GT(Queue->TreeIcon, 2);
    EXPECT_FALSE(Editor().Tree().topLevelItem(0)->child(0)->icon(0).isNull());
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    // Square brackets enclose script strings, so the expression yields the path of the same icon
    // file. TreeIconSource keeps the expression itself, not the path it gave.
    Editor().TreeIconField().setText(QString::fromStdString("Concat([" + Folder.string() + "], [/icon.bmp])"));
    Editor().SetTreeIcon();
    EXPECT_GT(Server->TreeIcon, 2);
    EXPECT_EQ(Server->Rare().TreeIconSource, "Concat([" + Folder.string() + "], [/icon.bmp])");
    // A text that is neither a file nor a whole expression is not run.
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().TreeIconField().setText("SetAtt(1, 5, c); x");
    // The earlier load left an index above 2; without this reset the check below could not tell
    // whether the text had been run.
    Server->TreeIcon = 0;
    Editor().SetTreeIcon();
    EXPECT_EQ(Server->TreeIcon, 0);
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// The position and the outer spaces go, and "T023-x-Conveyor" loses its middle part to become
// "T023-Conveyor". A node with a position but no name gives an empty keyword.
TEST(AtomHelpKeywordOfNodeTest, TheNameAfterThePositionWithItsClassPartShortened) {
    const std::pair<const char*, const char*> cases[] = {
        {"3 T023-x-Conveyor", "T023-Conveyor"},
        {"0  Model ", "Model"},
        {"12 Queue", "Queue"},
        {"7", ""},
    };
    for (const auto& [node, keyword] : cases)
        EXPECT_EQ(AtomHelpKeywordOfNode(node), keyword) << node;
}

TEST_F(ModelTreeWindowTest, FindAndHelpWorkOnTheSelectedNode) {
    ShowModelTree();
    Answering->Typed = "Serv";
    EXPECT_TRUE(Editor().FindAtom("Serv", false, false));
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Server));
    // A failed search returns false and also shows a message, which the answering environment
    // records.
    EXPECT_FALSE(Editor().FindAtom("serv", false, true));
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1726));
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().ShowAtomHelp();
    EXPECT_TRUE(Env().Help().isVisible());
    Env().Help().hide();
}

} // namespace
} // namespace kq
