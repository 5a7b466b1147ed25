// The 2D view engine: opening, the scene pass over the atom tree, selection and the channel display.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "kernel/atoms/atom_channels.h"
#include "tests/views/view_2d_fixture.h"
#include "views/2d/view_2d_window.h"

namespace kq::test {
namespace {

using GL2DViewTest = View2DTest;

// The engine is made for no atom at all, so Open must throw before anything is set up: the view
// stays closed and no shared text object is left behind. It is held in a local, not in the
// fixture's Engine, and so the test destroys it itself by its window key.
TEST_F(GL2DViewTest, OpeningWithoutDisplayAtomRaisesAndLeavesTheEngineClosed) {
    auto* engine = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, nullptr));
    try {
        engine->Open(Info);
        FAIL() << "opened";
    } catch (const E2DException& error) {
        EXPECT_STREQ(error.what(), "No display atom is specified or it did not exists.");
    }
    EXPECT_FALSE(engine->IsOpen());
    EXPECT_EQ(Shared2DText(), nullptr);
    Services->Registry().DestroyDrawEngine(engine->WindowKey());
}

// Two views are open at once here. Destroying one must leave the shared text alone, and destroying
// the last one must free it, after which Shared2DText() gives null again.
TEST_F(GL2DViewTest, SharedTextObjectLivesWhileAnyViewIsOpen) {
    OpenView();
    auto* second = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, Model));
    second->Open(Info);
    IDrawText* shared = Shared2DText();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->FontExists(1));
    Services->Registry().DestroyDrawEngine(second->WindowKey());
    // The pointer itself is compared, not just tested for null: the remaining view must keep the
    // same object, not a newly made one.
    EXPECT_EQ(Shared2DText(), shared);
    Services->Registry().DestroyDrawEngine(Engine->WindowKey());
    // The engine was destroyed through the registry, so the fixture's pointer would dangle if it
    // were kept.
    Engine = nullptr;
    EXPECT_EQ(Shared2DText(), nullptr);
}

// One unit is 10 pixels. Red sits at (2, 2), is moved to (3, 3) by its translation and is 3 x 2
// units large. Pixel (25, 25) would be red if the translation were left out. Pixel (45, 45) lies
// in both boxes, so blue there also shows that contents are drawn over their container.
TEST_F(GL2DViewTest, AtomsAreDrawnAtTheirLocationsAndTheirContentsInside) {
    TAtom* red = Box("red", 2, 2, 3, 2, {1, 0, 0});
    red->DrawFlags |= kDrawContents;
    red->Translation = {1, 1, 0};
    TAtom* inner = Box("inner", 0, 0, 1, 1, {0, 0, 1});
    Sim->MoveAtomDirect(inner, Model, red);
    TAtom* hidden = Box("hidden", 10, 10, 2, 2, {1, 0, 0});
    Services->Layers().RegisterLayer("off", 0, 5);
    hidden->Layer = 5;
    OpenView();
    Engine->Paint();
    // The red box covers pixels 30..60 x 30..50 (its translation moves it by one unit).
    EXPECT_EQ(At(35, 45), kRed);
    EXPECT_EQ(At(25, 25), kWhite);
    // Contents are translated once more by the container's translation: 2 + 1 + 1 units.
    EXPECT_EQ(At(45, 45), kBlue);
    EXPECT_EQ(At(110, 110), kWhite) << "an atom on an invisible layer is not drawn";
    // The pass records where it drew each atom, in units of the display atom: 2 + 1 = 3 for the
    // red box, and 3 + 1 = 4 for the atom inside it.
    EXPECT_FLOAT_EQ(red->DrawOrigin2D.X, 3);
    EXPECT_FLOAT_EQ(inner->DrawOrigin2D.Y, 4);
}

// A chain of atoms, each inside the one before, drawn with their contents: deeper than drawing by
// recursion could go. The atom after the chain is drawn too.
TEST_F(GL2DViewTest, ATreeDeeperThanTheCallStackIsDrawn) {
    TAtom* level = Box("chain", 0, 0, 0, 0, {});
    for (int i = 0; i < 200000; ++i) {
        // Assigned rather than or-ed, so each level draws nothing of its own and only passes the
        // drawing on to its contents. The next atom is then made inside it and becomes the new end
        // of the chain.
        level->DrawFlags = kDrawContents;
        level = Make(level, "Level");
    }
    // This box covers pixels 20..50 x 20..40. It is red at (35, 30) only if the pass climbs out of
    // all the levels and carries on at the right place.
    Box("after", 2, 2, 3, 2, {1, 0, 0});
    OpenView();
    Engine->Paint();
    EXPECT_EQ(At(35, 30), kRed);
}

