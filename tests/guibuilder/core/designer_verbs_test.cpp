/*
 * Runs the designer's numbered menu commands on a fresh form and checks menu state, selection and
 * control order. A command acts on what is selected and may change the selection, so the steps of
 * a test build on each other. Menu state is worked out by PrepareMenu and has to be refreshed
 * before an item's visibility, check mark or enabling is read. Order is checked in two lists: the
 * children of one container, and the form's flat list, where nested controls follow their
 * container. The commands have to keep both in step.
 */
#include <gtest/gtest.h>

#include <memory>

#include "guibuilder/core/design/designer_verbs.h"
#include "guibuilder/core/design/property_editing.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {
namespace {

// The ten lowest bits set, so that no command is hidden because of its property's category.
constexpr std::uint16_t kAllCategories = 0x3FF;

class VerbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = NewFormDefinition();
        MakeUniqueName(*form, "", nullptr);
        editor = std::make_unique<TFormEditor>(*form);
    }
    void TearDown() override {
        // The editor refers to the form and therefore goes first.
        editor.reset();
        FreeFormInfo(form);
    }
    // Adds a control to the given parent, or to the form without one, and selects it. Many tests
    // use this selection directly for the next command.
    TVirtualControl& Add(int kind, TVirtualControl* parent = nullptr) {
        TVirtualControl& added = editor->AddChildControl(parent != nullptr ? *parent : editor->Form(),
                                                         *Vocabulary().Kind(kind));
        editor->Select(added, true);
        return added;
    }
    // Prepares the whole menu anew for the current selection. After a call, the other items can be
    // read through verbs.Item for that same selection.
    bool Visible(int id, std::uint16_t categories = kAllCategories) {
        verbs.PrepareMenu(*editor, categories);
        return verbs.Item(id).Visible;
    }
    // The direct children of one container in their stacking order, back to front; controls nested
    // deeper do not appear.
    std::vector<std::string> ChildNames(const TControlInfo& parent) {
        std::vector<std::string> names;
        for (void* child : parent.Children.Items)
            names.push_back(static_cast<TControlInfo*>(child)->Name);
        return names;
    }
    // The form's flat list: nested controls are included, the form itself is not.
    std::vector<std::string> AllNames() {
        std::vector<std::string> names;
        for (void* entry : form->AllControls.Items)
            names.push_back(static_cast<TControlInfo*>(entry)->Name);
        return names;
    }

    TFormInfo* form = nullptr;
    std::unique_ptr<TFormEditor> editor;
    TDesignerVerbs verbs;
};

