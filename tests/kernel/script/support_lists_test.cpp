/*
 * Pins down the behaviour of three containers: a statement collector that can be limited to one
 * section, a string list with a number beside each text, and a stack of script nodes with a
 * movable position. The tests make a fixed series of calls and compare whole contents, so a wrong
 * order shows as well as a missing entry; two helpers turn the lists into vectors for that. Order
 * of calls matters most for the node stack, where Take and Restore move the position but leave the
 * entries in place, while Push and Pop work at that position.
 */
#include "kernel/script/support_lists.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kq {
namespace {

// ---- TCompileList

std::vector<std::string> Statements(const TCompileList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Statement(i));
    return out;
}

TEST(CompileListTest, WithoutSectionNameCollectsEveryNonEmptyStatement) {
    const std::string text = "a:=1;;b:=2";
    TCompileList list;
    EXPECT_TRUE(list.Collecting());
    list.OnStatement(std::string_view(text).substr(0, 4));
    // The empty piece between the two semicolons: it reaches the list as a view of length 0 and
    // must not become an entry.
    list.OnStatement(std::string_view(text).substr(5, 0));
    // With no section name given, a header does not switch collecting off, so the statement after
    // it is still taken.
    list.OnSection("Other");
    list.OnStatement(std::string_view(text).substr(6, 4));
    EXPECT_EQ(Statements(list), (std::vector<std::string>{"a:=1", "b:=2"}));
}

TEST(CompileListTest, WithSectionNameCollectsOnlyThatSectionExactly) {
    const std::string text = "pre;inS;inT;lower;again";
    std::string_view view(text);
    TCompileList list("S");
    EXPECT_FALSE(list.Collecting());
    list.OnStatement(view.substr(0, 3)); // before the first header
    list.OnSection("S");
    list.OnStatement(view.substr(4, 3));
    list.OnSection("T");
    list.OnStatement(view.substr(8, 3));
    list.OnSection("s"); // names are case-sensitive
    list.OnStatement(view.substr(12, 5));
    // A section may occur more than once. The second "S" switches collecting on again, and "again"
    // is appended behind "inS" instead of replacing it.
    list.OnSection("S");
    list.OnStatement(view.substr(18, 5));
    EXPECT_EQ(Statements(list), (std::vector<std::string>{"inS", "again"}));
    EXPECT_EQ(list.SectionName(), "S");
}

// From 0, 4 and 8 the list grows by 4, from 12 up to 60 by 16, and from 76 by a quarter: 76 + 19 =
// 95. The loop runs 77 times because the 77th statement is the first that does not fit into 76. A
// capacity is noted only when it differs from the last one noted.
TEST(CompileListTest, CapacityGrowsByFourThenSixteenThenAQuarter) {
    const std::string text = "x";
    TCompileList list;
    std::vector<int> capacities;
    for (int i = 0; i < 77; ++i) {
        list.OnStatement(text);
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
    EXPECT_EQ(list.Count(), 77);
}

TEST(CompileListTest, StatementOutsideTheListThrows) {
    TCompileList list;
    EXPECT_THROW(list.Statement(0), std::out_of_range);
}

// ---- TSimpleStringList

std::vector<std::string> Texts(const TSimpleStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Strings(i));
    return out;
}

TEST(SimpleStringListTest, UnsortedListKeepsOrderAndSearchesExactly) {
    TSimpleStringList list;
    EXPECT_EQ(list.Add("If", 1), 0);
    EXPECT_EQ(list.Add("MyFn", 2), 1);
    EXPECT_EQ(list.Add("MyFn", 3), 2); // an unsorted list takes duplicates
    EXPECT_EQ(list.IndexOf("MyFn"), 1);
    EXPECT_EQ(list.IndexOf("myfn"), -1);
    EXPECT_EQ(list.IndexOf("If "), -1);
    EXPECT_EQ(list.Objects(2), 3);

    // The insertion moves the entries behind it up by one, so the positions used next count from
    // the new list: 1 is "If" and 2 is the first "MyFn". Changing a text keeps its number, and
    // changing a number keeps its text.
    list.Insert(0, "First", 7);
    list.PutString(2, " MyFn");
    list.PutObject(1, 9);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"First", "If", " MyFn", "MyFn"}));
    EXPECT_EQ(list.Objects(1), 9);
    EXPECT_EQ(list.Objects(2), 2);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf("MyFn"), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Length decides first, so "Z" comes before "aa"; only equal lengths are compared by letters. The
