// The wizard window on Qt's off-screen platform: the buttons drive the model, the lists and the
// preview show it; messages are answered by scripted prompts.

#include "importers/cadimport_window/cad_import_wizard_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "tests/importers/dxf_test_support.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq::cadimport {
namespace {

class AnsweringPrompts : public TWizardPrompts {
public:
    void ShowError(const std::string& text) override { Messages.push_back(text); }
    void ShowInformation(const std::string& text) override { Messages.push_back(text); }
    bool AskYesNo(const std::string&) override { return true; }
    int ChooseUnit(const std::string&, const std::vector<std::string>&, int preselected) override { return preselected; }
    int ChooseRoutine(const std::vector<std::pair<std::string, std::string>>&) override { return 0; }
    std::vector<std::string> Messages;
};

class WizardWindowTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SetTraceSink([this](const std::string& text, bool isError) { (isError ? errors : lines).push_back(text); });
        SetDllObject(KQ_KELVACAD_PATH);
        std::filesystem::create_directories(folder.Path / "CAD" / "Import Scripts");
        folder.Write("CAD/Import Scripts/plan.cis", "{Walls}\n{{layer:L1}}\n{walls}\ntrace([wall <layer name>])\n");
        const std::vector<std::pair<std::string, std::string>> entities = {
            {"0", "LINE"}, {"8", "L1"}, {"10", "10"}, {"20", "10"}, {"11", "90"}, {"21", "90"},
            {"0", "CIRCLE"}, {"8", "0"}, {"62", "1"}, {"10", "50"}, {"20", "50"}, {"40", "30"}};
        auto header = dxf::test::Extents("100", "100");
        header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "6"}});
        drawing = folder.Write("plan.dxf", dxf::test::Drawing(entities, header));
    }
    dxf::test::TempFolder folder;
    std::string drawing;
    AnsweringPrompts prompts;
    std::vector<std::string> lines;
};

TEST_F(WizardWindowTest, ThePagesLeadToTheImport) {
    TCadImpWizard window(prompts, folder.Path.string());
    window.show();
    EXPECT_EQ(window.windowTitle(), "CAD Import Wizard");
    EXPECT_FALSE(window.BackButton()->isEnabled());
    window.NextButton()->click();
    ASSERT_EQ(window.ScriptList()->topLevelItemCount(), 1);
    EXPECT_EQ(window.ScriptList()->topLevelItem(0)->text(1), "Walls");
    window.ScriptList()->topLevelItem(0)->setSelected(true);
    window.FileEdit()->setText(QString::fromStdString(drawing));
    window.NextButton()->click();
    ASSERT_EQ(window.ElementList()->topLevelItemCount(), 2);
    EXPECT_EQ(window.ElementList()->topLevelItem(1)->text(3), "walls");
    window.ElementList()->topLevelItem(0)->setSelected(true);
    window.AssignRoutine(); // layer "0" gets the only layer routine too
    EXPECT_EQ(window.ElementList()->topLevelItem(0)->text(3), "walls");
    window.NextButton()->click();
    EXPECT_EQ(window.SizeEdit()->text(), "100.0000");
    EXPECT_EQ(window.NextButton()->text().toStdString(), GetLangText(212));
    const QImage preview = window.Preview()->pixmap().toImage();
    ASSERT_FALSE(preview.isNull());
    // The red circle of radius 30 around the middle: its leftmost point lies on the middle row.
    int red = 0;
    for (int x = 0; x < preview.width(); ++x) red += preview.pixel(x, preview.height() / 2) == qRgb(255, 0, 0);
    EXPECT_GE(red, 2);
    window.grab().save((std::filesystem::path(KQ_SCREENSHOT_DIR) / "cad_import_wizard_settings.png").string().c_str());
    window.UnitList()->setCurrentIndex(0);
    window.UnitList()->activated(0);
    EXPECT_EQ(window.SizeEdit()->text(), "100000.0000");
    window.NextButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(lines, (std::vector<std::string>{"wall 0", "wall L1"}));
    EXPECT_TRUE(prompts.Messages.empty());
}

