#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/files/compression.h"
#include "kernel/script/break_watch.h"
#include "kernel/authoring/statement_text.h"
#include "kernel/atoms/atom_handles.h"
#include "tests/kernel/files/stored_compressed_text.h"
#include "tests/kernel/script/evaluation_fixture.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

class ExecutionTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        a = &AddVariable("a", TVariableKind::Number);
        b = &AddVariable("b", TVariableKind::Number);
        c = &AddVariable("c", TVariableKind::Number);
        folder_ = TestFolderPath("kq_execution_test_");
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        gSilentMode = 0;
        gModelLoading = false;
        std::filesystem::remove_all(folder_);
        EvaluationTest::TearDown();
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The state that Trace saw while it ran.
    struct Seen {
        std::uint8_t Kind = 0;
        std::uint8_t DebugState = 0;
    };

    TScriptVariable* a = nullptr;
    TScriptVariable* b = nullptr;
    TScriptVariable* c = nullptr;

private:
    std::filesystem::path folder_;
};

TEST_F(ExecutionTest, ExecuteTextRunsOneStatement) {
    std::string text;
    EXPECT_EQ(interpreter.ExecuteText("", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(interpreter.ExecuteText("a:=+(2,3)", text), 5);
    EXPECT_EQ(a->Number, 5);
    EXPECT_EQ(interpreter.ExecuteText("[words]", text), 0);
    EXPECT_EQ(text, "words");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ExecutionTest, CompileErrorGivesZeroAndLeavesTheText) {
    std::string text = "kept";
    EXPECT_EQ(interpreter.ExecuteText("NoSuchThing(1)", text), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(ExecutionTest, ExecuteTextReportsOrSilencesWhatEscapes) {
    struct Case {
        std::function<void()> Raise;
        std::string Report;
    };
    const Case cases[] = {
        {[] { throw EDebugger(0); }, ""},
        {[] { throw EDebugger(1); }, ""},
        // The report names the built-in that raised it, then the statement.
        {[] { throw std::logic_error("bad"); }, GetLangText(3023) + " \"Trace\":bad in statement: :=(a,Trace(1))"},
        {[] { throw std::bad_alloc(); },
         GetLangText(3023) + " \"Trace\":std::bad_alloc in statement: :=(a,Trace(1))"},
    };
    for (const Case& item : cases) {
        SetProbe([&](TScriptNode*, std::string&) -> long double {
            item.Raise();
            return 1;
        });
        std::string text;
        EXPECT_EQ(interpreter.ExecuteText("a:=Trace(1)", text), 0);
        const auto expected = item.Report.empty() ? std::vector<std::string>{} : std::vector{item.Report};
        EXPECT_EQ(TakeErrors(), expected);
    }
}

TEST_F(ExecutionTest, TextSectionRunsTheStatementsOfOneSection) {
    struct Case {
        const char* Section;
        long double Result;
        long double A, B, C;
    };
    const Case cases[] = {
        {"S", 3, 0, 2, 3},
        {"s", 0, 0, 0, 0}, // section names are case-sensitive
        {"", 3, 1, 2, 3},
        {"T", 0, 0, 0, 0},
    };
    for (const Case& item : cases) {
        a->Number = b->Number = c->Number = 0;
        EXPECT_EQ(interpreter.ExecuteTextSection("a:=1;{{S}}b:=2;c:=3", item.Section), item.Result)
            << item.Section;
        EXPECT_EQ(a->Number, item.A) << item.Section;
        EXPECT_EQ(b->Number, item.B) << item.Section;
        EXPECT_EQ(c->Number, item.C) << item.Section;
    }
}

TEST_F(ExecutionTest, TextSectionGoesOnAfterAFailedStatement) {
    EXPECT_EQ(interpreter.ExecuteTextSection("a:=1;Unknown;b:=2", ""), 2);
    EXPECT_EQ(a->Number, 1);
    EXPECT_EQ(b->Number, 2);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// Each statement of a section runs as a command of its own, whatever the statement before it left:
// the kind of code, the debug state, and, while the debugger holds a run, that run's atoms.
TEST_F(ExecutionTest, EachStatementOfASectionRunsAsACommandOfItsOwn) {
    struct Step {
        const char* Does;
        std::uint8_t StateInside;
        bool AtomsKept; // the held run's atoms are put back after the statement
    };
    // Trace(n) runs step n: it records what it sees, then changes what its name says.
    const Step steps[] = {
        {"changes the kind and the current atom", 1 | kDebugNotDebuggable, true},
        {"switches debugging off", 1 | kDebugNotDebuggable, true},
        {"changes the current atom", kDebugNotDebuggable, false},
        {"switches debugging on", kDebugNotDebuggable, false},
        {"changes the current atom", 1 | kDebugNotDebuggable, true},
    };
    struct Seen {
        std::uint8_t Kind;
        std::uint8_t DebugState;
        TAtom* Current;
    };
    std::vector<Seen> seen;
    SetProbe([&](TScriptNode* node, std::string& text) {
        const int step = static_cast<int>(Num(node, 1, text));
        seen.push_back({interpreter.CodeKind, interpreter.DebugState, Atoms.CurrentAtom});
        const std::string does = steps[step].Does;
        if (does == "changes the kind and the current atom") interpreter.CodeKind = kCodeAnimation;
        if (does == "switches debugging off") interpreter.DebugState &= kDebugNotDebuggable;
        if (does == "switches debugging on") interpreter.DebugState |= 1;
        Atoms.CurrentAtom = Atoms.CurrentAtom == Other ? Main : Other;
        return 0.0L;
    });
    interpreter.DebugState = 1;
    interpreter.CodeKind = kCodeSimulation;
    Atoms.CurrentAtom = Queue;
    interpreter.ExecuteTextSection("Trace(0);Trace(1);Trace(2);Trace(3);Trace(4)", "");
    ASSERT_EQ(seen.size(), std::size(steps));
    TAtom* current = Queue;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Kind, kCodeCommands) << i;
        EXPECT_EQ(seen[i].DebugState, steps[i].StateInside) << i;
        EXPECT_EQ(seen[i].Current, current) << i;
        if (!steps[i].AtomsKept) current = current == Other ? Main : Other;
    }
    EXPECT_EQ(interpreter.CodeKind, kCodeSimulation);
    EXPECT_EQ(interpreter.DebugState, 1);
    EXPECT_EQ(Atoms.CurrentAtom, current);
    EXPECT_TRUE(TakeErrors().empty());
}

// Ctrl+C raises the break counter while any statement of a section runs, also one after a statement
// that ran a section of its own or raised the counter itself; after the section it has its old effect.
TEST_F(ExecutionTest, ASectionWatchesCtrlCWhileEachOfItsStatementsRuns) {
    static volatile std::sig_atomic_t outsideSignals = 0;
    outsideSignals = 0;
    struct sigaction outside {};
    outside.sa_handler = [](int) { outsideSignals = outsideSignals + 1; };
    sigemptyset(&outside.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGINT, &outside, &previous), 0);
    std::vector<std::int32_t> counts;
    SetProbe([&](TScriptNode* node, std::string& text) {
        const int step = static_cast<int>(Num(node, 1, text));
        if (step == 9) return 0.0L;
        std::raise(SIGINT);
        counts.push_back(interpreter.BreakCounter.exchange(0));
        if (step == 1) interpreter.ExecuteTextSection("Trace(9);Trace(9)", "");
        return 0.0L;
    });
    interpreter.ExecuteTextSection("Trace(0);Trace(1);Trace(0);Trace(0)", "");
    std::raise(SIGINT);
    struct sigaction after {};
    sigaction(SIGINT, &previous, &after);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(outsideSignals, 1);
    EXPECT_EQ(gInterruptCounter.load(), nullptr);
    interpreter.BreakCounter = 0;
}

// A statement that runs another text inside leaves the kept trees of its own text as they were: the
// statements after it run as the text says.
TEST_F(ExecutionTest, AStatementRunningAnotherTextLeavesTheKeptTreesOfItsOwn) {
    std::vector<int> runs;
    SetProbe([&](TScriptNode* node, std::string& text) {
        const int step = static_cast<int>(Num(node, 1, text));
        runs.push_back(step);
        std::string ignored;
        if (step == 2) interpreter.ExecuteTextSection("Trace(7);Trace(8);Trace(7);Trace(8)", "");
        if (step == 3) interpreter.ExecuteCommand("Trace(8)", ignored);
        return 0.0L;
    });
    interpreter.ExecuteTextSection("Trace(1);Trace(2);Trace(1);Trace(3);Trace(1);Trace(2);Trace(1);Trace(3)",
                                   "");
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 7, 8, 7, 8, 1, 3, 8, 1, 2, 7, 8, 7, 8, 1, 3, 8}));
    EXPECT_TRUE(TakeErrors().empty());
}

