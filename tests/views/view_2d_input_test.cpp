// The 2D view's input, driven by synthetic Qt events sent to its inner window: selecting, moving,
// zooming, rubber bands, connecting channels, keys, drops and the status bar.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handles.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/views/view_2d_fixture.h"
#include "views/2d/atom_drag.h"
#include "views/2d/view_2d_window.h"

namespace kq::test {
namespace {

class GL2DInputTest : public View2DTest {
protected:
    void SetUp() override {
        View2DTest::SetUp();
        SavedPreferences_ = gPreferences;
        gPreferences.Zoomspeed = 25;
        gPreferences.MousewheelSpeed = 50;
        A = Box("a", 2, 2, 3, 3, {1, 0, 0});
        B = Box("b", 10, 10, 3, 3, {0, 0, 1});
    }
    void TearDown() override {
        gPreferences = SavedPreferences_;
        View2DTest::TearDown();
    }

    void Send(QEvent& event) { QCoreApplication::sendEvent(Engine->InnerWindow(), &event); }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(type, at, at, button, buttons, modifiers);
        Send(event);
    }
    void Press(QPointF at, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, at, button, button, modifiers);
    }
    void MoveTo(QPointF at, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButtons buttons = Qt::LeftButton) {
        Mouse(QEvent::MouseMove, at, Qt::NoButton, buttons, modifiers);
    }
    void Release(QPointF at, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
    }
    void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        Press(from, modifiers);
        MoveTo((from + to) / 2, modifiers);
        MoveTo(to, modifiers);
        Release(to, modifiers);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        Send(event);
    }
    Vector3d Location(const TAtom* atom) { return TAtomHandler::LocationAt(*atom, 0); }
    void Click(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        Press(at, {}, button);
        Release(at, {}, button);
    }
    // An atom of 1 x 1 units (10 pixels) at (14, 2) shown as a green icon of 32 x 32 pixels: from
    // pixel (140, 20) to (172, 52), its middle at (156, 36).
    TAtom* IconAtom() {
        TBitmap picture;
        picture.Width = picture.Height = 32;
        picture.Pixels.assign(32 * 32 * 3, 0);
        for (std::size_t i = 1; i < picture.Pixels.size(); i += 3)
            picture.Pixels[i] = 255;
        ISprite* sprite = Services->AnimClassFactory().CreateSprite(".bmp");
        sprite->LoadFromBitmap(picture);
        TAtom* atom = Box("icon", 14, 2, 1, 1, {0, 0, 1});
        atom->Icon = Services->Icons2D().AddIcon("green.bmp", "green", {}, sprite);
        sprite->Release();
        atom->DrawFlags = kDrawIcon;
        return atom;
    }
    static constexpr QPointF kIconMiddle{156, 36};

    TAtom* A = nullptr;
    TAtom* B = nullptr;

private:
    TPreferences SavedPreferences_;
};

TEST_F(GL2DInputTest, ClicksSelectAndShiftAddsControlRemoves) {
    OpenView();
    Press({30, 30});
    Release({30, 30});
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{A}));
    Press({110, 110}, Qt::ShiftModifier);
    Release({110, 110}, Qt::ShiftModifier);
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{A, B}));
    Press({30, 30}, Qt::ControlModifier);
    Release({30, 30}, Qt::ControlModifier);
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{B}));
    Press({180, 180});
    Release({180, 180});
    EXPECT_TRUE(Engine->Selection().empty()) << "a click on empty space clears the selection";
}

TEST_F(GL2DInputTest, DraggingAnAtomMovesItInTheModel) {
    OpenView();
    Drag({30, 30}, {60, 50});
    EXPECT_DOUBLE_EQ(Location(A).X, 5);
    EXPECT_DOUBLE_EQ(Location(A).Y, 4);
    EXPECT_EQ(Engine->DragMode(), TDragMode::None);
    Engine->Paint();
    EXPECT_EQ(At(65, 55), kRed) << "drawn at its new place";
}

