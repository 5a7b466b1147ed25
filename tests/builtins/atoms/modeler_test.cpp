/*
 * Tests the built-ins that create, destroy, move, order and connect atoms, make statements wait
 * and send messages, by running scripts and then inspecting the atom tree. The fixture builds a
 * small library and two containers; derived fixtures add a production line driven by triggers and
 * events, and a sender wired to a receiver. Trigger code reports through Trace marks, which arrive
 * in Firings in the order they ran and can call back into the test, so that order and state in the
 * middle of a run can be checked. Errors pile up until TakeErrors collects them, so a test that
 * expects one must take it before it checks for the next.
 */
#include "builtins/modeler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "tests/builtins/model_script_fixture.h"

namespace kq {
namespace {

using Strings = std::vector<std::string>;

// The numbers are not consecutive, so a built-in added to this group has to be entered here to be
// covered by AllRoutinesAreBuilt.
constexpr int kModelerIds[] = {54, 146, 147, 148, 153, 158, 181, 219, 220, 257, 281, 282, 283, 355, 522, 592};

// Looks for a part of a line, so a test can pick out one message without fixing its full text or
// what else was reported.
bool HasLineContaining(const Strings& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Follows the sibling chain of the direct children, so the names come in rank order and deeper
// contents are left out.
Strings ContentNames(const TAtom& container) {
    Strings names;
    for (const TAtom* atom = container.FirstChild; atom != nullptr; atom = atom->NextSibling)
        names.push_back(atom->Name);
    return names;
}

// A class atom Cls in the library, with a content atom Part, and the containers Box1 and Box2 in the
// model; all bound to variables of their names, and "nothing" to no atom.
class ModelerBuiltinsTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        // The library is first made as a plain child of the main root; it counts as the library
        // only once LibraryRoot points to it.
        Library = Make(Sim->Handler.MainRoot, "Library");
        Sim->Handler.LibraryRoot = Library;
        Cls = MakeBound(Library, "Cls");
        Part = MakeBound(Cls, "Part");
        Box1 = MakeBound(Model, "Box1");
        Box2 = MakeBound(Model, "Box2");
        Bind("nothing", nullptr);
    }

    TAtom* AtomOf(long double value) const { return AtomOfValue(value); }

    TAtom* Library = nullptr;
    TAtom* Cls = nullptr;
    TAtom* Part = nullptr;
    TAtom* Box1 = nullptr;
    TAtom* Box2 = nullptr;
};

TEST_F(ModelerBuiltinsTest, AllRoutinesAreBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kModelerIds) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // The syntax text has to start with the function's own name, which is what position 0 from
        // rfind says.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
    }
}

// --- A production line --------------------------------------------------------------------------

// A source creates a product from the class Product every 4 seconds into a queue; each product waits
// until the server is free and moves into it; the server holds it for 5 seconds and moves it on to
// a sink, which counts and destroys it. The line is built and run by script.
class ProductionLineTest : public ModelerBuiltinsTest {
protected:
    void SetUp() override {
        ModelerBuiltinsTest::SetUp();
        // The order fixes the indexes used below: 0 source, 1 queue, 2 server, 3 sink, 4 product.
        // The queue class gets no code.
        for (const char* name : {"SourceClass", "QueueClass", "ServerClass", "SinkClass", "ProductClass"})
            Classes.push_back(MakeBound(Library, name));
        // The four stations are created while their classes have no code. They still run the code
        // set on the classes below, because an atom made by CreateAtom refers to its class for its
        // triggers.
        Run("Do(Dim([busy], vbValue, 0), Dim([done], vbValue, 0), Dim([lastDone], vbValue, 0),"
            " Dim([source], vbAtom, CreateAtom(SourceClass, model, [Source])),"
            " Dim([queue], vbAtom, CreateAtom(QueueClass, model, [Queue])),"
            " Dim([server], vbAtom, CreateAtom(ServerClass, model, [Server])),"
            " Dim([sink], vbAtom, CreateAtom(SinkClass, model, [Sink])))");
        // The source puts a product into the queue and then schedules its own next event 4 seconds
        // later, which keeps arrivals going without end.
        Code(Classes[0], TAtomTrigger::OnEvent,
             "Do(CreateAtom(ProductClass, queue, [Product]), CreateEvent(4, c, 1))");
        // Setting busy before the move claims the server: when several products wait, the first
        // one retried takes it and the others find busy = 1 and stay waiting.
        Code(Classes[4], TAtomTrigger::OnCreation, "Wait(busy = 0, Do(Set(busy, 1), MoveAtom(c, server)))");
        // The entering product i is passed along with the event, so that the server's OnEvent
        // finds it as i again 5 seconds later.
        Code(Classes[2], TAtomTrigger::OnEntered, "CreateEvent(5, c, 1, 0, i)");
        // Waiting statements are retried after the event, and by then the product has left and
        // busy is 0, so the next one can enter at the same time.
        Code(Classes[2], TAtomTrigger::OnEvent, "Do(MoveAtom(i, sink), Set(busy, 0))");
        // The count and the time are noted before the product destroys itself out of the sink,
        // which therefore stays empty.
        Code(Classes[3], TAtomTrigger::OnEntered, "Do(Inc(done), Set(lastDone, Time), DestroyAtom(i))");
        Queue = AtomFromHandle(Variable("queue").Atom);
        Server = AtomFromHandle(Variable("server").Atom);
        Sink = AtomFromHandle(Variable("sink").Atom);
        // This only schedules the first arrival at time 0; nothing happens until a test runs the
        // simulator.
        Run("CreateEvent(0, source, 1)");
    }