// Ids and menu positions are different things: 12 stands before 11, and 32 sits between 16 and 17.
// Item looks up by id, so Item(32) is the colour command although it stands at position 17.
TEST_F(VerbsTest, TheMenuFollowsTheRegistrationOrder) {
    std::vector<int> ids;
    for (const TVerbItem& item : verbs.Menu())
        ids.push_back(item.Id);
    EXPECT_EQ(ids, (std::vector<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 11, 13, 14, 15, 16,
                                     32, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
    EXPECT_EQ(verbs.Item(18).Caption, GetLangText(7518));
    EXPECT_EQ(verbs.Item(32).Caption, "Color");
    EXPECT_TRUE(verbs.Item(17).Separator);
}

TEST_F(VerbsTest, WhatTheSelectionShows) {
    // The form: no stacking, no align; separators only between visible commands.
    editor->Select(editor->Form(), true);
    for (int id : {18, 19, 20, 24, 25, 21})
        EXPECT_FALSE(Visible(id)) << id;
    EXPECT_TRUE(Visible(29));
    bool previousShownSeparator = true; // the start counts as one
    // Starting with true makes a leading separator fail like a doubled one. After the loop the
    // variable tells whether the last visible item is a separator, which must not be the case
    // either.
    for (const TVerbItem& item : verbs.Menu()) {
        if (!item.Visible) continue;
        EXPECT_FALSE(item.Separator && previousShownSeparator) << item.Id;
        previousShownSeparator = item.Separator;
    }
    EXPECT_FALSE(previousShownSeparator);

    // A page: page moves, not bring to front.
    TVirtualControl& pages = Add(kKindMultiPage);
    // The new page is now selected, so the checks below are about a page and not about its
    // MultiPage.
    Add(kKindSinglePage, &pages);
    EXPECT_FALSE(Visible(19));
    for (int id : {21, 22, 26, 27, 0, 1})
        EXPECT_TRUE(Visible(id)) << id;
    EXPECT_TRUE(Visible(31) == false);
    // A button: toggles of its boolean properties, checked by the value.
    TVirtualControl& button = Add(kKindButton);
    EXPECT_TRUE(Visible(13));
    // Reads the state left by the Visible call just above. The check mark shows the property's
    // present value, and a new button is visible.
    EXPECT_TRUE(verbs.Item(13).Checked);
    EXPECT_FALSE(verbs.Item(8).Checked);
    EXPECT_FALSE(Visible(12)); // a button has no Stretch
    // A verb whose property's categories the grid does not show is hidden.
    const std::uint16_t visibleCategories = Vocabulary().Property(kPropVisible)->Categories;
    // The same button and the same command as above, with only the category mask changed. The cast
    // is needed because the bit operators yield an int.
    EXPECT_FALSE(Visible(13, static_cast<std::uint16_t>(kAllCategories & ~visibleCategories)));
    (void)button;
}

TEST_F(VerbsTest, PagesAreAddedWalkedAndReordered) {
    TVirtualControl& pages = Add(kKindMultiPage);
    verbs.PrepareMenu(*editor, kAllCategories);
    EXPECT_FALSE(verbs.Item(1).Enabled); // no pages yet
    // After the first run a page is selected. The next runs still have to add to the surrounding
    // MultiPage and not inside that page.
    for (int i = 0; i < 3; ++i)
        verbs.Run(0, *editor);
    EXPECT_EQ(ChildNames(pages.Entry), (std::vector<std::string>{"SinglePage1", "SinglePage2", "SinglePage3"}));
    EXPECT_EQ(editor->Primary()->GetName(), "SinglePage3");
    // The active page counts from 0, so the third page is 2, whereas the page index property
    // checked further down counts from 1.
    EXPECT_EQ(ActivePageOf(pages.Entry), 2);
    verbs.Run(1, *editor); // next on the last: the first
    EXPECT_EQ(ActivePageOf(pages.Entry), 0);
    EXPECT_EQ(editor->Primary()->GetName(), "SinglePage1");
    verbs.Run(2, *editor); // previous on the first: the last
    EXPECT_EQ(editor->Primary()->GetName(), "SinglePage3");

    verbs.Run(26, *editor); // move left
    EXPECT_EQ(ChildNames(pages.Entry), (std::vector<std::string>{"SinglePage1", "SinglePage3", "SinglePage2"}));
    // SinglePage3 has moved to the second place, so its page index is 2.
    EXPECT_EQ(editor->Primary()->IntValue(45), 2); // its page index, counted from 1
    verbs.Run(27, *editor);
    verbs.Run(27, *editor); // on the last page: nothing
    EXPECT_EQ(ChildNames(pages.Entry), (std::vector<std::string>{"SinglePage1", "SinglePage2", "SinglePage3"}));
    verbs.Run(21, *editor); // make first
    EXPECT_EQ(ChildNames(pages.Entry), (std::vector<std::string>{"SinglePage3", "SinglePage1", "SinglePage2"}));
    verbs.Run(26, *editor); // move left on the first: nothing
    verbs.Run(22, *editor); // make last
    EXPECT_EQ(ChildNames(pages.Entry), (std::vector<std::string>{"SinglePage1", "SinglePage2", "SinglePage3"}));
    // The moves cancel out, and the flat list has to be back in its first order too, with the
    // pages behind their MultiPage.
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"MultiPage1", "SinglePage1", "SinglePage2", "SinglePage3"}));
}

