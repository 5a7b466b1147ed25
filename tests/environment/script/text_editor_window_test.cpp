/*
 * Drives a text editor window through opening, typing, saving, closing and printing pages, and
 * checks the questions asked, the page state and the bytes left on disk. No dialog waits for a
 * user: confirmations take their replies from Env->Answers and are recorded in Env->Confirmations,
 * while the save and print dialogs are replaced by functions. Tests usually open a page with
 * TypedPage or AddPage, which makes it the current FPage, queue their answers, and then run a
 * command. Answers must be queued before the command that asks for them.
 */
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <fstream>
#include <iterator>

#include "environment/script/script_editor.h"
#include "environment/script/text_editor_window.h"
#include "kernel/documents/rich_text.h"
#include "tests/environment/answering_environment.h"

namespace kq {
namespace {

class TextEditorWindowTest : public AnsweringEnvironmentTest {
protected:
    // Each test gets a new window, built after the base fixture is ready. Its save dialog is
    // replaced by a function that counts the calls and returns SaveAnswer.
    void SetUp() override {
        AnsweringEnvironmentTest::SetUp();
        Editor = std::make_unique<TformTextEditor>();
        Editor->Dialogs().SaveFile = [this]() -> std::optional<std::string> {
            ++SaveDialogs;
            return SaveAnswer;
        };
    }

    // A page whose text was typed into.
    teditpag* TypedPage(const std::string& name, bool rich = false) {
        Editor->AddPage(Path(name), rich);
        // AddPage has just made the new page current, so FPage is the page to type into. A rich
        // page's widget is the QTextEdit itself, while a script page holds its editor as a child
        // widget.
        QWidget* widget = Editor->FPage->Editor().Widget();
        if (rich)
            qobject_cast<QTextEdit*>(widget)->insertPlainText("typed");
        else
            ScriptEdit().insertPlainText("typed");
        return Editor->FPage;
    }

    // The script editor of the current page.
    TQ7ScriptEditor& ScriptEdit() {
        // Valid only while a script page is current: on a rich page there is no QPlainTextEdit to
        // find, and the result is dereferenced without a check.
        return *static_cast<TQ7ScriptEditor*>(Editor->FPage->Editor().Widget()->findChild<QPlainTextEdit*>());
    }

    // Binary mode keeps "\r\n" as it is on disk, which the line end tests depend on. A file that
    // cannot be opened gives an empty string.
    static std::string FileText(const std::string& fileName) {
        std::ifstream file(fileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::unique_ptr<TformTextEditor> Editor;
    // Empty stands for a cancelled save dialog, which is the state each test starts in.
    std::optional<std::string> SaveAnswer;
    int SaveDialogs = 0;
};

TEST_F(TextEditorWindowTest, CloseAllAsksAboutEachModifiedPageWhileItIsFirst) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        TypedPage(name);
    // No answers are queued, so the environment's default reply has to let each page close. The
    // questions come in page order, because the first page is handled and removed before the next
    // one.
    EXPECT_TRUE(Editor->docloseall());
    EXPECT_EQ(Env->Confirmations,
              (std::vector<std::string>{"Save the changes to a.txt", "Save the changes to b.txt",
                                        "Save the changes to c.txt"}));
    EXPECT_EQ(Editor->PageCount(), 0);
    EXPECT_EQ(Editor->FPage, nullptr);
}

TEST_F(TextEditorWindowTest, CancelKeepsThePageAndTheWindowOpen) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        TypedPage(name);
    Editor->show();
    // The answers are used in order: No closes a.txt without saving, Cancel keeps b.txt, and c.txt
    // is not asked about. Two pages remain, with b.txt now at index 0.
    Env->Answers = {TAnswer::No, TAnswer::Cancel};
    EXPECT_FALSE(Editor->close());
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_EQ(Env->Confirmations.size(), 2u) << "Close All stops at the page kept open";
    ASSERT_EQ(Editor->PageCount(), 2);
    EXPECT_EQ(Editor->Page(0)->FFileName, Path("b.txt"));
    EXPECT_TRUE(Editor->Page(0)->Editor().Modified());

