// The internal statements of model files: a hand-written model file loaded in its three forms, and
// the statements one by one at their edges.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/triggers.h"
#include "kernel/base/lang_texts.h"
#include "kernel/files/compression.h"
#include "kernel/script/binary_script.h"
#include "kernel/services/link_services.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "tests/builtins/file_forms.h"
#include "tests/builtins/model_script_fixture.h"

namespace kq {
namespace {

// A model file in the order and form the model writer gives it: a container (file number 10) holding one atom
// (11) that waits at its output 2, a second atom (12) made from the library's class atom Server, their
// connection, two pending events, the experiment settings and the closing statement.
const std::vector<std::string> kModelFile = {
    "int011;",
    "int012;",
    "",
    "",
    "{Atom: Queue}",
    "",
    "sets;",
    "CreateAtom(BaseClass, s, [], 1);",
    "Set(onInit,[LateInit([Trace(5)])]);",
    "int023([Queue],255,1226);",
    "Version := 2;",
    "Set(Info,[waiting line]);",
    "SetChannels(1,2);",
    "int019(0,1);",
    "int001(10);",
    "int013(1,0, 1, 1, 0,0, [in one], [out one]);",
    "int013(2,1, 1, 0, 1,2, [], [out two]);",
    "SetLoc(1, 2, 0);",
    "LockPosition(0);",
    "LockSize(0);",
    "DisableIconRotation(0);",
    "CreateAttributes(2);",
    "SetAttributeName(r(1), [rate]);",
    "SetAtt(r(1), 0);",
    "SetAttributeName(r(2), [label]);",
    "SetTextAtt(r(2), [hello]);",
    "int024;",
    "int020(r(1), 0, 1);int020(r(2), 1, 0);",
    "SetTable(2, 1);",
    "int015(0, 64, [ \r\n1\r\n2\r\n]);",
    "int015(1, 80, [Head\r\n3.5\r\nx\r\n]);",
    "Set(onEvent, [Trace(1)]);",
    "SetStatus(0);",
    "int018;",
    "",
    "",
    "{Atom: Product}",
    "",
    "sets;",
    "CreateAtom(BaseClass, s, [], 1);",
    "int023([Product],0,1226);",
    "Version := 0;",
    "int001(11);",
    "int002(2);",
    "LockPosition(0);",
    "LockSize(0);",
    "DisableIconRotation(0);",
    "int024;",
    "SetStatus(0);",
    "int018;",
    "Up;",
    "",
    "",
    "{Atom: Sink}",
    "",
    "sets;",
    "int010(AtomByName([Server], Main));",
    "CreateAtom(AtomByName([Server], Main), Up(s), [], 1);",
    "int023([Sink],65280,1226);",
    "Version := 0;",
    "SetChannels(1,0);",
    "int001(12);",
    "LockPosition(0);",
    "LockSize(0);",
    "DisableIconRotation(0);",
    "CreateAttributes(1);",
    "SetAttributeName(r(1), [extra]);",
    "SetAtt(r(1), 0);",
    "int024;",
    "int020(1, 1, 0);",
    "SetStatus(0);",
    "int018;",
    "Up;",
    "int014(1,10,1,12,1);",
    "int006(20,10,7,1,12);",
    "int006(5,12,3,0,0);",
    "int032(1, 2, 2);",
    "int033(1, 1, 1, [10]);",
    "int033(1, 1, 2, [run]);",
    "int033(1, 2, 1, [20]);",
    "int033(1, 2, 2, []);",
    "int032(2, 1, 1);",
    "int033(2, 1, 1, [0.5]);",
    "int034;",
    "SetAtt(1, 30);",
    "int007;",
};

// The hand-written file leans on this fixture: it looks up Server by name under Main, and its
// experiment statements go to gExperimentAtom. Time is 100 so that a delay in the file can be told
// from an absolute time: int006 with delay 5 must come out as an event at 105.
class ModelFileStatementsTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        ClearLateInit();
        std::filesystem::create_directories(WorkFolder);
        Sim->Handler.LibraryRoot = Make(Sim->Handler.MainRoot, "Library");
        Server = MakeBound(Sim->Handler.LibraryRoot, "Server");
        // The value 4 is a marker. Sink is made from Server and the file sets attributes
        // afterwards, so a write that lands on the class atom would show as a changed 4; NamedAtt
        // also reads it through inheritance.
        Script("CreateAttributes(1, [speed], Server); SetAtt(1, 4, Server)");
        Experiment = MakeBound(Sim->Handler.LibraryRoot, "Experiment");
        // Gives the closing SetAtt(1, 30) of the model file an attribute to land in, once int034
        // has made Experiment the last atom.
        Run("CreateAttributes(1, [nrstatcols], Experiment)");
        gExperimentAtom = TAtomRef(Experiment);
        Sim->Time = 100;
        // The file creates its first atom relative to the last atom, so this is what puts Queue
        // and Sink directly under Model.
        SetLastAtom(Model);
    }
    void TearDown() override {
        ClearLateInit();
        ModelScriptTest::TearDown();
    }
    // The pending late initialisation lives in globals that outlast a test. It is cleared both
    // before and after, because Int018 in a later test would otherwise find code and an atom
    // reference left over from an earlier one.
    static void ClearLateInit() {
        gLateInitCode.clear();
        gLateInitAtom = TAtomRef();
    }

