#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/guibuilder/gui_form_fixture.h"

#include <fstream>

#include "guibuilder/qt/instances/qt_instances.h"
#include "kernel/base/lang_texts.h"
#include "platform/window_translation.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/offscreen_application.h"
#include "tests/guibuilder/qt/qt_gui_fixture.h"
#include "tests/guibuilder/picture_bytes.h"

namespace kq::gui {
namespace {

class QtInstanceTest : public QtGuiTest {
protected:
    template <class T> T* Child(const char* className, int index = 0) {
        QWidget* form = InstanceWidget(*inspector->Current());
        const QList<T*> children = form->findChildren<T*>();
        return index < children.size() ? children[index] : nullptr;
    }
    // The sample form with a table added, Code bound to Event of its panel and of the table.
    struct TPanelAndTable {
        QFrame* Panel;
        QTableWidget* Table;
    };
    TPanelAndTable PanelAndTableWith(const char* event, const std::string& code) {
        std::ofstream(sandbox->PathOf("sample.gui"), std::ios::binary) << kSampleForm;
        EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("sample.gui") + ")").Number, 1);
        Run("GuiCreate([Form1], [s])");
        Run("GuiControl(0, GuiAdd([Table], [Cells]))");
        for (const char* control : {"Box", "Cells"})
            Run(std::string("GuiControl([") + control + "], GuiEvent([" + event + "], " + code + "))");
        // The widgets made before the table was added go.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* form = InstanceWidget(*inspector->Current());
        return {form->findChild<QFrame*>(), form->findChild<QTableWidget*>()};
    }
};

TEST_F(QtInstanceTest, WidgetsShowTheModelAndRaiseEvents) {
    CreateOrders();
    Run("GuiSet([Caption=str('Orders'), Width=260, Height=120])");
    Run("GuiControl([Ok], GuiSet([Left=10, Top=60, Caption=str('OK')]))");
    Run("GuiControl([Amount], GuiSet([Left=10, Top=10, Width=160]))");
    EXPECT_NE(Run("GuiShow").Number, 0);
    QWidget* form = InstanceWidget(*inspector->Current());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Orders");
    auto* edit = form->findChild<QLineEdit*>();
    auto* button = form->findChild<QPushButton*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(button->geometry(), QRect(10, 60, 75, 25));
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);

    // Typing reaches the model; a click runs the event code, which writes the edit back.
    edit->setText("34");
    emit edit->textEdited("34");
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Text]))").Text, "34");
    button->click();
    EXPECT_EQ(edit->text(), "Ok");
    if (const char* shot = std::getenv("KQ_GUI_SCREENSHOT")) form->grab().save(shot);
    Run("GuiHide");
    EXPECT_FALSE(form->isVisible());
    Run("GuiControl(0, GuiSet([Visible], [True]))"); // the form's own Visible shows its window
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Run("GuiSet([BorderStyle=None])").Number, 0);
    EXPECT_EQ(Run("GuiGet([BorderStyle])").Text, "None");
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Run("GuiError").Number, 0);
}

