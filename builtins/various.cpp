/*
 * Gives model scripts access to program-wide values and to a few actions such as waiting, playing
 * a file or switching language. A routine evaluates its parameters from the script node, returns a
 * number as its result and hands back a text through its last parameter. Where a value can also be
 * assigned, a setter under the same id takes the number or text from the assignment and writes the
 * state that the routine reads. The numbered values live in gCallInParams, the other globals in
 * variables here that last as long as the program. Nothing is reachable from a script until
 * RegisterVariousBuiltins has entered the tables.
 */
#include "builtins/various.h"

#include "kernel/script/callin.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/files/scramblers.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/default_routines.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/shortest_paths.h"
#include "kernel/simulation/simulator.h"

namespace kq {


namespace {

// Version without a parameter returns this number together with the text below, so the two must be
// changed together.
constexpr long double kProgramVersion = 6.0L;
constexpr const char* kProgramFileVersion = "6.0.0.455";

// Created at the first call and kept until the program ends. The extra element lets slot n sit at
// index n, with element 0 unused; gCallInParams counts from 0 instead, so there slot n is at n -
// 1.
std::vector<std::string>& StringTable() {
    static std::vector<std::string> table(kGlobalSlotCount + 1);
    return table;
}

std::string gGlobalText;       // t
long double gGlobalNumber = 0; // v
bool gMaintenance = false;
// Changed only after a module has loaded, so that Localize can fall back on it.
int gLanguageNumber = kDefaultLanguage; // the language module loaded last

// The readers and setters of both slot tables must ask this before indexing, because n comes
// straight from a script: 1 and 65535 pass, while 0, -1 and 65536 do not.
bool IsGlobalSlot(std::int32_t n) {
    return n >= 1 && n <= kGlobalSlotCount;
}

// The error code overload keeps a failed read from throwing; the callers then get an empty path.
std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
}

// The program's arguments as one command line, an argument holding a blank in double quotes.
std::string CommandLine() {
    // Linux ends each argument here with a zero byte, so a blank inside an argument can still be
    // told from the gap between two. With the arguments kq and "my file" the line becomes: kq "my
    // file". If the file cannot be opened, raw and the result are empty.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string line;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        // A last argument without its zero byte runs to the end of the data; start then passes the
        // end and the loop stops.
        if (end == std::string::npos) end = raw.size();
        const std::string argument = raw.substr(start, end - start);
        if (!line.empty()) line += ' ';
        line += argument.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument;
        start = end + 1;
    }
    return line;
}

// --- Global values ---

long double GlobalData(int, TScriptNode* node, std::string& text) {
    const std::int32_t n = Int(node, 1, text);
    // Slot 1 is element 0 and slot 65535 is element 65534; a number outside the slots reads as 0.
    return IsGlobalSlot(n) ? gCallInParams[static_cast<std::size_t>(n - 1)] : 0;
}

// Outside the slots the call's text stays what the parameter left.
long double GlobalString(int, TScriptNode* node, std::string& text) {
    const std::int32_t n = Int(node, 1, text);
    if (IsGlobalSlot(n)) text = StringTable()[static_cast<std::size_t>(n)];
    return 0;
}

long double GlobalText(int, TScriptNode*, std::string& text) {
    text = gGlobalText;
    return 0;
}

long double GlobalNumber(int, TScriptNode*, std::string&) {
    return gGlobalNumber;
}

long double Maintenance(int, TScriptNode*, std::string&) {
    return gMaintenance ? 1 : 0;
}

// The events since the last reset; the simulator's own count runs on through resets. Both counts
// wrap at 32 bits together, so their difference stays right.
long double TransactionCount(int, TScriptNode*, std::string&) {
    if (gSimulator == nullptr) return 0;
    // With 4294967290 at the reset and 5 now, after a wrap, the unsigned difference is 11.
    return static_cast<std::uint32_t>(gSimulator->EventCount) - static_cast<std::uint32_t>(gSimulator->EventCountAtReset);
}