// Unturned, the 4 x 1 bar would cover pixels 100..140 x 100..110. Turned about (100, 100) it
// covers 90..100 x 100..140. So (95, 125) must be red, and (125, 105), inside the unturned bar,
// must be white.
TEST_F(GL2DViewTest, RotatedAtomTurnsAboutItsLocation) {
    TAtom* bar = Box("bar", 10, 10, 4, 1, {1, 0, 0});
    TAtomHandler::SetRotation(*bar, false, 90, 0);
    OpenView();
    Engine->Paint();
    // Turned by 90 degrees (clockwise on screen) the bar runs downwards from (10, 10).
    EXPECT_EQ(At(95, 125), kRed);
    EXPECT_EQ(At(125, 105), kWhite);
}

// An atom turned by 90 degrees whose raster icon does not turn: the icon is drawn 1:1 in pixels,
// and the matrix with the rotation comes back after it, so the name runs downwards with the atom.
TEST_F(GL2DViewTest, TheNameTurnsWithTheAtomAfterAnIconThatDoesNot) {
    TBitmap picture;
    picture.Width = picture.Height = 2;
    // Three bytes for each pixel. Black keeps the icon out of the count of red pixels below, which
    // is meant to see the name only.
    picture.Pixels.assign(2 * 2 * 3, 0); // black
    ISprite* sprite = Services->AnimClassFactory().CreateSprite(".bmp");
    sprite->LoadFromBitmap(picture);
    TAtom* named = Box("WWWW", 10, 10, 0, 0, {1, 0, 0});
    named->Icon = Services->Icons2D().AddIcon("blue.bmp", "blue", {}, sprite);
    // The test gives up its own reference here, yet the icon is painted later, so the icon list
    // has to hold the sprite by itself.
    sprite->Release();
    named->DrawFlags = kDrawIcon | kDrawName;
    named->NoIconRotation = true;
    TAtomHandler::SetRotation(*named, false, 90, 0);
    OpenView();
    Engine->Paint();
    // Counts reddish pixels in a half-open rectangle. Thresholds are used because the edges of
    // letters may be blended with the background. White does not count, as its blue is high, and
    // neither does black, as its red is low.
    const auto reds = [this](int x0, int x1, int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += At(x, y)[0] > 128 && At(x, y)[2] < 128;
        return count;
    };
    EXPECT_EQ(reds(116, 140, 100, 116), 0); // not to the right of the atom's place
    EXPECT_GT(reds(84, 100, 116, 140), 10); // but below it, turned
}

// The atom has no size and draws its name only, so blue pixels near its place at (20, 20) can come
// from nothing but the text. More than ten are asked for, since the exact shape depends on the
// font.
TEST_F(GL2DViewTest, NamesAreDrawnInTheAtomColour) {
    TAtom* named = Box("WWWW", 2, 2, 0, 0, {0, 0, 1});
    named->DrawFlags = kDrawName;
    OpenView();
    Engine->Paint();
    int blue = 0;
    for (int y = 20; y < 36; ++y)
        for (int x = 20; x < 60; ++x)
            blue += At(x, y)[2] > 128 && At(x, y)[0] < 128;
    EXPECT_GT(blue, 10);
}

// Text drawn before (DrawText from draw code, in this view or a 3D one) leaves the shared fonts with
// its box and alignment; an atom's name is still drawn where it is without them.
TEST_F(GL2DViewTest, NamesKeepTheirPlaceAfterOtherTextSetABoxAndAlignment) {
    TAtom* named = Box("WWWW", 2, 2, 0, 0, {0, 0, 1});
    named->DrawFlags = kDrawName;
    OpenView();
    // Lists the place of every bluish pixel in the view, row by row, so two pictures can be
    // compared exactly with ==. After the one read-back, PixelAt works on the copy in Pixels.
    const auto bluePixels = [this] {
        At(0, 0); // reads the picture back once
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const auto pixel = PixelAt(Pixels, Buffer, x, y);
                if (pixel[2] > 128 && pixel[0] < 128) found.emplace_back(x, y);
            }
        return found;
    };
    Engine->Paint();
    const auto alone = bluePixels();
    // Without this check two empty pictures would compare equal and the test would pass without
    // any name drawn.
    ASSERT_FALSE(alone.empty());
    // Box and alignment are set on the fonts directly, as earlier text would leave them. The next
    // paint must set its own placement instead of taking these over, or the name would shift.
    Services->TextureFonts()->SetPlacement(-1.5f, 1.2f, 4, 1);
    Services->TextureFonts()->SetAlignment(4);
    Engine->Paint();
    EXPECT_EQ(bluePixels(), alone);
}

