#pragma once
// An interpreter with a simulator (gSimulator) and a model atom "Model", whose work folder (where the
// history goes) is a fresh temporary folder removed afterwards. Trigger code is "Trace(n)":
// the test routine at the id of Trace records each firing (current atom, trigger, involved atom,
// mark n) and then runs the test's action for that mark, inside the trigger.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/simulation/run_history.h"
#include "kernel/simulation/simulator.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/test_folder.h"

namespace kq {

inline constexpr int kTestHookId = 242; // Trace

struct TFiring {
    std::string Atom;
    int Trigger = 0;
    std::string Involved;
    int Mark = 0;
    friend bool operator==(const TFiring&, const TFiring&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const TFiring& f) {
    return out << "{" << f.Atom << ", " << f.Trigger << ", " << f.Involved << ", " << f.Mark << "}";
}

class SimulatorTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        savedNesting_ = gPreferences.MessageNesting;
        gPreferences.MessageNesting = 1000;
        WorkFolder = TestFolderPath("kq_sim_");
        std::filesystem::remove_all(WorkFolder);
        savedWorkDirectory_ = gPreferences.WorkDirectory;
        gPreferences.WorkDirectory = WorkFolder.string() + "/";
        Current() = this;
        interpreter.FunctionTable.Set(kTestHookId, Hook);
        Sim = std::make_unique<TSimulator>(interpreter);
        gSimulator = Sim.get();
        Model = Make(Sim->Handler.MainRoot, "Model");
        Sim->Handler.ModelAtom = Model;
    }
    void TearDown() override {
        gSimulator = nullptr;
        Sim.reset();
        Current() = nullptr;
        gPreferences.MessageNesting = savedNesting_;
        gPreferences.WorkDirectory = savedWorkDirectory_;
        std::filesystem::remove_all(WorkFolder);
        InterpreterTest::TearDown();
    }

    TAtom* Make(TAtom* container, const std::string& name) {
        return Sim->CreateAtom(nullptr, container, name, false, {}, false, nullptr, false);
    }
    // Slot Trigger of Atom runs "Trace(Mark)".
    void SetCode(TAtom* atom, TAtomTrigger trigger, int mark) {
        interpreter.CompileExpression("Trace(" + std::to_string(mark) + ")", atom, atom->EditTrigger(trigger));
    }
    void SetCodes(TAtom* atom, std::initializer_list<TAtomTrigger> triggers, int mark) {
        for (TAtomTrigger trigger : triggers)
            SetCode(atom, trigger, mark);
    }
    // The action that runs when code marked Mark fires.
    void OnMark(int mark, std::function<void()> action) { actions_[mark] = std::move(action); }

    static TRunDeadline FarDeadline() { return std::chrono::steady_clock::now() + std::chrono::hours(1); }

    std::unique_ptr<TSimulator> Sim;
    TAtom* Model = nullptr;
    std::filesystem::path WorkFolder;
    std::vector<TFiring> Firings;

private:
    static SimulatorTest*& Current() {
        static SimulatorTest* test = nullptr;
        return test;
    }
    static long double Hook(int, TScriptNode* node, std::string& text) {
        SimulatorTest& test = *Current();
        const int mark = gInterpreter->EvalParamAsInteger(node, 1, text);
        const TAtomHandler& handler = test.Sim->Handler;
        test.Firings.push_back({handler.CurrentAtom != nullptr ? handler.CurrentAtom->Name : "-",
                                test.Sim->CurrentTrigger,
                                handler.Involved != nullptr ? handler.Involved->Name : "-", mark});
        auto action = test.actions_.find(mark);
        if (action != test.actions_.end()) action->second();
        return 0;
    }

    std::map<int, std::function<void()>> actions_;
    std::int32_t savedNesting_ = 0;
    std::string savedWorkDirectory_;
};

// The records of "kq.his" in the work folder.
inline std::vector<THistoryRec> HistoryRecords(const std::filesystem::path& folder) {
    std::ifstream in(folder / "kq.his", std::ios::binary);
    std::vector<THistoryRec> records;
    THistoryRecBytes bytes;
    while (in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        records.push_back(DecodeHistoryRec(bytes));
    return records;
}

} // namespace kq
