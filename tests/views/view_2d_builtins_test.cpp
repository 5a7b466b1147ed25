// The 2D drawing built-ins inside an atom's draw code, and the built-ins that manage the 2D views.

#include <gtest/gtest.h>

#include <memory>

#include "kernel/simulation/atom_clipboard.h"
#include "kernel/atoms/atom_references.h"
#include "tests/views/view_2d_fixture.h"

namespace kq::test {
namespace {

// Checks the drawing and view built-ins by running scripts and looking at the pixels or the state
// they leave. Code attached with Drawing runs inside Engine->Paint(), after which At reads single
// pixels, while Run executes a script at once, outside a draw. Engine is null until OpenView, so a
// test can also cover the case without a view. At 10 pixels per unit, an atom at (5, 5) has its
// origin at pixel (50, 50), and a point (x, y) of its own lies at (50 + 10x, 50 + 10y) while it is
// not turned.
class GL2DBuiltinsTest : public View2DTest {
protected:
    // An atom at (5, 5) whose 2D draw code is Code.
    TAtom* Drawing(const std::string& code) {
        TAtom* atom = Box("drawing", 5, 5, 0, 0, {0, 0, 0});
        // Replaces the outline flags that Box set, so only what the code draws reaches the buffer.
        atom->DrawFlags = kDraw2DCode;
        interpreter.CompileExpression(code, atom, atom->EditTrigger(TAtomTrigger::On2DDraw));
        return atom;
    }
    // Returns the numeric result and drops the text; a test that needs the text calls ExecuteText
    // itself.
    long double Run(const std::string& script) {
        std::string text;
        return interpreter.ExecuteText(script, text);
    }
};

TEST_F(GL2DBuiltinsTest, ShapesAreDrawnInTheAtomsCoordinates) {
    struct Case {
        const char* Code;
        int X, Y;
        std::array<int, 3> Expected;
    };
    // Pixel (70, 70) is the atom's point (2, 2). The shift by (5, 5) in the last case puts the
    // unit square at (10, 10) in the view, so its middle is pixel (105, 105). Colours hold red in
    // the lowest byte: 255 is red, 16711680 (0xFF0000) is blue.
    const Case cases[] = {
        {"DrawRectangle(1, 1, 3, 3, 255, 255)", 70, 70, kRed},
        {"DrawCircle(2, 2, 1, 16711680, 16711680)", 70, 70, kBlue},
        {"diShape(1, 1, 2, 2, 0, 255, 255)", 70, 70, kRed},
        {"Do(TranslateCoords(5, 5), DrawRectangle(0, 0, 1, 1, 255, 255))", 105, 105, kRed},
    };
    OpenView();
    for (const Case& c : cases) {
        TAtom* atom = Drawing(c.Code);
        Engine->Paint();
        EXPECT_EQ(At(c.X, c.Y), c.Expected) << c.Code;
        // A pixel near the bottom-left corner, far from each shape, must keep the background
        // colour.
        EXPECT_EQ(At(5, 195), kWhite) << c.Code;
        // Without this the shape of one case would still be painted in the next and could satisfy
        // its probe.
        Sim->DestroyAtom(atom, false);
    }
}

TEST_F(GL2DBuiltinsTest, PushLeftOpenByOneAtomDoesNotShiftTheNext) {
    Drawing("Do(PushCoords, TranslateCoords(9, 9))");
    Drawing("DrawRectangle(0, 0, 1, 1, 255, 255)");
    OpenView();
    Engine->Paint();
    // The middle of the second atom's unit square. A leaked shift of 9 units would move the square
    // 90 pixels away from here.
    EXPECT_EQ(At(55, 55), kRed);
}

TEST_F(GL2DBuiltinsTest, DrawCodeTurnsWithTheAtomOnlyWith2DRotate) {
    struct Case {
        bool Rotate;
        int InX, InY;
    };
    // A bar 4 units long at (5, 5) of an atom turned by 90 degrees: along X without 2D Rotate,
    // downwards with it.
    const Case cases[] = {{false, 85, 55}, {true, 45, 85}};
    OpenView();
    for (const Case& c : cases) {
        TAtom* atom = Drawing("DrawRectangle(0, 0, 4, 1, 255, 255)");
        TAtomHandler::SetRotation(*atom, false, 90, 0);
        if (c.Rotate) atom->DrawFlags |= kDraw2DRotate;
        Engine->Paint();
        EXPECT_EQ(At(c.InX, c.InY), kRed) << c.Rotate;
        Sim->DestroyAtom(atom, false);
    }
}

TEST_F(GL2DBuiltinsTest, ATurnedShapeLeavesTheDrawingAfterItUnturned) {
    // The bar of the test above, drawn after a rectangle turned by 90 degrees: still along X.
    Drawing("Do(diShape(0, 3, 1, 1, 0, 0, 0, 90), DrawRectangle(0, 0, 4, 1, 255, 255))");
    OpenView();
    Engine->Paint();
    EXPECT_EQ(At(85, 55), kRed);
    // The pixel that a bar turned by 90 degrees covers in the test above; it must stay background
    // here.
    EXPECT_EQ(At(45, 85), kWhite);
}

TEST_F(GL2DBuiltinsTest, TextColoursAreEvaluatedOncePerDraw) {
    Run("Dim([v], 0, 0)");
    Drawing("diText(0, 5, [A], Do(Inc(v), 255), Do(Inc(v), 0), 2)");
    OpenView();
    Engine->Paint();
    // One increment from each of the two colour arguments. The count also includes anything
    // OpenView might draw, so a second evaluation at either point would give more than 2.
    EXPECT_EQ(Run("v"), 2);
}

TEST_F(GL2DBuiltinsTest, DrawingBuiltinsDoNothingOutsideADraw) {
    // No view is open. The scale falls back to 1, not 0, so a script may still divide by it.
    EXPECT_EQ(Run("diScale"), 1);
    EXPECT_EQ(Run("DrawRectangle(1, 1, 3, 3, 255, 255)"), 0);
    EXPECT_EQ(Run("PushCoords"), 0);
}

TEST_F(GL2DBuiltinsTest, OnScaleRunsItsCodeOnlyWhenZoomedInPastTheThreshold) {
    int runs = 0;
    OnMark(1, [&] { ++runs; });
    // The view's scale is 10, which is past 5 but short of 50. Both calls use the same mark, so
    // two runs would mean that the second threshold was ignored.
    Drawing("Do(diOnScale(5, Trace(1)), diOnScale(50, Trace(1)))");
    OpenView();
    Engine->Paint();
    EXPECT_EQ(runs, 1);
}

TEST_F(GL2DBuiltinsTest, TextIsDrawnAtItsHeightAndNothingForAnEmptyText) {
    Drawing("Do(DrawText(0, 0, 0, 0, [WWW], 255, 2), diText(0, 5, [], 255, 0, 2))");
    OpenView();
    Engine->Paint();
    // Counts reddish pixels instead of probing one, as the exact glyph shapes are not fixed. The
    // limit on blue keeps out the white background, whose red is 255 as well.
    int red = 0;
    for (int y = 50; y < 75; ++y)
        for (int x = 50; x < 120; ++x)
            red += At(x, y)[0] > 128 && At(x, y)[2] < 128;
    EXPECT_GT(red, 20);
    EXPECT_EQ(Services->Globals().WindowFonts[0].WindowKey, Engine->WindowKey());
    // The DrawText call names no font, so this is the face used by default.
    EXPECT_EQ(Services->Globals().WindowFonts[0].FaceName, "Arial");
}

// diText starts at its point also after a DrawText that aligned its text at the bottom right of
// a box: a blue W at the atom's corner, and none at the box's corner.
TEST_F(GL2DBuiltinsTest, TextAtAPointIgnoresTheBoxOfAnEarlierText) {
    Drawing("Do(DrawText(0, 0, 8, 8, [W], 255, 1.5, [Arial], 0, 0, 0, 8), "
            "diText(0, 0, [W], 16711680, 16777215, 1.5, [Arial]))");
    OpenView();
    Engine->Paint();
    // Counts blue pixels in a square of 20 x 20. White fails the limit on red, and the red W of
    // the first text has too little blue.
    const auto blueIn = [&](int left, int top) {
        int blue = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = left; x < left + 20; ++x)
                blue += At(x, y)[2] > 128 && At(x, y)[0] < 128;
        return blue;
    };
    EXPECT_GT(blueIn(50, 50), 10);
    // The box is 8 units wide and high, so it ends at pixel (130, 130) and this square is its
    // bottom-right corner, where the first text was aligned.
    EXPECT_EQ(blueIn(110, 110), 0);
}

TEST_F(GL2DBuiltinsTest, ViewsAreCountedFoundAndActivated) {
    OpenView();
    auto* second = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, Model));
    second->Open(Info);
    const long double first = Engine->WindowKey(), other = second->WindowKey();
    EXPECT_EQ(Run("Count2D"), 2);
    EXPECT_EQ(Run("Count3D"), 0);
    // Views are numbered from 1; with two open, both 0 and 3 are out of range and give 0 instead
    // of a key.
    EXPECT_EQ(Run("Get2D(1)"), first);
    EXPECT_EQ(Run("Get2D(0)"), 0);
    EXPECT_EQ(Run("Get2D(3)"), 0);
    // The view opened last is the active one.
    EXPECT_EQ(Run("Active2D"), other);
    // The result is the key that was active before the call. The cast to int keeps decimals out of
    // the script text.
    EXPECT_EQ(Run("SetActive2D(" + std::to_string(int(first)) + ")"), other);
    EXPECT_EQ(Run("Active2D"), first);
    EXPECT_EQ(Run("SetActive2D(999)"), first) << "an unknown key changes nothing";
    // 200 pixels at 10 pixels per unit.
    EXPECT_FLOAT_EQ(float(Run("ViewWidth")), 20);
    // TearDown destroys only the view held in Engine, so the second one has to go here.
    Services->Registry().DestroyDrawEngine(second->WindowKey());
}