// A piece refused for a drawing text leaves the rest imported: the wizard says what it left out and
// closes, as after any run.
TEST_F(WizardWindowTest, AnImportThatLeftAPieceOutClosesTheWizard) {
    std::string text = dxf::test::Drawing({{"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "0"}, {"11", "9"}, {"21", "9"}},
                                          dxf::test::Extents("100", "100"));
    for (std::size_t at = text.find("\r\nL1\r\n"); at != std::string::npos; at = text.find("\r\nL1\r\n", at))
        text.replace(at, 6, "\r\nL]1\r\n");
    TCadImpWizard window(prompts, folder.Path.string());
    window.show();
    window.NextButton()->click();
    window.ScriptList()->topLevelItem(0)->setSelected(true);
    window.FileEdit()->setText(QString::fromStdString(folder.Write("refused.dxf", text)));
    window.NextButton()->click();
    ASSERT_EQ(window.ElementList()->topLevelItemCount(), 2);
    window.ElementList()->selectAll();
    window.AssignRoutine();
    window.NextButton()->click();
    ASSERT_EQ(window.Model().Page(), 3);
    window.NextButton()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(lines, std::vector<std::string>{"wall 0"});
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_NE(prompts.Messages[0].find("L1 " + GetLangText(8565) + " L]1: <layer name>"), std::string::npos)
        << prompts.Messages[0];
}

TEST_F(WizardWindowTest, BackgroundChoicesAreEnabledWithTheBox) {
    TCadImpWizard window(prompts, folder.Path.string());
    QCheckBox* box = window.BackgroundBox();
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(window.findChildren<QCheckBox*>().size(), 3);
    for (QCheckBox* check : window.findChildren<QCheckBox*>()) {
        if (check != box) {
            EXPECT_FALSE(check->isEnabled());
        }
    }
    box->setChecked(true);
    for (QCheckBox* check : window.findChildren<QCheckBox*>()) EXPECT_TRUE(check->isEnabled());
}

// Made while a test catalogue is loaded, the wizard takes its captions from it; what the catalogue
// lacks keeps its English text.
TEST_F(WizardWindowTest, TheWizardIsTranslatedWhenItIsMade) {
    folder.Write("test.lang", "8500\tCAD-Import-Assistent\n8501\t<< &Zurück\n8509\tBild als Hintergrund\n"
                              "8512\tBildvorschau\n8513\tZeichnung wählen:\n8529\tWillkommen!\n");
    ASSERT_TRUE(LoadLanguageCatalogue((folder.Path / "test.lang").string()));
    TCadImpWizard window(prompts, folder.Path.string());
    LoadLanguageModule(kDefaultLanguage);
    EXPECT_EQ(window.windowTitle(), "CAD-Import-Assistent");
    EXPECT_EQ(window.BackButton()->text(), "<< &Zurück");
    EXPECT_EQ(window.BackgroundBox()->text(), "Bild als Hintergrund");
    EXPECT_EQ(window.Preview()->parentWidget()->property("title").toString(), "Bildvorschau");
    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Zeichnung wählen:"));
    EXPECT_TRUE(labels.contains("Willkommen!"));
    EXPECT_TRUE(labels.contains("Select CAD Import Script"));
}

// The wizard stands in the middle of the screen, not over the window that was active: centred
// over a main window that is a strip across the top of the screen, it stood above the screen's edge.
TEST_F(WizardWindowTest, TheWizardIsCentredOnTheScreen) {
    QWidget main;
    main.setGeometry(2, 40, 1280, 58);
    main.show();
    TCadImpWizard window(prompts, folder.Path.string(), &main);
    window.show();
    QApplication::processEvents();
    // Centred as the window was made, before the window system framed it: off by the frame at most.
    const QPoint off = window.frameGeometry().center() - window.screen()->availableGeometry().center();
    EXPECT_LE(off.manhattanLength(), 8) << off.x() << ", " << off.y();
}

// The name that Browse offers, and the folder it opens in: the file named in the edit, else
// "Media/CAD" under the program folder, else the work folder; never a name of a file that is not
// there (the missing folder "CAD").
TEST_F(WizardWindowTest, BrowseOffersARealFileOrNoName) {
    struct TCase {
        const char* Name;
        bool MediaFolder;
        bool DrawingNamed;
        QString Folder, FileName;
    };
    const QString media = QString::fromStdString((folder.Path / "Media" / "CAD").string());
    const QString plan = QFileInfo(QString::fromStdString(drawing)).absolutePath();
    const TCase cases[] = {
        {"nothing named, no media folder", false, false, QDir::currentPath(), ""},
        {"nothing named, a media folder", true, false, media, ""},
        {"a drawing named", true, true, plan, "plan.dxf"},
    };
    for (const TCase& browse : cases) {
        if (browse.MediaFolder) std::filesystem::create_directories(folder.Path / "Media" / "CAD");
        TCadImpWizard window(prompts, folder.Path.string());
        window.show();
        window.NextButton()->click();
        window.FileEdit()->setText(browse.DrawingNamed ? QString::fromStdString(drawing) : QString());
        QString shownFolder, shownName;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            shownFolder = dialog->directory().absolutePath();
            shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject();
        });
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == "B&rowse...") button->click();
        EXPECT_EQ(shownFolder.toStdString(), browse.Folder.toStdString()) << browse.Name;
        EXPECT_EQ(shownName.toStdString(), browse.FileName.toStdString()) << browse.Name;
    }
}