// The kept tree of a repeated statement runs the routines of the function table as it stands: a
// routine replaced by a statement of the same text is the one the next repeat calls.
TEST_F(ExecutionTest, ARepeatedStatementRunsTheRoutineTheTableHoldsNow) {
    static std::vector<long double>* sums = nullptr;
    std::vector<long double> seen;
    sums = &seen;
    SetProbe([&](TScriptNode*, std::string&) {
        Install(kTestSumId, [](int, TScriptNode*, std::string&) -> long double {
            sums->push_back(-1);
            return -1;
        });
        return 0.0L;
    });
    interpreter.ExecuteTextSection("a:=+(1,2);a:=+(1,2);Trace(0);a:=+(1,2);b:=a", "");
    EXPECT_EQ(seen, (std::vector<long double>{-1}));
    EXPECT_EQ(b->Number, -1);
    sums = nullptr;
}

// However the function table changed between two runs of a statement (a routine of its root or of
// a call deep inside replaced, replaced and put back, written again unchanged), the next run calls
// the routines the table holds then. Trace(0) makes the next change of the case; the other Traces
// record their value.
TEST_F(ExecutionTest, ARepeatedStatementCallsTheRoutinesOfTheTableAfterEveryChange) {
    static std::vector<long double>* values = nullptr;
    constexpr TBuiltinFunction kHundred = [](int, TScriptNode*, std::string&) -> long double { return 100; };
    constexpr TBuiltinFunction kTen = [](int, TScriptNode*, std::string&) -> long double { return 10; };
    constexpr TBuiltinFunction kRecordMinusOne = [](int, TScriptNode*, std::string&) -> long double {
        values->push_back(-1);
        return 0;
    };
    const TBuiltinFunction sum = interpreter.FunctionTable[kTestSumId];
    const TBuiltinFunction product = interpreter.FunctionTable[kTestProductId];
    const TBuiltinFunction probe = interpreter.FunctionTable[kTestProbeId];
    struct Case {
        const char* Name;
        std::vector<std::pair<int, TBuiltinFunction>> Changes; // one at each Trace(0)
        std::vector<long double> Values;
    };
    const Case cases[] = {
        {"none", {}, {7, 7, 7}},
        {"the routine of a call inside", {{kTestSumId, kHundred}}, {7, 100, 100}},
        {"the routine of a call two levels down", {{kTestProductId, kTen}}, {7, 11, 11}},
        {"the root's routine", {{kTestProbeId, kRecordMinusOne}}, {7, -1, -1, -1}},
        {"replaced and put back", {{kTestSumId, kHundred}, {kTestSumId, sum}}, {7, 100, 7}},
        {"written again unchanged", {{kTestSumId, sum}, {kTestProductId, product}}, {7, 7, 7}},
    };
    for (const Case& item : cases) {
        std::vector<long double> seen;
        values = &seen;
        std::size_t next = 0;
        SetProbe([&](TScriptNode* node, std::string& text) {
            const long double value = Num(node, 1, text);
            if (value != 0) {
                seen.push_back(value);
            } else if (next < item.Changes.size()) {
                Install(item.Changes[next].first, item.Changes[next].second);
                ++next;
            }
            return 0.0L;
        });
        interpreter.ExecuteTextSection("Trace(+(1,*(2,3)));Trace(0);Trace(+(1,*(2,3)));Trace(0);"
                                       "Trace(+(1,*(2,3)))",
                                       "");
        EXPECT_EQ(seen, item.Values) << item.Name;
        EXPECT_TRUE(TakeErrors().empty()) << item.Name;
        Install(kTestSumId, sum);
        Install(kTestProductId, product);
        Install(kTestProbeId, probe);
    }
    values = nullptr;
}

