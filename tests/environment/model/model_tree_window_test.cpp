#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <fstream>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScreen>
#include <QStatusBar>
#include <QMenu>
#include <QFontMetrics>
#include <QFrame>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QTreeWidget>
#include <QScrollBar>
#include <QTest>

#include "environment/model/atom_selector.h"
#include "environment/model/layers_dialog.h"
#include "environment/resources/resource_manager_window.h"
#include "environment/script/interact_window.h"
#include "environment/script/script_editor.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/documents/clock_display.h"
#include "kernel/documents/sound_system.h"
#include "kernel/files/picture_conversion.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handles.h"
#include "platform/qt_text.h"
#include "tests/environment/answering_qt_environment.h"
#include "tests/environment/window_script_fixture.h"
#include "tests/kernel/files/wave_builder.h"

namespace kq {
namespace {

class ModelTreeWindowTest : public WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        auto answering = std::make_unique<AnsweringQtEnvironment>();
        Answering = answering.get();
        InstallEnvironmentServices(std::move(answering));
        Run("CreateModel");
        Model = gSimulator->Handler.ModelAtom;
        ASSERT_NE(Model, nullptr);
        Queue = Make(Model, "Queue");
        Server = Make(Model, "Server");
    }
    void TearDown() override {
        Editor().hide();
        // The selector keeps its placement when it goes; the tests after these start without one.
        for (const std::string& name : Settings().ValueNames(kSelectorPlacement))
            Settings().DeleteValue(kSelectorPlacement, name);
        WindowScriptTest::TearDown();
    }
    static constexpr char kSelectorPlacement[] = "\\Forms\\formSelectAtom";
    TAtom* Make(TAtom* container, const std::string& name) {
        return gSimulator->CreateAtom(nullptr, container, name, false, {}, false, nullptr, false);
    }
    TformAtomEditor& Editor() { return Env().ModelTree(); }
    std::string Ref(const TAtom* atom) { return "vtp(" + std::to_string(AtomHandle(atom)) + ")"; }
    std::string TextOf(const std::string& script) {
        std::string text;
        interpreter.ExecuteCommand(script, text);
        return text;
    }
    void ShowModelTree() { Run("DisplayTreeView(Model, [Tree], [], 1)"); }
    void SetCell(QTableWidget& grid, int row, int col, const QString& text) {
        QTableWidgetItem* item = grid.item(row, col);
        if (item == nullptr) grid.setItem(row, col, item = new QTableWidgetItem);
        item->setText(text);
    }

    AnsweringQtEnvironment* Answering = nullptr;
    TAtom* Model = nullptr;
    TAtom* Queue = nullptr;
    TAtom* Server = nullptr;
};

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

// An atom without a table gets one from the Table page: leaving Columns while Rows is still 0 keeps
// both numbers, and the size takes effect once both are non-zero, in either order.
TEST_F(ModelTreeWindowTest, TheTablePageGivesATableFieldByField) {
    ShowModelTree();
    for (const bool columnsFirst : {true, false}) {
        SCOPED_TRACE(columnsFirst ? "columns first" : "rows first");
        Run("SetTable(0, 0, " + Ref(Queue) + ")");
        ASSERT_TRUE(Editor().SelectAtomNode(Server));
        ASSERT_TRUE(Editor().SelectAtomNode(Queue));
        QLineEdit& first = columnsFirst ? Editor().TableColumnField() : Editor().TableRowField();
        QLineEdit& second = columnsFirst ? Editor().TableRowField() : Editor().TableColumnField();
        first.setText("4");
        first.editingFinished();
        EXPECT_EQ(first.text(), "4");
        EXPECT_EQ(second.text(), "0");
        EXPECT_FALSE(Editor().TableGrid().isVisibleTo(&Editor()));
        second.setText("3");
        second.editingFinished();
        EXPECT_EQ(first.text(), "4");
        EXPECT_EQ(second.text(), "3");
        ASSERT_TRUE(Editor().SelectAtomNode(Server));
        EXPECT_EQ(Run("nRows(" + Ref(Queue) + ")"), columnsFirst ? 3 : 4);
        EXPECT_EQ(Run("nCols(" + Ref(Queue) + ")"), columnsFirst ? 4 : 3);
    }
}

// The Table page's context menu: its six items, opened by the right button, and its commands on the
// selected cells through the clipboard, applied to the atom's table when the selection moves on.
TEST_F(ModelTreeWindowTest, TheTablePageGridHasTheGridMenu) {
    Run("SetTable(2, 2, " + Ref(Queue) + ")");
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    QTableWidget& grid = Editor().TableGrid();
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 15);
    grid.resize(300, 200);
    const auto press = [&grid](int row, int col, Qt::MouseButton button) {
        const QPoint at = grid.visualRect(grid.model()->index(row, col)).center();
        QMouseEvent event(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &event);
    };
    press(1, 1, Qt::RightButton);
    QMenu* menu = grid.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr) << "the right button opens the menu";
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    const QStringList expected = {QString::fromStdString(GetLangText(1730)), QString::fromStdString(GetLangText(1732)), "", QString::fromStdString(GetLangText(3910)),
                                  QString::fromStdString(GetLangText(3912)), QString::fromStdString(GetLangText(3913))};
    EXPECT_EQ(texts, expected);
    if (const QByteArray keep = qgetenv("KQ_GRID_MENU_PICTURE"); !keep.isEmpty()) {
        Editor().PageControl().setCurrentWidget(grid.parentWidget());
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(keep));
    }
    menu->close();

    SetCell(grid, 1, 1, "5");
    SetCell(grid, 1, 2, "6");
    grid.setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 2), true);
    menu = Editor().TableMenu().NewMenu({});
    menu->actions()[3]->trigger(); // copy
    EXPECT_EQ(QApplication::clipboard()->text(), "5\t6\r\n");
    grid.clearSelection();
    grid.setCurrentCell(2, 1);
    menu->actions()[4]->trigger(); // paste
    EXPECT_EQ(grid.item(2, 1)->text(), "5");
    EXPECT_EQ(grid.item(2, 2)->text(), "6");
    grid.clearSelection();
    grid.setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 2), true);
    menu->actions()[5]->trigger(); // clear
    EXPECT_EQ(grid.item(1, 1)->text(), "");
    EXPECT_EQ(grid.item(2, 1)->text(), "5") << "only the selected cells";

    press(0, 2, Qt::LeftButton); // any button remembers the header cell
    Answering->Typed = "Size";
    menu->actions()[0]->trigger();
    EXPECT_EQ(grid.item(0, 2)->text(), "Size");
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1707) + " 2, " + GetLangText(1708) + " 0");
    Answering->Typed = "91";
    menu->actions()[1]->trigger();
    EXPECT_EQ(grid.columnWidth(2), 91);
    Answering->Typed = "wide";
    menu->actions()[1]->trigger();
    EXPECT_EQ(grid.columnWidth(2), 91) << "only an integer is a width";
    delete menu;

    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Run("Cell(2, 1, " + Ref(Queue) + ")"), 5);
    EXPECT_EQ(Run("Cell(2, 2, " + Ref(Queue) + ")"), 6);
    EXPECT_EQ(Run("Cell(1, 1, " + Ref(Queue) + ")"), 0);
}

