// A model saved by a saving script, loaded into an empty model and saved again: the files agree
// byte for byte in each form, a model saved in the middle of a run goes on with the same events,
// and loading reports nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/models/model_file.h"
#include "kernel/stochastics/random_streams.h"
#include "kernel/base/restore_on_exit.h"
#include "tests/builtins/file_forms.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/kernel/script/script_statements.h"

namespace kq {
namespace {

// Code for every trigger slot: brackets, line breaks and tabs must survive the file.
const char* const kSlotCode[kTriggerCount] = {
    "Trace(1)",
    "Do(Trace(2),\r\n\tTrace(3))",
    "Trace(StringLength([a [nested] text]))",
    "Trace(4)",
    "If(1 > 0,\r\n\tTrace(5),\r\n\tTrace(6))",
    "Trace(7)",
    "Trace(8)",
    "Trace(9)",
    "Trace(10)",
    "Trace(11)",
    "Trace(12)",
    "Trace(13)",
    "Trace(14)",
    "Trace(StringLength([]))",
    "Trace(15)",
};

// One pending event, the atoms by name.
struct TPending {
    double Time;
    std::string Atom;
    int Code;
    int Priority;
    std::string Involved;
    friend bool operator==(const TPending&, const TPending&) = default;
    friend bool operator<(const TPending& a, const TPending& b) {
        return std::tie(a.Time, a.Atom, a.Code, a.Priority, a.Involved) <
               std::tie(b.Time, b.Atom, b.Code, b.Priority, b.Involved);
    }
};

std::ostream& operator<<(std::ostream& out, const TPending& e) {
    return out << "{" << e.Time << ", " << e.Atom << ", " << e.Code << ", " << e.Priority << ", "
               << e.Involved << "}";
}

class ModelRoundTripTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        gFile = std::make_unique<TFile>();
        sandbox_ = std::make_unique<TFileSandbox>("kq_round_");
        Sim->Handler.LibraryRoot = Make(Sim->Handler.MainRoot, "Library");
        server_ = MakeBound(Sim->Handler.LibraryRoot, "Server");
        Script("CreateAttributes(2, [speed], Server); SetAttributeName(2, [kind], Server);"
               "SetAtt(1, 4, Server); SetTextAtt(2, [fast], Server)");
        TAtom* experiment = MakeBound(Sim->Handler.LibraryRoot, "Experiment");
        Script("CreateAttributes(1, [nrstatcols], Experiment); SetAtt(1, 2, Experiment);"
               "SetTable(2, 2, Experiment); SetCell(1, 1, 10, Experiment); SetCell(2, 2, [run], Experiment)");
        gExperimentAtom = TAtomRef(experiment);
        SetLastAtom(Model);
        // As the application script does: a file names the atom files of its library's classes.
        Script("RegisterFunction([int023atm], [Various], 2, 2, [0], [], [], 0, [Engine])");
    }
    void TearDown() override {
        gFile = std::make_unique<TFile>();
        sandbox_.reset();
        ModelScriptTest::TearDown();
    }

    // Runs the statements of Text one after the other, as a script file's text runs.
    void Script(const std::string& text) { interpreter.ExecuteTextSection(text, ""); }
    std::string PathOf(const std::string& name) const { return sandbox_->PathOf(name); }
    std::string Contents(const std::string& name) const { return sandbox_->Contents(name); }

    // Saves the model to Name as a saving script does: a text file (deflated when Compressed is set)
    // through SaveModel, or a binary script file through the tree walks of the save statements.
    void SaveText(const std::string& name, bool compressed, bool intermediate = false) {
        Run("ReIndex");
        Script("FileOpen(" + sandbox_->Q(name) + "); FileClear; Compressed(" + (compressed ? "1" : "0") +
               ");" + (intermediate ? "SaveModelIntermediate" : "SaveModel") + "; SaveFinish; FileClose");
    }
    void SaveBinary(const std::string& name) {
        Run("ReIndex");
        Script("StartFileSave(" + sandbox_->Q(name) +
               ");"
               "ForAtomTreeUnder(model, SaveAtom, 0); ForAtomTreeUnder(model, SaveAtomConnect, 0);"
               "ForAtomTreeUnder(model, SaveAtomEvents, 0); ExperimentSaveSettings; SaveFinish; FileClose");
    }

