#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kernel/simulation/application.h"
#include "tests/environment/tool_bar_drag.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

class MainWindowTest : public WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        picture_ = (Folder / "pic.bmp").string();
        WritePicture(picture_);
    }

    static void WritePicture(const std::string& file) {
        // A 1 x 1 bitmap: file header, info header, one pixel padded to four bytes.
        const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                       1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }

    TformMain& Main() { return Env().Main(); }
    QMenu* MenuOf(const QString& title) {
        for (QAction* action : Main().menuBar()->actions())
            if (action->text() == title) return action->menu();
        return nullptr;
    }
    static QAction* ActionOf(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    std::string picture_;
};

TEST_F(MainWindowTest, ScriptBuiltMenusRunTheirItemCode) {
    Run("v := 0"); // the items count from 0, whatever an earlier test left in v
    Run("NewMenu([Menus])");
    EXPECT_EQ(Main().windowTitle(), "Menus");
    EXPECT_TRUE(Main().isVisible());
    Run("AddMenu([&File], [], [])");
    Run("AddMenu([&Count], [&File], [v := v + 1], [Ctrl+K])");
    Run("AddMenu([-], [&File], [])");
    Run("AddMenu([&Check], [&File], [v := 10 * MenuChecked])");
    Run("AddMenu([&Now], [], [v := 99])");
    QMenu* file = MenuOf("&File");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    QAction* count = ActionOf(*file, "&Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    count->trigger();
    count = ActionOf(*MenuOf("&File"), "&Count");
    count->trigger();
    EXPECT_EQ(Run("v"), 2);
    ActionOf(*MenuOf("&File"), "&Check")->trigger();
    EXPECT_EQ(Run("v"), 10);
    EXPECT_TRUE(ActionOf(*MenuOf("&File"), "&Check")->isChecked());
    Run("GrayMenu([&Count], 1)");
    EXPECT_FALSE(ActionOf(*MenuOf("&File"), "&Count")->isEnabled());
    Main().menuBar()->actions().last()->trigger(); // a top-level item without sub-items runs at once
    EXPECT_EQ(Run("v"), 99);
    Run("DeleteMenu([&File])");
    EXPECT_EQ(MenuOf("&File"), nullptr);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(MainWindowTest, SpeedBarsShowImagesSeparatorsAndHints) {
    Run("NewMenu([Bars])");
    Run("ShowButton(2, 0, [v := 7], [Seven], [" + picture_ + "])");
    Run("ShowButton(2, 3, [], [Later], [" + picture_ + "])");
    QToolBar* bar = Main().Bar().ToolBarOf(2);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(&Main()));
    Run("ShowSpeedBar(2, [&Tools])");
    bar = Main().Bar().ToolBarOf(2);
    EXPECT_TRUE(bar->isVisibleTo(&Main()));
    EXPECT_EQ(bar->windowTitle(), "Tools");
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_FALSE(bar->actions()[0]->icon().isNull());
    EXPECT_EQ(bar->actions()[0]->toolTip(), "Seven");
    EXPECT_TRUE(bar->actions()[1]->isSeparator());
    bar->actions()[0]->trigger();
    EXPECT_EQ(Run("v"), 7);
    Main().UpdateMainFormHeight();
    EXPECT_GE(Main().height(), bar->sizeHint().height());
    std::unique_ptr<QMenu> menu(Main().createPopupMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "&0 Tools");
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[0]->trigger();
    EXPECT_FALSE(Main().Bar().ToolBarOf(2)->isVisibleTo(&Main()));
}

// A button's picture is found as other files of scripts written on Windows are ("\" between folders,
// letters in another case); one that does not load, missing or damaged, adds no button and leaves no
// new speed bar.
TEST_F(MainWindowTest, ButtonPicturesAreFoundAsWrittenOnWindowsAndMustLoad) {
    std::filesystem::create_directories(Folder / "Icons");
    WritePicture((Folder / "Icons" / "Open.bmp").string());
    std::ofstream(Folder / "damaged.bmp", std::ios::binary) << "BM and no picture";
    const struct {
        std::string Picture;
        bool Added;
    } cases[] = {
        {Folder.string() + "\\icons\\OPEN.BMP", true},
        {(Folder / "missing.bmp").string(), false},
        {(Folder / "damaged.bmp").string(), false},
    };
    Run("NewMenu([Pictures])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Picture);
        Run("ShowButton(3, 0, [], [Open], [" + c.Picture + "])");
        QToolBar* bar = Main().Bar().ToolBarOf(3);
        ASSERT_EQ(bar != nullptr, c.Added);
        if (!c.Added) continue;
        ASSERT_EQ(bar->actions().size(), 1);
        EXPECT_FALSE(bar->actions()[0]->icon().pixmap(16, 16).isNull());
        Run("NewMenu([Pictures])");
    }
}

// A speed bar shown or hidden from the speed-bar menu re-fits a window at its fitted height (its
// height is its greatest); a window that is not keeps its height.
TEST_F(MainWindowTest, TheSpeedBarMenuRefitsAWindowAtItsFittedHeight) {
    Run("NewMenu([Bars])");
    Run("AddMenu([&File], [], [])");
    Run("ShowButton(4, 0, [], [Four], [" + picture_ + "])");
    Run("ShowSpeedBar(4, [Tools])");
    const int withBar = Main().height();
    Run("HideSpeedBar(4)");
    const int withoutBar = Main().height();
    ASSERT_LT(withoutBar, withBar);
    Run("ShowSpeedBar(4)");
    auto toggleFromMenu = [this] {
        const std::unique_ptr<QMenu> menu(Main().createPopupMenu());
        menu->actions()[0]->trigger();
    };
    toggleFromMenu();
    EXPECT_FALSE(Main().Bar().ToolBarOf(4)->isVisibleTo(&Main()));
    EXPECT_EQ(Main().height(), withoutBar) << "no empty band is left where the bar was";
    toggleFromMenu();
    EXPECT_EQ(Main().height(), withBar);
    Main().setMaximumHeight(withBar + 40); // no longer at its fitted height
    toggleFromMenu();
    EXPECT_EQ(Main().height(), withBar);
}

// A speed bar made takes a row of its own below the bars there are, as a band placed at the bottom
// of the bar area does. The window follows the rows as the modeller moves the bars (into one row,
// back to rows of their own, floated off): every docked bar whole, no empty band where a bar was.
TEST_F(MainWindowTest, SpeedBarsTakeRowsOfTheirOwnAndTheWindowFollowsTheRows) {
    Run("NewMenu([Bars])");
    Run("AddMenu([&File], [], [])");
    Run("ShowButton(4, 0, [], [Four], [" + picture_ + "])");
    Run("HideSpeedBar(4)");
    const int menuOnly = Main().height();
    Run("ShowSpeedBar(4, [Tools])");
    const int oneRow = Main().height();
    ASSERT_GT(oneRow, menuOnly);
    Run("ShowButton(5, 0, [], [Five], [" + picture_ + "])");
    Run("ShowSpeedBar(5, [More])");
    QToolBar* four = Main().Bar().ToolBarOf(4);
    QToolBar* five = Main().Bar().ToolBarOf(5);
    EXPECT_GT(five->y(), four->y());
    EXPECT_EQ(Main().height(), five->geometry().bottom() + 1) << "both rows show whole";
    const int twoRows = Main().height();
    auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    };

    Main().removeToolBarBreak(five); // where a drag into the row above puts it
    settle();
    EXPECT_EQ(five->y(), four->y());
    EXPECT_EQ(Main().height(), oneRow);
    Main().insertToolBarBreak(five); // and a drag below the other bar
    settle();
    EXPECT_EQ(Main().height(), twoRows);

    FloatToolBar(*five);
    settle();
    ASSERT_TRUE(five->isFloating());
    EXPECT_EQ(Main().height(), oneRow);
    FloatToolBar(*four);
    settle();
    EXPECT_EQ(Main().height(), menuOnly);
}