    // An atom Name in the model, bound to the variable of the same name, with the channel counts and
    // the number in the file given.
    TAtom* MakeLoaded(const std::string& name, std::uint16_t inputs, std::uint16_t outputs,
                      std::int32_t loadId) {
        TAtom* atom = MakeBound(Model, name);
        SetChannelCount(*atom, inputs, outputs);
        // Int006, Int014, int004 and int005 find their atoms by this number. 0 is what atoms hold
        // outside a load, so pass it when the test needs no lookup.
        atom->LoadID = loadId;
        return atom;
    }

    // Runs the statements of Text one after the other, as a script file's text runs.
    void Script(const std::string& text) { interpreter.ExecuteTextSection(text, ""); }

    std::string Path(const std::string& name) const { return (WorkFolder / name).string(); }

    // Ends the last line with CR LF too. One element may span several lines, as the int015 column
    // texts do, so the element count of a list is not its line count in the file.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }

    TAtom* Server = nullptr;
    TAtom* Experiment = nullptr;
};

// --- The model file in its three forms ----------------------------------------------------------

using testing::TFileForm;

// Runs each test body once per file form on the same list of lines, so expectations have to hold
// for text, compressed and binary alike or branch on GetParam().
class ModelFileFormTest : public ModelFileStatementsTest, public ::testing::WithParamInterface<TFileForm> {
protected:
    std::string WriteModelFile() { return WriteLines("model.mod", kModelFile); }

    // The file Name holding Lines in the form of the test.
    std::string WriteLines(const std::string& name, const std::vector<std::string>& lines) {
        const std::string path = Path(name);
        // The streams of the text and compressed forms are closed when their case ends, so the
        // file is complete before its path is handed to the loader.
        switch (GetParam()) {
        case TFileForm::Text: {
            // Binary mode keeps the CR LF of Joined as written; a text stream on Windows would
            // turn each LF into CR LF again and leave a doubled CR.
            std::ofstream(path, std::ios::binary) << Joined(lines);
            break;
        }
        case TFileForm::Compressed: {
            std::ofstream out(path, std::ios::binary);
            CompressStringListToFile(out, lines);
            break;
        }
        case TFileForm::Binary: {
            // The writer works with the fixture's interpreter and gets the joined text, not the
            // list, so names such as Server are looked up in the same surroundings as when the
            // text forms are loaded.
            TKQScriptWriter writer(interpreter);
            writer.Open(path);
            writer.WriteScriptText(Joined(lines));
            writer.Finish();
            break;
        }
        }
        return path;
    }
};

// What the statements restore of a channel record.
struct TChannelState {
    // The fields follow the parameters of int013 after the record number: int013(2,1, 1, 0, 1,2,
    // [], [out two]) is expected as {1, true, false, 1, 2, "", "out two"}.
    int OutWaiting;
    bool InOpen;
    bool OutOpen;
    int InStyle;
    int OutStyle;
    std::string InName;
    std::string OutName;
};

// Compares only what int013 restores. The connected atoms, their peers and Listening come from
// other statements and have to be checked separately.
void ExpectChannel(const qchan& channel, const TChannelState& expected) {
    EXPECT_EQ(channel.OutWaiting, expected.OutWaiting);
    EXPECT_EQ(channel.InOpen, expected.InOpen);
    EXPECT_EQ(channel.OutOpen, expected.OutOpen);
    EXPECT_EQ(channel.InStyle, expected.InStyle);
    EXPECT_EQ(channel.OutStyle, expected.OutStyle);
    EXPECT_EQ(channel.InName, expected.InName);
    EXPECT_EQ(channel.OutName, expected.OutName);
}