    // Products created, done, in the queue, in the server.
    void ExpectCounts(int created, int done, int queued, int served) {
        EXPECT_EQ(Queue->InputCount, created);
        EXPECT_EQ(Variable("done").Number, done);
        EXPECT_EQ(Sink->InputCount, done);
        EXPECT_EQ(Sink->Content, 0);
        EXPECT_EQ(Queue->Content, queued);
        EXPECT_EQ(Server->Content, served);
        EXPECT_EQ(Server->InputCount, done + served);
        EXPECT_EQ(Classes[4]->MotherUses, queued + served) << "the products alive";
    }

    std::vector<TAtom*> Classes;
    TAtom* Queue = nullptr;
    TAtom* Server = nullptr;
    TAtom* Sink = nullptr;
};

TEST_F(ProductionLineTest, BuiltFromItsClasses) {
    // Box1 and Box2 come from the base fixture and so stand before the stations, which follow in
    // the order the script created them.
    const Strings line{"Model", "Box1", "Box2", "Source", "Queue", "Server", "Sink"};
    Strings names{Model->Name};
    for (const std::string& name : ContentNames(*Model))
        names.push_back(name);
    EXPECT_EQ(names, line);
    EXPECT_EQ(Server->Mother, Classes[2]);
    EXPECT_EQ(Server->Trigger(TAtomTrigger::OnEvent).Code, nullptr) << "it runs the code of its class";
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ProductionLineTest, FastRunRunsItToTheGivenTime) {
    // Arrivals up to 96 make 96 / 4 + 1 = 25 and departures up to 95 make 95 / 5 = 19, which
    // leaves 6 alive: 5 in the queue and 1 in the server.
    EXPECT_EQ(Value("FastRun(98, 60, 1)"), 0);
    EXPECT_EQ(Value("Time"), 98);
    // Arrivals at 0, 4, ... 96; the server is never idle, so departures come at 5, 10, ... 95.
    ExpectCounts(25, 19, 5, 1);
    EXPECT_EQ(Variable("lastDone").Number, 95);
    EXPECT_EQ(Variable("busy").Number, 1);
    // Only finished stays are added up; the product that entered at 95 is not in the total yet.
    EXPECT_DOUBLE_EQ(Server->TotalStay, 19 * 5.0);
    EXPECT_TRUE(TakeErrors().empty());

    // At 100 the arrival comes before the departure: its event is the newer one.
    Run("FastRun(3, 60, 1)");
    // FastRun takes a duration, so the clock goes from 98 to 101. One arrival and one departure,
    // both at 100, leave the queue as long as before.
    ExpectCounts(26, 20, 5, 1);
    EXPECT_EQ(Variable("lastDone").Number, 100);
}

