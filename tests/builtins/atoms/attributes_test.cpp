/*
 * Runs scripts that read and write an atom's numbered attributes, its labels, and its name,
 * colour, icon, draw flags and locks. The fixture gives Queue one attribute of each kind and makes
 * Child, which has Queue as its mother and inherits from it. Most tests pass a list of cases to
 * Check, which runs them in order on the same atoms, so a later case often reads what an earlier
 * one wrote and the order must be kept. Direct looks at the atoms' fields confirm what scripts
 * alone would not show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq {
namespace {

// Number and Text are separate results and both are compared: a text answer comes with number 0,
// while TextAtt on a number attribute gives both, 2.5 and "2.5".
struct ScriptCase {
    std::string Script;
    long double Number;
    std::string Text;
    std::vector<std::string> Errors;
};

// One report serves both refusals, that of ":" in a name and that of ".>" in a value. Both marks
// are part of the label record's own format, as in ">colour:red.".
const std::string kRefusedLabel = "The character combination \".>\" is not allowed in Dynamic Database "
                                  "fieldnames or values, \":\" is not allowed in fieldnames";

// Queue has the attributes speed (number 2.5), kind (text "box") and twice (expression "*(2, 21)").
// P1 was created from Queue as its mother; its attribute 1 is inherited.
class AttributesBuiltinsTest : public ModelTreeScriptTest {
protected:
    void SetUp() override {
        ModelTreeScriptTest::SetUp();
        // Child lies in Sink but has Queue as its mother, so where it is placed and where it
        // inherits from are different atoms.
        Child = Sim->CreateAtom(Queue, Sink, "Child", false, {}, false, nullptr, false);
        Handler().SetAttributeCount(*Queue, 3, "");
        Attribute(Queue, 1).Name = "speed";
        Attribute(Queue, 1).Value = 2.5;
        Attribute(Queue, 2).Name = "kind";
        Attribute(Queue, 2).IsNumber = false;
        // With IsNumber off, the value sits in Expr.Text. Plain text is just assigned there;
        // attribute 3 below is compiled instead, and that makes it an expression which is run on
        // reading.
        Attribute(Queue, 2).Expr.Text = "box";
        Attribute(Queue, 3).Name = "twice";
        Attribute(Queue, 3).IsNumber = false;
        interpreter.CompileExpression("*(2, 21)", Queue, Attribute(Queue, 3).Expr);
        Handler().SetAttributeCount(*Child, 3, "");
        // The attribute is marked as inherited but also holds a 7 of its own. Reading it must give
        // Queue's 2.5, so a 7 in a result would mean the mark was ignored.
        Attribute(Child, 1).Inherited = true;
        Attribute(Child, 1).Value = 7;
        Handler().CurrentAtom = Queue;
    }

    static TAttribute& Attribute(TAtom* atom, int n) {
        // Scripts count attributes from 1 and the vector from 0, so n = 1 is element 0. The caller
        // must keep n between 1 and the attribute count, as nothing is checked here.
        return *atom->Attributes[static_cast<std::size_t>(n - 1)];
    }

    // Runs the cases one after another without restoring the atoms or a in between, and takes the
    // errors after each so that they belong to the right script.
    void Check(const std::vector<ScriptCase>& cases) {
        for (const ScriptCase& c : cases) {
            const TScriptResult result = Run(c.Script);
            EXPECT_EQ(result.Number, c.Number) << c.Script;
            EXPECT_EQ(result.Text, c.Text) << c.Script;
            EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
        }
    }

    TAtom* Child = nullptr;
};

// Attribute 3 reads as 42 because its expression 2 * 21 is run, while TextAtt and DocAtt show its
// source. A third parameter of 1 limits TextAtt to text, so the number attribute gives nothing.
// AttInfo answers 0 for a number, 1 for text, 2 for an expression, 3 for an inherited attribute
// and -1 if there is none. A missing attribute is silent; for Att, a missing atom is reported.
TEST_F(AttributesBuiltinsTest, ReadingAttributesByNumberAndName) {
    const std::string child = Ref(Child);
    Check({
        {"Att(1, c)", 2.5L, "", {}},
        {"Att([SPEED], c)", 2.5L, "", {}},
        {"Att([kind], c)", 0, "box", {}},
        {"Att(3, c)", 42, "", {}},
        {"Att(4, c)", 0, "", {}},
        {"Att([none], c)", 0, "", {}},
        {"Att(1, " + child + ")", 2.5L, "", {}}, // inherited: the mother's value
        {"Att(2, " + child + ")", 0, "", {}},    // its own number attribute
        {"TextAtt(1, c)", 2.5L, "2.5", {}},
        {"TextAtt(1, c, 1)", 0, "", {}},
        {"TextAtt(1, c, 0)", 2.5L, "2.5", {}},
        {"TextAtt(2, c, 1)", 0, "box", {}},
        {"TextAtt(3, c)", 0, "*(2, 21)", {}},
        {"DocAtt(3, c)", 0, "*(2, 21)", {}},
        {"DocAtt(1, " + child + ")", 2.5L, "2.5", {}},
        {"AttInfo(1, c)", 0, "", {}},
        {"AttInfo(2, c)", 1, "", {}},
        {"AttInfo(3, c)", 2, "", {}},
        {"AttInfo(1, " + child + ")", 3, "", {}},
        {"AttInfo(9, c)", -1, "", {}},
        {"AttInfo(1, BaseClass)", -1, "", {GetLangText(3531) + " AttInfo(1,BaseClass)"}},
        {"NrOfAttributes(c)", 3, "", {}},
        {"AttributeName(2, c)", 0, "kind", {}},
        {"AttributeName(4, c)", 0, "", {}},
        {"Do(Sets(c), r(2))", 2, "", {}},                  // Queue has no mother
        {"Do(First(" + Ref(Sink) + "), r(2))", 5, "", {}}, // Child: 2 + the mother's 3
        {"Att(1, BaseClass)", 0, "", {GetLangText(3531) + " Att(1,BaseClass)"}},
    });
}

// A write through Child must stay in Child: its attribute 1 becomes 5 while Queue's stays 2.5. A
// write also sets the kind, so a number written over Queue's text attribute turns it into a number
// attribute. Writing to attribute 9, past the count, is ignored without a report.
TEST_F(AttributesBuiltinsTest, WritingAnInheritedAttributeMakesItTheAtomsOwn) {
    const std::string child = Ref(Child);
    Check({
        {"SetAtt(1, 5, " + child + ")", 0, "", {}},
        {"Att(1, " + child + ")", 5, "", {}},
        {"Att(1, c)", 2.5L, "", {}},
        {"SetTextAtt(2, [crate], " + child + ")", 0, "", {}},
        {"Att(2, " + child + ")", 0, "crate", {}},
        {"AttInfo(2, " + child + ")", 1, "", {}},
        {"SetExprAtt(3, [+(Att(1, " + child + "), 1)], " + child + ")", 0, "", {}},
        {"Att(3, " + child + ")", 6, "", {}}, // its own attribute 1, now 5
        {"SetAtt(2, 8, c)", 0, "", {}},
        {"AttInfo(2, c)", 0, "", {}},
        {"Att(2, c)", 8, "", {}},
        {"SetAtt(9, 8, c)", 0, "", {}},
    });
    // The value alone could be right by chance, so the mark itself is checked, and then that
    // Queue's expression was not overwritten by the one given to Child.
    EXPECT_FALSE(Attribute(Child, 1).Inherited);
    EXPECT_EQ(Attribute(Queue, 3).Expr.Text, "*(2, 21)");
}

// Queue starts with 3 attributes, and CreateAttributes adds 2 with the same name, giving 5.
// Lowering the count to 2 keeps the first ones with their values, and -1 counts as 0. Raising it
// again gives fresh attributes, so attribute 2 reads 0 rather than its former text.
TEST_F(AttributesBuiltinsTest, AttributeCountsAndNames) {
    Check({
        {"CreateAttributes(2, [p], c)", 0, "", {}},
        {"NrOfAttributes(c)", 5, "", {}},
        {"AttributeName(4, c)", 0, "p", {}},
        {"AttributeName(5, c)", 0, "p", {}},
        {"SetAttributeName(5, [q], c)", 0, "", {}},
        {"Att([q], c)", 0, "", {}},
        {"SetAttributeName(6, [r], c)", 0, "", {}},
        {"SetAttributes(2, c)", 0, "", {}},
        {"NrOfAttributes(c)", 2, "", {}},
        {"Att(1, c)", 2.5L, "", {}},
        {"SetAttributes(-1, c)", 0, "", {}},
        {"NrOfAttributes(c)", 0, "", {}},
        {"SetAttributes(2, c)", 0, "", {}},
        {"Att(2, c)", 0, "", {}}, // new attributes hold 0
        {"CleanAttributes(c)", 1, "", {}},
        {"NrOfAttributes(c)", 0, "", {}},
        {"CleanAttributes(BaseClass)", 0, "", {GetLangText(3531) + " CleanAttributes(BaseClass)"}},
    });
}

TEST_F(AttributesBuiltinsTest, AnExpressionMayRemoveItsOwnAttribute) {
    // Reading attribute 3 runs an expression that removes all of Queue's attributes, including the
    // one being read. The evaluation must still finish and give 7, so it cannot depend on the
    // attribute staying alive.
    Run("SetExprAtt(3, [Do(CleanAttributes(c), 7)], c)");
    Check({{"Att(3, c)", 7, "", {}}, {"NrOfAttributes(c)", 0, "", {}}});
}

TEST_F(AttributesBuiltinsTest, SetAndAssignmentWriteAttributes) {
    Run("Set(Att(1, c), 9)");
    Run("Att([kind], c) := [plank]");
    Check({{"Att(1, c)", 9, "", {}}, {"Att(2, c)", 0, "plank", {}}});
    // Inc reads and writes through the same call: the 9 set above becomes 11.
    Run("Inc(Att(1, c), 2)");
    Check({{"Att(1, c)", 11, "", {}}});
}

// A new label goes to the front of the record, so weight, set second, has index 1 and colour index
// 2. Names match whatever their case. Storing 0 removes a label or leaves an absent one absent,
// and a refused write leaves the record as it was.
TEST_F(AttributesBuiltinsTest, LabelsAreSetReadCountedAndCleaned) {
    const std::string q = Ref(Queue);
    Check({
        {"SetLabel([Colour], [red], c)", 0, "", {}},
        {"sDdb([weight], 12, c)", 0, "", {}},
        {"Label([colour], c)", 0, "red", {}},
        {"Ddb([WEIGHT], c)", 12, "", {}},
        {"Label([weight], c, 2)", 0, "12", {}},
        {"DdbRec(c)", 0, ">weight:12.>colour:red.", {}},
        {"CountLabels(c)", 2, "", {}},
        {"DdbNotEmptyCount(c)", 2, "", {}},
        {"LabelNameByIndex(2, c)", 0, "colour", {}},
        {"DdbNotEmptyName(1, c)", 0, "weight", {}},
        {"SetLabel([a], 0, c)", 0, "", {}}, // an absent label stays absent
        {"CountLabels(c)", 2, "", {}},
        {"SetLabel([weight], 0, c)", 0, "", {}}, // removes it
        {"Label([weight], c)", 0, "", {}},
        {"SetLabel([a:b], 1, c)", 0, "", {kRefusedLabel}},
        {"SetLabel([a], [x.>y], c)", 0, "", {kRefusedLabel}},
        {"DdbRec(c)", 0, ">colour:red.", {}},
        {"CleanLabels(c)", 1, "", {}},
        {"CountLabels(" + q + ")", 0, "", {}},
        {"CleanLabels(BaseClass)", 0, "", {GetLangText(3531) + " CleanLabels(BaseClass)"}},
    });
    Run("Set(Label([size], c), 3)");
    Run("Ddb([name], c) := [box]");
    Check({{"DdbRec(c)", 0, ">name:box.>size:3.", {}}});
    // Writes the record as one text. Label then reads it by name, finding A through [a] and its 1
    // as a number.
    Run("Set(DdbRec(c), [>A:1.])");
    Check({{"Label([a], c)", 1, "", {}}});
}

TEST_F(AttributesBuiltinsTest, NameInformationNumberIconAndColour) {
    Queue->EditRare().Info = "holds products";
    // Red counts by 1, green by 256 and blue by 65536, each scaled to 255 and cut off: 0.5 gives
    // 127.5 and so 127, which makes the expected number 255 + 256 * 127.
    Queue->Color = {1, 0.5f, 0};
    Check({
        {"Name(c)", 0, "Queue", {}},
        {"Info(c)", 0, "holds products", {}},
        {"AtomID(c)", static_cast<long double>(Queue->ID), "", {}},
        {"Icon(c)", 1, "", {}},
        {"Color(c)", 255 + 256 * 127, "", {}},
        {"Name(BaseClass)", 0, "", {GetLangText(3531) + " Name(BaseClass)"}},
    });
    Run("Set(Name(c), [Buffer])");
    Run("Info(c) := [new text]");
    // Full red and full blue without green; reading it back must give exactly the same number.
    Run("Set(Color(c), 65536 * 255 + 255)");
    Check({
        {"Name(c)", 0, "Buffer", {}},
        {"Info(c)", 0, "new text", {}},
        {"Color(c)", 65536 * 255 + 255, "", {}},
    });
}

TEST_F(AttributesBuiltinsTest, OnlyAnIconOfTheIconListCanBeSet) {
    const std::int32_t icon = Views().Icons2D().AddIcon("crate.bmp", "crate", {});
    Run("Set(Icon(c), " + std::to_string(icon) + ")");
    EXPECT_EQ(Queue->Icon, icon);
    EXPECT_TRUE(TakeErrors().empty());
    // No icon has this number, so the write is refused and reported, and Queue keeps the icon set
    // before.
    Run("Set(Icon(c), 77)");
    EXPECT_EQ(Queue->Icon, icon);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3538) + " Set(Icon(c),77)"});
    // The icon list outlives the test: a later test registers its own "crate".
    Views().Icons2D().Delete(icon);
}

TEST_F(AttributesBuiltinsTest, DrawFlagBits) {
    // SetSetting adds or subtracts the whole number instead of setting single bits: 1 with 3 added
    // becomes 4. It adds unless all the bits are already set, and subtracts only if they all are,
    // so 1 stays 1 when 3 is switched off. In the fifth case 2 does not mean on, so 4 is taken
    // from 5. Set rounds 4.6 to 5.
    const struct {
        std::uint32_t Flags;
        std::string Script;
        std::uint32_t After;
    } cases[] = {
        {1, "SetSetting(3, 1, c)", 4}, // not both bits were set: 3 is added
        {3, "SetSetting(3, 1, c)", 3},  {3, "SetSetting(3, 0, c)", 0},
        {1, "SetSetting(3, 0, c)", 1},  {5, "SetSetting(4, 2, c)", 1}, // only 1 switches on
        {0, "Set(Setting(c), 4.6)", 5},
    };
    for (const auto& c : cases) {
        Queue->DrawFlags = c.Flags;
        // Set returns the value it was given, unrounded, while SetSetting returns 0. The cast
        // keeps 4.6 in double precision; a long double literal would be a slightly different
        // number and the comparison would fail.
        EXPECT_EQ(Run(c.Script).Number, c.Script.starts_with("Set(") ? static_cast<long double>(4.6) : 0) << c.Script;
        EXPECT_EQ(Queue->DrawFlags, c.After) << c.Script;
    }
    // 6 has the bits 2 and 4. GetSetting(6) finds both and gives 1; GetSetting(3) asks for 1 and 2
    // and gives 0, since one of them is missing.
    Queue->DrawFlags = 6;
    Check({
        {"Setting(c)", 6, "", {}},
        {"GetSetting(6, c)", 1, "", {}},
        {"GetSetting(3, c)", 0, "", {}},
        {"SetColumn(1, 2, 3)", 0, "", {}},
    });
}

// With two parameters the second names the atom, and with one the flag goes to a, which Sets has
// just made Source. The check on Queue's LockSize shows that locking Sink did not touch the
// current atom.
TEST_F(AttributesBuiltinsTest, LockFlags) {
    Run("LockPosition(1, c)");
    Run("LockSize(1, " + Ref(Sink) + ")");
    Run("Do(Sets(" + Ref(Source) + "), DisableIconRotation(1))"); // one parameter: the flag of a
    EXPECT_TRUE(Queue->LockPosition);
    EXPECT_TRUE(Sink->LockSize);
    EXPECT_FALSE(Queue->LockSize);
    EXPECT_TRUE(Source->NoIconRotation);
    // Only 1 locks, so 2 releases the lock set above.
    Run("LockPosition(2, c)");
    EXPECT_FALSE(Queue->LockPosition);
    Run("LockSize(1, BaseClass)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3531) + " LockSize(1,BaseClass)"});
    // The same flags written through Set, once on and once off, each starting from the opposite
    // state so that the change shows.
    Run("Set(LockPosition(c), 1)");
    Run("Set(LockSize(" + Ref(Sink) + "), 0)");
    EXPECT_TRUE(Queue->LockPosition);
    EXPECT_FALSE(Sink->LockSize);
}

// Checks that the function table has a routine for each ID covered here; a failure prints the ID.
TEST_F(AttributesBuiltinsTest, NoneOfTheIdsIsLeftUnbuilt) {
    const int ids[] = {62,  70,  90,  91,  166, 167, 180, 184, 185,  186,  304,  370,
                       391, 409, 410, 527, 528, 529, 542, 543, 570,  573,  585,  626,
                       627, 646, 650, 673, 901, 905, 950, 968, 1044, 1045, 1055, 1056};
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : ids)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