TEST_F(GL2DBuiltinsTest, SelectionBuiltinsWorkOnTheActiveView) {
    TAtom* a = Box("a", 0, 0, 1, 1, {});
    TAtom* b = Box("b", 0, 0, 1, 1, {});
    BindAtomVariable(interpreter, "atomA", a);
    BindAtomVariable(interpreter, "atomB", b);
    // -1 tells a missing view apart from an empty selection.
    EXPECT_EQ(Run("NoSelectedAtoms"), -1) << "no view";
    OpenView();
    Run("SelectAtoms(atomA, atomB)");
    EXPECT_EQ(Run("NoSelectedAtoms"), 2);
    // Positions count from 1 in the order of selection. The call also leaves the atom itself as
    // the script's last atom, and a position out of range resets that to null.
    EXPECT_EQ(Run("SelectedAtoms(2)"), AtomValue(b));
    EXPECT_EQ(LastAtom(), b);
    EXPECT_EQ(Run("SelectedAtoms(0)"), 0);
    EXPECT_EQ(LastAtom(), nullptr);
    Run("DeselectAtoms(atomA)");
    EXPECT_EQ(Engine->Selection(), (std::vector<TAtom*>{b}));
    // Without arguments the whole selection is cleared.
    Run("DeselectAtoms");
    EXPECT_TRUE(Engine->Selection().empty());
    // The mode is reduced to 0 or 1: 5 comes back as 1, and -3 below as 0.
    EXPECT_EQ(Run("SelectionMode(5)"), 1);
    EXPECT_TRUE(Engine->AnyDepthSelection());
    EXPECT_EQ(Run("SelectionMode(-3)"), 0);
}