// The layer button opens a chooser of its own: the Layers window, open beside the tree, has no OK
// and would stay behind the modal editor.
TEST_F(ModelTreeWindowTest, TheLayerButtonChoosesInAModalLayersDialogOfItsOwn) {
    const std::int32_t layer = Views().Layers().RegisterLayer("Upstairs", 1, 0);
    Environment().Layers().SetShown(true);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    QString caption;
    bool ownInstance = false, buttons = false;
    QTimer::singleShot(0, [&] {
        auto* chooser = dynamic_cast<TLayerForm*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        caption = chooser->windowTitle();
        ownInstance = chooser != &dynamic_cast<TLayerForm&>(Environment().Layers());
        buttons = chooser->ModalButtons().isVisible();
        for (int row = 0; row < static_cast<int>(chooser->Rows().size()); ++row)
            if (chooser->Rows()[static_cast<std::size_t>(row)].LayerId == layer) chooser->SelectRow(row);
        chooser->Confirm();
    });
    Editor().LayerButton().click();
    Environment().Layers().SetShown(false);
    EXPECT_EQ(caption, "Select a layer");
    EXPECT_TRUE(ownInstance);
    EXPECT_TRUE(buttons);
    EXPECT_EQ(Editor().LayerField().text(), "ID: " + QString::number(layer) + " Upstairs");
}

// F10 and F12 resolve the local names of the atom the tree shows, which the tree knows by its ID.
TEST_F(ModelTreeWindowTest, SyntaxCheckKnowsTheLocalNamesOfTheAtomTheTreeShows) {
    // A handle held outside the tree moves the next handle on, so that the probe's handle and ID differ.
    struct TSpareHandle {
        TAtom Atom;
        TSpareHandle() { AcquireAtomHandle(Atom); }
        ~TSpareHandle() { ReleaseAtomHandle(Atom); }
    } spare;
    TAtom* probe = Make(Model, "Probe");
    Run("SetAttributes(1, " + Ref(probe) + ")");
    Run("SetAttributeName(1, [Capacity], " + Ref(probe) + ")");
    ASSERT_NE(static_cast<std::int32_t>(AtomHandle(probe)), probe->ID);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(probe));
    TScriptEditor panel(nullptr);
    panel.Editor().SetScriptText("Capacity");
    panel.Editor().CheckSyntax();
    ASSERT_FALSE(Answering->Shown.empty());
    EXPECT_EQ(Answering->Shown.back(), GetLangText(3904));
    panel.Editor().ShowSyntaxTree();
    ASSERT_EQ(Answering->Trees.size(), 1u);
    EXPECT_NE(Answering->Trees[0].Text, GetLangText(5108)) << "the statement compiles";
}

TEST_F(ModelTreeWindowTest, AttributeColumnsKeepTheirWidthsAndTheValueTakesTheRest) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    QTableWidget& grid = Editor().AttributeGrid();
    QWidget& page = *grid.parentWidget();
    for (const auto& [pageWidth, valueWidth] : {std::pair{500, 350}, std::pair{150, 50}}) {
        const QSize old = page.size();
        page.resize(pageWidth, 300);
        QResizeEvent resized(page.size(), old); // a hidden page gets it only when shown
        QApplication::sendEvent(&page, &resized);
        EXPECT_EQ(grid.columnWidth(2), valueWidth) << pageWidth;
    }
    EXPECT_EQ(grid.columnWidth(0), 30);
    EXPECT_EQ(grid.columnWidth(1), 60);
    EXPECT_EQ(grid.columnWidth(3), 10);
    EXPECT_EQ(grid.columnWidth(4), 10);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 17);
}

// Name, code, attribute, table cell, channel count and layer, edited in the pages and applied by
// moving to another atom, read back through scripts.
TEST_F(ModelTreeWindowTest, EditsAreAppliedWhenTheSelectionMovesOn) {
    const std::int32_t layer = Views().Layers().RegisterLayer("Upstairs", 1, 0);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    TformAtomEditor& editor = Editor();
    editor.NameField().setText("Buffer");
    editor.EventGrid().cellClicked(9, 0); // OnUser
    editor.CodeEditor().setPlainText("SetAtt(1, 42, c)");
    editor.AttributeCountField().setText("1");
    editor.AttributeCountField().editingFinished();
    SetCell(editor.AttributeGrid(), 1, 1, "Capacity");
    SetCell(editor.AttributeGrid(), 1, 2, "=10 * 2");
    editor.TableRowField().setText("2");
    editor.TableColumnField().setText("2");
    editor.TableColumnField().editingFinished();
    SetCell(editor.TableGrid(), 2, 1, "7");
    editor.ChannelsInField().setText("3");
    editor.ChannelsOutField().setText("abc");
    editor.ChannelsOutField().editingFinished();
    EXPECT_EQ(editor.ChannelsOutField().text(), "0");
    editor.ChooseLayer = [layer] { return layer; };
    editor.LayerButton().click();
    EXPECT_EQ(editor.LayerField().text(), "ID: " + QString::number(layer) + " Upstairs");
    EXPECT_EQ(Queue->Name, "Queue") << "nothing is applied before the selection moves";

    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    const std::string atom = Ref(Queue);
    EXPECT_EQ(TextOf("Name(" + atom + ")"), "Buffer");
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

// Channels that a script gave beyond what the count fields take when typed stay with the atom
// when the modeller merely browses through it.
TEST_F(ModelTreeWindowTest, BrowsingKeepsMoreChannelsThanCanBeTyped) {
    SetChannelCount(*Queue, 300, 1);
    SetChannelRanges(*Queue, 0, 1000, 0, 1);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    EXPECT_EQ(Editor().ChannelsInField().text(), "300");
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Queue->InputChannels, 300);
    EXPECT_EQ(Queue->MaxInputs, 1000);
}

// The colour box of the 2D page shows the colour of the atom shown.
TEST_F(ModelTreeWindowTest, TheColourBoxShowsTheAtomsColour) {
    Queue->Color = {1, 0, 0};
    Server->Color = {0, 0, 1};
    ShowModelTree();
    for (const auto& [atom, colour] : {std::pair{Queue, QColor(Qt::red)}, std::pair{Server, QColor(Qt::blue)}}) {
        ASSERT_TRUE(Editor().SelectAtomNode(atom));
        const QIcon swatch = Editor().ColorBox().icon();
        ASSERT_FALSE(swatch.isNull()) << atom->Name;
        const QImage shown = swatch.pixmap(Editor().ColorBox().iconSize()).toImage();
        EXPECT_EQ(shown.pixelColor(shown.rect().center()), colour) << atom->Name;
    }
}

// The status bar lies under the tree, inside the window: it offers no size grip there. The splitter
// between the tree and the editor is 4 pixels wide; without the editor the tree takes the width.
TEST_F(ModelTreeWindowTest, TheTreesStatusBarHasNoGripAndTheSplitterIsFourPixels) {
    ShowModelTree();
    QApplication::processEvents();
    EXPECT_FALSE(Editor().StatusBar().isSizeGripEnabled());
    const QWidget& left = *Editor().Tree().parentWidget();
    const QWidget& right = *Editor().PageControl().parentWidget();
    EXPECT_EQ(right.mapTo(&Editor(), QPoint()).x() - left.mapTo(&Editor(), QPoint(left.width(), 0)).x(), 4);
    Editor().SetEditorShown(false);
    QApplication::processEvents();
    EXPECT_EQ(left.width(), Editor().width());
}

// A channel grid names its columns in its first row, as the other grids of the editor do, right
// above channel 1.
TEST_F(ModelTreeWindowTest, TheChannelGridsNameTheirColumnsAboveTheFirstChannel) {
    SetChannelCount(*Queue, 2, 0);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    QTableWidget& grid = Editor().InputChannelGrid();
    EXPECT_FALSE(grid.horizontalHeader()->isVisible());
    EXPECT_EQ(grid.item(0, 1)->text(), Lang(1694));
    EXPECT_EQ(grid.item(0, 2)->text(), Lang(1695));
    EXPECT_EQ(grid.item(1, 0)->text(), "1");
}