TEST_F(QtInstanceTest, APageControlOpensOnItsActivePage) {
    const std::string text = "KQControl(EditForm: Name = str('Paged'), Caption = str(''), ShowHint = False,\r\n"
                             "  Visible = False, Controls(KQControl(MultiPage: Name = str('Pages'), Left = 0,\r\n"
                             "    Top = 0, ActivePage = 2, Controls(\r\n"
                             "      KQControl(SinglePage: Name = str('One'), Caption = str('One')),\r\n"
                             "      KQControl(SinglePage: Name = str('Two'), Caption = str('Two'))))))";
    std::ofstream(sandbox->PathOf("paged.gui"), std::ios::binary) << text;
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("paged.gui") + ")").Number, 1);
    ASSERT_NE(Run("GuiCreate([Paged], [p])").Number, 0);
    auto* pages = InstanceWidget(*inspector->Current())->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(QtInstanceTest, DestroyingFromAClickIsSafe) {
    CreateOrders();
    Run("GuiShow");
    Run("GuiControl([Ok], GuiEvent([Click], [GuiDestroy]))");
    auto* button = InstanceWidget(*inspector->Current())->findChild<QPushButton*>();
    button->click();
    EXPECT_EQ(Run("GuiInstances").Number, 1); // freed from the event loop, after the click
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

// What the key code leaves in Key is the key: 0 swallows it, another number takes its place (a
// KeyDown's key acts first, the character typed follows it).
TEST_F(QtInstanceTest, KeyCodeCanSwallowOrChangeTheKey) {
    const struct {
        const char* Event;
        const char* Code;
        const char* Text;
    } cases[] = {
        {"KeyDown", "GuiStore([key], GuiParameters(1))", "12a"},
        {"KeyDown", "GuiParameters(1, 0)", "12"},
        {"KeyPress", "GuiParameters(1, 0)", "12"},
        {"KeyPress", "GuiParameters(1, 66)", "12B"},
        {"KeyPress", "GuiParameters(1, 97)", "12a"},
        {"KeyDown", "GuiParameters(1, 36)", "a12"}, // Home
    };
    for (const auto& c : cases) {
        Run("GuiDestroyAll");
        Run("GuiUnregisterAll");
        CreateOrders();
        Run(std::string("GuiControl([Amount], GuiEvent([") + c.Event + "], [" + c.Code + "]))");
        auto* edit = InstanceWidget(*inspector->Current())->findChild<QLineEdit*>();
        edit->setCursorPosition(2);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text(), c.Text) << c.Event << " " << c.Code;
        if (std::string(c.Code).find("key") != std::string::npos) {
            EXPECT_EQ(Run("GuiStore([key])").Number, 'A'); // as a virtual-key number
        }
    }
}

// A timer switches itself off before its code runs: its code runs once, and again only after the
// code (or another) has set Active again.
TEST_F(QtInstanceTest, ATimerRunsItsCodeOnceUntilItIsSwitchedOnAgain) {
    CreateOrders();
    Run("GuiControl([Tick], Do(GuiSet([Interval], 5), GuiEvent([Timer], [GuiStore([ticks], GuiStore([ticks]) "
        "+ 1)])))");
    Run("GuiControl([Tick], GuiSet([Active], 1))");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Run("GuiStore([ticks])").Number == 1; }, 5000));
    QTest::qWait(100); // twenty intervals
    EXPECT_EQ(Run("GuiStore([ticks])").Number, 1);
    EXPECT_EQ(Run("GuiControl([Tick], GuiGet([Active]))").Text, "False");
    Run("GuiControl([Tick], GuiSet([Active], 1))");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Run("GuiStore([ticks])").Number == 2; }, 5000));
}

// Mouse code gets the button, the place in the control and the keys held; a table gets the clicks
// on its viewport, in its own coordinates.
TEST_F(QtInstanceTest, MouseParametersReachTheCode) {
    const auto [panel, table] = PanelAndTableWith(
        "MouseDown", "[Do(GuiStore([x], GuiParameters(2)), GuiStore([ctrl], GuiParameters(9)))]");
    ASSERT_TRUE(panel != nullptr && table != nullptr);
    const struct {
        QWidget* Receiver;
        QPoint Expected; // where the click lies in the control
    } cases[] = {
        {panel, {5, 7}},
        {table->viewport(), table->viewport()->mapTo(table, QPoint(5, 7)) - QPoint(table->frameWidth(), table->frameWidth())},
    };
    for (const auto& c : cases) {
        Run("GuiStore([x], -1)");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 7), c.Receiver->mapToGlobal(QPointF(5, 7)),
                          Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
        QApplication::sendEvent(c.Receiver, &press);
        EXPECT_EQ(Run("GuiStore([x])").Number, c.Expected.x()) << c.Receiver->metaObject()->className();
        EXPECT_EQ(Run("GuiStore([ctrl])").Number, 1);
    }
}

// MouseMove code runs on every move over the control, a button held or not; a table gets the moves
// over its viewport.
TEST_F(QtInstanceTest, MovesWithoutAButtonRunMouseMoveCode) {
    const auto [panel, table] = PanelAndTableWith(
        "MouseMove", "[Do(GuiStore([x], GuiParameters(1)), GuiStore([left], GuiParameters(3)))]");
    ASSERT_TRUE(panel != nullptr && table != nullptr);
    for (QWidget* receiver : {static_cast<QWidget*>(panel), table->viewport()}) {
        Run("GuiStore([x], -1)");
        Run("GuiStore([left], -1)");
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 7), receiver->mapToGlobal(QPointF(5, 7)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &move);
        EXPECT_GE(Run("GuiStore([x])").Number, 5) << receiver->metaObject()->className();
        EXPECT_EQ(Run("GuiStore([left])").Number, 0) << receiver->metaObject()->className();
    }
}