// The test plays the frame loop: while the run control says the model runs, it runs the simulator 10
// seconds further, and stops the run control at the stop time.
TEST_F(ProductionLineTest, RunGoesOnUntilTheStopTime) {
    Run("Do(Set(StopTime, 51), Run)");
    // The limit of 100 frames ends the loop even if the run control never stops.
    for (int frame = 0; Sim->Running && frame < 100; ++frame) {
        // The sixth frame asks for time 60, yet the clock has to end at 51, so the simulator
        // itself must halt at the stop time.
        Sim->Run(FarDeadline(), Sim->Time + 10);
        if (Sim->Time >= Sim->StopTime) RunWindow().RunCommand(3);
    }
    EXPECT_EQ(Value("Time"), 51);
    EXPECT_EQ(Value("IsRunning"), 0);
    // Arrivals at 0 to 48 make 13 and departures at 5 to 50 make 10; of the 3 left, one is being
    // served.
    ExpectCounts(13, 10, 2, 1);
    EXPECT_EQ(Variable("lastDone").Number, 50);
    EXPECT_TRUE(TakeErrors().empty());
}

// --- Creating -----------------------------------------------------------------------------------

TEST_F(ModelerBuiltinsTest, CreateAtomLinksToItsClass) {
    // The marks sit on the class alone, so a mark seen on the new atom shows that it ran its
    // class's code.
    SetCode(Cls, TAtomTrigger::OnEntered, 1);
    SetCode(Cls, TAtomTrigger::OnCreation, 2);
    const long double value = Value("Dim([made], vbAtom, CreateAtom(Cls, Box1))");
    TAtom* atom = AtomOf(value);
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(AtomHandle(atom), Variable("made").Atom) << "a is the new atom";
    EXPECT_EQ(atom->Parent, Box1);
    EXPECT_EQ(atom->Mother, Cls);
    EXPECT_EQ(atom->Name, "");
    EXPECT_EQ(atom->Trigger(TAtomTrigger::OnEntered).Code, nullptr);
    EXPECT_EQ(ContentNames(*atom), Strings{"Part"});
    // The contents are linked as well: the Part inside the new atom has the Part of the class as
    // its mother.
    EXPECT_EQ(atom->FirstChild->Mother, Part);
    // A firing lists the atom's name, the trigger number, the involved atom and the mark. Only the
    // creation trigger fires, under the empty name of the new atom, and the arrival of its own
    // Part causes no entry mark.
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"", 6, "Box1", 2}}));

    MakeBound(Box2, "Mover");
    Run("MoveAtom(Mover, made)");
    EXPECT_EQ(Firings.back(), (TFiring{"", 3, "Mover", 1})) << "its OnEntered code is its class's";
}

TEST_F(ModelerBuiltinsTest, CreateAtomCopyHasItsOwnCode) {
    Code(Cls, TAtomTrigger::OnEntered, "Trace(1)");
    // Unlike CreateAtom, the copy is not linked to Cls: it takes over the mother of Cls, here
    // none, and holds the trigger code and its text itself.
    TAtom* atom = AtomOf(Value("CreateAtomCopy(Cls, Box1, [n])"));
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(atom->Name, "n");
    EXPECT_EQ(atom->Mother, nullptr) << "the mother of its class";
    EXPECT_NE(atom->Trigger(TAtomTrigger::OnEntered).Code, nullptr);
    EXPECT_EQ(atom->Trigger(TAtomTrigger::OnEntered).Text, "Trace(1)");
    EXPECT_EQ(ContentNames(*atom), Strings{"Part"});
}

TEST_F(ModelerBuiltinsTest, CreateAtomWithoutContentsOrContainer) {
    // The name is an expression and is evaluated first, giving "plain". The last argument 1 leaves
    // the contents out, so no Part is made.
    TAtom* atom = AtomOf(Value("CreateAtom(Cls, Box1, Concat([pl], [ain]), 1)"));
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(atom->Name, "plain");
    EXPECT_EQ(atom->Content, 0);

    // Without a container nothing is created, yet the result is not 0: script code that checks
    // only for 0 would go on with the class atom itself.
    EXPECT_EQ(Value("CreateAtom(Cls, nothing)"), AtomValue(Cls)) << "the class atom";
    const Strings errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(GetLangText(3531), 0), 0u) << errors[0];
    // The one atom inside is "plain" from the first call; the refused call added nothing.
    EXPECT_EQ(Box1->Content, 1);
}