// Selecting a channel shows its category in the list below its grid; another atom shown starts
// with the lists cleared.
TEST_F(ModelTreeWindowTest, TheCategoryListsAreClearedForEachAtomShown) {
    SetChannelCount(*Queue, 1, 1);
    Queue->Channels[0].InStyle = 3; // Money
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().InputChannelGrid().cellClicked(1, 1);
    EXPECT_EQ(Editor().InputCategories().currentText(), "Money");
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Editor().InputCategories().currentIndex(), -1);
    EXPECT_EQ(Editor().OutputCategories().currentIndex(), -1);
}

// A tree whose root is gone closes at its next rebuild, and the atom information window with it.
TEST_F(ModelTreeWindowTest, ATreeWhoseRootIsGoneClosesWithItsInformationWindow) {
    Run("DisplayTreeView(" + Ref(Queue) + ", [Queue], [], 0, 1)");
    ASSERT_TRUE(Editor().isVisible());
    ASSERT_TRUE(Editor().AtomInfo().isVisible());
    Run("DestroyAtom(" + Ref(Queue) + ")");
    Run("TreeRefresh");
    EXPECT_FALSE(Editor().isVisible());
    EXPECT_FALSE(Editor().AtomInfo().isVisible());
}

// The window is 190 pixels wide with the tree alone and 745 with the editor; F9 keeps the width the
// modeller gave the layout it leaves for the next time that layout is shown.
TEST_F(ModelTreeWindowTest, EachLayoutHasItsOwnWidth) {
    Run("DisplayTreeView(Model, [Tree], [], 0)");
    EXPECT_EQ(Editor().width(), 190);
    Editor().SetEditorShown(true);
    EXPECT_EQ(Editor().width(), 745);
    Editor().resize(700, Editor().height());
    Editor().SetEditorShown(false);
    EXPECT_EQ(Editor().width(), 190);
    Editor().SetEditorShown(true);
    EXPECT_EQ(Editor().width(), 700);
    // Closed and asked for again with the editor, the window keeps the layouts' widths.
    Editor().close();
    Run("DisplayTreeView(Model, [Tree], [], 1)");
    EXPECT_EQ(Editor().width(), 700);
    Editor().SetEditorShown(false);
    EXPECT_EQ(Editor().width(), 190);
}

// F9 hides the editor pages; what was typed in them is applied all the same when the selection
// moves on.
TEST_F(ModelTreeWindowTest, EditsStayAppliedWhenTheEditorIsHidden) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().NameField().setText("Renamed");
    QAction* f9 = nullptr;
    for (QAction* action : Editor().findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(Qt::Key_F9)) f9 = action;
    ASSERT_NE(f9, nullptr);
    f9->trigger();
    EXPECT_FALSE(Editor().PageControl().isVisible());
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Queue->Name, "Renamed");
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
    EXPECT_EQ(editor.CodeEditor().SlotAtPosition(2), kSlotNumber);
    EXPECT_EQ(editor.CodeEditor().SlotAtPosition(6), kSlotComment);
    EXPECT_TRUE(editor.CodeEditor().Coloured);
    EXPECT_FALSE(editor.InfoEditor().Coloured);

    QTabWidget& pages = editor.PageControl();
    const auto pageOfCode = [&] { return editor.CodeEditor().parentWidget()->parentWidget(); };
    const int events = 1, editorPage = 2;
    ASSERT_EQ(pages.tabText(editorPage), "Editor");
    pages.setCurrentIndex(editorPage);
    EXPECT_EQ(pageOfCode(), pages.widget(editorPage));
    pages.setCurrentIndex(events);
    EXPECT_EQ(pageOfCode(), pages.widget(events));
    EXPECT_EQ(Queue->Trigger(9).Text, "x(7) {note}") << "moving the editor changes no code";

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
    for (const TCase& c : {TCase{false, "=10 * 2"}, TCase{true, "=Max(3, 4)"}}) {
        std::string shown, title;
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

TEST_F(ModelTreeWindowTest, WithoutSavingOnChangeOnlyApplyKeepsTheEdits) {
    Run("DontSaveAtomOnChange(1)");
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().NameField().setText("Lost");
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Queue->Name, "Queue");
    Editor().NameField().setText("Kept");
    Editor().window()->move(37, 23);
    Editor().ApplyAtomEditor();
    EXPECT_EQ(Server->Name, "Kept");
    const QPoint corner = Editor().window()->frameGeometry().topLeft();
    EXPECT_EQ(Run("MouseX"), corner.x()) << "Apply leaves the mouse position at the window's corner";
    EXPECT_EQ(Run("MouseY"), corner.y());
    Run("DontSaveAtomOnChange(0)");
}

// With SaveAtomBeforeRefresh set, the Refresh menu item applies the pages first; the rebuild the
// Edit dialog and TreeRefresh ask for does not, so that what the dialog wrote into the atom stays.
TEST_F(ModelTreeWindowTest, OnlyTheRefreshMenuItemAppliesBeforeItRebuilds) {
    Run("SaveAtomBeforeRefresh(1)");
    ShowModelTree();
    QAction* refresh = nullptr;
    for (QAction* action : Editor().findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(Qt::Key_F5)) refresh = action;
    ASSERT_NE(refresh, nullptr);
    const struct {
        bool Menu;
        const char* Name;
    } cases[] = {{true, "Typed"}, {false, "Written"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Editor().SelectAtomNode(Queue));
        Editor().NameField().setText("Typed");
        Run("Set(Name(" + Ref(Queue) + "), [Written])");
        c.Menu ? refresh->trigger() : Editor().RefreshTree();
        EXPECT_EQ(Queue->Name, c.Name) << c.Menu;
    }
    Run("SaveAtomBeforeRefresh(0)");
}

// Copy and paste make the atoms anew, as CreateAtom does: the pasted atoms have their channels but
// no links; the atoms copied from keep their own.
TEST_F(ModelTreeWindowTest, CopyAndPasteASubTreeMakesItsAtomsWithoutTheirLinks) {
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
    EXPECT_EQ(OutputAtom(pastedA, 1), nullptr);
    EXPECT_EQ(InputAtom(pastedB, 1), nullptr);
    EXPECT_EQ(OutputAtom(a, 1), b) << "the original keeps its link";
    // The tree shows the pasted atoms.
    EXPECT_TRUE(Editor().SelectAtomNode(pastedB));
}

TEST_F(ModelTreeWindowTest, TreeCommandsDuplicateDaughterAndRefuseCuttingTheRoot) {
    ShowModelTree();
    Queue->Size.X = 3;
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().EditTreeOperation(TTreeOperation::Duplicate);
    TAtom* copy = Model->LastChild;
    EXPECT_EQ(copy->Name, GetLangText(5503) + " Queue");
    EXPECT_EQ(copy->Location.X, 3);
    ASSERT_TRUE(Editor().SelectAtomNode(Model));
    const int before = Model->Content;
    Editor().EditTreeOperation(TTreeOperation::Cut);
    EXPECT_EQ(Model->Content, before);
    EXPECT_TRUE(Model->Alive);
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1701));
    // Delete asks first; OK removes the atom.
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().EditTreeOperation(TTreeOperation::Delete);
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1703));
    EXPECT_EQ(Model->Content, before - 1);
    EXPECT_TRUE(Editor().FindAtom("Server", false, false));
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Server));
}

// A click on the tree or leaving it shows the atom's ID in the status bar.
TEST_F(ModelTreeWindowTest, LeavingTheTreeShowsTheAtomsId) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().StatusBar().clearMessage();
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(&Editor().Tree(), &leave);
    EXPECT_EQ(Editor().StatusBar().currentMessage(),
              QString::fromStdString(GetLangText(1698)) + " " + QString::number(Server->ID));
}

// Delete selects the atom above the deleted one; after Cut the top node is selected.
TEST_F(ModelTreeWindowTest, DeleteSelectsTheAtomAboveAndCutTheTopNode) {
    TAtom* last = Make(Model, "Last");
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(last));
    Editor().EditTreeOperation(TTreeOperation::Delete);
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Server));
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().EditTreeOperation(TTreeOperation::Cut);
    EXPECT_EQ(Run("AtomByName([Server], Model)"), 0) << "cut";
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Model));
}

