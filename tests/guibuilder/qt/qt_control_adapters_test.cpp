#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "environment/script/script_editor.h"
#include "guibuilder/core/functions/grid_access.h"
#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/instances/view_panel.h"
#include "guibuilder/qt/instances/qt_control_adapters.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handles.h"
#include "guibuilder/qt/editors/qt_icon_box.h"
#include "guibuilder/qt/editors/qt_shadow_combo_box.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/qt/qt_gui_fixture.h"
#include "tests/kernel/services/recording_draw_engine.h"

namespace kq::gui {
namespace {

// The form with one control of every kind, shown by Qt on the off-screen platform.
class QtAdapterTest : public EveryKindTest<QtGuiTest> {
protected:
    void SetUp() override {
        EveryKindTest::SetUp();
        form = InstanceWidget(*inspector->Current());
        ViewPanelEngines().ModelAtom = [this] { return &model; }; // the view panels show the open model
    }
    void TearDown() override {
        SetColourChooser(nullptr);
        EveryKindTest::TearDown();
        ViewPanelEngines().ModelAtom = nullptr;
    }
    // The widget of a control, by its name.
    template <class T> T* Widget(const std::string& name) {
        TInstance& instance = *inspector->Current();
        for (int i = 1; i <= instance.ControlCount(); ++i)
            if (instance.Entry(i).Name == name)
                for (QWidget* widget : form->window()->findChildren<QWidget*>())
                    if (widget->property("kqControl").toInt() == i) return dynamic_cast<T*>(widget);
        return nullptr;
    }
    void Code(const std::string& control, const std::string& event, const std::string& code) {
        Run("GuiControl([" + control + "], GuiEvent([" + event + "], " + Text(code) + "))");
    }
    // Script that makes Text, "{" and "}" standing for brackets and "|" for the separator.
    static std::string Text(const std::string& text) {
        std::string script = "Concat([], ["; // Concat joins two texts at least
        for (char c : text)
            script += c == '{'   ? "], Char(91), ["
                      : c == '}' ? "], Char(93), ["
                      : c == '|' ? "], Char(1), ["
                                 : std::string(1, c);
        return script + "])";
    }
    long double Stored(const std::string& name) { return Run("GuiStore([" + name + "])").Number; }
    std::string Get(const std::string& control, const std::string& property) {
        return Run("GuiControl([" + control + "], GuiGet([" + property + "]))").Text;
    }
    long double GetNumber(const std::string& control, const std::string& property) {
        return Run("GuiControl([" + control + "], GuiGet([" + property + "]))").Number;
    }
    // A shown window hears of its new size later, from the platform: the events of the form and of
    // its client area, which holds the controls, are sent here.
    void Resize(int width, int height) {
        QWidget* client = Widget<QWidget>("Button1")->parentWidget();
        const QSize old = form->size(), oldClient = client->size();
        form->resize(width, height);
        QResizeEvent resized(form->size(), old);
        QApplication::sendEvent(form, &resized);
        QResizeEvent clientResized(client->size(), oldClient);
        QApplication::sendEvent(client, &clientResized);
    }
    // A press in the middle and the release at At (the middle when not given).
    static void Click(QWidget& widget, Qt::MouseButton button = Qt::LeftButton, std::optional<QPointF> at = {}) {
        const QPointF middle(widget.width() / 2.0, widget.height() / 2.0);
        const QPointF end = at.value_or(middle);
        QMouseEvent press(QEvent::MouseButtonPress, middle, widget.mapToGlobal(middle), button, button,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, end, widget.mapToGlobal(end), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
    }

    QWidget* form = nullptr;
    TAtom model;
};

TEST_F(QtAdapterTest, EveryKindGetsItsWidget) {
    const struct {
        const char* Name;
        const char* Class;
    } cases[] = {
        {"Button1", "QPushButton"},
        {"CheckBox1", "QCheckBox"},
        {"ComboBox1", "QComboBox"},
        {"Edit1", "QLineEdit"},
        {"Image1", "QLabel"},
        {"Label1", "QLabel"},
        {"ListBox1", "QListWidget"},
        {"Memo1", "QPlainTextEdit"},
        {"MultiPage1", "QTabWidget"},
        {"Panel1", "QFrame"},
        {"RadioButton1", "QRadioButton"},
        {"RadioGroup1", "QGroupBox"},
        {"SinglePage1", "QWidget"},
        {"StaticText1", "QLabel"},
        {"Table1", "QTableWidget"},
        {"Tabs1", "QFrame"},
        {"Colorpicker1", "QFrame"},
        {"ScriptEdit1", "QLineEdit"},
        {"SyntaxComboBox1", "QFrame"},
        {"Icon1", "QScrollArea"},
        {"CodeEditor1", "QWidget"},
        {"SmartEdit1", "QFrame"},
        {"MainMenu1", "QMenuBar"},
        {"TreeView1", "QTreeWidget"},
        {"StatusBar1", "QFrame"},
        {"PopupMenu1", "QMenu"},
        {"Trackbar1", "QSlider"},
        {"Progressbar1", "QProgressBar"},
    };
    for (const auto& c : cases) {
        QWidget* widget = Widget<QWidget>(c.Name);
        ASSERT_NE(widget, nullptr) << c.Name;
        EXPECT_TRUE(widget->inherits(c.Class)) << c.Name << " is " << widget->metaObject()->className();
    }
    EXPECT_EQ(Widget<QTabWidget>("MultiPage1")->count(), 2);
    EXPECT_EQ(Widget<QTabWidget>("MultiPage1")->tabText(1), "Two");
    EXPECT_EQ(Widget<QSlider>("Trackbar1")->value(), 3);
    EXPECT_EQ(Widget<QProgressBar>("Progressbar1")->value(), 6);
    EXPECT_EQ(Widget<QTableWidget>("Table1")->columnCount(), 5);
    // Anchored to the right, a control keeps its distance to the right side; to both sides, it
    // stretches. Aligned controls stack along their side.
    Run("GuiControl([Button1], GuiSet([Anchors], [(Top,Right)]))");
    Run("GuiControl([Edit1], GuiSet([Anchors], [(Left,Top,Right)]))");
    Run("GuiControl([ListBox1], GuiSet([Align], [Bottom]))");
    const QRect button = Widget<QWidget>("Button1")->geometry();
    const QRect edit = Widget<QWidget>("Edit1")->geometry();
    Resize(form->width() + 40, form->height() + 20);
    EXPECT_EQ(Widget<QWidget>("Button1")->geometry(), button.translated(40, 0));
    EXPECT_EQ(Widget<QWidget>("Edit1")->width(), edit.width() + 40);
    EXPECT_EQ(Widget<QWidget>("StatusBar1")->geometry().bottom(), form->height() - 1);
    EXPECT_EQ(Widget<QWidget>("ListBox1")->geometry().bottom(),
              Widget<QWidget>("StatusBar1")->geometry().top() - 1);
    // Properties every widget shows: limits, default button, label focus control, combo style.
    Run("GuiControl([Memo1], GuiSet([MaxWidth], 90))");
    EXPECT_EQ(Widget<QWidget>("Memo1")->maximumWidth(), 90);
    Run("GuiControl([Memo1], GuiSet([MaxWidth], 0))");
    EXPECT_EQ(Widget<QWidget>("Memo1")->maximumWidth(), QWIDGETSIZE_MAX);
    Run("GuiControl([Button1], GuiSet([Default], [True]))");
    EXPECT_TRUE(Widget<QPushButton>("Button1")->isDefault());
    Run("GuiControl([Button1], GuiSet([Cancel], [True]))");
    Code("Button1", "Click", "GuiStore({escaped}, 1)");
    QShortcut* escape = Widget<QPushButton>("Button1")->findChild<QShortcut*>();
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->key(), QKeySequence(Qt::Key_Escape));
    emit escape->activated();
    EXPECT_EQ(Stored("escaped"), 1);
    Run("GuiControl([Button1], GuiSet([Cancel], [False]))");
    EXPECT_EQ(Widget<QPushButton>("Button1")->findChild<QShortcut*>(), nullptr);
    Run("GuiControl([Label1], GuiSet([FocusControl], [Edit1]))");
    EXPECT_EQ(Widget<QLabel>("Label1")->buddy(), Widget<QWidget>("Edit1"));
    EXPECT_TRUE(Widget<QComboBox>("ComboBox1")->isEditable());
    Run("GuiControl([ComboBox1], GuiSet([Style], [DropDownList]))");
    EXPECT_FALSE(Widget<QComboBox>("ComboBox1")->isEditable());
    Run("GuiShow([all])");
    // The status bar keeps to the bottom of the form, and says when its size changes.
    QWidget* status = Widget<QWidget>("StatusBar1");
    Code("StatusBar1", "Resize", "GuiStore({resized}, 1)");
    Resize(form->width() + 10, form->height());
    EXPECT_EQ(Stored("resized"), 1);
    EXPECT_EQ(status->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(status->geometry().bottom(), form->height() - 1);
    EXPECT_EQ(status->width(), form->width());
    if (const char* shot = std::getenv("KQ_GUI_EVERY_KIND_SCREENSHOT")) form->grab().save(shot);
}

TEST_F(QtAdapterTest, ClicksOnChoosingControlsRaiseChange) {
    Code("CheckBox1", "Change", "GuiStore({check}, GuiControl({CheckBox1}, GuiGet({Checked})))");
    Code("RadioButton1", "Change", "GuiStore({radio}, 1)");
    Code("RadioGroup1", "Change", "GuiStore({group}, GuiControl({RadioGroup1}, GuiGet({ItemIndex})))");
    Run("GuiControl([RadioGroup1], GuiSet([Items], Concat([a], Char(13), Char(10), [b])))");
    Code("Image1", "Click", "GuiStore({picture}, 1)");
    Click(*Widget<QWidget>("Image1"));
    EXPECT_EQ(Stored("picture"), 1);
    Widget<QCheckBox>("CheckBox1")->click();
    EXPECT_EQ(Stored("check"), 1);
    Widget<QRadioButton>("RadioButton1")->click();
    EXPECT_EQ(Stored("radio"), 1);
    QList<QRadioButton*> choices = Widget<QGroupBox>("RadioGroup1")->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 2);
    choices[1]->click();
    EXPECT_EQ(Stored("group"), 2);
    // A script's index checks the button.
    Run("GuiControl([RadioGroup1], GuiSet([ItemIndex], 1))");
    EXPECT_TRUE(choices[0]->isChecked());
    // A list box raises Change on every click, also on the item already chosen, and on a choice
    // by key.
    Run("GuiControl([ListBox1], GuiSet([Items], Concat([a], Char(13), Char(10), [b])))");
    Code("ListBox1", "Change", "GuiStore({list}, GuiStore({list}) + 1)");
    auto* list = Widget<QListWidget>("ListBox1");
    emit list->clicked(list->model()->index(0, 0));
    emit list->clicked(list->model()->index(0, 0));
    EXPECT_EQ(Stored("list"), 2);
    list->setCurrentRow(1);
    EXPECT_EQ(Stored("list"), 3);
    EXPECT_EQ(GetNumber("ListBox1", "ItemIndex"), 2);
    // The form's Click: a click on its client area.
    Run("GuiControl(0, GuiEvent([Click], " + Text("GuiStore({form}, 1)") + "))");
    Click(*Widget<QWidget>("Button1")->parentWidget());
    EXPECT_EQ(Stored("form"), 1);
}

// Typing into a combo box changes its Text, each key a Change, as choosing an entry does.
TEST_F(QtAdapterTest, TypingIntoAComboBoxChangesItsText) {
    Run("GuiControl([ComboBox1], GuiSet([Items], Concat([a], Char(13), Char(10), [b])))");
    Code("ComboBox1", "Change", "GuiStore({changes}, GuiStore({changes}) + 1)");
    auto* combo = Widget<QComboBox>("ComboBox1");
    ASSERT_TRUE(combo->isEditable());
    combo->setEditText(QString());
    EXPECT_EQ(Stored("changes"), 0);
    QTest::keyClicks(combo->lineEdit(), "xy");
    EXPECT_EQ(Get("ComboBox1", "Text"), "xy");
    EXPECT_EQ(Stored("changes"), 2);
    combo->setCurrentIndex(1); // a choice: one Change, the entry's text
    EXPECT_EQ(Get("ComboBox1", "Text"), "b");
    EXPECT_EQ(Stored("changes"), 3);
}

// The form's ActiveControl has the focus, and the control the focus went to is its ActiveControl.
TEST_F(QtAdapterTest, TheActiveControlHasTheFocus) {
    Run("GuiControl(0, GuiSet([ActiveControl], [Memo1]))");
    EXPECT_EQ(form->focusWidget(), Widget<QWidget>("Memo1"));
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(Widget<QWidget>("Edit1"), &focus);
    EXPECT_EQ(Run("GuiControl(0, GuiGet([ActiveControl]))").Text, "Edit1");
}

TEST_F(QtAdapterTest, DroppingDownAListRaisesDropDown) {
    Code("ComboBox1", "DropDown", "GuiStore({combo}, 1)");
    Code("SyntaxComboBox1", "DropDown", "GuiStore({syntax}, 1)");
    Widget<QComboBox>("ComboBox1")->showPopup();
    Widget<TShadowComboBox>("SyntaxComboBox1")->Combo->showPopup();
    EXPECT_EQ(Stored("combo"), 1);
    EXPECT_EQ(Stored("syntax"), 1);
    Widget<QComboBox>("ComboBox1")->hidePopup();
    Widget<TShadowComboBox>("SyntaxComboBox1")->Combo->hidePopup();
}

TEST_F(QtAdapterTest, ValueControlsReportTheirValues) {
    Code("Trackbar1", "Change", "GuiStore({track}, GuiControl({Trackbar1}, GuiGet({TrackPosition})))");
    Widget<QSlider>("Trackbar1")->setValue(7);
    EXPECT_EQ(Stored("track"), 7);
    Run("GuiControl([Progressbar1], GuiSet([Progress], 9))");
    EXPECT_EQ(Widget<QProgressBar>("Progressbar1")->value(), 9);
    Code("Memo1", "Change", "GuiStore({memo}, 1)");
    Widget<QPlainTextEdit>("Memo1")->setPlainText("one\ntwo");
    EXPECT_EQ(Stored("memo"), 1);
    EXPECT_EQ(Get("Memo1", "Lines"), "one\r\ntwo\r\n");
    Run("GuiControl([Tabs1], GuiSet([Items], Concat([x], Char(13), Char(10), [y])))");
    auto* tabs = Widget<QWidget>("Tabs1")->findChild<QTabBar*>();
    ASSERT_EQ(tabs->count(), 2);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(GetNumber("Tabs1", "ItemIndex"), 2);
    Widget<QTabWidget>("MultiPage1")->setCurrentIndex(1);
    EXPECT_EQ(GetNumber("MultiPage1", "ActivePage"), 2);
    Run("GuiControl([SinglePage2], GuiSet([PageIndex], 1))");
    EXPECT_EQ(Widget<QTabWidget>("MultiPage1")->tabText(0), "Two");
    EXPECT_EQ(GetNumber("SinglePage1", "PageIndex"), 2);
}

// A script that changes what a control shows raises the control's Change where its own change
// notification reports every change; controls that report only the modeller's pick, or raise
// Change on a click, stay quiet. Setting the value a control already shows changes nothing.
TEST_F(QtAdapterTest, AScriptsChangeOfAValueRaisesChange) {
    Run("GuiControl([ComboBox1], GuiSet([Items], Concat([a], Char(13), Char(10), [b])))");
    Run("GuiControl([Tabs1], GuiSet([Items], Concat([x], Char(13), Char(10), [y])))");
    const struct {
        std::string Control, Property, Value;
        int Runs;
    } cases[] = {
        {"Edit1", "Text", "[typed]", 1},
        {"Memo1", "Lines", "[one]", 1},
        {"ComboBox1", "ItemIndex", "2", 1},
        {"ComboBox1", "Text", "[a]", 1},
        {"Trackbar1", "TrackPosition", "5", 1},
        {"Tabs1", "ItemIndex", "2", 1},
        {"MultiPage1", "ActivePage", "2", 1},
        {"Colorpicker1", "Color", "255", 0},
        {"Icon1", "Icon", "2", 0},
        {"ScriptEdit1", "Code", "[Abs(1)]", 0},
        {"CheckBox1", "Checked", "1", 0},
        {"RadioButton1", "Checked", "1", 0},
        {"ListBox1", "ItemIndex", "1", 0},
    };
    for (const auto& c : cases) {
        const std::string runs = "runs" + c.Control + c.Property;
        Code(c.Control, "Change", "GuiStore({" + runs + "}, GuiStore({" + runs + "}) + 1)");
        const std::string set = "GuiControl([" + c.Control + "], GuiSet([" + c.Property + "], " + c.Value + "))";
        Run(set);
        EXPECT_EQ(Stored(runs), c.Runs) << c.Control << " " << c.Property;
        Run(set);
        EXPECT_EQ(Stored(runs), c.Runs) << c.Control << " " << c.Property << " set again";
    }
}

// A Change code that changes its own control is not run again for that change.
TEST_F(QtAdapterTest, AChangeCodeThatSetsItsOwnControlRunsOnce) {
    Code("Edit1", "Change",
         "Do(GuiStore({runs}, GuiStore({runs}) + 1), "
         "GuiControl({Edit1}, GuiSet({Text}, Concat(GuiControl({Edit1}, GuiGet({Text})), {x}))))");
    Run("GuiControl([Edit1], GuiSet([Text], [a]))");
    EXPECT_EQ(Stored("runs"), 1);
    EXPECT_EQ(Get("Edit1", "Text"), "ax");
    QTest::keyClicks(Widget<QLineEdit>("Edit1"), "b");
    EXPECT_EQ(Stored("runs"), 2);
    EXPECT_EQ(Get("Edit1", "Text"), "axbx");
}

TEST_F(QtAdapterTest, SelectCellCodeCanRefuseTheCell) {
    auto* table = Widget<QTableWidget>("Table1");
    table->setCurrentCell(2, 2);
    Code("Table1", "SelectCell", "Do(GuiParameters(3, 0), GuiStore({asked}, GuiStore({asked}) + 1))");
    table->setCurrentCell(3, 3);
    EXPECT_EQ(table->currentRow(), 2);
    EXPECT_EQ(GetNumber("Table1", "ActiveColumn"), 2);
    // A refused click leaves the current cell the one selected, also when the pointer moves on
    // with the button held; the code is asked once a click.
    const QPoint cell = table->visualRect(table->model()->index(3, 1)).center();
    for (const QPoint release : {cell, cell + QPoint(1, 0)}) {
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell);
        if (release != cell) QTest::mouseMove(table->viewport(), release);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, release);
        EXPECT_EQ(table->currentRow(), 2);
        EXPECT_FALSE(table->item(3, 1)->isSelected()) << release.x();
        EXPECT_TRUE(table->item(2, 2)->isSelected()) << release.x();
    }
    EXPECT_EQ(Stored("asked"), 3); // setCurrentCell and the two clicks
    Code("Table1", "SelectCell",
         "Do(GuiStore({row}, GuiParameters(1)), GuiStore({runs}, GuiStore({runs}) + 1))");
    table->setCurrentCell(4, 1);
    EXPECT_EQ(Stored("row"), 4);
    EXPECT_EQ(GetNumber("Table1", "ActiveRow"), 4);
    // An allowed click runs the code once and selects the cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(Stored("runs"), 2);
    EXPECT_EQ(Stored("row"), 3);
    EXPECT_EQ(table->currentRow(), 3);
    EXPECT_TRUE(table->item(3, 1)->isSelected());
    // Cells a script writes show; cells the user types reach the grid.
    TLiveControl* control = Control("Table1");
    ASSERT_TRUE(SetCellText(*control, 1, 2, "seen"));
    EXPECT_EQ(table->item(1, 2)->text().toStdString(), "seen");
    table->item(3, 3)->setText("typed");
    EXPECT_EQ(CellText(*control, 3, 3), "typed");
}

