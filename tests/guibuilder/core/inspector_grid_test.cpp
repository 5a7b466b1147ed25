// The Form Inspector's grid on a definition read from text: common rows of a mixed selection,
// editing through the types' texts, set elements, the password row, filters, events, geometry.

#include <gtest/gtest.h>

#include <algorithm>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/inspector_grid.h"
#include "guibuilder/core/design/property_editing.h"
#include "kernel/base/lang_texts.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_form_fixture.h"

namespace kq::gui {
namespace {

// Drives the inspector grid without a window, over a form definition parsed from text. A test
// selects controls, has the grid rebuild its rows from that selection, makes one row current, then
// edits it and reads the result back from the definition itself. The selection object is shared:
// the grid is built on it, and it reports written property ids through a callback that the fixture
// records. A changed selection reaches the rows only through Rebuild, so selecting comes first and
// choosing a row comes after.
class InspectorGridTest : public ::testing::Test {
protected:
    // Error messages and the hidden-rows line are compared with language texts, so the module has
    // to load first. A fatal failure here makes GoogleTest skip the test body, which would
    // otherwise work on a form that was not read.
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        ASSERT_EQ(forms.Count, 1);
        // Keeps one list of ids per notification, so tests can check both what was reported and
        // how many reports a write caused.
        selection.ValuesChanged = [this](const std::vector<int>& ids) { changed.push_back(ids); };
    }
    // Returns the one-based place in AllControls, because 0 stands for the form itself in a
    // selection. An unknown name also gives 0, but it marks the test as failed first.
    int Index(const std::string& name) {
        const auto& items = forms.Form().AllControls.Items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (static_cast<TControlInfo*>(items[i])->Name == name) return static_cast<int>(i) + 1;
        ADD_FAILURE() << name;
        return 0;
    }
    TControlInfo& Entry(const std::string& name) { return *FindControl(forms.Form(), name); }
    // Takes control names, with "Form1" for the form itself. The Rebuild at the end is what lets
    // the grid see the new selection, so tests that call selection.Select directly must add it
    // themselves.
    void Select(std::vector<std::string> names) {
        std::vector<int> controls;
        for (const std::string& name : names)
            controls.push_back(name == "Form1" ? 0 : Index(name));
        selection.Select(&forms.Form(), controls);
        grid.Rebuild();
    }
    // Collects only the rows now shown, in grid order, so the result depends on the category
    // filter and on expanded sets.
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < grid.RowCount(); ++i)
            captions.push_back(grid.PropertyRow(i)->Caption);
        return captions;
    }
    // Reads the integer in the definition, past the grid, to prove that an edit was really
    // written. Values are kept by the kind's property index, so the id is translated first.
    int Stored(const std::string& name, int propertyId) {
        TControlInfo& entry = Entry(name);
        return StoredValue(&forms.Form(), entry, entry.Kind->IndexOfProperty(propertyId)).Int;
    }
    // The property needs a visible row under the current filter. The assertion leaves only this
    // helper, so the calling test runs on with its former row still current.
    void SelectProperty(int propertyId) {
        const int row = grid.IndexOfProperty(propertyId);
        ASSERT_GE(row, 0) << propertyId;
        grid.SelectRow(row);
    }

    // The order of these members matters: the grid is constructed from the selection, and the
    // selection refers to the form, so each is declared after what it uses and destroyed before
    // it.
    TReadForms forms{kSampleForm};
    TDesignSelection selection;
    TInspectorGrid grid{selection};
    std::vector<std::vector<int>> changed;
};

TEST_F(InspectorGridTest, OneControlListsItsPropertiesByNameAndItsEvents) {
    Select({"Ok"});
    grid.ViewAll();
    const std::vector<std::string> captions = Captions();
    EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end()));
    EXPECT_EQ(grid.AllPropertyRowCount(), grid.RowCount());
    EXPECT_EQ(grid.CurrentPropertyRow()->Caption, "Name");
    EXPECT_EQ(grid.PropertyRow(grid.IndexOfProperty(kPropCaption))->Text, "OK");
    // False switches from the property page to the event page; RowCount and the row indexes then
    // refer to events.
    grid.SetPage(false);
    ASSERT_GT(grid.RowCount(), 0);
    EXPECT_EQ(grid.EventCode(grid.IndexOfEventKind(kEventClick)), "GuiSet([Caption], [pressed])");
}