TEST_F(ModelerBuiltinsTest, ModelAndLibraryAreCreatedOnce) {
    // The fixture has already filled both slots, and a filled slot makes the built-ins refuse, so
    // they are cleared first. The atoms they pointed to stay in the tree.
    Sim->Handler.ModelAtom = nullptr;
    Sim->Handler.LibraryRoot = nullptr;
    struct TCase {
        const char* Script;
        // A pointer to member lets one loop check either slot of the handler.
        TAtom* TAtomHandler::*Slot;
        const char* Name;
        const char* Refusal;
    };
    const TCase cases[] = {
        {"CreateModel", &TAtomHandler::ModelAtom, "Model", "Model creation failed, atom already exists"},
        {"CreateLibrary", &TAtomHandler::LibraryRoot, "Library",
         "Library creation failed, atom already exists"},
    };
    for (const TCase& c : cases) {
        TAtom* root = AtomOf(Value(c.Script));
        ASSERT_NE(root, nullptr) << c.Script;
        EXPECT_EQ(Sim->Handler.*c.Slot, root);
        EXPECT_EQ(root->Name, c.Name);
        EXPECT_EQ(root->Parent, Sim->Handler.MainRoot);
        EXPECT_EQ(root->Mother, nullptr);
        // Taking the errors here also empties the list, so the refusal found below can only come
        // from the second call.
        EXPECT_FALSE(HasLineContaining(TakeErrors(), c.Refusal));

        EXPECT_EQ(AtomOf(Value(c.Script)), root) << "the existing one";
        EXPECT_TRUE(HasLineContaining(TakeErrors(), c.Refusal)) << c.Script;
    }
}

// --- Destroying, moving, ordering ---------------------------------------------------------------

