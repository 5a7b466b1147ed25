// Document windows by name: what InsertDocument and DeleteDocument do to them, and what they show.
// Each window is saved as a picture in the build folder for a person to look at.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTextBrowser>

#include <memory>

#include "kernel/services/headless_settings_services.h"
#include "tests/links/com/com_test_main.h"

namespace kq::links {
namespace {

// Runs InsertDocument and DeleteDocument as script, then looks up the window under its document
// name and checks what it holds through its Qt child widgets. The fixture writes a text, a picture
// and a PDF file before a test runs, and the tests hand their paths to the script. The office
// fixture adds a fake converter at the front of PATH and reads back the arguments it logged. The
// files and the log lie in the build folder and outlive a test, and environment variables belong
// to the whole process, so setup clears leftovers and teardown puts the environment back.
class OleDocumentTest : public ComScriptTest {
protected:
    void SetUp() override {
        ComScriptTest::SetUp();
        // Creates the missing parent folders too and succeeds when the folder is already there. It
        // has to come before the three writers, which only open files and make no folders.
        QDir().mkpath(folder);
        QDir().mkpath(QStringLiteral(KQ_SHOTS_DIR));
        WriteText();
        WritePicture();
        WritePdf();
    }

    // The same string goes into the script call and is expected after the document name in the
    // window caption.
    std::string File(const char* name) const { return (folder + QLatin1Char('/') + QLatin1String(name)).toStdString(); }
    TOleDocuments& documents() { return static_cast<TComOle&>(live->Ole()).Documents(); }
    // Goes from name to number to window and dereferences the result, so the name must have a
    // window by then. For a name that may be absent, ask FindOleDocument, which gives 0.
    QWidget& Window(const std::string& name) { return *documents().DocumentWindow(documents().FindOleDocument(name)); }
    // Builds the call as script text: Insert("Linked", "report.pdf", "1") runs
    // InsertDocument([Linked],[<folder>/report.pdf],1). The brackets make the first two arguments
    // texts, while the link flag goes in bare as a number. A null asLink leaves the third argument
    // out altogether.
    long double Insert(const std::string& name, const char* file, const char* asLink = nullptr) {
        return Run("InsertDocument([" + name + "],[" + File(file) + "]" + (asLink ? std::string(",") + asLink : "") + ")").Number;
    }
    // Renders the widget itself instead of copying the screen, so other windows in front of it do
    // not show in the picture.
    void Shoot(QWidget& window, const char* name) {
        window.grab().save(QStringLiteral(KQ_SHOTS_DIR "/") + QLatin1String(name));
    }

    const QString folder = QStringLiteral(KQ_SHOTS_DIR "/files");

private:
    // Returns void because a failing ASSERT_ macro leaves its function with a plain return. The
    // second line of the text is what the text test searches for, so change both together.
    void WriteText() {
        QFile file(folder + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Order list\nline two of the notes\n");
    }
    // The size of 120 by 80 is read back from the label's pixmap, which shows that the picture is
    // displayed unscaled. The painter is ended before the save so that the yellow square is surely
    // in the image.
    void WritePicture() {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QPainter painter(&image);
        painter.fillRect(20, 20, 40, 40, Qt::yellow);
        painter.end();
        ASSERT_TRUE(image.save(folder + QStringLiteral("/picture.png")));
    }
    // At 72 dots per inch one drawing unit is one point, and with no page size set QPdfWriter uses
    // A4, about 595 units wide. The painter is declared after the writer and so is destroyed
    // first, which completes the PDF before the writer goes.
    void WritePdf() {
        QPdfWriter writer(folder + QStringLiteral("/report.pdf"));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 24));
        painter.drawText(60, 80, QStringLiteral("Report page one"));
        painter.fillRect(60, 120, 200, 40, Qt::red);
    }
};

TEST_F(OleDocumentTest, ShowsTextPicturesAndPdfPages) {
    EXPECT_EQ(Insert("Notes", "notes.txt"), 1);
    // findChild searches the whole widget tree below the window, so the test does not depend on
    // how deep the view is nested. The type found tells which kind of view was chosen:
    // QTextBrowser for text, QLabel for pictures and pages.
    const auto* text = Window("Notes").findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    EXPECT_THAT(text->toPlainText().toStdString(), ::testing::HasSubstr("line two of the notes"));
    EXPECT_EQ(Window("Notes").windowTitle().toStdString(), "Notes - " + File("notes.txt"));
    EXPECT_EQ(Window("Notes").size(), QSize(432, 331));
    Shoot(Window("Notes"), "document_text.png");

    EXPECT_EQ(Insert("Picture", "picture.png"), 1);
    const auto* picture = Window("Picture").findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(120, 80));
    Shoot(Window("Picture"), "document_picture.png");

    EXPECT_EQ(Insert("Report", "report.pdf"), 1);
    const auto* page = Window("Report").findChild<QLabel*>();
    ASSERT_NE(page, nullptr);
    // The icon of a linked document is 100 pixels wide, so a width above 400 can only come from a
    // drawn page.
    EXPECT_GT(page->pixmap().width(), 400) << "a rendered page, not an icon";
    Shoot(Window("Report"), "document_pdf.png");
    EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
}