// The table shows the grid's sizes: its DefaultWidth and DefaultHeight where no script set one.
TEST_F(QtAdapterTest, TheTableShowsItsDefaultWidthAndHeight) {
    auto* table = Widget<QTableWidget>("Table1");
    EXPECT_EQ(table->columnWidth(3), 64);
    EXPECT_EQ(table->rowHeight(3), 15);
    Run("GuiControl([Table1], GuiSet([ColWidths], 2, 90))");
    Run("GuiControl([Table1], GuiSet([DefaultWidth], 80))");
    Run("GuiControl([Table1], GuiSet([DefaultHeight], 22))");
    EXPECT_EQ(table->columnWidth(3), 80);
    EXPECT_EQ(table->columnWidth(2), 90);
    EXPECT_EQ(table->rowHeight(3), 22);
    EXPECT_EQ(GetNumber("Table1", "DefaultHeight"), 22);
}

// The table shows as many columns and rows as a script gives it, with the cells inside kept.
TEST_F(QtAdapterTest, TheTableShowsItsColumnAndRowCounts) {
    auto* table = Widget<QTableWidget>("Table1");
    ASSERT_TRUE(SetCellText(*Control("Table1"), 1, 1, "kept"));
    Run("GuiControl([Table1], GuiSet([ColCount], 8))");
    Run("GuiControl([Table1], GuiSet([RowCount], 3))");
    EXPECT_EQ(table->columnCount(), 8);
    EXPECT_EQ(table->rowCount(), 3);
    ASSERT_NE(table->item(1, 1), nullptr);
    EXPECT_EQ(table->item(1, 1)->text().toStdString(), "kept");
}

