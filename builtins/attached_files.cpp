#include "builtins/attached_files.h"

#include <exception>

#include "builtins/io_guard.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/files/text_file.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/data_line.h"
#include "kernel/settings/paths.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

// The built-ins of this file return 0 whether they succeed or not (FileMoveToA and the two reads
// excepted); a failure is reported through the interpreter.

namespace {

constexpr int kTextNameExpressionOf = 3534;

// The result text of FileTextReadA at the end of the file.
constexpr const char* kReadPastEnd = "Read past end of file";

// The record behind TAtom::AttachedFileRecord: the handle, bound to the name FileOpenA resolved.
struct TAttachedTextFile : TAttachedFile {
    TTextFile File;
};

TTextFile& Handle(TAtom& atom) {
    return static_cast<TAttachedTextFile&>(*atom.EditRare().AttachedFileRecord).File;
}

// The atom of parameter K whose attached file is open; nullptr, after Message is reported, when it
// is not open, and nullptr when the parameter names no atom (reported there).
TAtom* OpenFileAtom(TScriptNode* node, int k, const char* message) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, k, atom)) return nullptr;
    if (atom->AttachedFileOpen) return atom;
    gInterpreter->ReportError(message);
    return nullptr;
}

// Writes go to the end of the file: a handle that reads is switched to appending first.
void PrepareWrite(TTextFile& file) {
    if (file.State() == TTextFile::TState::Reading || file.State() == TTextFile::TState::Closed)
        file.Append();
}

// Parameter 1 as the script wrote it: a text constant gives its text; with a third parameter the
// value of parameter 1 now; otherwise its script text, evaluated at every FileOpenA.
long double SetAttachedFilename(int paramCount, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 2, atom)) return 0;
    std::string source;
    gInterpreter->NodeToText(gInterpreter->ParamNode(node, 1), 0, 0, false, 0, source);
    TAtomHandler& atoms = *gInterpreter->Atoms;
    if (!source.empty() && source.back() == ']')
        atoms.SetAttachedFileName(*atom, source.substr(1, source.size() - 2));
    else if (paramCount == 3)
        atoms.SetAttachedFileName(*atom, Text(node, 1, result));
    else
        atoms.SetAttachedFileName(*atom, source, true);
    result.clear();
    return 0;
}

// The file name of Atom: the stored name, or, when the script stored an expression, its text
// result (the stored text when that is empty).
std::string AttachedName(TAtom& atom) {
    const std::string& stored = atom.Rare().AttachedFileName;
    if (!atom.AttachedFileIsExpression || !gInterpreter->IsScriptExpression(stored)) return stored;
    std::string name;
    // The expression runs apart from the atom's code: a report of it names the atom whose file it is.
    TRestoreOnExit<std::string> context(gInterpreter->ReportContext, LangTextWith(kTextNameExpressionOf, {atom.Name}));
    gInterpreter->ExecuteText(stored, name);
    return name.empty() ? stored : name;
}

void CloseHandle(TAtom& atom) {
    atom.AttachedFileOpen = false;
    const std::unique_ptr<TAttachedFile> record = std::move(atom.EditRare().AttachedFileRecord);
    static_cast<TAttachedTextFile&>(*record).File.Close();
}

long double FileOpenA(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    result.clear();
    // 1 once a handle left open is closed; 0 after a failure, reported there.
    if (!GuardedIo(node, 0, [atom] {
            if (atom->AttachedFileOpen) CloseHandle(*atom);
            return 1;
        }))
        return 0;
    const std::string name = AttachedName(*atom);
    if (!atom->Alive) return 0;
    try {
        if (!atom->Rare().AttachedFileRecord) atom->EditRare().AttachedFileRecord = std::make_unique<TAttachedTextFile>();
        TTextFile& file = Handle(*atom);
        file.Assign(ResolvePath(name));
        file.CreateIfMissing();
        file.Reset();
        atom->AttachedFileOpen = true;
        return 0;
    } catch (const std::exception& e) {
        const EInOutError error(std::string(e.what()) + " (filename: '" + name + "')");
        gInterpreter->ReportEvaluationException(node, std::make_exception_ptr(error));
        return 0;
    }
}