// An atom is taken by its own rectangle alone: a drag that starts on its icon, where the icon
// reaches beyond the rectangle, pans the view and leaves the atom where it was.
TEST_F(GL2DInputTest, ADragOnAnIconBeyondTheAtomPansTheView) {
    TAtom* atom = IconAtom();
    OpenView();
    Drag(kIconMiddle, kIconMiddle + QPointF(-30, 30));
    EXPECT_TRUE(Engine->Selection().empty());
    EXPECT_DOUBLE_EQ(Location(atom).X, 14);
    EXPECT_DOUBLE_EQ(Location(atom).Y, 2);
    EXPECT_FLOAT_EQ(Engine->GetViewX(), 3) << "the view moved with the mouse";
    EXPECT_FLOAT_EQ(Engine->GetViewY(), -3);
    Drag({115, 55}, {85, 85}); // the atom's rectangle, where the panned view shows it
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{atom}));
    EXPECT_DOUBLE_EQ(Location(atom).X, 11) << "dragged by its rectangle, the atom moves";
    EXPECT_DOUBLE_EQ(Location(atom).Y, 5);
}

// Where a click takes an atom shown by an icon: on the atom's own rectangle, turned with the atom,
// and nowhere else on the icon, whether it turns with the atom or stands upright.
TEST_F(GL2DInputTest, AClickTakesAnAtomOnlyOnItsRectangle) {
    struct Case {
        const char* What;
        std::uint32_t Flags;
        double Turn;
        bool Upright;
        QPointF At;
        bool Taken;
    };
    const Case cases[] = {
        {"the atom's rectangle under its icon", kDrawIcon, 0, false, {145, 25}, true},
        {"the icon's middle", kDrawIcon, 0, false, kIconMiddle, false},
        {"the icon's bottom-right corner", kDrawIcon, 0, false, {171, 51}, false},
        {"the rectangle of an icon scaled to the atom", kDrawIcon | kDrawScaleIcon, 0, false, {145, 25}, true},
        {"an atom drawn without its icon", kDraw2DOutline, 0, false, {145, 25}, true},
        // Turned by 90 degrees (clockwise on screen) the rectangle lies left of the atom's origin.
        {"where the rectangle lay before it turned", kDrawIcon, 90, false, {145, 25}, false},
        {"the turned rectangle", kDrawIcon, 90, false, {135, 25}, true},
        {"the turned icon", kDrawIcon, 90, false, {124, 36}, false},
        {"the upright icon of a turned atom", kDrawIcon, 90, true, kIconMiddle, false},
    };
    TAtom* atom = IconAtom();
    OpenView();
    for (const Case& c : cases) {
        atom->DrawFlags = c.Flags;
        TAtomHandler::SetRotation(*atom, false, c.Turn, 0);
        atom->NoIconRotation = c.Upright;
        Click(c.At);
        EXPECT_EQ(Engine->Selection(), c.Taken ? std::vector<TAtom*>{atom} : std::vector<TAtom*>{}) << c.What;
        Engine->ClearSelection();
    }
}

// A rubber band selects an atom when it takes in a corner of the atom's rectangle, not of its icon.
TEST_F(GL2DInputTest, ARubberBandCountsTheCornersOfTheAtomNotOfItsIcon) {
    struct Case {
        const char* What;
        QPointF From, To;
        bool Taken;
    };
    const Case cases[] = {
        {"the icon's bottom-right corner", {190, 70}, {160, 40}, false},
        {"the atom's bottom-right corner", {160, 40}, {148, 28}, true},
    };
    TAtom* atom = IconAtom();
    OpenView();
    for (const Case& c : cases) {
        Drag(c.From, c.To, Qt::ShiftModifier);
        EXPECT_EQ(Engine->Selection(), c.Taken ? std::vector<TAtom*>{atom} : std::vector<TAtom*>{}) << c.What;
        Engine->ClearSelection();
    }
}

// A double click and a right click on an atom's icon, beyond its rectangle, are clicks on empty
// space: the double click runs no code, the right click the empty-space code, and nothing is selected.
TEST_F(GL2DInputTest, DoubleAndRightClicksOnAnIconBeyondTheAtomAreOnEmptySpace) {
    struct Case {
        bool Double;
        bool ViewOnly;
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    IconAtom();
    Info.EventCodes = {"", "Trace(2)", "Trace(1)", "", "", "Trace(6)"};
    std::vector<int> runs;
    for (int mark : {1, 2, 6})
        OnMark(mark, [&runs, mark] { runs.push_back(mark); });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Double ? "double click" : "right click") << (c.ViewOnly ? ", view only" : ""));
        Info.ViewOnly = c.ViewOnly;
        OpenView();
        runs.clear();
        if (c.Double) {
            Click(kIconMiddle);
            Mouse(QEvent::MouseButtonDblClick, kIconMiddle, Qt::LeftButton, Qt::LeftButton);
            Release(kIconMiddle);
        } else {
            Click(kIconMiddle, Qt::RightButton);
        }
        EXPECT_EQ(runs, c.Double ? std::vector<int>{} : std::vector<int>{6});
        EXPECT_FALSE(Environment().DoubleClicked());
        EXPECT_TRUE(Engine->Selection().empty());
        Services->Registry().DestroyDrawEngine(Engine->WindowKey());
        Engine = nullptr;
    }
}