TEST_P(ModelFileFormTest, LoadingRebuildsTheSavedModel) {
    interpreter.ExecuteModelFile(WriteModelFile(), "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});

    // The ASSERT checks on the counts come before the child pointers and array elements are used,
    // so a failed load ends the test instead of dereferencing null.
    ASSERT_EQ(Model->Content, 2);
    TAtom* queue = Model->FirstChild;
    TAtom* sink = Model->LastChild;
    // Product is created inside Queue's part of the file, after Queue's int018, and the Up after
    // its own block steps back out; that is why it lies in Queue while Sink becomes Queue's
    // sibling.
    ASSERT_EQ(queue->Content, 1);
    TAtom* product = queue->FirstChild;
    EXPECT_EQ(queue->Name, "Queue");
    EXPECT_EQ(product->Name, "Product");
    EXPECT_EQ(sink->Name, "Sink");

    // The container's own records.
    EXPECT_FLOAT_EQ(queue->Color.R, 1);
    // The colour number holds red in its lowest byte and green in the next: 255 is pure red, while
    // Sink's 65280, which is 255 * 256, is pure green.
    EXPECT_FLOAT_EQ(queue->Color.G, 0);
    EXPECT_EQ(queue->DrawFlags, 1226u);
    EXPECT_EQ(queue->Rare().Info, "waiting line");
    EXPECT_EQ(queue->Version, 2);
    // From int019(0,1): the first parameter is the input side, the second the output side.
    EXPECT_FALSE(queue->InputsOpen);
    EXPECT_TRUE(queue->OutputsOpen);
    EXPECT_EQ(queue->Location.X, 1);
    EXPECT_EQ(queue->Location.Y, 2);
    // One record serves the input and the output of the same number, so SetChannels(1,2) needs two
    // records, the larger of both counts.
    ASSERT_EQ(queue->ChannelRecords(), 2);
    ExpectChannel(queue->Channels[0], {0, true, true, 0, 0, "in one", "out one"});
    ExpectChannel(queue->Channels[1], {1, true, false, 1, 2, "", "out two"});
    ASSERT_EQ(queue->AttributeCount(), 2);
    EXPECT_EQ(queue->Attributes[0]->Name, "rate");
    // int020 takes the attribute, then the inherited mark, then the shared mark: int020(r(1), 0,
    // 1) makes the first attribute shared only, and int020(r(2), 1, 0) makes the second inherited
    // only.
    EXPECT_TRUE(queue->Attributes[0]->Shared);
    EXPECT_FALSE(queue->Attributes[0]->Inherited);
    EXPECT_EQ(queue->Attributes[1]->Expr.Text, "hello");
    EXPECT_TRUE(queue->Attributes[1]->Inherited);
    EXPECT_FALSE(queue->Attributes[1]->Shared);
    ASSERT_TRUE(queue->Table);
    // SetTable(2, 1) counts the data cells; the header row and header column come on top, which
    // gives 3 rows and 2 columns. GetCell on the table takes the column first, then the row, both
    // from 0.
    EXPECT_EQ(queue->Table->RowCount(), 3);
    EXPECT_EQ(queue->Table->ColCount(), 2);
    // The file has a single blank on this line of the column text, and it reads back as an empty
    // cell.
    EXPECT_EQ(queue->Table->GetCell(0, 0), "");
    EXPECT_EQ(queue->Table->GetCell(0, 2), "2");
    EXPECT_EQ(queue->Table->GetCell(1, 0), "Head");
    EXPECT_EQ(queue->Table->GetCell(1, 1), "3.5");
    EXPECT_EQ(queue->Table->GetCell(1, 2), "x");
    EXPECT_EQ(queue->Table->GetColWidth(1), 80);
    EXPECT_NE(queue->Trigger(TAtomTrigger::OnEvent).Code, nullptr);
    // The late initialisation ran once, at the end of the block, as the OnInit of the container,
    // whose own OnInit text is back.
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"Queue", kTriggerCount, "-", 5}}));
    // Only the text is restored, not compiled code, in contrast to OnEvent above, whose Code is
    // set.
    EXPECT_EQ(queue->Trigger(TAtomTrigger::OnInit).Text, "LateInit([Trace(5)])");
    EXPECT_EQ(queue->Trigger(TAtomTrigger::OnInit).Code, nullptr);

    // Matches the container's second record, where int013 restored one waiting atom at output 2.
    EXPECT_EQ(product->WaitingOutput, 2);
    EXPECT_EQ(sink->Mother, Server);
    // The first attribute comes from Server and CreateAttributes(1) adds the second. In Sink's
    // block r(1) therefore means Attributes[1], the first one of its own, while the plain 1 in
    // int020(1, 1, 0) means Attributes[0].
    ASSERT_EQ(sink->AttributeCount(), 2);
    EXPECT_TRUE(sink->Attributes[0]->Inherited);
    EXPECT_EQ(sink->Attributes[1]->Name, "extra");

    // The connection, listening on the receiver's side.
    EXPECT_EQ(OutputAtom(queue, 1), sink);
    // In int014(1,10,1,12,1) the numbers 10 and 12 are the sender and the receiver, and the last 1
    // turns listening on.
    EXPECT_EQ(InputAtom(sink, 1), queue);
    EXPECT_TRUE(sink->Channels[0].Listening);

    // The events, due at the loading time plus their delays.
    ASSERT_EQ(Sim->EventList.Count(), 2u);
    // The file gives the event with delay 20 first, yet the one with delay 5 heads the list, since
    // the list is ordered by time: 100 + 5 = 105 comes before 100 + 20 = 120.
    const TEventRec* first = Sim->EventList.First();
    EXPECT_EQ(first->Atom, sink);
    EXPECT_EQ(first->Time, 105);
    EXPECT_EQ(first->EventCode, 3);
    // int006 names the involved atom last; the 0 there stands for none.
    EXPECT_EQ(first->Involved.Get(), nullptr);
    // Running to 110 consumes the event at 105 and stops short of the one at 120, which then heads
    // the list.
    Sim->Run(FarDeadline(), 110);
    const TEventRec* second = Sim->EventList.First();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Atom, queue);
    EXPECT_EQ(second->Time, 120);
    EXPECT_EQ(second->EventCode, 7);
    EXPECT_EQ(second->Priority, 1);
    EXPECT_EQ(second->Involved.Get(), sink);

    // The experiment tables and attributes.
    ASSERT_TRUE(Experiment->Table);
    // int032(1, 2, 2) sizes without the headers, hence 3 rows. int033 takes the row before the
    // column, the reverse of GetCell: int033(1, 1, 2, [run]) is read back with GetCell(2, 1).
    EXPECT_EQ(Experiment->Table->RowCount(), 3);
    EXPECT_EQ(Experiment->Table->GetCell(2, 1), "run");
    EXPECT_EQ(Experiment->Table->GetCell(1, 2), "20");
    EXPECT_EQ(Experiment->Table->GetCell(2, 2), "");
    EXPECT_EQ(Experiment->Attributes[0]->Value, 30);
    // The closing SetAtt(1, 30) must reach Experiment alone, although Server also has an attribute
    // 1.
    EXPECT_EQ(Server->Attributes[0]->Value, 4);

    // Every file number is cleared again.
    for (TAtom* atom = Sim->Handler.MainRoot; atom != nullptr;
         atom = NextInPreOrder(Sim->Handler.MainRoot, atom))
        EXPECT_EQ(atom->LoadID, 0) << atom->Name;
}