// The box itself is white on white, so any black comes from the selection marks. It covers pixels
// 50..110 both ways: the handles sit on its corners, (80, 50) is on the top edge, and the middle
// stays unfilled.
TEST_F(GL2DViewTest, SelectedAtomShowsItsBoundingBoxAndHandles) {
    TAtom* box = Box("box", 5, 5, 6, 6, {1, 1, 1});
    OpenView();
    Engine->SelectAtom(box);
    Engine->Paint();
    EXPECT_EQ(At(50, 50), (std::array<int, 3>{0, 0, 0})) << "top-left handle";
    EXPECT_EQ(At(110, 110), (std::array<int, 3>{0, 0, 0})) << "bottom-right handle";
    EXPECT_EQ(At(80, 50), (std::array<int, 3>{0, 0, 0})) << "outline";
    EXPECT_EQ(At(80, 80), kWhite);
}

// The override takes the place of the atom's flags and is not combined with them. Were the two
// or-ed, the fill would survive and the middle at (80, 80) would be red.
TEST_F(GL2DViewTest, OverrideDrawFlagsReplaceEveryAtomsOwn) {
    Box("box", 5, 5, 6, 6, {1, 0, 0});
    OpenView();
    Engine->OverrideFlag() = true;
    Engine->OverrideDrawFlags() = kDraw2DOutline; // an outline without fill
    Engine->Paint();
    EXPECT_EQ(At(80, 80), kWhite);
    EXPECT_EQ(At(80, 50), kRed);
}

// Each paint runs the draw code once, hence two runs. The interpreter's code kind must be the
// animation kind while the code runs and be back at 0 afterwards.
TEST_F(GL2DViewTest, DrawCodeRunsInAnimationModeAndItsOpenPushesAreUndone) {
    TAtom* box = Box("box", 5, 5, 1, 1, {1, 0, 0});
    box->DrawFlags |= kDraw2DCode;
    int runs = 0;
    std::uint8_t kind = 0;
    SetCode(box, TAtomTrigger::On2DDraw, 1);
    OnMark(1, [&] {
        ++runs;
        kind = interpreter.CodeKind;
        // The push is left open on purpose and counted by hand. From the count the pass knows how
        // many matrices to pop after the code; a second paint follows so that a leftover would
        // carry over into it.
        Engine->Screen2D()->PushMatrix();
        ++Engine->OpenPushCount();
    });
    OpenView();
    Engine->Paint();
    Engine->Paint();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(kind, kCodeAnimation);
    EXPECT_EQ(interpreter.CodeKind, 0);
    EXPECT_EQ(Engine->OpenPushCount(), 0);
    EXPECT_EQ(At(55, 55), kRed) << "the matrix stack is balanced again";
}

// Both atoms are inside the display atom. One destroys itself while it is being drawn, the other
// destroys the display atom, all within one Paint. The view may not go until that frame is done,
// since the pass is still running in it.
TEST_F(GL2DViewTest, DrawCodeMayDestroyItsAtomOrTheViewsDisplayAtom) {
    TAtom* sub = Box("sub", 0, 0, 1, 1, {});
    sub->DrawFlags |= kDrawContents;
    TAtom* doomed = Box("doomed", 1, 1, 1, 1, {1, 0, 0});
    TAtom* killer = Box("killer", 2, 2, 1, 1, {1, 0, 0});
    Sim->MoveAtomDirect(doomed, Model, sub);
    Sim->MoveAtomDirect(killer, Model, sub);
    for (TAtom* atom : {doomed, killer}) atom->DrawFlags |= kDraw2DCode;
    interpreter.CompileExpression("DestroyAtom(c)", doomed, doomed->EditTrigger(TAtomTrigger::On2DDraw));
    // The variable is bound first so that the expression compiled next can name the display atom.
    BindAtomVariable(interpreter, "subAtom", sub);
    interpreter.CompileExpression("DestroyAtom(subAtom)", killer, killer->EditTrigger(TAtomTrigger::On2DDraw));
    Engine = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, sub));
    Engine->Open(Info);
    // The key is read now because the engine no longer exists after Paint, and only the key can
    // then be used to look for it.
    const std::int32_t key = Engine->WindowKey();
    Engine->Paint();
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::TwoD), nullptr) << "the view went after its frame";
    Engine = nullptr;
}