// A statement whose tree took the debugger's record, while it ran or between two of its runs, is
// not run from that tree again: the next run has a tree without a record. Trace(1) and
// Trace(*(3,1)) tell whether their tree has one; Trace(*(3,1)) then attaches one to its own tree,
// Trace(+(2,0)) to the tree that Trace(1) ran in last. (Their shapes differ, so that none runs in
// the tree of another with other constants.)
TEST_F(ExecutionTest, ATreeThatTookTheDebuggersRecordIsNotRunAgain) {
    struct Case {
        const char* Text;
        std::vector<bool> Records; // of each run of Trace(1) and Trace(*(3,1))
    };
    const Case cases[] = {
        {"Trace(1);Trace(+(2,0));Trace(1);Trace(1)", {false, true, false}},
        {"Trace(*(3,1));Trace(1);Trace(*(3,1));Trace(1)", {false, false, false, false}},
    };
    // As a debugger attaches it to a statement compiled for debugging.
    const auto attach = [this](TScriptNode* node) {
        node->Flags |= kNodeLinked;
        EXPECT_NE(AttachDebugNodeInfo(node, &interpreter), nullptr);
    };
    for (const Case& item : cases) {
        std::vector<bool> records;
        TScriptNode* last = nullptr;
        SetProbe([&](TScriptNode* node, std::string& text) {
            const int step = static_cast<int>(Num(node, 1, text));
            if (step == 2) {
                attach(last);
                return 0.0L;
            }
            records.push_back((node->Flags & kNodeDebugRecord) != 0);
            if (step == 1) last = node;
            if (step == 3) attach(node);
            return 0.0L;
        });
        interpreter.ExecuteTextSection(item.Text, "");
        EXPECT_EQ(records, item.Records) << item.Text;
        EXPECT_TRUE(TakeErrors().empty()) << item.Text;
    }
}