TEST_P(ModelFileFormTest, TheExperimentChildTableIsFilledWhenThereIsAChild) {
    // The child has to exist before the load. Statements with 2 as their first parameter,
    // int032(2, 1, 1) and int033(2, 1, 1, [0.5]), go to its table; without a child they do
    // nothing, as in the test above.
    TAtom* child = Make(Experiment, "Settings");
    interpreter.ExecuteModelFile(WriteModelFile(), "");
    ASSERT_TRUE(child->Table);
    EXPECT_EQ(child->Table->RowCount(), 2);
    EXPECT_EQ(child->Table->GetCell(1, 1), "0.5");
}

// A statement that fails while its file loads is reported with the file and the line it stands on
// (its first line, past blanks and comments); the binary form, which has no lines, names the section
// and the statement's number in it. Statements that do not compile never reach a binary file.
TEST_P(ModelFileFormTest, LoadErrorsNameTheFileAndTheLine) {
    const std::vector<std::string> before = {
        "Pi;", "", "{a comment", "over two lines} Concat([a text", "on two lines], [x]);", "{{Main}}", "Pi;",
    };
    const struct {
        const char* Name;
        std::vector<std::string> Failing; // put after Before, Filler times "Pi;" before it
        int Filler;
        std::string Error;
        int Line;      // of the text forms, 0 when the statement cannot be written in the binary form
        int Statement; // of the binary form in section Main
    } cases[] = {
        {"bad statement", {"If(1);"}, 0,
         "Function \"If\" called with 1 parameter, expected 2 minimum, 3 maximum in statement: If(1)", 8, 0},
        {"unknown function", {"  {lead}", " Foo(2);"}, 0, "Unknown function or variable \"Foo\" in statement: Foo(2)",
         9, 0},
        {"bad assignment", {"Sqrt([abc])", " := 4;"}, 0, "The target cannot be set; function id 193", 8, 2},
        {"far into a long file", {"Sqrt(2) := 4;"}, 100000, "The target cannot be set; function id 193",
         100008, 100002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A statement that does not compile has no place in a binary file, so these cases have no
        // site to check there.
        if (GetParam() == TFileForm::Binary && c.Statement == 0) continue;
        std::vector<std::string> lines = before;
        lines.insert(lines.end(), static_cast<std::size_t>(c.Filler), "Pi;");
        lines.insert(lines.end(), c.Failing.begin(), c.Failing.end());
        const std::string path = WriteLines("broken.mod", lines);
        // Drops what has been reported up to here, including while the file was written, so that
        // the comparison below sees the reports of the load alone.
        TakeErrors();
        interpreter.ExecuteModelFile(path, "");
        const std::string site = GetParam() == TFileForm::Binary
                                     ? ", section Main, statement " + std::to_string(c.Statement)
                                     : ", line " + std::to_string(c.Line);
        // Compares the whole list, so a second report for the same statement, or one for the lines
        // around it, fails as well.
        EXPECT_EQ(TakeErrors(), (std::vector<std::string>{c.Error + " (file " + path + site + ")"}));
    }
    // Reports made outside a loading file, and after it, name no file.
    Run("Foo(3)");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Unknown function or variable \"Foo\" in statement: Foo(3)"}));
}

// Makes one test per file form out of each TEST_P above, with FileFormName supplying the suffix
// that tells them apart in the output.
INSTANTIATE_TEST_SUITE_P(Forms, ModelFileFormTest,
                         testing::AllFileForms(), testing::FileFormName);

// --- The statements at their edges --------------------------------------------------------------