TEST_F(OleDocumentTest, ASecondInsertUnderOneNameReusesTheWindow) {
    EXPECT_EQ(Insert("Doc", "notes.txt"), 1);
    // Keeps the address, because a new window under the same name would have the same number and
    // could pass unnoticed.
    QWidget* first = &Window("Doc");
    EXPECT_EQ(Insert("Doc", "picture.png"), 1);
    EXPECT_EQ(&Window("Doc"), first);
    EXPECT_EQ(documents().FindOleDocument("Doc"), 1);
    // Had the second insert taken a new number, it would have been 2.
    EXPECT_EQ(documents().DocumentWindow(2), nullptr);
    EXPECT_EQ(first->windowTitle().toStdString(), "Doc - " + File("notes.txt")) << "the first caption stays";
    EXPECT_EQ(first->findChild<QTextBrowser*>(), nullptr) << "the text gave way to the picture";
    Shoot(*first, "document_second_insert.png");
    // Only the case of the first letter differs from "Doc", yet the name gets number 2 and a
    // window of its own.
    EXPECT_EQ(Insert("doc", "notes.txt"), 1) << "names are compared exactly";
    EXPECT_EQ(documents().FindOleDocument("doc"), 2);
}

TEST_F(OleDocumentTest, ALinkShowsTheIconAtTheTop) {
    EXPECT_EQ(Insert("Linked", "report.pdf", "1"), 1);
    const auto* icon = Window("Linked").findChild<QLabel*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(100, 100));
    // The position is relative to the label's parent widget, not to the screen.
    EXPECT_EQ(icon->geometry().top(), 0);
    Shoot(Window("Linked"), "document_link.png");
}

TEST_F(OleDocumentTest, DeleteAndFailures) {
    EXPECT_EQ(Run("DeleteDocument([Never])").Number, 0);
    // The insert gives 0, but the name keeps number 1. A result of 0 therefore does not mean that
    // no window exists.
    EXPECT_EQ(Insert("Gone", "no such file.txt"), 0);
    EXPECT_EQ(documents().FindOleDocument("Gone"), 1) << "the window was made before the load failed";
    EXPECT_EQ(Insert("Doc", "notes.txt"), 1);
    // The name still leads to the window after this, which is what lets the next line ask for its
    // visibility and the next insert bring it back. Only DeleteDocument frees the name.
    Window("Doc").close();
    EXPECT_FALSE(Window("Doc").isVisible()) << "closing only hides";
    EXPECT_EQ(Insert("Doc", "picture.png"), 1);
    EXPECT_TRUE(Window("Doc").isVisible());
    EXPECT_EQ(Run("DeleteDocument([Doc])").Number, 1);
    EXPECT_EQ(documents().FindOleDocument("Doc"), 0);
    EXPECT_EQ(Run("DeleteDocument([Doc])").Number, 0);
}

// Office documents through an office suite. A fake one stands on the PATH in its place
// (fake_soffice.py): it writes a PDF of one page and notes the arguments it was given.
class OfficeDocumentTest : public OleDocumentTest {
protected:
    // The base setup comes first because it creates the folder that the bin folder and the log go
    // into.
    void SetUp() override {
        OleDocumentTest::SetUp();
        const QString bin = folder + QStringLiteral("/bin");
        // QFile::link does not replace an existing file, so a link left by an earlier test has to
        // go before the new one is made.
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        QFile::link(QStringLiteral(KQ_FAKE_SOFFICE), bin + QStringLiteral("/soffice"));
        // PATH is read before it is changed so that teardown can put back the exact bytes. The
        // fake's folder goes in front, where a search finds it before an installed soffice, and
        // the other programs stay reachable.
        Path_ = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ":" + Path_);
        QFile::remove(Log());
        qputenv("FAKE_SOFFICE_LOG", Log().toLocal8Bit());
    }
    void TearDown() override {
        // Later tests in the same process would otherwise still find the fake. FAKE_SOFFICE_MODE
        // is removed here although only one test sets it, which also covers a test that stopped
        // early.
        qputenv("PATH", Path_);
        qunsetenv("FAKE_SOFFICE_LOG");
        qunsetenv("FAKE_SOFFICE_MODE");
        OleDocumentTest::TearDown();
    }
    QString Log() const { return folder + QStringLiteral("/soffice.log"); }
    // The lines of the log: the converter's arguments.
    QStringList Logged() const {
        // A log that cannot be opened, as when the converter never ran, gives an empty list.
        // Skipping empty parts drops the empty piece after the last line break, so the last entry
        // is a real argument.
        QFile file(Log());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void WriteFile(const char* name) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not read by the fake office suite");
    }
    // The note of a window that shows no pages.
    QString Note(const std::string& name) {
        // Recognises the note by its word wrap. When no label wraps, the result is an empty
        // string, so a substring check fails with a readable message.
        for (const QLabel* label : Window(name).findChildren<QLabel*>())
            if (label->wordWrap()) return label->text();
        return {};
    }