// A label's access key shows underlined and leads to its field, on every page.
TEST_F(ModelTreeWindowTest, LabelsWithAnAccessKeyLeadToTheirFields) {
    ShowModelTree();
    int keys = 0;
    for (const QLabel* label : Editor().findChildren<QLabel*>()) {
        const QString text = label->text();
        const qsizetype mark = text.indexOf('&');
        if (mark < 0 || mark + 1 >= text.size() || text[mark + 1] == '&') continue;
        ++keys;
        EXPECT_NE(label->buddy(), nullptr) << text.toStdString() << " shows its \"&\"";
    }
    EXPECT_GE(keys, 5);
}

// The rotation grid names its rows in a column 93 pixels wide, so that both its columns show
// beside the names without scrolling.
TEST_F(ModelTreeWindowTest, TheRotationGridsNamesTake93Pixels) {
    ShowModelTree();
    QTableWidget& grid = Editor().RotationGrid();
    Editor().PageControl().setCurrentWidget(grid.parentWidget());
    QApplication::processEvents();
    EXPECT_EQ(grid.verticalHeader()->width(), 93);
    for (int col = 0; col < grid.columnCount(); ++col)
        EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(0, col)))) << col;
}

// The attribute grid is as high as its rows (17 pixels each and 4 more) below the count at the top
// of the page; with more rows than the page holds it is as high as the page lets it be and scrolls.
// A negative attribute count typed is refused: no question, and the atom keeps its attributes.
TEST_F(ModelTreeWindowTest, ANegativeAttributeCountIsRefused) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().AttributeCountField().setText("2");
    Editor().AttributeCountField().editingFinished();
    SetCell(Editor().AttributeGrid(), 2, 2, "5");
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    ASSERT_EQ(Run("Att(2, " + Ref(Queue) + ")"), 5);
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Answering->Answer = TAnswer::Yes;
    const std::size_t shown = Answering->Shown.size();
    Editor().AttributeCountField().setText("-3");
    Editor().AttributeCountField().editingFinished();
    EXPECT_EQ(Editor().AttributeCountField().text(), "2");
    EXPECT_EQ(Answering->Shown.size(), shown) << "no question";
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Run("Att(2, " + Ref(Queue) + ")"), 5);
}

TEST_F(ModelTreeWindowTest, TheAttributeGridIsAsHighAsItsRows) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    QTableWidget& grid = Editor().AttributeGrid();
    QWidget& page = *grid.parentWidget();
    Editor().PageControl().setCurrentWidget(&page);
    Editor().AttributeCountField().setText("3");
    Editor().AttributeCountField().editingFinished();
    QApplication::processEvents();
    EXPECT_EQ(grid.height(), 4 * 17 + 4);
    EXPECT_LT(Editor().AttributeCountField().y(), 30) << "the count stays at the top";
    Editor().AttributeCountField().setText("60");
    Editor().AttributeCountField().editingFinished();
    QApplication::processEvents();
    EXPECT_LE(grid.geometry().bottom(), page.height());
    EXPECT_GT(grid.verticalScrollBar()->maximum(), 0);
}

// Double-clicking a trigger's row, on its name or on its code, asks to take over the inherited code,
// or says there is none; a click scrolls the grid nowhere.
TEST_F(ModelTreeWindowTest, DoubleClickingATriggerRowOffersItsInheritedCode) {
    interpreter.CompileExpression("Trace([x])", Queue, Queue->EditTrigger(9)); // OnUser
    TAtom* child = gSimulator->CreateAtom(Queue, Model, "Child", false, {}, false, nullptr, false);
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(child));
    QTableWidget& grid = Editor().EventGrid();
    Editor().PageControl().setCurrentWidget(grid.parentWidget());
    QApplication::processEvents();
    const auto centre = [&grid](int row, int col) { return grid.visualRect(grid.model()->index(row, col)).center(); };
    const struct {
        int Row, Col;
        int Text;
    } cases[] = {{9, 0, 1696}, {10, 0, 1697}, {10, 2, 1697}, {9, 2, 1696}};
    for (const auto& c : cases) {
        Answering->Shown.clear();
        const QPoint at = centre(c.Row, c.Col);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(grid.horizontalScrollBar()->value(), 0) << c.Row << "," << c.Col;
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Answering->Shown, std::vector<std::string>{GetLangText(c.Text)}) << c.Row << "," << c.Col;
    }
    EXPECT_EQ(Editor().CodeEditor().PlainText(), "Trace([x])") << "the inherited code taken over";
}

// A trigger row chosen with the keys, as one clicked, shows its code in the code editor.
TEST_F(ModelTreeWindowTest, TheArrowKeysInTheEventGridChooseTheTrigger) {
    Queue->EditTrigger(9).Text = "user code";   // OnUser
    Queue->EditTrigger(10).Text = "ready code"; // OnOCReady
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    QTableWidget& grid = Editor().EventGrid();
    Editor().PageControl().setCurrentWidget(grid.parentWidget());
    QApplication::setActiveWindow(&Editor());
    grid.setFocus();
    grid.setCurrentCell(9, 0);
    EXPECT_EQ(Editor().CodeEditor().PlainText(), "user code");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(Editor().Pages().CurrentSlot, 10);
    EXPECT_EQ(Editor().CodeEditor().PlainText(), "ready code");
}

// Selecting a node with the keys leaves the keys with the tree, also while a page with the code
// editor shows: the next key moves on in the tree.
TEST_F(ModelTreeWindowTest, TheTreeKeepsTheKeysWhenANodeIsSelected) {
    ShowModelTree();
    QApplication::setActiveWindow(&Editor());
    for (const int page : {1, 2}) { // Events, Editor
        ASSERT_TRUE(Editor().SelectAtomNode(Model));
        Editor().PageControl().setCurrentIndex(page);
        Editor().Tree().setFocus();
        for (const TAtom* next : {Queue, Server}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(QApplication::focusWidget(), &Editor().Tree()) << page;
            EXPECT_EQ(Run("TreeAtom"), AtomHandle(next)) << page;
        }
    }
}

// The information text typed on its page reaches the atom with every line followed by CR.
TEST_F(ModelTreeWindowTest, TheInformationTypedEndsEachLineWithCR) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    TQ7ScriptEditor& info = Editor().InfoEditor();
    Editor().PageControl().setCurrentWidget(info.parentWidget());
    QTest::keyClicks(&info, "line1");
    QTest::keyClick(&info, Qt::Key_Return);
    QTest::keyClicks(&info, "line2");
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Queue->Rare().Info, "line1\rline2\r");
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    EXPECT_EQ(info.PlainText(), "line1\nline2");
}

// The elapsed time field holds a long time and the out-of-range text whole in the program's font.
// The Events page shows every trigger's name whole.
TEST_F(ModelTreeWindowTest, TheEventsPageShowsTheTriggerNamesWhole) {
    ShowModelTree();
    QTableWidget& grid = Editor().EventGrid();
    const QFontMetrics metrics(grid.font());
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QTableWidgetItem* item = grid.item(row, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_GT(grid.columnWidth(0), metrics.horizontalAdvance(item->text()) + 6) << item->text().toStdString();
    }
}

// The compact clock is 142 pixels wide whatever it shows; its height follows what it shows.
TEST_F(ModelTreeWindowTest, TheCompactClockHasItsOwnSizes) {
    const struct {
        const char* Script;
        QSize Size;
    } cases[] = {
        {"DisplayClock(0, 0, 0, 0)", {142, 48}},
        {"DisplayClock(0, 1, 0, 0)", {142, 130}},
        {"DisplayClock(1, 1, 0, 0)", {142, 130}},
        {"DisplayClock(0, 0, 1)", {142, 260}},
    };
    TformClock& clock = Env().Clock();
    for (const auto& c : cases) {
        Run(c.Script);
        EXPECT_EQ(clock.size(), c.Size) << c.Script;
    }
    clock.hide();
}