TEST_F(ModelFileStatementsTest, EveryStatementIsBuilt) {
    // Only the ids listed here have to be absent from the unbuilt ones; unbuilt ids outside the
    // list do not fail the test.
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id :
         {367, 363, 364, 365, 366, 368, 448, 535, 536, 548, 549, 550, 552, 553, 575, 586,  838,  593,
          594, 634, 647, 652, 711, 693, 697, 735, 745, 751, 765, 770, 796, 831, 648, 1087, 1088, 1089, 888})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

TEST_F(ModelFileStatementsTest, EventForAnUnknownAtomIsReportedAndLeavesANilAtom) {
    TAtom* atom = MakeLoaded("Known", 0, 0, 4);
    Run("int006(5, 99, 1, 0, 4)");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Error while loading, atom not found"}));
    // The last atom is cleared rather than left as it was, so statements that follow cannot land
    // on an atom from before.
    EXPECT_EQ(LastAtom(), nullptr);
    EXPECT_TRUE(Sim->EventList.Empty());
    // The involved atom may be unknown: the event goes without one.
    Run("int006(5, 4, 1, 0, 99)");
    EXPECT_EQ(LastAtom(), atom);
    ASSERT_EQ(Sim->EventList.Count(), 1u);
    EXPECT_EQ(Sim->EventList.First()->Involved.Get(), nullptr);
}

// A column text of fewer lines than the table has rows writes the rows it covers and then ends
// in the list's index error, which names the statement.
TEST_F(ModelFileStatementsTest, TableColumnWithTooFewLinesEndsInTheIndexError) {
    TAtom* atom = MakeLoaded("Table", 0, 0, 5);
    Sim->Handler.SetTableSize(*atom, 3, 2);
    SetLastAtom(atom);
    Run("Int015(2, 40, [only])");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{GetLangText(3023) +
                                                      " \"Int015\":List index out of bounds (1)"}));
    // The handler's GetCell takes the row first, unlike GetCell on the table itself: this is row
    // 0, column 2.
    EXPECT_EQ(Sim->Handler.GetCell(*atom, 0, 2), "only");
    EXPECT_EQ(atom->Table->GetColWidth(2), 40);
}

TEST_F(ModelFileStatementsTest, ConnectionWithAnUnknownAtomDoesNothingSilently) {
    TAtom* from = MakeLoaded("From", 0, 1, 1);
    TAtom* to = MakeLoaded("To", 1, 0, 2);
    // An unknown receiver, an unknown sender, and sender 0. The last must not match even though
    // atoms outside a load carry the number 0.
    for (const char* statement : {"Int014(1, 1, 1, 3, 1)", "Int014(1, 3, 1, 2, 0)", "Int014(1, 0, 1, 2)"}) {
        Run(statement);
        EXPECT_EQ(OutputAtom(from, 1), nullptr) << statement;
        EXPECT_EQ(InputAtom(to, 1), nullptr) << statement;
    }
    EXPECT_TRUE(TakeErrors().empty());
    // Without the fifth parameter the connection is made but does not listen.
    Run("Int014(1, 1, 1, 2)");
    EXPECT_EQ(OutputAtom(from, 1), to);
    EXPECT_FALSE(to->Channels[0].Listening);
}

TEST_F(ModelFileStatementsTest, LateInitRunsOnlyForItsOwnAtom) {
    TAtom* owner = MakeBound(Model, "Owner");
    TAtom* other = MakeBound(Model, "Other");
    Run("Int018"); // nothing pending
    gLateInitCode = "Trace(2)";
    gLateInitAtom = TAtomRef(owner);
    // Naming a bound atom makes it the last atom, which is the one Int018 compares with
    // gLateInitAtom.
    Script("Other; Int018"); // pending for another atom
    EXPECT_TRUE(Firings.empty());
    // The code still runs here, so the call for the other atom must have left it pending instead
    // of dropping it.
    Script("Owner; Int018");
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"Owner", kTriggerCount, "-", 2}}));
    EXPECT_EQ(LastAtom(), owner);
    (void)other;
}

TEST_F(ModelFileStatementsTest, LateInitWithCodeThatDoesNotCompileLeavesTheMothersOnInitAlone) {
    TAtom* mother = Make(Sim->Handler.LibraryRoot, "Mother");
    // Gives the mother an OnInit that would show up in Firings if the failed late code fell back
    // to the inherited trigger.
    SetCode(mother, TAtomTrigger::OnInit, 8);
    TAtom* atom = MakeBound(Model, "Child");
    atom->Mother = mother;
    // Mother is set directly here, so the use count is kept in step by hand; both are undone at
    // the end, before the fixture takes the atoms down.
    ++mother->MotherUses;
    gLateInitCode = "+(";
    gLateInitAtom = TAtomRef(atom);
    Script("Child; Int018");
    EXPECT_TRUE(Firings.empty());
    EXPECT_FALSE(TakeErrors().empty());
    atom->Mother = nullptr;
    --mother->MotherUses;
}

