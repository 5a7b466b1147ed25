#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "environment/main/help_window.h"
#include "environment/results/fit_window.h"
#include "environment/script/interact_window.h"
#include "environment/script/script_editor.h"
#include "environment/script/script_overview.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/settings/preferences.h"
#include "platform/qt_text.h"
#include "platform/window_translation.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

class InteractWindowTest : public WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        auto answering = std::make_unique<AnsweringQtEnvironment>();
        Answering = answering.get();
        InstallEnvironmentServices(std::move(answering));
    }
    AnsweringQtEnvironment* Answering = nullptr;
};

TEST_F(InteractWindowTest, APageOrItsSelectionRunsAndShowsBothResults) {
    TformInteract console;
    console.Editor(0).setPlainText("5+5");
    console.ExecutePage();
    EXPECT_EQ(console.ValueField().text(), "10");
    console.Editor(0).setPlainText("Concat([a], [b]); 7 * 3");
    QTextCursor cursor = console.Editor(0).textCursor();
    cursor.setPosition(0);
    cursor.setPosition(16, QTextCursor::KeepAnchor);
    console.Editor(0).setTextCursor(cursor);
    console.ExecutePage();
    EXPECT_EQ(console.TextField().text(), "ab");
    // Each page keeps its own results.
    console.NewPage();
    EXPECT_EQ(console.Pages().tabText(1), "2");
    EXPECT_EQ(console.ValueField().text(), "");
    console.Pages().setCurrentIndex(0);
    EXPECT_EQ(console.TextField().text(), "ab");
}

// A page runs one statement: two of them run nothing and the window says why, in its own words;
// one statement with its ";" runs.
TEST_F(InteractWindowTest, APageRunsOneStatementAndSaysSoWhenItHoldsMore) {
    TformInteract console;
    console.Editor(0).setPlainText("5+5");
    console.ExecutePage();
    TakeErrors();
    for (const char* text : {"Trace([one]); Trace([two])", "6*7; {note} 1"}) {
        console.Editor(0).setPlainText(text);
        console.ExecutePage();
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(2918)}) << text;
        EXPECT_EQ(console.ValueField().text(), "10") << text;
    }
    console.Editor(0).setPlainText("6*7; {note}");
    console.ExecutePage();
    EXPECT_EQ(console.ValueField().text(), "42");
    EXPECT_TRUE(TakeErrors().empty());
}

// A call typed into a page with its brackets, as a modeller types it, runs as typed: the closing
// brackets step over the ones the editor inserted, and the error names the unknown word.
TEST_F(InteractWindowTest, ACallTypedWithItsBracketsRunsAsTyped) {
    const TRestoreOnExit<bool> autoBrackets(gPreferences.Editor.AutoBrackets, true);
    TformInteract console;
    TQ7ScriptEditor& editor = console.Editor(0);
    for (const QChar c : QStringLiteral("Att([capacity], queue)")) {
        QKeyEvent key(QEvent::KeyPress, c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - 'a') : c.unicode(),
                      Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &key);
    }
    EXPECT_EQ(editor.PlainText(), "Att([capacity], queue)");
    console.ExecutePage();
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Unknown function or variable \"queue\" in statement: Att(")) << errors[0];
}

// Each page is a coloured script editor whose context menu ends with Execute on F5.
TEST_F(InteractWindowTest, APageIsAScriptEditorThatExecutesFromItsMenu) {
    TformInteract console;
    console.NewPage();
    TQ7ScriptEditor& editor = console.Editor(1);
    editor.SetScriptText("6 * 7 {answer}");
    EXPECT_EQ(editor.SlotAtPosition(0), kSlotNumber);
    EXPECT_EQ(editor.SlotAtPosition(7), kSlotComment);
    const QList<QAction*> items = editor.ContextMenu()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    QAction* run = items.back();
    EXPECT_EQ(run->text(), "E&xecute");
    EXPECT_EQ(run->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(editor.actions().contains(run)) << "F5 reaches the page's editor";
    run->trigger();
    EXPECT_EQ(console.ValueField().text(), "42");
}

// F1 in a script editor and in the word overview opens the program's own help window on the word.
TEST_F(InteractWindowTest, F1OpensTheHelpWindowOnTheWord) {
    TformInteract console;
    console.NewPage();
    TQ7ScriptEditor& editor = console.Editor(1);
    editor.SetScriptText("Confirm([x])");
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&editor, &f1);
    EXPECT_TRUE(Env().Help().isVisible());
    EXPECT_TRUE(Env().Help().toPlainText().startsWith("Confirm")) << Env().Help().toPlainText().toStdString();
    Env().Help().hide();
    ScriptOverview().LoadWordList();
    ScriptOverview().FilterWords("Trace");
    ASSERT_GT(ScriptOverview().Words->count(), 0);
    ScriptOverview().Words->setCurrentRow(0);
    const QString word = QString::fromStdString(ScriptOverview().SelectedWord());
    ASSERT_TRUE(word.startsWith("Trace")) << word.toStdString();
    QApplication::sendEvent(&ScriptOverview(), &f1);
    EXPECT_TRUE(Env().Help().isVisible());
    EXPECT_TRUE(Env().Help().toPlainText().startsWith(word));
    ScriptOverview().hide();
    Env().Help().hide();
}