// The selection goes into the atom clipboard and comes back inside the active view's display atom.
class GL2DClipboardBuiltinsTest : public GL2DBuiltinsTest {
protected:
    // The board is built on the simulator, so the base set-up has to run first. The global pointer
    // does not own it; Board does.
    void SetUp() override {
        GL2DBuiltinsTest::SetUp();
        Board = std::make_unique<TAtomsClipboard>(*Sim);
        gAtomsClipboard = Board.get();
    }
    // Runs in the reverse order of SetUp: the global pointer is cleared before the board is freed,
    // and the board goes before the base class tears down the rest.
    void TearDown() override {
        gAtomsClipboard = nullptr;
        Board.reset();
        GL2DBuiltinsTest::TearDown();
    }
    std::unique_ptr<TAtomsClipboard> Board;
};

TEST_F(GL2DClipboardBuiltinsTest, TheSelectionIsCopiedAndPastedIntoTheDisplayAtom) {
    TAtom* a = Box("a", 0, 0, 1, 1, {});
    TAtom* b = Box("b", 0, 0, 1, 1, {});
    BindAtomVariable(interpreter, "atomA", a);
    BindAtomVariable(interpreter, "atomB", b);
    EXPECT_EQ(Run("SelectionToClipboard"), 0) << "no view";
    EXPECT_EQ(Run("ClipboardToSelection"), 0) << "no view";
    EXPECT_TRUE(Board->Copies().empty());
    OpenView();
    Run("SelectionToClipboard");
    EXPECT_TRUE(Board->Copies().empty()) << "nothing selected";
    Run("SelectAtoms(atomA, atomB)");
    EXPECT_EQ(Run("SelectionToClipboard"), 0);
    ASSERT_EQ(Board->Copies().size(), 2u);
    Run("DeselectAtoms");
    Run("SelectionToClipboard");
    EXPECT_EQ(Board->Copies().size(), 2u) << "an empty selection keeps the clipboard";
    EXPECT_EQ(Run("ClipboardToSelection"), 0);
    // The two originals and their two copies. The last child bears the name of b but is a
    // different atom, so the paste made a new one.
    ASSERT_EQ(Model->Content, 4);
    EXPECT_EQ(Model->LastChild->Name, "b");
    EXPECT_NE(Model->LastChild, b);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GL2DClipboardBuiltinsTest, APasteWhoseContainerIsGoneIsTheScriptsError) {
    TAtom* box = Box("box", 0, 0, 1, 1, {});
    TAtom* inner = Make(box, "inner");
    BindAtomVariable(interpreter, "inner", inner);
    OpenView();
    // Selection at any depth has to be on first, because inner lies inside box and not directly in
    // the shown model.
    Run("Do(SelectionMode(1), SelectAtoms(inner), SelectionToClipboard)");
    ASSERT_EQ(Board->Copies().size(), 1u);
    // Takes inner along with its container, while the clipboard keeps its copy.
    ASSERT_TRUE(Sim->DestroyAtom(box, false));
    Run("ClipboardToSelection");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Could not load from clipboard. The parent of atom 'inner' does not exist anymore."),
              std::string::npos)
        << errors[0];
    // The failed paste leaves nothing behind in the model.
    EXPECT_EQ(Model->Content, 0);
}