// GuiCreate puts the form's numbered texts into the current language, also when it hands back an
// instance that exists.
TEST_F(QtInstanceTest, GuiCreateTranslatesTheFormsTexts) {
    CreateOrders();
    Run("GuiControl([Ok], GuiSet([Caption], [OK]))");
    auto* button = InstanceWidget(*inspector->Current())->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    SetHelpContext(*button, 90001);
    const std::string catalogue = sandbox->PathOf("test.lang");
    std::ofstream(catalogue, std::ios::binary) << "90001\tBestellen\n";
    ASSERT_TRUE(LoadLanguageCatalogue(catalogue));
    Run("GuiCreate([Orders], [main])");
    const QString shown = button->text();
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    EXPECT_EQ(shown, "Bestellen");
}

TEST_F(QtInstanceTest, ModalFormsEndWithTheirButtonsResult) {
    CreateOrders();
    Run("GuiControl([Ok], GuiSet([ModalResult], 1))");
    auto* button = InstanceWidget(*inspector->Current())->findChild<QPushButton*>();
    QTimer::singleShot(0, button, [button] { button->click(); });
    EXPECT_EQ(Run("GuiShow([main], 1)").Number, 1);
    EXPECT_FALSE(InstanceWidget(*inspector->Current())->isVisible());
    // Hiding a modal form cancels it.
    QTimer::singleShot(0, [this] { Run("GuiHide([main])"); });
    EXPECT_EQ(Run("GuiShow([main], 1)").Number, 2);
    // Destroying it while it shows ends it too.
    QTimer::singleShot(0, [this] { Run("GuiDestroy([main])"); });
    EXPECT_EQ(Run("GuiShow([main], 1)").Number, 2);
    QApplication::processEvents();
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

// A modal form whose own button destroys it closes with Cancel and goes once its loop has ended.
TEST_F(QtInstanceTest, AModalFormDestroyedByItsOwnButtonCloses) {
    CreateOrders();
    Run("GuiControl([Ok], GuiEvent([Click], [GuiDestroy]))");
    QWidget* form = InstanceWidget(*inspector->Current());
    auto* button = form->findChild<QPushButton*>();
    QTimer::singleShot(0, button, [button] { button->click(); });
    // A form left waiting for the user is ended with Ignore instead, so that the test ends.
    QTimer::singleShot(3000, form, [this] {
        if (TInstance* instance = inspector->FindInstance("main")) instance->Window->SetModalResult(5);
    });
    EXPECT_EQ(Run("GuiShow([main], 1)").Number, 2);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

TEST_F(QtInstanceTest, ImagesShowTheirPicture) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    image.save(QString::fromStdString(sandbox->PathOf("red.png")));
    std::ofstream(sandbox->PathOf("pictures.gui"), std::ios::binary)
        << "KQControl(EditForm: Name = str('Pictures'), Caption = str(''), ShowHint = False, Visible = "
           "False, Controls("
           "KQControl(Image: Name = str('Kept'), Left = 0, Top = 0, InMemory = True, Image = Stream(1)),"
           "KQControl(Image: Name = str('Linked'), Top = 0, Left = 50, Image = "
           "str('red.png')))),\r\nStream(1) = "
           "PngImage("
        << png.size() << ":" << png.toHex().toStdString() << ")";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("pictures.gui") + ")").Number, 1);
    Run("GuiCreate([Pictures])");
    const QList<QLabel*> labels = InstanceWidget(*inspector->Current())->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    for (const QLabel* label : labels) {
        EXPECT_EQ(label->pixmap().size(), QSize(4, 3)) << label->geometry().left();
        EXPECT_EQ(label->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));
    }
}

namespace qt_instances_metafile_test {

// A red rectangle over a placeable WMF of 100 x 50 units at 100 units an inch: 96 x 48 pixels.
QByteArray RedWmf() {
    return kq::test::PlaceableWmf({{0x02FC, 0, 0x00FF, 0, 0}, {0x012D, 0}, {0x041B, 50, 100, 0, 0}});
}

struct TMetafileCase {
    const char* Placing;   // the Image's Stretch and Center in the definition
    QPoint Red, NotRed;    // points of the 105 x 105 control
};

} // namespace qt_instances_metafile_test