// A panel shows its outer bevel at its edge and its inner bevel inside its border, each as wide as
// BevelWidth: raised light at the top and left and dark at the bottom and right, lowered the other
// way round.
TEST_F(QtAdapterTest, APanelShowsItsBevels) {
    QWidget* panel = Widget<QWidget>("Panel1");
    const QRgb light = panel->palette().color(QPalette::Light).rgb();
    const QRgb dark = panel->palette().color(QPalette::Dark).rgb();
    auto pixel = [panel](int x, int y) { return panel->grab().toImage().pixel(x, y); };
    const int w = panel->width(), h = panel->height();
    EXPECT_EQ(pixel(0, h / 2), light) << "raised, one pixel wide";
    EXPECT_EQ(pixel(w / 2, 0), light);
    EXPECT_EQ(pixel(w - 1, h / 2), dark);
    EXPECT_EQ(pixel(w / 2, h - 1), dark);
    EXPECT_NE(pixel(1, h / 2), light);
    // The caption in the text colour, not a bevel's.
    const QImage shot = panel->grab().toImage();
    const QRgb text = panel->palette().color(QPalette::WindowText).rgb();
    bool written = false;
    for (int y = 1; y < h - 1 && !written; ++y)
        for (int x = 1; x < w - 1 && !written; ++x)
            written = shot.pixel(x, y) == text;
    EXPECT_TRUE(written);
    Run("GuiControl([Panel1], GuiSet([BevelOuter], [Lowered]))");
    Run("GuiControl([Panel1], GuiSet([BevelInner], [Raised]))");
    Run("GuiControl([Panel1], GuiSet([BevelWidth], 2))");
    Run("GuiControl([Panel1], GuiSet([BorderWidth], 3))");
    const struct {
        int X;
        QRgb Colour;
    } lowered[] = {{0, dark}, {1, dark}, {5, light}, {6, light}, {w - 1, light}, {w - 2, light}, {w - 6, dark}, {w - 7, dark}};
    for (const auto& c : lowered)
        EXPECT_EQ(pixel(c.X, h / 2), c.Colour) << c.X;
}

