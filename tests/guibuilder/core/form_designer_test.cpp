#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/form_designer.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

// An empty new form (240 x 320) open in the designer, controls placed as palette clicks.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = NewFormDefinition();
        MakeUniqueName(*form, "", nullptr);
        editor = std::make_unique<TFormEditor>(*form);
        editor->Observer.SelectionChanged = [this](const std::vector<TControlInfo*>&) { ++selectionChanges; };
    }
    void TearDown() override {
        editor.reset();
        FreeFormInfo(form);
    }
    // A palette click of Kind at Point (form coordinates).
    TVirtualControl& Place(int kind, TDesignPoint point) {
        editor->PaletteKind = kind;
        Down(point, kDesignLeft);
        editor->MouseUp(point, 0);
        return *editor->Primary();
    }
    // A press well after the one before: never a double click.
    void Down(TDesignPoint point, unsigned shift) {
        clock += 1000;
        editor->MouseDown(point, shift, false, clock);
    }
    void Drag(TDesignPoint from, TDesignPoint to, unsigned shift = 0) {
        Down(from, kDesignLeft | shift);
        editor->MouseMove(to, kDesignLeft | shift);
        editor->MouseUp(to, shift);
    }
    TVirtualControl& Named(const std::string& name) { return editor->Form().Of(*FindControl(*form, name)); }
    std::vector<std::string> SelectedNames() const {
        std::vector<std::string> names;
        for (const TVirtualControl* control : editor->Selection())
            names.push_back(control->GetName());
        return names;
    }

    TFormInfo* form = nullptr;
    std::unique_ptr<TFormEditor> editor;
    int selectionChanges = 0;
    std::uint32_t clock = 0;
};

TEST_F(DesignerTest, NewControlsAreNamedByKindAndSnapped) {
    TVirtualControl& first = Place(kKindButton, {21, 12});
    EXPECT_EQ(first.GetName(), "Button1");
    EXPECT_EQ(first.Value(kPropCaption).Text, "Button1");
    EXPECT_EQ(first.IntValue(kPropWidth), 75); // the kind's default
    EXPECT_EQ(first.Bounds(), (TDesignRect{24, 8, 75, 25}));
    EXPECT_EQ(Place(kKindButton, {100, 100}).GetName(), "Button2");
    EXPECT_EQ(Place(kKindEdit, {100, 200}).Value(kPropText).Text, "Edit1"); // no Caption: its Text
    EXPECT_EQ(editor->PaletteKind, -1);                                    // the pointer again
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Edit1"});
}

// What a kind gives no default keeps its class's own value: a track bar ranges from 0 to 10, a
// progress bar from 0 to 100, a new table takes the last place in its parent's tab order.
TEST_F(DesignerTest, NewControlsKeepTheirClassValuesWhereTheKindHasNoDefault) {
    Place(kKindButton, {8, 8});
    Place(kKindEdit, {8, 40});
    TControlInfo& track = Place(kKindTrackbar, {8, 80}).Entry;
    TControlInfo& progress = Place(kKindProgressbar, {8, 120}).Entry;
    TControlInfo& table = Place(kKindTable, {8, 160}).Entry;
    const struct {
        TControlInfo& Entry;
        int Property;
        std::int32_t Value;
    } cases[] = {
        {track, kPropMin, 0},      {track, kPropMax, 10},     {track, kPropTrackPosition, 0},
        {progress, kPropMin, 0},   {progress, kPropMax, 100}, {progress, kPropProgress, 0},
        {table, kPropTabOrder, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesignValue(*form, c.Entry, c.Property).Int, c.Value) << c.Entry.Name << " " << c.Property;
}

TEST_F(DesignerTest, ANewControlIsPushedInsideItsParentBeforeSnapping) {
    EXPECT_EQ(Place(kKindButton, {230, 310}).Bounds(), (TDesignRect{168, 296, 75, 25}));
    TVirtualControl& box = Place(kKindPanel, {8, 8});
    box.SetBounds({8, 8, 40, 20});
    TVirtualControl& button = Place(kKindButton, {12, 12}); // larger than the box it lands in
    EXPECT_EQ(button.Entry.Parent, &box.Entry);
    EXPECT_EQ(button.Bounds().Left, 0);
    EXPECT_EQ(button.Bounds().Top, 0);
    // A click on a control that takes no children places into the first parent that does; the
    // new entry is listed right after that parent's last descendant.
    TVirtualControl& inner = Place(kKindPanel, {13, 13});
    EXPECT_EQ(inner.Entry.Parent, &box.Entry);
    EXPECT_EQ(PtrListIndexOf(form->AllControls, &inner.Entry), 3);
    EXPECT_EQ(PtrListIndexOf(form->AllControls, &button.Entry), 2);
}

TEST_F(DesignerTest, APageIsPlacedOnlyInAPageControl) {
    TVirtualControl& pages = Place(kKindMultiPage, {8, 8});
    EXPECT_EQ(editor->PlaceNewControl(*Vocabulary().Kind(kKindSinglePage), editor->Form(), {50, 200}), nullptr);
    TVirtualControl* page = editor->PlaceNewControl(*Vocabulary().Kind(kKindSinglePage), pages, {5, 5});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Entry.Parent, &pages.Entry);
    EXPECT_EQ(form->AllControls.Count(), 2);
}