// A variable may be named as a call with other constants; a statement naming it is not the kept
// statement with those constants put in, also where the scan meets it where that one is expected.
TEST_F(ExecutionTest, AVariableNamedAsACallIsNotTakenForTheKeptCall) {
    AddVariable("Trace([b])", TVariableKind::Number).Number = 7;
    int probes = 0;
    SetProbe([&](TScriptNode*, std::string&) { return static_cast<long double>(++probes); });
    interpreter.ExecuteTextSection("a:=Trace([a]);b:=1;a:=Trace([a]);b:=1;a:=Trace([b]);b:=1", "");
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(a->Number, 7);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ExecutionTest, ReportDuringAnEventNamesTimeAtomAndTrigger) {
    double clock = 12.5;
    interpreter.SimulationClock = &clock;
    Queue->ID = 5;
    Atoms.CurrentAtom = Queue;
    interpreter.CurrentTrigger = static_cast<std::uint8_t>(TAtomTrigger::OnEntered);
    interpreter.ReportError("Something failed");
    const std::string prefix =
        GetLangText(3026) + " 12.5 " + GetLangText(3027) + " Queue1 (" + GetLangText(3028) + "5), onEntered>";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{prefix + "Something failed"});

    interpreter.RunningFunction = "MyFn";
    interpreter.ReportError("inside");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{prefix + "inside (MyFn)"});
}

TEST_F(ExecutionTest, ReportWithoutARunningEventHasNoPrefix) {
    interpreter.CurrentTrigger = 3; // but no current atom
    interpreter.ReportError("plain");
    Atoms.CurrentAtom = Queue;
    interpreter.CurrentTrigger = 0; // a current atom, but no trigger
    interpreter.ReportError("plain too");
    interpreter.ReportError("");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"plain", "plain too"}));
}

TEST_F(ExecutionTest, ReportForAnAtomThatIsGoingAwayHasTheShortPrefix) {
    Atoms.CurrentAtom = Queue;
    interpreter.CurrentTrigger = 1;
    Queue->Alive = false;
    interpreter.ReportError("message");
    Queue->Alive = true;
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3029) + ",message"});
}

TEST_F(ExecutionTest, SilentModeTwoReportsNothing) {
    gSilentMode = 2;
    std::string text;
    interpreter.ReportError("hidden");
    EXPECT_EQ(interpreter.ExecuteText("NoSuchThing", text), 0);
    EXPECT_EQ(interpreter.ExecuteText("If(1)", text), 0);
    EXPECT_TRUE(TakeErrors().empty());
    gSilentMode = 1;
    interpreter.ReportError("shown");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"shown"});
}

