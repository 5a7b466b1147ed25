#include "kernel/documents/atom_editor_pages.h"

#include <gtest/gtest.h>

#include "kernel/atoms/atom_channels.h"
#include "kernel/base/lang_texts.h"
#include "kernel/atoms/matrix.h"
#include "kernel/atoms/model_changes.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq {
namespace {

class AtomEditorPagesTest : public ModelTreeScriptTest {
protected:
    TAtomPages Load(const TAtom* atom) {
        TAtomPages pages;
        LoadAtomPages(*atom, Sim->Time, pages);
        return pages;
    }
    void Apply(TAtom* atom, TAtomPages& pages) { ApplyAtomPages(*Sim, interpreter, *atom, pages); }
};

TEST_F(AtomEditorPagesTest, EditsReachTheAtomAndScriptsReadThemBack) {
    EXPECT_EQ(Run("AtomByName([Buffer], Main)").Number, 0) << "an answer kept before the rename";
    TAtomPages pages = Load(Queue);
    pages.Name = "Buffer";
    pages.Slots[8].Lines = "SetAtt(1, 42, c)"; // OnUser
    pages.Slots[8].Modified = true;
    pages.SetAttributeCount(1);
    pages.Attributes[0] = {"Capacity", "7", "", ""};
    ASSERT_TRUE(pages.SetTableSize("2", "3"));
    pages.EditCell(1, 2, "12.5");
    pages.ChannelsIn = TAtomPages::ChannelCountText("2");
    pages.ChannelsOut = TAtomPages::ChannelCountText("300");
    pages.Layer = 4;
    Apply(Queue, pages);

    const std::string atom = Ref(Queue);
    EXPECT_EQ(Run("Name(" + atom + ")").Text, "Buffer");
    EXPECT_EQ(Run("AtomByName([Buffer], Main)").Number, AtomHandle(Queue));
    EXPECT_EQ(Run("Att([Capacity], " + atom + ")").Number, 7);
    EXPECT_EQ(Run("Cell(1, 2, " + atom + ")").Number, 12.5);
    EXPECT_EQ(Run("nRows(" + atom + ")").Number, 2);
    EXPECT_EQ(Run("NrIC(" + atom + ")").Number, 2);
    EXPECT_EQ(Run("NrOC(" + atom + ")").Number, 0) << "a count beyond 255 becomes 0";
    EXPECT_EQ(Run("GetLayer(" + atom + ")").Number, 4);
    EXPECT_EQ(Queue->Trigger(9).Text, "SetAtt(1, 42, c)");
    EXPECT_NE(Queue->Trigger(9).Code, nullptr);
}

TEST_F(AtomEditorPagesTest, AttributeValuesChooseTheirKind) {
    TAtom* instance = Sim->CreateAtom(Queue, Model, "Instance", false, {}, false, nullptr, false);
    const struct {
        const char* Value;
        bool Inherited, IsNumber, Expression;
        const char* Shown;
    } cases[] = {
        {"3.5", false, true, false, "3.5"},
        {"=Time", false, false, true, "=Time"},
        {"red", false, false, false, "red"},
        {"", true, true, false, ""},
    };
    TAtomPages pages = Load(instance);
    pages.SetAttributeCount(4);
    for (std::size_t i = 0; i < 4; ++i)
        pages.Attributes[i] = {"a" + std::to_string(i), cases[i].Value, "", ""};
    Apply(instance, pages);
    const TAtomPages shown = Load(instance);
    for (std::size_t i = 0; i < 4; ++i) {
        const TAttribute& attribute = *instance->Attributes[i];
        EXPECT_EQ(attribute.Inherited, cases[i].Inherited) << cases[i].Value;
        EXPECT_EQ(attribute.IsNumber, cases[i].IsNumber) << cases[i].Value;
        EXPECT_EQ(attribute.Expr.Code != nullptr, cases[i].Expression) << cases[i].Value;
        EXPECT_EQ(shown.Attributes[i].Value, cases[i].Shown) << cases[i].Value;
    }
    // The mother has no attributes: there is nothing to inherit from.
    EXPECT_EQ(shown.Attributes[3].InheritedMark, "x");
    // Without a mother an empty value is the number 0.
    TAtomPages own = Load(Source);
    own.SetAttributeCount(1);
    own.Attributes[0] = {"n", "", "", ""};
    Apply(Source, own);
    EXPECT_FALSE(Source->Attributes[0]->Inherited);
    EXPECT_EQ(Source->Attributes[0]->Value, 0);
}

TEST_F(AtomEditorPagesTest, BrowsingKeepsTableTextsAndOnlyEditedCellsAreWritten) {
    Sim->Handler.SetTableSize(*Sink, 1, 2);
    Sink->Table->SetCell(1, 1, "007");
    Sink->Table->SetCell(2, 1, "x");
    ASSERT_FALSE(Sink->Table->GetCell(1, 1).empty());
    const std::string before = Sink->Table->GetCell(1, 1);
    TAtomPages pages = Load(Sink);
    pages.EditCell(1, 2, "8");
    Apply(Sink, pages);
    EXPECT_EQ(Sink->Table->GetCell(1, 1), before);
    EXPECT_EQ(Run("Cell(1, 2, " + Ref(Sink) + ")").Number, 8);
    // Zero columns free the table.
    ASSERT_TRUE(pages.SetTableSize("1", "0"));
    Apply(Sink, pages);
    EXPECT_EQ(Sink->Table, nullptr);
    EXPECT_FALSE(pages.SetTableSize("x", "2"));
}

// The Table page's size fields hold a table to the cells the option Table Cells allows, as a script's
// SetTable is held: a larger size typed is refused with its message and the page keeps its table.
TEST_F(AtomEditorPagesTest, ATableSizeBeyondTheTableCellsIsRefused) {
    TAtomPages pages = Load(Sink);
    ASSERT_TRUE(pages.SetTableSize("2", "3"));
    TakeErrors();
    for (const auto& [rows, cols] : {std::pair{"100000", "100000"}, std::pair{"16777216", "1"}}) {
        EXPECT_FALSE(pages.SetTableSize(rows, cols)) << rows << " x " << cols;
        EXPECT_EQ(pages.TableRows, 2);
        EXPECT_EQ(pages.TableCols, 3);
        EXPECT_EQ(pages.Cells.size(), 3u);
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(LangTextWith(3782, {rows, cols, "16777216"}), 0), 0u) << errors[0];
    }
}