// A metafile is played by our player: at its own size from the top left, centred, or filling the
// control; where it draws nothing the form shows through.
TEST_F(QtInstanceTest, ImagesPlayTheirMetafile) {
    using namespace qt_instances_metafile_test;
    const TMetafileCase cases[] = {
        {"", {2, 2}, {90, 60}},
        {"Center = True,", {52, 52}, {5, 5}},
        {"Center = True, Stretch = True,", {100, 100}, {-1, -1}},
        {"Stretch = True,", {3, 101}, {-1, -1}},
    };
    const QByteArray emf = RedEmfBytes();
    std::ofstream(sandbox->PathOf("red.wmf"), std::ios::binary) << RedWmf().toStdString();
    for (const TMetafileCase& c : cases) {
        std::ofstream(sandbox->PathOf("meta.gui"), std::ios::binary)
            << "KQControl(EditForm: Name = str('Meta'), Caption = str(''), ShowHint = False, Visible = False, "
               "Controls("
               "KQControl(Image: Name = str('Kept'), Left = 0, Top = 0, InMemory = True, " << c.Placing
            << " Image = Stream(1)),"
               "KQControl(Image: Name = str('Linked'), Left = 120, Top = 0, " << c.Placing
            << " Image = str('red.wmf')))),\r\nStream(1) = Metafile(" << emf.size() << ":"
            << emf.toHex().toStdString() << ")";
        ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("meta.gui") + ")").Number, 1) << c.Placing;
        Run("GuiCreate([Meta])");
        const QList<QLabel*> labels = InstanceWidget(*inspector->Current())->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        for (QLabel* label : labels) {
            ASSERT_EQ(label->size(), QSize(105, 105));
            const QImage shown = label->grab().toImage();
            EXPECT_EQ(shown.pixelColor(c.Red), QColor(Qt::red)) << c.Placing << label->x();
            if (c.NotRed.x() >= 0) {
                EXPECT_NE(shown.pixelColor(c.NotRed), QColor(Qt::red)) << c.Placing << label->x();
            }
        }
        if (const char* shot = std::getenv("KQ_GUI_METAFILE_SCREENSHOT"); shot != nullptr && *c.Placing == 0)
            InstanceWidget(*inspector->Current())->grab().save(shot);
        Run("GuiDestroy([Meta])");
        Run("GuiUnregister([Meta])");
    }
}

// A metafile the player refuses (here: empty bounds) shows nothing.
TEST_F(QtInstanceTest, AnUnreadableMetafileShowsNothing) {
    const QByteArray emf = kq::test::Emf({{43, 0, 0, 80, 40}}, 0, 0);
    std::ofstream(sandbox->PathOf("empty.gui"), std::ios::binary)
        << "KQControl(EditForm: Name = str('Empty'), Caption = str(''), ShowHint = False, Visible = False, "
           "Controls(KQControl(Image: Name = str('Kept'), Left = 0, Top = 0, InMemory = True, Image = "
           "Stream(1)))),\r\nStream(1) = Metafile("
        << emf.size() << ":" << emf.toHex().toStdString() << ")";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("empty.gui") + ")").Number, 1);
    Run("GuiCreate([Empty])");
    const QLabel* label = InstanceWidget(*inspector->Current())->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->pixmap().isNull());
}

// The main menu's items, set in the definition before the form shows: one top item with two below.
const std::string kMenuItemsText =
    "str(#1'objectstart'#1'level:0'#1'caption:&File'#1'enabled:true'#1'visible:true'"
    "#1'objectend'#1'objectstart'#1'level:0.0'#1'name:Open'#1'caption:Open'#1"
    "'enabled:true'#1'visible:true'#1'objectend'#1'objectstart'#1'level:0.1'#1"
    "'name:Quit'#1'caption:Quit'#1'enabled:true'#1'visible:true'#1'objectend')";