// At first only direct children of the display atom can be selected; mode 1 also takes deeper
// ones. The atom added last becomes the current one. With a, deep and b selected, removing b makes
// a current, and destroying a takes deep along with it, which empties the selection.
TEST_F(GL2DViewTest, SelectionKeepsToTheDisplayAtomsChildrenUnlessAnyDepth) {
    TAtom* a = Box("a", 0, 0, 1, 1, {});
    TAtom* b = Box("b", 0, 0, 1, 1, {});
    TAtom* deep = Box("deep", 0, 0, 1, 1, {});
    Sim->MoveAtomDirect(deep, Model, a);
    OpenView();
    EXPECT_TRUE(Engine->AddToSelection(a));
    EXPECT_FALSE(Engine->AddToSelection(a)) << "twice";
    EXPECT_FALSE(Engine->AddToSelection(deep));
    Engine->SetSelectionMode(1);
    EXPECT_TRUE(Engine->AddToSelection(deep));
    EXPECT_TRUE(Engine->AddToSelection(b));
    EXPECT_EQ(Engine->CurrentAtom(), b);
    EXPECT_TRUE(Engine->RemoveFromSelection(b));
    EXPECT_EQ(Engine->CurrentAtom(), a) << "the first remaining selected atom";
    EXPECT_FALSE(Engine->RemoveFromSelection(b));
    Sim->DestroyAtom(a, false);
    EXPECT_TRUE(Engine->Selection().empty()) << "a destroyed atom and its contents leave the selection";
    EXPECT_EQ(Engine->CurrentAtom(), nullptr);
}

// No frame is being drawn here, so the view goes together with its atom, before DestroyAtom
// returns. The key is taken beforehand for the same reason as in the test above.
TEST_F(GL2DViewTest, DestroyingTheDisplayAtomClosesTheView) {
    TAtom* sub = Box("sub", 0, 0, 1, 1, {});
    Engine = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, sub));
    Engine->Open(Info);
    const std::int32_t key = Engine->WindowKey();
    Sim->DestroyAtom(sub, false);
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::TwoD), nullptr);
    Engine = nullptr;
}

// No icon was added, so the number 7 names nothing. SetBackground must refuse it at once rather
// than leave the failure to the next paint.
TEST_F(GL2DViewTest, BackgroundMustNameAnIcon) {
    OpenView();
    TBackground2D background;
    background.IconId = 7;
    try {
        Engine->SetBackground(background);
        FAIL();
    } catch (const E2DException& error) {
        EXPECT_STREQ(error.what(), "Icon with ID '7' does not exist");
    }
}

// Show2DBackground before any Set2DBackground hands the view a visible flag and an empty record:
// the view opens and shows no picture, and takes the first real one.
TEST_F(GL2DViewTest, AViewOpensWithAShownBackgroundThatHasNoPicture) {
    // Info keeps only a pointer to this record, so the record has to be alive when the view is
    // opened.
    const TBackground2D none;
    Info.Background = &none;
    OpenView();
    EXPECT_TRUE(Engine->IsOpen());
    EXPECT_TRUE(Engine->BackgroundVisible());
    Engine->Paint();
    EXPECT_EQ(At(100, 100), kWhite);
}