TEST_F(ExecutionTest, CommandWhileTheDebuggerHoldsAnEventKeepsTheEventsAtoms) {
    Seen observed;
    SetProbe([&](TScriptNode*, std::string&) {
        observed = {interpreter.CodeKind, interpreter.DebugState};
        Atoms.CurrentAtom = Atoms.Involved = Atoms.LastAtom = Main;
        return 1.0L;
    });
    interpreter.DebugState = 1;
    interpreter.CodeKind = kCodeSimulation;
    Atoms.CurrentAtom = Queue;
    Atoms.Involved = Other;
    Atoms.LastAtom = Queue;
    std::string text;
    EXPECT_EQ(interpreter.ExecuteCommand("Trace(1)", text), 1);
    EXPECT_EQ(observed.Kind, kCodeCommands);
    EXPECT_EQ(observed.DebugState, 1 | kDebugNotDebuggable); // no stop inside
    EXPECT_EQ(Atoms.CurrentAtom, Queue);
    EXPECT_EQ(Atoms.Involved, Other);
    EXPECT_EQ(Atoms.LastAtom, Queue);
    EXPECT_EQ(interpreter.CodeKind, kCodeSimulation);
    EXPECT_EQ(interpreter.DebugState, 1);

    // Immediate statements may change the held run's atoms.
    EXPECT_EQ(interpreter.ExecuteImmediate("Trace(1)", text), 1);
    EXPECT_EQ(observed.DebugState, 1 | kDebugNotDebuggable);
    EXPECT_EQ(Atoms.CurrentAtom, Main);
    EXPECT_EQ(interpreter.DebugState, 1);
    EXPECT_EQ(interpreter.CodeKind, kCodeSimulation);
}

TEST_F(ExecutionTest, CommandKeepsANotDebuggableBitSetBefore) {
    interpreter.DebugState = kDebugNotDebuggable | 1;
    std::string text;
    interpreter.ExecuteCommand("1", text);
    EXPECT_EQ(interpreter.DebugState, kDebugNotDebuggable | 1);

    // A debugger switched on meanwhile stays on.
    interpreter.DebugState = 0;
    SetProbe([&](TScriptNode*, std::string&) {
        interpreter.DebugState |= 1;
        return 0.0L;
    });
    interpreter.ExecuteCommand("Trace(1)", text);
    EXPECT_EQ(interpreter.DebugState, 1);
}

TEST_F(ExecutionTest, UserEventKindAndAtomsByDebugState) {
    Seen observed;
    SetProbe([&](TScriptNode*, std::string&) {
        observed = {interpreter.CodeKind, interpreter.DebugState};
        Atoms.CurrentAtom = Main;
        return 1.0L;
    });
    struct Case {
        std::uint8_t DebugState;
        std::uint8_t Kind;
        std::uint8_t KindAfter;
        std::uint8_t StateInside;
        bool AtomsKept;
    };
    const Case cases[] = {
        {0, kCodeSimulation, kCodeSimulation, 0, false},
        {1, 0, 0, 1, false},
        {2, kCodeAnimation, kCodeAnimation, 2 | kDebugNotDebuggable, true},
    };
    for (const Case& item : cases) {
        interpreter.DebugState = item.DebugState;
        interpreter.CodeKind = item.Kind;
        Atoms.CurrentAtom = Queue;
        std::string text;
        EXPECT_EQ(interpreter.ExecuteUserEvent("Trace(1)", text), 1);
        EXPECT_EQ(observed.Kind, kCodeUserEvents);
        EXPECT_EQ(observed.DebugState, item.StateInside);
        EXPECT_EQ(interpreter.CodeKind, item.KindAfter);
        EXPECT_EQ(interpreter.DebugState, item.DebugState);
        EXPECT_EQ(Atoms.CurrentAtom, item.AtomsKept ? Queue : Main);
    }
}

TEST_F(ExecutionTest, HeldAtomDisposedDuringACommandComesBackAsNone) {
    SetProbe([&](TScriptNode*, std::string&) {
        Atoms.DisposeTree(Other);
        return 0.0L;
    });
    interpreter.DebugState = 1;
    interpreter.CodeKind = kCodeSimulation;
    Atoms.CurrentAtom = Queue;
    Atoms.Involved = Other;
    std::string text;
    interpreter.ExecuteCommand("Trace(1)", text);
    Other = nullptr;
    EXPECT_EQ(Atoms.CurrentAtom, Queue);
    EXPECT_EQ(Atoms.Involved, nullptr);
}

