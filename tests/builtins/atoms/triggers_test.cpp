/*
 * Tests the script functions that read, set, fire, inherit and bind the code in an atom's trigger
 * slots. Test code calls Trace(n), and the fixture records a firing as atom name, slot, involved
 * atom ("-" for none) and the traced mark, so one comparison covers both what ran and in which
 * order. Code gets into a slot as bare text, through the compiler, or through a script's Set. It
 * then runs through FireTrigger, a move, an event from the list or a script call. Most tests end
 * by taking the errors, which must be empty unless the test provokes some.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/triggers.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_bindings.h"
#include "tests/builtins/atom_script_fixture.h"

namespace kq {
namespace {

using enum TAtomTrigger;

// A class atom Mother and an atom Child made from it (Child runs Mother's code where it has none),
// both in the model; c is Child.
class TriggersTest : public AtomScriptTest {
protected:
    void SetUp() override {
        AtomScriptTest::SetUp();
        Mother = Make(Model, "Mother");
        Child = Sim->CreateAtom(Mother, Model, "Child", false, {}, false, nullptr, false);
        // Scripts here are mostly run without naming an atom, so c is what decides which atom they
        // work on.
        SetCurrent(Child);
    }

    TAtom* Mother = nullptr;
    TAtom* Child = nullptr;
};

// Pairs a reader's script name with the slot it reads; slots count from 1.
struct TReaderCase {
    const char* Name;
    int Slot;
};
// Two names may share a slot: OnEntering and OnEntry both read slot 2, OnExiting and OnExit both
// read slot 4.
constexpr TReaderCase kReaders[] = {
    {"OnEvent", 1},    {"OnEntering", 2}, {"OnEntry", 2},    {"OnEntered", 3},     {"OnExiting", 4},
    {"OnExit", 4},     {"OnExited", 5},   {"OnCreation", 6}, {"OnDestruction", 7}, {"OnReset", 8},
    {"OnUser", 9},     {"OnOCReady", 10}, {"OnICReady", 11}, {"On2DDraw", 12},     {"On3DDraw", 13},
    {"OnMessage", 14}, {"OnInit", 15},
};

TEST_F(TriggersTest, ReadersGiveTheAtomsOwnCodeOfTheirSlot) {
    // The texts are written straight into the slots without compiling, because a reader returns
    // the text as it stands.
    for (int slot = 1; slot <= kTriggerCount; ++slot)
        Child->EditTrigger(slot).Text = "code " + std::to_string(slot);
    for (const TReaderCase& reader : kReaders) {
        const TScriptResult result = Run(std::string(reader.Name) + "(c)");
        EXPECT_EQ(result.Number, 0) << reader.Name;
        EXPECT_EQ(result.Text, "code " + std::to_string(reader.Slot)) << reader.Name;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// A reader returns only the atom's own text, so OnEntered gives an empty string here. The code
// found in the mother is left in gTriggerLookup, and a lookup that finds nothing clears both Found
// and Text.
TEST_F(TriggersTest, CodeThatLivesInTheMotherIsOnlyLookedUp) {
    interpreter.CompileExpression("Trace(3)", Mother, Mother->EditTrigger(OnEntered));
    EXPECT_EQ(Run("OnEntered(c)").Text, "");
    EXPECT_TRUE(gTriggerLookup.Found);
    EXPECT_EQ(gTriggerLookup.Text, "Trace(3)");
    Run("OnExited(c)");
    EXPECT_FALSE(gTriggerLookup.Found);
    EXPECT_EQ(gTriggerLookup.Text, "");
    // OnInit looks nothing up.
    Run("OnEntered(c)");
    // The call before has just set Found to true. That it is still true shows that OnInit did not
    // touch the lookup; a failed lookup would have cleared it.
    Run("OnInit(c)");
    EXPECT_TRUE(gTriggerLookup.Found);
    EXPECT_TRUE(TakeErrors().empty());
}

// Without a second parameter the stored text comes back unchanged. Giving one, even 0, asks for
// plain text: rich text formatting is removed and lines are joined with "\r\n". The closing \par
// adds no empty last line.
TEST_F(TriggersTest, PlainTextWithASecondParameter) {
    Child->EditTrigger(OnUser).Text = "Trace(1)\nTrace(2)";
    EXPECT_EQ(Run("OnUser(c)").Text, "Trace(1)\nTrace(2)");
    EXPECT_EQ(Run("OnUser(c, 0)").Text, "Trace(1)\r\nTrace(2)");
    Child->EditTrigger(OnUser).Text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Trace(1)\\par Trace(2)\\par}";
    EXPECT_EQ(Run("OnUser(c, 1)").Text, "Trace(1)\r\nTrace(2)");
}

TEST_F(TriggersTest, SetCompilesTheTextIntoTheSlot) {
    for (const TReaderCase& reader : kReaders) {
        // Setting OnInit runs the code and keeps no compiled form, so slot 15 would fail the check
        // for Code and has its own test.
        if (reader.Slot == 15) continue;
        const std::string code = "Trace(" + std::to_string(reader.Slot) + ")";
        Run("Set(" + std::string(reader.Name) + "(c), [" + code + "])");
        EXPECT_EQ(Child->Trigger(reader.Slot).Text, code) << reader.Name;
        EXPECT_NE(Child->Trigger(reader.Slot).Code, nullptr) << reader.Name;
    }
    // Setting a trigger compiles it but must not run it.
    EXPECT_TRUE(Firings.empty());
    // The text is taken as a value: a text made at run time is the code as it stands.
    Run("Set(OnUser(c), Concat([Trace(], [99)]))");
    EXPECT_EQ(Child->Trigger(OnUser).Text, "Trace(99)");
    Sim->FireTrigger(Child, nullptr, static_cast<int>(OnUser));
    // The mark 99 shows that the joined text was compiled, and not the call to Concat.
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"Child", 9, "-", 99}}));
    EXPECT_TRUE(TakeErrors().empty());
    // Code that does not compile keeps its text and has no code.
    Run("Set(OnUser(c), [Trace(])");
    // The text stays so that it can still be read and corrected, while the null Code marks the
    // slot as having nothing to run.
    EXPECT_EQ(Child->Trigger(OnUser).Text, "Trace(");
    EXPECT_EQ(Child->Trigger(OnUser).Code, nullptr);
    EXPECT_FALSE(TakeErrors().empty());
}

TEST_F(TriggersTest, CodeSetFromScriptFiresInTheSimulatorsOrder) {
    TAtom* from = Make(Model, "From");
    TAtom* to = Make(Model, "To");
    TAtom* mover = Make(from, "Mover");
    const std::pair<TAtom*, const char*> settings[] = {
        {mover, "Set(OnExiting(c), [Trace(1)])"},       {from, "Set(OnExited(c), [Trace(2)])"},
        {mover, "Set(OnEntering(c), [Trace(3)])"},      {to, "Set(OnEntered(c), [Trace(4)])"},
        {mover, "Set(OnEvent(c), [Trace(EventCode)])"},
    };
    // Each script addresses its atom as c, so the current atom has to change before each Set.
    for (const auto& [atom, script] : settings) {
        SetCurrent(atom);
        Run(script);
    }
    // A move fires four slots in turn: the mover's exit, the old container's exited, the mover's
    // entry and the new container's entered. The involved atom is the container for the mover, and
    // the mover for the containers.
    Sim->MoveAtom(mover, from, to);
    EXPECT_EQ(
        Firings,
        (std::vector<TFiring>{
            {"Mover", 4, "From", 1}, {"From", 5, "Mover", 2}, {"Mover", 2, "To", 3}, {"To", 3, "Mover", 4}}));
    Firings.clear();
    // Added in reverse, with code 8 due at time 2 and code 7 at time 1. The run must go by time,
    // so 7 fires first, with To as its involved atom.
    Sim->EventList.AddEvent(mover, 8, 2, 0, nullptr);
    Sim->EventList.AddEvent(mover, 7, 1, 0, to);
    Sim->Run(FarDeadline(), 5);
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"Mover", 1, "To", 7}, {"Mover", 1, "-", 8}}));
    EXPECT_TRUE(TakeErrors().empty());
}

// OnInit differs from the other slots: Set compiles and runs the code once and leaves Code null.
// Setting an empty text runs nothing and just clears the slot.
TEST_F(TriggersTest, SetOnInitRunsTheCodeAtOnceAndKeepsOnlyTheText) {
    Run("Set(OnInit(c), [Trace(15)])");
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"Child", 15, "-", 15}}));
    EXPECT_EQ(Child->Trigger(OnInit).Text, "Trace(15)");
    EXPECT_EQ(Child->Trigger(OnInit).Code, nullptr);
    EXPECT_EQ(Sim->Handler.LastAtom, Child);
    Firings.clear();
    Run("Set(OnInit(c), [])");
    EXPECT_TRUE(Firings.empty());
    EXPECT_EQ(Child->Trigger(OnInit).Text, "");
    EXPECT_TRUE(TakeErrors().empty());
}

// The first parameter only selects a slot by the reader's name and is not run as a call. The
// involved atom is passed on when i is given. Without it the slots fired here get none, except
// OnInit, which gets Model.
TEST_F(TriggersTest, ExecEventFiresTheSlotOfTheReaderGiven) {
    TAtom* other = Make(Model, "Other");
    for (TAtomTrigger trigger : {OnExiting, OnUser, OnMessage})
        SetCode(Child, trigger, static_cast<int>(trigger));
    // Only the text is set, as Set(OnInit) would leave it, so ExecEvent has to compile it for the
    // run.
    Child->EditTrigger(OnInit).Text = "Trace(15)";
    Sim->Handler.Involved = other;
    Run("ExecEvent(OnExit, c)");
    Run("ExecEvent(OnExiting, c)");
    Run("ExecEvent(OnUser, c, i)");
    Run("ExecEvent(OnMessage(c), c)"); // the reader's own parameters are not evaluated
    Run("ExecEvent(OnInit, c)");
    Run("ExecEvent(OnInit, c, i)");
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"Child", 4, "-", 4},
                                             {"Child", 4, "-", 4},
                                             {"Child", 9, "Other", 9},
                                             {"Child", 14, "-", 14},
                                             {"Child", 15, "Model", 15},
                                             {"Child", 15, "Other", 15}}));
    EXPECT_EQ(Child->Trigger(OnInit).Code, nullptr); // compiled for the run only
    EXPECT_TRUE(TakeErrors().empty());
    Firings.clear();
    // Neither a number nor another function names a slot. Trace(1) must not run either, which the
    // empty Firings confirm.
    for (const char* script : {"ExecEvent(5, c)", "ExecEvent(Trace(1), c)"}) {
        Run(script);
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{"No event selected"}) << script;
    }
    EXPECT_TRUE(Firings.empty());
}

TEST_F(TriggersTest, ExecOnUserSetsTheDoubleClickFlagFirst) {
    // A static can be used in the lambda without a capture. It is initialised just once, so the
    // assignment below resets it when the test is repeated in one process.
    static bool clicked = false;
    clicked = false;
    // The flag is read while the trigger code runs, since a check after the call could not tell
    // whether it was set in time.
    OnMark(9, [] { clicked = Environment().DoubleClicked(); });
    SetCode(Child, OnUser, 9);
    // Although an involved atom is available, the three firings record "-": ExecOnUser(c) does not
    // pass it on by itself.
    Sim->Handler.Involved = Model;
    Run("ExecOnUser(c, 1)");
    EXPECT_TRUE(clicked);
    Run("ExecOnUser(c, 2)");
    EXPECT_FALSE(clicked);
    Environment().DoubleClicked() = true;
    Run("ExecOnUser(c)");
    EXPECT_TRUE(clicked); // left as it was
    EXPECT_EQ(Firings, (std::vector<TFiring>(3, {"Child", 9, "-", 9})));
    // The flag belongs to the shared environment, so it is put back for the tests that follow.
    Environment().DoubleClicked() = false;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TriggersTest, InheritRunsTheMothersCodeOfTheSameSlot) {
    TAtom* grandmother = Make(Model, "Grandmother");
    // The link is made by hand, so the grandmother's use count has to be raised by hand as well.
    Mother->Mother = grandmother;
    ++grandmother->MotherUses;
    interpreter.CompileExpression("Trace(1)", grandmother, grandmother->EditTrigger(OnUser));
    interpreter.CompileExpression("Do(Trace(2), Inherit)", Mother, Mother->EditTrigger(OnUser));
    interpreter.CompileExpression("Do(Trace(3), Inherit)", Child, Child->EditTrigger(OnUser));
    // Each code traces its mark and then inherits, so the marks 3, 2, 1 show one step up the chain
    // at a time.
    Sim->FireTrigger(Child, Model, static_cast<int>(OnUser));
    // c stays the fired atom while the mothers' code runs.
    EXPECT_EQ(Firings, (std::vector<TFiring>{
                           {"Child", 9, "Model", 3}, {"Child", 9, "Model", 2}, {"Child", 9, "Model", 1}}));
    EXPECT_TRUE(TakeErrors().empty());
    // Child and Mother have no OnReset code, so the grandmother's runs for Child. She has no
    // mother, and Inherit there has nothing left to call.
    interpreter.CompileExpression("Inherit", grandmother, grandmother->EditTrigger(OnReset));
    Sim->FireTrigger(Child, nullptr, static_cast<int>(OnReset));
    Run("Inherit");
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported[0].ends_with(", onReset>Nothing to inherit from")) << reported[0];
    // Outside a trigger the message stands alone; inside one, it follows a prefix that ends with
    // the slot's name.
    EXPECT_EQ(reported[1], "Nothing to inherit from");
}

TEST_F(TriggersTest, EventCodeOfTheEventBeingExecuted) {
    SetCode(Child, OnEvent, 0);
    // Overwrites the recorded mark 0 with EventCode as read during the event, so the expected 42
    // proves that the code was available at that moment.
    OnMark(0, [this] { Firings.back().Mark = static_cast<int>(Value("EventCode")); });
    Sim->EventList.AddEvent(Child, 42, 1, 0, nullptr);
    Sim->Run(FarDeadline(), 2);
    ASSERT_EQ(Firings.size(), 1u);
    EXPECT_EQ(Firings[0].Mark, 42);
    EXPECT_TRUE(TakeErrors().empty());
    // Once the event is over EventCode gives 0 and reports an error, so a plain 0 cannot be told
    // from a real code without looking at the errors.
    EXPECT_EQ(Value("EventCode"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"No event"});
}

// Kind 1 reacts to the location and kind 2 to the rotation. The first SetLoc fires 7 and its
// repeat nothing, yet ShiftLoc by zero fires 7 again. The rotation fires 5, and after UnbindEvent
// the last SetLoc is silent. The events fire at once, without running the simulator.
TEST_F(TriggersTest, BindingsFireOnEventWithTheirCode) {
    Run("Set(OnEvent(c), [Trace(EventCode)])");
    Run("BindEvent(c, 1, 7)");
    Run("BindEvent(c, 1, 8)"); // the first binding of a kind stays
    Run("SetLoc(1, 0, 0, c)");
    Run("SetLoc(1, 0, 0, c)"); // unchanged: no notification
    Run("ShiftLoc(0, 0, 0, c)");
    Run("BindEvent(c, 2, 5)");
    Run("Set(RotationAc(c), 30)");
    Run("UnbindEvent(c, 1)");
    Run("SetLoc(2, 0, 0, c)");
    EXPECT_EQ(Firings, (std::vector<TFiring>{
                           {"Child", 1, "Child", 7}, {"Child", 1, "Child", 7}, {"Child", 1, "Child", 5}}));
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(TriggersTest, CameraBindingsNeedAScriptCamera) {
    std::vector<ICamera*>& cameras = Views().Globals().Cameras;
    // The camera list is shared, so it is saved here and put back at the end.
    const std::vector<ICamera*> saved = cameras;
    int placeholder = 0;
    // BindEvent only tests that the entry holds a camera; it never calls it.
    cameras = {nullptr, reinterpret_cast<ICamera*>(&placeholder)};
    // Camera numbers count from 1: 99 lies past the list, 1 names the null entry, and the third
    // script gives no camera.
    for (const char* script : {"BindEvent(c, 3, 7, 99)", "BindEvent(c, 4, 7, 1)", "BindEvent(c, 3, 7)"}) {
        Run(script);
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Invalid CameraID."}) << script;
    }
    // A refused camera must not leave a half-made binding behind.
    EXPECT_TRUE(Child->Rare().EventBindings.empty());
    Run("BindEvent(c, 4, 7, 2, 99)");
    const TAtomEventBinding* binding = FindEventBinding(*Child, 4);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->EventCode, 7);
    EXPECT_EQ(dynamic_cast<const TCameraBindingData&>(*binding->Data).CameraIndex, 2);
    cameras = saved;
    EXPECT_TRUE(TakeErrors().empty());
}

// The code and the current atom are only stored for later, so nothing may fire yet.
TEST_F(TriggersTest, LateInitKeepsTheCodeAndTheCurrentAtom) {
    Run("LateInit([Trace(1)])");
    EXPECT_EQ(gLateInitCode, "Trace(1)");
    EXPECT_EQ(gLateInitAtom.Get(), Child);
    EXPECT_TRUE(Firings.empty());
}

// With no current atom, c cannot be resolved. Each call reports exactly one error that begins with
// language text 3531, and stops there.
TEST_F(TriggersTest, UnresolvedAtomsAreReportedAndChangeNothing) {
    SetCurrent(nullptr);
    for (const char* script : {"OnUser(c)", "ExecEvent(OnUser,c)", "ExecOnUser(c,1)", "BindEvent(c,1,1)",
                               "UnbindEvent(c,1)", "Set(OnUser(c),[Trace(1)])"}) {
        Run(script);
        const std::vector<std::string> reported = TakeErrors();
        ASSERT_EQ(reported.size(), 1u) << script;
        EXPECT_TRUE(reported[0].starts_with(GetLangText(3531) + " ")) << script;
    }
    EXPECT_TRUE(Firings.empty());
    // ExecOnUser(c,1) was among the scripts, so the atom must be resolved before the double-click
    // flag is changed.
    EXPECT_FALSE(Environment().DoubleClicked());
}

TEST_F(TriggersTest, EveryBuiltinIsBuiltWithHelp) {
    const int ids[] = {110, 111, 112, 113, 114, 115, 116, 117, 118,  168,  187,  238,
                       280, 449, 450, 451, 452, 453, 595, 930, 1047, 1048, 1238, 1239};
    ExpectBuiltWithHelp(ids);
}

} // namespace
} // namespace kq