TEST_F(GL2DInputTest, MovedAtomSnapsToTheGridUnlessSnappingIsOffEverywhere) {
    struct Case {
        int GlobalSnap;
        bool ViewSnap;
        double X;
    };
    const Case cases[] = {{0, true, 4}, {1, false, 4}, {2, true, 4.4}, {0, false, 4.4}};
    for (const Case& c : cases) {
        TAtomHandler::SetLocation(*A, 2, 2, 0, 0);
        Info.SnapToGrid = c.ViewSnap;
        Info.GridSize = 2;
        OpenView();
        Services->Globals().GlobalGridSnap = c.GlobalSnap;
        Drag({30, 30}, {54, 30});
        EXPECT_NEAR(Location(A).X, c.X, 1e-6) << c.GlobalSnap << " " << c.ViewSnap;
        Services->Registry().DestroyDrawEngine(Engine->WindowKey());
        Engine = nullptr;
    }
    Services->Globals().GlobalGridSnap = 0;
}

TEST_F(GL2DInputTest, DraggingPastTheEdgeScrollsTheViewWhenPanAndDragIsOn) {
    gPreferences.PanAndDrag = true;
    gPreferences.PanAndDragSpeed = 50;
    OpenView();
    Press({30, 30});
    MoveTo({249, 30});
    EXPECT_FLOAT_EQ(Engine->GetViewX(), 5);
    EXPECT_TRUE(Engine->InnerWindow()->DragTimerActive());
    EXPECT_NEAR(Location(A).X, 28.9, 1e-4) << "the atom stays under the cursor as the view scrolls";
    Release({249, 30});
    EXPECT_FALSE(Engine->InnerWindow()->DragTimerActive());
}

TEST_F(GL2DInputTest, LockedAtomsDoNotMove) {
    A->LockPosition = true;
    OpenView();
    Press({30, 30});
    EXPECT_EQ(Engine->DragMode(), TDragMode::NotAllowed);
    MoveTo({60, 60});
    Release({60, 60});
    EXPECT_DOUBLE_EQ(Location(A).X, 2);
}

TEST_F(GL2DInputTest, DraggingTheBottomRightHandleResizes) {
    OpenView();
    Engine->SelectAtom(A);
    Engine->Paint();
    Drag({50, 50}, {70, 60});
    EXPECT_DOUBLE_EQ(A->Size.X, 5);
    EXPECT_DOUBLE_EQ(A->Size.Y, 4);
    EXPECT_DOUBLE_EQ(Location(A).X, 2);
}

TEST_F(GL2DInputTest, WheelZoomsAboutTheCentreOfTheView) {
    OpenView();
    const float before = Engine->GetScale();
    QWheelEvent wheel({100, 100}, {100, 100}, {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    Send(wheel);
    EXPECT_GT(Engine->GetScale(), before);
    const TView2D& view = Engine->GLScreen()->View();
    EXPECT_NEAR(view.ViewLeft + view.ViewWidth / 2, 10, 1e-4);
    EXPECT_NEAR(view.ViewTop + view.ViewHeight / 2, 10, 1e-4);
}

TEST_F(GL2DInputTest, MiddleButtonDragZoomsAtTheCursor) {
    OpenView();
    Mouse(QEvent::MouseButtonPress, {40, 40}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(Engine->DragMode(), TDragMode::Zoom);
    Mouse(QEvent::MouseMove, {40, 20}, Qt::NoButton, Qt::MiddleButton);
    Mouse(QEvent::MouseButtonRelease, {40, 20}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_GT(Engine->GetScale(), 10);
    float x = 0, y = 0;
    Engine->PixelToModel(40, 40, x, y);
    EXPECT_NEAR(x, 4, 0.5) << "the point under the cursor stays nearly where it was";
}

// A pan drag moves the view with the mouse and, as a click on empty space does, clears the selection.
TEST_F(GL2DInputTest, PanDragMovesTheViewWithTheMouseAndClearsTheSelection) {
    OpenView();
    Click({30, 30});
    ASSERT_EQ(Engine->Selection(), (std::vector<TAtom*>{A}));
    Drag({150, 150}, {170, 140});
    EXPECT_FLOAT_EQ(Engine->GetViewX(), -2);
    EXPECT_FLOAT_EQ(Engine->GetViewY(), 1);
    EXPECT_TRUE(Engine->Selection().empty());
}

TEST_F(GL2DInputTest, RubberBandSelectsTheAtomsItTouches) {
    TAtom* far = Box("far", 16, 16, 2, 2, {});
    OpenView();
    Drag({5, 5}, {120, 120}, Qt::ShiftModifier);
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{A, B}));
    Drag({5, 5}, {40, 40}, Qt::ControlModifier);
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{B})) << "Ctrl toggles the atoms under the band";
    (void)far;
}