TEST_F(GL2DViewTest, BackgroundPictureIsPlacedByItsMode) {
    TBitmap picture;
    picture.Width = picture.Height = 4;
    picture.Pixels.assign(4 * 4 * 3, 0);
    // The third byte of each pixel is its blue part, so stepping by 3 from offset 2 turns the
    // black picture blue.
    for (std::size_t i = 0; i < picture.Pixels.size(); i += 3)
        picture.Pixels[i + 2] = 255; // blue
    ISprite* sprite = Services->AnimClassFactory().CreateSprite(".bmp");
    sprite->LoadFromBitmap(picture);
    const std::int32_t icon = Services->Icons2D().AddIcon("blue.bmp", "blue", {}, sprite);
    sprite->Release();
    // InX and InY must show the picture, OutX and OutY must stay white. A negative OutX means
    // there is no outside point, as for mode 2, which fills the view. In mode 0 the picture covers
    // pixels 50..70, so (60, 60) is inside and (40, 40) is not.
    struct Case {
        std::uint8_t Mode;
        int InX, InY, OutX, OutY;
    };
    // Mode 0 at (5, 5) units, 2 units wide; mode 2 over the whole view. The display atom's outline
    // drawn after it stays at the origin.
    const Case cases[] = {{0, 60, 60, 40, 40}, {2, 5, 195, -1, -1}};
    OpenView();
    for (const Case& c : cases) {
        TBackground2D background;
        background.IconId = icon;
        background.Mode = c.Mode;
        background.ScaleX = background.ScaleY = 1;
        background.X = background.Y = 5;
        background.Width = background.Height = 2;
        Engine->SetBackground(background);
        Engine->BackgroundVisible() = true;
        Engine->Paint();
        EXPECT_NE(At(c.InX, c.InY), kWhite) << int(c.Mode);
        EXPECT_NE(At(5, 5), (std::array<int, 3>{0, 0, 0}));
        if (c.OutX >= 0) {
            EXPECT_EQ(At(c.OutX, c.OutY), kWhite) << int(c.Mode);
        }
    }
}

// The main loop's frame draws a view only when what it shows may have changed: an atom's colour set
// behind the program's back shows only once a frame is drawn for another reason.
TEST_F(GL2DViewTest, AnIdleViewLeavesOutTheMainLoopsFrames) {
    // Each round paints the box red, turns it blue by writing the field directly, makes the change
    // and asks for a main loop frame. Blue at (75, 75) means the frame was drawn, red that it was
    // left out. Every change must leave the box over that pixel.
    struct Case {
        const char* What;
        std::function<void()> Change; // null: nothing changes
    };
    TAtom* box = Box("box", 5, 5, 5, 5, TColor3f{1, 0, 0});
    const Case cases[] = {
        {"nothing changed", nullptr},
        {"the clock moved", [this] { Sim->Time += 1; }},
        {"the model changed", [box] { TAtomHandler::SetSize(*box, 5, 5, 1); }},
        {"the view moved", [this] { Engine->SetViewX(0); }},
        {"the user pressed a key in the program", [] {
             // The receiver is an object unrelated to the view, because a key press anywhere in
             // the program counts. sendEvent delivers it before returning, so it has been seen by
             // the time PaintFrame is called.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QObject anywhere;
             QCoreApplication::sendEvent(&anywhere, &press);
         }},
    };
    UserActivityCount(); // the program's events are watched from the first view on
    OpenView();
    for (const Case& c : cases) {
        box->Color = TColor3f{1, 0, 0};
        Engine->Paint(); // asked for outright, a view always draws
        box->Color = TColor3f{0, 0, 1};
        if (c.Change) c.Change();
        Engine->PaintFrame();
        EXPECT_EQ(At(75, 75), c.Change ? kBlue : kRed) << c.What;
    }
}

// The box moves from pixels 50..110 to a place starting at 150 while the view is frozen. A paint
// in between must repeat the old picture; the first paint after Unfreeze shows the box at its new
// place only.
TEST_F(GL2DViewTest, FreezeShowsTheLastPictureUntilUnfrozen) {
    TAtom* box = Box("box", 5, 5, 6, 6, {1, 0, 0});
    OpenView();
    Engine->Paint();
    Engine->Freeze("caption");
    TAtomHandler::SetLocation(*box, 15, 15, 0, 0);
    Engine->Paint();
    EXPECT_EQ(At(80, 80), kRed) << "the frozen picture";
    Engine->Unfreeze();
    Engine->Paint();
    EXPECT_EQ(At(80, 80), kWhite);
    EXPECT_EQ(At(160, 160), kRed);
}

// --- Channels ---