    // The statements of a binary file as script text.
    std::vector<std::string> Statements(const std::string& name) {
        return testing::BinaryStatements(interpreter, PathOf(name));
    }

    // Empties the model and the event list and runs the file with the model atom as `a`.
    void Load(const std::string& name) {
        while (Model->FirstChild != nullptr)
            Sim->DestroyAtom(Model->FirstChild, false);
        Sim->EventList.Clear();
        SetLastAtom(Model);
        interpreter.ExecuteFile(PathOf(name), "");
    }

    // Every pending event of the model's atoms, sorted.
    std::vector<TPending> PendingEvents() const {
        std::vector<TPending> events;
        for (TAtom* atom = Model->FirstChild; atom != nullptr; atom = NextInPreOrder(Model, atom))
            for (const TEventRec* e : Sim->EventList.EventsOfAtom(atom))
                events.push_back({e->Time, atom->Name, e->EventCode, e->Priority,
                                  e->Involved.Get() != nullptr ? e->Involved.Get()->Name : ""});
        std::sort(events.begin(), events.end());
        return events;
    }

    // Queue (a container holding Product) with every kind of setting and all trigger codes, Sink made
    // from the library's Server with inherited and own attributes, a connection, pending events.
    void BuildModel() {
        TAtom* queue = MakeBound(Model, "Queue");
        TAtom* product = MakeBound(queue, "Product");
        TAtom* sink = Sim->CreateAtom(server_, Model, "Sink", false, {}, false, nullptr, false);
        Bind("Sink", sink);
        Script("SetAtt(1, 7, Sink); CreateAttributes(3, [], Sink); SetAttributeName(r(1), [zero], Sink);"
               "SetAttributeName(r(2), [twice], Sink); SetExprAtt(r(2), [speed * 2], Sink);"
               "SetAttributeName(r(3), [note], Sink); SetTextAtt(r(3), [a b], Sink)");
        sink->Attributes[1]->Inherited = true;
        sink->Attributes[2]->Shared = true;
        Script("CreateAttributes(2, [], Queue); SetAttributeName(1, [rate], Queue); SetAtt(1, 2.5, Queue);"
               "SetAttributeName(2, [label], Queue); SetTextAtt(2, [hello world], Queue)");
        queue->EditRare().Info = "waiting line";
        queue->EditRare().Labels = ">kind:1.>name:[first].";
        queue->Version = 3;
        TAtomHandler::SetLocation(*queue, 1, 2.5, 0, 0);
        Sim->Handler.SetTableSize(*queue, 3, 2);
        Sim->Handler.SetCell(*queue, 1, "", 3.5, 1);
        Sim->Handler.SetCell(*queue, 2, "x y", 0, 2);
        // A column whose brackets balance only across its cells, and one whose cell holds a tab.
        Sim->Handler.SetCell(*queue, 2, "[", 0, 1);
        Sim->Handler.SetCell(*queue, 3, "x]", 0, 1);
        Sim->Handler.SetCell(*queue, 1, "a\tb", 0, 2);
        Sim->Handler.SetTableSize(*product, 1, 1);
        for (int slot = 1; slot <= kTriggerCount; ++slot)
            Code(queue, static_cast<TAtomTrigger>(slot), kSlotCode[slot - 1]);
        Code(sink, TAtomTrigger::OnEvent, "Trace(20)");

        SetChannelCount(*queue, 1, 2);
        SetChannelCount(*sink, 1, 0);
        ConnectChannels(queue, 1, sink, 1);
        sink->Channels[0].Listening = true;
        queue->InputsOpen = false;
        queue->Channels[1].OutOpen = false;
        queue->Channels[0].InName = "in one";
        queue->Channels[1].OutName = "out two";
        queue->Channels[1].OutStyle = 2;
        queue->Channels[0].InStyle = 1;
        product->WaitingOutput = 2;
        queue->Channels[1].OutWaiting = 1;

        Sim->Time = 100;
        Sim->EventList.AddEvent(sink, 3, 120, 2, queue);
        Sim->EventList.AddEvent(queue, 7, 105.5, 0, nullptr);
        Sim->EventList.AddEvent(queue, 8, 130, 4, product);
    }

    TAtom* server_ = nullptr;

private:
    std::unique_ptr<TFileSandbox> sandbox_;
};

using testing::TFileForm;