TEST_F(GL2DBuiltinsTest, GridSnapAndOverrideSettings) {
    OpenView();
    struct Case {
        const char* Script;
        long double Result;
    };
    // The cases run in order on one view, and many read back what an earlier one set. A size of 0
    // is not stored: GridSize reads 1 after GridSize(0), and GlobalGridSize(0) turns the visible
    // grid off while the size stays 4. Other values are brought into range: -7 becomes 2 for the
    // global snap, 3 becomes 1 for SnapToGrid, and the extra clip turns -3 into 3.
    const Case cases[] = {
        {"GridSize(0)", 0}, {"GridSize", 1},      {"GridSize(4)", 4},         {"GridSize", 4},
        {"GlobalGridSnap(-7)", 2}, {"GlobalGridSnap", 2}, {"GlobalGridSnap(0)", 0},
        {"SnapToGrid(3)", 1}, {"SnapToGrid", 1},  {"GridVisible(1)", 1},      {"GridVisible", 1},
        {"GlobalGridSize(0)", 0}, {"GridVisible", 0}, {"GlobalGridSize", 4}, {"GlobalExtraClip(-3)", 3},
        {"OverrideAtomsDisplay(1)", 1}, {"SetOverrideSettings(4, 0)", 0},
    };
    // Bit 4 starts clear. The last case clears it again, and a toggle in its place would turn 3
    // into 7.
    Engine->OverrideDrawFlags() = 3;
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.Script), c.Result) << c.Script;
    EXPECT_EQ(Engine->OverrideDrawFlags(), 3) << "clearing a bit that is not set changes nothing";
    Run("SetOverrideSettings(4, 1)");
    // 3 with bit 4 added; the bits already set are kept.
    EXPECT_EQ(Engine->OverrideDrawFlags(), 7);
}