class GL2DChannelTest : public View2DTest {
protected:
    // The source gets one output and no input, the sink one input and no output. Both boxes are
    // white so that they do not stand out from a white background.
    void SetUp() override {
        View2DTest::SetUp();
        Info.ShowChannels = true;
        Source = Box("source", 2, 2, 2, 2, {1, 1, 1});
        Sink = Box("sink", 12, 12, 2, 2, {1, 1, 1});
        SetChannelRanges(*Source, 0, 1, 0, 1);
        SetChannelRanges(*Sink, 0, 1, 0, 1);
        SetChannelCount(*Source, 0, 1);
        SetChannelCount(*Sink, 1, 0);
    }
    // Whether something is drawn half way along the straight line from the source's output connector
    // to the sink's input connector.
    bool LineBetween() {
        // Works in units, where one pixel is 0.1, and turns the midpoint into pixels at the end.
        // The 2 and 12 are the atoms' locations from SetUp and must change with them. A 3 x 3
        // patch is searched to allow for rounding. Callers need a white background, straight lines
        // and a finished paint, since any other colour counts as a line.
        const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
        const float x1 = 2 + g.OutputColumn, y1 = 2 + g.FirstRow;
        const float x2 = 12 + g.InputColumn + 0.5f * g.C, y2 = 12 + g.FirstRow;
        const int px = int((x1 + x2) / 2 * 10), py = int((y1 + y2) / 2 * 10);
        bool lineNear = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                lineNear = lineNear || At(px + dx, py + dy) != kWhite;
        return lineNear;
    }
    TAtom* Source = nullptr;
    TAtom* Sink = nullptr;
};

TEST_F(GL2DChannelTest, ConnectedAtomsAreJoinedByALine) {
    ConnectChannels(Source, 1, Sink, 1);
    Info.BackgroundColor = 0xFFFFFF;
    OpenView();
    Engine->SetChannelLineType(kLineStraight);
    Engine->Paint();
    EXPECT_TRUE(LineBetween());
}

TEST_F(GL2DChannelTest, LinesFromHiddenSendersSkipOutputsOfStyleSix) {
    ConnectChannels(Source, 1, Sink, 1);
    Services->Layers().RegisterLayer("off", 0, 5);
    Source->Layer = 5;
    Info.BackgroundColor = 0xFFFFFF;
    OpenView();
    Engine->SetChannelLineType(kLineStraight);
    for (const std::uint8_t style : {0, 6}) {
        // Connections number the outputs from 1 but the vector starts at 0, so this is output 1,
        // the connected one. The sender is on the invisible layer; with style 0 its line is still
        // drawn, with style 6 it is not.
        Source->Channels[0].OutStyle = style;
        Engine->Paint();
        EXPECT_EQ(LineBetween(), style != 6) << "output style " << int(style);
    }
}

TEST_F(GL2DChannelTest, BoxHeightFollowsTheChannelCounts) {
    const TChannelGeometry g = ChannelGeometry(1, 1);
    struct Case {
        int Inputs, Outputs, MinInputs;
        float Height;
    };
    const Case cases[] = {
        {2, 3, 2, g.C + 7.5f * g.C},
        {0, 1, 0, g.C + 5 * g.C},
        {1, 1, 1, g.C + 5 * g.C}, // minimum outputs 0
    };
    for (const Case& c : cases) {
        TAtom atom;
        atom.InputChannels = static_cast<std::uint16_t>(c.Inputs);
        atom.OutputChannels = static_cast<std::uint16_t>(c.Outputs);
        atom.MinInputs = static_cast<std::uint16_t>(c.MinInputs);
        EXPECT_FLOAT_EQ(ChannelBoxHeight(g, atom), c.Height) << c.Inputs << "/" << c.Outputs;
    }
}

// The second line is the first moved down by 2. Both are routed through the same frame, the one
// thing they share, and their third segments must come out exactly one Gap apart.
TEST_F(GL2DChannelTest, RoutedParallelSegmentsKeepTheirGap) {
    TChannelFrame frame;
    frame.Geometry = ChannelGeometry(1, 1);
    const auto first = RouteLine(frame, 100, 10, 300, 12);
    const auto second = RouteLine(frame, 100, 12, 300, 14);
    // A fatal check, because the third segment is indexed below.
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_TRUE(first[2].Horizontal);
    EXPECT_FLOAT_EQ(second[2].Y1 - first[2].Y1, frame.Geometry.Gap);
}

