/*
 * Declares the window through which a running script is watched and steered. Calls arrive from two
 * sides: the overrides of DebuggerForm let the interpreter push statements, nodes, results and
 * tick counts in, while the Click methods carry the user's commands. Both sides work on the same
 * state, namely the current statement and record, the profiler flags, the word list and the tick
 * totals. The widgets are plain public pointers, so code that holds the form can read and drive
 * them directly.
 */
#pragma once
// The script debugger window: the debug switch and the Run, Stop, Step In, Step Over and Cancel
// commands, the statement being executed with its current part selected, and the pages with the
// last result, the atoms in context, an immediate pane, the pending events and the profiler.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>
#include <string>

#include "environment/script/script_editor.h"
#include "kernel/services/environment_services.h"

namespace kq {

// A forward declaration is enough because only pointers to the type appear here; code that calls
// through them must include the interpreter's own header.
class TInterpreter;

// DebuggerForm is the second base, so a DebuggerForm pointer to this object holds a different
// address than its QWidget pointer. Convert between them with C++ casts, never by way of void*.
class TDebuggerForm : public QWidget, public DebuggerForm {
public:
    TDebuggerForm();
    ~TDebuggerForm() override;

    // The interpreter's side.
    int ProfilerOptions() const override { return ProfilerFlags; }
    // Hands out the form's own list by reference, not a copy: changes made by the caller are seen
    // here at once, and the reference is valid only as long as the form lives.
    TWordProfileList& WordProfiler() override { return Words_; }
    std::uint8_t StopKinds() const override;
    void TickStopKind(std::uint8_t kind) override;
    void PressDebugSwitch() override;
    std::uint64_t AddSimulationTicks(std::uint64_t startTicks) override;
    std::uint64_t AddAnimationTicks(std::uint64_t startTicks) override;
    unsigned __int128 SimulationTicks() const override { return SimulationTicks_; }
    unsigned __int128 AnimationTicks() const override { return AnimationTicks_; }
    void AttachInterpreter(TInterpreter* interpreter) override;
    void ClearStatement() override;
    void RefreshAtoms() override;
    void SetDebugMode(bool on) override;
    void ShowNode(TScriptNode* node) override;
    void ShowResult(long double value, const std::string& text) override;
    void ShowStatement(const std::string& sourceText, TScriptNode* node) override;
    void ShowAndFocus() override;
    void WaitForCommand() override;

    // Commands of the tool bar and the pages.
    void RunClick();
    void StepInClick();
    void StepOverClick();
    void StopClick();
    void CancelClick();
    void UpdateClick();
    void ExecuteClick();
    void F5();
    void RefreshEvents();

    // Profiler (Performance page).
    void UpdateProfilerMode();
    void UpdatePerformanceRatio();
    void RefreshWordList();
    void ResetProfiler();
    void ApplyUpdateFrequency();
    void ProfilerTick();
    double PerformanceRatio = -1;
    int ProfilerFlags = 0;
    bool TrackTSC = true;

    // What is shown.
    std::optional<std::string> StatementText;
    // Null means that there is no current record, so test it before use.
    const TDisplayRecord* CurrentRecord = nullptr;
    std::string SelectedStatementPart() const;
    std::string ContextLine() const { return edtInfo->text().toStdString(); }

    // The widget pointers from here on have no initializer, so each holds garbage until it is
    // assigned; nothing may read one before that.
    QToolButton* btnSwitch;
    QToolButton *btnRun, *btnStop, *btnResetExecution, *btnStepIn, *btnStepOver, *btnUpdate;
    QLineEdit* edtInfo;
    TScriptEditor* Statement;
    QTabWidget* Pages;
    QWidget *tshOptions, *tshResult, *tshEnvironment, *tshImmediate, *tshEvents, *tshPerformance;
    QCheckBox *cbSimulation, *cbAnimation, *cbUserEvents;
    QCheckBox *cbViewResult, *cbViewEnvironment, *cbViewImmediate, *cbViewPerformance, *cbViewEvents;
    QLineEdit* edtResultValue;
    QPlainTextEdit* memResultText;
    QTreeWidget* lvEnvironment;
    TScriptEditor* Immediate;
    QPushButton* btnExecute;
    QLineEdit *edtImmediateValue, *edtImmediateText;
    QTreeWidget* lvEvents;
    QFrame *shpSimulation, *shpAnimation, *shpNothing;
    QLabel *lblSimulation, *lblAnimation;
    QCheckBox *cbProcessorTime, *cbCountCommands;
    QTreeWidget* lvWords;
    QComboBox* cbUpdateFrequency;
    QPushButton* btnReset;
    QTimer tmrPerformance;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolBar(QWidget* bar);
    void BuildPages();
    QWidget* BuildOptionsPage();
    QWidget* BuildPerformancePage();
    void ApplyViewBoxes();
    void ApplyDebugBoxes();
    void RecolourPerformanceBar();
    void DrawPerformanceBar();
    void ShowText(const std::string& text);
    void SelectSpan(int start, int length, const std::string& text);
    void UpdateContextLine();
    TDebugNodeInfo* InfoOf(TScriptNode* node) const;

    TInterpreter* Interpreter_ = nullptr;
    TWordProfileList Words_;
    // The totals are 128 bits wide while a single start value has 64, so adding up 64-bit spans
    // can't realistically wrap. The type is a GCC and Clang extension.
    unsigned __int128 SimulationTicks_ = 0, AnimationTicks_ = 0;
    const TDebugNodeInfo* CurrentInfo_ = nullptr;
    int LastTrigger_ = -1;
    int LastKind_ = -1;
    std::int32_t LastAtomNumber_ = -1;
    bool Waiting_ = false;
};

} // namespace kq