// The expand button is as wide as its text, also where a translation gives it a somewhat longer one
// (the compact clock is 142 pixels wide).
TEST_F(ModelTreeWindowTest, TheClocksExpandButtonFitsItsText) {
    TformClock& clock = Env().Clock();
    QPushButton& button = clock.ExpandButton();
    const QString design = button.text();
    for (const QString& text : {design, QStringLiteral("&Mehr >>")}) {
        SCOPED_TRACE(text.toStdString());
        button.setText(text); // as a language module gives it
        Run("DisplayClock(1, 1)");
        clock.layout()->activate();
        const QFontMetrics metrics(button.font());
        EXPECT_GE(button.width(), metrics.horizontalAdvance(QString(text).remove('&')) + 8);
        EXPECT_LE(button.width(), metrics.horizontalAdvance(QString(text).remove('&')) + 40) << "no wider than it needs";
    }
    button.setText(design);
    clock.hide();
}

TEST_F(ModelTreeWindowTest, TheExpandedClockStaysOnTheScreen) {
    Run("DisplayClock(1, 1)");
    TformClock& clock = Env().Clock();
    const QRect area = clock.screen()->availableGeometry();
    clock.move(area.right() - clock.frameGeometry().width() - 5, area.top() + 10);
    clock.Expand();
    EXPECT_LE(clock.frameGeometry().right(), area.right());
    EXPECT_GE(clock.frameGeometry().left(), area.left());
    EXPECT_EQ(clock.frameGeometry().top(), area.top() + 10) << "it moves only as far as it must";
    clock.Collapse();
    clock.hide();
}

// Showing its settings, the clock is 350 by 260 pixels, also under a caption longer than that.
TEST_F(ModelTreeWindowTest, TheExpandedClockHasItsOwnSize) {
    TformClock& clock = Env().Clock();
    const QString design = clock.windowTitle();
    for (const QString& title : {design, QStringLiteral("Uhr der Simulation mit Datum und Zeiger, Einstellungen")}) {
        clock.setWindowTitle(title); // as a language module gives it
        Run("DisplayClock(1, 1)");
        clock.Expand();
        EXPECT_EQ(clock.size(), QSize(350, 260)) << title.toStdString();
        clock.Collapse();
        EXPECT_EQ(clock.size(), QSize(142, 130)) << title.toStdString();
    }
    clock.setWindowTitle(design);
    clock.hide();
}

// DisplayClock first shows the run's base time with nothing elapsed yet.
TEST_F(ModelTreeWindowTest, TheClockFirstShowsTheBaseTime) {
    const TRestoreOnExit<double> start(gSimulator->WallClockStart, (45000 + 13.5 / 24) * 86400);
    TformClock& clock = Env().Clock();
    clock.TimeFormats().setCurrentIndex(1);
    Run("DisplayClock(1, 1)");
    EXPECT_EQ(clock.ElapsedField().text(), "0 h, 0 m, 0 s");
    EXPECT_EQ(clock.DateField().text(), "Wed Mar 15 2023");
    EXPECT_EQ(clock.DigitalField().text(), "13:30:00");
    clock.hide();
}

TEST_F(ModelTreeWindowTest, TheClockShowsItsTextFormsAndHands) {
    Run("DisplayClock(1, 1, 1, 2)");
    TformClock& clock = Env().Clock();
    EXPECT_TRUE(clock.isVisible());
    EXPECT_EQ(clock.height(), ClockWindowHeight(true, true, true));
    clock.layout()->activate();
    EXPECT_EQ(clock.AnalogClock().visibleRegion(), QRegion(clock.AnalogClock().rect()))
        << "the whole face shows in the compact width";
    EXPECT_EQ(clock.RefreshInterval(), 10);
    const double start = 0;
    clock.UpdateClock(3600 + 2 * 60 + 5.5, start);
    EXPECT_EQ(clock.ElapsedField().text(), "1 h, 2 m, 6 s");
    clock.TimeFormats().setCurrentIndex(2);
    clock.UpdateClock(3600 + 2 * 60 + 5.5, start);
    EXPECT_EQ(clock.ElapsedField().text(), "1 h, 2 m, 5.5 s");
    EXPECT_EQ(clock.DigitalField().text(), "01:02:05");
    EXPECT_EQ(clock.DateField().text(), "Sat Dec 30 1899");
    // At 3:00:00 the hour hand points right: a dark pixel on its way, none to the left.
    clock.UpdateClock(3 * 3600, start);
    const QImage face = clock.AnalogClock().pixmap().toImage();
    EXPECT_LT(qGray(face.pixel(90, 60)), 100);
    EXPECT_GT(qGray(face.pixel(30, 60)), 200);
    clock.UpdateClock(2e21, start);
    EXPECT_EQ(clock.ElapsedField().text(), QString::fromStdString(GetLangText(2218)));
    clock.hide();
}

// A chain of atoms, each inside the one before, deeper than making or deleting the items by
// recursion could go (Qt deletes an item's children by recursion).
TEST_F(ModelTreeWindowTest, TheTreeAndTheSelectorShowATreeDeeperThanTheCallStack) {
    constexpr int kLevels = 200000;
    TAtom* deepest = Queue;
    for (int i = 0; i < kLevels; ++i)
        deepest = Make(deepest, "Level");
    for (int shown = 0; shown < 2; ++shown) { // the second time the old items go first
        ShowModelTree();
        QTreeWidgetItem* item = Editor().Tree().topLevelItem(0)->child(0);
        int depth = 0;
        for (; item->childCount() > 0; item = item->child(0)) ++depth;
        EXPECT_EQ(depth, kLevels);
        EXPECT_EQ(item->text(0), "1 Level");
    }
    auto selector = std::make_unique<TformSelectAtom>();
    selector->Prepare(Model, Queue, 0, "");
    const QTreeWidgetItem* item = selector->Tree().topLevelItem(0)->child(0);
    int depth = 0;
    for (; item->childCount() > 0; item = item->child(0)) ++depth;
    EXPECT_EQ(depth, kLevels);
    selector.reset(); // with its items
    Run("DestroyAtom(" + Ref(Queue) + ")");
    ShowModelTree();
    EXPECT_EQ(Editor().Tree().topLevelItem(0)->childCount(), 1);
}