TEST_F(InspectorGridTest, MixedSelectionShowsOnlyCommonRowsAndNoEvents) {
    Select({"Ok", "Amount"});
    grid.ViewAll();
    const std::vector<std::string> captions = Captions();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Left"), captions.end());
    EXPECT_EQ(std::find(captions.begin(), captions.end(), "Caption"), captions.end()); // button only
    EXPECT_EQ(std::find(captions.begin(), captions.end(), "Text"), captions.end());    // edit only
    SelectProperty(kPropName);
    EXPECT_TRUE(grid.CurrentPropertyRow()->Mixed);
    // With false, a mixed row gives an empty text; with true it gives a real value even though the
    // controls differ, here the name of Ok.
    EXPECT_EQ(grid.EditText(false), "");
    EXPECT_EQ(grid.EditText(true), "Ok");
    SelectProperty(kPropLeft);
    EXPECT_FALSE(grid.CurrentPropertyRow()->Mixed);
    grid.SetPage(false);
    // The event page stays empty while more than one control is selected.
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(InspectorGridTest, TypingCompletesFromTheListOfValues) {
    Select({"Ok"});
    SelectProperty(kPropEnabled);
    EXPECT_EQ(grid.CurrentPropertyRow()->EditKind, TEditKind::List);
    EXPECT_EQ(grid.PossibleValues(), (std::vector<std::string>{"False", "True"}));
    // The match ignores case and returns the whole list entry in its own spelling, so "tr" becomes
    // "True".
    EXPECT_EQ(grid.Completion("tr"), "True");
    EXPECT_EQ(grid.Completion("TRUE"), std::nullopt); // nothing to add
    EXPECT_EQ(grid.Completion("x"), std::nullopt);
    SelectProperty(kPropLeft);
    EXPECT_EQ(grid.Completion("1"), std::nullopt); // a plain row completes nothing
}

TEST_F(InspectorGridTest, AppliedValueGoesIntoEverySelectedControl) {
    Select({"Ok", "Amount"});
    SelectProperty(kPropLeft);
    ASSERT_TRUE(grid.ValidateAndApply("17"));
    EXPECT_EQ(Stored("Ok", kPropLeft), 17);
    EXPECT_EQ(Stored("Amount", kPropLeft), 17);
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "17");
    // Two controls were written, yet there is a single report that holds the id once.
    EXPECT_EQ(changed, (std::vector<std::vector<int>>{{kPropLeft}}));
}

TEST_F(InspectorGridTest, InvalidValueKeepsTheOldOneAndLeavesAnError) {
    Select({"Ok"});
    SelectProperty(kPropLeft);
    ASSERT_TRUE(grid.ValidateAndApply("5"));
    // A refused text returns false and leaves a message in PendingError; neither the row nor the
    // definition changes.
    EXPECT_FALSE(grid.ValidateAndApply("abc"));
    EXPECT_EQ(grid.PendingError(), "'abc' is not a valid value.");
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "5");
    EXPECT_EQ(Stored("Ok", kPropLeft), 5);
}

TEST_F(InspectorGridTest, CyclingWrapsThroughTheList) {
    Select({"Ok"});
    SelectProperty(kPropEnabled);
    ASSERT_EQ(grid.CurrentPropertyRow()->Text, "True");
    // The list is False, True. Starting at the last entry, the first step wraps to False and the
    // second returns to True.
    ASSERT_TRUE(grid.Cycle());
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "False");
    EXPECT_EQ(Stored("Ok", kPropEnabled), 0);
    ASSERT_TRUE(grid.Cycle());
    EXPECT_EQ(Stored("Ok", kPropEnabled), 1);
}