TEST_F(QtAdapterTest, ColourPickerChangesOnlyOnANewColour) {
    Code("Colorpicker1", "Change", "GuiStore({picked}, GuiStore({picked}) + 1)");
    std::int32_t answer = 16777215;
    bool confirm = true;
    SetColourChooser([&](std::int32_t& colour) {
        colour = answer;
        return confirm;
    });
    auto* picker = Widget<QWidget>("Colorpicker1");
    Click(*picker); // the same white
    EXPECT_EQ(Stored("picked"), 0);
    answer = 0x0000FF;
    Click(*picker, Qt::RightButton); // no click: no dialog
    Click(*picker, Qt::LeftButton, QPointF(-5, -5)); // let go outside: no click
    EXPECT_EQ(GetNumber("Colorpicker1", "Color"), 16777215);
    confirm = false; // cancelled
    Click(*picker);
    EXPECT_EQ(GetNumber("Colorpicker1", "Color"), 16777215);
    confirm = true;
    Click(*picker);
    EXPECT_EQ(Stored("picked"), 1);
    EXPECT_EQ(GetNumber("Colorpicker1", "Color"), 0x0000FF);
    EXPECT_EQ(picker->palette().color(picker->backgroundRole()), QColor(255, 0, 0));
}

TEST_F(QtAdapterTest, MenuItemsAndTreeNodesRunTheirCode) {
    Run("GuiControl([MainMenu1], GuiSet([MainMenuItems], " +
        Text("|objectstart|level:0|caption:File|enabled:true|visible:true|objectend|objectstart|level:0.0|"
             "name:Go|caption:Go|code:GuiStore({menu}, 5)|enabled:true|visible:true|objectend") +
        "))");
    auto* bar = Widget<QMenuBar>("MainMenu1");
    ASSERT_EQ(bar->actions().size(), 1);
    QAction* go = bar->actions()[0]->menu()->actions().at(0);
    EXPECT_EQ(go->text(), "Go");
    go->trigger();
    EXPECT_EQ(Stored("menu"), 5);

    Code("TreeView1", "NodeChange", "GuiStore({changed}, 1)");
    Run("GuiControl([TreeView1], GuiSet([TreeItems], " +
        Text("|objectstart|level:0|name:n|txt:Node|selectcode:GuiStore({picked}, 3)|objectend") + "))");
    auto* tree = Widget<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(Get("TreeView1", "Selected"), "n");
    EXPECT_EQ(Stored("picked"), 3);
    EXPECT_EQ(Stored("changed"), 1);
}