TEST_F(DesignerTest, PageIndexMovesThePageAmongItsPages) {
    TVirtualControl& pages = Place(kKindMultiPage, {8, 8});
    std::vector<TControlInfo*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(&editor->PlaceNewControl(*Vocabulary().Kind(kKindSinglePage), pages, {5, 5})->Entry);
    const auto order = [&] {
        std::vector<TControlInfo*> now;
        for (void* child : pages.Entry.Children.Items)
            now.push_back(static_cast<TControlInfo*>(child));
        return now;
    };
    const struct {
        int Page;
        std::int32_t Index;
        std::vector<int> Order; // positions in Made
    } cases[] = {{2, 1, {2, 0, 1}}, {2, 9, {0, 1, 2}}, {1, -4, {1, 0, 2}}, {1, 2, {0, 1, 2}}};
    for (const auto& c : cases) {
        editor->Select(editor->Form().Of(*made[static_cast<std::size_t>(c.Page)]), true);
        SetActivePage(pages, c.Page == 0 ? 1 : 0); // another page is shown
        const TControlInfo* shown = PtrAt<TControlInfo>(pages.Entry.Children, ActivePageOf(pages.Entry));
        editor->SetSelectionValue(kPropPageIndex, TVariant::Of(c.Index));
        std::vector<TControlInfo*> expected;
        for (int position : c.Order)
            expected.push_back(made[static_cast<std::size_t>(position)]);
        EXPECT_EQ(order(), expected) << c.Page << " to " << c.Index;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(editor->Form().Of(*expected[i]).IntValue(kPropPageIndex), static_cast<std::int32_t>(i) + 1);
        // The page shown before stays shown.
        EXPECT_EQ(PtrAt<TControlInfo>(pages.Entry.Children, ActivePageOf(pages.Entry)), shown);
    }
}

TEST_F(DesignerTest, DragsMoveByWholeGridSteps) {
    TVirtualControl& button = Place(kKindButton, {16, 16});
    const struct {
        int Delta;
        int Moved;
    } cases[] = {{4, 0}, {5, 8}, {-4, -8}, {-3, 0}, {12, 8}, {13, 16}, {-12, -16}};
    for (const auto& c : cases) {
        button.SetBounds({40, 40, 75, 25});
        Drag({50, 50}, {50 + c.Delta, 50});
        EXPECT_EQ(button.Bounds().Left, 40 + c.Moved) << c.Delta;
        Drag({70, 50}, {70, 50 + c.Delta});
        EXPECT_EQ(button.Bounds().Top, 40 + c.Moved) << c.Delta;
    }
    EXPECT_EQ(editor->MarksMode(), kMarksGrabbers);
}

TEST_F(DesignerTest, AMoveShowsTheSelectionOriginAfterTheFirstStep) {
    TVirtualControl& button = Place(kKindButton, {16, 16});
    Down({20, 20}, kDesignLeft);
    EXPECT_EQ(editor->Operation(), kOperationMoving);
    EXPECT_FALSE(editor->HintShown());
    editor->MouseMove({36, 28}, kDesignLeft);
    EXPECT_EQ(editor->HintText(), "32, 24");
    EXPECT_EQ(editor->Outlines(), (std::vector<TDesignRect>{{32, 24, 75, 25}}));
    EXPECT_EQ(button.Bounds().Left, 16); // applied only on release
    editor->MouseMove({36, 28}, 0);      // the button came up elsewhere: the move ends
    EXPECT_EQ(editor->Operation(), 0);
    EXPECT_EQ(button.Bounds().Left, 32);
}

