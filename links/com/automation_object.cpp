#include "links/com/automation_object.h"

#include <filesystem>
#include <string_view>

#include "kernel/script/interpreter.h"
#include "kernel/script/script_node.h"
#include "kernel/settings/paths.h"

namespace kq::links {

namespace {

// Stands where the file name goes in the script texts below; the compiled text constant is given the
// name as its value, so that the name is never read as script.
constexpr std::string_view kFileNameMarker = "kqAutomationFileName5c2e81a7";

// The texts with "@" for the file name.
constexpr std::string_view kOpenModelText =
    "Do(DisplayWatches(0),tkqfnc([new model]),WaitCursor,ProgressBarForOpen(1,[@]),ExecFile([@]),"
    "UpdateModelName([@]),ProgressBarForOpen(0),NormalCursor)";
constexpr std::string_view kAddAtomText =
    "Do(DisplayWatches(0),Library,WaitCursor,ProgressBarForOpen(1,[@]),ExecFile([@]),"
    "UpdateModelName([@]),ProgressBarForOpen(0),NormalCursor,TreeRefresh)";
constexpr const char* kNewModelText = "tkqfnc([new model])";
constexpr const char* kSaveModelText = "kernelfnc([save model under same name])";

TInterpreter& Interpreter() {
    if (gInterpreter == nullptr) throw EAutomation("The interpreter has not started yet.");
    return *gInterpreter;
}

std::string WithMarker(std::string_view pattern) {
    std::string text;
    for (const char ch : pattern) {
        if (ch == '@')
            text += kFileNameMarker;
        else
            text += ch;
    }
    return text;
}

void RefuseUnsafeName(const std::string& fileName) {
    for (const char ch : fileName)
        if (ch == '[' || ch == ']' || static_cast<unsigned char>(ch) < 0x20)
            throw EAutomation("The file name cannot stand in a script text constant: it holds a square "
                              "bracket or a control character.");
}

void PutFileName(TScriptNode* node, const std::string& fileName) {
    if (node == nullptr) return;
    if ((node->Flags & kNodeText) != 0 && node->Text == kFileNameMarker) node->Text = fileName;
    for (TScriptNode* param : node->Params) PutFileName(param, fileName);
}

// Steps 2 to 4 of opening a file: -1 for a missing file, else the number result of the text.
TAutomationValue RunWithFileName(std::string_view pattern, const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ResolvePath(fileName), error)) return std::int32_t{-1};
    RefuseUnsafeName(fileName);
    std::string ignored;
    const long double number = Interpreter().ExecuteCommand(
        WithMarker(pattern), ignored, [&fileName](PScriptNode node) { PutFileName(node, fileName); });
    return static_cast<double>(number);
}

void RunFixedText(const char* text) {
    std::string ignored;
    Interpreter().ExecuteCommand(text, ignored);
}

} // namespace

void TKQApp::NewModel() {
    RunFixedText(kNewModelText);
}

TAutomationValue TKQApp::OpenModel(const std::string& fileName) {
    return RunWithFileName(kOpenModelText, fileName);
}

TAutomationValue TKQApp::AddAtomToLibrary(const std::string& fileName) {
    return RunWithFileName(kAddAtomText, fileName);
}

void TKQApp::SaveModel() {
    RunFixedText(kSaveModelText);
}

TAutomationValue TKQApp::RunQ7Script(const std::string& scriptLine, std::string& sValue) {
    sValue.clear();
    if (gInterpreter == nullptr || gInterpreter->FunctionCount() == 0) return {};
    std::string text;
    const long double number = gInterpreter->ExecuteCommand(scriptLine, text);
    sValue = text;
    return static_cast<double>(number);
}

} // namespace kq::links