// A tree without code of its own: choosing a node runs only that node's code, and nothing that
// would run itself again.
TEST_F(QtAdapterTest, ATreeWithoutCodeRunsOnlyTheCodeOfTheChosenNode) {
    Run("GuiControl([TreeView1], GuiSet([TreeItems], " +
        Text("|objectstart|level:0|name:a|txt:A|objectend"
             "|objectstart|level:0|name:b|txt:B|selectcode:GuiStore({picked}, 4)|objectend") +
        "))");
    auto* tree = Widget<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(Get("TreeView1", "Selected"), "a");
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(Get("TreeView1", "Selected"), "b");
    EXPECT_EQ(Stored("picked"), 4);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The table's Options act by their element numbers.
TEST_F(QtAdapterTest, TheTablesOptionsActByTheirElementNumbers) {
    auto* table = Widget<QTableWidget>("Table1");
    const struct {
        const char* What;
        int Options;
        bool Editable;
        bool Grid;
        QAbstractItemView::SelectionBehavior Behaviour;
        QAbstractItemView::SelectionMode Mode;
    } cases[] = {
        {"Editing (10)", 1 << 10, true, false, QAbstractItemView::SelectItems, QAbstractItemView::SingleSelection},
        {"RowSizing (6)", 1 << 6, false, false, QAbstractItemView::SelectItems, QAbstractItemView::SingleSelection},
        {"VertLine (2), RangeSelect (4)", 1 << 2 | 1 << 4, false, true, QAbstractItemView::SelectItems,
         QAbstractItemView::ExtendedSelection},
        {"HorzLine (3), RowSelect (12)", 1 << 3 | 1 << 12, false, true, QAbstractItemView::SelectRows,
         QAbstractItemView::SingleSelection},
    };
    for (const auto& c : cases) {
        Run("GuiControl([Table1], GuiSet([Options], " + std::to_string(c.Options) + "))");
        EXPECT_EQ(table->editTriggers() != QAbstractItemView::NoEditTriggers, c.Editable) << c.What;
        EXPECT_EQ(table->showGrid(), c.Grid) << c.What;
        EXPECT_EQ(table->selectionBehavior(), c.Behaviour) << c.What;
        EXPECT_EQ(table->selectionMode(), c.Mode) << c.What;
    }
}

TEST_F(QtAdapterTest, ButtonApplyReachesEveryControlAfterClick) {
    Run("GuiControl([Button1], GuiSet([Apply], 3))");
    Code("Button1", "Click", "GuiStore({order}, 1)");
    Code("CheckBox1", "Apply", "GuiStore({check}, GuiStore({order}) * 10 + GuiParameters(1))");
    Code("All", "Apply", "GuiStore({form}, GuiParameters(1))");
    Widget<QPushButton>("Button1")->click();
    EXPECT_EQ(Stored("check"), 13);
    EXPECT_EQ(Stored("form"), 3);
    // No Apply when the Click code destroyed the instance.
    Code("Button1", "Click", "GuiDestroy");
    Run("GuiStore([form], 0)");
    Widget<QPushButton>("Button1")->click();
    EXPECT_EQ(Run("GuiStore([form])").Number, 0);
}

TEST_F(QtAdapterTest, CodeFieldsMakeCode) {
    // A smart edit's template: the edited parameter goes into the code.
    Run("GuiControl([SmartEdit1], GuiSet([Lines], [Wait(~1)|wait ~5~ seconds]))");
    auto* smart = Widget<QFrame>("SmartEdit1");
    QTextEdit* text = smart->findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), "wait 5 seconds  ");
    QTextCursor cursor(text->document());
    cursor.setPosition(5);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    cursor.insertText("12");
    EXPECT_EQ(Get("SmartEdit1", "String"), "{.Wait(~1)|wait ~12~ seconds .}Wait(12)");
    // A value set by script comes first and keeps its template.
    Run("GuiControl([SmartEdit1], GuiSet([String], [x := 1]))");
    EXPECT_EQ(smart->findChild<QComboBox*>()->count(), 2);
    EXPECT_EQ(Get("SmartEdit1", "String"), "{.~1|~x := 1~ .}x := 1");

    // A script field opens the code editor on a key while its marker shows.
    int opened = 0;
    SetScriptCodeEditor([&opened](const std::string&, const std::string& code) {
        ++opened;
        return std::optional<std::string>(code + "!");
    });
    Code("ScriptEdit1", "Change", "GuiStore({edited}, 1)");
    auto* edit = Widget<QLineEdit>("ScriptEdit1");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Get("ScriptEdit1", "Code"), "!");
    EXPECT_EQ(edit->text().toStdString(), "!");
    EXPECT_EQ(edit->cursorPosition(), 0) << "the code reads from its start";
    EXPECT_EQ(Stored("edited"), 1);
    Run("GuiControl([ScriptEdit1], GuiSet([ContainsQ7S], [False]))");
    edit->end(false);
    QApplication::sendEvent(edit, &key);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(edit->text().toStdString(), "!a");
    SetScriptCodeEditor(nullptr);
}