TEST_F(DesignerTest, AControlHintNamesTheControlUnderThePointer) {
    Place(kKindButton, {16, 16});
    editor->Select(editor->Form(), true);
    EXPECT_TRUE(editor->ShowControlHint({30, 30}));
    EXPECT_EQ(editor->HintText(), "Button1: Button");
    EXPECT_EQ(editor->HintPlace(), (TDesignPoint{30, 46}));
    EXPECT_FALSE(editor->ShowControlHint({40, 30})); // still the same control: the hint goes
    EXPECT_FALSE(editor->HintShown());
    EXPECT_TRUE(editor->ShowControlHint({40, 30}));
    EXPECT_FALSE(editor->ShowControlHint({200, 200})); // the form
    EXPECT_FALSE(editor->HintShown());
}

TEST_F(DesignerTest, EachGrabberSizesItsSides) {
    TVirtualControl& button = Place(kKindButton, {16, 16}); // 16, 16, 75 x 25
    const struct {
        TDesignPoint Grabber;
        TDesignRect Sized;
    } cases[] = {
        {{16, 16}, {32, 32, 59, 9}},  {{53, 16}, {16, 32, 75, 9}},  {{91, 16}, {16, 32, 91, 9}},
        {{16, 28}, {32, 16, 59, 25}}, {{91, 28}, {16, 16, 91, 25}}, {{16, 41}, {32, 16, 59, 41}},
        {{53, 41}, {16, 16, 75, 41}}, {{91, 41}, {16, 16, 91, 41}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        button.SetBounds({16, 16, 75, 25});
        editor->Select(button, true);
        ASSERT_EQ(editor->GrabberAt(cases[i].Grabber), static_cast<int>(i));
        Drag(cases[i].Grabber, {cases[i].Grabber.X + 16, cases[i].Grabber.Y + 16});
        EXPECT_EQ(button.Bounds(), cases[i].Sized) << "grabber " << i;
    }
}

TEST_F(DesignerTest, AnOutlineDraggedPastItsOppositeSideTurnsOver) {
    TVirtualControl& button = Place(kKindButton, {16, 16});
    Down({16, 16}, kDesignLeft); // the top-left grabber
    EXPECT_EQ(editor->Operation(), kOperationSizing);
    EXPECT_EQ(editor->HintText(), "75 x 25");
    editor->MouseMove({116, 56}, kDesignLeft); // 96 right, 40 down
    EXPECT_EQ(editor->GrabberIndex(), 7);      // mirrored across, then down
    EXPECT_EQ(editor->Outlines(), (std::vector<TDesignRect>{{91, 41, 21, 15}}));
    editor->MouseMove({124, 56}, kDesignLeft); // the drag goes on with the bottom-right grabber
    editor->MouseUp({124, 56}, 0);
    EXPECT_EQ(button.Bounds(), (TDesignRect{91, 41, 29, 15}));

    button.SetBounds({16, 80, 75, 25});
    editor->Select(button, true);
    Down({53, 105}, kDesignLeft); // the bottom-middle grabber, dragged above the top
    editor->MouseMove({53, 57}, kDesignLeft);
    EXPECT_EQ(editor->GrabberIndex(), 1);
    editor->MouseUp({53, 57}, 0);
    EXPECT_EQ(button.Bounds(), (TDesignRect{16, 57, 75, 23}));
}

TEST_F(DesignerTest, EachGrabberDraggedAcrossContinuesAsItsMirror) {
    TVirtualControl& button = Place(kKindButton, {16, 16});
    const struct {
        TDesignPoint Grabber;
        TDesignPoint By;
        int Continues;
    } cases[] = {
        {{80, 80}, {64, 64}, 7},   {{100, 80}, {0, 64}, 6},  {{120, 80}, {-64, 64}, 5},
        {{80, 100}, {64, 0}, 4},   {{120, 100}, {-64, 0}, 3}, {{80, 120}, {64, -64}, 2},
        {{100, 120}, {0, -64}, 1}, {{120, 120}, {-64, -64}, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        button.SetBounds({80, 80, 40, 40});
        editor->Select(button, true);
        Down(cases[i].Grabber, kDesignLeft);
        ASSERT_EQ(editor->GrabberIndex(), static_cast<int>(i));
        editor->MouseMove({cases[i].Grabber.X + cases[i].By.X, cases[i].Grabber.Y + cases[i].By.Y}, kDesignLeft);
        EXPECT_EQ(editor->GrabberIndex(), cases[i].Continues) << "grabber " << i;
        editor->MouseUp({0, 0}, 0);
        const TDesignRect r = button.Bounds();
        EXPECT_EQ(r.Width, cases[i].By.X == 0 ? 40 : 24) << "grabber " << i;
        EXPECT_EQ(r.Height, cases[i].By.Y == 0 ? 40 : 24) << "grabber " << i;
    }
}

TEST_F(DesignerTest, SeveralOutlinesStopAtWidthZero) {
    TVirtualControl& a = Place(kKindButton, {16, 16});
    TVirtualControl& b = Place(kKindButton, {16, 80});
    b.SetBounds({16, 80, 16, 25});
    editor->SelectControls({&a, &b});
    Down({20, 20}, kDesignLeft);
    editor->MouseUp({20, 20}, 0);
    ASSERT_EQ(editor->Selection().size(), 2u);
    // Sizing several at once comes from the keys; a width never goes below 0.
    editor->KeyDown(kVkLeft, kDesignShift);
    EXPECT_EQ(b.Bounds().Width, 15);
    for (int i = 0; i < 20; ++i)
        editor->KeyDown(kVkLeft, kDesignShift);
    EXPECT_EQ(b.Bounds().Width, 0);
    EXPECT_EQ(a.Bounds().Width, 59);
}

TEST_F(DesignerTest, ARubberBandTogglesTheChildrenItTouches) {
    TVirtualControl& a = Place(kKindButton, {16, 16});
    TVirtualControl& b = Place(kKindButton, {16, 56});
    TVirtualControl& c = Place(kKindButton, {160, 200});
    Drag({8, 8}, {100, 90}); // a plain band from the form: exactly what it touches
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Button1", "Button2"}));
    EXPECT_EQ(editor->MarksMode(), kMarksSelection);

    editor->Select(c, true);
    Drag({8, 8}, {100, 90}, kDesignShift); // Shift keeps the selection
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Button3", "Button1", "Button2"}));

    editor->Select(a, true);
    Drag({20, 20}, {100, 90}, kDesignCtrl | kDesignShift); // Ctrl starts a band on a control
    EXPECT_FALSE(a.Selected);
    EXPECT_TRUE(b.Selected);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Button2"});
    EXPECT_EQ(editor->MarksMode(), kMarksGrabbers);

    Drag({200, 8}, {230, 20}); // over nothing: the form is selected
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{form->Name});
}

// A band started on a page control's tab row lives in the page control and toggles the pages it
// overlaps, as in any other container.
TEST_F(DesignerTest, ARubberBandTogglesThePagesOfAPageControl) {
    TVirtualControl& pages = Place(kKindMultiPage, {8, 8});
    TVirtualControl* first = editor->PlaceNewControl(*Vocabulary().Kind(kKindSinglePage), pages, {5, 5});
    TVirtualControl* second = editor->PlaceNewControl(*Vocabulary().Kind(kKindSinglePage), pages, {5, 5});
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const TDesignRect area = pages.Bounds();
    Drag({area.Left + 2, area.Top + 2}, {area.Left + 40, area.Top + 40}, kDesignCtrl);
    EXPECT_TRUE(first->Selected);
    EXPECT_TRUE(second->Selected);
    EXPECT_FALSE(pages.Selected);
}

// Every re-marking, also one that keeps the marks off (as a click that moves a control does), makes
// the design window's form the inspector's current editor.
TEST_F(DesignerTest, EveryRemarkMakesTheFormCurrent) {
    int made = 0;
    editor->Observer.MadeCurrent = [&made] { ++made; };
    const std::uint8_t bits[] = {0, kKeepMarksOff};
    for (const std::uint8_t bit : bits) {
        made = 0;
        editor->Remark(bit);
        EXPECT_EQ(made, 1) << int(bit);
    }
    EXPECT_EQ(editor->State(), kKeepMarksOff);
}

TEST_F(DesignerTest, ClicksSelect) {
    TVirtualControl& a = Place(kKindButton, {16, 16});
    TVirtualControl& b = Place(kKindButton, {16, 56});
    Down({20, 60}, kDesignLeft | kDesignShift); // Shift adds
    editor->MouseUp({20, 60}, 0);
    EXPECT_EQ(editor->Selection().size(), 1u); // b was selected: Shift removed it, the form refills
    Down({20, 20}, kDesignLeft);
    editor->MouseUp({20, 20}, 0);
    Down({20, 60}, kDesignLeft | kDesignShift);
    editor->MouseUp({20, 60}, 0);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Button1", "Button2"}));
    Down({20, 60}, kDesignLeft | kDesignRight | kDesignShift); // ignored on a selected control
    editor->MouseUp({20, 60}, 0);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Button1", "Button2"}));
    // Left and right together on a selected control make it primary without moving it.
    Down({20, 60}, kDesignLeft | kDesignRight);
    EXPECT_EQ(editor->Primary(), &b);
    EXPECT_EQ(editor->Operation(), 0);
    editor->MouseMove({60, 90}, kDesignLeft | kDesignRight);
    EXPECT_EQ(b.Bounds().Left, 16);
    EXPECT_TRUE(a.Selected);
}

TEST_F(DesignerTest, DoubleClickOpensTheDefaultEventOfTheOnlySelectedControl) {
    TVirtualControl& a = Place(kKindButton, {16, 16});
    Place(kKindButton, {16, 56});
    std::vector<std::pair<TControlInfo*, int>> opened;
    editor->Observer.EditEventCode = [&](TControlInfo& entry, int kind) { opened.emplace_back(&entry, kind); };
    editor->MouseDown({20, 20}, kDesignLeft, false, clock + 1000); // selects the unselected one
    editor->MouseUp({20, 20}, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(editor->Primary(), &a);
    editor->MouseDown({21, 20}, kDesignLeft, false, clock + 1200); // recognised as a double click
    EXPECT_EQ(opened, (std::vector<std::pair<TControlInfo*, int>>{{&a.Entry, kEventClick}}));
    editor->MouseDown({21, 20}, kDesignLeft, false, clock + 1300); // the pair is used up
    editor->MouseUp({21, 20}, 0);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DesignerTest, KeysMoveSizeAndWalkTheControls) {
    TVirtualControl& a = Place(kKindButton, {16, 16});
    TVirtualControl& b = Place(kKindButton, {16, 56});
    TVirtualControl& c = Place(kKindButton, {16, 96});
    editor->SelectControls({&a, &b});
    EXPECT_TRUE(editor->KeyDown(kVkRight, kDesignCtrl | kDesignShift));
    EXPECT_EQ(a.Bounds().Left, 24);
    EXPECT_EQ(b.Bounds().Left, 24);
    editor->KeyDown(kVkDown, kDesignCtrl);
    EXPECT_EQ(a.Bounds().Top, 17);
    EXPECT_FALSE(editor->KeyDown(kVkRight, 0)); // plain arrows are the control's own
    editor->Select(c, true);
    c.SetBounds({16, 96, 0, 25});
    editor->KeyDown(kVkLeft, kDesignShift);
    EXPECT_EQ(c.Bounds().Width, 0);
    // Tab after the last control selects the first; Shift+Tab on the first the last.
    editor->KeyDown(kVkTab, 0);
    EXPECT_EQ(editor->Primary(), &a);
    editor->KeyDown(kVkTab, kDesignShift);
    EXPECT_EQ(editor->Primary(), &c);
    editor->KeyDown(kVkEscape, 0);
    EXPECT_TRUE(editor->Primary()->IsForm());
    // Nothing moves with the form selected.
    editor->KeyDown(kVkRight, kDesignCtrl);
    EXPECT_EQ(a.Bounds().Left, 24);
}

TEST_F(DesignerTest, KeysReachTheInspectorAndTheTestCommand) {
    std::vector<std::string> calls;
    editor->Observer.StartEditing = [&](int character) { calls.push_back(std::string(1, char(character))); };
    editor->Observer.TestForm = [&] { calls.push_back("test"); };
    editor->Observer.ShowInspector = [&] { calls.push_back("inspector"); };
    editor->Character('t', kDesignShift);
    editor->Character('\b', 0);
    editor->Character('c', kDesignCtrl);
    editor->KeyDown(kVkF5, 0);
    editor->KeyDown(kVkF11, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"t", "test", "inspector"}));
}