TEST_F(QtInstanceTest, TheMainMenuBarSitsAboveTheClientArea) {
    std::ofstream(sandbox->PathOf("menu.gui"), std::ios::binary)
        << "KQControl(EditForm: Name = str('Menus'), Caption = str('Menus'), ShowHint = False, Visible = "
           "False, Width = 300, Height = 140, MainMenu = str('Bar'), Controls("
           "KQControl(MainMenu: Name = str('Bar'), MainMenuItems = "
        << kMenuItemsText
        << "),"
           "KQControl(Button: Name = str('Top'), Left = 0, Top = 0, Caption = str('At the top'))))";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("menu.gui") + ")").Number, 1);
    ASSERT_NE(Run("GuiCreate([Menus], [m])").Number, 0);
    QWidget* form = InstanceWidget(*inspector->Current());
    auto* bar = form->findChild<QMenuBar*>();
    auto* button = form->findChild<QPushButton*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_NE(Run("GuiShow([m])").Number, 0);
    QApplication::processEvents();

    // The bar is as high as its items and the button's top edge lies below it.
    const int barHeight = bar->sizeHint().height();
    EXPECT_GT(barHeight, 10);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, form->width(), barHeight));
    EXPECT_EQ(button->mapTo(form, QPoint(0, 0)), QPoint(0, barHeight));
    // Width and Height stay those of the client area.
    EXPECT_EQ(form->size(), QSize(300, 140 + barHeight));
    EXPECT_EQ(Run("GuiGet([Height])").Number, 140);
    Run("GuiSet([MaxHeight=140])"); // a limit of the client area: the bar comes on top
    EXPECT_EQ(form->maximumHeight(), 140 + barHeight);
    Run("GuiSet([MaxHeight=0])");
    if (const char* shot = std::getenv("KQ_GUI_MENU_SCREENSHOT")) form->grab().save(shot);

    // New items keep the client area's size.
    Run("GuiControl([Bar], GuiSet([MainMenuItems], []))");
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(form->size(), QSize(300, 140));
    EXPECT_EQ(button->mapTo(form, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(Run("GuiError").Number, 0);
}

// A form's size limits are of its client area; they and a border that cannot be sized bound its
// window, which the window manager is told, so a window sized past them keeps inside them and the
// form reads the size it has.
TEST_F(QtInstanceTest, AFormsSizeLimitsAndBorderBoundItsWindow) {
    CreateOrders();
    Run("GuiSet([Width=400, Height=300, MaxHeight=350, MinWidth=380])");
    EXPECT_NE(Run("GuiShow").Number, 0);
    QWidget* form = InstanceWidget(*inspector->Current());
    EXPECT_EQ(form->minimumSize(), QSize(380, 0));
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, 350));
    form->resize(300, 600); // as the window manager would
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(380, 350));
    EXPECT_EQ(Run("GuiGet([Width])").Number, 380);
    EXPECT_EQ(Run("GuiGet([Height])").Number, 350);
    EXPECT_EQ(Run("GuiGet([MaxHeight])").Number, 350);

    Run("GuiSet([BorderStyle=Single])"); // kept at its size
    EXPECT_EQ(form->minimumSize(), form->size());
    EXPECT_EQ(form->maximumSize(), form->size());
    Run("GuiSet([Width=390])"); // a script still sizes it
    EXPECT_EQ(form->size(), QSize(390, 350));
    EXPECT_EQ(form->maximumSize(), QSize(390, 350));
    Run("GuiSet([BorderStyle=Sizeable, MaxHeight=0])");
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(QtInstanceTest, StayOnTopActsOnlyWhileTheFormIsMade) {
    std::ofstream(sandbox->PathOf("top.gui"), std::ios::binary)
        << "KQControl(EditForm: Name = str('Top'), Caption = str(''), ShowHint = False, Visible = False,"
           " FormStyle = StayOnTop)";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("top.gui") + ")").Number, 1);
    ASSERT_NE(Run("GuiCreate([Top], [t])").Number, 0);
    QWidget* form = InstanceWidget(*inspector->Current());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Run("GuiSet([BorderStyle=Dialog])"); // new border flags keep it on top
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Later writes change nothing, neither the window nor the value.
    Run("GuiSet([FormStyle=Normal])");
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Run("GuiGet([FormStyle])").Text, "StayOnTop");
    Run("GuiRegister(" + sandbox->Q("orders.gui") + ")");
    ASSERT_NE(Run("GuiCreate([Orders], [o])").Number, 0); // a form of style Normal
    EXPECT_FALSE(InstanceWidget(*inspector->Current())->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
} // namespace kq::gui