// A CodeEditor is the script editor: the code coloured, the editor's context menu and its status
// bar of line and column; its text is the Code both ways.
TEST_F(QtAdapterTest, TheCodeEditorIsTheScriptEditor) {
    auto* panel = Widget<TScriptEditor>("CodeEditor1");
    ASSERT_NE(panel, nullptr);
    TQ7ScriptEditor& editor = panel->Editor();
    Run("GuiControl([CodeEditor1], GuiSet([Code], [Max(1, 2)]))");
    EXPECT_EQ(editor.PlainText(), "Max(1, 2)");
    EXPECT_EQ(editor.SlotAtPosition(0), kSlotScript);
    EXPECT_EQ(editor.SlotAtPosition(4), kSlotNumber);
    const QList<QAction*> items = editor.ContextMenu()->actions();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const QAction* item) { return item->shortcut() == QKeySequence(Qt::Key_F10); }));
    EXPECT_TRUE(panel->StatusBarShown());
    EXPECT_FALSE(panel->PositionPanel().text().isEmpty());
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("\nMin(3, 4)");
    EXPECT_EQ(Get("CodeEditor1", "Code"), "Max(1, 2)\nMin(3, 4)");
    Run("GuiControl([CodeEditor1], GuiSet([ShowStatusbar], [False]))");
    EXPECT_FALSE(panel->StatusBarShown());
    Run("GuiControl([CodeEditor1], GuiSet([ReadOnly], [True]))");
    EXPECT_TRUE(editor.isReadOnly());
}

TEST_F(QtAdapterTest, ASyntaxComboBoxGivesTheChosenCodeItem) {
    auto* box = Widget<TShadowComboBox>("SyntaxComboBox1");
    ASSERT_NE(box, nullptr);
    Run("GuiControl([SyntaxComboBox1], GuiSet([CodeItems], " +
        Text("|objectstart|code:a := 1|objectend|objectstart|code:b := 2|objectend") + "))");
    ASSERT_EQ(box->Combo->count(), 2);
    EXPECT_FALSE(box->Marker->isHidden());
    Code("SyntaxComboBox1", "Change", "GuiStore({changed}, GuiStore({changed}) + 1)");
    Code("SyntaxComboBox1", "Enter", "GuiStore({entered}, 1)");

    // Chosen from the dropped list: the entry's code is the result and Change runs.
    box->Combo->showPopup();
    QAbstractItemView* list = box->Combo->view();
    list->setCurrentIndex(list->model()->index(1, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(Stored("changed"), 1);
    EXPECT_EQ(Get("SyntaxComboBox1", "ResultCode"), "b := 2");
    EXPECT_EQ(GetNumber("SyntaxComboBox1", "ItemIndex"), 2);
    // Chosen by keys: the entry's text with its blanks, and no Change.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(box->Combo, &up);
    EXPECT_EQ(Get("SyntaxComboBox1", "ResultCode"), "a := 1" + std::string(24, ' '));
    EXPECT_EQ(Stored("changed"), 1);

    // A result code set by script shows in the overlay; one edited there reaches the script.
    Run("GuiControl([SyntaxComboBox1], GuiSet([ResultCode], [c := 3]))");
    EXPECT_EQ(box->Overlay->text(), "c := 3");
    SetScriptCodeEditor([](const std::string&, const std::string& code) {
        return std::optional<std::string>(code + "!");
    });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(box->Overlay, &key);
    SetScriptCodeEditor(nullptr);
    EXPECT_EQ(Get("SyntaxComboBox1", "ResultCode"), "c := 3!");

    // The inner combo's focus and keys are the control's, once each; without code the marker goes.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(box->Combo, &focus);
    EXPECT_EQ(Stored("entered"), 1);
    Code("SyntaxComboBox1", "KeyDown", "GuiStore({keys}, GuiStore({keys}) + 1)");
    QKeyEvent function(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(box->Combo, &function);
    EXPECT_EQ(Stored("keys"), 1);
    Run("GuiControl([SyntaxComboBox1], GuiSet([ContainsQ7S], [False]))");
    EXPECT_TRUE(box->Marker->isHidden());
    EXPECT_EQ(box->Overlay->textMargins().left(), 0);
}

TEST_F(QtAdapterTest, ViewPanelsOpenTheirEngineFromTheEventLoopAndShowWhenItCloses) {
    HeadlessViewServices views;
    views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
        return new TRecordingEngine(TEngineKind::TwoD, key, atom);
    });
    TWindowHandle window = 0;
    TViewPanelEngines& engines = ViewPanelEngines();
    engines.Registry = &views.Registry();
    engines.Open2D = [&window](TDrawEngineBase& engine, const TView2DOpenRecord& record) {
        window = record.Window;
        static_cast<TRecordingEngine&>(engine).Open();
    };
    QApplication::processEvents();
    QWidget* host = Widget<QWidget>("Visualization2D1");
    EXPECT_EQ(window, reinterpret_cast<TWindowHandle>(host));
    const std::int32_t key = static_cast<std::int32_t>(GetNumber("Visualization2D1", "EngineID"));
    ASSERT_GT(key, 0);
    auto* engine = static_cast<TRecordingEngine*>(views.Registry().FindDrawEngine(key, TEngineKind::TwoD));
    std::unique_ptr<TRecordingEngine> owned(engine); // a closed engine frees itself
    Run("GuiControl([Visualization2D1], GuiSet([BackgroundColor], 255))");
    engine->Close();
    QApplication::processEvents();
    EXPECT_EQ(GetNumber("Visualization2D1", "EngineID"), 0);
    EXPECT_EQ(GetNumber("Visualization2D1", "BackgroundColor"), 16777215) << "the panel turned white";
    const QImage shot = host->grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::white));
    Run("GuiDestroyAll");
    ViewPanelEngines() = {};
}