TEST_F(ModelFileStatementsTest, AttributeMarksOutsideTheAttributesChangeNothing) {
    TAtom* atom = MakeBound(Model, "Marked");
    Run("CreateAttributes(2, [], Marked)");
    // With two attributes, 0 and 3 lie just outside the range. The first statement names the atom
    // as its last parameter, the second relies on the last atom.
    for (const char* statement : {"Int020(0, 1, 1, Marked)", "Int020(3, 1, 1)"}) {
        Script(std::string("Marked; ") + statement);
        for (const auto& attribute : atom->Attributes)
            EXPECT_FALSE(attribute->Inherited || attribute->Shared) << statement;
    }
    // Int024 clears the marks that Int020 has just set. In the model file int024 stands ahead of
    // int020, so the marks set there last.
    Script("Marked; Int020(2, 1, 1); Int024");
    EXPECT_FALSE(atom->Attributes[1]->Inherited || atom->Attributes[1]->Shared);
}

TEST_F(ModelFileStatementsTest, ChannelRecordWithFourParametersHasNoStylesOrNames) {
    TAtom* atom = MakeLoaded("Channels", 1, 1, 0);
    // The first call fills the record completely. The short call must then reset styles and names
    // to 0 and empty, not keep 4, 5, in and out.
    Script("Channels; Int013(1, 3, 1, 0, 4, 5, [in], [out]); Int013(1, 2, 0, 1)");
    ExpectChannel(atom->Channels[0], {2, false, true, 0, 0, "", ""});
    Script("Channels; Int013(2, 9, 0, 0)"); // no such record
    EXPECT_EQ(atom->Channels[0].OutWaiting, 2);
}

TEST_F(ModelFileStatementsTest, OlderChannelStatementsRestoreBothSides) {
    TAtom* sender = MakeLoaded("Sender", 0, 2, 6);
    TAtom* receiver = MakeLoaded("Receiver", 1, 0, 7);
    // int003 takes the record, input peer, output peer, waiting count, input open and output open.
    // int004(2, 7) then links both ends: output 2 of the sender points at atom 7, and record 1 of
    // that atom, the output peer just set, points back.
    Script("Sender; int003(2, 0, 1, 4, 1, 0); int004(2, 7); int004(1, 8)");
    const qchan& out = sender->Channels[1];
    EXPECT_EQ(out.OutAtom, receiver);
    EXPECT_EQ(out.OutPeer, 1);
    EXPECT_EQ(out.OutWaiting, 4);
    EXPECT_FALSE(out.OutOpen);
    EXPECT_EQ(receiver->Channels[0].InAtom, sender);
    EXPECT_EQ(sender->Channels[0].OutAtom, nullptr); // unknown id
    // The same connection given from the receiver's side, int005(1, 6) naming the sender of input
    // 1; the link made earlier must survive it.
    Script("Receiver; int003(1, 2, 0, 0, 1, 1); int005(1, 6)");
    EXPECT_EQ(receiver->Channels[0].InPeer, 2);
    EXPECT_EQ(receiver->Channels[0].InAtom, sender);
    EXPECT_EQ(sender->Channels[1].OutAtom, receiver);
}

TEST_F(ModelFileStatementsTest, ExperimentStatements) {
    Run("int033(2, 1, 1, [5])"); // no child: nothing
    EXPECT_FALSE(Experiment->Table);
    Run("int032(2, 1, 1)");
    EXPECT_FALSE(Experiment->Table);
    // With no child the call with 2 is dropped again, while the call with 3 writes to the
    // experiment atom's table, so cell (1, 1) holds 7 and not 5.
    Script("int032(1, 1, 1); int033(2, 1, 1, [5]); int033(3, 1, 1, [7])");
    EXPECT_EQ(Experiment->Table->GetCell(1, 1), "7"); // any other which: the experiment atom's table
    Run("int034(1, 2)");
    EXPECT_EQ(LastAtom(), Experiment);
    // Without an experiment atom the table statements do nothing, and int034 leaves no last atom;
    // none of them reports anything.
    gExperimentAtom = TAtomRef();
    Script("int032(1, 3, 3); int033(1, 1, 1, [1]); int034");
    EXPECT_EQ(LastAtom(), nullptr);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ModelFileStatementsTest, ResetDefinitionMakesABareAtom) {
    TAtom* atom = MakeBound(Model, "Old");
    // Int023 wipes location, channels and Info along with setting name, colour and flags.
    // Statements such as SetChannels and SetLoc therefore have to follow it in an atom's block, as
    // they do in the model file.
    Script("Old; SetLoc(1, 2, 3); SetChannels(2, 2); Set(Info, [info]); Int023([New], 65536, 7)");
    EXPECT_EQ(atom->Name, "New");
    // 65536 is 1 in the third byte, which is blue, so the component is 1/255.
    EXPECT_FLOAT_EQ(atom->Color.B, 1.0f / 255);
    EXPECT_EQ(atom->DrawFlags, 7u);
    EXPECT_EQ(atom->Location.X, 0);
    EXPECT_EQ(atom->ChannelRecords(), 0);
    EXPECT_EQ(atom->Rare().Info, "");
    SetLastAtom(nullptr);
    Run("Int023([None], 1, 1)"); // without a: nothing
    EXPECT_TRUE(TakeErrors().empty());
}