long double FileCloseA(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    return GuardedIo(node, 0, [atom] {
        if (atom->AttachedFileOpen) CloseHandle(*atom);
        return 0;
    });
}

// Step on the open handle of the atom of parameter 1; Message when it is not open.
long double OnOpenHandle(TScriptNode* node, const char* message, void (TTextFile::*step)()) {
    TAtom* atom = OpenFileAtom(node, 1, message);
    if (atom == nullptr) return 0;
    return GuardedIo(node, 0, [atom, step] {
        (Handle(*atom).*step)();
        return 0;
    });
}

long double FileAppendA(int, TScriptNode* node, std::string&) {
    return OnOpenHandle(node, "FileAppendA not possible, no file open", &TTextFile::Append);
}

long double FileResetA(int, TScriptNode* node, std::string&) {
    return OnOpenHandle(node, "FileResetA not possible, no file open", &TTextFile::Reset);
}

long double FileClearA(int, TScriptNode* node, std::string&) {
    return OnOpenHandle(node, "FileClearA not possible, no file open", &TTextFile::Rewrite);
}

// Reopens the file that FileOpenA opened (a stored expression is not evaluated again).
long double FileMoveToA(int, TScriptNode* node, std::string& result) {
    const std::int32_t line = Int(node, 1, result);
    result.clear();
    TAtom* atom = OpenFileAtom(node, 2, "FileMoveToA not possible, file not open");
    if (atom == nullptr) return 0;
    return GuardedIo(node, 0, [atom, line] {
        TTextFile& file = Handle(*atom);
        file.Reset();
        return 1 + file.SkipLines(line - 1);
    });
}

long double FileTextWriteA(int, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    result.clear();
    TAtom* atom = OpenFileAtom(node, 2, "FileTextWriteA not possible, file not open");
    if (atom == nullptr) return 0;
    return GuardedIo(node, 0, [atom, &text] {
        TTextFile& file = Handle(*atom);
        PrepareWrite(file);
        file.WriteLine(text);
        file.Flush();
        return 0;
    });
}

// The read loops of scripts end at -1: a read that fails gives -1 as the end of the file does.
long double FileTextReadA(int, TScriptNode* node, std::string& result) {
    result.clear();
    TAtom* atom = OpenFileAtom(node, 1, "FileTextReadA not possible, file not open");
    if (atom == nullptr) return -1;
    return GuardedIo(node, -1, [atom, &result] {
        TTextFile& file = Handle(*atom);
        if (file.Eof()) {
            result = kReadPastEnd;
            return -1;
        }
        result = file.ReadLine();
        return 0;
    });
}

long double FileNumWriteA(int, TScriptNode* node, std::string& result) {
    const long double value = Num(node, 1, result);
    result.clear();
    TAtom* atom = OpenFileAtom(node, 2, "FileNumWriteA not possible, file not open");
    if (atom == nullptr) return 0;
    return GuardedIo(node, 0, [atom, value] {
        TTextFile& file = Handle(*atom);
        PrepareWrite(file);
        file.WriteLine(FormatShortest(value));
        return 0;
    });
}

long double FileNumReadA(int, TScriptNode* node, std::string& result) {
    result.clear();
    TAtom* atom = OpenFileAtom(node, 1, "FileNumReadA not possible, file not open");
    if (atom == nullptr) return 0;
    // As FileNumRead: the line is evaluated as a value, and one that would do more than compute reads
    // 0, so that the contents of a file from outside cannot act on the model (destroy atoms, write files).
    return GuardedIo(node, 0, [atom, &result] {
        TTextFile& file = Handle(*atom);
        return file.Eof() ? 0.0L : EvaluateDataLine(*gInterpreter, "FileNumReadA", file.ReadLine(), result);
    });
}

const TFunctionTableRow kAttachedFileRoutines[] = {
    {846, SetAttachedFilename}, {847, FileOpenA},     {848, FileCloseA},   {849, FileAppendA},
    {850, FileResetA},          {851, FileClearA},    {852, FileMoveToA},  {853, FileTextWriteA},
    {854, FileTextReadA},       {855, FileNumWriteA}, {856, FileNumReadA},
};

} // namespace

void RegisterAttachedFileBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kAttachedFileRoutines);
}

} // namespace kq