TEST_F(ExecutionTest, ExecuteFileRunsTextAndCompressedText) {
    bool loadingSeen = false;
    SetProbe([&](TScriptNode* node, std::string& text) {
        loadingSeen = gModelLoading;
        return Num(node, 1, text);
    });
    const std::string plain = WriteFile("plain.mod", "a:=1;\r\n{{Two}}\r\nb:=Trace(2)");
    EXPECT_EQ(interpreter.ExecuteFile(plain, "Two"), 2);
    EXPECT_EQ(a->Number, 0);
    EXPECT_EQ(b->Number, 2);
    EXPECT_TRUE(loadingSeen);
    EXPECT_FALSE(gModelLoading);

    const std::string compressedPath = (std::filesystem::path(plain).parent_path() / "packed.mod").string();
    {
        std::ofstream out(compressedPath, std::ios::binary);
        CompressStringListToFile(out, {"a:=7;", "c:=+(a,1)"});
    }
    EXPECT_EQ(interpreter.ExecuteModelFile(compressedPath, ""), 8);
    EXPECT_EQ(c->Number, 8);
    EXPECT_TRUE(TakeErrors().empty());

    // A text that ends with ";" ends with an empty statement, whose number is 0.
    EXPECT_EQ(interpreter.ExecuteFile(WriteFile("ends.mod", "a:=4;\r\n"), ""), 0);
    EXPECT_EQ(a->Number, 4);
}

// A text file is read on in pieces while it runs: statements, comments and literals that lie across
// the pieces run as in one text.
TEST_F(ExecutionTest, ExecuteFileRunsAFileLargerThanItsPiecesWhole) {
    std::string script = "c:=0;";
    for (int i = 0; i < 40000; ++i)
        script += "c:=+(c,1);\r\n";
    script += "{" + std::string(300000, ';') + "}a:=Trace([" + std::string(300000, ';') + "]);";
    script += "b:=+(c,1)";
    SetProbe([&](TScriptNode*, std::string&) { return 7.0L; });
    EXPECT_EQ(interpreter.ExecuteFile(WriteFile("large.mod", script), ""), 40001);
    EXPECT_EQ(c->Number, 40000);
    EXPECT_EQ(a->Number, 7);
    EXPECT_TRUE(TakeErrors().empty());
}

// A file cut short while it runs fails where the reading reaches the missing part, as a file cut
// short before it is read does.
TEST_F(ExecutionTest, AFileCutShortWhileItRunsRaisesAndRestoresTheLoadingFlag) {
    std::string script = "Trace(1);";
    for (int i = 0; i < 100000; ++i)
        script += "c:=+(c,1);";
    const std::string path = WriteFile("cut.mod", script);
    SetProbe([&](TScriptNode*, std::string&) {
        std::filesystem::resize_file(path, 100);
        return 0.0L;
    });
    EXPECT_THROW(interpreter.ExecuteFile(path, ""), std::runtime_error);
    EXPECT_LT(c->Number, 100000);
    EXPECT_FALSE(gModelLoading);
}

TEST_F(ExecutionTest, ModelFileClearsTheUpgradeAnswer) {
    gModelUpgradeChoice = 1;
    gNoModelUpgrade = true;
    interpreter.ExecuteModelFile(WriteFile("m.mod", "a:=1"), "");
    EXPECT_EQ(gModelUpgradeChoice, 0);
    EXPECT_FALSE(gNoModelUpgrade);
    EXPECT_EQ(a->Number, 1);
}

// An empty file runs nothing in silence; a file that cannot be opened runs nothing and is named with
// the system's reason.
TEST_F(ExecutionTest, ExecuteFileRunsNothingForMissingOrEmptyFiles) {
    EXPECT_EQ(interpreter.ExecuteFile(WriteFile("empty.mod", ""), ""), 0);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(interpreter.ExecuteFile("/no/such/folder/x.mod", ""), 0);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Can not open file \"/no/such/folder/x.mod\": No such file or directory"});
    EXPECT_FALSE(gModelLoading);
}

