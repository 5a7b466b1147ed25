#include "builtins/files.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "builtins/io_guard.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/base/text_routines.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/data_line.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/simulation/assignment.h"
#include "kernel/models/model_file.h"

namespace kq {

namespace fs = std::filesystem;

namespace {

// Language text of the current-folder target that cannot be made the current folder.
constexpr int kCannotChangeFolderText = 3543;

std::string OwnName(const TScriptNode* node) {
    return gInterpreter->FunctionName(node->FunctionId);
}

// Runs Action; 1 when it went through. The old members returned 0 either way, so a script could not
// tell a file that opened from one that did not and went on writing into nothing (the application
// script's model save tests FileOpen for 1); 0 still means the failure was reported.
template <typename TAction> long double Done(TScriptNode* node, TAction&& action) {
    return GuardedIo(node, 0, [&action] {
        action();
        return 1;
    });
}

// Action on the current file of either mode; file error 1 without one.
template <typename TAction> long double OnOpenFile(TScriptNode* node, TAction&& action) {
    if (!gFile->CheckOpen(OwnName(node))) return 0;
    return Done(node, action);
}

// A member of gFile that reports its own file errors with the built-in's name.
long double CallNamed(TScriptNode* node, bool (TFile::*member)(const std::string&)) {
    return GuardedIo(node, 0, [node, member] { return ((*gFile).*member)(OwnName(node)) ? 1 : 0; });
}

// --- the current file ---

long double FileOpen(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    return Done(node, [&name] { gFile->OpenFile(name); });
}

long double FileClose(int, TScriptNode* node, std::string&) {
    return Done(node, [] { gFile->CloseFile(); });
}

long double FileAppend(int, TScriptNode* node, std::string&) {
    return CallNamed(node, &TFile::AppendFile);
}

long double FileReset(int, TScriptNode* node, std::string&) {
    return CallNamed(node, &TFile::ResetFile);
}

long double FileClear(int, TScriptNode* node, std::string&) {
    return CallNamed(node, &TFile::ClearFile);
}

long double FileErase(int, TScriptNode* node, std::string&) {
    return CallNamed(node, &TFile::EraseFile);
}

long double FileMoveTo(int, TScriptNode* node, std::string& result) {
    const std::int32_t line = Int(node, 1, result);
    result.clear();
    if (!gFile->CheckOpenText(OwnName(node))) return 0;
    return GuardedIo(node, 0, [line] { return gFile->MoveTo(line); });
}

long double FileTextWrite(int, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    result.clear();
    return OnOpenFile(node, [&text] { gFile->WriteText(text); });
}

long double FileTextRead(int, TScriptNode* node, std::string& result) {
    result.clear();
    return GuardedIo(node, 0, [&] { return gFile->ReadText(OwnName(node), result) ? 1 : 0; });
}

long double FileNumWrite(int, TScriptNode* node, std::string& result) {
    const long double value = Num(node, 1, result);
    result.clear();
    return OnOpenFile(node, [value] { gFile->WriteNumber(value); });
}

// The line is evaluated as a value: a file from outside must not act on the model (destroy atoms,
// write files) through a read, so a line that would do more than compute reads 0.
long double FileNumRead(int, TScriptNode* node, std::string& result) {
    result.clear();
    return GuardedIo(node, 0, [&] {
        std::string line;
        return gFile->ReadDataLine(OwnName(node), line)
                   ? EvaluateDataLine(*gInterpreter, OwnName(node), line, result)
                   : 0.0L;
    });
}

long double FileRename(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    return OnOpenFile(node, [&name] { gFile->RenameFile(name); });
}

// A writer that cannot be opened is reported: a silent failure would let the script go on writing
// a model that is never saved.
long double StartFileSave(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    return Done(node, [&name] { gFile->StartFileSave(name); });
}

long double Compressed(int paramCount, TScriptNode* node, std::string& result) {
    if (paramCount >= 1) gFile->Compressed = Num(node, 1, result) != 0;
    result.clear();
    return gFile->Compressed ? 1 : 0;
}

// --- files ---

bool IsFile(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error) && !fs::is_directory(path, error);
}

long double FileExists(int, TScriptNode* node, std::string& result) {
    const std::string path = ResolvePath(Text(node, 1, result));
    result.clear();
    return IsFile(path) ? 1 : 0;
}

// The copy is written beside the destination and renamed over it, so a failed copy leaves the
// destination as it was.
long double FileCopy(int, TScriptNode* node, std::string& result) {
    const std::string source = ResolvePath(Text(node, 1, result));
    const std::string dest = ResolvePath(Text(node, 2, result));
    result.clear();
    if (!IsFile(source)) return 0;
    // Under a temporary name of its own: another writer of the destination may be writing beside it.
    return CopyFileBuffered(source, dest) ? 1 : 0;
}

long double DeleteFile(int, TScriptNode* node, std::string& result) {
    const std::string path = ResolvePath(Text(node, 1, result));
    result.clear();
    std::error_code error;
    return IsFile(path) && fs::remove(path, error) ? 1 : 0;
}

long double FRename(int, TScriptNode* node, std::string& result) {
    const std::string oldName = ResolvePath(Text(node, 1, result));
    const std::string newName = Text(node, 2, result);
    result.clear();
    if (!IsFile(oldName)) {
        gInterpreter->ReportError("FRename not possible, file does not exist or is in use");
        return 0;
    }
    // A rename that fails is reported like any failed file step, so the file is not taken for moved.
    // The result is 0 either way.
    TTextFile file;
    file.Assign(oldName);
    Done(node, [&] { file.RenameTo(ResolvePath(newName)); });
    return 0;
}

long double CompareFiles(int, TScriptNode* node, std::string& result) {
    const std::string a = ResolvePath(Text(node, 1, result));
    const std::string b = ResolvePath(Text(node, 2, result));
    result.clear();
    return FilesEqual(a, b) ? 1 : 0;
}

// --- paths ---

// Path with "/" as its only delimiter, and the position of its last delimiter. The path built-ins
// take "\" as a delimiter too (models written on Windows use it) but hand back "/": on Linux a "\"
// in a path they build would be part of a file name.
struct TSplitPath {
    explicit TSplitPath(std::string_view path)
        : Path(ReplacePathDelimiters(path, '/')), Slash(Path.rfind('/')) {}
    std::string Name() const { return Slash == std::string::npos ? Path : Path.substr(Slash + 1); }
    // Up to and including the last delimiter.
    std::string FolderWithSlash() const {
        return Slash == std::string::npos ? "" : Path.substr(0, Slash + 1);
    }
    std::string Path;
    std::string::size_type Slash;
};

// Folder without its trailing delimiter, which a root ("/", "C:/") keeps.
std::string WithoutTrailingSlash(std::string folder) {
    if (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] != ':') folder.pop_back();
    return folder;
}

