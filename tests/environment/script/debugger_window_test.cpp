/*
 * Drives the debugger window while the interpreter is held inside running code. A test first
 * queues its clicks with Script and then starts the simulation or a user event; that call does not
 * return until the code has finished or was cancelled, and the queued steps run from the event
 * loop during the stops. The window belongs to an environment installed for the test, which also
 * answers the questions the window asks. Other tests use the form without a stop, for the
 * immediate pane, the events list and the profiler.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "environment/script/debugger_window.h"
#include "kernel/authoring/profiler_display.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

// The debugger window as the environment's debugger; questions answered from a list.
class TDebuggerEnvironment : public HeadlessEnvironmentServices {
public:
    DebuggerForm& Debugger() override { return Form; }
    // Notes the question before looking for an answer, so a test can also prove that nothing was
    // asked. Answers are used up from the front; with none left the question counts as not shown.
    TAnswer AskWarning(const std::string& text, TQuestionButtons) override {
        Questions.push_back(text);
        if (Answers.empty()) return TAnswer::NotShown;
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    TDebuggerForm Form;
    std::deque<TAnswer> Answers;
    std::vector<std::string> Questions;
};

// Puts the debugger environment in place of the installed services for one test and plays the
// user's part during a stop.
class DebuggerWindowTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        SetDefaultPreferences(gPreferences);
        auto environment = std::make_unique<TDebuggerEnvironment>();
        // The registry takes ownership in the install call below, so the plain pointer has to be
        // taken first. It stays valid until TearDown.
        env = environment.get();
        previous_ = InstallEnvironmentServices(std::move(environment));
    }
    void TearDown() override {
        // Debug mode ends while the form still exists; the next call takes the environment, and
        // the form in it, out of use.
        interpreter.SetDebugMode(false);
        InstallEnvironmentServices(std::move(previous_));
        SimulatorTest::TearDown();
    }
    TDebuggerForm& Form() { return env->Form; }

    // Each wait of the held run takes the next step, posted to the window's event loop as a user's
    // click would be.
    void Script(std::vector<std::function<void()>> steps) {
        // Call this before starting the code: the start blocks at the first stop, and without a
        // posted step nobody would click to release it.
        steps_ = std::deque<std::function<void()>>(steps.begin(), steps.end());
        PostNext();
    }

    TDebuggerEnvironment* env = nullptr;

private:
    // Posts one step at a time. The next one is posted after the current one has returned, so a
    // click that resumes the code is followed by a step at the next stop, and a click that leaves
    // it waiting by a step in the same stop.
    void PostNext() {
        if (steps_.empty()) return;
        QTimer::singleShot(0, &context_, [this] {
            // Taken out of the queue before it runs, so the front is already the following step
            // when PostNext is called again.
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
            PostNext();
        });
    }
    QObject context_; // a step still posted when the test ends is dropped with it
    std::deque<std::function<void()>> steps_;
    std::unique_ptr<EnvironmentServices> previous_;
};

TEST_F(DebuggerWindowTest, StopsInTriggerCodeStepsReadsTheAtomsAndCancels) {
    TAtom* atom = Make(Model, "Atom");
    // EnterDebugger makes the code stop from the next call on. Max gives parameters to step
    // through, and Trace leaves a firing behind if the cancel comes too late.
    interpreter.CompileExpression("Do(EnterDebugger(1), Max(1, 2), Trace(1))", atom,
                                  atom->EditTrigger(TAtomTrigger::OnEvent));
    std::vector<std::string> selected;
    std::string currentAtom, context;
    int contextCursor = -1;
    bool stepEnabled = false;
    // The one answer is for the question that CancelClick asks in the last step.
    env->Answers = {TAnswer::Yes};
    Script({
        [&] {
            // Everything is copied into locals during the stop, because the form has dropped the
            // statement by the time the checks run.
            selected.push_back(Form().SelectedStatementPart());
            stepEnabled = Form().btnStepIn->isEnabled();
            currentAtom = Form().lvEnvironment->topLevelItem(1)->text(2).toStdString();
            context = Form().ContextLine();
            contextCursor = Form().edtInfo->cursorPosition();
            Form().StepInClick();
        },
        [&] {
            selected.push_back(Form().SelectedStatementPart());
            Form().StepOverClick();
        },
        [&] {
            selected.push_back(Form().SelectedStatementPart());
            Form().StepOverClick();
        },
        [&] {
            selected.push_back(Form().SelectedStatementPart());
            Form().CancelClick();
        },
    });
    // An event with code 7 at time 1 runs the trigger. Run holds here through all four steps.
    Sim->EventList.AddEvent(atom, 7, 1, 0, nullptr);
    Sim->Run(FarDeadline(), 5);
    // The function name of the call about to run, its parameters stepped into and over, then the
    // call's whole text after it ran.
    EXPECT_EQ(selected, (std::vector<std::string>{"Max", "1", "2", "Max(1,2)"}));
    EXPECT_TRUE(stepEnabled);
    EXPECT_EQ(currentAtom, "Atom");
    // rfind with position 0 tests for a prefix; the ID that follows depends on the atom made, so
    // it is left out.
    EXPECT_EQ(context.rfind("onEvent(7), Atom=Atom (ID=", 0), 0u) << context;
    EXPECT_EQ(contextCursor, 0) << "the context line shows from its start";
    EXPECT_EQ(env->Questions, std::vector<std::string>{GetLangText(9087)});
    EXPECT_TRUE(Firings.empty()); // cancelled before Trace ran
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_FALSE(Form().StatementText);
    EXPECT_EQ(Form().windowTitle().toStdString(), GetLangText(9088));
}

TEST_F(DebuggerWindowTest, CancelAnsweredNoGoesOnWaiting) {
    TAtom* atom = Make(Model, "Atom");
    interpreter.CompileExpression("Do(EnterDebugger(1), Trace(1))", atom, atom->EditTrigger(TAtomTrigger::OnEvent));
    env->Answers = {TAnswer::No};
    // Both clicks fall in the same stop: the first is answered No and leaves the code waiting, the
    // second lets it go on to Trace, which gives the one firing.
    Script({[&] { Form().CancelClick(); }, [&] { Form().RunClick(); }});
    Sim->EventList.AddEvent(atom, 7, 1, 0, nullptr);
    Sim->Run(FarDeadline(), 5);
    EXPECT_EQ(Firings.size(), 1u); // Run let the code finish
    EXPECT_EQ(env->Questions.size(), 1u);
}

// An interpreter is attached but holds no statement, so there is nothing to cancel and the
// question is skipped.
TEST_F(DebuggerWindowTest, CancelWithoutAStatementAsksNothing) {
    Form().AttachInterpreter(&interpreter);
    Form().CancelClick();
    EXPECT_TRUE(env->Questions.empty());
}

TEST_F(DebuggerWindowTest, AttachesOnlyOnce) {
    TInterpreter other;
    Form().AttachInterpreter(&interpreter);
    Form().AttachInterpreter(&other);
    Form().cbAnimation->setChecked(true);
    // Ticking the animation box adds its bit to the simulation bit that was already on. The second
    // interpreter stays at 0, which shows that the later attach was ignored.
    EXPECT_EQ(interpreter.StopMask, kCodeSimulation | kCodeAnimation);
    EXPECT_EQ(other.StopMask, 0);
}

TEST_F(DebuggerWindowTest, ImmediatePaneExecutesItsText) {
    Form().AttachInterpreter(&interpreter);
    Form().Immediate->Editor().SetScriptText("Max(3, 8)");
    Form().ExecuteClick();
    // The pane evaluates the text at once, without a simulation run, and shows the value of the
    // expression, here the larger of 3 and 8.
    EXPECT_EQ(Form().edtImmediateValue->text(), "8");
}

TEST_F(DebuggerWindowTest, EventsListOmitsNothingPendingAndSorts) {
    TAtom* a = Make(Model, "Beta");
    TAtom* b = Make(Model, "alpha");
    // The arguments after the atom start with the event code and the time; the last one is the
    // involved atom, which may be null.
    Sim->EventList.AddEvent(a, 3, 5, 0, nullptr);
    Sim->EventList.AddEvent(b, 4, 2, 1, a);
    Form().RefreshEvents();
    ASSERT_EQ(Form().lvEvents->topLevelItemCount(), 2);
    // The event at time 2 comes first although it was added second. Column 5 shows the ID of the
    // involved atom, or a language text when there is none.
    EXPECT_EQ(Form().lvEvents->topLevelItem(0)->text(0), "2");
    EXPECT_EQ(Form().lvEvents->topLevelItem(0)->text(5), QString::number(a->ID));
    EXPECT_EQ(Form().lvEvents->topLevelItem(1)->text(5).toStdString(), GetLangText(2609));
    Form().lvEvents->sortByColumn(4, Qt::AscendingOrder);
    // Plain character codes would put Beta first, as capitals come before small letters; the names
    // have to be compared without regard to case.
    EXPECT_EQ(Form().lvEvents->topLevelItem(0)->text(4), "alpha");
}

// A click on a column sorts the list ascending by it, a second click on the same column too.
TEST_F(DebuggerWindowTest, EveryClickOnAnEventsColumnSortsAscending) {
    Sim->EventList.AddEvent(Make(Model, "Beta"), 3, 5, 0, nullptr);
    Sim->EventList.AddEvent(Make(Model, "alpha"), 4, 2, 1, nullptr);
    // The window is shown with the events page in front so that the header is laid out and the
    // click lands on a real section.
    Form().show();
    Form().Pages->setCurrentWidget(Form().tshEvents);
    Form().RefreshEvents();
    QHeaderView& header = *Form().lvEvents->header();
    const QPoint nameColumn(header.sectionViewportPosition(4) + header.sectionSize(4) / 2, header.height() / 2);
    // If the second click reversed the order, as sortable headers in Qt do by themselves, Beta
    // would come out on top.
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, nameColumn);
        EXPECT_EQ(Form().lvEvents->topLevelItem(0)->text(4), "alpha") << click;
        EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder) << click;
    }
}

// EnterDebugger in code of a kind whose box is not ticked ticks it: the box shows that the kind
// stops, and toggling another box during the stop keeps the kind in the stop mask.
TEST_F(DebuggerWindowTest, EnterDebuggerTicksTheBoxOfTheRunningKind) {
    // Each row names a kind of code, its bit in the stop mask and a way to run code of that kind.
    const struct {
        const char* Kind;
        std::uint8_t Bit;
        std::function<void(TInterpreter&, TAtom*)> Run;
    } cases[] = {
        {"simulation", kCodeSimulation,
         [this](TInterpreter&, TAtom* atom) {
             Sim->EventList.AddEvent(atom, 7, 1, 0, nullptr);
             Sim->Run(FarDeadline(), 5);
         }},
        {"user events", kCodeUserEvents,
         [](TInterpreter& interpreter, TAtom*) {
             std::string text;
             interpreter.ExecuteUserEvent("Do(EnterDebugger(1), Trace(1))", text);
         }},
    };
    const std::pair<std::uint8_t, QCheckBox*> boxes[] = {
        {kCodeSimulation, Form().cbSimulation}, {kCodeUserEvents, Form().cbUserEvents}};
    for (const auto& c : cases) {
        TAtom* atom = Make(Model, "Atom");
        interpreter.CompileExpression("Do(EnterDebugger(1), Trace(1))", atom, atom->EditTrigger(TAtomTrigger::OnEvent));
        // With both boxes cleared, a tick seen during the stop can only come from EnterDebugger.
        for (const auto& [bit, box] : boxes) box->setChecked(false);
        bool ticked = false;
        std::uint8_t mask = 0;
        Script({[&] {
            for (const auto& [bit, box] : boxes)
                if (bit == c.Bit) ticked = box->isChecked();
            // Toggling an unrelated box makes the form write the stop mask again. If only the mask
            // and not the box had been set, the running kind would be lost here. The second toggle
            // puts the box back.
            Form().cbAnimation->toggle();
            mask = interpreter.StopMask;
            Form().cbAnimation->toggle();
            Form().RunClick();
        }});
        c.Run(interpreter, atom);
        EXPECT_TRUE(ticked) << c.Kind;
        EXPECT_TRUE(mask & c.Bit) << c.Kind;
        // Leaves debug mode so that the next row starts from running code that does not stop.
        interpreter.SetDebugMode(false);
    }
}

// Word timing can be switched on only while no counts exist. Once on, it outlasts its box until
// ResetProfiler, which sets the options from the boxes again.
TEST_F(DebuggerWindowTest, ProfilerSwitchesAndReset) {
    Form().cbCountCommands->setChecked(true);
    EXPECT_EQ(Form().ProfilerOptions() & kProfileWordTime, 0);
    Form().cbProcessorTime->setChecked(true); // nothing measured yet: word timing starts
    EXPECT_TRUE(Form().ProfilerOptions() & kProfileWordTime);
    TScriptNode number;
    number.Flags = kNodeNumber;
    AddWordTicks(4, number, Form().WordProfiler());
    Form().RefreshWordList();
    ASSERT_EQ(Form().lvWords->topLevelItemCount(), 1);
    // The only word measured holds all 4 of the 4 ticks, hence a share of 100.00.
    EXPECT_EQ(Form().lvWords->topLevelItem(0)->text(2), "100.00");
    Form().cbProcessorTime->setChecked(false);
    EXPECT_TRUE(Form().ProfilerOptions() & kProfileWordTime); // on until Reset
    Form().ResetProfiler();
    EXPECT_EQ(Form().ProfilerOptions(), kProfileCount);
    EXPECT_EQ(Form().lvWords->topLevelItemCount(), 0);
    // The value -1 marks the ratio as not measured, where 0 could pass for a result.
    EXPECT_EQ(Form().PerformanceRatio, -1);
    Form().cbProcessorTime->setChecked(true); // counts exist no more: timing may start again
    EXPECT_TRUE(Form().ProfilerOptions() & kProfileWordTime);
}

} // namespace
} // namespace kq
