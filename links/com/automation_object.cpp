#include "links/com/automation_object.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "kernel/base/program_folder.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_node.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"

namespace kq::links {

namespace {

// Stands where the file name goes in the script texts below; the compiled text constant is given the
// name as its value, so that the name is never read as script.
constexpr std::string_view kFileNameMarker = "kqAutomationFileName5c2e81a7";

// The texts with "@" for the file name. An atom file added to the library leaves the model's file
// name as it was: a later SaveModel writes the model into its own file, never over the atom file.
constexpr std::string_view kOpenModelText = "OpenModelFile([@])";
constexpr std::string_view kAddAtomText =
    "Do(DisplayWatches(0),Library,WaitCursor,ProgressBarForOpen(1,[@]),ExecFile([@]),"
    "ProgressBarForOpen(0),NormalCursor,TreeRefresh)";
constexpr const char* kNewModelText = "tkqfnc([new model])";
constexpr const char* kSaveModelText = "kernelfnc([save model under same name])";

// The file of the model commands, and one function it defines.
constexpr const char* kModelCommandsFile = "models.app";
constexpr const char* kModelCommand = "tkqfnc";

TInterpreter& Interpreter() {
    if (gInterpreter == nullptr) throw EAutomation("The interpreter has not started yet.");
    return *gInterpreter;
}

// Runs the model commands' file when its functions are not defined yet (a kq started on a script of
// its own runs neither kq.app nor KQ.APP).
void LoadModelCommands(TInterpreter& interpreter) {
    if (interpreter.FunctionId(kModelCommand) != 0) return;
    interpreter.ExecuteFile((std::filesystem::path(ProgramFolder()) / kModelCommandsFile).string(), "");
    if (interpreter.FunctionId(kModelCommand) == 0)
        throw EAutomation(std::string("The model commands of ") + kModelCommandsFile + " could not be loaded.");
}

// The error lines that the program reports while it lives; they still reach the error tracer.
class TReportedErrors {
public:
    TReportedErrors()
        : Previous_(SetTraceSink([this](const std::string& text, bool isError) {
              if (isError) Lines_.push_back(text);
              Previous_(text, isError);
          })) {}
    ~TReportedErrors() { SetTraceSink(std::move(Previous_)); }
    TReportedErrors(const TReportedErrors&) = delete;
    TReportedErrors& operator=(const TReportedErrors&) = delete;

    // Raises them as one failure.
    void Check() const {
        if (Lines_.empty()) return;
        std::string message;
        for (const std::string& line : Lines_)
            message += (message.empty() ? "" : "\n") + line;
        throw EAutomation(message);
    }

private:
    TraceSink Previous_;
    std::vector<std::string> Lines_;
};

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

// A model command's text run with the model commands loaded; its number result. An error reported
// meanwhile makes it fail.
long double RunModelCommand(const std::string& text, const std::string& fileName = {}) {
    TInterpreter& interpreter = Interpreter();
    const TReportedErrors errors;
    LoadModelCommands(interpreter);
    std::string ignored;
    const long double number =
        fileName.empty()
            ? interpreter.ExecuteCommand(text, ignored)
            : interpreter.ExecuteCommand(text, ignored, [&fileName](PScriptNode node) { PutFileName(node, fileName); });
    errors.Check();
    return number;
}

// Steps 2 to 4 of opening a file: -1 for a missing file, else the number result of the text.
TAutomationValue RunWithFileName(std::string_view pattern, const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ResolvePath(fileName), error)) return std::int32_t{-1};
    RefuseUnsafeName(fileName);
    return static_cast<double>(RunModelCommand(WithMarker(pattern), fileName));
}

// The value of a script expression as a number, and its text in Text.
long double Evaluated(const char* expression, std::string& text) {
    return Interpreter().ExecuteCommand(expression, text);
}

// Why the model was not saved into its file, the save having reported no error of its own.
std::string WhyNotSaved() {
    std::string text;
    if (Evaluated("Model", text) == 0) return "No model is open: there is nothing to save.";
    // The model commands keep the file that opened with errors apart from the file to save into.
    Evaluated("gString(65533)", text);
    if (!text.empty())
        return "The model did not open without errors from " + text +
               ": saving it there would replace the file by less than it holds. Save it under a new name "
               "with SaveModelAs.";
    Evaluated("gString(65535)", text);
    if (text.empty())
        return "The model has no file name to save it under: open it from a file, or save it under a name "
               "with SaveModelAs first.";
    return "The model could not be written to " + text + ".";
}

} // namespace

void TKQApp::NewModel() {
    RunModelCommand(kNewModelText);
}

TAutomationValue TKQApp::OpenModel(const std::string& fileName) {
    return RunWithFileName(kOpenModelText, fileName);
}

TAutomationValue TKQApp::AddAtomToLibrary(const std::string& fileName) {
    return RunWithFileName(kAddAtomText, fileName);
}

void TKQApp::SaveModel() {
    if (RunModelCommand(kSaveModelText) != 1) throw EAutomation(WhyNotSaved());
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
