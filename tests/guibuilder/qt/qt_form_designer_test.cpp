/*
 * Drives the form designer off screen and checks what the modeller would see and what ends up in
 * the form's definition. Mouse and key events go straight to the design surface. The results are
 * then read from the live Qt widgets, the definition's control list and pixels of a grabbed
 * picture. The designer works on a form it does not own, so the fixture destroys the designer
 * before freeing the form. Changes can rebuild the widgets, so the tests fetch widget pointers
 * again after such steps. Points on the surface and on the form widget are used as the same
 * coordinates.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/design/qt_form_designer.h"
#include "guibuilder/qt/design/qt_palette_pictures.h"
#include "tests/offscreen_application.h"
#include "tests/guibuilder/picture_bytes.h"

namespace kq::gui {
namespace {

// A new form in its design window, driven by mouse and key events sent to the design surface.
class QtDesignerTest : public ::testing::Test {
protected:
    // The application must exist before any widget is made. The designer is built on a reference
    // to the form, so the form is created and named first.
    void SetUp() override {
        OffscreenApplication();
        form = NewFormDefinition();
        MakeUniqueName(*form, "", nullptr);
        designer = std::make_unique<TQtFormDesigner>(*form);
        designer->show();
    }
    // The order matters: the designer goes first because it refers to the form, then pending
    // events are handled while the form still exists, and only then is the form freed.
    void TearDown() override {
        designer.reset();
        QApplication::processEvents();
        FreeFormInfo(form);
    }
    // For a press or release, button is the one that changed; for a move it is NoButton. The
    // argument held is the state after the event, so a release passes NoButton there. The event is
    // delivered before the call returns.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), designer->Surface()->mapToGlobal(QPointF(at)), button, held, modifiers);
        // Each event is stamped 1000 ms after the one before, so two Clicks in a row have presses
        // 2000 ms apart, beyond a usual double-click time.
        event.setTimestamp(clock += 1000);
        QApplication::sendEvent(designer->Surface(), &event);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, at, button, button);
        Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    // One move event covers the whole distance, so the designer sees a single jump from the press
    // point to the end point.
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(designer->Surface(), &event);
    }
    // Choosing a palette kind makes the next click put a control there, even over an existing one.
    // Later steps rely on the new control being selected and on its name being the kind's name
    // with a number, such as Button1.
    void Place(int kind, QPoint at) {
        designer->Editor().PaletteKind = kind;
        Click(at);
    }
    // Grabbing paints the window with its children at that moment, so a band or a hint appears
    // only if the picture is taken before the button is released.
    QImage Picture() { return designer->grab().toImage(); }
    // Searches the live widgets at all depths, so buttons on pages are found too. Call it again
    // after a change instead of keeping the pointers, since a rebuild makes new widgets.
    QList<QPushButton*> Buttons() { return designer->FormWidget()->findChildren<QPushButton*>(); }

    TFormInfo* form = nullptr;
    std::unique_ptr<TQtFormDesigner> designer;
    unsigned long clock = 0;
};

TEST_F(QtDesignerTest, TheDesignWindowShowsTheFormAndTakesItsSize) {
    EXPECT_EQ(designer->size(), QSize(240, 320));
    EXPECT_EQ(designer->Surface()->geometry(), designer->rect());
    // The grid: dots every 8 pixels in the inverted button face on the button face.
    const QColor face = designer->Surface()->palette().color(QPalette::Button);
    const QImage picture = Picture();
    for (const QPoint dot : {QPoint(0, 0), QPoint(8, 0), QPoint(8, 16)})
        EXPECT_EQ(picture.pixelColor(dot), QColor(255 - face.red(), 255 - face.green(), 255 - face.blue())) << dot.x();
    // The point (4, 4) lies between the dots, so it must show the plain face.
    EXPECT_EQ(picture.pixelColor(4, 4), face);
    designer->resize(300, 200); // the modeller sizes the window: the form follows
    EXPECT_EQ(designer->Editor().Form().IntValue(kPropWidth), 300);
    EXPECT_EQ(designer->Editor().Form().IntValue(kPropHeight), 200);
}

TEST_F(QtDesignerTest, PlacedControlsAreLiveWidgetsUnderTheGrabbers) {
    Place(kKindButton, {20, 20});
    ASSERT_EQ(Buttons().size(), 1);
    // The click at 20, 20 comes down to the grid point 16, 16; 75 x 25 is the button's default
    // size.
    EXPECT_EQ(Buttons()[0]->geometry(), QRect(16, 16, 75, 25));
    const QImage picture = Picture();
    // A grabber is a 6 x 6 square starting 3 pixels before the corner. At corner 16, 16 it covers
    // 13 to 18, so 14, 14 is in the grabber but outside the button.
    EXPECT_EQ(picture.pixelColor(14, 14), QColor(Qt::black)); // the top-left grabber
    // The far corner is 16 + 75 = 91 and 16 + 25 = 41. The point 50, 28 checked next is well
    // inside the button, clear of the grabbers.
    EXPECT_EQ(picture.pixelColor(91, 41), QColor(Qt::black)); // the bottom-right one
    EXPECT_NE(picture.pixelColor(50, 28), QColor(Qt::black));

    Drag({40, 30}, {45, 30}); // 5 pixels: one grid step
    ASSERT_EQ(Buttons().size(), 1);
    EXPECT_EQ(Buttons()[0]->x(), 24);
    // The button now covers x 24 to 98, so the press at 40, 30 still hits its body and not a
    // grabber. Four pixels is exactly half a grid step and rounds down to no move.
    Drag({40, 30}, {44, 30}); // 4 pixels: none
    EXPECT_EQ(Buttons()[0]->x(), 24);
    // With Ctrl and Shift an arrow key moves by a whole grid step, 24 to 32.
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Buttons()[0]->x(), 32);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(Buttons().isEmpty());
    // Deleting must remove the control's record as well as its widget.
    EXPECT_EQ(form->AllControls.Count(), 0);
}

TEST_F(QtDesignerTest, CopyAndPasteUseTheClipboard) {
    Place(kKindButton, {16, 16});
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().left(16), "KQControl(Button");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Buttons().size(), 2);
    // The copy of Button1 gets a 2 appended to the whole name, giving Button12 and not Button2.
    EXPECT_NE(FindControl(*form, "Button12"), nullptr); // the pasted name made unique
    QApplication::clipboard()->setText("no controls here");
    Key(Qt::Key_V, Qt::ControlModifier); // reported, never thrown through Qt
    EXPECT_EQ(Buttons().size(), 2);
}

TEST_F(QtDesignerTest, ABandSelectsAndShowsSelectionMarks) {
    Place(kKindButton, {16, 16});
    Place(kKindButton, {16, 64});
    // The press at 8, 8 is on the bare form, so it starts a band and moves nothing. The band
    // encloses both buttons, which end at 91, 41 and 91, 89.
    Drag({8, 8}, {120, 120});
    EXPECT_EQ(designer->Editor().Selection().size(), 2u);
    const QImage picture = Picture();
    const QColor mark(128, 128, 128);
    EXPECT_EQ(picture.pixelColor(17, 17), mark);   // a corner of the first
    EXPECT_EQ(picture.pixelColor(89, 87), mark);   // the far corner of the second
    // With one control selected, this pixel would belong to its top-left grabber. The marks of a
    // multiple selection lie inside the controls instead.
    EXPECT_NE(picture.pixelColor(14, 14), QColor(Qt::black)); // no grabbers
}

// The band's lines are dashes of 4 pixels, inverted and plain by turns, on the form's own colour.
TEST_F(QtDesignerTest, TheBandIsDrawnInDashesOfFourPixels) {
    Mouse(QEvent::MouseButtonPress, {130, 130}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {190, 170}, Qt::NoButton, Qt::LeftButton);
    // The band is there only while the button is held, so the picture comes between the move and
    // the release.
    const QImage picture = Picture();
    Mouse(QEvent::MouseButtonRelease, {190, 170}, Qt::LeftButton, Qt::NoButton);
    // 150 is not a multiple of 8, so this pixel inside the band is no grid dot and gives the plain
    // colour.
    const QColor face = picture.pixelColor(150, 150);
    const QColor inverted(255 - face.red(), 255 - face.green(), 255 - face.blue());
    // The range keeps clear of the band's corners at 130 and 190. Rows 130 and 131 are not
    // multiples of 8 either, so grid dots cannot disturb the comparison.
    for (int x = 136; x < 184; ++x) {
        // The dashes follow the sum of the x and y blocks of 4 pixels. At x 136 it is 34 + 32 =
        // 66, even, so inverted; at x 140 it is 35 + 32 = 67, odd, so plain.
        const bool dash = (x / 4 + 130 / 4) % 2 == 0;
        EXPECT_EQ(picture.pixelColor(x, 130), dash ? inverted : face) << "top line at x " << x;
        EXPECT_EQ(picture.pixelColor(x, 131), face) << "one pixel wide at x " << x;
    }
}

TEST_F(QtDesignerTest, TheRightButtonOpensTheVerbs) {
    Place(kKindButton, {16, 16});
    Place(kKindButton, {16, 24}); // overlapping the first, on top of it
    // Only the first button is under y 20, since the second starts at 24. The verbs therefore act
    // on Button1, the one lying behind.
    Click({20, 20}, Qt::RightButton);
    QMenu* menu = designer->VerbMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(designer->Editor().MenuOpen);
    QAction* toFront = nullptr;
    // Each menu action carries its verb's number as data; 19 is the one that brings the control to
    // the front.
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 19) toFront = action;
    ASSERT_NE(toFront, nullptr);
    toFront->trigger();
    // The front control is the last in the list, so Button1 moves from index 0 to 1.
    EXPECT_EQ(PtrAt<TControlInfo>(form->AllControls, 1)->Name, "Button1");
    // The rebuilt form stacks its widgets in child order.
    auto* top = qobject_cast<QPushButton*>(designer->FormWidget()->childAt(20, 30));
    // The point 20, 30 is covered by both buttons, so the widget found there is the one stacked on
    // top.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(), "Button1");
    // Triggering the action from code does not close the menu, so it is hidden here to check that
    // MenuOpen is cleared.
    menu->hide();
    EXPECT_FALSE(designer->Editor().MenuOpen);
}

TEST_F(QtDesignerTest, TheTabsOfASelectedPageControlSwitchPages) {
    Place(kKindMultiPage, {8, 8});
    // For a page control, verb 0 adds a page and shows it, so two runs leave page index 1 active.
    designer->Verbs().Run(0, designer->Editor());
    designer->Verbs().Run(0, designer->Editor());
    auto* pages = designer->FormWidget()->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), 1);
    // The tabs react to a click only as part of a selected page control, so the test selects it
    // explicitly.
    designer->Editor().Select(designer->Editor().Form().Of(*FindControl(*form, "MultiPage1")), true);
    const QRect firstTab = pages->tabBar()->tabRect(0);
    // The tab's rectangle is relative to the tab bar and has to be mapped to the form before it
    // can be clicked.
    const QPoint at = pages->tabBar()->mapTo(designer->FormWidget(), firstTab.center());
    Click(at);
    pages = designer->FormWidget()->findChild<QTabWidget*>();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(ActivePageOf(*FindControl(*form, "MultiPage1")), 0);
    // A control on a page: its grabbers stand where its widget is.
    Place(kKindButton, pages->mapTo(designer->FormWidget(), pages->currentWidget()->geometry().center()));
    ASSERT_EQ(Buttons().size(), 1);
    // The button's own geometry is relative to its page, while grabbers are in form coordinates,
    // hence the mapping.
    const QPoint corner = Buttons()[0]->mapTo(designer->FormWidget(), QPoint(0, 0));
    EXPECT_EQ(designer->Editor().Grabbers()[0], (TDesignRect{corner.x() - 3, corner.y() - 3, 6, 6}));
}

// The tab scroll arrows of the selected page control scroll its tabs; the active page stays.
TEST_F(QtDesignerTest, TheTabScrollArrowsOfASelectedPageControlScrollTheTabs) {
    Place(kKindMultiPage, {8, 8});
    // Eight pages need more room than the control has, which makes the tab bar show its scroll
    // arrows.
    for (int page = 0; page < 8; ++page)
        designer->Verbs().Run(0, designer->Editor());
    TVirtualControl& multiPage = designer->Editor().Form().Of(*FindControl(*form, "MultiPage1"));
    SetActivePage(multiPage, 0); // the tabs stand at their start
    // Setting the active page changes the definition; the rebuild carries it into new widgets. The
    // widget pointer is fetched after this, while the reference to the virtual control stays in
    // use.
    designer->Rebuild();
    designer->Editor().Select(multiPage, true);
    auto* pages = designer->FormWidget()->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    const int active = pages->currentIndex();
    ASSERT_EQ(active, 0);
    // ScrollRightButton is the object name Qt gives the tab bar's own arrow button.
    auto* right = pages->tabBar()->findChild<QToolButton*>("ScrollRightButton");
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(right->isVisible()) << "more tabs than room";
    const QPoint arrow = right->mapTo(designer->FormWidget(), right->rect().center());
    Click(arrow);
    Click(arrow);
    pages = designer->FormWidget()->findChild<QTabWidget*>();
    EXPECT_EQ(pages->currentIndex(), active);
    EXPECT_EQ(ActivePageOf(multiPage.Entry), active);
    // Tab rectangles move with the scrolling, so a negative left edge proves that the first tab
    // went past the start.
    EXPECT_LT(pages->tabBar()->tabRect(0).left(), 0) << "the first tab scrolled out of sight";
    EXPECT_TRUE(multiPage.Selected);
    EXPECT_EQ(designer->Editor().Operation(), 0) << "no drag started";
}

TEST_F(QtDesignerTest, TheOrderDialogReordersTheChildren) {
    Place(kKindEdit, {16, 16});
    Place(kKindEdit, {16, 64});
    // The order dialog answers: the second entry moves up, or the dialog is cancelled.
    std::vector<std::string> shown;
    int answer = QDialog::Accepted;
    // The runner stands in for the modal loop, so no dialog waits for a user. It captures local
    // variables by reference and must be taken out before the test returns.
    SetModalRunner([&](QDialog& dialog) {
        auto& order = dynamic_cast<TOrderForm&>(dialog);
        shown.clear();
        for (int i = 0; i < order.OrderList->count(); ++i)
            shown.push_back(order.OrderList->item(i)->text().toStdString());
        // Selecting row 1 and pressing Up swaps the two entries: Edit1, Edit2 becomes Edit2,
        // Edit1.
        order.OrderList->setCurrentRow(1);
        if (answer == QDialog::Accepted) order.UpClick();
        return answer;
    });
    designer->Verbs().Run(29, designer->Editor()); // child order of the form
    EXPECT_EQ(shown, (std::vector<std::string>{"Edit1", "Edit2"}));
    EXPECT_EQ(PtrAt<TControlInfo>(form->AllControls, 0)->Name, "Edit2");
    // New controls hold their kind's default tab order: the tab order lists them in child order.
    answer = QDialog::Rejected;
    // Verb 30 opens the same dialog for the tab order. With equal tab orders, the list follows the
    // child order left by the previous step.
    designer->Verbs().Run(30, designer->Editor());
    EXPECT_EQ(shown, (std::vector<std::string>{"Edit2", "Edit1"}));
    // The tab order lists the controls by their places.
    answer = QDialog::Accepted;
    TVirtualControl& edit1 = designer->Editor().Form().Of(*FindControl(*form, "Edit1"));
    TVirtualControl& edit2 = designer->Editor().Form().Of(*FindControl(*form, "Edit2"));
    // Distinct places, opposite to the child order, show that the list is sorted by tab order.
    // Moving Edit2 up then swaps the values, giving Edit2 1 and Edit1 2.
    edit1.SetValue(kPropTabOrder, TVariant::Of(1));
    edit2.SetValue(kPropTabOrder, TVariant::Of(2));
    designer->Verbs().Run(30, designer->Editor());
    EXPECT_EQ(shown, (std::vector<std::string>{"Edit1", "Edit2"}));
    EXPECT_EQ(edit1.IntValue(kPropTabOrder), 2);
    EXPECT_EQ(edit2.IntValue(kPropTabOrder), 1);
    answer = QDialog::Rejected; // cancelled: nothing changes
    designer->Verbs().Run(29, designer->Editor());
    EXPECT_EQ(PtrAt<TControlInfo>(form->AllControls, 0)->Name, "Edit2");
    SetModalRunner({});
}

// The order window is made once: a later showing keeps the place and size the user left it in.
TEST_F(QtDesignerTest, TheOrderWindowKeepsItsPlaceAndSize) {
    Place(kKindEdit, {16, 16});
    std::vector<QRect> shown;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        // Handling events lets the window settle before its geometry is recorded.
        QApplication::processEvents();
        shown.push_back(dialog.geometry());
        dialog.setGeometry(40, 50, 300, 260); // where the user leaves it
        dialog.hide();
        return int(QDialog::Rejected);
    });
    designer->Verbs().Run(29, designer->Editor());
    // The tab order verb is used for the second showing, so both orders must share one window.
    designer->Verbs().Run(30, designer->Editor());
    SetModalRunner({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], QRect(40, 50, 300, 260));
}

// The move and size hint's box starts 16 pixels below the pointer, at the pointer's left.
TEST_F(QtDesignerTest, TheSizeHintStandsSixteenPixelsBelowThePointer) {
    Place(kKindButton, {20, 20}); // 16, 16, 75 x 25: the bottom-right grabber at 91, 41
    const QPoint pointer(91, 41);
    Mouse(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(designer->Editor().HintShown());
    const QImage picture = Picture();
    Mouse(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    const QColor box = designer->Surface()->palette().color(QPalette::ToolTipBase);
    // The box starts at 91, 57, so this samples 92, 58, one pixel inside its corner. The rows 41
    // to 56 above it must not have its colour.
    EXPECT_EQ(picture.pixelColor(pointer + QPoint(1, 17)), box);
    for (int y = pointer.y(); y < pointer.y() + 16; ++y)
        EXPECT_NE(picture.pixelColor(pointer.x() + 1, y), box) << "y " << y;
    EXPECT_NE(picture.pixelColor(pointer + QPoint(-2, 17)), box) << "the box starts at the pointer's left";
}

// The design window is the form's own window: its title is the form's Caption, also once the
// inspector changes it, not the form's name.
TEST_F(QtDesignerTest, TheDesignWindowsTitleIsTheFormsCaption) {
    TFormEditor& editor = designer->Editor();
    // SetSelectionValue acts on what is selected, so the form itself has to be selected to change
    // its Caption.
    editor.Select(editor.Form(), true);
    editor.SetSelectionValue(kPropCaption, TVariant::OfText("Orders"));
    EXPECT_EQ(designer->windowTitle().toStdString(), "Orders");
    editor.SetSelectionValue(kPropCaption, TVariant::OfText(""));
    EXPECT_EQ(designer->windowTitle().toStdString(), "");

    TFormInfo* captioned = NewFormDefinition();
    // Name and Caption differ here, so a title taken from the name would show up.
    captioned->Name = "Planner";
    CompleteValues(*captioned, *captioned);
    SetStoredValue(captioned, *captioned, captioned->Kind->IndexOfStoredProperty(kPropCaption),
                   TVariant::OfText("Weekly plan"));
    {
        TQtFormDesigner window(*captioned);
        EXPECT_EQ(window.windowTitle().toStdString(), "Weekly plan");
    }
    // The window is gone by now: the block above ends its life before the definition it refers to
    // is freed.
    FreeFormInfo(captioned);
}

// The design window stands where the form's Left and Top say, or centred when its Position says
// so; moving the window moves the form.
TEST_F(QtDesignerTest, TheDesignWindowStandsAtTheFormsPlace) {
    TFormInfo* placed = NewFormDefinition();
    CompleteValues(*placed, *placed);
    auto set = [placed](int propertyId, int value) {
        SetStoredValue(placed, *placed, placed->Kind->IndexOfStoredProperty(propertyId), TVariant::Of(value));
    };
    set(kPropLeft, 300);
    set(kPropTop, 200);
    {
        TQtFormDesigner window(*placed);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.pos(), QPoint(300, 200));
        window.move(600, 400);
        // Handling events delivers the move, after which the form's Left and Top must have
        // followed.
        QApplication::processEvents();
        EXPECT_EQ(window.Editor().Form().IntValue(kPropLeft), 600);
        EXPECT_EQ(window.Editor().Form().IntValue(kPropTop), 400);
    }
    set(kPropPosition, 4); // ScreenCenter
    {
        // A second window is made because the test is about where a window opens, now with
        // Position set.
        TQtFormDesigner window(*placed);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.frameGeometry().center(), window.screen()->availableGeometry().center());
    }
    FreeFormInfo(placed);
}

TEST_F(QtDesignerTest, ComponentsAndViewPanelsHaveTheirDesignTimePictures) {
    Place(kKindTimer, {100, 200});
    Place(kKindVisualization2D, {8, 8});
    // Selecting the form takes the grabbers off the view panel. Its top-left grabber would cover 3
    // pixels outwards and 3 inwards, including the pixel sampled at offset 1, 1.
    designer->Editor().Select(designer->Editor().Form(), true);
    designer->Surface()->update();
    const QImage picture = Picture();
    const TVirtualControl& timer = designer->Editor().Form().Of(*FindControl(*form, "Timer1"));
    // The bounds are asked of the form, since the click point need not be the control's corner
    // after snapping.
    const TDesignRect place = designer->Editor().Form().FormBounds(timer);
    EXPECT_EQ(place.Width, kPlaceholderSize);
    EXPECT_EQ(picture.pixelColor(place.Left + 3, place.Top + 3),
              designer->Surface()->palette().color(QPalette::Button));
    const TVirtualControl& view = designer->Editor().Form().Of(*FindControl(*form, "Visualization2D1"));
    const TDesignRect panel = designer->Editor().Form().FormBounds(view);
    const std::int32_t background = view.IntValue(kPropBackgroundColor);
    // The property holds red in its lowest byte and QRgb holds blue there, so the outer bytes are
    // swapped: 0x102030 becomes 0x302010. The mask drops the alpha byte.
    EXPECT_EQ(picture.pixelColor(panel.Left + 1, panel.Top + 1).rgb() & 0xFFFFFF,
              static_cast<QRgb>((background & 0xFF) << 16 | (background & 0xFF00) | (background >> 16 & 0xFF)));
}

TEST_F(QtDesignerTest, PlaceholdersShowTheirKindsPicture) {
    const int kinds[] = {kKindTimer, kKindMainMenu, kKindPopupMenu};
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        Place(kinds[i], {40 * static_cast<int>(i) + 8, 200});
    designer->Editor().Select(designer->Editor().Form(), true);
    const QImage picture = Picture();
    for (void* entry : form->AllControls.Items) {
        const TVirtualControl& control = designer->Editor().Form().Of(*static_cast<TControlInfo*>(entry));
        const TDesignRect place = designer->Editor().Form().FormBounds(control);
        ASSERT_EQ(place.Width, kPlaceholderSize);
        // Where the kind's picture is opaque, the placeholder shows it at (2, 1).
        const QImage kindPicture = PalettePicture(*control.Entry.Kind).toImage();
        int opaque = 0;
        for (int y = 0; y < kindPicture.height(); ++y)
            for (int x = 0; x < kindPicture.width(); ++x) {
                // Pixels that are not fully opaque blend with what is behind them, so they cannot
                // be compared directly.
                if (kindPicture.pixelColor(x, y).alpha() != 255) continue;
                ++opaque;
                EXPECT_EQ(picture.pixelColor(place.Left + 2 + x, place.Top + 1 + y), kindPicture.pixelColor(x, y))
                    << control.Entry.Name << " " << x << "," << y;
            }
        // Guards against an empty picture, for which the loop would compare nothing and still
        // pass.
        EXPECT_GT(opaque, 20) << control.Entry.Name;
    }
}

// The designer shows a metafile Image as it runs: played at its own size, or filling the control.
TEST_F(QtDesignerTest, AMetafileImageShowsItsPicture) {
    QTemporaryDir folder;
    const QString file = folder.filePath("red.emf");
    {
        // The inner block closes the file, so its bytes are written out before the designer reads
        // it.
        QFile emf(file);
        ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
        emf.write(RedEmfBytes());
    }
    Place(kKindImage, {16, 16});
    designer->Editor().SetSelectionValue(kPropImage, TVariant::OfText(file.toStdString()));
    const TVirtualControl& image = designer->Editor().Form().Of(*FindControl(*form, "Image1"));
    const TDesignRect place = designer->Editor().Form().FormBounds(image);
    designer->Editor().Select(designer->Editor().Form(), true);
    EXPECT_EQ(Picture().pixelColor(place.Left + 40, place.Top + 20), QColor(Qt::red));
    // At its own size the picture ends above y offset 80, so this point tells the plain case from
    // the stretched one below.
    EXPECT_NE(Picture().pixelColor(place.Left + 40, place.Top + 80), QColor(Qt::red));
    // The form was selected for the picture; the image has to be selected again or Stretch would
    // go to the form.
    designer->Editor().Select(designer->Editor().Form().Of(*FindControl(*form, "Image1")), true);
    designer->Editor().SetSelectionValue(kPropStretch, TVariant::Of(1));
    designer->Editor().Select(designer->Editor().Form(), true);
    EXPECT_EQ(Picture().pixelColor(place.Left + 40, place.Top + 80), QColor(Qt::red));
}

// The operator panel: a button below a page control whose second page holds a view panel; the
// first page is shown.
class QtHiddenViewTest : public QtDesignerTest {
protected:
    // Builds the form through the same clicks and verbs as a modeller. The larger window leaves
    // room for the button below the page control. The checks at the end make sure that the view
    // panel really landed on the second page, not on the form.
    void SetUp() override {
        QtDesignerTest::SetUp();
        designer->resize(320, 320);
        Place(kKindMultiPage, {0, 0});
        designer->Verbs().Run(0, designer->Editor()); // the first page
        designer->Verbs().Run(0, designer->Editor()); // the second, shown
        auto* pages = designer->FormWidget()->findChild<QTabWidget*>();
        Place(kKindVisualization3D, pages->mapTo(designer->FormWidget(), pages->currentWidget()->geometry().center()));
        SetActivePage(Of("MultiPage1"), 0);
        // SetActivePage alone changes the definition; this call makes the designer take it over
        // before the next click.
        designer->Editor().NotifyDefinitionChanged();
        Place(kKindButton, {16, 264});
        ASSERT_NE(FindControl(*form, "Visualization3D1"), nullptr);
        ASSERT_EQ(FindControl(*form, "Visualization3D1")->Parent, FindControl(*form, "SinglePage2"));
    }
    // The result of FindControl is used without a check, so the name must exist in the form.
    TVirtualControl& Of(const char* name) { return designer->Editor().Form().Of(*FindControl(*form, name)); }
    void Select(const char* name) { designer->Editor().Select(Of(name), true); }
};

// Every verb of the designer with a view panel on a page that is not shown: the form stays whole.
TEST_F(QtHiddenViewTest, DesignerVerbsKeepTheFormWhole) {
    // The steps capture only this and read the designer and form when they run, so they keep
    // working after each case replaces both. Buttons and Views are the totals expected afterwards,
    // hidden pages included.
    const struct {
        const char* What;
        std::function<void()> Steps;
        int Buttons;
        int Views;
    } cases[] = {
        {"copy the button, paste on the form",
         [this] {
             Click({20, 270});
             Key(Qt::Key_C, Qt::ControlModifier);
             // A click on the bare form below the page control selects the form, so the paste goes
             // there.
             Click({200, 300});
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         2, 1},
        {"cut the button, paste it back",
         [this] {
             Click({20, 270});
             Key(Qt::Key_X, Qt::ControlModifier);
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         1, 1},
        {"copy the page control, paste it",
         [this] {
             // Copying a page control takes its pages and their controls along, hence two view
             // panels after the paste.
             Select("MultiPage1");
             Key(Qt::Key_C, Qt::ControlModifier);
             Click({200, 300});
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         1, 2},
        {"cut the page control, paste it",
         [this] {
             Select("MultiPage1");
             Key(Qt::Key_X, Qt::ControlModifier);
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         1, 1},
        {"delete the page that holds the view",
         [this] {
             // The view panel goes with its page, so none is left.
             Select("SinglePage2");
             Key(Qt::Key_Delete);
         },
         1, 0},
        {"delete the page control",
         [this] {
             Select("MultiPage1");
             Key(Qt::Key_Delete);
         },
         1, 0},
        {"move the button onto the shown page",
         [this] { Drag({20, 270}, {40, 60}); },
         1, 1},
        {"show the page with the view, then paste the button on it",
         [this] {
             Click({20, 270});
             Key(Qt::Key_C, Qt::ControlModifier);
             Select("MultiPage1");
             designer->Verbs().Run(1, designer->Editor()); // the next page
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from a fresh form. The first pass discards the one made by the test
        // framework, and the last one is left for the framework's own TearDown.
        TearDown();
        SetUp();
        c.Steps();
        QApplication::processEvents();
        int buttons = 0, views = 0;
        for (void* entry : form->AllControls.Items) {
            const int kind = static_cast<TControlInfo*>(entry)->Kind->Kind;
            buttons += kind == kKindButton;
            views += kind == kKindVisualization3D;
        }
        EXPECT_EQ(buttons, c.Buttons);
        EXPECT_EQ(views, c.Views);
        // The widgets must agree with the definition, not just the definition with the expected
        // count.
        EXPECT_EQ(Buttons().size(), c.Buttons);
        // The picture itself is not looked at; grabbing it runs the painting code over the changed
        // form.
        Picture(); // the design window paints
        Mouse(QEvent::MouseMove, {40, 60}, Qt::NoButton, Qt::NoButton); // and finds what is under the pointer
        Mouse(QEvent::MouseMove, {200, 120}, Qt::NoButton, Qt::NoButton);
    }
}

// A page shows only its own controls: the view panel of the page not shown is not painted.
TEST_F(QtHiddenViewTest, AViewPanelOfAHiddenPageIsNotPainted) {
    designer->Editor().Select(designer->Editor().Form(), true);
    const TDesignRect panel = designer->Editor().Form().FormBounds(Of("Visualization3D1"));
    const std::int32_t background = Of("Visualization3D1").IntValue(kPropBackgroundColor);
    const QRgb panelColour = static_cast<QRgb>((background & 0xFF) << 16 | (background & 0xFF00) | (background >> 16 & 0xFF));
    // This pixel would lie under a grabber if the panel were selected, which is why the form is
    // selected before each picture.
    const QPoint inside(panel.Left + 2, panel.Top + 2);
    EXPECT_NE(Picture().pixelColor(inside).rgb() & 0xFFFFFF, panelColour);
    Select("MultiPage1");
    // Verb 1 goes on to the next page, from index 0 to 1. The same pixel must now show the panel's
    // colour.
    designer->Verbs().Run(1, designer->Editor()); // its page is shown now
    designer->Editor().Select(designer->Editor().Form(), true);
    EXPECT_EQ(Picture().pixelColor(inside).rgb() & 0xFFFFFF, panelColour);
}

// A double click is measured as the desktop measures it.
TEST_F(QtDesignerTest, ADoubleClickTakesTheDesktopsTimeAndDistance) {
    const int platforms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(777);
    // The designer is made anew so that it can take the changed interval when constructed.
    // Resetting first keeps two designers from existing on one form, since the assignment alone
    // would build the new one before destroying the old.
    designer.reset();
    designer = std::make_unique<TQtFormDesigner>(*form);
    EXPECT_EQ(designer->Editor().DoubleClickTime, 777u);
    EXPECT_EQ(designer->Editor().DoubleClickDistance, QGuiApplication::styleHints()->mouseDoubleClickDistance());
    // The style hints belong to the whole application, so the old interval is put back for later
    // tests.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(platforms);
}

} // namespace
} // namespace kq::gui