// With selection at any depth, a click and a rubber band look inside atoms that draw their contents:
// a chain deeper than a walk by recursion could go, whose last atom lies where its containers' places
// add up to, then the atom after the chain.
TEST_F(GL2DInputTest, AtAnyDepthClicksAndBandsReachTheBottomOfAChainDeeperThanTheCallStack) {
    TAtom* chain = Box("chain", 5, 5, 0, 0, {});
    TAtom* level = chain;
    for (int i = 0; i < 200000; ++i) {
        level->DrawFlags = kDrawContents;
        level = Make(level, "Level");
        TAtomHandler::SetLocation(*level, 0, 0, 0, 0);
        level->Size = {0, 0, 0};
    }
    TAtom* bottom = level;
    TAtomHandler::SetLocation(*bottom, 1, 1, 0, 0); // at (6, 6) in the view
    bottom->Size = {1, 1, 1};
    TAtom* after = Box("after", 15, 15, 2, 2, {});
    OpenView();
    Engine->SetSelectionMode(1);
    Click({65, 65});
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{bottom}));
    Engine->ClearSelection();
    Drag({190, 190}, {65, 65}, Qt::ShiftModifier);
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{B, bottom, after}));
    Engine->SetSelectionMode(0);
    Click({65, 65});
    EXPECT_TRUE(Engine->Selection().empty()) << "only the shown atom's own contents are taken";
}

TEST_F(GL2DInputTest, DraggingFromAnOutputToAnInputConnectsThem) {
    Info.ShowChannels = true;
    for (TAtom* atom : {A, B}) {
        SetChannelRanges(*atom, 0, 1, 0, 1);
        SetChannelCount(*atom, 1, 1);
    }
    OpenView();
    Engine->Paint();
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    const QPointF output((2 + g.OutputColumn + 0.5f * g.C) * 10, (2 + g.FirstRow) * 10);
    const QPointF input((10 + g.InputColumn + 0.5f * g.C) * 10, (10 + g.FirstRow) * 10);
    Press(output);
    EXPECT_EQ(Engine->DragMode(), TDragMode::Connect);
    MoveTo(input);
    Release(input);
    EXPECT_EQ(OutputAtom(A, 1), B);
    EXPECT_EQ(InputAtom(B, 1), A);
    // Dragging from the input back onto the central connector of the same atom disconnects it.
    const QPointF central((10 + g.H) * 10, 100);
    Drag(input, central);
    EXPECT_EQ(InputAtom(B, 1), nullptr);
}

// The atom selector of a double click on a connector; it records its caption and picks nothing.
std::string gSelectorCaption;
long double RecordingSelector(int, TScriptNode* node, std::string& text) {
    gSelectorCaption = Text(node, 3, text);
    text.clear();
    return -1;
}