TEST_F(AtomEditorPagesTest, AModifiedMarkBelongsToItsAtom) {
    interpreter.CompileExpression("1", P2, P2->EditTrigger(9));
    TAtomPages pages = Load(P1);
    pages.Slots[8].Lines = "2";
    pages.Slots[8].Modified = true;
    Apply(P1, pages);
    const PScriptNode code = P2->Trigger(9).Code;
    LoadAtomPages(*P2, Sim->Time, pages);
    Apply(P2, pages);
    EXPECT_EQ(P2->Trigger(9).Code, code) << "P2's code was compiled again from P1's mark";
    EXPECT_EQ(P2->Trigger(9).Text, "1");
}

TEST_F(AtomEditorPagesTest, DrawFlagBitNineAndAnInvalidVersionAreKept) {
    Source->DrawFlags = 512 | 1;
    Source->Version = 3;
    TAtomPages pages = Load(Source);
    pages.DrawFlags = 4;
    pages.Version = "abc";
    Apply(Source, pages);
    EXPECT_EQ(Source->DrawFlags, 512u | 4u);
    EXPECT_EQ(Source->Version, 3);
    pages.Version = "4.5";
    Apply(Source, pages);
    EXPECT_EQ(Source->Version, 4.5);
}

// A tree icon that a script named as a text stays a file name while the modeller leaves its source
// as it was; a source typed anew is read as the editor reads it, a file name or script.
TEST_F(AtomEditorPagesTest, ATreeIconGivenAsATextStaysOneUntilAnotherIsTyped) {
    Run("SetTreeIcon([icons/none.bmp], " + Ref(Queue) + ")");
    TAtomPages pages = Load(Queue);
    EXPECT_EQ(pages.TreeIconSource, "icons/none.bmp");
    Apply(Queue, pages);
    EXPECT_TRUE(Queue->Rare().TreeIconIsText);
    pages.TreeIconSource = "PDir([icons/other.bmp])";
    Apply(Queue, pages);
    EXPECT_EQ(Queue->Rare().TreeIconSource, "PDir([icons/other.bmp])");
    EXPECT_FALSE(Queue->Rare().TreeIconIsText);
}