// A drawing opened as a model is refused at once with one message naming it; a long text that is no
// script is quoted in its errors only in part, so that their length does not grow with its square.
TEST_F(ExecutionTest, AFileThatIsNoScriptIsRefusedOrQuotedInPart) {
    const std::string drawing = WriteFile("plan.dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n");
    EXPECT_EQ(interpreter.ExecuteFile(drawing, ""), 0);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Not a script or model file \"" + drawing + "\": it begins as a DXF drawing does"});

    std::string words;
    for (int i = 0; i < 2000; ++i) words += "word" + std::to_string(i) + " + ";
    EXPECT_EQ(interpreter.ExecuteFile(WriteFile("words.txt", words + "1"), ""), 0);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_FALSE(errors.empty());
    for (const std::string& error : errors) EXPECT_LT(error.size(), 500u) << error.substr(0, 200);

    // A file none of whose first 20 statements compiles is no script: it stops with one report
    // naming it. A script whose statements compile from the start runs on past later errors.
    std::string junk;
    for (int i = 0; i < 50; ++i) junk += "%PDF junk " + std::to_string(i) + ";\n";
    const std::string document = WriteFile("manual.pdf", junk);
    EXPECT_EQ(interpreter.ExecuteFile(document, ""), 0);
    const std::vector<std::string> junkErrors = TakeErrors();
    ASSERT_EQ(junkErrors.size(), 21u);
    EXPECT_EQ(junkErrors.back(),
              "Not a script or model file: its first 20 statements do not compile (file " + document + ", line 20)");
    interpreter.ExecuteFile(WriteFile("model.mod", "Trace(1);\n" + junk + "Trace(2);"), "");
    EXPECT_EQ(TakeErrors().size(), 50u);
}

// A binary file damaged in its header or trailer (here: cut short by ten bytes) runs nothing and is
// reported, naming it.
TEST_F(ExecutionTest, DamagedBinaryScriptFileRunsNothingAndIsReported) {
    std::string binary("\x00KQ\xEC\x08\x08\x08\x08\x1A\x48\x45\x00", 12);
    binary += std::string(40, '\x01');
    const std::string path = WriteFile("binary.mod", binary);
    EXPECT_EQ(interpreter.ExecuteFile(path, ""), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Invalid file format \"" + path + "\""});
    EXPECT_FALSE(gModelLoading);
}

TEST_F(ExecutionTest, DamagedCompressedFileRaisesAndRestoresTheLoadingFlag) {
    const std::string path =
        WriteFile("damaged.mod", std::string(kCompressedTextMarker) + "not a zlib stream");
    EXPECT_THROW(interpreter.ExecuteFile(path, ""), EDecompressionError);
    EXPECT_FALSE(gModelLoading);
}

// The text is inflated piece by piece while it runs, but a damaged stream runs none of its
// statements: its check value damaged (after more text than one piece), its end cut off, or one
// statement of its text changed late in a stream stored without compression, which stays sound but
// for its check value. Whole, the same text runs.
TEST_F(ExecutionTest, CompressedFileDamagedAtItsEndRunsNothing) {
    std::vector<std::string> lines(100000, "b:=b+1;");
    lines.front() = "a:=5;";
    std::ostringstream packed;
    CompressStringListToFile(packed, lines);
    const std::string bytes = packed.str();
    const std::string whole = WriteFile("whole.mod", bytes);
    std::string flipped = bytes;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x55);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    std::string stored = testing::StoredCompressedText(text);
    const std::size_t late = stored.find("b:=b+1;", stored.size() * 3 / 4);
    ASSERT_NE(late, std::string::npos);
    stored[late + 5] = '2';
    const std::string damaged[] = {WriteFile("flipped.mod", flipped),
                                   WriteFile("cut.mod", bytes.substr(0, bytes.size() - 3)),
                                   WriteFile("changed.mod", stored)};

    for (const std::string& path : damaged) {
        EXPECT_THROW(interpreter.ExecuteFile(path, ""), EDecompressionError) << path;
        EXPECT_EQ(a->Number, 0) << path;
        EXPECT_EQ(b->Number, 0) << path;
    }
    interpreter.ExecuteFile(whole, "");
    EXPECT_EQ(a->Number, 5);
    EXPECT_EQ(b->Number, 99999);
}

} // namespace
} // namespace kq