TEST_F(InspectorGridTest, SetRowExpandsAndAnElementChangesOnlyItsBit) {
    TControlInfo& amount = Entry("Amount");
    // Written before Select, so that the Rebuild there compares the new mask 0b1001 with the
    // 0b0011 of Ok.
    SetStoredValue(&forms.Form(), amount, amount.Kind->IndexOfProperty(kPropAnchors), TVariant::Of(0b1001));
    Select({"Ok", "Amount"});
    grid.ViewAll();
    const int set = grid.IndexOfProperty(kPropAnchors);
    ASSERT_GE(set, 0);
    EXPECT_EQ(grid.PropertyRow(set)->EditKind, TEditKind::Set);
    EXPECT_TRUE(grid.PropertyRow(set)->Mixed); // Ok has left and top (0b0011)
    const int rows = grid.RowCount();
    // The result is the change in the number of rows: 4 when the elements appear, -4 when they go
    // away again.
    EXPECT_EQ(grid.ToggleExpanded(set), 4);
    EXPECT_EQ(grid.RowCount(), rows + 4);
    // Element rows follow the set row in bit order. Bit 0 (left) is set in both masks, so it is
    // not mixed; bit 1 (top) is set only in Ok, so it is.
    TValueItem* left = grid.PropertyRow(set + 1);
    TValueItem* top = grid.PropertyRow(set + 2);
    EXPECT_EQ(left->Indent, 8);
    EXPECT_FALSE(left->Mixed);
    EXPECT_TRUE(top->Mixed);
    grid.SelectRow(set + 2);
    ASSERT_TRUE(grid.ValidateAndApply("False"));
    // Clearing bit 1 turns 0b0011 into 0b0001 and leaves 0b1001 as it was. Writing one whole mask
    // to both controls would have lost the difference in bit 3.
    EXPECT_EQ(Stored("Ok", kPropAnchors), 0b0001);
    EXPECT_EQ(Stored("Amount", kPropAnchors), 0b1001);
    EXPECT_FALSE(grid.PropertyRow(set + 2)->Mixed);
    EXPECT_EQ(grid.ToggleExpanded(set), -4);
    EXPECT_EQ(grid.RowCount(), rows);
}

TEST_F(InspectorGridTest, DialogRowsTakeTheEditorsValue) {
    TReadForms picker{"KQControl(EditForm:\r\n  Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, Controls(\r\n"
                      "    KQControl(Colorpicker: Name = str('Pick'), Left = 0, Top = 0)))"};
    ASSERT_EQ(picker.Count, 1);
    TFormInfo& form = picker.Form();
    TControlInfo& pick = *FindControl(form, "Pick");
    auto colour = [&] { return StoredValue(&form, pick, pick.Kind->IndexOfProperty(kPropColor)).Int; };
    // The picker is the only control of this form, so its one-based index is 1; 0 would select the
    // form.
    selection.Select(&form, {1});
    grid.Rebuild();
    grid.ViewAll();
    SelectProperty(kPropColor);
    EXPECT_EQ(grid.CurrentPropertyRow()->EditKind, TEditKind::Dialog);
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "(Color)");
    EXPECT_TRUE(grid.ReadOnly());
    // The editors are hooks shared by the whole process, so the former one is kept and put back at
    // the end; otherwise later tests would run the stub.
    const auto saved = PropertyEditors().Colour;
    PropertyEditors().Colour = [](std::int32_t) -> std::optional<std::int32_t> { return 0x00FF00; };
    EXPECT_TRUE(grid.EditWithDialog());
    EXPECT_EQ(colour(), 0x00FF00);
    PropertyEditors().Colour = [](std::int32_t) -> std::optional<std::int32_t> { return std::nullopt; };
    EXPECT_TRUE(grid.EditWithDialog()); // cancelled: the colour shown is written again
    EXPECT_EQ(colour(), 0x00FF00);
    PropertyEditors().Colour = saved;
}