TEST_F(AtomEditorPagesTest, SpatialAndChannelPagesRoundTrip) {
    SetChannelCount(*Sink, 1, 1);
    Sink->Channels[0].InName = "in";
    TAtomPages pages = Load(Sink);
    ASSERT_EQ(pages.Inputs.size(), 1u);
    EXPECT_EQ(pages.Inputs[0].Category, "General");
    pages.Inputs[0] = {"Money", "cash"};
    pages.Dimensions[0] = {"1", "2", "3"};
    pages.Rotations[0] = {"90", "0"};
    Apply(Sink, pages);
    EXPECT_EQ(Sink->Channels[0].InName, "cash");
    EXPECT_EQ(Sink->Channels[0].InStyle, 3);
    const TAtomPages shown = Load(Sink);
    EXPECT_EQ(shown.Dimensions[0], (std::array<std::string, 3>{"1", "2", "3"}));
    EXPECT_EQ(shown.Rotations[0][0], "90");
}

// A script may give an atom more channels, and wider ranges, than the count fields take when typed
// (0 to 255): pages that show them write them back unchanged, links and all. The range fields take
// any whole number a range holds.
TEST_F(AtomEditorPagesTest, ChannelCountsAndRangesBeyondWhatIsTypedSurviveAnApply) {
    SetChannelCount(*Source, 0, 1);
    SetChannelCount(*Sink, 300, 1);
    ConnectChannels(Source, 1, Sink, 300);
    SetChannelRanges(*Sink, 0, 1000, 0, 1);
    TAtomPages pages = Load(Sink);
    Apply(Sink, pages);
    EXPECT_EQ(Sink->InputChannels, 300);
    EXPECT_EQ(InputAtom(Sink, 300), Source);
    EXPECT_EQ(Sink->MaxInputs, 1000);
    const struct {
        const char* Typed;
        int Max;
    } ranges[] = {{"700", 700}, {"70000", 65535}, {"x", 300}, {"-4", 300}};
    for (const auto& c : ranges) {
        pages.InMax = c.Typed;
        Apply(Sink, pages);
        EXPECT_EQ(Sink->MaxInputs, c.Max) << c.Typed << " (never below the count)";
    }
}

// Browsing applies the pages of every atom left: only pages that differ from the atom change the
// model; a slot marked modified whose text is the atom's own does not.
TEST_F(AtomEditorPagesTest, OnlyPagesThatDifferFromTheAtomChangeTheModel) {
    TAtomPages pages = Load(Queue);
    pages.Slots[8].Modified = true;
    MarkModelUnchanged();
    Apply(Queue, pages);
    EXPECT_FALSE(ModelChangedSinceMark());

    pages.Info = "a note";
    Apply(Queue, pages);
    EXPECT_TRUE(ModelChangedSinceMark());
}

// The Information page shows the lines of the atom's Info and writes every line typed followed by
// CR; an Info the modeller left as it was keeps its characters and changes nothing of the model.
TEST_F(AtomEditorPagesTest, TheInformationTextEndsEachLineWithCR) {
    const struct {
        const char* Typed;
        const char* Info;
    } typed[] = {{"line1\nline2", "line1\rline2\r"}, {"line1\nline2\n", "line1\rline2\r\r"}, {"", ""}};
    for (const auto& c : typed) {
        TAtomPages pages = Load(Queue);
        pages.Info = c.Typed;
        Apply(Queue, pages);
        EXPECT_EQ(Queue->Rare().Info, c.Info) << c.Typed;
        EXPECT_EQ(Load(Queue).Info, c.Typed);
    }
    const struct {
        const char* Info;
        const char* Shown;
    } kept[] = {{"a\rb\r", "a\nb"}, {"a\r\nb\r\n", "a\nb"}, {"a\nb", "a\nb"}, {"a", "a"}, {"a\r\r", "a\n"}};
    for (const auto& c : kept) {
        SetRareText(*Queue, &TAtomRare::Info, c.Info);
        TAtomPages pages = Load(Queue);
        EXPECT_EQ(pages.Info, c.Shown) << c.Shown;
        MarkModelUnchanged();
        Apply(Queue, pages);
        EXPECT_EQ(Queue->Rare().Info, c.Info);
        EXPECT_FALSE(ModelChangedSinceMark()) << c.Shown;
    }
}

} // namespace
} // namespace kq