TEST_F(DesignerTest, RightButtonSelectsAndOpensTheVerbMenuOnRelease) {
    TVirtualControl& a = Place(kKindButton, {16, 16});
    std::vector<TDesignPoint> menus;
    editor->Observer.ShowVerbMenu = [&](TDesignPoint at) { menus.push_back(at); };
    editor->Select(editor->Form(), true);
    editor->RightDown({20, 20});
    EXPECT_EQ(editor->Primary(), &a);
    EXPECT_TRUE(menus.empty());
    editor->RightUp({22, 21});
    EXPECT_EQ(menus, (std::vector<TDesignPoint>{{22, 21}}));
    editor->RightUp({22, 21});
    EXPECT_EQ(menus.size(), 1u);
}

// The sample form: Tick (timer, its Timer event linked to Ok's Click), Ok, Amount, and Box
// holding Hint, whose FocusControl refers to Amount.
class SampleDesignerTest : public ::testing::Test {
protected:
    SampleDesignerTest() : read(kSampleForm) {}
    void SetUp() override {
        ASSERT_EQ(read.Count, 1);
        editor = std::make_unique<TFormEditor>(read.Form());
    }
    void TearDown() override { editor.reset(); }
    TFormInfo& Form() { return read.Form(); }
    TVirtualControl& Named(const std::string& name) { return editor->Form().Of(*FindControl(Form(), name)); }
    std::string FocusOf(const std::string& name) {
        const TControlInfo* target = ReferencedEntry(Form(), Named(name).IntValue(24));
        return target != nullptr ? target->Name : "";
    }
    std::vector<std::string> AllNames() {
        std::vector<std::string> names;
        for (void* entry : Form().AllControls.Items)
            names.push_back(static_cast<TControlInfo*>(entry)->Name);
        return names;
    }
    // The names walking the children, depth first: the order AllControls keeps.
    std::vector<std::string> TreeNames() {
        std::vector<std::string> names;
        auto walk = [&names](auto& self, const TControlInfo& at) -> void {
            for (void* child : at.Children.Items) {
                names.push_back(static_cast<TControlInfo*>(child)->Name);
                self(self, *static_cast<TControlInfo*>(child));
            }
        };
        walk(walk, Form());
        return names;
    }