    // Both remaining pages are still modified, so the second attempt needs one answer for each.
    Env->Answers = {TAnswer::No, TAnswer::No};
    EXPECT_TRUE(Editor->close());
    EXPECT_FALSE(Editor->isVisible());
}

TEST_F(TextEditorWindowTest, ANewPageAsksForItsNameAndACancelLeavesItUnsaved) {
    Editor->filenew();
    ASSERT_EQ(Editor->FPage->FFileName, "Untitled");
    EXPECT_FALSE(Editor->FPage->FRich);
    // An untitled page has to ask for a name first. SaveAnswer is still empty, so the save reports
    // false and the page keeps its name.
    EXPECT_FALSE(Editor->DoSaveFile());
    EXPECT_EQ(SaveDialogs, 1);
    EXPECT_EQ(Editor->FPage->FFileName, "Untitled");

    SaveAnswer = Path("named.txt");
    EXPECT_TRUE(Editor->DoSaveFile());
    EXPECT_EQ(Editor->FPage->FFileName, Path("named.txt"));
    EXPECT_TRUE(std::filesystem::exists(Path("named.txt")));
}

TEST_F(TextEditorWindowTest, ARichPageMarksItsEditsAndSavesRichText) {
    teditpag* page = TypedPage("notes.rtf", true);
    EXPECT_TRUE(page->FRich);
    EXPECT_TRUE(page->Editor().Modified());
    // Yes makes closing save the page first, so the file can be read after the page has gone.
    Env->Answers = {TAnswer::Yes};
    EXPECT_TRUE(Editor->doclosefile());
    const std::string saved = FileText(Path("notes.rtf"));
    EXPECT_TRUE(IsRichText(saved)) << saved;
    EXPECT_EQ(PlainTextOf(saved), "typed");

    // Loading the text back must not count as an edit, so the reopened page starts unmodified.
    Editor->AddPage(Path("notes.rtf"), true);
    EXPECT_EQ(qobject_cast<QTextEdit*>(Editor->FPage->Editor().Widget())->toPlainText(), "typed");
    EXPECT_FALSE(Editor->FPage->Editor().Modified());
}

// DisplayEditorFile(file, 1) on a text file: the page shows it as plain text and writes plain text
// back, with the line ends the file had.
TEST_F(TextEditorWindowTest, ARichPageSavesAPlainTextFileAsPlainText) {
    // The cases cover LF with a final line end, CRLF without one, and an empty file. Typing at the
    // start turns "first\r\nsecond" into "typedfirst\r\nsecond": the line ends stay and no final
    // one is added.
    const struct {
        const char* read;
        const char* written;
    } cases[] = {{"first\nsecond\n", "typedfirst\nsecond\n"},
                 {"first\r\nsecond", "typedfirst\r\nsecond"},
                 {"", "typed"}};
    for (const auto& c : cases) {
        const std::string fileName = Path("notes.txt");
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before AddPage reads it.
        std::ofstream(fileName, std::ios::binary | std::ios::trunc) << c.read;
        Editor->AddPage(fileName, true);
        auto* edit = qobject_cast<QTextEdit*>(Editor->FPage->Editor().Widget());
        edit->moveCursor(QTextCursor::Start);
        edit->insertPlainText("typed");
        EXPECT_TRUE(Editor->DoSaveFile());
        EXPECT_EQ(FileText(fileName), c.written) << "read " << c.read;
        EXPECT_TRUE(Editor->doclosefile());
    }
}

TEST_F(TextEditorWindowTest, AFailedSaveKeepsTheMarkAndThePage) {
    // The folder does not exist, so the save requested by Yes cannot create the file. Closing then
    // has to give up, or the typed text would be lost.
    TypedPage("missing folder/page.rtf", true);
    Env->Answers = {TAnswer::Yes};
    EXPECT_FALSE(Editor->doclosefile());
    EXPECT_EQ(Env->Errors.size(), 1u);
    EXPECT_EQ(Editor->PageCount(), 1);
    EXPECT_TRUE(Editor->FPage->Editor().Modified());
}

TEST_F(TextEditorWindowTest, AScriptPageWritesBackTheEncodingAndLineEndsItRead) {
    const std::string fileName = Path("model.txt");
    // The file holds é as the single byte E9. The editor shows it as one character, C3 A9 in
    // UTF-8, and saving must give E9 again. The final line end is not shown as an empty line but
    // is still written back.
    std::ofstream(fileName, std::ios::binary) << "Trace([caf\xE9])\r\nStop\r\n";
    Editor->AddPage(fileName, false);
    EXPECT_EQ(ScriptEdit().toPlainText(),
              QString::fromUtf8("Trace([caf\xC3\xA9])\nStop"));
    EXPECT_TRUE(Editor->DoSaveFile());
    EXPECT_EQ(FileText(fileName), "Trace([caf\xE9])\r\nStop\r\n");
}

TEST_F(TextEditorWindowTest, AScriptPageColoursTheCodeItLoaded) {
    const std::string fileName = Path("coloured.txt");
    std::ofstream(fileName, std::ios::binary) << "x(7, [t]) {note}\r\n";
    Editor->AddPage(fileName, false);
    // Positions count from 0 in "x(7, [t]) {note}": 2 is the digit, 6 the t inside the brackets,
    // and 10 the opening brace.
    const std::pair<int, TColorSlot> cases[] = {{2, kSlotNumber}, {6, kSlotString}, {10, kSlotComment}};
    for (const auto& [position, slot] : cases)
        EXPECT_EQ(ScriptEdit().SlotAtPosition(position), slot) << position;
    EXPECT_FALSE(Editor->FPage->Editor().Modified());
}

TEST_F(TextEditorWindowTest, APagePrintsWithItsFileNameAsTitle) {
    TypedPage("report.txt");
    const std::string pdf = Path("printed.pdf");
    std::string title;
    // Stands in for the print dialog: it reads the title already set on the printer, redirects the
    // output to a PDF file, and returns true so that printing goes ahead.
    Editor->Dialogs().Print = [&](QPrinter& printer) {
        title = printer.docName().toStdString();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    Editor->fileprint();
    EXPECT_EQ(title, Path("report.txt"));
    EXPECT_TRUE(FileText(pdf).starts_with("%PDF"));
}

TEST_F(TextEditorWindowTest, CommandsWithoutAPageSayThereIsNone) {
    EXPECT_FALSE(Editor->DoSaveFile());
    EXPECT_FALSE(Editor->doclosefile());
    EXPECT_EQ(Env->Informations, (std::vector<std::string>{"There is no page open.", "There is no page open."}));
    // With no pages there is nothing to refuse, so closing all succeeds where saving or closing a
    // single page returns false.
    EXPECT_TRUE(Editor->docloseall());
}

} // namespace
} // namespace kq