class ModelRoundTripFormTest : public ModelRoundTripTest, public ::testing::WithParamInterface<TFileForm> {
protected:
    void Save(const std::string& name) {
        if (GetParam() == TFileForm::Binary)
            SaveBinary(name);
        else
            SaveText(name, GetParam() == TFileForm::Compressed);
    }
    // The whole model as it stands in the middle of a run, through SaveModelIntermediate.
    void SaveMidRun(const std::string& name) {
        if (GetParam() != TFileForm::Binary) return SaveText(name, GetParam() == TFileForm::Compressed, true);
        Run("ReIndex");
        Script("StartFileSave(" + PathArgument(name) + "); SaveModelIntermediate; SaveFinish; FileClose");
    }
    std::string PathArgument(const std::string& name) const { return "[" + PathOf(name) + "]"; }
};

TEST_P(ModelRoundTripFormTest, SavingTheLoadedModelGivesTheSameFile) {
    BuildModel();
    Save("first.mod");
    const std::vector<TPending> events = PendingEvents();
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});

    Load("first.mod");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_EQ(PendingEvents(), events);
    Save("second.mod");

    const std::string first = Contents("first.mod");
    ASSERT_FALSE(first.empty());
    if (GetParam() == TFileForm::Binary) {
        EXPECT_EQ(Statements("second.mod"), Statements("first.mod"));
    }
    EXPECT_TRUE(Contents("second.mod") == first);
}

// The model atom and the library atom saved with their own settings and contents come back as the
// program's model and library in a program that has neither: the file makes them itself.
TEST_P(ModelRoundTripFormTest, TheModelAndTheLibraryComeBackIntoAnEmptyProgram) {
    BuildModel();
    gExperimentAtom = TAtomRef(); // the file's experiment settings need the experiment atom set when it runs
    Script("SetSize(22, 10, 0, model); Set(Color(model), 15790320); CreateAttributes(1, [floor], model);"
           "SetAtt(1, 3, model); CreateAttributes(1, [note], Library); SetTextAtt(1, [library note], Library)");
    Code(Model, TAtomTrigger::OnReset, "Trace(30)");
    Run("ReIndex");
    const std::string file = "[" + PathOf("roots.mod") + "]";
    const std::string walks = "ForAtomTreeUnder(Library, SaveAtom, 0); SaveAtom(model);";
    if (GetParam() == TFileForm::Binary)
        Script("StartFileSave(" + file + "); SaveAtom(Library);" + walks +
               "ForAtomTreeUnder(model, SaveAtom, 0); ForAtomTreeUnder(model, SaveAtomConnect, 0);"
               "ForAtomTreeUnder(model, SaveAtomEvents, 0); SaveFinish; FileClose");
    else
        Script("FileOpen(" + file + "); FileClear; Compressed(" +
               (GetParam() == TFileForm::Compressed ? "1" : "0") + "); SaveAtom(Library);" + walks +
               "SaveModel; SaveFinish; FileClose");
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    if (GetParam() == TFileForm::Text) {
        const std::string text = Contents("roots.mod");
        EXPECT_NE(text.find("{Atom: Library}\r\n\r\nCreateLibrary;\r\nint023([Library],"), std::string::npos) << text;
        EXPECT_NE(text.find("{Atom: Model}\r\n\r\nCreateModel;\r\nint023([Model],"), std::string::npos) << text;
    }

    Script("DestroyAtom(model); DestroyAtom(Library)");
    ASSERT_EQ(Sim->Handler.ModelAtom, nullptr);
    ASSERT_EQ(Sim->Handler.LibraryRoot, nullptr);
    Sim->EventList.Clear();
    interpreter.ExecuteFile(PathOf("roots.mod"), "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    Model = Sim->Handler.ModelAtom;
    ASSERT_NE(Model, nullptr);
    ASSERT_NE(Sim->Handler.LibraryRoot, nullptr);
    EXPECT_EQ(Model->Parent, Sim->Handler.MainRoot);
    EXPECT_EQ(Sim->Handler.LibraryRoot->Parent, Sim->Handler.MainRoot);
    EXPECT_EQ(Run("xSize(Model) + ySize(Model)").Number, 32);
    EXPECT_EQ(Run("Color(Model)").Number, 15790320);
    EXPECT_EQ(Run("Att([floor], Model)").Number, 3);
    EXPECT_EQ(Model->Trigger(static_cast<int>(TAtomTrigger::OnReset)).Text, "Trace(30)");
    EXPECT_EQ(Run("Concat(Name(First(Library)), [ ], Name(Last(Library)), [ ], TextAtt(1, Library))").Text,
              "Server Experiment library note");
    EXPECT_EQ(Run("Concat(Name(First(Model)), [ ], Name(First(First(Model))), [ ], Name(Last(Model)))").Text,
              "Queue Product Sink");
    EXPECT_EQ(PendingEvents().size(), 3u);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// A tree icon keeps the name it was given as a text whether or not its file is there, and one given
// as an expression stays that expression. Written as script, the name of a missing file would run
// when the file loads, and the icon's name would be lost.
TEST_P(ModelRoundTripFormTest, TreeIconsComeBackAsTheyWereGiven) {
    MakeBound(Model, "Named");
    MakeBound(Model, "Computed");
    Script("SetTreeIcon([icons/none.bmp], Named); SetTreeIcon(Concat([icons/], [none.bmp]), Computed)");
    Save("icons.mod");
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});

    Load("icons.mod");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    ASSERT_NE(Model->FirstChild, Model->LastChild);
    EXPECT_EQ(Model->FirstChild->Rare().TreeIconSource, "icons/none.bmp");
    EXPECT_EQ(Model->LastChild->Rare().TreeIconSource, "Concat([icons/],[none.bmp])");
}

