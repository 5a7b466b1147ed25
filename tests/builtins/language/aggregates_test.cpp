/*
 * Tests the built-ins that evaluate an expression once per pass and reduce the values to a sum, an
 * extreme, a position or a correlation. Most tests hand a table of scripts and expected numbers to
 * the fixture's check, which also demands an empty text and no errors. Within a script Count is
 * the number of the current pass, from 1, and the variable o counts how often a parameter is
 * evaluated. The fixture creates o before each test and the check sets it to 0 before each script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

struct AggregateCase {
    std::string Script;
    long double Number;
};

class AggregatesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Creates the variable o that the scripts use as a counter.
        Run("Dim([o],0,0)");
    }

    void Check(const std::vector<AggregateCase>& cases) {
        for (const AggregateCase& c : cases) {
            // Without this, evaluations counted by one script would be added to the next one's
            // result.
            Run("o:=0");
            const TScriptResult result = Run(c.Script);
            // The tolerance covers rounding in results such as a square root; counts and positions
            // have to come out practically exact.
            EXPECT_NEAR(static_cast<double>(result.Number), static_cast<double>(c.Number), 1e-12) << c.Script;
            EXPECT_EQ(result.Text, "") << c.Script;
            EXPECT_TRUE(TakeErrors().empty()) << c.Script;
        }
    }
};

TEST_F(AggregatesTest, SumsMeansAndDeviations) {
    // A pass count of 0 or below means that the expression is not evaluated at all, which the
    // script with o and a count of 0 shows. StDev divides by the number of passes less one and
    // answers 0 for a single pass.
    Check({
        {"Sum(4,Count)", 10},
        {"Sum(2.5,1)", 3}, // the count is rounded as integer parameters are
        {"Sum(0,5)", 0},
        {"Sum(-3,5)", 0},
        {"Do(Sum(0,o:=o+1),o)", 0},
        {"Do(Sum(3,o:=o+1),o)", 3},
        {"Mean(4,Count)", 2.5L},
        {"Mean(0,Count)", 0},
        {"StDev(3,Count)", 1},
        {"StDev(1,5)", 0},
        {"StDev(4,Count*Count)", std::sqrt(43.0L)}, // (354 - 30 * 30 / 4) / 3
        {"Sum(2,[x])", 0},                          // the expression's texts stay inside the loop
    });
}

// Values far from 0 keep their spread: 1e12 + 0.1 .. 0.4 deviate as 0.1 .. 0.4 do.
TEST_F(AggregatesTest, DeviationAndCorrelationOfValuesFarFromZero) {
    // The deviations from the mean are -0.15, -0.05, 0.05 and 0.15, whose squares add up to 0.05,
    // and the root of 0.05 / 3 is 0.1291. Adding up the squares of the raw values near 1e12 would
    // lose this spread, as 1e24 leaves no digits for it.
    for (const char* base : {"1e9", "1e12", "-1e12"}) {
        const std::string values = std::string(base) + "+Count/10";
        EXPECT_NEAR(static_cast<double>(Run("StDev(4," + values + ")").Number), 0.12909944487358056, 1e-6) << base;
        EXPECT_NEAR(static_cast<double>(Run("Correlation(4," + values + ")").Number), 0.25, 1e-6) << base;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(AggregatesTest, ExtremesKeepTheFirstPassThatReachedThem) {
    // On a tie the earliest pass wins: 5, 7, 7 has its maximum at pass 2. For the closest match to
    // 6 the distances of 1, 5, 9, 5 are 5, 1, 3, 1, so again pass 2. With no passes the position
    // is 0.
    Check({
        {"Minimum(3,Count)", 1},
        {"Maximum(3,Count)", 3},
        {"Minimum(3,-(Count))", -3},
        {"Maximum(3,-(Count))", -1},
        {"IndexMax(3,2)", 1},
        {"IndexMax(3,Case(Count,5,7,7))", 2},
        {"IndexMin(3,Case(Count,7,5,5))", 2},
        {"IndexMin(0,1)", 0},
        {"IndexMatchClosest(4,Case(Count,1,5,9,5),6)", 2},
        {"IndexMatchClosest(3,Count,Count)", 1},
    });
}

TEST_F(AggregatesTest, MatchesCompareNumbersAndTextsOrTextsAlone) {
    // IndexMatch returns the last matching pass, so 1 in 1, 2, 1, 3 is found at 3. IndexMatchRank
    // counts matches from the front: rank 2 there is pass 3, and rank 3 gives 0 because only two
    // passes match. Mode 2 compares texts alone and ignores case, so x, X, x has its second match
    // at pass 2 instead of 3.
    Check({
        {"CountMatch(4,Count>1,1)", 3},
        {"CountMatch(3,Case(Count,[a],[b],[a]),[a])", 2},
        {"CountMatch(3,Case(Count,[a],[b],[a]),0)", 0}, // equal numbers, different texts
        {"IndexMatch(4,Case(Count,1,2,1,3),1)", 3},
        {"IndexMatch(4,Count>1,1)", 4},
        {"IndexMatch(3,Count,7)", 0},
        {"IndexMatch(3,Case(Count,[Ab],[x],[aB]),[ab])", 0},
        {"IndexMatch(3,Case(Count,[Ab],[x],[aB]),[ab],2)", 3},
        {"IndexMatch(3,Count*2,[4],2)", 2}, // a number without text compares as its shortest form
        {"IndexMatchRank(4,Case(Count,1,2,1,3),1,2)", 3},
        {"IndexMatchRank(4,Case(Count,1,2,1,3),1,3)", 0},
        {"IndexMatchRank(4,Count>1,1,2)", 3},
        {"IndexMatchRank(3,Case(Count,[x],[X],[x]),[x],2,2)", 2},
        {"IndexMatchRank(3,Case(Count,[x],[X],[x]),[x],2)", 3},
    });
}

TEST_F(AggregatesTest, TargetsRunEveryPassAndTheModeOnce) {
    // The last two scripts carry two results in one number: position times 10 plus evaluations. 33
    // is pass 3 after three evaluations; 23 is pass 2, again after three, so the loop runs on
    // after the wanted rank is reached.
    Check({
        {"Do(CountMatch(3,1,o:=o+1),o)", 3},
        {"Do(IndexMatchClosest(4,1,o:=o+1),o)", 4},
        {"Do(IndexMatch(2,1,1,o:=o+1),o)", 1},
        {"Do(IndexMatchRank(2,1,1,1,o:=o+1),o)", 1},
        {"Do(IndexMatch(2,o:=o+1,1,2),o)", 2}, // in text mode too the expression runs once per pass
        {"Do(IndexMatchRank(2,o:=o+1,1,1,2),o)", 2},
        {"Do(IndexMatch(3,Do(Inc(o),[Ab]),[aB],2)*10+o)", 33},
        {"Do(IndexMatchRank(3,Do(Inc(o),[Ab]),[aB],2,2)*10+o)", 23},
    });
}

TEST_F(AggregatesTest, CorrelationOfTheValuesWithTheirSuccessors) {
    // For 1, 3, 1, 3 the deviations are -1, 1, -1, 1. The three products of neighbours add up to
    // -3, and divided by the sum of squares, 4, this gives -0.75; the last value is not paired
    // with the first.
    Check({
        {"Correlation(4,Count)", 0.25L},
        {"Correlation(4,Case(Count,1,3,1,3))", -0.75L},
    });
    // Equal values or a single pass have no spread to divide by, which is reported as an error.
    // With no passes at all the answer is 0 without a report.
    for (const char* script : {"Correlation(3,5)", "Correlation(1,5)"}) {
        EXPECT_EQ(Run(script).Number, 0) << script;
        EXPECT_EQ(TakeErrors(),
                  std::vector<std::string>{GetLangText(3023) + " \"Correlation\":" + GetLangText(23141)})
            << script;
    }
    EXPECT_EQ(Run("Correlation(0,5)").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(AggregatesTest, TheLoopCounterComesBackAfterNestedAggregates) {
    // An inner aggregate has to put the outer pass number back. Sum(2,Count) is 3, so the last
    // script adds 1*3, 2*3 and 3*3 to 18; a changed counter would give another sum.
    Check({
        {"Sum(3,Sum(2,Count))", 9},
        {"Do(Sum(3,Sum(2,Count)),Count)", 0},
        {"Repeat(2,Do(Sum(3,Sum(2,Count)),Count))", 2},
        {"Sum(3,Count*Sum(2,Count))", 18},
    });
    // Set from outside the scripts, so the check shows that even the outermost aggregate restores
    // the value it found.
    interpreter.LoopCounter = 5;
    Run("Sum(3,Count)");
    EXPECT_EQ(interpreter.LoopCounter, 5);
}

TEST_F(AggregatesTest, EveryAggregateIsBuiltAndHasHelp) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 589}) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // The help and syntax texts are stored at a fixed base plus the function id, so a new
        // aggregate needs an entry in both ranges.
        EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
        EXPECT_TRUE(HasLangText(kSyntaxTextBase + id)) << id;
    }
}

} // namespace
} // namespace kq