TEST_F(GL2DBuiltinsTest, InvisibleLayersAndBackgroundFlags) {
    Services->Layers().RegisterLayer("two", kLayerVisible, 2);
    OpenView();
    // Layer 77 is not registered and is passed over. Layer 1 comes from the fixture and must stay
    // visible, as it is not in the list.
    Run("SetInvisibleLayers(2, 77)");
    EXPECT_FALSE(Services->Layers().IsLayerVisible(2));
    EXPECT_TRUE(Services->Layers().IsLayerVisible(1));
    Run("Show2DBackground");
    EXPECT_TRUE(Engine->BackgroundVisible());
    EXPECT_EQ(Run("Background2DVisible"), 1);
    Run("Hide2DBackground");
    EXPECT_FALSE(Engine->BackgroundVisible());
}

TEST_F(GL2DBuiltinsTest, StaticBackgroundWithAnUnknownIconIsReported) {
    Drawing("StaticBackground(0, 0, 42, 1, 0)");
    OpenView();
    // Empties the error list, so that what is read after the paint comes from the paint alone.
    TakeErrors();
    Engine->Paint();
    const std::vector<std::string> reported = TakeErrors();
    // Stops the test here if nothing was reported, since front() needs at least one entry.
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.front().find("Icon with ID '42' does not exist"), std::string::npos);
}

TEST_F(GL2DBuiltinsTest, Display2DPassesItsTextsAsValues) {
    interpreter.RegisterFunction("CreateModelView", "Various", "", "",
                                 "Concat(String(p(1), 0, 0), [|], p(2), [|], p(4), [|], String(p(5), 0, 0), [|], p(7))", 0, 10,
                                 false, false, true, "");
    interpreter.RegisterFunction("CreateModelLayout", "Various", "", "", "Concat(p(4), [|], p(5))", 0, 10, false,
                                 false, true, "");
    BindAtomVariable(interpreter, "target", Model);
    std::string text;
    // A text with a closing bracket stays one value.
    interpreter.ExecuteText("Display2D(target, Concat([a], Char(93), [, Trace(9)]), [b], [], [T], 2.6)", text);
    // With an empty fourth argument the view function is called. The bracket neither ends the text
    // nor lets Trace(9) run, 2.6 is written without decimals as 3, and the seventh parameter is
    // empty.
    EXPECT_EQ(text, std::to_string(int(AtomValue(Model))) + "|a], Trace(9)|T|3|");
    interpreter.ExecuteText("Display2D(target, [a], [b], [code], [T])", text);
    // A fourth argument with code in it leads to the layout function instead, which receives the
    // code and then the title.
    EXPECT_EQ(text, "code|T");
    interpreter.ExecuteText("Display2D(target, [a], [b], [msg([You cannot create atoms in the 'Model View' now])])", text);
    // This message counts as no layout code, so the view function is called as in the first case.
    // The two arguments left out arrive as an empty text and 0.
    EXPECT_EQ(text, std::to_string(int(AtomValue(Model))) + "|a||0|") << "the view without layout code";
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq::test