long double Version(int paramCount, TScriptNode* node, std::string& text) {
    if (paramCount == 0) {
        text = kProgramFileVersion;
        return kProgramVersion;
    }
    // With a parameter the result is the version kept in that atom, or 0 when the parameter gives
    // no atom.
    TAtom* atom = nullptr;
    return AtomParameter(node, 1, atom) ? atom->Version : 0;
}

long double ApplicationName(int, TScriptNode*, std::string& text) {
    text = GetApplicationName(CommandLine(), ProgramPath());
    return 0;
}

// The program file's name without folder and extension.
long double ProgramName(int, TScriptNode*, std::string& text) {
    text = FileBaseName(ProgramPath());
    return 0;
}

long double MainWindowTitle(int, TScriptNode*, std::string& text) {
    text = Environment().Main().Title();
    return 0;
}

long double ApplicationTitle(int, TScriptNode*, std::string& text) {
    text = Environment().ApplicationTitle();
    return 0;
}

// Milliseconds since the system started, in a 32-bit counter that wraps.
long double TickCount(int, TScriptNode*, std::string&) {
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // The count returns to 0 after 4294967296 ms, about 49.7 days, so a later reading can be
    // smaller than an earlier one.
    return static_cast<std::uint32_t>(ms);
}

// --- Actions ---

// Scramble and Unscramble: the text of parameter 1 transformed with the key of parameter 2.
template <std::string (*Transform)(std::string_view, std::string_view, std::uint8_t)>
long double ScrambleWithKey(int, TScriptNode* node, std::string& text) {
    // Each parameter gets its own string, so evaluating the key cannot overwrite the input, and
    // text receives nothing but the result.
    std::string input;
    std::string key;
    Text(node, 1, input);
    Text(node, 2, key);
    text = Transform(input, key, ScrambleKeys().CharOffset);
    return 0;
}

long double Terminator(int, TScriptNode* node, std::string&) {
    std::string script;
    Text(node, 1, script);
    Environment().Main().SetCloseScript(script);
    return 0;
}

// A language module that cannot be found is reported in an error box, as at start-up, and the texts
// held before are loaded again: without them every window would lose its texts.
long double Localize(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t number = Int(node, 1, scratch);
    // Loading comes first because the number may be remembered and the forms translated only once
    // the new texts are there. On failure gLanguageNumber still names the previous module.
    if (!LoadLanguageModule(number)) {
        Environment().ShowError(LanguageModuleMissingText(number));
        LoadLanguageModule(gLanguageNumber);
        return 0;
    }
    gLanguageNumber = number;
    Environment().TranslateForms();
    return 0;
}

long double Dijkstra(int, TScriptNode* node, std::string&) {
    TAtom* distances = nullptr;
    TAtom* connections = nullptr;
    // When the first parameter gives no atom, the second is not evaluated and nothing is computed.
    if (!AtomParameter(node, 1, distances) || !AtomParameter(node, 2, connections)) return 0;
    ComputeShortestPaths(distances, connections);
    return 0;
}