// The setter takes the unknown type without complaint; the error comes in Paint, once a connection
// has to be drawn. That is why the atoms are connected first.
TEST_F(GL2DChannelTest, UnknownLineTypeIsAProgrammerError) {
    ConnectChannels(Source, 1, Sink, 1);
    OpenView();
    Engine->SetChannelLineType(3);
    try {
        Engine->Paint();
        FAIL();
    } catch (const E2DException& error) {
        EXPECT_STREQ(error.what(), "Programmer error: Channeltype not properly implemented.");
    }
}

// A connector is drawn and hit about the same centre, on its column: the point where its lines leave.
TEST_F(GL2DChannelTest, ConnectorsAreDrawnAndHitAboutTheirColumn) {
    Info.BackgroundColor = 0xFFFFFF;
    OpenView();
    Engine->Paint();
    const TChannelGeometry g = ChannelGeometry(0.1f, 0.1f);
    struct TCase {
        const TAtom* Atom;
        float EyeX, EyeY;
        float Column;
        int Side;
    };
    const TCase cases[] = {{Source, 2, 2, g.OutputColumn, kConnectorOutput}, {Sink, 12, 12, g.InputColumn, kConnectorInput}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Atom->Name);
        const float x = c.EyeX + c.Column, y = c.EyeY + g.FirstRow;
        // The offset dx counts in connector sizes C from the centre. The result in units is
        // rounded to the nearest pixel at 10 pixels each.
        const auto pixel = [&](float dx) { return At(int(std::lround((x + dx * g.C) * 10)), int(std::lround(y * 10))); };
        EXPECT_NE(pixel(0), pixel(-2)) << "the connector differs from what lies beside it";
        EXPECT_EQ(pixel(-0.5f), pixel(0));
        EXPECT_EQ(pixel(0.5f), pixel(0));
        // Buttons are left out of the hit test, so a miss beside the connector cannot turn into a
        // button hit. The offsets 0.9 and 1.2 pin the edge of the hit area between those two
        // distances on either side.
        const auto hit = [&](float dx) { return HitTestChannels(g, *c.Atom, c.EyeX, c.EyeY, x + dx * g.C, y, kHitConnectors); };
        for (const float dx : {-0.9f, 0.9f}) {
            EXPECT_EQ(hit(dx).Kind, TChannelHit::Connector) << dx;
            EXPECT_EQ(hit(dx).Side, c.Side) << dx;
        }
        for (const float dx : {-1.2f, 1.2f})
            EXPECT_EQ(hit(dx).Kind, TChannelHit::Nothing) << dx;
    }
}

TEST_F(GL2DChannelTest, ConnectorsAndButtonsAreHitInTheBox) {
    // The maximum is raised to 2 so that the source, with no input and one output, has room for
    // one more of each. Its output can also be removed, as the minimum is 0.
    SetChannelRanges(*Source, 0, 2, 0, 2);
    const TChannelGeometry g = ChannelGeometry(1, 1);
    struct Case {
        float X, Y;
        TChannelHit::TKind Kind;
        int Channel, Side;
    };
    const Case cases[] = {
        {g.H, 0, TChannelHit::Connector, 0, kConnectorCentral},
        {g.OutputColumn, g.FirstRow, TChannelHit::Connector, 1, kConnectorOutput},
        {g.H - g.PX, g.C + g.PY / 2, TChannelHit::Button, 0, 1},  // add input
        {g.H + g.PX, g.C + g.PY / 2, TChannelHit::Button, 0, 0},  // add output
        {g.H + g.PX, g.C + 2 * g.PY, TChannelHit::Button, 0, 2},  // remove output
        {g.W + 50, 0, TChannelHit::Nothing, 0, 0},
    };
    for (const Case& c : cases) {
        // The box is placed at the origin, so the points in the table are relative to the box.
        const TChannelHit hit = HitTestChannels(g, *Source, 0, 0, c.X, c.Y, kHitButtons | kHitConnectors);
        EXPECT_EQ(hit.Kind, c.Kind) << c.X << "," << c.Y;
        if (hit.Kind == TChannelHit::Nothing) continue;
        // For a button, Channel is 0 and Side holds the number of the button. For a connector they
        // tell which channel and which side was hit.
        EXPECT_EQ(hit.Channel, c.Channel) << c.X << "," << c.Y;
        EXPECT_EQ(hit.Side, c.Side) << c.X << "," << c.Y;
    }
}

} // namespace
} // namespace kq::test