// Help while the word overview is the active window shows the word selected there, whatever the
// call names; elsewhere the call's topic.
TEST_F(InteractWindowTest, HelpFollowsTheOverviewsSelection) {
    ScriptOverview().LoadWordList();
    ScriptOverview().FilterWords("Trace");
    ASSERT_GT(ScriptOverview().Words->count(), 0);
    ScriptOverview().Words->setCurrentRow(0);
    const QString word = QString::fromStdString(ScriptOverview().SelectedWord());
    ScriptOverview().show();
    ScriptOverview().activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &ScriptOverview(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(QApplication::activeWindow(), &ScriptOverview());
    Run("Help([other.hlp], [Confirm])");
    EXPECT_TRUE(Env().Help().toPlainText().startsWith(word)) << Env().Help().toPlainText().toStdString();
    ScriptOverview().hide();
    Env().Help().hide();
    Run("Help([], [Confirm])");
    EXPECT_TRUE(Env().Help().toPlainText().startsWith("Confirm")) << Env().Help().toPlainText().toStdString();
    Env().Help().hide();
}

// A document goes to the desktop as a file address (an address given whole stays as it is), never
// through a shell. A text browser stands in for the desktop's viewer of file addresses.
TEST_F(InteractWindowTest, TheDesktopOpensDocumentsByTheirAddress) {
    const std::filesystem::path page = Folder / "page one.html";
    std::ofstream(page) << "<p>help</p>";
    QTextBrowser viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "setSource");
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(page.string()));
    QUrl anchored = file;
    anchored.setFragment("Intro");
    EXPECT_TRUE(Env().OpenDocument(page.string(), "", Folder.string()));
    EXPECT_EQ(viewer.source(), file);
    EXPECT_TRUE(Env().OpenDocument("page one.html", "", Folder.string())); // in the work folder given
    EXPECT_EQ(viewer.source(), file);
    EXPECT_TRUE(Env().OpenDocument(anchored.toString(QUrl::FullyEncoded).toStdString(), "", ""));
    EXPECT_EQ(viewer.source(), anchored);
    QDesktopServices::unsetUrlHandler("file");
}

// The Qt environment with the desktop's viewer noted instead of started; a viewer that does not open
// tells it when Opens is false.
class DocumentsNotedEnvironment : public AnsweringQtEnvironment {
public:
    void OpenInDesktopViewer(const std::string& address, std::function<void()> failed) override {
        Opened.push_back(address);
        if (!Opens) failed();
    }
    std::vector<std::string> Opened;
    bool Opens = true;
};

class HelpFileTest : public WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        auto noted = std::make_unique<DocumentsNotedEnvironment>();
        Noted = noted.get();
        InstallEnvironmentServices(std::move(noted));
        for (const char* name : {"page.html", "guide.pdf", "notes.txt", "my.hlp", "KQ HELP.HLP"})
            std::ofstream(Folder / name) << "help";
    }
    std::string PathOf(const std::string& name) const { return (Folder / name).string(); }
    std::string UrlOf(const std::string& name) const { return "file://" + PathOf(name); }
    DocumentsNotedEnvironment* Noted = nullptr;
};