// The whole program waits; no window messages are handled meanwhile.
long double Sleep(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t ms = Int(node, 1, scratch);
    // Zero and negative times return at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

long double Beep(int, TScriptNode*, std::string&) {
    Environment().Beep();
    return 0;
}

long double Play(int, TScriptNode* node, std::string&) {
    std::string fileName;
    Text(node, 1, fileName);
    const std::string path = ResolvePath(fileName);
    std::error_code error;
    // An empty name, a folder or a missing file is passed over silently; the error code turns a
    // failed file check into "no file" instead of an exception.
    if (!fileName.empty() && std::filesystem::is_regular_file(path, error)) Environment().PlayMediaFile(path);
    return 0;
}

// --- Retired entries ---

long double Constant(int, TScriptNode* node, std::string& text) {
    return Num(node, 1, text);
}

// Leaves a trace line and returns 0, whereas the retired entries below report an error to the
// interpreter.
long double Hardcode(int, TScriptNode*, std::string&) {
    AddTraceLine("You used the function Hardcode: this function is no longer supported", false);
    return 0;
}

long double MakeDocumentation(int, TScriptNode*, std::string&) {
    gInterpreter->ReportError("This function is no longer available");
    return 0;
}

long double ProtectCode(int, TScriptNode*, std::string&) {
    gInterpreter->ReportError("The function ProtectCode is no longer available");
    return 0;
}

long double ProtectedCode(int, TScriptNode*, std::string&) {
    gInterpreter->ReportError("The function ProtectedCode is no longer available");
    return 0;
}

// --- Set targets ---

std::int32_t SlotOf(const TAssignment& assignment) {
    std::string scratch;
    return Int(assignment.Target, 1, scratch);
}

void SetGlobalData(const TAssignment& assignment) {
    const std::int32_t n = SlotOf(assignment);
    // The slots hold doubles, so digits beyond that precision are lost here; gGlobalNumber keeps
    // the full long double.
    if (IsGlobalSlot(n)) gCallInParams[static_cast<std::size_t>(n - 1)] = static_cast<double>(assignment.Value);
}

void SetGlobalString(const TAssignment& assignment) {
    const std::int32_t n = SlotOf(assignment);
    if (IsGlobalSlot(n)) StringTable()[static_cast<std::size_t>(n)] = assignment.Text;
}

void SetGlobalText(const TAssignment& assignment) {
    gGlobalText = assignment.Text;
}

void SetGlobalNumber(const TAssignment& assignment) {
    gGlobalNumber = assignment.Value;
}

void SetMaintenance(const TAssignment& assignment) {
    // Exactly 1 switches the flag on; any other value, such as 2 or 0.5, switches it off.
    gMaintenance = assignment.Value == 1;
}

void SetVersion(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) atom->Version = static_cast<double>(assignment.Value);
}

void SetApplicationTitle(const TAssignment& assignment) {
    Environment().SetApplicationTitle(assignment.Text);
}

void SetMainWindowTitle(const TAssignment& assignment) {
    Environment().Main().SetTitle(assignment.Text);
}

// Pairs built-in ids with their routines. The ids are the vocabulary's numbering, so a row may
// move but its id must stay.
const TFunctionTableRow kVariousRoutines[] = {
    {10, Play},
    {37, GlobalData},
    {40, GlobalString},
    {120, ApplicationName},
    {155, Constant},
    {169, Hardcode},
    {218, Beep},
    {371, ProgramName},
    {424, TransactionCount},
    {486, MakeDocumentation},
    {487, GlobalText},
    {488, GlobalNumber},
    {532, Terminator},
    {572, MainWindowTitle},
    {533, ScrambleWithKey<ScrambleText>},
    {534, ScrambleWithKey<UnscrambleText>},
    {633, Maintenance},
    {641, ProtectCode},
    {642, ProtectedCode},
    {731, TickCount},
    {760, Version},
    {761, Dijkstra},
    {1036, Sleep},
    {1042, ApplicationTitle},
    {1059, Localize},
};

// Placeholders and retired entries without effect: 0, nothing evaluated.
constexpr int kEntriesWithoutEffect[] = {
    125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
    266, 267, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 392, 393, 394, 395, 396,
    397, 398, 399, 400, 401, 402, 602, 666, 676, 712, 732, 733, 734, 758, 795, 824, 909, 910,
    911, 915, 916, 917, 919, 920, 921, 922, 923, 924, 925, 926, 931, 932, 935, 936,
};

// Each id here also has a row in kVariousRoutines, so that a value can be read back after it is
// set.
const TTargetRow kVariousTargets[] = {
    {37, SetGlobalData},       {40, SetGlobalString}, {487, SetGlobalText}, {488, SetGlobalNumber},
    {572, SetMainWindowTitle}, {633, SetMaintenance}, {760, SetVersion},    {1042, SetApplicationTitle},
};

} // namespace

// The routine list and the list without effect share no id. An id that gains a routine must leave
// kEntriesWithoutEffect, since those rows are applied afterwards.
void RegisterVariousBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kVariousRoutines);
    std::vector<TFunctionTableRow> withoutEffect;
    for (int id : kEntriesWithoutEffect)
        withoutEffect.push_back({id, ReservedFunction});
    ApplyRoutineRows(table, withoutEffect);
    ApplyTargetRows(kVariousTargets);
}

} // namespace kq