// The dialog of a StatusPanels row edits the panels of the status bar and writes what it gives.
TEST_F(InspectorGridTest, ThePanelsRowRunsThePanelsEditor) {
    TReadForms all{EveryKindForm()};
    ASSERT_EQ(all.Count, 1);
    TFormInfo& form = all.Form();
    TControlInfo& bar = *FindControl(form, "StatusBar1");
    selection.Select(&form, {PtrListIndexOf(form.AllControls, &bar) + 1});
    grid.Rebuild();
    grid.ViewAll();
    SelectProperty(kPropStatusPanels);
    // Copied before the dialog runs, because the edit replaces the row's value.
    const std::string shown = grid.CurrentPropertyRow()->Value.Text;
    // The literal is split before "bevel" and "alignment" because a hex escape takes in every hex
    // digit that follows: \x01 directly before "be" would be read as \x01be.
    const std::string edited = "\x01objectstart\x01text:New\x01width:70\x01"
                               "bevel:1\x01"
                               "alignment:2\x01objectend";
    // A marker that tells an editor that never ran from one that was handed an empty text.
    std::string given = "(not run)";
    const auto saved = PropertyEditors().StatusPanels;
    PropertyEditors().StatusPanels = [&](const std::string& text) -> std::optional<std::string> {
        given = text;
        return edited;
    };
    EXPECT_TRUE(grid.EditWithDialog());
    EXPECT_EQ(given, shown);
    EXPECT_EQ(StoredValue(&form, bar, bar.Kind->IndexOfProperty(kPropStatusPanels)).Text, edited);
    // The stub refers to local variables of this test, so it must not stay installed after the
    // test returns.
    PropertyEditors().StatusPanels = saved;
}

// A reference is offered among the other controls of the form that can take the focus: never the
// control itself, nor one that is hidden or disabled.
TEST_F(InspectorGridTest, ReferencesOfferOtherShownControls) {
    TReadForms all{EveryKindForm()};
    ASSERT_EQ(all.Count, 1);
    TFormInfo& form = all.Form();
    auto index = [&form](const std::string& name) { return PtrListIndexOf(form.AllControls, FindControl(form, name)) + 1; };
    auto offered = [&](const std::string& name) {
        const std::vector<std::string> values = grid.PossibleValues();
        return std::find(values.begin(), values.end(), name) != values.end();
    };
    selection.Select(&form, {index("StaticText1")});
    grid.Rebuild();
    grid.ViewAll();
    SelectProperty(kPropFocusControl);
    EXPECT_FALSE(offered("StaticText1"));
    EXPECT_TRUE(offered("Edit1"));
    EXPECT_TRUE(offered("Memo1"));
    TControlInfo& edit = *FindControl(form, "Edit1");
    // There is no Rebuild after these writes: the row stays current, and its list of values must
    // follow the controls' present state by itself.
    WriteDesignValue(form, edit, kPropVisible, TVariant::Of(0));
    TControlInfo& memo = *FindControl(form, "Memo1");
    WriteDesignValue(form, memo, kPropEnabled, TVariant::Of(0));
    EXPECT_FALSE(offered("Edit1"));
    EXPECT_FALSE(offered("Memo1"));
    std::string error;
    TVariant value;
    // Typing obeys the same rule as the list: the name of a control that is now hidden is refused,
    // though the control exists.
    EXPECT_FALSE(grid.CurrentPropertyRow()->Type->TextToValue(&form, "Edit1", error, value));
    EXPECT_EQ(error, "'Edit1' is not a valid value.");
}

// Tab orders show as places among the windowed children of the parent: the file's controls hold
// the kind's default and stand in child order; a place written moves the control.
TEST_F(InspectorGridTest, TabOrderShowsAndTakesPlaces) {
    // Asks for the design value, the place as worked out among the siblings, where Stored gives
    // the raw number in the definition.
    auto place = [this](const std::string& name) {
        return DesignValue(forms.Form(), Entry(name), kPropTabOrder).Int;
    };
    EXPECT_EQ(place("Ok"), 1);
    EXPECT_EQ(place("Amount"), 2);
    EXPECT_EQ(place("Box"), 3);
    Select({"Box"});
    SelectProperty(kPropTabOrder);
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "3");
    // Box moves from place 3 to 1, which pushes Ok to 2 and Amount to 3.
    ASSERT_TRUE(grid.ValidateAndApply("1"));
    EXPECT_EQ(place("Box"), 1);
    EXPECT_EQ(place("Ok"), 2);
    EXPECT_EQ(place("Amount"), 3);
    // A place past the end is accepted and means the last one, so 40 becomes 3 and the others move
    // up.
    ASSERT_TRUE(grid.ValidateAndApply("40"));
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "3");
    // Ok was not selected, yet its new place is in the definition: a move also writes the
    // siblings' places.
    EXPECT_EQ(Stored("Ok", kPropTabOrder), 1);
}