TEST_F(GL2DInputTest, DoubleClickOnAConnectorAsksForThePeerWithTheCaptionAsAValue) {
    constexpr int kSelectAtomId = 513;
    interpreter.FunctionTable.Set(kSelectAtomId, RecordingSelector);
    Info.ShowChannels = true;
    SetChannelRanges(*B, 0, 1, 0, 1);
    SetChannelCount(*B, 1, 0);
    OpenView();
    Engine->Paint();
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    const QPointF input((10 + g.InputColumn + 0.5f * g.C) * 10, (10 + g.FirstRow) * 10);
    gSelectorCaption.clear();
    Mouse(QEvent::MouseButtonDblClick, input, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(gSelectorCaption, GetLangText(1100));
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GL2DInputTest, ChannelInformationShowsWhileTheButtonIsHeldAndNeverRaises) {
    Info.ShowChannels = true;
    SetChannelRanges(*A, 0, 1, 0, 1);
    SetChannelCount(*A, 1, 1);
    OpenView();
    Engine->Paint();
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    const QPointF output((2 + g.OutputColumn + 0.5f * g.C) * 10, (2 + g.FirstRow) * 10);
    Press(output, {}, Qt::RightButton);
    EXPECT_EQ(Engine->DragMode(), TDragMode::ChannelInfo);
    Sim->MoveAtomDirect(A, Model, B); // B is drawn without its contents: A is met no more
    EXPECT_NO_THROW(Engine->Paint());
    Release(output, {}, Qt::RightButton);
    EXPECT_EQ(Engine->DragMode(), TDragMode::None);
}

// The information box of an atom's channels: its name centred above the channel box, an input's line
// ending left of the box at the input's row. A long line reaches out to the left and stays whole.
TEST_F(GL2DInputTest, ChannelInformationPlacesTheNameAboveAndTheInputsLeftOfTheBox) {
    constexpr std::uint32_t kInfoItem = 22;
    const struct TSchemeGuard {
        TAppScheme Saved = gAppScheme;
        ~TSchemeGuard() { gAppScheme = Saved; }
    } guard;
    for (TAppearanceSetting& setting : gAppScheme)
        if (setting.Id == kInfoItem) setting.Color1 = 0x0000FF; // red text
    A->Name = "Sourcewithlongname";
    B->Name = "Sinkatom";
    B->Color = {1, 1, 1};
    Info.ShowChannels = true;
    SetChannelRanges(*A, 0, 1, 0, 1);
    SetChannelRanges(*B, 0, 1, 0, 1);
    SetChannelCount(*A, 0, 1);
    SetChannelCount(*B, 1, 0);
    ConnectChannels(A, 1, B, 1);
    OpenView();
    Engine->Paint();
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    const QPointF input((10 + g.InputColumn + 0.5f * g.C) * 10, (10 + g.FirstRow) * 10);
    Press(input, {}, Qt::RightButton);
    Engine->Paint();
    const auto reds = [this](int x0, int x1, int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += At(x, y)[0] > 200 && At(x, y)[1] < 80 && At(x, y)[2] < 80;
        return count;
    };
    const int row = int((10 + g.FirstRow) * 10), centre = int((10 + g.H) * 10);
    EXPECT_GT(reds(40, 99, row - 8, row + 8), 20) << "the input's line left of the box";
    EXPECT_EQ(reds(int((10 + g.W) * 10) + 2, kSize, row - 8, row + 8), 0) << "nothing of it right of the box";
    EXPECT_GT(reds(centre - 25, centre - 2, 75, 99), 5) << "the name's left half";
    EXPECT_GT(reds(centre + 2, centre + 25, 75, 99), 5) << "the name's right half";
    Release(input, {}, Qt::RightButton);
}

TEST_F(GL2DInputTest, PlusButtonAddsAnOutput) {
    Info.ShowChannels = true;
    SetChannelRanges(*A, 0, 2, 0, 2);
    OpenView();
    Engine->Paint();
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    const QPointF plus((2 + g.H + g.PX) * 10, (2 + g.C + g.PY / 2) * 10);
    Press(plus);
    Release(plus);
    EXPECT_EQ(A->OutputChannels, 1);
}

TEST_F(GL2DInputTest, ArrowKeysPanWithoutSelectionAndMoveTheSelection) {
    OpenView();
    Key(Qt::Key_Left);
    EXPECT_FLOAT_EQ(Engine->GetViewX(), 0.5f);
    Engine->SelectAtom(A);
    Key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(Location(A).Y, 2.5);
}

// The keypad's plus and minus zoom in and out, and so does the key left of backspace: "=" out, with
// Shift ("+") in. The main keyboard's "-" is no zoom key.
TEST_F(GL2DInputTest, PlusAndMinusKeysZoomAboutTheCentre) {
    OpenView();
    struct TCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        int zoom; // 1 in, -1 out, 0 unchanged
    };
    const TCase cases[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, 1},  {Qt::Key_Minus, Qt::KeypadModifier, -1},
        {Qt::Key_Plus, Qt::ShiftModifier, 1},   {Qt::Key_Equal, Qt::ShiftModifier, 1},
        {Qt::Key_Equal, Qt::NoModifier, -1},    {Qt::Key_Minus, Qt::NoModifier, 0},
    };
    const TView2D& view = Engine->GLScreen()->View();
    for (const TCase& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString());
        const float scale = Engine->GetScale();
        Key(c.key, c.modifiers);
        EXPECT_EQ(Engine->GetScale() > scale, c.zoom > 0);
        EXPECT_EQ(Engine->GetScale() < scale, c.zoom < 0);
        EXPECT_NEAR(view.ViewLeft + view.ViewWidth / 2, 10, 1e-4);
        EXPECT_NEAR(view.ViewTop + view.ViewHeight / 2, 10, 1e-4);
    }
}