    TReadForms read;
    std::unique_ptr<TFormEditor> editor;
};

TEST_F(SampleDesignerTest, DeletingAControlClearsTheReferencesToIt) {
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"Tick", "Ok", "Amount", "Box", "Hint"}));
    EXPECT_EQ(FocusOf("Hint"), "Amount");
    editor->Select(Named("Ok"), true);
    editor->KeyDown(kVkDelete, 0);
    // Amount moved up a place; the reference follows it. The timer's link to Ok's click goes.
    EXPECT_EQ(FocusOf("Hint"), "Amount");
    EXPECT_FALSE(FindControl(Form(), "Tick")->Events[0].Linked());
    EXPECT_TRUE(editor->Primary()->IsForm());
    editor->Select(Named("Amount"), true);
    editor->DeleteSelection();
    EXPECT_EQ(Named("Hint").IntValue(24), 0);
    // A selected panel takes its children along; its selected child is not deleted twice.
    editor->SelectControls({&Named("Hint"), &Named("Box")});
    editor->DeleteSelection();
    EXPECT_EQ(AllNames(), std::vector<std::string>{"Tick"});
}

TEST_F(SampleDesignerTest, CopyAndPasteGoThroughTheTextForm) {
    std::string clipboard;
    editor->Observer.SetClipboardText = [&](const std::string& text) { clipboard = text; };
    editor->Observer.ClipboardText = [&] { return clipboard; };
    editor->Select(Named("Box"), true);
    editor->KeyDown(kVkC, kDesignCtrl);
    EXPECT_EQ(clipboard.rfind("KQControl(Panel:", 0), 0u);
    editor->Select(Named("Ok"), true); // a button takes no children: the paste goes to the form
    editor->KeyDown(kVkV, kDesignCtrl);
    // Pasted entries stand at the end of their parent's subtree, as they join its children last:
    // AllControls keeps the order of the tree, which copies and instances of the form follow.
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"Tick", "Ok", "Amount", "Box", "Hint", "Box2", "Hint2"}));
    EXPECT_EQ(AllNames(), TreeNames());
    EXPECT_EQ(editor->Primary(), &Named("Box2"));
    EXPECT_EQ(FocusOf("Hint2"), "Amount"); // found among the form's controls
    EXPECT_EQ(Named("Box2").Entry.Parent, &Form());

    // Pasted into the panel, kept inside it.
    Named("Box").SetBounds({0, 0, 60, 30});
    editor->Select(Named("Box"), true);
    editor->Paste("KQControl(Button: Name = str('Far'), Caption = str(''), Left = 500, Top = 7)");
    TVirtualControl& far = Named("Far");
    EXPECT_EQ(far.Entry.Parent, &Named("Box").Entry);
    EXPECT_EQ(far.Bounds().Left, 0); // 60 - 75 is below 0
    EXPECT_EQ(far.Bounds().Top, 5);  // 30 - 25
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"Tick", "Ok", "Amount", "Box", "Hint", "Far", "Box2", "Hint2"}));
    EXPECT_EQ(AllNames(), TreeNames());

    // Two controls with a picture stream, the second referring to the first.
    editor->SelectControls({&Named("Ok"), &Named("Amount")});
    editor->CutSelection();
    EXPECT_EQ(FindControl(Form(), "Ok"), nullptr);
    editor->Paste(clipboard);
    EXPECT_NE(FindControl(Form(), "Ok"), nullptr);
    EXPECT_EQ(editor->Selection().size(), 2u);
    EXPECT_EQ(AllNames(), TreeNames());
}