long double FilePreName(int, TScriptNode* node, std::string& result) {
    result = FileBaseName(TSplitPath(Text(node, 1, result)).Path);
    return 0;
}

long double ExtractDir(int, TScriptNode* node, std::string& result) {
    result = WithoutTrailingSlash(TSplitPath(Text(node, 1, result)).FolderWithSlash());
    return 0;
}

long double ExtractName(int, TScriptNode* node, std::string& result) {
    result = TSplitPath(Text(node, 1, result)).Name();
    return 0;
}

long double ExtractExt(int, TScriptNode* node, std::string& result) {
    const std::string name = TSplitPath(Text(node, 1, result)).Name();
    const std::string::size_type dot = name.rfind('.');
    result = dot == std::string::npos ? "" : name.substr(dot);
    return 0;
}

long double ExtractPreName(int, TScriptNode* node, std::string& result) {
    const std::string name = TSplitPath(Text(node, 1, result)).Name();
    result = name.substr(0, name.find('.'));
    return 0;
}

// --- folders ---

// The folder part of Path becomes the work folder when it is not empty; the folder part.
std::string SetWorkFolderFromPath(std::string_view path) {
    std::string folder = TSplitPath(path).FolderWithSlash();
    if (!folder.empty()) gPreferences.WorkDirectory = folder;
    return folder;
}

long double PDir(int, TScriptNode* node, std::string& result) {
    result = ProgramFolder() + Text(node, 1, result);
    return 0;
}

long double WorkDir(int, TScriptNode* node, std::string& result) {
    result = gPreferences.WorkDirectory + Text(node, 1, result);
    return 0;
}

long double SetWorkDir(int, TScriptNode* node, std::string& result) {
    result = SetWorkFolderFromPath(Text(node, 1, result));
    return 0;
}

long double CurDir(int, TScriptNode* node, std::string& result) {
    std::error_code error;
    const std::string current = WithoutTrailingSlash(fs::current_path(error).string());
    result = current + Text(node, 1, result) + "/";
    return 0;
}

long double SelectFolder(int, TScriptNode* node, std::string& result) {
    const std::string title = Text(node, 1, result);
    result = Environment().BrowseForFolder(title);
    return 0;
}

// The loop counter and found-file name of the surrounding loop, kept in their backup slots while
// the loop runs and put back when it ends.
class TFileLoopState {
public:
    TFileLoopState() : fInterpreter(*gInterpreter) {
        fInterpreter.SavedLoopCounter = fInterpreter.LoopCounter;
        fInterpreter.SavedFoundFileName = fInterpreter.FoundFileName;
    }
    ~TFileLoopState() {
        fInterpreter.LoopCounter = fInterpreter.SavedLoopCounter;
        fInterpreter.FoundFileName = fInterpreter.SavedFoundFileName;
    }
    TFileLoopState(const TFileLoopState&) = delete;
    TFileLoopState& operator=(const TFileLoopState&) = delete;

private:
    TInterpreter& fInterpreter;
};

