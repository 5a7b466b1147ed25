/*
 * Checks that the controls of a Qt window take their captions and hints from a language catalogue
 * through the numbers set on them as tags or help contexts. The fixture builds a form with
 * built-in English texts; each test writes a catalogue file, loads it and then either translates
 * the form directly or lets a window be translated as it shows. The loaded catalogue belongs to
 * the process and not to the form, so it has to be loaded before a translation runs and is emptied
 * after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

#include "kernel/base/lang_texts.h"
#include "platform/window_translation.h"
#include "tests/offscreen_application.h"

namespace kq {
namespace {

// A small window with one control of each kind the translation knows, numbered as a window builder
// numbers them, and a catalogue written by the test.
class WindowTranslationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OffscreenApplication(); }
    // A control's hint has the number after its caption: 530 is the button's text and 531 its tool
    // tip, 512 the menu item's text and 513 its status tip. A control added here needs a number
    // that leaves those of its neighbours free.
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Window.setWindowTitle("Window");
        SetHelpContext(Window, 500);
        auto* layout = new QVBoxLayout(&Window);
        auto* bar = new QMenuBar(&Window);
        Menu = bar->addMenu("&File");
        SetHelpContext(*Menu->menuAction(), 510);
        Open = Menu->addAction("&Open");
        Open->setStatusTip("Opens a file");
        SetHelpContext(*Open, 512);
        Separator = Menu->addSeparator();
        SetHelpContext(*Separator, 514);
        // Carries both a tag and a help context to tell which one counts: the text at 520 has to
        // win, and the one at 700 must not appear.
        Label = new QLabel("Label");
        SetTag(*Label, 520);
        SetHelpContext(*Label, 700);
        Tool = new QToolButton;
        Tool->setToolTip("Tool hint");
        SetTag(*Tool, 522);
        Button = new QPushButton("Button");
        Button->setToolTip("Button hint");
        SetHelpContext(*Button, 530);
        Check = new QCheckBox("Check");
        SetHelpContext(*Check, 532);
        Group = new QGroupBox("Group");
        SetHelpContext(*Group, 534);
        Edit = new QLineEdit("typed");
        SetHelpContext(*Edit, 536);
        // Has no number at all, while Missing has one, 600, that the catalogue does not list; both
        // have to keep their built-in text.
        Untranslated = new QPushButton("Unnumbered");
        Missing = new QPushButton("Missing");
        SetHelpContext(*Missing, 600);
        Empty = new QPushButton;
        SetHelpContext(*Empty, 540);
        Tabs = new QTabWidget;
        Page = new QWidget;
        Tabs->addTab(Page, "Page");
        SetHelpContext(*Page, 542);
        Bar = new QTabBar;
        Bar->addTab("First");
        Bar->addTab("Second");
        SetHelpContext(*Bar, 560);
        for (QWidget* widget : std::initializer_list<QWidget*>{Label, Tool, Button, Check, Group, Edit, Untranslated,
                                                               Missing, Empty, Tabs, Bar})
            layout->addWidget(widget);
        // A child of the window outside its layout; TranslateForm is handed only the window and
        // still has to reach it.
        Dialog = new QFileDialog(&Window);
        Dialog->setOption(QFileDialog::DontUseNativeDialog);
        SetHelpContext(*Dialog, 550);
    }
    // An empty catalogue drops the texts of the finished test, which would otherwise carry over
    // into the next one.
    void TearDown() override { LoadCatalogue(""); }
    void LoadCatalogue(const std::string& lines) {
        const std::string path = Folder.filePath("test.lang").toStdString();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader reads it.
        std::ofstream(path) << lines;
        ASSERT_TRUE(LoadLanguageCatalogue(path));
    }

    QTemporaryDir Folder;
    // Owns the controls below through Qt's parent links; the raw pointers only refer to them and
    // must not be deleted.
    QWidget Window;
    QMenu* Menu = nullptr;
    QAction *Open = nullptr, *Separator = nullptr;
    QLabel* Label = nullptr;
    QToolButton* Tool = nullptr;
    QPushButton *Button = nullptr, *Untranslated = nullptr, *Missing = nullptr, *Empty = nullptr;
    QCheckBox* Check = nullptr;
    QGroupBox* Group = nullptr;
    QLineEdit* Edit = nullptr;
    QTabWidget* Tabs = nullptr;
    QWidget* Page = nullptr;
    QTabBar* Bar = nullptr;
    QFileDialog* Dialog = nullptr;
};

// One text per line, as number, tab, text. The entries at 514, 536, 540 and 700 are there to be
// ignored: they belong to a separator, an edit field, a button without text and the label's help
// context.
const char* const kCatalogue = "500\tFenster\n510\t&Datei\n512\t&Öffnen\n513\tÖffnet eine Datei\n514\t-x-\n"
                               "520\tBeschriftung\n522\tWerkzeug\n530\tKnopf\n531\tKnopfhinweis\n532\tHaken\n"
                               "534\tGruppe\n536\tnicht\n540\tleer\n542\tSeite\n550\tDatei wählen\n"
                               "551\tBilder|*.png;*.bmp|Alle|*.*\n560\tErste\n562\tZweite\n700\tnie\n";

TEST_F(WindowTranslationTest, EveryKindOfControlTakesItsTextsFromItsNumbers) {
    LoadCatalogue(kCatalogue);
    TranslateForm(&Window);
    struct TCase {
        const char* What;
        QString Got;
        QString Expected;
    };
    // Got is read while the table is built, so the table has to come after TranslateForm. The tabs
    // of a bar count in steps of two from its number: 560 for the first, 562 for the second. The
    // dialog's filter comes from 551, where "Alle|*.*" turns into "Alle (*)".
    const TCase cases[] = {
        {"window title", Window.windowTitle(), "Fenster"},
        {"menu title", Menu->title(), "&Datei"},
        {"menu item", Open->text(), "&Öffnen"},
        {"menu item hint", Open->statusTip(), "Öffnet eine Datei"},
        {"separator", Separator->text(), ""},
        {"label from its tag, not its help context", Label->text(), "Beschriftung"},
        {"tool button hint from its tag", Tool->toolTip(), "Werkzeug"},
        {"button", Button->text(), "Knopf"},
        {"button hint", Button->toolTip(), "Knopfhinweis"},
        {"check box", Check->text(), "Haken"},
        {"group title", Group->title(), "Gruppe"},
        {"single-line edit keeps its text", Edit->text(), "typed"},
        {"control without a number", Untranslated->text(), "Unnumbered"},
        {"text the catalogue lacks", Missing->text(), "Missing"},
        {"control without text stays empty", Empty->text(), ""},
        {"tab page", Tabs->tabText(0), "Seite"},
        {"first tab of a tab bar", Bar->tabText(0), "Erste"},
        {"next tab of a tab bar", Bar->tabText(1), "Zweite"},
        {"file dialog title", Dialog->windowTitle(), "Datei wählen"},
        {"file dialog filter", Dialog->nameFilters().join(";;"), "Bilder (*.png *.bmp);;Alle (*)"},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.What;
}

// Windows made after the call take their texts when they first show; a later caption stays.
TEST_F(WindowTranslationTest, EveryWindowIsTranslatedWhenItFirstShows) {
    LoadCatalogue(kCatalogue);
    TranslateWindowsWhenTheyOpen();
    // The second call has to be harmless: the expectations below are those of a single call.
    TranslateWindowsWhenTheyOpen();
    QWidget other;
    other.setWindowTitle("Other");
    SetHelpContext(other, 500);
    auto* button = new QPushButton("Button", &other);
    SetHelpContext(*button, 530);
    EXPECT_EQ(other.windowTitle(), "Other");
    other.show();
    EXPECT_EQ(other.windowTitle(), "Fenster");
    EXPECT_EQ(button->text(), "Knopf");
    // The second show must not translate again, or "Changed" would turn back into "Fenster".
    other.hide();
    other.setWindowTitle("Changed");
    other.show();
    EXPECT_EQ(other.windowTitle(), "Changed");
    // A window its maker translated keeps the caption it set before it shows.
    QWidget made;
    // The catalogue has "Fenster" at 500, so a translation on the first show would be seen as a
    // lost "Own".
    SetHelpContext(made, 500);
    TranslateForm(&made);
    made.setWindowTitle("Own");
    made.show();
    EXPECT_EQ(made.windowTitle(), "Own");
}

// A menu is a window of its own when it opens; it was translated with its form, so an item text
// the form sets afterwards (a menu that names the current document as it opens) stays.
TEST_F(WindowTranslationTest, AMenuOfATranslatedFormKeepsTheTextsSetBeforeItFirstOpens) {
    LoadCatalogue(kCatalogue);
    TranslateWindowsWhenTheyOpen();
    TranslateForm(&Window);
    // Makes sure that the item really was translated before its text is replaced; otherwise the
    // last check would prove little.
    EXPECT_EQ(Open->text().toStdString(), "&Öffnen");
    Open->setText("Open Orders.gui");
    // popup returns at once, unlike exec, so the text can be read while the menu is open.
    Menu->popup(QPoint(0, 0));
    EXPECT_EQ(Open->text().toStdString(), "Open Orders.gui");
    Menu->hide();
}

TEST_F(WindowTranslationTest, NothingChangesWithoutTextsOrWindow) {
    LoadCatalogue("");
    TranslateForm(&Window);
    // A null window has to be accepted and ignored.
    TranslateForm(nullptr);
    EXPECT_EQ(Window.windowTitle(), "Window");
    EXPECT_EQ(Button->text(), "Button");
    EXPECT_EQ(Label->text(), "Label");
}

// A long caption that the catalogue lacks is kept whole.
TEST_F(WindowTranslationTest, ALongTextTheCatalogueLacksIsKeptWhole) {
    const QString text(2000, 'x');
    // Missing has the number 600, which the catalogue lacks, so its own text has to come through
    // the lookup with all 2000 characters.
    Missing->setText(text);
    LoadCatalogue(kCatalogue);
    TranslateForm(&Window);
    EXPECT_EQ(Missing->text(), text);
}

} // namespace
} // namespace kq