// A help file opens in the desktop's viewer: an HTML page at the topic's anchor (at its start for
// INDEX), any other file as it is. A Windows help file and a missing file are named in an error box;
// no file, or the program's own help file, gives the program's help on the topic.
TEST_F(HelpFileTest, TheNamedFileOpensWhereTheDesktopCanShowIt) {
    const struct {
        std::string File, Topic;
        std::string Opened; // empty: nothing opened
        std::string Shown;  // the error box, if any
        bool ProgramHelp;
    } cases[] = {
        {PathOf("page.html"), "Intro", UrlOf("page.html") + "#Intro", "", false},
        {PathOf("page.html"), "INDEX", UrlOf("page.html"), "", false},
        {PathOf("page.html"), "Set Up", UrlOf("page.html") + "#Set%20Up", "", false},
        {PathOf("guide.pdf"), "Intro", UrlOf("guide.pdf"), "", false},
        {PathOf("notes.txt"), "INDEX", UrlOf("notes.txt"), "", false},
        {PathOf("my.hlp"), "Intro", "", GetLangText(6461) + " " + PathOf("my.hlp"), false},
        {PathOf("none.html"), "Intro", "", GetLangText(6460) + " " + PathOf("none.html"), false},
        {"", "Confirm", "", "", true},
        {PathOf("KQ HELP.HLP"), "Confirm", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File + " / " + c.Topic);
        Noted->Opened.clear();
        Noted->Shown.clear();
        Env().Help().hide();
        EXPECT_EQ(Run("Help([" + c.File + "], [" + c.Topic + "])"), 0);
        EXPECT_EQ(Noted->Opened,
                  c.Opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Opened});
        EXPECT_EQ(Noted->Shown,
                  c.Shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Shown});
        EXPECT_EQ(Env().Help().isVisible(), c.ProgramHelp);
        EXPECT_EQ(Env().Help().toPlainText().startsWith("Confirm"), c.ProgramHelp);
    }
    Env().Help().hide();
    Noted->Opens = false;
    Run("Help([" + PathOf("guide.pdf") + "], [INDEX])");
    EXPECT_EQ(Noted->Shown, std::vector<std::string>{GetLangText(6462) + " " + PathOf("guide.pdf")});
}

// The desktop's opener (xdg-open) that finds no viewer, or fails in it, ends with a failure code: the
// help file is named in the error box then, and not when the viewer opens it.
TEST_F(InteractWindowTest, AHelpViewerThatFailsIsTheErrorBox) {
    const std::filesystem::path bin = Folder / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(Folder / "notes.txt") << "help";
    const std::string path = (Folder / "notes.txt").string();
    const char* savedPath = std::getenv("PATH");
    const std::string kept = savedPath != nullptr ? savedPath : "";
    for (const int code : {3, 0}) {
        SCOPED_TRACE(code);
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit " << code << "\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin.string() + ":" + kept).c_str(), 1);
        Answering->Shown.clear();
        Run("Help([" + path + "], [INDEX])");
        QDeadlineTimer bound(10000);
        while (Answering->Shown.empty() && !bound.hasExpired() && (code != 0 || bound.remainingTime() > 8000))
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        setenv("PATH", kept.c_str(), 1);
        EXPECT_EQ(Answering->Shown, code == 0 ? std::vector<std::string>{}
                                              : std::vector<std::string>{GetLangText(6462) + " " + path});
    }
}

TEST_F(InteractWindowTest, PagesAreClosedAfterAskingButNeverTheLast) {
    TformInteract console;
    console.NewPage();
    Answering->Answer = TAnswer::No;
    console.DeletePage();
    EXPECT_EQ(console.Pages().count(), 2);
    Answering->Answer = TAnswer::Yes;
    console.DeletePage();
    EXPECT_EQ(console.Pages().count(), 1);
    console.DeletePage();
    EXPECT_EQ(console.Pages().count(), 1);
    Answering->Typed = "Tries";
    console.EditCaption();
    EXPECT_EQ(console.Pages().tabText(0), "Tries");
}