// "_b" entry tells the direction of case folding: '_' is 95, above 'Z' at 90 but below 'a' at 97,
// so folding to lower case would put it before "aa".
TEST(SimpleStringListTest, SortedListOrdersByLengthThenIgnoringCase) {
    TSimpleStringList list(true);
    for (const char* text : {"bb", "A", "ccc", "Ab", "aa", "_b", "Z"})
        list.Add(text);
    // '_' sorts after the letters, as letters compare in upper case.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "Z", "aa", "Ab", "bb", "_b", "ccc"}));
}

// The sorted order is Do, If, Msg, Repeat. A miss gives the place where the text would have to go:
// "If " has three characters, so it is compared with "Msg" and gets 2, while "Zz" comes after "If"
// and also gets 2. "Repeats" is longer than any entry and gets 4, the count, so the index of a
// miss must not be used to read an entry.
TEST(SimpleStringListTest, FindGivesTheHitOrTheInsertionPosition) {
    TSimpleStringList list(true);
    for (const char* text : {"If", "Do", "Msg", "Repeat"})
        list.Add(text, 0);
    struct Case {
        const char* Text;
        bool Found;
        int Index;
    };
    for (const Case& c :
         {Case{"do", true, 0}, Case{"IF", true, 1}, Case{"mSG", true, 2}, Case{"If ", false, 2},
          Case{"A", false, 0}, Case{"Zz", false, 2}, Case{"Zzz", false, 3}, Case{"Repeats", false, 4}}) {
        int index = -1;
        EXPECT_EQ(list.Find(c.Text, index), c.Found) << c.Text;
        EXPECT_EQ(index, c.Index) << c.Text;
        EXPECT_EQ(list.IndexOf(c.Text), c.Found ? c.Index : -1) << c.Text;
    }
}

TEST(SimpleStringListTest, SortedListWithoutDuplicatesIgnoresASecondAdd) {
    TSimpleStringList list(true, false);
    EXPECT_EQ(list.Add("MyFn", 1), 0);
    EXPECT_EQ(list.Add("If", 2), 0);
    // The second add returns the position of the entry already there. Neither the spelling "MyFn"
    // nor its number 1 is overwritten, so a caller cannot tell from the index alone whether its
    // own number was stored.
    EXPECT_EQ(list.Add("myfn", 3), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(1), "MyFn");
    EXPECT_EQ(list.Objects(1), 1);
}

TEST(SimpleStringListTest, SortedListWithDuplicatesFindsTheFirstOfEqualEntries) {
    TSimpleStringList list(true, true);
    list.Add("MyFn", 1);
    list.Add("Abcd", 2);
    list.Add("Zzzz", 3);
    // An equal entry goes in front of those already there: "myfn" lands at 1 before "MyFn", then
    // "MYFN" at 1 before both. Find gives the first of them, so the latest one added, with number
    // 5, hides the older ones.
    EXPECT_EQ(list.Add("myfn", 4), 1);
    EXPECT_EQ(list.Add("MYFN", 5), 1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Abcd", "MYFN", "myfn", "MyFn", "Zzzz"}));
    int index = -1;
    EXPECT_TRUE(list.Find("Myfn", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.Objects(index), 5);
}

TEST(SimpleStringListTest, ChangingATextOfASortedListMovesTheEntry) {
    TSimpleStringList list(true);
    list.Add("abc", 1);
    list.Add("xyz", 2);
    list.Add("abcd", 3);
    // The blank makes the text four characters long, so it leaves the group of three and sorts
    // before "abcd", since a blank compares below 'A'. Its number 1 moves with it. Positions held
    // from before the call are stale: 0 is now "xyz".
    list.PutString(0, " abc"); // unregistering: the name gets a leading blank
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"xyz", " abc", "abcd"}));
    EXPECT_EQ(list.Objects(1), 1);
    EXPECT_EQ(list.IndexOf("abc"), -1);
}