// What the statements of a loaded atom's block set, in words.
std::string BlockState(const TAtom& atom) {
    std::ostringstream out;
    // Status goes through int so that it prints as a number and not as a character. Colours are
    // scaled back to 0 to 255; blue is left out, so the cases below cannot see it.
    out << atom.Name << " status " << int{atom.Status} << " load " << atom.LoadID << " colour "
        << std::lround(atom.Color.R * 255) << "," << std::lround(atom.Color.G * 255) << " flags "
        << atom.DrawFlags << " size " << atom.Size.X << "," << atom.Size.Y << "," << atom.Size.Z << " locks "
        << atom.LockPosition << atom.LockSize << atom.NoIconRotation << " version " << atom.Version
        << " tree icon " << atom.TreeIcon << " [" << atom.Rare().TreeIconSource << "]";
    return out.str();
}

// Each statement of a loaded atom's block with its parameters as constants, as expressions, out of
// range and of the wrong kind: what it sets on a, its result, and what it reports; without a it
// changes nothing and reports what it reported before.
TEST_F(ModelFileStatementsTest, BlockStatementsTakeConstantsAndExpressionsAlike) {
    const std::string fresh = "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 000 version 0 "
                              "tree icon 0 []";
    struct Case {
        const char* Statement;
        // Compared as a prefix only: what follows its end in the state text is not checked, so a
        // case has to spell the text out as far as the field it is about.
        const char* State; // BlockState after it; nullptr: unchanged
        long double Result;
        int ReportsWithoutAtom;
    };
    // Numbers are rounded, then cut to the width of their field: status 2.5 gives 3, 258 gives 258
    // - 256 = 2 and -1 gives 255; the load number 4294967297, or 2^32 + 1, gives 1. A text where a
    // number is expected leaves status, load number, locks and version as they were, but counts as
    // 0 for colour and size. A negative size loses its sign.
    const Case cases[] = {
        {"SetStatus(3)", "Block status 3 load 0", 0, 1},
        {"SetStatus(+(1, 1.5))", "Block status 3 load 0", 0, 1},
        {"SetStatus(258)", "Block status 2 load 0", 0, 1},
        {"SetStatus(-1)", "Block status 255 load 0", 0, 1},
        {"SetStatus([7])", nullptr, 0, 1},
        {"int001(12)", "Block status 0 load 12", 0, 0},
        {"int001(+(4, 0.5))", "Block status 0 load 5", 0, 0},
        {"int001(4294967297)", "Block status 0 load 1", 0, 0},
        {"int001([x])", nullptr, 0, 0},
        {"Int023([N], 258, 7)", "N status 0 load 0 colour 2,1 flags 7 size 0,0,0", 0, 0},
        {"Int023(Concat([N], [2]), +(255, 0.4), +(3, 0.5))", "N2 status 0 load 0 colour 255,0 flags 4 size 0,0,0",
         0, 0},
        {"Int023([N], [255], -1)", "N status 0 load 0 colour 0,0 flags 4294967295 size 0,0,0", 0, 0},
        {"SetSize(2, 3.5, 4)", "Block status 0 load 0 colour 0,0 flags 1226 size 2,3.5,4", 0, 1},
        {"SetSize(+(1, 1), [x], -4)", "Block status 0 load 0 colour 0,0 flags 1226 size 2,0,4", 0, 1},
        {"SetSize(1, 2, [z])", "Block status 0 load 0 colour 0,0 flags 1226 size 1,2,0", 0, 1},
        {"LockPosition(1)", "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 100", 0, 1},
        {"LockSize(+(0.5, 0.5))", "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 010", 0, 1},
        {"LockPosition(2)", nullptr, 0, 1},
        {"LockSize([1])", nullptr, 0, 1},
        {"DisableIconRotation(1)", "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 001", 0, 1},
        {"Version := 3", "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 000 version 3", 3, 1},
        {"Version := +(1, 0.25)", "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 000 version 1.25",
         1.25L, 1},
        {"Set(Version, [x])", nullptr, 0, 1},
        {"SetTreeIcon([])", nullptr, 0, 1},
        {"SetTreeIcon(Concat([], []))",
         "Block status 0 load 0 colour 0,0 flags 1226 size 1,1,1 locks 000 version 0 tree icon 0 [Concat([],[])]", 0,
         1},
    };
    for (const Case& c : cases) {
        // A new atom per case keeps the effect of one statement out of the next; it is disposed of
        // at the end of the round.
        TAtom* atom = MakeBound(Model, "Block");
        atom->Size = {1, 1, 1};
        SetLastAtom(atom);
        EXPECT_EQ(Run(c.Statement).Number, c.Result) << c.Statement;
        const std::string state = BlockState(*atom);
        if (c.State == nullptr)
            EXPECT_EQ(state, fresh) << c.Statement;
        else
            EXPECT_EQ(state.substr(0, std::string(c.State).size()), c.State) << c.Statement;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << c.Statement;
        // The second run has no last atom. The first atom is still alive, so its state can be
        // compared to show that the statement did not reach it.
        SetLastAtom(nullptr);
        Run(c.Statement);
        EXPECT_EQ(BlockState(*atom), state) << c.Statement;
        const std::vector<std::string> errors = TakeErrors();
        // int001 and Int023 stay silent without an atom; the other statements report once, with a
        // message that begins with language text 3531.
        EXPECT_EQ(errors.size(), static_cast<std::size_t>(c.ReportsWithoutAtom)) << c.Statement;
        if (!errors.empty()) {
            EXPECT_EQ(errors[0].substr(0, GetLangText(3531).size()), GetLangText(3531)) << c.Statement;
        }
        Sim->Handler.DisposeTree(atom);
    }
}