TEST_F(GL2DInputTest, SpaceFreezesAndIgnoresTheMouseUntilPressedAgain) {
    OpenView();
    Key(Qt::Key_Space);
    EXPECT_TRUE(Engine->Frozen());
    Drag({30, 30}, {60, 60});
    EXPECT_DOUBLE_EQ(Location(A).X, 2);
    Key(Qt::Key_Space);
    EXPECT_FALSE(Engine->Frozen());
}

TEST_F(GL2DInputTest, EventCodesRunOnDoubleClickRightClickAndDrop) {
    Info.EventCodes = {"Trace(1)", "Trace(2)", "Trace(3)", "", "", "Trace(6)"};
    std::vector<int> runs;
    bool doubleClickedInCode = false;
    for (int mark : {1, 2, 3, 6})
        OnMark(mark, [&runs, &doubleClickedInCode, mark] {
            runs.push_back(mark);
            if (mark == 2) doubleClickedInCode = Environment().DoubleClicked();
        });
    OpenView();
    Mouse(QEvent::MouseButtonDblClick, {30, 30}, Qt::LeftButton, Qt::LeftButton);
    Press({110, 110}, {}, Qt::RightButton);
    Release({110, 110}, {}, Qt::RightButton);
    Press({180, 180}, {}, Qt::RightButton);
    Release({180, 180}, {}, Qt::RightButton);
    QMimeData* data = MakeDragData(kDragAtom, AtomHandle(B));
    QDropEvent drop({123, 77}, Qt::CopyAction, data, Qt::LeftButton, {});
    Send(drop);
    delete data;
    EXPECT_EQ(runs, (std::vector<int>{2, 3, 6, 1}));
    EXPECT_TRUE(doubleClickedInCode) << "the double-click flag is set while its code runs";
    EXPECT_FALSE(Environment().DoubleClicked());
    EXPECT_FLOAT_EQ(float(Services->Globals().DropX), 12.3f);
    EXPECT_FLOAT_EQ(float(Services->Globals().DropY), 7.7f);
}

// The context-menu key acts as the right button pressed where the mouse is: on an atom it selects
// the atom and runs the right-click code of atoms, on empty space the code of empty space.
TEST_F(GL2DInputTest, ContextMenuKeyRightClicksWhereTheMouseIs) {
    Info.EventCodes = {"", "", "Trace(3)", "", "", "Trace(6)"}; // in the order of the view's settings
    std::vector<int> runs;
    for (int mark : {3, 6})
        OnMark(mark, [&runs, mark] { runs.push_back(mark); });
    OpenView();
    MoveTo({110, 110}, {}, Qt::NoButton);
    Key(Qt::Key_Menu);
    EXPECT_EQ(runs, (std::vector<int>{3}));
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{B}));
    MoveTo({180, 180}, {}, Qt::NoButton);
    Key(Qt::Key_Menu);
    EXPECT_EQ(runs, (std::vector<int>{3, 6}));
    EXPECT_EQ(Engine->DragMode(), TDragMode::None);
}

