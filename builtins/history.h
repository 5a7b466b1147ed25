#pragma once
// The history built-ins: an atom's status and history flag, the recording switch, saving the run
// history, and the analysis of a saved history file, whose records a statement reads one by one.

#include "builtins/function_table.h"
#include "kernel/run_history.h"
#include "kernel/simulator.h"

namespace kq {

// The simulator's history recorder: THistory behind the interface through which the simulator
// writes its records.
class TRunHistoryRecorder final : public TSimulationHistory {
public:
    THistory History;

    // A history file that cannot be created is reported by THistory and leaves recording off.
    void OpenHistoryFile() override { History.OpenHistoryFile(); }
    bool FileOpen() const override { return History.FileOpen(); }
    bool Recording() const override { return History.Recording(); }
    void SetRecording(bool on) override { History.SetRecording(on); }
    void WriteRecord(std::int32_t atomNo, std::int32_t otherNo, std::int32_t recordType, double time,
                     double value, std::uint8_t code, std::int32_t content) override {
        History.WriteRecord(atomNo, otherNo, recordType, time, value, code, content);
    }
};

// Gives Simulator a history recorder (start-up does this once); the history it keeps.
THistory& InstallRunHistory(TSimulator& simulator);

void RegisterHistoryBuiltins(TFunctionTable& table);

} // namespace kq