TEST_F(InspectorGridTest, PasswordRowIsMasked) {
    TFormInfo& form = forms.Form();
    form.Password = "secret"; // the definition's password, never its packed values
    Select({"Form1"});
    grid.ViewAll();
    SelectProperty(kPropPassword);
    EXPECT_EQ(grid.CurrentPropertyRow()->EditKind, TEditKind::Password);
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "******");
    EXPECT_EQ(grid.EditText(true), "secret"); // the edit masks it with its password character
    ASSERT_TRUE(grid.ValidateAndApply("opensesame"));
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, std::string(10, '*'));
    // The two letters outside ASCII take two bytes each, so the text has 11 bytes but 9
    // characters.
    ASSERT_TRUE(grid.ValidateAndApply("gr\xC3\xBC\xC3\x9F dich")); // one star a character, not a byte
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, std::string(9, '*'));
    ASSERT_TRUE(grid.ValidateAndApply("opensesame"));
    // Without a design window too, a password protects the class and makes it binary.
    EXPECT_EQ(form.Password, "opensesame");
    EXPECT_EQ(form.Flags & (kFormBinary | kFormProtected), kFormBinary | kFormProtected);
    // The property's own stored value does not receive the password; the form's Password field
    // holds it.
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropPassword)).Text, "");
}

TEST_F(InspectorGridTest, CategoryFilterKeepsNameAndCountsHiddenRows) {
    Select({"Ok"});
    grid.ViewNone();
    EXPECT_EQ(Captions(), std::vector<std::string>{"Name"});
    // Only the Name row is left, so the number of hidden rows is all rows less one.
    EXPECT_EQ(grid.HiddenRowsText(),
              std::to_string(grid.AllPropertyRowCount() - 1) + " " + GetLangText(6752));
    grid.ViewAll();
    EXPECT_EQ(grid.HiddenRowsText(), GetLangText(6751));
    // Everything is shown at this point, so toggling goes back to the Name row alone.
    grid.ToggleView();
    EXPECT_EQ(Captions(), std::vector<std::string>{"Name"});
    // Switches this one category from hidden to shown. Its four rows join Name, and the order by
    // caption is kept.
    grid.SwapCategory(7); // Left, Top, Width, Height
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Height", "Left", "Name", "Top", "Width"}));
}

TEST_F(InspectorGridTest, CurrentRowFollowsThePropertyAcrossRebuilds) {
    Select({"Ok"});
    SelectProperty(kPropTop);
    // The grid remembers the property's id, not the row number, since the same property can stand
    // at another row for another kind of control.
    Select({"Amount"});
    EXPECT_EQ(grid.CurrentPropertyRow()->Property->Id, kPropTop);
    Select({"Tick"}); // a timer has no Top: the Name row
    EXPECT_EQ(grid.CurrentPropertyRow()->Property->Id, kPropName);
    selection.Clear();
    grid.Rebuild();
    // With nothing selected there is no current row, shown as -1, and no row to fall back on.
    EXPECT_EQ(grid.CurrentRow(), -1);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.HiddenRowsText(), "");
}

TEST_F(InspectorGridTest, RenamingKeepsControlNamesUnique) {
    Select({"Ok"});
    SelectProperty(kPropName);
    // The name is taken, so the write succeeds with a number added. Callers must read the row
    // again to learn the name really given.
    ASSERT_TRUE(grid.ValidateAndApply("Amount"));
    EXPECT_EQ(grid.CurrentPropertyRow()->Text, "Amount2");
    // The new name leads to a button, so it was Ok that was renamed and not the edit that already
    // had the name.
    EXPECT_EQ(Entry("Amount2").Kind->Kind, kKindButton);
}