TEST_F(ModelTreeWindowTest, TheSelectorGivesItsChoiceAndChannelLine) {
    SetChannelCount(*Server, 2, 0);
    Server->Channels[0].InName = "left";
    Server->Channels[1].InName = "right";
    TformSelectAtom selector;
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

// SelectAtom with channel mode 2 lists the output channels; the Gantt chart window is disabled while
// the selector is open.
TEST_F(ModelTreeWindowTest, TheSelectorOffersOutputChannelsAndDisablesTheGanttChart) {
    SetChannelCount(*Server, 1, 2);
    Server->Channels[1].OutName = "out";
    Env().Gantt().ShowChart();
    auto* gantt = reinterpret_cast<QWidget*>(Env().Gantt().WindowHandle());
    ASSERT_NE(gantt, nullptr);
    QStringList lines;
    bool ganttEnabled = true;
    QTimer::singleShot(0, [&] {
        auto* selector = dynamic_cast<TformSelectAtom*>(QApplication::activeModalWidget());
        ASSERT_NE(selector, nullptr);
        ganttEnabled = gantt->isEnabled();
        selector->SelectNodeOf(Server);
        for (int row = 0; row < selector->Channels().count(); ++row) lines << selector->Channels().item(row)->text();
        selector->Channels().setCurrentRow(2);
        selector->Ok();
    });
    int choice = 0;
    EXPECT_EQ(Environment().SelectAtom(Model, Queue, choice, "", 2), Server);
    EXPECT_EQ(choice, 2);
    EXPECT_FALSE(ganttEnabled);
    EXPECT_TRUE(gantt->isEnabled()) << "enabled again";
    EXPECT_EQ(lines, (QStringList{QString::fromStdString(GetLangText(2005)),
                                  QString::fromStdString(GetLangText(2004)) + " 1", "2 out"}));
    gantt->hide();
}

// The selector comes back where it was, as large as it was; without a stored placement it is centred
// on the screen.
TEST_F(ModelTreeWindowTest, TheSelectorKeepsItsPlacement) {
    {
        TformSelectAtom first;
        first.show();
        const QRect screen = first.screen()->availableGeometry();
        EXPECT_LE((first.frameGeometry().center() - screen.center()).manhattanLength(), 2);
        first.move(123, 77);
        first.resize(300, 400);
    }
    TformSelectAtom second;
    EXPECT_EQ(second.pos(), QPoint(123, 77));
    EXPECT_EQ(second.size(), QSize(300, 400));
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// A file name is loaded as it stands; script runs only when the text is an expression that names
// no file.
TEST_F(ModelTreeWindowTest, TreeIconsComeFromAFileOrFromAnExpression) {
    const std::string icon = (Folder / "icon.bmp").string();
    ASSERT_TRUE(WriteBitmapFile(icon, TRgbPicture{4, 4, std::vector<std::uint8_t>(48, 90)}));
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().TreeIconField().setText(QString::fromStdString(icon));
    Editor().SetTreeIcon();
    EXPECT_GT(Queue->TreeIcon, 2);
    EXPECT_FALSE(Editor().Tree().topLevelItem(0)->child(0)->icon(0).isNull());
    // Setting the icon keeps the edits not yet applied: they go into the atom with the next apply.
    Editor().NameField().setText("Buffer");
    Editor().TreeIconField().clear();
    Editor().SetTreeIcon();
    EXPECT_EQ(Queue->TreeIcon, 0);
    EXPECT_TRUE(Editor().Tree().topLevelItem(0)->child(0)->icon(0).isNull());
    EXPECT_EQ(Editor().NameField().text(), "Buffer");
    Editor().ApplyAtomEditor();
    EXPECT_EQ(Queue->Name, "Buffer");
    Editor().TreeIconField().setText(QString::fromStdString(icon));
    Editor().SetTreeIcon();
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().TreeIconField().setText(QString::fromStdString("Concat([" + Folder.string() + "], [/icon.bmp])"));
    Editor().SetTreeIcon();
    EXPECT_GT(Server->TreeIcon, 2);
    EXPECT_EQ(Server->Rare().TreeIconSource, "Concat([" + Folder.string() + "], [/icon.bmp])");
    // The roots keep the tree's own image.
    ASSERT_TRUE(Editor().SelectAtomNode(Model));
    Editor().TreeIconField().setText(QString::fromStdString(icon));
    Editor().SetTreeIcon();
    EXPECT_EQ(Model->TreeIcon, 0);
    // The atom selector shows the same images.
    TformSelectAtom selector;
    selector.SetTreeImages(Editor().TreeIcons());
    selector.Prepare(Model, Queue, 0, "");
    ASSERT_NE(selector.Tree().currentItem(), nullptr);
    EXPECT_FALSE(selector.Tree().currentItem()->icon(0).isNull());
    EXPECT_TRUE(selector.Tree().topLevelItem(0)->icon(0).isNull()) << "the model has no tree icon";
    // A text that is neither a file nor a whole expression is not run.
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().TreeIconField().setText("SetAtt(1, 5, c); x");
    Server->TreeIcon = 0;
    Editor().SetTreeIcon();
    EXPECT_EQ(Server->TreeIcon, 0);
    // An expression may destroy the atom it names the icon of: the icon then goes nowhere.
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    Editor().TreeIconField().setText(
        QString::fromStdString("Do(DestroyAtom(AtomByName([Server])), Concat([" + Folder.string() + "], [/icon.bmp]))"));
    Editor().SetTreeIcon();
    EXPECT_EQ(Run("AtomByName([Server])"), 0);
}

} // namespace
} // namespace kq

namespace kq {
namespace {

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
    EXPECT_FALSE(Editor().FindAtom("serv", false, true));
    EXPECT_EQ(Answering->Shown.back(), GetLangText(1726));
    // Search Again at the end asks to start again, also after a Find that found nothing.
    const std::string startAgain = GetLangText(1727) + "\n" + GetLangText(1728);
    Answering->Answer = TAnswer::No;
    EXPECT_FALSE(Editor().SearchAgain());
    EXPECT_EQ(Answering->Shown.back(), startAgain);
    ASSERT_TRUE(Editor().FindAtom("Serv", false, false));
    EXPECT_FALSE(Editor().SearchAgain());
    EXPECT_EQ(Answering->Shown.back(), startAgain);
    Answering->Answer = TAnswer::Yes; // starts again after the first node
    EXPECT_TRUE(Editor().SearchAgain());
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Server));
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().ShowAtomHelp();
    EXPECT_TRUE(Env().Help().isVisible());
    Env().Help().hide();
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// The resource manager stands in as a chooser that answers from a list and notes what it was asked.
class AtomEditorResourcesTest : public ModelTreeWindowTest {
protected:
    void SetUp() override {
        ModelTreeWindowTest::SetUp();
        // The resources each test registers are the only ones: ids start at 1.
        Views().Materials().Clear();
        Views().Textures().Clear();
        ShowModelTree();
        ASSERT_TRUE(Editor().SelectAtomNode(Queue));
        Editor().SetResourceChooser([this](std::int32_t pages, bool several, std::int32_t current) {
            Asked.push_back({pages, several, current});
            return Answers;
        });
    }
    void TearDown() override {
        Editor().SetResourceChooser({});
        ModelTreeWindowTest::TearDown();
    }
    std::string Picture(const std::string& name, std::uint8_t shade) {
        const std::string file = (Folder / name).string();
        EXPECT_TRUE(WriteBitmapFile(file, TRgbPicture{8, 8, std::vector<std::uint8_t>(192, shade)}));
        return file;
    }
    QStringList Entries(int group) {
        QStringList texts;
        const QTreeWidgetItem* node = Editor().Resources3D().topLevelItem(group);
        for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
        return texts;
    }
    // Applies by moving to another atom and back.
    void ApplyAndReturn() {
        ASSERT_TRUE(Editor().SelectAtomNode(Server));
        ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    }

    struct TAsked {
        std::int32_t Pages;
        bool Several;
        std::int32_t Current;
    };
    std::vector<TAsked> Asked;
    std::vector<TResourceSelection> Answers;
};

