/*
 * Runs the history built-ins as script text against a simulator whose clock the tests set by hand.
 * The recording tests switch recording on for an atom and then globally, change the atom's status
 * or contents, save the records to a file and read that file back with AnalyseHistory. The
 * statement handed to AnalyseHistory runs while the analysis is open and copies what it reads into
 * script variables and gData, which the tests compare afterwards. The remaining tests cover a
 * failed save, unreadable files, reads past the end, the readers that can also be set, and the
 * function table.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "builtins/history.h"
#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom.h"
#include "tests/builtins/table_model_fixture.h"

namespace kq {
namespace {

class HistoryBuiltinsTest : public TableModelScriptTest {
protected:
    void SetUp() override {
        TableModelScriptTest::SetUp();
        Machine = Make(Model, "Machine");
        Sim->Reset(true);
    }

    // Status changes of Machine at the given times, recorded.
    void RecordStatusRun() {
        // Recording starts at time 0, before the first change, so the file holds exactly the three
        // changes made below.
        Run("Set(AtomHistory(a), 1)", Machine);
        Run("Set(GeneralHistory, 1)");
        // The clock is moved directly and no events run, so the record times are exactly 2, 5 and
        // 6.
        for (const auto& [time, status] : std::vector<std::pair<double, int>>{{2, 3}, {5, 0}, {6, 3}}) {
            Sim->Time = time;
            Run("SetStatus(" + std::to_string(status) + ")", Machine);
        }
    }

    std::string Analyse(const std::string& file, int atomNo, int type, const std::string& statement) {
        // The brackets make the file name a script string. The 0 and 10 bound the analysed period,
        // which is why results show entries at those times although nothing was recorded then.
        return "AnalyseHistory([" + file + "], " + std::to_string(atomNo) + ", " + std::to_string(type) +
               ", 0, 10, 1, " + statement + ")";
    }

    TAtom* Machine = nullptr;
};

// The statement lists every selected record as time:code in t and keeps totals in gData.
const std::string kReadAll =
    "Do(Set(t, Concat(AutoString(hRecTime), [:], AutoString(hRecStatus))), "
    "Repeat(hRecCount, Do(hRecRead, Set(t, Concat(t, [ ], AutoString(hRecTime), [:], "
    "AutoString(hRecStatus))))), "
    "Set(gData(1), hStatusFreq(1)), Set(gData(2), hStatusFreq(4)), Set(gData(3), hStatusFreq(0)), "
    "Set(gData(4), hStatusFreq(257)), Set(gData(5), hRecID), Set(gData(6), hRecCode))";

TEST_F(HistoryBuiltinsTest, AStatusHistoryIsRecordedSavedAndAnalysed) {
    RecordStatusRun();
    EXPECT_EQ(Number("GeneralHistory"), 1);
    EXPECT_EQ(Number("AtomHistory", Machine), 1);
    EXPECT_EQ(Machine->Status, 3);
    const std::string saved = Path("saved.his");
    EXPECT_EQ(Number("SaveHistory([" + saved + "])"), 1);
    // Only the three changes are stored; the entries at 0 and 10 in the listing below are supplied
    // by the analysis.
    EXPECT_EQ(std::filesystem::file_size(saved), 3 * kHistoryRecSize);

    EXPECT_EQ(Number(Analyse(saved, Machine->ID, 1, kReadAll)), 0);
    EXPECT_EQ(Run("t").Text, "0:0 2:3 5:0 6:3 10:3");
    // Index n of hStatusFreq holds the time spent in status n - 1. Index 1 gives 2 + 1 = 3 and
    // index 4 gives 3 + 4 = 7, together the whole period of 10; the indexes 0 and 257 give 0.
    EXPECT_EQ(Number("gData(1)"), 3); // status 0: 0..2 and 5..6
    EXPECT_EQ(Number("gData(2)"), 7); // status 3: 2..5 and 6..10
    EXPECT_EQ(Number("gData(3)"), 0);
    EXPECT_EQ(Number("gData(4)"), 0);
    EXPECT_EQ(Number("gData(5)"), Machine->ID);
    EXPECT_EQ(Number("gData(6)"), 1);
    // The list has five entries but the count is 4: the entry at time 0 is current before the
    // first hRecRead, and the count covers the reads that follow.
    EXPECT_EQ(Number("hRecCount"), 4);
    EXPECT_EQ(Number("hStatusCount"), 4);
    EXPECT_EQ(Number("hStatusFreq(1)"), 0); // the totals went with the analysis
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(HistoryBuiltinsTest, ContentRecordsGiveQueueTotalsAndStays) {
    TAtom* source = Make(Model, "Source");
    TAtom* queue = Make(Model, "Queue");
    TAtom* product = Make(source, "Product");
    Run("Set(AtomHistory(a), 1)", queue);
    Run("Set(GeneralHistory, 1)");
    // The product enters the queue at 1 and leaves at 4, a stay of 3 in a period of 10.
    Sim->Time = 1;
    Sim->MoveAtom(product, source, queue);
    Sim->Time = 4;
    Sim->MoveAtom(product, queue, source);
    const std::string saved = Path("content.his");
    ASSERT_EQ(Number("SaveHistory([" + saved + "])"), 1);
    const std::string statement = "Do(hRecRead, Set(v, hRecStayTime), Set(gData(1), hRecIDInv), "
                                  "Set(gData(2), hRecContent), Set(gData(3), hQueueFreq(1)), "
                                  "Set(gData(4), hQueueFreq(2)), Set(gData(5), hRecCode))";
    // The statement reads just one record, the entry at time 1, so the stay is still 0 and the
    // content is already 1.
    Run(Analyse(saved, queue->ID, 2, statement));
    EXPECT_EQ(Number("v"), 0); // the entry record
    EXPECT_EQ(Number("gData(1)"), product->ID);
    EXPECT_EQ(Number("gData(2)"), 1);
    // Index n of hQueueFreq is the time with n - 1 atoms inside: 1 + 6 = 7 empty and 3 with one
    // atom.
    EXPECT_EQ(Number("gData(3)"), 7); // empty: 0..1 and 4..10
    EXPECT_EQ(Number("gData(4)"), 3);
    EXPECT_EQ(Number("gData(5)"), 2);
    EXPECT_EQ(Number("hQueueCount"), 2);
    EXPECT_EQ(Number("hWaitIntCount"), 4); // the stay of 3 falls into bin 3
    EXPECT_EQ(Number("hRecCount"), 3);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(HistoryBuiltinsTest, SavingToAMissingFolderFailsAndRecordingGoesOn) {
    RecordStatusRun();
    EXPECT_EQ(Number("SaveHistory([" + Path("no/such/folder/h.his") + "])"), 0);
    EXPECT_EQ(TakeErrors().size(), 1U) << "the failure is reported";
    EXPECT_EQ(Number("GeneralHistory"), 1);
    Sim->Time = 8;
    Run("SetStatus(1)", Machine);
    // The working file holds the three earlier changes and the one at time 8, so the failed save
    // neither dropped records nor stopped the recording.
    EXPECT_EQ(std::filesystem::file_size(Folder / "kq.his"), 4 * kHistoryRecSize);
}

TEST_F(HistoryBuiltinsTest, SettableReaders) {
    // The scripts name the atom as c, so it must be the current atom before they run.
    Sim->Handler.CurrentAtom = Machine;
    const struct {
        std::string Script;
        long double Expected;
    } cases[] = {
        {"Set(AtomHistory(c), 1)", 1},
        {"AtomHistory(c)", 1},
        {"Set(AtomHistory(c), 2)", 2},
        {"AtomHistory(c)", 0},
        {"Set(SetStatus(0, c), 2.6)", static_cast<long double>(2.6)}, // the constant is a double
        {"Set(GeneralHistory, 1)", 1},
        {"GeneralHistory", 1},
        {"Set(GeneralHistory, 0)", 0},
        {"GeneralHistory", 0},
        // Only the number 1 itself records the atom; any number but 0 switches recording on.
        {"Set(AtomHistory(c), 1)", 1},
        {"Set(AtomHistory(c), 1.4)", static_cast<long double>(1.4)},
        {"AtomHistory(c)", 0},
        {"Set(GeneralHistory, 0.4)", static_cast<long double>(0.4)},
        {"GeneralHistory", 1},
        {"Set(GeneralHistory, -0.4)", static_cast<long double>(-0.4)},
        {"GeneralHistory", 1},
    };
    // The cases share one state and depend on their order: a reader's expected value comes from
    // the Set before it.
    for (const auto& c : cases)
        EXPECT_EQ(Number(c.Script), c.Expected) << c.Script;
    // Set returned 2.6 as given, but the status is a whole number and took the rounded value 3.
    EXPECT_EQ(Machine->Status, 3);
    EXPECT_TRUE(TakeErrors().empty());
}

// The input/output error is the built-in's fault, reported as any other: the statement never runs.
TEST_F(HistoryBuiltinsTest, AHistoryFileThatCannotBeOpenedIsAFaultOfTheBuiltin) {
    // Starting from 0 makes the later check meaningful: had the statement run, v would be 5.
    Run("Set(v, 0)");
    const std::string missing = Path("missing.his");
    EXPECT_EQ(Number(Analyse(missing, 1, 1, "Set(v, 5)")), 0);
    EXPECT_EQ(Number("v"), 0);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{GetLangText(3023) + " \"AnalyseHistory\":Could not open file '" +
                                       missing + "' for reading."});
    EXPECT_EQ(Number("hRecCount"), 0);
}

// Reading a record that the analysis file does not hold is the built-in's fault, reported as any
// other: the record read last stays current.
TEST_F(HistoryBuiltinsTest, ReadingARecordThatIsNotThereIsAFaultOfTheBuiltin) {
    RecordStatusRun();
    const std::string saved = Path("saved.his");
    ASSERT_EQ(Number("SaveHistory([" + saved + "])"), 1);
    const std::string fault = GetLangText(3023) + " \"hRecRead\":";
    // Repeat makes the four reads that reach the entry at time 10, and the fifth read fails. The
    // Do still goes on to Set, so v gets the time of the last good record.
    Run(Analyse(saved, Machine->ID, 1, "Do(Repeat(hRecCount, hRecRead), hRecRead, Set(v, hRecTime))"));
    EXPECT_EQ(Number("v"), 10);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{fault + "Read beyond the end of the analysis file."});
    // The analysis closed when AnalyseHistory returned, so the same call now fails for another
    // reason, while hRecTime keeps its last value.
    EXPECT_EQ(Number("hRecRead"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{fault + "No analysis is open."});
    EXPECT_EQ(Number("hRecTime"), 10);
}

TEST_F(HistoryBuiltinsTest, EveryHistoryBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id = 490; id <= 508; ++id) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // A result of 0 from rfind with start 0 means the syntax text begins with the function's
        // name.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_NE(GetLangText(kHelpTextBase + id).front(), '[') << id;
    }
    EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), 439), 0);
}

} // namespace
} // namespace kq
