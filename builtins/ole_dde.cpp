/*
 * Gives scripts one DDE conversation and access to OLE documents and automation objects, with the
 * real work done by the DDE and OLE services reached through Links(). The DDE routines share
 * gDdeConversation: DDEOpen fills it, reading, writing and executing need it, and DDEClose sets it
 * back to 0. Client calls that may wait for the server go through DdeStep, which turns a
 * broken-off wait into a reported error and an empty optional. The string handed to each routine
 * is both scratch space for reading parameters and the text result, so it is cleared once the
 * parameters are copied out.
 */
#include "builtins/ole_dde.h"

#include <optional>

#include "kernel/script/builtin_support.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

int gDdeConversation = 0;

namespace {

constexpr std::size_t kDdeTextLimit = 255;

// Shortens without an error: a text of 300 characters loses its last 45, and one of 255 or fewer
// passes unchanged.
std::string Cut(const std::string& text) {
    return text.substr(0, kDdeTextLimit);
}

// False, with "DDE not open" reported, while no conversation is open.
bool DdeOpen() {
    if (gDdeConversation != 0) return true;
    gInterpreter->ReportError("DDE not open");
    return false;
}

// What Step gives from the DDE client; nothing when the break key ended its wait for the server,
// which is reported as such in place of the step's own failure (the script's break is then
// answered as any break is).
template <typename TStep>
auto DdeStep(TStep step) -> std::optional<decltype(step(Links().Dde()))> {
    // Only the break exception is turned into an empty optional; any other exception passes
    // through to the caller of the built-in.
    try {
        return step(Links().Dde());
    } catch (const EBreakEndedWait& error) {
        gInterpreter->ReportError(error.what());
        return std::nullopt;
    }
}

long double DDEOpen(int, TScriptNode* node, std::string& text) {
    // A second open is refused with 0 and leaves the running conversation as it was, since there
    // is only one slot to remember.
    if (gDdeConversation != 0) return 0;
    const std::string service = Cut(Text(node, 1, text));
    const std::string topic = Cut(Text(node, 2, text));
    text.clear();
    const std::optional<int> slot = DdeStep([&](DdeClient& dde) { return dde.DdeOpenConversation(service, topic); });
    // A wait ended by the break key counts as slot 0, so the state stays closed and the script
    // gets 0.
    gDdeConversation = slot.value_or(0);
    return gDdeConversation != 0 ? 1 : 0;
}

long double DDEClose(int, TScriptNode*, std::string&) {
    if (gDdeConversation == 0) return 0;
    Links().Dde().DdeCloseConversation(gDdeConversation);
    gDdeConversation = 0;
    return 1;
}

// The data comes back in text and the numeric result is 0 in every case, so a script learns of a
// failure from the reported error and not from the number.
long double DDERead(int, TScriptNode* node, std::string& text) {
    const std::string item = Cut(Text(node, 1, text));
    text.clear();
    if (!DdeOpen()) return 0;
    std::string data;
    const std::optional<bool> read =
        DdeStep([&](DdeClient& dde) { return dde.DdeReadItem(gDdeConversation, item, data); });
    // Empty means the break was already reported by DdeStep; the second message is kept for a read
    // that the client itself answered with false.
    if (!read) return 0;
    if (!*read) {
        gInterpreter->ReportError("DDE read not succesfull");
        return 0;
    }
    // Strips only trailing backspaces, tabs and line ends: "12.5\r\n" becomes "12.5", while
    // trailing spaces stay. Data made up of nothing but these characters gives an empty text.
    const std::size_t end = data.find_last_not_of("\b\t\n\r");
    text = end == std::string::npos ? "" : data.substr(0, end + 1);
    return 0;
}

long double DDEWrite(int, TScriptNode* node, std::string& text) {
    const std::string item = Text(node, 1, text);
    const std::string data = Text(node, 2, text);
    text.clear();
    if (!DdeOpen()) return 0;
    const std::optional<bool> written =
        DdeStep([&](DdeClient& dde) { return dde.DdeWriteItem(gDdeConversation, item, data); });
    if (written && !*written) gInterpreter->ReportError("DDE write not succesfull");
    return 0;
}

long double DDEExecute(int, TScriptNode* node, std::string& text) {
    const std::string macro = Text(node, 1, text);
    text.clear();
    if (!DdeOpen()) return 0;
    const std::optional<bool> done =
        DdeStep([&](DdeClient& dde) { return dde.DdeExecuteMacro(gDdeConversation, macro); });
    // A broken-off wait and a refused macro both give 0; only the first has been reported as an
    // error.
    return done.value_or(false) ? 1 : 0;
}

long double DDEReady(int, TScriptNode*, std::string&) {
    return gDdeConversation != 0 ? 1 : 0;
}

long double InsertDocument(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    const std::string fileName = Text(node, 2, text);
    const bool asLink = Int(node, 3, text) == 1;
    text.clear();
    return Links().Ole().InsertOleDocument(name, fileName, asLink) ? 1 : 0;
}

long double DeleteDocument(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    text.clear();
    return Links().Ole().DeleteOleDocument(name) ? 1 : 0;
}

long double CreateOLE(int, TScriptNode* node, std::string& text) {
    const std::string progID = Text(node, 1, text);
    text.clear();
    PInterfaceObject object = Links().Ole().CreateOleObject(progID);
    if (!object) return 0;
    // The new object becomes the one that Ole without parameters answers with. A failed creation
    // returns before this, so the earlier current object is kept.
    gInterpreter->CurrentOleObject = object;
    return object->Number;
}

long double Ole(int paramCount, TScriptNode* node, std::string& text) {
    // With two or more parameters text is handed on uncleared, because the dispatch call reads the
    // nodes itself and uses text for its own output. One parameter resolves to an object, and none
    // gives the current object's number, or 0 without one.
    if (paramCount >= 2) return Links().Ole().OleDispatchCommand(node, text);
    text.clear();
    if (paramCount == 1) return Links().Ole().GetOleObjectParam(node, 1, true);
    const PInterfaceObject& current = gInterpreter->CurrentOleObject;
    return current ? current->Number : 0;
}

long double OleExists(int, TScriptNode* node, std::string& text) {
    const long double number = Num(node, 1, text);
    text.clear();
    return Links().Ole().OleExists(number);
}

long double ShowOleReferences(int, TScriptNode*, std::string&) {
    Links().Ole().ShowReferences();
    return 0;
}

long double ShowOleClasses(int, TScriptNode*, std::string&) {
    Links().Ole().ShowObjectBrowser();
    return 0;
}

constexpr TFunctionTableRow kOleDdeRoutines[] = {
    {558, DDEOpen},         {559, DDEClose},         {560, DDERead},          {561, DDEWrite},
    {562, DDEExecute},      {577, DDEReady},         {704, InsertDocument},   {705, DeleteDocument},
    {912, CreateOLE},       {913, Ole},              {928, ShowOleReferences}, {929, ShowOleClasses},
    {1046, OleExists},
};

} // namespace

void RegisterOleDdeBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kOleDdeRoutines);
}

} // namespace kq