long double ForAllFiles(int, TScriptNode* node, std::string& result) {
    std::vector<std::string> files;
    ListFilesNewestFirst(Text(node, 1, result), files);
    result.clear();
    TFileLoopState loop;
    long double last = 0;
    std::string loopText;
    for (std::size_t i = 0; i < files.size(); ++i) {
        gInterpreter->LoopCounter = static_cast<std::int32_t>(i + 1);
        gInterpreter->FoundFileName = files[i];
        last = Num(node, 2, loopText);
    }
    return last;
}

long double FoundFilename(int, TScriptNode*, std::string& result) {
    result = gInterpreter->FoundFileName;
    LowerCaseAsciiInPlace(result);
    return 0;
}

// SearchFile: names of one folder before those of its subfolders, each followed by "|" except the
// one that reaches the maximum (0: no limit).
class TFileSearch {
public:
    TFileSearch(std::string mask, bool recurse, std::int32_t maximum)
        : fMask(std::move(mask)), fRecurse(recurse), fMaximum(maximum) {}

    // False once the maximum is reached. A folder reached a second time (through a symbolic link
    // that leads back up the tree) is not searched again.
    bool Search(const std::string& folder) {
        std::error_code error;
        const fs::path real = fs::canonical(ResolvePath(folder), error);
        if (!error && !fVisited.insert(real).second) return true;
        for (const fs::directory_entry& entry : SortedEntries(folder)) {
            const std::string name = entry.path().filename().string();
            if (!MatchesFileMask(fMask, name)) continue;
            Found += folder + name;
            if (++fCount == fMaximum) return false;
            Found += "|";
        }
        if (!fRecurse) return true;
        for (const fs::directory_entry& entry : SortedEntries(folder)) {
            std::error_code error;
            if (entry.is_directory(error) && !Search(folder + entry.path().filename().string() + "/"))
                return false;
        }
        return true;
    }

    std::string Found;

private:
    static std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
        std::vector<fs::directory_entry> entries;
        std::error_code error;
        for (fs::directory_iterator it(ResolvePath(folder), error), end; !error && it != end;
             it.increment(error))
            entries.push_back(*it);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        return entries;
    }

    std::string fMask;
    bool fRecurse;
    std::int32_t fMaximum;
    std::int32_t fCount = 0;
    std::set<fs::path> fVisited;
};

long double SearchFile(int, TScriptNode* node, std::string& result) {
    std::string folder = Text(node, 1, result);
    const std::string mask = Text(node, 2, result);
    const bool recurse = Num(node, 3, result) > 0;
    const std::int32_t maximum = Int(node, 4, result);
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    TFileSearch search(mask, recurse, maximum);
    search.Search(folder);
    result = std::move(search.Found);
    return 0;
}

// --- assignment targets ---

void WriteWorkDir(const TAssignment& assignment) {
    SetWorkFolderFromPath(assignment.Text);
}

bool ChangeFolder(const std::string& folder) {
    std::error_code error;
    fs::current_path(folder, error);
    return !error;
}

void WriteCurDir(const TAssignment& assignment) {
    const std::string folder = ResolvePath(assignment.Text);
    if (ChangeFolder(folder)) return;
    std::error_code error;
    fs::create_directories(folder, error);
    if (ChangeFolder(folder)) return;
    gInterpreter->ReportError(GetLangText(kCannotChangeFolderText) + " " + assignment.Text);
}

const TFunctionTableRow kFileRoutines[] = {
    {224, FileOpen},     {225, FileClose},     {226, FileAppend},    {227, FileReset},
    {228, FileClear},    {229, FileMoveTo},    {230, FileTextWrite}, {231, FileTextRead},
    {232, FileNumWrite}, {233, FileNumRead},   {234, FileErase},     {235, FileRename},
    {236, FileExists},   {237, FileCopy},      {271, FilePreName},   {431, ExtractDir},
    {432, ExtractName},  {509, PDir},          {510, WorkDir},       {511, SetWorkDir},
    {739, ForAllFiles},  {740, FoundFilename}, {742, ExtractExt},    {743, ExtractPreName},
    {744, CurDir},       {749, CompareFiles},  {750, DeleteFile},    {889, FRename},
    {896, SelectFolder}, {898, Compressed},    {904, StartFileSave}, {971, SearchFile},
};

const TTargetRow kFileTargets[] = {
    {510, WriteWorkDir},
    {744, WriteCurDir},
};

} // namespace

void RegisterFileBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kFileRoutines);
    ApplyTargetRows(kFileTargets);
}

} // namespace kq