TEST_F(InspectorGridTest, EventCodeIsEditedOnTheBehaviourPage) {
    Select({"Tick"});
    grid.SetPage(false);
    const int timer = grid.IndexOfEventKind(kEventTimer);
    ASSERT_GE(timer, 0);
    EXPECT_EQ(grid.EventCode(timer), "GuiSet([Caption], [pressed])"); // linked to Ok's click
    // The caption is made from the timer's own name and event, even while the code comes from
    // another control.
    EXPECT_EQ(grid.EventCaption(timer), "Tick_Timer()");
    grid.SetEventCode(timer, "x := 2");
    EXPECT_EQ(grid.EventCode(timer), "x := 2");
    // Writing code to a linked event ends the link, and the event then holds its own code.
    EXPECT_FALSE(Entry("Tick").Events[static_cast<std::size_t>(grid.EventRow(timer)->Slot)].Linked());
    // An event change is reported as the single id -1 in place of a property id.
    EXPECT_EQ(changed.back(), std::vector<int>{-1});
}

// The edit of an event row shows what its value cell shows: the code's caption when the event has
// code, nothing when it has none.
TEST_F(InspectorGridTest, AnEventRowsEditNamesTheCodeOnlyWhenThereIsCode) {
    Select({"Ok"});
    grid.SetPage(false);
    grid.SelectRow(grid.IndexOfEventKind(kEventClick));
    EXPECT_EQ(grid.EditText(true), "Ok_Click()");
    grid.SelectRow(grid.IndexOfEventKind(kEventEnter));
    EXPECT_EQ(grid.EditText(true), "");
    // The caption appears as soon as the event has code, with no Rebuild in between.
    grid.SetEventCode(grid.CurrentRow(), "x := 1");
    EXPECT_EQ(grid.EditText(true), "Ok_Enter()");
}

TEST_F(InspectorGridTest, SizeSnapsToWholeRowsAndKeepsTheValueColumn) {
    struct TCase {
        int Width, Height, Split;
        int WantWidth, WantHeight, WantSplit;
    } const cases[] = {
        {200, 95, 80, 200, 100, 80}, // 4.75 rows round to 5
        {200, 89, 80, 200, 80, 80},  // 4.45 rows round to 4
        {200, 10, 80, 200, 60, 80},  // at least three rows
        {100, 60, 80, 100, 60, 58},  // the split moves left
        {50, 60, 80, 82, 60, 40},    // never below 40
    };
    // SnapSize changes the width, the height and the split, so each case sets all three anew. Rows
    // are 20 high, and the value column keeps at least 42: width 100 limits the split to 58. For
    // width 50 the split stops at 40, so the width grows to 82.
    for (const TCase& c : cases) {
        grid.Split = c.Split;
        int width = c.Width, height = c.Height;
        grid.SnapSize(width, height);
        EXPECT_EQ(width, c.WantWidth) << c.Width;
        EXPECT_EQ(height, c.WantHeight) << c.Height;
        EXPECT_EQ(grid.Split, c.WantSplit) << c.Width;
    }
}

TEST_F(InspectorGridTest, HitTestFindsSplitCellsAndExpandBoxes) {
    Select({"Ok"});
    grid.ViewAll();
    grid.Width = 200;
    grid.Height = 400;
    grid.Split = 80;
    // With the first row at the top and no set expanded above it, a row's upper edge is its index
    // times the row height.
    grid.TopRow = 0;
    const int set = grid.IndexOfProperty(kPropAnchors);
    const int y = set * grid.RowHeight;
    using P = TGridHit::TArea;
    EXPECT_EQ(grid.HitTest(10, 0).Area, P::Nothing);
    // The split can be caught beside its exact position: x is 81 while Split is 80.
    EXPECT_EQ(grid.HitTest(81, 5).Area, P::Split);
    EXPECT_EQ(grid.HitTest(40, 5).Area, P::Name);
    EXPECT_EQ(grid.HitTest(120, 5).Area, P::Value);
    EXPECT_EQ(grid.HitTest(40, grid.RowHeight - 1).Area, P::Nothing); // a row line
    // The box lies near the left edge of the row, inside the name column, so it has to win over
    // the Name area there.
    EXPECT_EQ(grid.HitTest(8, y + 6).Area, P::ExpandBox);
    EXPECT_EQ(grid.HitTest(8, y + 6).Row, set);
}

} // namespace
} // namespace kq::gui