// Every item added with a shortcut text answers its shortcut in the main window: a top-level item
// too, whose code then runs with the item as the current one, as a drop-down item's does.
TEST_F(MainWindowTest, TopLevelItemsAnswerTheirShortcuts) {
    Run("v := 0");
    Run("NewMenu([Keys])");
    Run("AddMenu([Quit], [], [v := 1 + MenuChecked], [Ctrl+T])");
    Run("AddMenu([&Tools], [], [v := 5], [Ctrl+G])");
    Run("AddMenu([&Sort], [&Tools], [])");
    QApplication::setActiveWindow(&Main());
    QTest::keyClick(&Main(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Run("v"), 2);
    QTest::keyClick(&Main(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Run("v"), 5) << "an item with sub-items runs its code on its shortcut";
    Main().menuBar()->actions()[0]->trigger(); // a click on the menu bar's button
    EXPECT_EQ(Run("v"), 1) << "a button's code runs without a current item";
    Run("GrayMenu([Quit], 1)");
    Run("v := 0");
    QTest::keyClick(&Main(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Run("v"), 0);
    QApplication::setActiveWindow(nullptr);
    EXPECT_TRUE(TakeErrors().empty());
}

// Item, shortcut and button code may replace the whole bar: the old one stays until its click has
// returned, and the new one is built and answers at once.
TEST_F(MainWindowTest, CodeOfAnItemOrButtonMayMakeANewBar) {
    const std::string rebuild = "NewMenu([Second]), AddMenu([&Edit], [], []), AddMenu([&Again], [&Edit], [v := 5])";
    Run("NewMenu([First])");
    Run("AddMenu([&File], [], [])");
    Run("AddMenu([&Renew], [&File], [Do(" + rebuild + ")], [Ctrl+R])");
    Run("ShowButton(1, 0, [Do(" + rebuild + ", v := 8)], [Renew], [" + picture_ + "])");
    ActionOf(*MenuOf("&File"), "&Renew")->trigger();
    EXPECT_EQ(Main().windowTitle(), "Second");
    EXPECT_EQ(MenuOf("&File"), nullptr);
    ASSERT_NE(MenuOf("&Edit"), nullptr);
    ActionOf(*MenuOf("&Edit"), "&Again")->trigger();
    EXPECT_EQ(Run("v"), 5);
    QApplication::processEvents(); // the old bar goes once the event loop comes back
    Run("AddMenu([&Renew], [&Edit], [Do(" + rebuild + ")])");
    Run("ShowButton(1, 0, [Do(" + rebuild + ", v := 8)], [Renew], [" + picture_ + "])");
    Main().Bar().ToolBarOf(1)->actions()[0]->trigger();
    EXPECT_EQ(Run("v"), 8);
    ASSERT_NE(MenuOf("&Edit"), nullptr);
    EXPECT_EQ(ActionOf(*MenuOf("&Edit"), "&Renew"), nullptr);
    QApplication::processEvents();
    ActionOf(*MenuOf("&Edit"), "&Again")->trigger();
    EXPECT_EQ(Run("v"), 5);
    EXPECT_TRUE(TakeErrors().empty());
}

// The request to end cannot be taken back, so the close that asks for it runs in a child process.
TEST_F(MainWindowTest, CloseScriptDecidesAndAFailingOneLetsTheWindowClose) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Run("NewMenu([Closing])");
    Run("Terminator([v := 3])");
    EXPECT_FALSE(Main().close());
    EXPECT_EQ(Run("v"), 3);
    EXPECT_FALSE(TerminateRequested());
    Run("Terminator([NoSuchFunction(1)])");
    EXPECT_EXIT(
        {
            const bool closed = Main().close() && TerminateRequested();
            std::filesystem::remove_all(Folder); // _Exit runs no destructor
            std::_Exit(closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// WaitCursor and NormalCursor change the main window's cursor only.
TEST_F(MainWindowTest, WaitCursorIsTheMainWindowsOnly) {
    Run("WaitCursor");
    Run("WaitCursor");
    EXPECT_EQ(Main().cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "other windows keep their cursors";
    EXPECT_NE(Env().TableEdit().cursor().shape(), Qt::WaitCursor);
    Run("NormalCursor");
    EXPECT_EQ(Main().cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainWindowTest, PopupMenuGivesTheNumberOfTheChosenEntry) {
    // The events are handled while the menu is up: the choice is made then.
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) shown << (action->isSeparator() ? "-" : action->text());
        menu->actions().last()->trigger();
        menu->close();
    });
    EXPECT_EQ(Run("PopupMenu(10, 10, [A//B])"), 3);
    EXPECT_EQ(shown, (QStringList{"A", "-", "B"}));
    QTimer::singleShot(0, [] { QApplication::activePopupWidget()->close(); });
    EXPECT_EQ(Run("PopupMenu(10, 10, [A/B/])"), 0); // closed without a choice
    // Without a choice the call returns after its whole wait of 3e-5 days, the menu still up.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("PopupMenu(10, 10, [A/B])"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2592));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->close();
}

} // namespace
} // namespace kq
