#include "builtins/history.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

constexpr int kNoRecorderText = 21490;
constexpr int kRecordingOnCommand = 7;
constexpr int kRecordingOffCommand = 8;

// The history of the one simulator; nullptr without a simulator.
THistory* RunHistory() { return gSimulator != nullptr ? &gSimulator->History : nullptr; }

// A field of the current record, 0 without a recorder.
template <auto Field> long double CurrentRecordField(int, TScriptNode*, std::string&) {
    const THistory* history = RunHistory();
    return history != nullptr ? history->Current.*Field : 0;
}

long double RecordCode(int, TScriptNode*, std::string&) {
    const THistory* history = RunHistory();
    return history != nullptr ? static_cast<std::uint8_t>(history->Current.RecordType) : 0;
}

// A count of the last analysis plus Offset: hRecCount, and 1 + the highest index it saw.
template <std::int32_t THistory::*Count, int Offset>
long double AnalysisCount(int, TScriptNode*, std::string&) {
    const THistory* history = RunHistory();
    return history != nullptr ? history->*Count + Offset : 0;
}

// Total I - 1 of the open analysis; 0 outside an analysis or outside 1 .. the totals' size.
template <auto Totals> long double AnalysisTotal(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t i = Int(node, 1, scratch);
    const THistory* history = RunHistory();
    if (history == nullptr || history->Totals() == nullptr) return 0;
    const auto& totals = history->Totals()->*Totals;
    if (i < 1 || static_cast<std::size_t>(i) > totals.size()) return 0;
    return totals[static_cast<std::size_t>(i - 1)];
}

long double SetStatus(int, TScriptNode* node, std::string&) {
    const std::int32_t status = Int(node, 1);
    TAtom* atom = nullptr;
    if (gSimulator == nullptr || !AtomParameter(node, 2, atom)) return 0;
    gSimulator->SetStatus(atom, static_cast<std::uint8_t>(status));
    return 0;
}

long double AtomHistory(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    return atom->RecordHistory ? 1 : 0;
}

long double GeneralHistory(int, TScriptNode*, std::string&) {
    const THistory* history = RunHistory();
    return history != nullptr && history->Recording() ? 1 : 0;
}

// A copy that fails is reported besides the 0: a script that does not test the result would go on
// as if the history were kept.
long double SaveHistory(int, TScriptNode* node, std::string&) {
    std::string fileName;
    Text(node, 1, fileName);
    THistory* history = RunHistory();
    if (history == nullptr) return 0;
    if (history->SaveHistory(fileName)) return 1;
    return ReportBuiltinError(node, "Cannot write the file '" + fileName + "'.");
}

// A record that the analysis file does not hold is a failed read, reported as the built-in's fault:
// a loop that reads further than the analysis holds would otherwise go on with the last record.
long double ReadAnalysisRecord(int, TScriptNode* node, std::string&) {
    THistory* history = RunHistory();
    if (history == nullptr || history->ReadAnalysisRecord()) return 0;
    return ReportBuiltinFault(node, history->Totals() != nullptr ? "Read beyond the end of the analysis file."
                                                                 : "No analysis is open.");
}

// Ends the analysis however its statement ends.
class TAnalysisScope {
public:
    explicit TAnalysisScope(THistory& history) : History_(history) {}
    ~TAnalysisScope() { History_.EndAnalysis(); }
    TAnalysisScope(const TAnalysisScope&) = delete;
    TAnalysisScope& operator=(const TAnalysisScope&) = delete;

private:
    THistory& History_;
};

long double AnalyseHistory(int, TScriptNode* node, std::string&) {
    std::string fileName;
    Text(node, 1, fileName);
    std::string scratch;
    const std::int32_t atomNo = Int(node, 2, scratch);
    const std::int32_t recordType = Int(node, 3, scratch);
    const double startTime = static_cast<double>(Num(node, 4, scratch));
    const double endTime = static_cast<double>(Num(node, 5, scratch));
    const double binWidth = static_cast<double>(Num(node, 6, scratch));
    THistory* history = RunHistory();
    if (history == nullptr) return ReportBuiltinError(node, GetLangText(kNoRecorderText));
    TAnalysisScope analysis(*history);
    // A file that cannot be opened raises its input/output error on, to be reported as this
    // built-in's fault; the statement does not run.
    history->Analyse(fileName, atomNo, recordType, startTime, endTime, binWidth);
    gInterpreter->EvalParam(node, 7);
    return 0;
}

// --- Set targets ---

void SetStatusTarget(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (gSimulator == nullptr || !AtomParameter(assignment.Target, 2, atom)) return;
    gSimulator->SetStatus(atom, static_cast<std::uint8_t>(RoundToInt(assignment.Value)));
}

void SetAtomHistory(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) atom->RecordHistory = assignment.Value == 1;
}

void SetGeneralHistory(const TAssignment& assignment) {
    Environment().Run().RunCommand(assignment.Value != 0 ? kRecordingOnCommand : kRecordingOffCommand);
}

const TFunctionTableRow kHistoryRoutines[] = {
    {439, SetStatus},
    {490, AtomHistory},
    {491, CurrentRecordField<&THistoryRec::OtherNo>},
    {492, RecordCode},
    {493, CurrentRecordField<&THistoryRec::Time>},
    {494, CurrentRecordField<&THistoryRec::Code>},
    {495, CurrentRecordField<&THistoryRec::Content>},
    {496, CurrentRecordField<&THistoryRec::AtomNo>},
    {497, CurrentRecordField<&THistoryRec::Value>},
    {498, AnalysisCount<&THistory::RecordCount, 0>},
    {499, AnalyseHistory},
    {500, SaveHistory},
    {501, GeneralHistory},
    {502, ReadAnalysisRecord},
    {503, AnalysisCount<&THistory::MaxStatusIndex, 1>},
    {504, AnalysisTotal<&THistoryTotals::StatusTime>},
    {505, AnalysisCount<&THistory::MaxContentIndex, 1>},
    {506, AnalysisTotal<&THistoryTotals::ContentTime>},
    {507, AnalysisCount<&THistory::MaxStayBin, 1>},
    {508, AnalysisTotal<&THistoryTotals::StayCount>},
};

const TTargetRow kHistoryTargets[] = {
    {439, SetStatusTarget},
    {490, SetAtomHistory},
    {501, SetGeneralHistory},
};

} // namespace

void RegisterHistoryBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kHistoryRoutines);
    ApplyTargetRows(kHistoryTargets);
}

} // namespace kq