// A script that shows a form and goes on to work with its views finds them open at once.
TEST_F(QtAdapterTest, ViewPanelsOpenTheirEngineAsTheFormIsShown) {
    HeadlessViewServices views;
    views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
        return new TRecordingEngine(TEngineKind::TwoD, key, atom);
    });
    int opened = 0;
    TViewPanelEngines& engines = ViewPanelEngines();
    engines.Registry = &views.Registry();
    engines.Open2D = [&opened](TDrawEngineBase& engine, const TView2DOpenRecord&) {
        ++opened;
        static_cast<TRecordingEngine&>(engine).Open();
    };
    ASSERT_FALSE(form->isVisible());
    Run("GuiShow");
    EXPECT_EQ(opened, 1);
    const std::int32_t key = static_cast<std::int32_t>(GetNumber("Visualization2D1", "EngineID"));
    ASSERT_GT(key, 0);
    std::unique_ptr<TRecordingEngine> owned(
        static_cast<TRecordingEngine*>(views.Registry().FindDrawEngine(key, TEngineKind::TwoD)));
    QApplication::processEvents();
    EXPECT_EQ(opened, 1) << "the event loop does not open it again";
    owned->Close();
    QApplication::processEvents();
    Run("GuiDestroyAll");
    ViewPanelEngines() = {};
}

// With no model open, a form with view panels is made and shown without an error, its panels empty;
// a panel opens its view once a script gives it a display atom.
TEST_F(QtAdapterTest, ViewPanelsWithoutADisplayAtomStayEmptyUntilGivenOne) {
    HeadlessViewServices views;
    views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
        return new TRecordingEngine(TEngineKind::TwoD, key, atom);
    });
    int opened = 0;
    TViewPanelEngines& engines = ViewPanelEngines();
    engines.Registry = &views.Registry();
    engines.ModelAtom = [] { return nullptr; };
    engines.Open2D = [&opened](TDrawEngineBase& engine, const TView2DOpenRecord&) {
        ++opened;
        static_cast<TRecordingEngine&>(engine).Open();
    };
    TakeErrors();
    ASSERT_NE(Run("GuiCreate([All], [second])").Number, 0);
    EXPECT_NE(Run("GuiShow([second])").Number, 0);
    QApplication::processEvents();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_EQ(opened, 0);
    AcquireAtomHandle(model);
    Run("GuiControl([Visualization2D1], GuiSet([DisplayAtom], " + std::to_string(AtomHandle(&model)) + "))");
    EXPECT_EQ(opened, 1);
    const std::int32_t key = static_cast<std::int32_t>(GetNumber("Visualization2D1", "EngineID"));
    ASSERT_GT(key, 0);
    std::unique_ptr<TRecordingEngine> owned(
        static_cast<TRecordingEngine*>(views.Registry().FindDrawEngine(key, TEngineKind::TwoD)));
    owned->Close();
    QApplication::processEvents();
    ReleaseAtomHandle(model);
    Run("GuiDestroyAll");
    ViewPanelEngines() = {};
}

// An engine that cannot open fails the making of the instance: the script that made it hears why,
// and no instance stays.
TEST_F(QtAdapterTest, AViewPanelWhoseEngineCannotOpenFailsItsInstance) {
    HeadlessViewServices views;
    views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
        return new TRecordingEngine(TEngineKind::TwoD, key, atom);
    });
    TViewPanelEngines& engines = ViewPanelEngines();
    engines.Registry = &views.Registry();
    engines.Open2D = [](TDrawEngineBase&, const TView2DOpenRecord&) {
        throw EAnimEngine("No pixel format.");
    };
    TakeErrors();
    EXPECT_EQ(Run("GuiCreate([All], [second])").Number, 0);
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("No pixel format."), std::string::npos) << reported[0];
    EXPECT_EQ(inspector->FindInstance("second"), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(std::all_of(views.DrawEngines().begin(), views.DrawEngines().end(),
                            [](const IDrawEngine* engine) { return engine == nullptr; }));
    ViewPanelEngines() = {};
}

// A form made while the views run opens its 2D view as it is made; Open stands for the view's opening.
class QtViewOpeningTest : public QtAdapterTest {
protected:
    void SetUp() override {
        QtAdapterTest::SetUp();
        QApplication::processEvents(); // the fixture's own form, made before the views ran, opens nothing
        views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
            return new TRecordingEngine(TEngineKind::TwoD, key, atom);
        });
        TViewPanelEngines& engines = ViewPanelEngines();
        engines.Registry = &views.Registry();
        engines.Open2D = [this](TDrawEngineBase& engine, const TView2DOpenRecord&) {
            ++opened;
            if (Open) Open();
            static_cast<TRecordingEngine&>(engine).Open();
        };
    }
    void TearDown() override {
        Run("GuiDestroyAll");
        ViewPanelEngines() = {};
        QtAdapterTest::TearDown();
    }
    long OpenEngines() {
        return std::count_if(views.DrawEngines().begin(), views.DrawEngines().end(),
                             [](const IDrawEngine* engine) { return engine != nullptr; });
    }

    HeadlessViewServices views;
    int opened = 0;
    std::function<void()> Open;
};