TEST_F(ModelFileStatementsTest, LastAtomBookkeeping) {
    TAtom* kept = MakeBound(Model, "Kept");
    MakeBound(Model, "Other");
    // Int011 remembers the last atom and Int012 brings it back, so naming Other in between has no
    // lasting effect.
    Script("Kept; Int011; Other; Int012");
    EXPECT_EQ(LastAtom(), kept);
    Run("Int010(Other)");
    EXPECT_EQ(LastAtom()->Name, "Other");
    // An atom that cannot be found clears the last atom instead of keeping Other, and gives a
    // single report.
    Run("Int010(AtomByID(999999))");
    EXPECT_EQ(LastAtom(), nullptr);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(ModelFileStatementsTest, RootAtomsAreForgottenOnlyWhileTheyAreCurrent) {
    TAtom* library = Sim->Handler.LibraryRoot;
    Sim->Handler.CurrentAtom = library;
    // Int008 concerns the model atom and Int009 the library root. Each clears its pointer only
    // when that atom is the current one, so Int008 changes nothing while the library is current.
    Run("Int008");
    EXPECT_EQ(Sim->Handler.ModelAtom, Model);
    Run("Int009");
    EXPECT_EQ(Sim->Handler.LibraryRoot, nullptr);
    Sim->Handler.CurrentAtom = Model;
    Run("Int008");
    EXPECT_EQ(Sim->Handler.ModelAtom, nullptr);
}

TEST_F(ModelFileStatementsTest, EmptyStatementsEvaluateNothingAndGiveZero) {
    for (const char* statement :
         {"Int016(Trace(1),2,3,4,5,6,7,8,9,10,11,12,13,14,15)", "Int016a(Trace(1))", "Int017(Trace(1))",
          "Int021(Trace(1))", "Int022(Trace(1))", "Int025(Trace(1))", "Int026(Trace(1))", "Int029(Trace(1))",
          "Int030(Trace(1))"}) {
        // Trace would leave an entry in Firings if a parameter were evaluated, so the empty list
        // after the loop proves that none was.
        const TScriptResult result = Run(statement);
        EXPECT_EQ(result.Number, 0) << statement;
        EXPECT_EQ(result.Text, "") << statement;
    }
    EXPECT_TRUE(Firings.empty());
    // The 0 counts as false, so a condition made of such a statement takes the else branch.
    EXPECT_EQ(Value("If(Int026, 1, 2)"), 2);
    // Int027 is the exception: it hands its parameter back unchanged.
    EXPECT_EQ(Run("Int027([as it is])").Text, "as it is");
}

TEST_F(ModelFileStatementsTest, SilentModeAndSocketText) {
    Links().SocketMessageText() = "received";
    EXPECT_EQ(Run("Int031").Text, "received");
    Links().SocketMessageText().clear();
    Run("Silent(2)");
    EXPECT_EQ(gSilentMode, 2);
    // The mode is a global, so it is put back to 0 for the tests that follow.
    Run("Silent(0)");
    EXPECT_EQ(gSilentMode, 0);
}

TEST_F(ModelFileStatementsTest, NamedAttReadsAsAttAndCanBeSet) {
    TAtom* atom = MakeBound(Sim->Handler.MainRoot, "Holder");
    atom->Mother = Server;
    ++Server->MotherUses;
    Script("CreateAttributes(2, [], Holder); SetAttributeName(2, [own], Holder); SetAtt(2, 6, Holder)");
    // The inherited mark makes attribute 1 read from the mother, giving Server's 4; attribute 2
    // stays the atom's own with 6.
    Script("Holder; int020(1, 1, 0)");
    EXPECT_EQ(Value("NamedAtt(1, Holder)"), 4); // inherited from Server
    EXPECT_EQ(Value("NamedAtt([own], Holder)"), 6);
    // Setting goes through the same lookup as reading: attribute 2 changes from 6 to 9.
    Run("Set(NamedAtt(2, Holder), 9)");
    EXPECT_EQ(Value("NamedAtt(2, Holder)"), 9);
    atom->Mother = nullptr;
    --Server->MotherUses;
}

} // namespace
} // namespace kq