TEST_F(SampleDesignerTest, APasteThatCannotBeReadChangesNothing) {
    const std::vector<std::string> before = AllNames();
    const char* bad[] = {
        "",
        "KQControl(Button: Name = str('X')",
        "KQControl(EditForm:)",
        "KQControl(Button:), ",
        "KQControl(Button: Name = str('X'), Caption = str(''), Left = 0, Top = 0),", // a "," at the end
        "KQControl(Label: FocusControl = str('Nobody'))",
        "KQControl(Button: Name = str('X')),\r\nStream(1) = Bitmap(0)",
    };
    for (const char* text : bad) {
        try {
            editor->Paste(text);
            ADD_FAILURE() << text;
        } catch (const EGUI& error) {
            EXPECT_STREQ(error.what(), "Paste went wrong.");
        }
        EXPECT_EQ(AllNames(), before) << text;
    }
}

TEST_F(SampleDesignerTest, RenamingKeepsNamesUnique) {
    EXPECT_TRUE(Named("Amount").SetUniqueName("ok"));
    EXPECT_EQ(Named("ok2").GetName(), "ok2");
    EXPECT_EQ(Named("ok2").Value(kPropName).Text, "ok2");
    EXPECT_FALSE(Named("ok2").SetUniqueName("  Price "));
    EXPECT_EQ(FindControl(Form(), "Price")->Name, "Price");
}