// Children stand in three bands: components such as the timer, then windowless controls such as
// the label, then windowed ones. A stacking command moves a control only within its band, so "to
// back" means the start of the band and not of the list.
TEST_F(VerbsTest, StackingKeepsTheBandsOfComponentsWindowlessAndWindowedControls) {
    Add(kKindTimer);
    Add(kKindLabel);
    Add(kKindEdit);
    TVirtualControl& second = Add(kKindEdit);
    TVirtualControl& panel = Add(kKindPanel);
    Add(kKindButton, &panel);
    editor->Select(second, true);
    verbs.Run(20, *editor); // send to back: before the other edit, after the label
    // Edit2 stops behind Label1, because the label belongs to the band before it.
    EXPECT_EQ(ChildNames(*form), (std::vector<std::string>{"Timer1", "Label1", "Edit2", "Edit1", "Panel1"}));
    editor->Select(panel, true);
    verbs.Run(20, *editor); // the panel's button follows it in the flat list
    EXPECT_EQ(AllNames(),
              (std::vector<std::string>{"Timer1", "Label1", "Panel1", "Button1", "Edit2", "Edit1"}));
    // Panel1 changes places with one neighbour, Edit2, and not with all controls in front of it.
    verbs.Run(24, *editor); // forward one place
    EXPECT_EQ(ChildNames(*form), (std::vector<std::string>{"Timer1", "Label1", "Edit2", "Panel1", "Edit1"}));
    verbs.Run(19, *editor); // to front
    EXPECT_EQ(AllNames(),
              (std::vector<std::string>{"Timer1", "Label1", "Edit2", "Edit1", "Panel1", "Button1"}));
    editor->Select(editor->Form().Of(*FindControl(*form, "Label1")), true);
    verbs.Run(19, *editor); // a windowless control stays before the windowed ones
    EXPECT_EQ(ChildNames(*form)[1], "Label1");
    editor->Select(editor->Form().Of(*FindControl(*form, "Timer1")), true);
    verbs.Run(25, *editor); // backward from the first place: nothing
    EXPECT_EQ(ChildNames(*form)[0], "Timer1");
}

// A reference is stored as a number, the target's index in the flat list plus 2. Edit1 has index
// 1, so the label holds 3. Once Edit1 is moved to the front its index is 2, and the number has to
// become 4; left at 3 it would point to Edit2.
TEST_F(VerbsTest, StackingKeepsReferencesOnTheirControls) {
    TVirtualControl& label = Add(kKindLabel);
    TVirtualControl& first = Add(kKindEdit);
    Add(kKindEdit);
    label.SetValue(24, TVariant::Of(PtrListIndexOf(form->AllControls, &first.Entry) + 2));
    editor->Select(first, true);
    verbs.Run(19, *editor);
    EXPECT_EQ(ReferencedEntry(*form, label.IntValue(24)), &first.Entry);
}

// The first control is visible and the second hidden. Both end up hidden, because the primary
// control decides the new value for all; toggling each by its own value would have shown the
// second.
TEST_F(VerbsTest, TogglesSetEverySelectedControlToTheOppositeOfThePrimary) {
    TVirtualControl& a = Add(kKindEdit);
    TVirtualControl& b = Add(kKindEdit);
    b.SetValue(kPropVisible, TVariant::Of(0));
    std::vector<int> refreshed;
    editor->Observer.PropertiesChanged = [&](const std::vector<int>& ids) { refreshed = ids; };
    editor->SelectControls({&a, &b});
    verbs.PrepareMenu(*editor, kAllCategories);
    verbs.Run(13, *editor);
    EXPECT_EQ(a.IntValue(kPropVisible), 0);
    EXPECT_EQ(b.IntValue(kPropVisible), 0);
    EXPECT_EQ(refreshed, std::vector<int>{kPropVisible});
}

TEST_F(VerbsTest, AlignToGridAndDialogs) {
    TVirtualControl& a = Add(kKindButton);
    a.SetBounds({13, 12, 75, 25});
    verbs.Run(18, *editor);
    // Left 13 goes to 16, and top 12, halfway between 8 and 16, goes to 8. The size stays as it
    // was.
    EXPECT_EQ(a.Bounds(), (TDesignRect{16, 8, 75, 25}));
    // The grabbers follow the move. The first is 6 wide and centred on the corner at 16, 8, so it
    // starts at 13, 5.
    EXPECT_EQ(editor->Grabbers()[0], (TDesignRect{13, 5, 6, 6}));
    std::vector<std::pair<std::string, int>> opened;
    verbs.Dialogs.EditProperty = [&](TFormEditor&, int id) { opened.emplace_back("property", id); };
    verbs.Dialogs.EditOrder = [&](TFormEditor&, TControlInfo& container, int mode) {
        opened.emplace_back(container.Name, mode);
    };
    verbs.Run(32, *editor);
    verbs.Run(30, *editor); // a button holds no children: its form's tab order
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"property", kPropColor}, {form->Name, 1}}));
}

