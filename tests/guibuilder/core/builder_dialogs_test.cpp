/*
 * Checks the logic behind the form builder's dialogs without opening a dialog. An order list takes
 * its entries from a form when it is made, lets them be moved, and changes the form or its tab
 * orders only on Confirm, partly through the callbacks of TOrderAccess. The list of form classes
 * works on a TFormInspector, which holds the registered forms, while forms outside it must be
 * freed by the test. The remaining tests are tables of inputs and expected results for single
 * functions.
 */
#include "guibuilder/core/design/builder_dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/forms/form_definition.h"
#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/instances/windowless_instances.h"
#include "kernel/base/lang_texts.h"

namespace kq::gui {
namespace {

// Length counts characters of UTF-8, not bytes: eight times the two-byte \xC3\xA4 makes 16 bytes
// and passes, while four times makes 8 bytes and fails. The plain cases lie on both sides of each
// limit: 7 and 8, 255 and 256.
TEST(PasswordRule, TakesEightToTwoHundredFiftyFiveCharacters) {
    const struct {
        std::string Text;
        bool Accepted;
    } cases[] = {
        {std::string(7, 'x'), false},   {std::string(8, 'x'), true},  {std::string(255, 'x'), true},
        {std::string(256, 'x'), false}, {"", false},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", false}, // four characters in eight bytes
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PasswordAcceptable(c.Text), c.Accepted) << c.Text.size();
}

// A form holding a label and three buttons, whose design-time tab orders the test keeps.
class OrderListTest : public ::testing::Test {
protected:
    OrderListTest() : Form(NewFormDefinition()) {
        for (const auto& [name, kind] : {std::pair<const char*, int>{"Caption", kKindLabel}, {"First", kKindButton},
                                         {"Second", kKindButton}, {"Third", kKindButton}}) {
            TControlInfo* child = NewControlDefinition(*Vocabulary().Kind(kind));
            child->Name = name;
            // Putting the child under Form also adds it to Form's children, so the order of this
            // loop is the order ChildNames gives at first.
            SetEntryParent(child, Form);
        }
        // A child without an entry in TabOrders gets -1, which keeps it out of the tab order list.
        // The lookup uses find because operator[] would insert an entry, and one test expects the
        // map to stay empty.
        Access.TabOrder = [this](const TControlInfo& child) {
            const auto found = TabOrders.find(child.Name);
            return found == TabOrders.end() ? -1 : found->second;
        };
        Access.SetTabOrder = [this](TControlInfo& child, int order) { TabOrders[child.Name] = order; };
        Access.ApplyChildOrder = [this](TControlInfo&) { ++Applied; };
    }
    ~OrderListTest() override { FreeFormInfo(Form); }

    static std::vector<std::string> Texts(const TOrderList& list) {
        std::vector<std::string> texts;
        for (const TOrderEntry& entry : list.Entries()) texts.push_back(entry.Text);
        return texts;
    }
    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        // The children are stored as untyped pointers; the cast is right because the constructor
        // adds nothing but controls.
        for (void* child : Form->Children.Items) names.push_back(static_cast<TControlInfo*>(child)->Name);
        return names;
    }

    TFormInfo* Form;
    TOrderAccess Access;
    std::map<std::string, int> TabOrders;
    // Counts the calls of ApplyChildOrder, which tell a rewritten child list from mere changes of
    // tab order.
    int Applied = 0;
};

TEST_F(OrderListTest, TabOrderListsTabStopsInTheirOrderAndNumbersThemFromZero) {
    TabOrders = {{"Caption", 0}, {"First", 3}, {"Second", 1}, {"Third", 1}};
    TOrderList list(*Form, kTabOrder, Access);
    // The label has no tab stop; Third loses slot 1 to Second, which came first.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Second", "First"}));
    // Confirm numbers the listed children by position, which closes gaps: Second goes from 1 to 0
    // and First from 3 to 1.
    list.Confirm();
    EXPECT_EQ(TabOrders["Second"], 0);
    EXPECT_EQ(TabOrders["First"], 1);
    // New tab orders go out through SetTabOrder; the child list stays as it is, so it is not
    // applied.
    EXPECT_EQ(Applied, 0);
}

TEST_F(OrderListTest, CreationOrderRewritesTheChildrenAndHasThemApplied) {
    TOrderList list(*Form, kCreationOrder, Access);
    EXPECT_EQ(Texts(list), ChildNames());
    // Both moves return the row where the entry ends up, which at either end of the list is the
    // row it came from.
    EXPECT_EQ(list.MoveUp(0), 0) << "nothing above the top";
    EXPECT_EQ(list.MoveDown(3), 3) << "nothing below the bottom";
    // Third moves above Second, giving Caption, First, Third, Second; then Caption moves below
    // First, giving First, Caption, Third, Second. That is the order Confirm writes below.
    EXPECT_EQ(list.MoveUp(3), 2);
    EXPECT_EQ(list.MoveDown(0), 1);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"Caption", "First", "Second", "Third"})) << "not before OK";
    list.Confirm();
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"First", "Caption", "Third", "Second"}));
    EXPECT_EQ(Applied, 1);
}