TEST_F(SampleDesignerTest, InspectorValuesGoToTheWholeSelection) {
    std::vector<int> refreshed;
    int rebuilt = 0;
    editor->Observer.PropertiesChanged = [&](const std::vector<int>& ids) { refreshed = ids; };
    editor->Observer.DefinitionChanged = [&] { ++rebuilt; };
    editor->SelectControls({&Named("Ok"), &Named("Amount")});
    editor->SetSelectionValue(kPropTop, TVariant::Of(40));
    EXPECT_EQ(Named("Ok").IntValue(kPropTop), 40);
    EXPECT_EQ(Named("Amount").IntValue(kPropTop), 40);
    EXPECT_EQ(refreshed, std::vector<int>{kPropTop});
    EXPECT_EQ(rebuilt, 1);
    editor->SetSelectionValue(kPropName, TVariant::OfText("amount")); // the primary only, unique
    EXPECT_EQ(Named("amount2").GetName(), "amount2");
    editor->Select(editor->Form(), true);
    editor->SetSelectionValue(kPropInstanceOptions, TVariant::Of(2));
    EXPECT_EQ(InstanceOptionOfFlags(Form()), 2);
}

TEST_F(SampleDesignerTest, HitTestFindsTheDeepestControl) {
    Named("Box").SetBounds({100, 100, 80, 40});
    Named("Hint").SetBounds({10, 10, 30, 13});
    EXPECT_EQ(&editor->Form().ControlAt({115, 115}), &Named("Hint"));
    EXPECT_EQ(&editor->Form().ControlAt({100, 100}), &Named("Box")); // edges count
    EXPECT_TRUE(editor->Form().ControlAt({239, 5}).IsForm());
    EXPECT_EQ(editor->Form().ToForm(Named("Hint"), {1, 2}), (TDesignPoint{111, 112}));
}

TEST(DesignedFormTest, ClosingTheDesignOfAnUnregisteredUnusedClassFreesIt) {
    TFormInfo* form = NewFormDefinition();
    auto editor = std::make_unique<TFormEditor>(*form);
    EXPECT_FALSE(ReleaseDesignedForm(form)); // still open
    editor.reset();
    form->Flags |= kFormRegistered; // a registered class keeps its edited definition
    EXPECT_FALSE(ReleaseDesignedForm(form));
    form->Flags = 0;
    form->RefCount = 1; // an instance holds it
    EXPECT_FALSE(ReleaseDesignedForm(form));
    form->RefCount = 0;
    EXPECT_TRUE(ReleaseDesignedForm(form));
    EXPECT_EQ(form, nullptr);
}