// The code of a double click, a right click or a drop may destroy the container the view shows: the
// view goes once the event is done.
TEST_F(GL2DInputTest, EventCodeMayDestroyTheShownContainer) {
    const std::function<void()> events[] = {
        [this] { Mouse(QEvent::MouseButtonDblClick, {30, 30}, Qt::LeftButton, Qt::LeftButton); },
        [this] {
            Press({30, 30}, {}, Qt::RightButton);
            Release({30, 30}, {}, Qt::RightButton);
        },
        [this] {
            QMimeData* data = MakeDragData(kDragAtom, AtomHandle(B));
            QDropEvent drop({123, 77}, Qt::CopyAction, data, Qt::LeftButton, {});
            Send(drop);
            delete data;
        },
    };
    int round = 0;
    for (const std::function<void()>& event : events) {
        TAtom* shown = Box("shown" + std::to_string(++round), 0, 0, 20, 20, {});
        shown->DrawFlags |= kDrawContents;
        TAtom* inside = Box("inside", 2, 2, 3, 3, {1, 0, 0});
        Sim->MoveAtomDirect(inside, Model, shown);
        BindAtomVariable(interpreter, "shownAtom" + std::to_string(round), shown);
        const std::string destroy = "DestroyAtom(shownAtom" + std::to_string(round) + ")";
        Info.EventCodes = {destroy, destroy, destroy, "", "", ""};
        Engine = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, shown));
        Engine->Open(Info);
        const std::int32_t key = Engine->WindowKey();
        event();
        Engine = nullptr;
        QCoreApplication::processEvents();
        EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::TwoD), nullptr) << "event " << round;
        EXPECT_EQ(Model->FirstChild, A);
    }
}

TEST_F(GL2DInputTest, DropsOfOtherDataAreRefused) {
    QMimeData text;
    text.setText(QStringLiteral("atom"));
    EXPECT_EQ(DroppedAtom(&text), nullptr);
    QMimeData stale;
    stale.setData(kAtomMimeType, QByteArray("\x00\x01", 2));
    EXPECT_EQ(DroppedAtom(&stale), nullptr);
    std::unique_ptr<QMimeData> unknown(MakeDragData(kDragAtom, 0x7FFFFFF0u));
    EXPECT_EQ(DroppedAtom(unknown.get()), nullptr);
    std::unique_ptr<QMimeData> ours(MakeDragData(kDragAtom, AtomHandle(A)));
    EXPECT_EQ(DroppedAtom(ours.get()), A);
}

// The mouse codes and globals give the point on the screen, the model codes the point in the view.
TEST_F(GL2DInputTest, StatusBarShowsTheMouseAndTheCurrentAtom) {
    Info.ShowStatusBar = true;
    Info.StatusBarLayout = "x %mx y %my|%wx, %wy|%an at %ax";
    OpenView();
    Engine->InnerWindow()->setPosition(100, 40);
    MoveTo({25, 35}, {}, Qt::NoButton);
    EXPECT_EQ(Engine->StatusTexts(), (std::vector<std::string>{"x 125 y 75", "2.50, 3.50", ""}));
    EXPECT_EQ(Views().Globals().MouseX, 125);
    EXPECT_EQ(Views().Globals().MouseY, 75);
    Press({30, 30});
    Release({30, 30});
    EXPECT_EQ(Engine->StatusTexts()[2], "a at 2.00");
}

// A double click and a drop are mouse events as the others: the status bar shows what their code
// made of the current atom at once, not at the next move of the mouse.
TEST_F(GL2DInputTest, StatusBarShowsWhatADoubleClickOrADropMadeOfTheAtom) {
    BindAtomVariable(interpreter, "aAtom", A);
    Info.ShowStatusBar = true;
    Info.StatusBarLayout = "%an at %ax";
    Info.EventCodes = {"SetLoc(6, 2, 0, aAtom)", "SetLoc(5, 2, 0, aAtom)", "", "", "", ""};
    const struct {
        const char* Event;
        std::function<void()> Send;
        const char* Status;
    } cases[] = {
        {"double click",
         [this] {
             Mouse(QEvent::MouseButtonDblClick, {30, 30}, Qt::LeftButton, Qt::LeftButton);
             Release({30, 30});
         },
         "a at 5.00"},
        {"drop",
         [this] {
             std::unique_ptr<QMimeData> data(MakeDragData(kDragAtom, AtomHandle(B)));
             QDropEvent drop({123, 77}, Qt::CopyAction, data.get(), Qt::LeftButton, {});
             Send(drop);
         },
         "a at 6.00"},
    };
    OpenView();
    for (const auto& c : cases) {
        TAtomHandler::SetLocation(*A, 2, 2, 0, 0);
        Click({30, 30});
        ASSERT_EQ(Engine->StatusTexts(), std::vector<std::string>{"a at 2.00"}) << c.Event;
        c.Send();
        EXPECT_EQ(Engine->StatusTexts(), std::vector<std::string>{c.Status}) << c.Event;
    }
}

} // namespace
} // namespace kq::test