// The first frame of a view runs draw code, which may let the events in while the view opens: the
// opening that waits in the queue finds the panel opening and opens no second engine.
TEST_F(QtViewOpeningTest, EventsLetInWhileAViewOpensOpenNoSecondEngine) {
    Open = [] { QApplication::processEvents(); };
    ASSERT_NE(Run("GuiCreate([All], [second])").Number, 0);
    QApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(OpenEngines(), 1);
}

// A view that closes before the event loop comes round (the atom it showed went at once) leaves its
// panel closed: nothing waiting in the queue opens another engine there.
TEST_F(QtViewOpeningTest, AViewThatClosesAtOnceLeavesItsPanelClosed) {
    ASSERT_NE(Run("GuiCreate([All], [second])").Number, 0);
    const auto key = static_cast<std::int32_t>(GetNumber("Visualization2D1", "EngineID"));
    ASSERT_GT(key, 0);
    std::unique_ptr<TRecordingEngine> owned( // a closed engine frees itself
        static_cast<TRecordingEngine*>(views.Registry().FindDrawEngine(key, TEngineKind::TwoD)));
    owned->Close();
    QApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(GetNumber("Visualization2D1", "EngineID"), 0);
    EXPECT_EQ(OpenEngines(), 0);
}

// Built-ins reach a form's window by the number scripts know the form by.
TEST_F(QtAdapterTest, AFormsNumberGivesItsTopLevelWindow) {
    const std::int32_t handle = inspector->Current()->Handle;
    const struct {
        std::int32_t Reference;
        TWindowHandle Window;
    } cases[] = {
        {handle, reinterpret_cast<TWindowHandle>(form->window())},
        {0, 0},
        {handle + 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GuiBuilder().FormWindow(c.Reference), c.Window) << c.Reference;
    Run("GuiDestroyAll");
    EXPECT_EQ(GuiBuilder().FormWindow(handle), 0u) << "a destroyed form has no window";
}

TEST_F(QtAdapterTest, PopupMenuOpensOnRightClick) {
    Run("GuiControl([Panel1], GuiSet([PopupMenu], [PopupMenu1]))");
    Run("GuiControl([PopupMenu1], GuiSet([PopupMenuItems], Concat(Char(1), [objectstart], Char(1), "
        "[level:0], Char(1), [caption:Hi], Char(1), [enabled:true], Char(1), [visible:true], Char(1), "
        "[objectend])))");
    auto* panel = Widget<QWidget>("Panel1");
    EXPECT_EQ(panel->contextMenuPolicy(), Qt::CustomContextMenu);
    emit panel->customContextMenuRequested(QPoint(2, 2));
    auto* menu = Widget<QMenu>("PopupMenu1");
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // The menu's Alignment puts its left, right or centre at the point clicked.
    const QPoint at(60, 20);
    const int x = panel->mapToGlobal(at).x();
    const struct {
        const char* Alignment;
        int Left;
    } cases[] = {{"Left", x}, {"Right", x - menu->sizeHint().width()}, {"Center", x - menu->sizeHint().width() / 2}};
    for (const auto& c : cases) {
        Run("GuiControl([PopupMenu1], GuiSet([Alignment], [" + std::string(c.Alignment) + "]))");
        emit panel->customContextMenuRequested(at);
        EXPECT_EQ(menu->geometry().left(), c.Left) << c.Alignment;
        menu->hide();
    }
}

TEST_F(QtAdapterTest, TheIconControlShowsTheIconsPictureAndTakesThePickedOne) {
    // Two 2D icons with pictures: a red disc and a blue square.
    std::vector<std::int32_t> icons;
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        if (colour == QColor(Qt::red))
            painter.drawEllipse(4, 4, 32, 32);
        else
            painter.drawRect(6, 6, 28, 28);
        painter.end();
        const std::string file = sandbox->PathOf(colour.name().mid(1).toStdString() + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(file)));
        icons.push_back(Views().Icons2D().AddIcon(file, "icon " + colour.name().toStdString(), {}));
        ASSERT_GT(icons.back(), 0);
    }
    auto* box = Widget<TImageInScroll>("Icon1");
    ASSERT_NE(box, nullptr);
    Run("GuiControl([Icon1], GuiSet([Width=80, Height=60]))");
    Run("GuiControl([Icon1], GuiSet([Icon], " + std::to_string(icons[0]) + "))");
    EXPECT_EQ(box->Icon(), icons[0]);
    const QLabel* image = box->findChild<QLabel*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().size(), QSize(40, 40));
    EXPECT_EQ(image->pixmap().toImage().pixelColor(20, 20), QColor(Qt::red));
    if (const char* shot = std::getenv("KQ_GUI_ICON_SCREENSHOT")) box->grab().save(shot);

    // A picked icon is shown, becomes the Icon value and raises Change.
    Code("Icon1", "Change", "GuiStore({changed}, GuiGet([Icon]))");
    TImageInScroll::Chooser() = [&icons](int) { return std::optional<int>(icons[1]); };
    box->PickIcon();
    TImageInScroll::Chooser() = {};
    EXPECT_EQ(GetNumber("Icon1", "Icon"), icons[1]);
    EXPECT_EQ(Stored("changed"), icons[1]);
    EXPECT_EQ(image->pixmap().toImage().pixelColor(20, 20), QColor(Qt::blue));
    if (const char* shot = std::getenv("KQ_GUI_ICON_SCREENSHOT2")) box->grab().save(shot);
    for (const std::int32_t added : icons)
        Views().Icons2D().Delete(added);
}

} // namespace
} // namespace kq::gui