TEST_F(AtomEditorResourcesTest, WithoutAChooserTheChoosingButtonsAreDisabled) {
    EXPECT_TRUE(Editor().IconChangeButton().isEnabled());
    Editor().SetResourceChooser({});
    for (QPushButton* button : {&Editor().IconChangeButton(), &Editor().Add3DButton(), &Editor().Change3DButton(),
                                &Editor().AddSoundButton(), &Editor().ChangeSoundButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    Editor().ChangeIcon();
    EXPECT_TRUE(Asked.empty());
}

TEST_F(AtomEditorResourcesTest, TheIconIsChosenShownAndApplied) {
    Views().Icons2D().AddIcon(Picture("grey.bmp", 90), "Grey", {});
    const std::int32_t icon = Views().Icons2D().AddIcon(Picture("blue.bmp", 200), "Blue", {});
    ASSERT_NE(icon, Queue->Icon);
    Answers = {{ResourceKind::Icons2D, icon}};
    Editor().IconChangeButton().click();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Pages, kPageIcons2D);
    EXPECT_FALSE(Asked[0].Several);
    EXPECT_EQ(Asked[0].Current, 1);
    EXPECT_FALSE(Editor().IconImage().pixmap().isNull());
    EXPECT_NE(Queue->Icon, icon) << "the icon waits for the apply";
    ApplyAndReturn();
    EXPECT_EQ(Queue->Icon, icon);
    const QImage shown = Editor().AtomInfo().IconPicture().pixmap().toImage();
    ASSERT_FALSE(shown.isNull()) << "the information window shows the icon";
    EXPECT_EQ(qBlue(shown.pixel(4, 4)), 200);
    if (const QByteArray keep = qgetenv("KQ_ATOM_INFO_PICTURE"); !keep.isEmpty())
        Editor().AtomInfo().grab().save(QString::fromLocal8Bit(keep));
    // Double-clicking the picture asks again; a cancelled choice keeps the icon.
    Answers.clear();
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&Editor().IconImage(), &click);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[1].Current, icon);
    EXPECT_EQ(Editor().Pages().Icon, icon);
}

// A 2D icon dragged from the resource manager onto either picture becomes the icon; other entries
// and unknown ids are refused.
TEST_F(AtomEditorResourcesTest, AnIconDroppedOnThePicturesIsTaken) {
    const std::int32_t dark = Views().Icons2D().AddIcon(Picture("dark.bmp", 40), "Dark", {});
    const std::int32_t light = Views().Icons2D().AddIcon(Picture("light.bmp", 220), "Light", {});
    const auto drop = [](QWidget& target, TResourceSelection entry) {
        const std::unique_ptr<QMimeData> data(NewResourceMimeData(entry));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &dropped);
        return dropped.isAccepted();
    };
    EXPECT_TRUE(drop(Editor().IconImage(), {ResourceKind::Icons2D, dark}));
    EXPECT_EQ(Editor().Pages().Icon, dark);
    EXPECT_TRUE(drop(Editor().Preview3D(), {ResourceKind::Icons2D, light}));
    EXPECT_EQ(Editor().Pages().Icon, light);
    EXPECT_EQ(Editor().IconImage().toolTip(), "Light");
    EXPECT_FALSE(drop(Editor().IconImage(), {ResourceKind::Textures, dark}));
    EXPECT_FALSE(drop(Editor().IconImage(), {ResourceKind::Icons2D, 99}));
    EXPECT_EQ(Editor().Pages().Icon, light);
    ApplyAndReturn();
    EXPECT_EQ(Queue->Icon, light);
}

TEST_F(AtomEditorResourcesTest, ThreeDResourcesAreAddedPreviewedChangedAndRemoved) {
    const std::int32_t steel = Views().Materials().AddMaterial("steel", TMaterialSettings{});
    const std::int32_t brass = Views().Materials().AddMaterial("brass", TMaterialSettings{});
    const std::int32_t wood = Views().Textures().AddTexture(Picture("wood.bmp", 120), "wood", 8, 8, 255, 255);
    Answers = {{ResourceKind::Materials, steel}, {ResourceKind::Textures, wood}, {ResourceKind::Materials, steel}};
    Editor().Add3DButton().click();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Pages, kPageMaterials | kPageModels3D | kPageTextures);
    EXPECT_TRUE(Asked[0].Several);
    EXPECT_EQ(Entries(1), QStringList{"1. steel"}) << "a material already listed is not added twice";
    EXPECT_EQ(Entries(2), QStringList{"1. wood"});
    // A texture entry shows its picture.
    QTreeWidgetItem* texture = Editor().Resources3D().topLevelItem(2)->child(0);
    Editor().Resources3D().itemClicked(texture, 0);
    EXPECT_FALSE(Editor().Preview3D().pixmap().isNull());
    // Change puts a material of the entry's kind in its place.
    Editor().Resources3D().setCurrentItem(Editor().Resources3D().topLevelItem(1)->child(0));
    Answers = {{ResourceKind::Materials, brass}};
    Editor().Change3DButton().click();
    EXPECT_EQ(Asked.back().Pages, kPageMaterials);
    EXPECT_FALSE(Asked.back().Several);
    EXPECT_EQ(Asked.back().Current, steel);
    EXPECT_EQ(Entries(1), QStringList{"1. brass"});
    ApplyAndReturn();
    EXPECT_EQ(Queue->Materials, RResourceIDs{brass});
    EXPECT_EQ(Entries(2), QStringList{"1. wood"});
    // Remove takes the selected texture out.
    Editor().Resources3D().topLevelItem(2)->child(0)->setSelected(true);
    Editor().Remove3DResources();
    EXPECT_TRUE(Entries(2).isEmpty());
    EXPECT_EQ(Entries(1), QStringList{"1. brass"});
    ApplyAndReturn();
    EXPECT_TRUE(Editor().Pages().Textures.empty());
}

TEST_F(AtomEditorResourcesTest, SoundsAreAddedChangedAndRemovedAndUnknownOnesNotShown) {
    ASSERT_TRUE(Views().InitSoundSystem(0));
    testing::WriteWaveFile((Folder / "bell.wav").string(), 50);
    testing::WriteWaveFile((Folder / "horn.wav").string(), 50);
    const std::int32_t bell = Views().Sounds().AddSound((Folder / "bell.wav").string(), "Bell", false);
    const std::int32_t horn = Views().Sounds().AddSound((Folder / "horn.wav").string(), "Horn", false);
    Answers = {{ResourceKind::Sounds, bell}, {ResourceKind::Sounds, 999}, {ResourceKind::Sounds, horn}};
    Editor().AddSoundButton().click();
    EXPECT_EQ(Asked.back().Pages, kPageSounds);
    EXPECT_TRUE(Asked.back().Several);
    QTableWidget& list = Editor().SoundList();
    ASSERT_EQ(list.rowCount(), 2) << "the unknown sound 999 is not shown";
    EXPECT_EQ(list.item(1, 1)->text(), "Horn");
    EXPECT_FALSE(Editor().RemoveSoundButton().isEnabled());
    EXPECT_FALSE(Editor().ChangeSoundButton().isEnabled());
    list.selectRow(1);
    EXPECT_TRUE(Editor().RemoveSoundButton().isEnabled());
    EXPECT_TRUE(Editor().ChangeSoundButton().isEnabled());
    Answers = {{ResourceKind::Sounds, bell}};
    Editor().ChangeSoundButton().click();
    EXPECT_EQ(Asked.back().Current, horn);
    EXPECT_EQ(Editor().Pages().Sounds, (RResourceIDs{bell, 999, bell}));
    list.selectRow(0);
    Editor().RemoveSoundButton().click();
    EXPECT_EQ(Editor().Pages().Sounds, (RResourceIDs{999, bell}));
    Views().DoneSoundSystem();
}

TEST_F(ModelTreeWindowTest, BrowseButtonsFillTheirFieldsFromTheFileDialog) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().TreeIconField().setText("old.bmp");
    Answering->Chosen = "/pictures/new.ico";
    Editor().BrowseTreeIcon();
    EXPECT_EQ(Editor().TreeIconField().text(), "/pictures/new.ico");
    ASSERT_EQ(Answering->OpenDialogs.size(), 1u);
    EXPECT_EQ(Answering->OpenDialogs[0].FileName, "old.bmp");
    EXPECT_EQ(Answering->OpenDialogs[0].Filter, GetLangText(1714));
    EXPECT_TRUE(Answering->OpenDialogs[0].Picture);
    Answering->Chosen = "/data/orders.txt";
    Editor().BrowseAttachedFile();
    EXPECT_EQ(Editor().FileNameField().text(), "/data/orders.txt");
    EXPECT_FALSE(Answering->OpenDialogs[1].Picture);
    // Cancelling keeps the text.
    Answering->Chosen.clear();
    Editor().BrowseAttachedFile();
    EXPECT_EQ(Editor().FileNameField().text(), "/data/orders.txt");
}