// Qt's event loop behind ProcessMessages and behind the status window's show, as in kq: a press
// that waits in the queue arrives while a step of the wizard runs.
class TProcessingEnvironment : public HeadlessEnvironmentServices {
public:
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void ShowStatusForm(bool) override { QCoreApplication::processEvents(); }
};

// A Cancel that arrives while a step runs waits for the step, which ends whole: after the load of the
// drawing the wizard closes with Cancel; after the import (whose script handles the pending messages)
// it closes with OK, since the model has been made.
TEST_F(WizardWindowTest, ACancelWhileAStepRunsWaitsForIt) {
    folder.Write("CAD/Import Scripts/plan.cis",
                 "{Walls}\n{{layer:regex:.}}\n{walls}\nDo(ProcessMessages, trace([wall <layer name>]))\n");
    auto previous = InstallEnvironmentServices(std::make_unique<TProcessingEnvironment>());
    for (const int page : {1, 3}) {
        lines.clear();
        TCadImpWizard window(prompts, folder.Path.string());
        window.show();
        window.NextButton()->click();
        window.ScriptList()->topLevelItem(0)->setSelected(true);
        window.FileEdit()->setText(QString::fromStdString(drawing));
        if (page == 3) {
            window.NextButton()->click();
            window.NextButton()->click();
        }
        ASSERT_EQ(window.Model().Page(), page);
        QTimer::singleShot(0, &window, [&window] { window.reject(); });
        window.NextButton()->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.isVisible()) << page;
        if (page == 1) {
            EXPECT_EQ(window.result(), QDialog::Rejected);
            EXPECT_EQ(window.Model().Drawing(), nullptr);
        } else {
            EXPECT_EQ(window.result(), QDialog::Accepted);
            EXPECT_EQ(lines, (std::vector<std::string>{"wall 0", "wall L1"}));
        }
    }
    InstallEnvironmentServices(std::move(previous));
}

// A window that counts its paint events.
class TPaintCounter : public QWidget {
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
};

// While the wizard is open modally, the windows behind it (the 2D view among them) still get their
// paint events: a window asked to repaint paints before the wizard closes.
TEST_F(WizardWindowTest, WindowsBehindTheOpenWizardStillPaint) {
    TPaintCounter behind;
    behind.resize(100, 100);
    behind.show();
    QCoreApplication::processEvents();
    const int before = behind.Paints;
    TCadImpWizard window(prompts, folder.Path.string());
    int whileOpen = -1, polls = 0;
    // The wizard's own event loop runs: the repaint arrives within a bounded number of its turns.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (behind.Paints == before && ++polls < 500) return;
        whileOpen = behind.Paints;
        window.reject();
    });
    QTimer::singleShot(0, &window, [&] {
        behind.update();
        poll.start();
    });
    window.exec();
    EXPECT_GT(whileOpen, before);
}

} // namespace
} // namespace kq::cadimport

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