TEST_F(GuiScriptTest, AFormDesignedWithTheDesignerIsSavedReloadedAndRuns) {
    TFormInfo* form = NewFormDefinition();
    {
        TFormEditor editor(*form);
        editor.Form().SetUniqueName("Designed");
        editor.PaletteKind = kKindButton;
        editor.MouseDown({20, 20}, kDesignLeft);
        editor.PaletteKind = kKindEdit;
        editor.MouseDown({20, 60}, kDesignLeft);
        editor.MouseUp({20, 60}, 0);
        editor.MouseDown({30, 64}, kDesignLeft); // drag the edit one step right
        editor.MouseMove({38, 64}, kDesignLeft);
        editor.MouseUp({38, 64}, 0);
        editor.Observer.EditEventCode = [](TControlInfo& entry, int kind) {
            entry.Events[static_cast<std::size_t>(entry.Kind->IndexOfEvent(kind))].Code =
                "GuiControl([Edit1], GuiSet([Text], [clicked]))";
        };
        editor.MouseDown({22, 22}, kDesignLeft);
        editor.MouseUp({22, 22}, 0);
        editor.MouseDown({22, 22}, kDesignLeft, true); // double click: the button's Click code
        ASSERT_TRUE(inspector->SaveFormClass(*form, sandbox->PathOf("designed.gui"), true));
    }
    FreeFormInfo(form);
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("designed.gui") + ")").Number, 1);
    ASSERT_NE(Run("GuiCreate([Designed], [d])").Number, 0);
    EXPECT_EQ(Run("GuiControl([Edit1], GuiGet([Left]))").Number, 24);
    EXPECT_EQ(Run("GuiControl([Button1], GuiRun([Click]))").Number, 0);
    EXPECT_EQ(Run("GuiControl([Edit1], GuiGet([Text]))").Text, "clicked");
    for (const std::string& e : TakeErrors())
        ADD_FAILURE() << e;
}


// Every way of making an instance of a class that is open in the designer makes it of a copy: the
// designer's later edits (here: the edit Amount deleted) leave the running instance as it was made.
TEST_F(GuiScriptTest, AnInstanceOfAClassOpenInTheDesignerKeepsItsOwnDefinition) {
    const char* makers[] = {"GuiCreate([Orders], [live], 0, 0, 0, 1)", "GuiShow(0, [Orders], [live])",
                            "GUI([Create], [Orders], [live])", "GUI([Show], [Orders])"};
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
    for (const char* maker : makers) {
        TFormInfo& designed = *inspector->FindFormClass("Orders");
        auto editor = std::make_unique<TFormEditor>(designed);
        const std::int32_t handle = static_cast<std::int32_t>(Run(maker).Number);
        TInstance* instance = inspector->InstanceFromHandle(handle);
        ASSERT_NE(instance, nullptr) << maker;
        EXPECT_NE(instance->Definition, &designed) << maker;
        EXPECT_EQ(instance->FormClass(), &designed) << maker;
        EXPECT_THROW(instance->Entry(instance->ControlCount() + 1), std::out_of_range);
        editor->Select(editor->Form().Of(*FindControl(designed, "Amount")), true);
        editor->DeleteSelection();
        const std::string h = std::to_string(handle);
        // Tick 1, Ok 2, Amount 3 (the timer sorted first); Amount is gone from the designed class.
        EXPECT_EQ(Run("GuiInstance(" + h + ", GuiControl(3, GuiGet([Text])))").Text, "12") << maker;
        EXPECT_EQ(Run("GuiInstance(" + h + ", GuiControl(1, GuiGet([Interval])))").Number, 1000) << maker;
        EXPECT_EQ(Run("GuiInstance(" + h + ", GuiControl([Amount], GuiGet([Name])))").Text, "Amount") << maker;
        EXPECT_EQ(Run("GuiDestroy(" + h + ")").Number, 1) << maker;
        editor.reset();
        EXPECT_EQ(designed.RefCount, 0) << maker;
        EXPECT_EQ(designed.AllControls.Count(), 2) << maker; // the registered class keeps the edit
        ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ", 1)").Number, 1);
    }
    for (const std::string& e : TakeErrors())
        ADD_FAILURE() << e;
}

} // namespace
} // namespace kq::gui