private:
    QByteArray Path_;
};

TEST_F(OfficeDocumentTest, OfficeDocumentsShowAsThePagesTheOfficeSuiteMakes) {
    for (const char* name : {"sheet.ods", "letter.docx", "plan.odg", "figures.xls", "memo.rtf"}) {
        SCOPED_TRACE(name);
        WriteFile(name);
        // Cleared for each document, so that the lines of the round before cannot pass for this
        // round's arguments.
        QFile::remove(Log());
        EXPECT_EQ(Insert(name, name), 1);
        const auto* page = Window(name).findChild<QLabel*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pixmap().width(), 595) << "a rendered page, not an icon";
        const QStringList arguments = Logged();
        // The three options, the folder after --outdir and the input file make five. The assertion
        // comes first because the code below indexes into the list.
        ASSERT_GE(arguments.size(), 5);
        for (const char* option : {"--headless", "--convert-to", "--outdir"})
            EXPECT_TRUE(arguments.contains(QLatin1String(option))) << option;
        // A copy in a private folder of its own is converted, and the PDF lands there too.
        const QString outdir = arguments.at(arguments.indexOf(QStringLiteral("--outdir")) + 1);
        // For sheet.ods the input is <outdir>/document.ods: the base name is fixed and only the
        // suffix is carried over.
        EXPECT_EQ(arguments.last(), outdir + "/document." + QFileInfo(QLatin1String(name)).suffix());
        EXPECT_FALSE(outdir.startsWith(folder));
        EXPECT_FALSE(QFileInfo::exists(outdir)) << "the private folder is gone after the pages were drawn";
        // The source folder must not gain a file such as sheet.pdf beside sheet.ods.
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + QFileInfo(QLatin1String(name)).completeBaseName() + ".pdf"));
    }
    Shoot(Window("sheet.ods"), "document_office.png");
}

TEST_F(OfficeDocumentTest, WithoutAnOfficeSuiteTheWindowSaysWhatIsMissing) {
    WriteFile("sheet.ods");
    // Replaces PATH instead of extending it, so neither the fake nor an office suite installed on
    // the machine is found there. The insert still gives 1, since the window opens with a note in
    // place of pages.
    qputenv("PATH", (folder + QStringLiteral("/no-programs")).toLocal8Bit());
    EXPECT_EQ(Insert("Sheet", "sheet.ods"), 1);
    EXPECT_THAT(Note("Sheet").toStdString(), ::testing::HasSubstr("No office suite is installed"));
    EXPECT_THAT(Note("Sheet").toStdString(), ::testing::HasSubstr("LibreOffice"));
    Shoot(Window("Sheet"), "document_office_missing.png");
}

// Alive and not a zombie waiting for its parent.
bool ProcessRuns(qint64 pid) {
    // On Linux a process that is gone has no such file, so failing to open it means that it does
    // not run.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray fields = stat.readAll();
    // The program name stands in parentheses and may itself contain spaces or parentheses, so the
    // fields are counted from the last closing one. In "812 (python3) S 1" it is at index 12, and
    // the state letter is two places on, at 14. Z marks a zombie: ended, but not yet collected by
    // its parent.
    const qsizetype close = fields.lastIndexOf(')');
    return close >= 0 && fields.mid(close + 2, 1) != "Z";
}

TEST_F(OfficeDocumentTest, AConverterThatFailsOrHangsIsStoppedAndNamed) {
    auto settings = std::make_unique<HeadlessSettingsServices>();
    // Written before the services are moved into place, since the pointer is empty afterwards. Two
    // seconds keep the hanging case short, and the expected note names the same number.
    settings->WriteValue("\\Internet", "Link Timeout", "2");
    auto previous = InstallSettingsServices(std::move(settings));
    WriteFile("sheet.ods");
    qputenv("FAKE_SOFFICE_MODE", "fail");
    EXPECT_EQ(Insert("Failed", "sheet.ods"), 1);
    EXPECT_THAT(Note("Failed").toStdString(), ::testing::HasSubstr("soffice ended with code 3."));

    qputenv("FAKE_SOFFICE_MODE", "hang");
    EXPECT_EQ(Insert("Hung", "sheet.ods"), 1);
    EXPECT_THAT(Note("Hung").toStdString(),
                ::testing::HasSubstr("soffice did not finish within the link time-out of 2 s and was stopped."));
    // A matching line looks like "child 4711". The prefix is six characters long, so mid(6) leaves
    // the process number.
    const QStringList children = Logged().filter(QStringLiteral("child "));
    ASSERT_EQ(children.size(), 1);
    EXPECT_FALSE(ProcessRuns(children.front().mid(6).toLongLong())) << "what the converter started was stopped too";
    // The services are global to the process, so the ones found at the start go back for the tests
    // that follow.
    InstallSettingsServices(std::move(previous));
}

} // namespace
} // namespace kq::links