TEST_F(OrderListTest, WithoutTabStopChildrenOnlyThePlaceholderShowsAndNothingChanges) {
    TabOrders.clear(); // no design-time controls: no tab-stop child takes part
    TOrderList list(*Form, kTabOrder, Access);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].Text, GetLangText(7706));
    // The placeholder has no child behind it and is left out of ChildCount, so Confirm finds
    // nothing to number.
    EXPECT_EQ(list.Entries()[0].Child, nullptr);
    EXPECT_EQ(list.ChildCount(), 0);
    list.Confirm();
    EXPECT_TRUE(TabOrders.empty());
    EXPECT_EQ(Applied, 0);
}

TEST(OrderCaptions, FollowTheMode) {
    EXPECT_EQ(OrderCaptionsOf(kCreationOrder).Caption, "Creation order");
    EXPECT_EQ(OrderCaptionsOf(kCreationOrder).Label, "&Creation order:");
    EXPECT_EQ(OrderCaptionsOf(kTabOrder).Caption, "Tab order");
    EXPECT_EQ(OrderCaptionsOf(kTabOrder).Label, "&Controls in tab order:");
    EXPECT_EQ(OrderCaptionsOf(kPageOrder).Caption, "Page order");
    EXPECT_EQ(OrderCaptionsOf(kPageOrder).Label, "&Pages in page order:");
}

TEST(FormInformation, ShowsDesignerRegistrationSourceAndInstances) {
    // Only the address is used: a Designer that is not null counts as an open design window.
    int designer = 0;
    const struct {
        std::uint16_t Flags;
        bool Open;
        std::string File;
        TFormInformation Expected;
    } cases[] = {
        {kFormRegistered, true, "/models/a.gui", {true, true, true, "/models/a.gui", true, {"A1"}}},
        {kFormProtected, false, "", {false, false, false, GetLangText(7310), false, {"A1"}}},
        {kFormProtected | kFormUnlocked, true, "", {true, true, false, GetLangText(7310), false, {"A1"}}},
    };
    // Protection alone disables opening, and the unlocked flag beside it enables opening again.
    // Without a file name, Source shows a catalogue text instead and its control is disabled.
    for (const auto& c : cases) {
        TFormInfo form;
        form.Flags = c.Flags;
        form.FileName = c.File;
        form.Designer = c.Open ? &designer : nullptr;
        const TFormInformation info = InformationOf(form, {"A1"});
        EXPECT_EQ(info.OpenInDesigner, c.Expected.OpenInDesigner) << c.Flags;
        EXPECT_EQ(info.OpenEnabled, c.Expected.OpenEnabled) << c.Flags;
        EXPECT_EQ(info.Registered, c.Expected.Registered) << c.Flags;
        EXPECT_EQ(info.Source, c.Expected.Source) << c.Flags;
        EXPECT_EQ(info.SourceEnabled, c.Expected.SourceEnabled) << c.Flags;
        EXPECT_EQ(info.Instances, c.Expected.Instances);
    }
}

class AllEditFormsTest : public ::testing::Test {
protected:
    AllEditFormsTest() : Inspector(std::make_unique<TWindowlessInstanceFactory>()) {}

    // The inspector holds the form from here on. A test may free it with FreeFormInfo only after
    // it has been unregistered, or the inspector would keep a pointer to freed memory.
    TFormInfo* Registered(const std::string& name) {
        TFormInfo* form = NewFormDefinition();
        form->Name = name;
        Inspector.RegisterFormClass(form);
        return form;
    }

    TFormInspector Inspector;
};

TEST_F(AllEditFormsTest, WithoutFormClassesOnlyThePlaceholderShows) {
    TAllEditFormsList list({});
    list.Refresh();
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].Text, "<" + GetLangText(6914) + " EditForm" + GetLangText(6915) + ">");
    // Row 0 exists but stands for no form, so all its actions are off. Its delete caption is the
    // one an unregistered form gets.
    EXPECT_FALSE(list.DeleteEnabled());
    EXPECT_FALSE(list.EditEnabled(0));
    EXPECT_FALSE(list.InfoEnabled(0));
    EXPECT_EQ(list.DeleteCaption(0), GetLangText(6912));
    list.DeleteOrRegister(0, Inspector); // a click on the placeholder does nothing
    EXPECT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(AllEditFormsCaption(), "All EditForm" + GetLangText(6915) + "...");
    EXPECT_EQ(AllEditFormsLabel("&List of "), "&List of EditForm" + GetLangText(6915) + ":");
}