// New Page and Close Page answer their keys anywhere in the console; the active page's editor has
// the focus after every change of page.
TEST_F(InteractWindowTest, PageKeysWorkAnywhereAndThePagesEditorTakesTheFocus) {
    TformInteract console;
    console.show();
    QApplication::setActiveWindow(&console);
    EXPECT_TRUE(console.Editor(0).hasFocus());
    QTest::keyClick(&console.Editor(0), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(console.Pages().count(), 2);
    EXPECT_TRUE(console.Editor(1).hasFocus());
    EXPECT_TRUE(console.PopupMenu().actions()[1]->isEnabled());
    console.Pages().setCurrentIndex(0);
    EXPECT_TRUE(console.Editor(0).hasFocus());
    Answering->Answer = TAnswer::Yes;
    QTest::keyClick(&console.TextField(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(console.Pages().count(), 1);
    EXPECT_TRUE(console.Editor(0).hasFocus());
    EXPECT_FALSE(console.PopupMenu().actions()[1]->isEnabled()) << "the last page cannot be closed";
    console.TextField().setFocus();
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&console);
    EXPECT_TRUE(console.Editor(0).hasFocus()) << "activation";
}

// The name and the information text of the atom information window stand on the tooltip colour.
TEST(AtomInfoWindowTest, NameAndTextStandOnTheTooltipColour) {
    TformAtomInfo info;
    const QColor tooltip = QApplication::palette().color(QPalette::ToolTipBase);
    ASSERT_NE(tooltip, QApplication::palette().color(QPalette::Window)) << "a palette that tells them apart";
    EXPECT_TRUE(info.TopPanel().autoFillBackground());
    EXPECT_EQ(info.TopPanel().palette().color(QPalette::Window), tooltip);
    EXPECT_TRUE(info.TopPanel().isAncestorOf(&info.NameLabel()));
    EXPECT_EQ(info.InfoText().palette().color(QPalette::Base), tooltip);
    EXPECT_EQ(info.InfoText().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(AtomHelpKeywordTest, NamesOfTheLibraryFormOpenTheirKeyword) {
    const struct {
        const char* Name;
        const char* Keyword;
    } cases[] = {
        {"T023-Conveyor", "T023-Conveyor"},
        {"T023-x-Conveyor", "T023-Conveyor"},
        {"Conveyor", nullptr},
        {"T02-Conveyor", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> keyword = AtomHelpKeyword(c.Name);
        if (c.Keyword == nullptr)
            EXPECT_FALSE(keyword.has_value()) << c.Name;
        else
            EXPECT_EQ(keyword.value_or(""), c.Keyword) << c.Name;
    }
}

// A sample of 100 values spread evenly over 5.5 to 14.5, fitted.
TDistributionFit FittedSample() {
    TDistributionFit fit;
    fit.SetSampleCount(100);
    for (int i = 0; i < 100; ++i)
        fit.Samples[static_cast<std::size_t>(i)] = 10 + (i % 10) - 4.5;
    EXPECT_TRUE(fit.Execute(false));
    return fit;
}

// Moving through the ranking with the arrow keys draws each row's density, as clicking the row does.
TEST_F(InteractWindowTest, TheFittingWindowDrawsTheRowSelectedByTheKeyboard) {
    const TDistributionFit fit = FittedSample();
    TformFit window(fit);
    QTableWidget& ranking = window.Ranking();
    ranking.setCurrentCell(0, 0);
    const QImage first = window.Picture().pixmap().toImage();
    QTest::keyClick(&ranking, Qt::Key_Down);
    ASSERT_EQ(ranking.currentRow(), 1);
    EXPECT_NE(window.Picture().pixmap().toImage(), first);
    QTest::keyClick(&ranking, Qt::Key_Up);
    EXPECT_EQ(window.Picture().pixmap().toImage(), first);
}

// The ranking's header row stays in place while the wheel scrolls the ranking.
TEST_F(InteractWindowTest, TheFittingWindowsRankingKeepsItsHeaderInView) {
    TformFit window(FittedSample());
    window.show();
    QTableWidget& ranking = window.Ranking();
    ASSERT_EQ(ranking.rowCount(), 15);
    EXPECT_TRUE(ranking.horizontalHeader()->isVisible());
    for (int col = 1; col < 6; ++col)
        EXPECT_EQ(ranking.horizontalHeaderItem(col)->text(), Lang(2110 + col - 1)) << col;
    EXPECT_NE(ranking.item(0, 0), nullptr) << "the best candidate in the first row under the header";
    const QPoint centre = ranking.viewport()->rect().center();
    for (int step = 0; step < 5; ++step) {
        QWheelEvent wheel(centre, ranking.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ranking.viewport(), &wheel);
    }
    EXPECT_GT(ranking.verticalScrollBar()->value(), 0) << "the wheel scrolled the ranking";
    EXPECT_TRUE(ranking.horizontalHeader()->isVisible());
    EXPECT_LE(ranking.horizontalHeader()->geometry().bottom(), ranking.viewport()->geometry().top())
        << "the header stands above the rows";
}

TEST_F(InteractWindowTest, TheFittingWindowShowsTheRankingAndTheBestFit) {
    const TDistributionFit fit = FittedSample();
    TformFit window(fit);
    EXPECT_EQ(window.SyntaxField().text().toStdString(), fit.Syntax());
    ASSERT_NE(window.Ranking().item(0, 1), nullptr);
    EXPECT_FALSE(window.BestFitField().text().isEmpty());
    // The bars are drawn in teal on the panel colour.
    const QImage picture = window.Picture().pixmap().toImage();
    bool teal = false;
    for (int x = 60; x < picture.width() - 60 && !teal; ++x)
        teal = picture.pixelColor(x, picture.height() - 62) == QColor(0, 128, 128);
    EXPECT_TRUE(teal);
    window.SetDecimals(0);
    EXPECT_FALSE(window.SyntaxField().text().contains('.')) << window.SyntaxField().text().toStdString();
    // A tool window in the middle of the screen once shown, its caption from its help context.
    EXPECT_EQ(window.windowType(), Qt::Tool);
    window.show();
    EXPECT_EQ(window.size(), QSize(511, 450));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window.frameGeometry().center() - centre).manhattanLength(), 2);
    EXPECT_EQ(HelpContext(window), 2102);
    window.close();
}

bool RowHoldsColour(const QImage& picture, int y, int fromX, int toX, const QColor& colour) {
    for (int x = fromX; x <= toX; ++x)
        if (picture.pixelColor(x, y) == colour) return true;
    return false;
}

// The name of the density shown stands below the frame, its top at 50 pixels above the picture's
// foot; the bars' heights round a tie to the even pixel.
TEST_F(InteractWindowTest, TheFittingPictureKeepsItsTextBelowTheFrameAndRoundsBarsToEven) {
    TformFit fitted(FittedSample());
    const QImage picture = fitted.Picture().pixmap().toImage();
    const int foot = picture.height();
    const QColor panel(243, 244, 221);
    bool text = false;
    for (int y = foot - 50; y < foot - 35 && !text; ++y)
        for (int x = 60; x <= 200 && !text; ++x)
            text = picture.pixelColor(x, y) != panel;
    EXPECT_TRUE(text);
    for (int y = foot - 59; y < foot - 50; ++y) {
        for (int x = 60; x <= 200; ++x)
            ASSERT_EQ(picture.pixelColor(x, y), panel) << x << "," << y;
    }
    // Classes of 6, 3, 5 and 5 values over 0..4 (the largest value lies one past): the second bar is
    // 3 / 6 of 153 pixels, 76.5, drawn 76 high.
    TDistributionFit fit;
    const double values[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 1.1, 1.2, 1.3, 2.1,
                             2.2, 2.3, 2.4, 2.5, 3.1, 3.2, 3.3, 3.4, 3.5, 4};
    fit.SetSampleCount(20);
    std::copy(std::begin(values), std::end(values), fit.Samples.begin());
    ASSERT_TRUE(fit.Execute(false));
    ASSERT_EQ(fit.Bins, 4);
    TformFit window(fit);
    const QImage bars = window.Picture().pixmap().toImage();
    const QColor teal(0, 128, 128);
    EXPECT_TRUE(RowHoldsColour(bars, foot - 60 - 76, 141, 211, teal));
    EXPECT_FALSE(RowHoldsColour(bars, foot - 60 - 77, 141, 211, teal));
}

} // namespace
} // namespace kq

namespace kq {
namespace {

TEST_F(InteractWindowTest, SystemWindowBuiltinsReachTheQtWindows) {
    Run("DisplayInteractiveLanguage");
    EXPECT_TRUE(Env().Interact().isVisible());
    EXPECT_EQ(Run("WindowVisible(InteractiveLanguage)"), 1);
    Run("Size(InteractiveLanguage, 400, 300)");
    EXPECT_EQ(Run("WindowWidth(InteractiveLanguage)"), 400);
    Run("Close(InteractiveLanguage)");
    EXPECT_FALSE(Env().Interact().isVisible());
    EXPECT_EQ(Run("Close(Application)"), 1);
    Run("Help([], [Msg])");
    EXPECT_TRUE(Env().Help().isVisible());
    EXPECT_TRUE(Env().Help().toPlainText().contains("Msg"));
    EXPECT_TRUE(HelpPage("INDEX").contains("href=\"Confirm\""));
    Env().Help().hide();
    // The tracers and the word overview are found by their selectors too.
    for (const std::string window : {"Tracer", "ErrorTracer", "Q7Script"}) {
        Run("Display" + window);
        EXPECT_EQ(Run("WindowVisible(" + window + ")"), 1) << window;
        Run("Size(" + window + ", 420, 310)");
        EXPECT_EQ(Run("WindowWidth(" + window + ")"), 420) << window;
        Run("Close(" + window + ")");
        EXPECT_EQ(Run("WindowVisible(" + window + ")"), 0) << window;
    }
}

} // namespace
} // namespace kq
