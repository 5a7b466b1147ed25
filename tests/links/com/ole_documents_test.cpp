// Document windows by name: what InsertDocument and DeleteDocument do to them, and what they show.
// Each window is saved as a picture in the build folder for a person to look at.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBrowser>

#include "tests/links/com/com_test_main.h"

namespace kq::links {
namespace {

class OleDocumentTest : public ComScriptTest {
protected:
    void SetUp() override {
        ComScriptTest::SetUp();
        QDir().mkpath(folder);
        QDir().mkpath(QStringLiteral(KQ_SHOTS_DIR));
        WriteText();
        WritePicture();
        WritePdf();
    }

    std::string File(const char* name) const { return (folder + QLatin1Char('/') + QLatin1String(name)).toStdString(); }
    TOleDocuments& documents() { return static_cast<TComOle&>(live->Ole()).Documents(); }
    QWidget& Window(const std::string& name) { return *documents().DocumentWindow(documents().FindOleDocument(name)); }
    long double Insert(const std::string& name, const char* file, const char* asLink = nullptr) {
        return Run("InsertDocument([" + name + "],[" + File(file) + "]" + (asLink ? std::string(",") + asLink : "") + ")").Number;
    }
    void Shoot(QWidget& window, const char* name) {
        window.grab().save(QStringLiteral(KQ_SHOTS_DIR "/") + QLatin1String(name));
    }

    const QString folder = QStringLiteral(KQ_SHOTS_DIR "/files");

private:
    void WriteText() {
        QFile file(folder + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Order list\nline two of the notes\n");
    }
    void WritePicture() {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QPainter painter(&image);
        painter.fillRect(20, 20, 40, 40, Qt::yellow);
        painter.end();
        ASSERT_TRUE(image.save(folder + QStringLiteral("/picture.png")));
    }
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
    EXPECT_GT(page->pixmap().width(), 400) << "a rendered page, not an icon";
    Shoot(Window("Report"), "document_pdf.png");
    EXPECT_THAT(TakeErrors(), ::testing::IsEmpty());
}

TEST_F(OleDocumentTest, ASecondInsertUnderOneNameReusesTheWindow) {
    EXPECT_EQ(Insert("Doc", "notes.txt"), 1);
    QWidget* first = &Window("Doc");
    EXPECT_EQ(Insert("Doc", "picture.png"), 1);
    EXPECT_EQ(&Window("Doc"), first);
    EXPECT_EQ(documents().FindOleDocument("Doc"), 1);
    EXPECT_EQ(documents().DocumentWindow(2), nullptr);
    EXPECT_EQ(first->windowTitle().toStdString(), "Doc - " + File("notes.txt")) << "the first caption stays";
    EXPECT_EQ(first->findChild<QTextBrowser*>(), nullptr) << "the text gave way to the picture";
    Shoot(*first, "document_second_insert.png");
    EXPECT_EQ(Insert("doc", "notes.txt"), 1) << "names are compared exactly";
    EXPECT_EQ(documents().FindOleDocument("doc"), 2);
}

TEST_F(OleDocumentTest, ALinkShowsTheIconAtTheTop) {
    EXPECT_EQ(Insert("Linked", "report.pdf", "1"), 1);
    const auto* icon = Window("Linked").findChild<QLabel*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(100, 100));
    EXPECT_EQ(icon->geometry().top(), 0);
    Shoot(Window("Linked"), "document_link.png");
}

TEST_F(OleDocumentTest, DeleteAndFailures) {
    EXPECT_EQ(Run("DeleteDocument([Never])").Number, 0);
    EXPECT_EQ(Insert("Gone", "no such file.txt"), 0);
    EXPECT_EQ(documents().FindOleDocument("Gone"), 1) << "the window was made before the load failed";
    EXPECT_EQ(Insert("Doc", "notes.txt"), 1);
    Window("Doc").close();
    EXPECT_FALSE(Window("Doc").isVisible()) << "closing only hides";
    EXPECT_EQ(Insert("Doc", "picture.png"), 1);
    EXPECT_TRUE(Window("Doc").isVisible());
    EXPECT_EQ(Run("DeleteDocument([Doc])").Number, 1);
    EXPECT_EQ(documents().FindOleDocument("Doc"), 0);
    EXPECT_EQ(Run("DeleteDocument([Doc])").Number, 0);
}

} // namespace
} // namespace kq::links