TEST_F(AllEditFormsTest, UnregisteringAndRegisteringAgain) {
    int designWindow = 0;
    TFormInfo* open = Registered("Orders");
    open->Designer = &designWindow;
    Registered("Customers");
    TFormInfo* unregisteredOpen = NewFormDefinition();
    unregisteredOpen->Name = "Draft";
    unregisteredOpen->Designer = &designWindow;

    // Orders is both registered and open, yet gives one entry; Draft comes from the open forms
    // alone and gets the star of an unregistered form. That makes three entries, sorted by name.
    TAllEditFormsList list(AllFormClassEntries(Inspector.FormClasses, {open, unregisteredOpen}));
    list.Refresh();
    ASSERT_EQ(list.KeptCount(), 3);
    EXPECT_EQ(list.Entries()[0].Text, "Customers");
    EXPECT_EQ(list.Entries()[1].Text, "Draft*");
    EXPECT_EQ(list.Entries()[2].Text, "Orders");
    EXPECT_EQ(list.DeleteCaption(0), GetLangText(6910));
    EXPECT_EQ(list.DeleteCaption(1), GetLangText(6912));

    list.DeleteOrRegister(0, Inspector); // registered, no design window: gone, and freed
    EXPECT_EQ(list.KeptCount(), 2);
    EXPECT_EQ(Inspector.FindFormClass("Customers"), nullptr);

    // Customers has left the list, so Draft is now row 0 and Orders row 1.
    list.DeleteOrRegister(1, Inspector); // registered with a design window: marked
    EXPECT_EQ(list.Entries()[1].Text, "Orders*");
    // Orders loses its registration but is not freed, as its design window is still open; the test
    // can go on reading it.
    EXPECT_EQ(open->Flags & kFormRegistered, 0);

    list.DeleteOrRegister(0, Inspector); // not registered: registered again
    EXPECT_EQ(list.Entries()[0].Text, "Draft");
    EXPECT_EQ(Inspector.FindFormClass("Draft"), unregisteredOpen);
    EXPECT_EQ(list.DeleteCaption(0), GetLangText(6910));

    // Draft was registered again above, so it must leave the inspector before it is freed. Orders
    // was already unregistered through the list.
    Inspector.UnregisterFormClass(unregisteredOpen);
    for (TFormInfo* form : {open, unregisteredOpen}) FreeFormInfo(form);
}

// The list is sorted as a sorted list box sorts, without regard to case.
TEST_F(AllEditFormsTest, TheListIsInTheOrderOfTheNamesWhateverTheirCase) {
    for (const char* name : {"beta", "Gamma", "Alpha"})
        Registered(name);
    TFormInfo* draft = NewFormDefinition();
    draft->Name = "delta";
    int designWindow = 0;
    draft->Designer = &designWindow;
    std::vector<std::string> texts;
    for (const TFormListEntry& entry : AllFormClassEntries(Inspector.FormClasses, {draft}))
        texts.push_back(entry.Text);
    // A comparison by bytes would put capitals first and give Alpha, Gamma, beta, delta*.
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "beta", "delta*", "Gamma"}));
    // The draft was never registered, so no inspector holds it and the test frees it.
    FreeFormInfo(draft);
}

TEST(EventCodeEditor, RepaintsOnlyWhenTheCodeAppearsOrDisappears) {
    const struct {
        const char* Old;
        const char* New;
        bool Changed;
    } cases[] = {{"a", "b", false}, {"a", "", true}, {"", "x := 1", true}, {"", "", false}};
    // Only whether there is code counts, not what it says: "a" to "b" changes nothing, while "a"
    // to an empty text does.
    for (const auto& c : cases) EXPECT_EQ(EventCodeChanged(c.Old, c.New), c.Changed) << c.Old << "->" << c.New;
    EXPECT_EQ(EventCodeCaption("Click"), GetLangText(7103) + " - OnClick");
}

TEST(ListEditorCounter, CountsTheMemoLines) {
    const struct {
        const char* Text;
        int Lines;
    } cases[] = {{"", 0}, {"a", 1}, {"a\r\nb", 2}, {"a\n", 1}, {"a\n\nb", 3}, {"\n", 1}, {"a\rb\r", 2}};
    // A line break ends a line, and text after the last break counts as one more: "a\n" is one
    // line, "a\n\nb" three. A CR LF pair is one break, and a lone CR is a break too, so "a\rb\r"
    // gives two.
    for (const auto& c : cases) EXPECT_EQ(MemoLineCount(c.Text), c.Lines) << c.Text;
    // One line has a text of its own without a number; other counts, zero included, put the number
    // before the plural text.
    EXPECT_EQ(LineCountText(1), GetLangText(7404));
    EXPECT_EQ(LineCountText(0), "0 " + GetLangText(7405));
    EXPECT_EQ(LineCountText(12), "12 " + GetLangText(7405));
}

} // namespace
} // namespace kq::gui