TEST(SimpleStringListTest, MisuseThrows) {
    TSimpleStringList sorted(true);
    // A sorted list chooses positions itself, so a caller's position is refused even where it
    // would happen to be right.
    EXPECT_THROW(sorted.Insert(0, "x"), std::logic_error);
    TSimpleStringList list;
    list.Add("a");
    EXPECT_THROW(list.Strings(1), std::out_of_range);
    EXPECT_THROW(list.Objects(-1), std::out_of_range);
    EXPECT_THROW(list.Delete(1), std::out_of_range);
    EXPECT_THROW(list.PutString(1, "b"), std::out_of_range);
    // The list holds one entry, so position 2 would leave a gap.
    EXPECT_THROW(list.Insert(2, "b"), std::out_of_range);
}

// ---- TParameterBackup

class ParameterBackupTest : public ::testing::Test {
protected:
    TScriptNode outer_, inner_;
    TParameterBackup backup_;

    void SetUp() override {
        // Different counts let TopParamCount show which node is next: 3 for the outer, 1 for the
        // inner, 0 for none.
        outer_.ParamCount = 3;
        inner_.ParamCount = 1;
    }
};

TEST_F(ParameterBackupTest, UserFunctionWhoseParameterCallsAnotherLeavesTheStackEmpty) {
    backup_.Push(&outer_); // outer call
    EXPECT_EQ(backup_.TopParamCount(), 3);
    EXPECT_EQ(backup_.Take(), &outer_); // its body evaluates p(1)
    EXPECT_EQ(backup_.TopParamCount(), 0);
    // The outer node is taken but still in the stack, at position 0. Push inserts at the position,
    // so the inner node goes below the outer one and the position becomes 1. The next Take then
    // gives the inner node and not the outer one again.
    backup_.Push(&inner_); // the parameter expression calls another user function
    EXPECT_EQ(backup_.Count(), 2);
    EXPECT_EQ(backup_.Items(0), &inner_);
    EXPECT_EQ(backup_.Items(1), &outer_);
    EXPECT_EQ(backup_.Position(), 1);
    EXPECT_EQ(backup_.TopParamCount(), 1);
    EXPECT_EQ(backup_.Take(), &inner_);
    // Restore has to come before Pop: Pop removes the entry just below the position, and after the
    // Take the position is 0, with nothing below it.
    backup_.Restore();
    backup_.Pop(); // the inner call ends
    EXPECT_EQ(backup_.Count(), 1);
    EXPECT_EQ(backup_.Items(0), &outer_);
    EXPECT_EQ(backup_.Position(), 0);
    backup_.Restore(); // p(1) of the outer body is done
    backup_.Pop();     // the outer call ends
    EXPECT_EQ(backup_.Count(), 0);
    EXPECT_EQ(backup_.Position(), 0);
}

TEST_F(ParameterBackupTest, NestedCallsStackOnTop) {
    backup_.Push(&outer_);
    backup_.Push(&inner_);
    EXPECT_EQ(backup_.Position(), 2);
    // Both were pushed with nothing taken, so the position is 2 and Take walks down from the
    // latest. The third Take finds position 0, gives null and leaves the position there.
    EXPECT_EQ(backup_.Take(), &inner_);
    EXPECT_EQ(backup_.Take(), &outer_);
    EXPECT_EQ(backup_.Take(), nullptr);
    EXPECT_EQ(backup_.Position(), 0);
    backup_.Restore();
    backup_.Restore();
    backup_.Restore(); // never beyond the top
    EXPECT_EQ(backup_.Position(), 2);
    backup_.Pop();
    EXPECT_EQ(backup_.Count(), 1);
    EXPECT_EQ(backup_.Position(), 1);
    EXPECT_EQ(backup_.TopParamCount(), 3);
}

TEST_F(ParameterBackupTest, EmptyStackGivesNothing) {
    EXPECT_EQ(backup_.Take(), nullptr);
    EXPECT_EQ(backup_.TopParamCount(), 0);
    backup_.Restore();
    backup_.Pop();
    EXPECT_EQ(backup_.Count(), 0);
    EXPECT_EQ(backup_.Position(), 0);
}

// Steps of 4 up to 12, then of 8 up to 68, then a quarter: 68 + 17 = 85. The 69th push is the
// first that does not fit into 68.
TEST_F(ParameterBackupTest, CapacityGrowsByFourThenEightThenAQuarter) {
    std::vector<int> capacities;
    for (int i = 0; i < 69; ++i) {
        backup_.Push(&outer_);
        if (capacities.empty() || capacities.back() != backup_.Capacity())
            capacities.push_back(backup_.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 20, 28, 36, 44, 52, 60, 68, 85}));
}

} // namespace
} // namespace kq