TEST_F(ModelTreeWindowTest, NothingIsAppliedWhileTheDebuggerHoldsARun) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    Editor().NameField().setText("Buffer");
    interpreter.DebugState = kDebugRun;
    interpreter.HeldRuns = 1;
    ASSERT_TRUE(Editor().SelectAtomNode(Server));
    EXPECT_EQ(Answering->Shown.back(), "Can not apply while debugging. Stop debugging first!");
    EXPECT_EQ(Queue->Name, "Queue");
    EXPECT_EQ(Editor().NameField().text(), "Buffer") << "the edits stay in the pages";
    interpreter.HeldRuns = 0;
    Editor().ApplyAtomEditor();
    interpreter.DebugState = 0;
    EXPECT_EQ(Queue->Name, "Buffer");
}

TEST_F(ModelTreeWindowTest, TheFindDialogsOptionsDecideWhatMatches) {
    ShowModelTree();
    struct TCase {
        TFindOptions Options;
        TAtom* Found; // nullptr: no match
    };
    const TCase cases[] = {
        {{"queue", false, false}, Queue},   {{"queue", false, true}, nullptr},
        {{"Queue", true, false}, nullptr},  {{"1 queue", true, false}, Queue},
        {{"1 queue", true, true}, nullptr}, {{"2 Server", true, true}, Server},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Editor().SelectAtomNode(Model));
        TFindOptions asked;
        Editor().RunFindDialog = [&asked, &c](const TFindOptions& options, const TFindSearch& search) {
            asked = options;
            EXPECT_EQ(search(c.Options), c.Found != nullptr);
        };
        Editor().ShowFindDialog();
        const std::string what = c.Options.Text.toStdString() + (c.Options.WholeWord ? " whole" : "") +
                                 (c.Options.MatchCase ? " case" : "");
        EXPECT_EQ(Run("TreeAtom"), AtomHandle(c.Found != nullptr ? c.Found : Model)) << what;
        // The dialog starts with the last text and options.
        Editor().ShowFindDialog();
        EXPECT_EQ(asked.Text, c.Options.Text) << what;
        EXPECT_EQ(asked.WholeWord, c.Options.WholeWord) << what;
        EXPECT_EQ(asked.MatchCase, c.Options.MatchCase) << what;
    }
}

// The find dialog searches at Find Next: after a miss ("not found") it stays open for another try,
// a hit closes it.
TEST_F(ModelTreeWindowTest, TheFindDialogStaysOpenAfterAMiss) {
    ShowModelTree();
    ASSERT_TRUE(Editor().SelectAtomNode(Model));
    const std::size_t shown = Answering->Shown.size();
    std::vector<bool> openAfter;
    auto findNext = [&openAfter](const QString& text) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return openAfter.push_back(false);
        dialog->findChild<QLineEdit*>(QStringLiteral("text"))->setText(text);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
        openAfter.push_back(dialog->isVisible());
    };
    QTimer::singleShot(0, [&] {
        findNext("nothing");
        findNext("Server");
    });
    Editor().ShowFindDialog();
    EXPECT_EQ(openAfter, (std::vector<bool>{true, false}));
    EXPECT_EQ(Run("TreeAtom"), AtomHandle(Server));
    EXPECT_EQ(Answering->Shown.size(), shown + 1) << "one \"not found\" box";
}

TEST_F(ModelTreeWindowTest, DraggingOnTheTreeOffersTheShownAtom) {
    ShowModelTree();
    std::uint32_t dragged = 0;
    Editor().StartDrag = [&dragged](QObject*, std::uint32_t handle) {
        dragged = handle;
        return true;
    };
    QTreeWidget& tree = Editor().Tree();
    const QPoint at = tree.visualItemRect(tree.topLevelItem(0)->child(1)).center();
    auto send = [&tree](QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, tree.viewport()->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(1, 0), Qt::LeftButton);
    EXPECT_EQ(dragged, 0u) << "a move shorter than the drag distance is no drag";
    send(QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    EXPECT_EQ(dragged, AtomHandle(Server));
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Pixels of the summary drawing: white ground, the shown atom red in the middle, its contents pale
// green around it; Zoom In doubles the scale and a rebuild sets it back.
TEST_F(ModelTreeWindowTest, TheSummaryDrawingShowsTheAtomAndItsContents) {
    Queue->Location = {50, 40, 0};
    Queue->Size = {4, 2, 1};
    TAtom* product = Make(Queue, "Product");
    product->Location = {0, 0, 0};
    product->Size = {1, 1, 1};
    Run("DisplayTreeView(Model, [Tree], [], 1, 0, 1)");
    ASSERT_TRUE(Editor().SummaryPanel().isVisible());
    ASSERT_TRUE(Editor().SelectAtomNode(Queue));
    const QImage image = Editor().SummaryImage().pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    const QPoint centre(image.width() / 2, image.height() / 2);
    EXPECT_EQ(image.pixelColor(centre + QPoint(5, 5)), QColor(Qt::red));
    // The product sits in the queue's corner, 20 by 10 pixels up and left of the centre, over the
    // queue, although the queue stands far from its container's origin.
    EXPECT_EQ(image.pixelColor(centre + QPoint(-15, -5)), QColor(199, 210, 193));
    EXPECT_EQ(image.pixelColor(QPoint(2, 2)), QColor(Qt::white));
    Editor().ZoomSummary(2);
    EXPECT_DOUBLE_EQ(Editor().VegScale(), 20);
    Editor().RefreshTree();
    EXPECT_DOUBLE_EQ(Editor().VegScale(), 10);
    Editor().SetSummaryShown(false);
    EXPECT_FALSE(Editor().SummaryPanel().isVisible());
}

// A test catalogue translates the open window when the forms are translated, and a window made
// afterwards translates itself.
TEST_F(ModelTreeWindowTest, TheWindowIsTranslatedFromTheLoadedTexts) {
    ShowModelTree();
    const std::string catalogue = (Folder / "test.lang").string();
    std::ofstream(catalogue) << "100\tKV6\n1502\tBaumansicht\n1503\t&Bearbeiten\n1504\t&Rückgängig\n"
                                "1530\tAtom-Seite\n1541\t&Anwenden\n1580\tName des Atoms:\n";
    ASSERT_TRUE(LoadLanguageCatalogue(catalogue));
    Env().TranslateForms();
    LoadLanguageModule(kDefaultLanguage);
    TformAtomEditor& editor = Editor();
    EXPECT_EQ(editor.windowTitle(), "Baumansicht");
    EXPECT_EQ(editor.PageControl().tabText(0), "Atom-Seite");
    EXPECT_EQ(Env().ApplicationTitle(), "KV6");
    QMenu* edit = editor.findChild<QMenuBar*>()->actions().front()->menu();
    EXPECT_EQ(edit->title(), "&Bearbeiten");
    EXPECT_EQ(edit->actions().front()->text(), "&Rückgängig");
    QStringList buttons, labels;
    for (const QPushButton* button : editor.findChildren<QPushButton*>()) buttons << button->text();
    for (const QLabel* label : editor.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(buttons.contains("&Anwenden"));
    EXPECT_TRUE(labels.contains("Name des Atoms:"));
    EXPECT_TRUE(labels.contains("Version:")) << "texts the catalogue lacks stay";

    ASSERT_TRUE(LoadLanguageCatalogue(catalogue));
    TformAtomEditor made;
    LoadLanguageModule(kDefaultLanguage);
    EXPECT_EQ(made.windowTitle(), "Baumansicht");
    EXPECT_EQ(made.PageControl().tabText(0), "Atom-Seite");
}

} // namespace
} // namespace kq