// The last argument chooses what the given order means. With 0 it becomes the order of the
// controls in the list; with 1 it numbers their tab orders from 1, so the entry given first gets
// 1.
TEST_F(VerbsTest, AnOrderDialogsChoiceIsApplied) {
    TVirtualControl& a = Add(kKindEdit);
    TVirtualControl& b = Add(kKindEdit);
    ApplyChildOrder(editor->Form(), *form, {&b.Entry, &a.Entry}, 0);
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"Edit2", "Edit1"}));
    ApplyChildOrder(editor->Form(), *form, {&b.Entry, &a.Entry}, 1);
    EXPECT_EQ(a.IntValue(kPropTabOrder), 2);
    EXPECT_EQ(b.IntValue(kPropTabOrder), 1);
}

TEST_F(VerbsTest, PropertyDialogsRunTheEditorsOnTheDefinition) {
    TVirtualControl& a = Add(kKindListBox);
    TVirtualControl& b = Add(kKindListBox);
    // The editors are shared by the whole process. They are put back at the end, both for other
    // tests and because the list editor set here refers to a local variable of this test.
    const TPropertyEditors saved = PropertyEditors();
    std::string given;
    // Receives the primary control's text and returns lines with a closing line break. The stored
    // value is expected without that last break.
    PropertyEditors().List = [&](const std::string& text) -> std::optional<std::string> {
        given = text;
        return std::string("north\r\nsouth\r\n");
    };
    // An empty result stands for a cancelled dialog.
    PropertyEditors().Colour = [](std::int32_t) -> std::optional<std::int32_t> { return std::nullopt; };
    a.SetValue(kPropItems, TVariant::OfText("east"));
    editor->SelectControls({&a, &b});
    verbs.Run(15, *editor);
    EXPECT_EQ(given, "east");
    EXPECT_EQ(a.Value(kPropItems).Text, "north\r\nsouth");
    EXPECT_EQ(b.Value(kPropItems).Text, "north\r\nsouth");
    const std::int32_t colour = b.IntValue(kPropColor);
    verbs.Run(32, *editor); // cancelled: nothing changes
    EXPECT_EQ(b.IntValue(kPropColor), colour);
    PropertyEditors() = saved;
}

TEST_F(VerbsTest, SelectingAControlOnAPageShowsThatPage) {
    TVirtualControl& pages = Add(kKindMultiPage);
    verbs.Run(0, *editor);
    TVirtualControl& first = *editor->Primary();
    verbs.Run(0, *editor);
    EXPECT_EQ(ActivePageOf(pages.Entry), 1);
    // Add also selects the button, and that selection is what brings the first page back to the
    // front.
    TVirtualControl& button = Add(kKindButton, &first);
    EXPECT_EQ(ActivePageOf(pages.Entry), 0);
    // A click on a tab of the selected page control shows that page; on an unselected one it
    // selects as any click.
    editor->Select(pages, true);
    // Tabs 50 wide and 24 high: x = 60 gives tab 1 and x = 10 gives tab 0, while a point from y =
    // 24 down gives -1, no tab.
    editor->TabAt = [](const TControlInfo&, TDesignPoint local) { return local.Y < 24 ? local.X / 50 : -1; };
    // With the control at the form's origin, the points clicked below are also its local points.
    pages.SetBounds({0, 0, 200, 100});
    editor->MouseDown({60, 10}, kDesignLeft, false, 100000);
    EXPECT_EQ(ActivePageOf(pages.Entry), 1);
    // A click that changes the page must not start moving or sizing the control.
    EXPECT_EQ(editor->Operation(), 0);
    editor->MouseDown({10, 10}, kDesignLeft | kDesignShift, false, 200000);
    EXPECT_EQ(ActivePageOf(pages.Entry), 0);
    editor->MouseUp({10, 10}, 0);
    editor->Select(button, true);
    editor->KeyDown(kVkEscape, 0); // the page
    editor->KeyDown(kVkTab, 0);    // the next control in the flat list: the button
    EXPECT_EQ(editor->Primary(), &button);
}

} // namespace
} // namespace kq::gui