TEST_F(ModelerBuiltinsTest, DestroyAtomWithItsContentsOrOnlyThem) {
    TAtom* full = MakeBound(Box1, "Full");
    Make(full, "Inner");
    TAtom* kept = MakeBound(Box1, "Kept");
    Make(kept, "Inner");
    // The handle is taken while the atom exists. The pointer is useless after the destruction,
    // whereas the handle can still be looked up and then gives null.
    const std::uint32_t fullHandle = AtomHandle(full);
    EXPECT_EQ(Value("DestroyAtom(Full)"), 1);
    EXPECT_EQ(AtomFromHandle(fullHandle), nullptr);
    // With the second argument 1 only the contents go, so Kept stays in Box1 and its pointer may
    // still be used below.
    EXPECT_EQ(Value("DestroyAtom(Kept, 1)"), 1);
    EXPECT_EQ(ContentNames(*Box1), Strings{"Kept"});
    EXPECT_EQ(kept->Content, 0);
    EXPECT_TRUE(TakeErrors().empty());

    // A missing atom gives 0 and one error, where a successful destruction gives 1 and none.
    EXPECT_EQ(Value("DestroyAtom(nothing)"), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(ModelerBuiltinsTest, DestroyAtomKeepsAClassInUse) {
    // The new atom has Cls as its mother, and this use is what keeps Cls from being destroyed
    // below.
    Run("CreateAtom(Cls, Box1, [], 1)");
    EXPECT_EQ(Value("DestroyAtom(Cls)"), 0);
    EXPECT_EQ(
        TakeErrors(),
        Strings{"Warning: atom not fully destroyed: it has children or connections to central channel left"});
    EXPECT_TRUE(Cls->Alive);
    // The refusal is not a full undo: Cls survives, but its Part has already been destroyed.
    EXPECT_EQ(Cls->Content, 0) << "its contents went";
}

TEST_F(ModelerBuiltinsTest, MoveAtomFiresExitAndEntryTriggersInOrder) {
    TAtom* x = MakeBound(Box1, "X");
    SetCodes(x, {TAtomTrigger::OnExiting, TAtomTrigger::OnEntering}, 1);
    SetCodes(Box1, {TAtomTrigger::OnExited}, 2);
    SetCodes(Box2, {TAtomTrigger::OnEntered}, 3);
    Run("Dim([last], vbAtom, MoveAtom(X, Box2))");
    // The mover's OnExiting comes first, then OnExited of the old container, OnEntering of the
    // mover and OnEntered of the new container. The involved atom is the container for the mover's
    // triggers and the mover for those of the containers.
    const std::vector<TFiring> expected = {
        {"X", 4, "Box1", 1}, {"Box1", 5, "X", 2}, {"X", 2, "Box2", 1}, {"Box2", 3, "X", 3}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(x->Parent, Box2);
    EXPECT_EQ(Box1->OutputCount, 1);
    EXPECT_EQ(Variable("last").Atom, AtomHandle(Box2)) << "a ends as the new container";
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ModelerBuiltinsTest, MoveAtomRefusesMovesThatBreakTheTree) {
    TAtom* x = MakeBound(Box1, "X");
    Bind("mainRoot", Sim->Handler.MainRoot);
    // The three moves would put an atom into itself, a container into its own contents, and the
    // root of the tree below one of its descendants.
    for (const char* script : {"MoveAtom(X,X)", "MoveAtom(Box1,X)", "MoveAtom(mainRoot,Box1)"}) {
        EXPECT_EQ(Value(script), 0) << script;
        const Strings errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << script;
        // The error has to quote the call exactly, so the scripts are written without spaces, as
        // the message shows them.
        EXPECT_NE(errors[0].find(script), std::string::npos) << errors[0];
    }
    EXPECT_EQ(x->Parent, Box1);
    EXPECT_EQ(Box1->Parent, Model);
}

// Box1's output 1 leads to Box2's input 1; its output 2 leads nowhere.
TEST_F(ModelerBuiltinsTest, MoveRequestMovesThroughAReadyOutputOrWaits) {
    // The counts are inputs first, then outputs: Box1 gets two outputs and Box2 one input.
    SetChannelCount(*Box1, 0, 2);
    SetChannelCount(*Box2, 1, 0);
    ConnectChannels(Box1, 1, Box2, 1);
    TAtom* first = MakeBound(Box1, "First1");
    TAtom* second = MakeBound(Box1, "Item2");
    TAtom* third = MakeBound(Box1, "Item3");
    // The result 1 means the atom has moved already; 0 means it has not, whether it waits or the
    // request failed.
    EXPECT_EQ(Value("MoveRequest(First1, 1)"), 1);
    EXPECT_EQ(first->Parent, Box2);

    // Scripts count channels from 1 and the vector from 0, so this closes output 1.
    Box1->Channels[0].OutOpen = false;
    EXPECT_EQ(Value("MoveRequest(Item2, 1)"), 0);
    EXPECT_EQ(second->Parent, Box1);
    // Opening the channel moves the waiting atom within this very call; no event has to run.
    Sim->OpenOutputChannel(Box1, 1);
    EXPECT_EQ(second->Parent, Box2) << "it moves when the channel becomes ready";

    EXPECT_EQ(Value("MoveRequest(Item3, 2)"), 0) << "waits at an output without a receiver";
    EXPECT_EQ(Value("MoveRequest(Item3, 0)"), 0);
    EXPECT_TRUE(TakeErrors().empty());
    // Box1 has two outputs, so 3 is out of range and is reported, whereas output 0 and the
    // unconnected output 2 give 0 without an error.
    EXPECT_EQ(Value("MoveRequest(Item3, 3)"), 0);
    EXPECT_EQ(TakeErrors(), Strings{"Outputchannel not connected"});
    EXPECT_EQ(third->Parent, Box1);
}

TEST_F(ModelerBuiltinsTest, SetRankAndReIndex) {
    for (const char* name : {"P1", "P2", "P3"})
        MakeBound(Box2, name);
    // Each case starts from the order the one before it left. Rank 9 is past the end and puts P3
    // last.
    const std::pair<const char*, Strings> cases[] = {
        {"SetRank(1, P3)", {"P3", "P1", "P2"}},
        {"SetRank(9, P3)", {"P1", "P2", "P3"}},
        {"SetRank(2, P1)", {"P2", "P1", "P3"}},
    };
    for (const auto& [script, order] : cases) {
        EXPECT_EQ(Value(script), 0) << script;
        EXPECT_EQ(ContentNames(*Box2), order) << script;
    }

    EXPECT_EQ(Value("ReIndex"), 0);
    TAtom* main = Sim->Handler.MainRoot;
    std::int32_t expected = 0;
    // Numbering follows the pre-order walk from the main root, which gets 1; the handler's Count
    // must equal the last number given, so there are no gaps.
    for (TAtom* atom = main; atom != nullptr; atom = NextInPreOrder(main, atom))
        EXPECT_EQ(atom->ID, ++expected) << atom->Name;
    EXPECT_EQ(Sim->Handler.Count, expected);
}

// --- Waiting statements -------------------------------------------------------------------------

TEST_F(ModelerBuiltinsTest, WaitRunsItsStatementAtOnceWhenTheConditionHolds) {
    // When the condition holds at once, Wait returns the value of its statement and leaves nothing
    // in the waiting list.
    EXPECT_EQ(Value("Wait(1, 5)"), 5);
    EXPECT_EQ(Run("WaitGlobal(1, [abc])").Text, "abc");
    EXPECT_FALSE(Sim->EventList.HasWaiting());
}

// W waits in its OnEvent at time 1; B at time 2 changes nothing, A at time 3 sets the flag.
TEST_F(ModelerBuiltinsTest, WaitIsRetriedAfterEveryEventWithItsAtom) {
    Run("Dim([flag], vbValue, 0)");
    TAtom* w = MakeBound(Box1, "W");
    TAtom* a = MakeBound(Box1, "A");
    TAtom* b = MakeBound(Box1, "B");
    Code(a, TAtomTrigger::OnEvent, "Set(flag, 1)");
    SetCode(b, TAtomTrigger::OnEvent, 2);
    // The mark of B is traced during its event at time 2 and lets the test look in the middle of
    // the run: the statement must still be waiting then.
    OnMark(2, [this] { EXPECT_TRUE(Sim->EventList.HasWaiting()); });
    struct TCase {
        const char* Code;
        const char* Current; // c when the statement finally runs
    };
    for (const TCase& c :
         {TCase{"Wait(flag = 1, Trace(7))", "W"}, TCase{"WaitGlobal(flag = 1, Trace(7))", "-"}}) {
        // Both kinds of wait run on the same atoms, so the clock, the events and the flag have to
        // be put back between them.
        Run("Do(Reset, Set(flag, 0))");
        Code(w, TAtomTrigger::OnEvent, c.Code);
        Firings.clear();
        Run("Do(CreateEvent(1, W), CreateEvent(2, B), CreateEvent(3, A))");
        // By 2.5 the events of W and B have run, so the only firing is the mark of B; W's
        // statement has not traced 7 yet.
        Run("FastRun(2.5, 60, 1)");
        ASSERT_EQ(Firings.size(), 1u) << c.Code;
        // This runs on to 7.5. A sets the flag at 3 and the retry after that event runs the
        // statement, which adds the second firing.
        Run("FastRun(5, 60, 1)");
        ASSERT_EQ(Firings.size(), 2u) << c.Code;
        // Wait brings back the atom that was current when it was called, while WaitGlobal runs its
        // statement with no current atom, shown as "-".
        EXPECT_EQ(Firings[1].Atom, c.Current) << c.Code;
        EXPECT_EQ(Firings[1].Mark, 7);
        EXPECT_FALSE(Sim->EventList.HasWaiting());
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// Three statements of one command wait; every retry that leaves them waiting reverses their order.
TEST_F(ModelerBuiltinsTest, WaitingStatementsOutliveTheirCommandAndReverseOnEveryRetry) {
    struct TCase {
        int RetriesBefore;
        const char* Log;
    };
    Run("Do(Dim([flag], vbValue, 0), Dim([log], vbString, []))");
    TAtom* setter = MakeBound(Box1, "Setter");
    Code(setter, TAtomTrigger::OnEvent, "Set(flag, 1)");
    // The first retry takes the statements in reverse, so without an earlier failed one the log
    // reads 321. One failed retry turns the order round and gives 123, and a second turns it back
    // to 321.
    for (const TCase& c : {TCase{0, "321"}, TCase{1, "123"}, TCase{2, "321"}}) {
        Run("Do(Reset, Set(flag, 0), Set(log, []))");
        Run("Do(Wait(flag = 1, Set(log, Concat(log, [1]))), Wait(flag = 1, Set(log, Concat(log, [2]))),"
            " Wait(flag = 1, Set(log, Concat(log, [3]))))");
        // Box2 has no code, so each of these events at time 0 does nothing but cause one retry
        // while the flag is still 0, ahead of the Setter's event at time 1.
        for (int retry = 0; retry < c.RetriesBefore; ++retry)
            Run("CreateEvent(0, Box2)");
        Run("Do(CreateEvent(1, Setter), FastRun(5, 60, 1))");
        EXPECT_EQ(Variable("log").Text, c.Log) << c.RetriesBefore;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// --- Messages -----------------------------------------------------------------------------------

// Sender S has two outputs; output 1 leads to input 2 of R, output 2 is unconnected. R's OnMessage
// records the message as text and as number, and the message channel.
class MessageTest : public ModelerBuiltinsTest {
protected:
    void SetUp() override {
        ModelerBuiltinsTest::SetUp();
        S = MakeBound(Model, "S");
        R = MakeBound(Model, "R");
        SetChannelCount(*S, 0, 2);
        SetChannelCount(*R, 2, 0);
        ConnectChannels(S, 1, R, 2);
        // textKind starts at 1 so that the 0 expected later has to come from the message and not
        // from the declaration.
        Run("Do(Dim([got], vbString, []), Dim([number], vbValue, 0), Dim([channel], vbValue, 0),"
            " Dim([textKind], vbValue, 1))");
        // Trace comes last because its mark calls the test back at once, and the variables must
        // have been set by then.
        Code(R, TAtomTrigger::OnMessage,
             "Do(Set(got, Message(2)), Set(textKind, Message(2)), Set(number, Message),"
             " Set(channel, MessageChannel), Trace(1))");
        OnMark(1, [this] {
            EXPECT_EQ(Variable("textKind").Number, 0) << "kind 2 gives the text only";
            Received.emplace_back(Variable("got").Text, Variable("number").Number,
                                  Variable("channel").Number);
        });
    }

    TAtom* S = nullptr;
    TAtom* R = nullptr;
    std::vector<std::tuple<std::string, long double, long double>> Received;
};

TEST_F(MessageTest, DeliveredThroughAnOutputOrDirectly) {
    struct TCase {
        const char* Script;
        std::string Text;
        long double Number;
        long double Channel;
    };
    // The channel is the receiver's input and not the sender's output: output 1 of S leads to
    // input 2 of R, hence 2. A direct message uses no channel and gives 0. Text that reads as a
    // number also arrives as one, and other text gives the number 0.
    const TCase cases[] = {
        {"SendMessage(1, [go], S)", "go", 0, 2},
        {"SendMessage(1, [12], S)", "12", 12, 2},
        {"SendMessage(1, 7, S)", "7", 7, 2},
        {"SendMessageDirect(R, [hi], S)", "hi", 0, 0},
    };
    for (const TCase& c : cases) {
        Received.clear();
        Firings.clear();
        EXPECT_EQ(Value(c.Script), 0) << c.Script;
        ASSERT_EQ(Received.size(), 1u) << c.Script;
        EXPECT_EQ(Received[0], std::make_tuple(c.Text, c.Number, c.Channel)) << c.Script;
        EXPECT_EQ(Firings, (std::vector<TFiring>{{"R", 14, "S", 1}})) << c.Script;
    }
    // Outside OnMessage there is no current message, so the text is empty and the channel is 0
    // again.
    EXPECT_EQ(Run("Message(2)").Text, "") << "the message state is restored";
    EXPECT_EQ(Value("MessageChannel"), 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(MessageTest, OutputsWithoutAReceiverOrOutsideTheSender) {
    // Output 2 exists but leads nowhere, which is an error; 3 and 0 are not outputs of S at all
    // and are ignored without one.
    Run("SendMessage(2, [go], S)");
    EXPECT_EQ(TakeErrors(), Strings{GetLangText(3528)});
    Run("SendMessage(3, [go], S)");
    Run("SendMessage(0, [go], S)");
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_TRUE(Received.empty());
}

// R answers every message with a direct message to itself; the nesting limit stops the chain and the
// run, and each level reads its own message again after the inner ones returned.
TEST_F(MessageTest, NestingStopsAtTheLimit) {
    gPreferences.MessageNesting = 4;
    Run("Dim([after], vbString, [])");
    // after is extended once the inner message has returned, so the deepest level writes first and
    // each level must still see its own text.
    Code(R, TAtomTrigger::OnMessage,
         "Do(Trace(2), SendMessageDirect(c, Concat(Message(2), [x]), c), Set(after, Concat(after, "
         "Message(2), [;])))");
    // The run is started first so that IsRunning = 0 at the end proves the limit stopped it.
    Run("Run");
    Run("SendMessageDirect(R, [m], S)");
    // With a limit of 4, the levels m, mx and mxx run and the next send is refused. The three then
    // unwind from the inside, giving "mxx;mx;m;".
    EXPECT_EQ(Firings.size(), 3u);
    EXPECT_EQ(Variable("after").Text, "mxx;mx;m;");
    EXPECT_TRUE(HasLineContaining(TakeErrors(), GetLangText(3529)));
    EXPECT_EQ(Value("IsRunning"), 0);
    EXPECT_EQ(Sim->MessageDepth, 0);
}

// Whatever changes the model counts, from a script or a run, and ModelChanged says so until the
// model is marked as saved; reading it, and writing what holds no part of the model, do not.
TEST_F(ModelerBuiltinsTest, ModelChangedTellsWhetherTheModelChangedSinceItWasMarked) {
    // The statements run one after another on the same model and build on each other: DestroyAtom
    // removes what CreateAtom made, and the row and column cases need the table set before them. A
    // new case has to fit the state at its place.
    const struct {
        const char* Statement;
        bool Changes;
    } cases[] = {
        {"CreateAtom(Cls, Box1)", true},
        {"DestroyAtom(First(Box1))", true},
        {"MoveAtom(Box1, Box2)", true},
        {"Name(Box2) := [Store]", true},
        {"Att(1, Box2) := 5", true},
        {"Inc(Att(1, Box2))", true},
        {"SetLoc(1, 2, 3, Box2)", true},
        {"SetSize(2, 2, 2, Box2)", true},
        {"Label([colour], Box2) := [red]", true},
        {"SetLabel([size], 3, Box2)", true},
        {"sDdb([size], 4, Box2)", true},
        {"CleanLabels(Box2)", true},
        {"CreateAttributes(1, [speed], Box2)", true},
        {"SetAtt(1, 6, Box2)", true},
        {"SetTextAtt(1, [six], Box2)", true},
        {"SetExprAtt(1, [2 * 3], Box2)", true},
        {"LockPosition(1, Box2)", true},
        {"LockSize(1, Box2)", true},
        {"DisableIconRotation(1, Box2)", true},
        {"SetTable(2, 2, Box1)", true},
        {"InsertRow(1, Box1)", true},
        {"DeleteColumn(1, Box1)", true},
        {"SortTable(Box1, 1, 1)", true},
        {"CopyTable(Box1, Box1)", true},
        {"Connect(Box1, 1, Box2, 1)", true},
        {"CloseInput(Box2)", true},
        {"CreateEvent(5, Box2)", true},
        {"Step", true},
        {"Reset", true},
        {"Set(ModelChanged, 1)", true},
        {"Do(Name(Box2), xLoc(Box2), Att(1, Box2), Label([colour], Box2), First(Model))", false},
        {"Do(gString(1) := [line.mod], gData(1) := 3, Title := [kq])", false},
        {"ModelChanged", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        Run("Set(ModelChanged, 0)");
        // Reading ModelChanged must not count as a change, otherwise the check after the statement
        // would prove nothing.
        ASSERT_EQ(Run("ModelChanged").Number, 0);
        Run(c.Statement);
        EXPECT_EQ(Run("ModelChanged").Number, c.Changes ? 1 : 0);
        // A statement that failed could leave the flag at 0 and pass as harmless, so errors are
        // ruled out as well.
        EXPECT_EQ(TakeErrors(), Strings{});
    }
}

} // namespace
} // namespace kq