// A model in the middle of a run, in each form: atoms whose events schedule further ones with
// codes, priorities, involved atoms and delays drawn from a stream, and a queue that atoms pass
// through. The file opened again goes on with the same events, draws and figures.
TEST_P(ModelRoundTripFormTest, AModelSavedInMidRunGoesOnWithTheSameEvents) {
    const TRestoreOnExit<std::unique_ptr<TRandomGeneratorList>> streams(
        gRandomGenerators, std::make_unique<TRandomGeneratorList>(kRandomStreamCount));
    TAtom* a = MakeBound(Model, "A");
    TAtom* b = MakeBound(Model, "B");
    MakeBound(Model, "Waiting");
    Code(a, TAtomTrigger::OnEvent,
         "Do(Trace(EventCode), CreateAtom(BaseClass, AtomByName([Waiting], Model), [Job]),"
         "If(EventCode < 30, CreateEvent(4, c, EventCode + 2, 1, B)))");
    Code(b, TAtomTrigger::OnEvent,
         "Do(Trace(Round(Time * 1000)), If(Content(AtomByName([Waiting], Model)) > 0,"
         "MoveAtom(First(AtomByName([Waiting], Model)), B)),"
         "If(EventCode < 30, CreateEvent(Uniform(1, 4, 5), c, EventCode + 3, 3, A)))");
    Run("Set(GeneratorSeed(5), 77)");
    Sim->EventList.AddEvent(a, 1, 1, 0, nullptr);
    Sim->EventList.AddEvent(b, 2, 1.75, 5, a);
    Sim->EventList.AddEvent(a, 100, 50, 9, b);
    Sim->Run(FarDeadline(), 10);
    const double savedAt = Sim->Time;
    SaveMidRun("mid.mod");
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    const std::vector<TPending> pending = PendingEvents();
    ASSERT_GE(pending.size(), 3u);

    const std::string figures = "Concat(String(Input(Waiting), 0, 0), [ ], String(Output(Waiting), 0, 0), [ ], "
                                "String(AvgContent(Waiting), 0, 12), [ ], String(Content(B), 0, 0))";
    Firings.clear();
    Sim->Run(FarDeadline(), 60);
    const std::vector<TFiring> original = Firings;
    const std::string originalFigures = Run(figures).Text;
    ASSERT_FALSE(original.empty());

    Sim->Time = 0;
    Run("Set(GeneratorSeed(5), 1)");
    Load("mid.mod");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    // The variables of the code name the loaded atoms.
    for (TAtom* atom = Model->FirstChild; atom != nullptr; atom = atom->NextSibling)
        interpreter.FindVariable(atom->Name)->Atom = AtomHandle(atom);
    EXPECT_EQ(Sim->Time, savedAt);
    EXPECT_EQ(PendingEvents(), pending);
    Firings.clear();
    Sim->Run(FarDeadline(), 60);
    EXPECT_EQ(Firings, original);
    EXPECT_EQ(Run(figures).Text, originalFigures);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Forms, ModelRoundTripFormTest, testing::AllFileForms(), testing::FileFormName);

} // namespace
} // namespace kq
