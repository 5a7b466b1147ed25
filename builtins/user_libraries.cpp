#include "builtins/user_libraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/base/program_version.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/callin.h"
#include "kernel/settings/paths.h"

namespace kq {

namespace {

constexpr int kTextUserDllNotBound = 23300;
constexpr int kTextCannotWriteFile = 23301;
constexpr int kLanguagePascal = 1;
constexpr int kLanguageC = 2;

// One library a model loaded; Handle nullptr marks a free entry.
struct TLoadedLibrary {
    void* Handle = nullptr;
    KqUserFunction UserFunction = nullptr;
    int Calls = 0; // calls into the library now running: it cannot be freed meanwhile
};

// The parameter block of CallLibrary, kept between calls; both arrays only grow.
struct TDLLParams {
    std::vector<double> Numbers;
    std::vector<std::string> Texts;
};

std::vector<TLoadedLibrary> gLoadedLibraries;
TDLLParams gDllParams;

struct TUserDll {
    void* Handle = nullptr;
    KqExternalEntry Entry = nullptr;
} gUserDll;

template <class TEntry> TEntry Lookup(void* handle, const char* name) {
    return reinterpret_cast<TEntry>(dlsym(handle, name));
}

std::string LoaderError() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "";
}

// The error number of a library that could not be loaded: why the file cannot be read, else that it is
// no loadable library (the loader itself gives no number).
int LoadErrorCode(const std::string& path) {
    return access(path.c_str(), R_OK) != 0 ? errno : ENOEXEC;
}

// A name without a folder is looked for beside the program first, then where the system looks for
// libraries (the bare name goes to the loader); Windows folder separators and a case that differs
// from the name on disk are accepted.
std::string LibraryPath(const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos) return ResolvePath(name);
    const std::string beside = ResolvePath(ProgramFolder() + name);
    return access(beside.c_str(), F_OK) == 0 ? beside : name;
}

TLoadedLibrary* LoadedLibrary(std::int32_t number) {
    if (number < 1 || static_cast<std::size_t>(number) > gLoadedLibraries.size()) return nullptr;
    TLoadedLibrary& library = gLoadedLibraries[static_cast<std::size_t>(number - 1)];
    return library.Handle != nullptr ? &library : nullptr;
}

// Counts a call into library Number for its lifetime. Entries are reached by number, never kept by
// address: a call-in may load libraries and so move them.
class TLibraryCall {
public:
    explicit TLibraryCall(std::int32_t number) : Number_(number) { ++LoadedLibrary(number)->Calls; }
    ~TLibraryCall() { --LoadedLibrary(Number_)->Calls; }
    TLibraryCall(const TLibraryCall&) = delete;
    TLibraryCall& operator=(const TLibraryCall&) = delete;

private:
    std::int32_t Number_;
};

// True when Path is an ELF file whose header, section table and loadable segments all lie inside
// it: the system loader does not check that, and a cut file would crash the program inside it. The
// section table comes last in a library, so a file cut anywhere loses it, also where every segment
// came before the cut.
bool IsWholeElfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr) > size)
        return false;
    if (header.e_shoff != 0 && (header.e_shentsize != sizeof(Elf64_Shdr) ||
                                header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > size))
        return false;
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (int k = 0; k < header.e_phnum; ++k) {
        Elf64_Phdr segment{};
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return false;
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    }
    return true;
}

// The number of the entry that takes a new library: the first free one, else a new one at the end.
std::int32_t StoreLibrary(const TLoadedLibrary& library) {
    std::size_t index = 0;
    while (index < gLoadedLibraries.size() && gLoadedLibraries[index].Handle != nullptr)
        ++index;
    if (index == gLoadedLibraries.size()) gLoadedLibraries.emplace_back();
    gLoadedLibraries[index] = library;
    return static_cast<std::int32_t>(index + 1);
}

bool UserDllBound() {
    std::string error;
    if (gUserDll.Handle != nullptr || BindUserDll(ProgramFolder() + "kqUserDll.so", error)) return true;
    gInterpreter->ReportError(GetLangText(kTextUserDllNotBound) + " " + error);
    return false;
}

long double External(int, TScriptNode* node, std::string& result) {
    const std::int32_t id = Int(node, 1, result);
    const std::string text = Text(node, 2, result);
    result.clear();
    if (!UserDllBound()) return 0;
    const char* answer = nullptr;
    CallOutside([&] { answer = gUserDll.Entry(id, text.empty() ? nullptr : text.c_str(), CallInDispatch); });
    if (answer != nullptr) result = answer;
    return 0;
}

long double LoadLibrary(int, TScriptNode* node, std::string& result) {
    const std::string path = LibraryPath(Text(node, 1, result));
    result.clear();
    // A file that cannot be read is left to the loader.
    const bool whole = access(path.c_str(), R_OK) != 0 || IsWholeElfFile(path);
    void* handle = whole ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        // The code, then the file and the loader's own reason (its text names the file too).
        const int code = LoadErrorCode(path);
        const char* loaderText = whole ? dlerror() : nullptr;
        const std::string reason = loaderText != nullptr ? loaderText : path + ": " + std::strerror(code);
        gInterpreter->ReportError("Could not load library. GetLastError(): " + std::to_string(code) + " (" + reason + ")");
        return 0;
    }
    return StoreLibrary({handle, Lookup<KqUserFunction>(handle, KQ_USER_FUNCTION_NAME)});
}

long double FreeLibrary(int, TScriptNode* node, std::string& result) {
    TLoadedLibrary* library = LoadedLibrary(Int(node, 1, result));
    if (library == nullptr) return 1;
    if (library->Calls > 0) {
        gInterpreter->ReportError("FreeLibrary: the library cannot be freed while a call into it runs.");
        return 1;
    }
    dlclose(std::exchange(library->Handle, nullptr));
    library->UserFunction = nullptr;
    return 0;
}

// The entry Name of library Number, looked up after the parameters ran (they may have freed it);
// nullptr when the library or the entry is gone.
template <class TEntry> TEntry LibraryEntry(std::int32_t number, const char* name) {
    const TLoadedLibrary* library = LoadedLibrary(number);
    return library != nullptr ? Lookup<TEntry>(library->Handle, name) : nullptr;
}

// UseLibrary with number values: UserFunctionD(function, callback, values, count).
long double UseNumbers(TScriptNode* node, std::int32_t number, std::int32_t function, int count,
                       std::string& text) {
    if (LibraryEntry<KqUserFunctionD>(number, KQ_USER_FUNCTION_D_NAME) == nullptr) return 1;
    std::vector<double> values;
    for (int k = 0; k < count; ++k)
        values.push_back(static_cast<double>(Num(node, 4 + k, text)));
    const auto entry = LibraryEntry<KqUserFunctionD>(number, KQ_USER_FUNCTION_D_NAME);
    if (entry == nullptr) return 1;
    TLibraryCall call(number);
    double answer = 0;
    CallOutside(
        [&] { answer = entry(function, CallInDispatch, count > 0 ? values.data() : nullptr, count); });
    return answer;
}

// UseLibrary with text values: UserFunctionS(function, callback, texts, count).
long double UseTexts(TScriptNode* node, std::int32_t number, std::int32_t function, int count,
                     std::string& text) {
    if (LibraryEntry<KqUserFunctionS>(number, KQ_USER_FUNCTION_S_NAME) == nullptr) return 1;
    std::vector<std::string> values;
    for (int k = 0; k < count; ++k)
        values.push_back(Text(node, 4 + k, text));
    std::vector<const char*> pointers;
    for (const std::string& value : values)
        pointers.push_back(value.c_str());
    const auto entry = LibraryEntry<KqUserFunctionS>(number, KQ_USER_FUNCTION_S_NAME);
    if (entry == nullptr) return 1;
    TLibraryCall call(number);
    double answer = 0;
    CallOutside(
        [&] { answer = entry(function, CallInDispatch, count > 0 ? pointers.data() : nullptr, count); });
    return answer;
}

long double UseLibrary(int paramCount, TScriptNode* node, std::string& result) {
    try {
        const std::int32_t number = Int(node, 1, result);
        if (LoadedLibrary(number) == nullptr) return 1;
        const std::int32_t function = Int(node, 2, result);
        const std::int32_t kind = Int(node, 3, result);
        const int count = paramCount - 3;
        if (kind == 0) return UseNumbers(node, number, function, count, result);
        if (kind == 1) return UseTexts(node, number, function, count, result);
        return 1;
    } catch (const EDebugger&) {
        throw;
    } catch (...) {
        return 0;
    }
}

template <class T> void GrowTo(std::vector<T>& values, std::size_t size, std::size_t spare) {
    if (values.size() < size) values.resize(size + spare);
}

long double CallLibrary(int paramCount, TScriptNode* node, std::string& result) {
    const std::int32_t number = Int(node, 1, result);
    const TLoadedLibrary* library = LoadedLibrary(number);
    if (library == nullptr) return 0;
    if (library->UserFunction == nullptr) {
        gInterpreter->ReportError("The entry point UserFunction was not found in the DLL.");
        return 0;
    }
    const std::int32_t n = Int(node, 2, result);
    const std::int32_t c = Int(node, 3, result);
    // A negative count is refused like a count the parameters do not fill: the library would be
    // handed a negative number of values to read.
    const bool countsFit = n >= 0 && c >= 0 && paramCount >= std::int64_t{n} + c + 3;
    if (!countsFit && (paramCount > 3 || n < 0 || c < 0)) {
        gInterpreter->ReportError("CallLibrary: Incorrect number of parameters specified.");
        return 0;
    }
    if (!countsFit) {
        GrowTo(gDllParams.Numbers, static_cast<std::size_t>(n), 0);
        GrowTo(gDllParams.Texts, static_cast<std::size_t>(c), 0);
        return 0;
    }
    if (n > 0) {
        GrowTo(gDllParams.Numbers, static_cast<std::size_t>(n), 16);
        gInterpreter->EvalParamsToArray(gDllParams.Numbers.data(), 4, n, node, result);
    }
    if (c > 0) GrowTo(gDllParams.Texts, static_cast<std::size_t>(c), 16);
    for (int k = 0; k < c; ++k)
        gDllParams.Texts[static_cast<std::size_t>(k)] = Text(node, n + 4 + k, result);
    // The library works on copies: a call-in of its own may change the block meanwhile.
    std::vector<double> numbers = gDllParams.Numbers;
    const std::vector<std::string> texts = gDllParams.Texts;
    std::vector<const char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    // The parameters ran meanwhile and may have freed the library or moved its entry.
    library = LoadedLibrary(number);
    if (library == nullptr || library->UserFunction == nullptr) return 0;
    const KqUserFunction entry = library->UserFunction;
    TLibraryCall call(number);
    result.clear();
    double answer = 0;
    CallOutside([&] { answer = entry(CallInDispatch, n, numbers.data(), c, pointers.data()); });
    return answer;
}

// Name upper case with the operator characters spelt as words, the pairs applied in this order.
std::string IdentifierOf(const std::string& name) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"-", "OPERATOR_MIN"},       {"+", "OPERATOR_PLUS"},
        {"/", "OPERATOR_DIVIDE"},    {"*", "OPERATOR_MULTIPLY"},
        {"<", "OPERATOR_GREATER"},   {">", "OPERATOR_SMALLER"},
        {"|", "OPERATOR_BITWISEOR"}, {"&", "OPERATOR_BITWISEAND"},
        {":=", "OPERATOR_IS"},       {"=", "EQUALS"},
    };
    std::string word;
    for (char ch : name)
        word += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    for (const auto& [from, to] : kWords) {
        const std::string what = from;
        for (std::size_t at = word.find(what); at != std::string::npos;
             at = word.find(what, at + std::strlen(to)))
            word.replace(at, what.size(), to);
    }
    return word;
}

bool IsIdentifierTail(const std::string& word) {
    if (word.empty()) return false;
    for (char ch : word)
        if (!(ch == '_' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'))) return false;
    return true;
}

// A name that stays no identifier ("%", "^") becomes a comment line: written as it is, it would
// stop every library that includes the list from compiling.
std::string IdLine(int language, const std::string& word, int id) {
    std::string line = language == kLanguagePascal ? "\tKQFUNC_" + word + " = " + std::to_string(id) + ";"
                                                   : "#define KQFUNC_" + word + " " + std::to_string(id);
    if (IsIdentifierTail(word)) return line;
    return language == kLanguagePascal ? "\t// " + line.substr(1) : "// " + line;
}

std::string HeaderLine(int language) {
    std::string head;
    std::string tail;
    SplitProgramVersion(GetProgramFileVersion(), head, tail);
    if (language == kLanguagePascal)
        return "const // Korvantile Velastro " + head + " build: " + tail + "  function indices";
    return "// Korvantile Velastro " + head + " build: " + tail + " function indices";
}

void WriteLines(const std::string& fileName, const std::string& lines) {
    if (!ReplaceFileWith(ResolvePath(fileName), lines))
        throw std::runtime_error(GetLangText(kTextCannotWriteFile) + " " + fileName + ": " + SystemErrorText(errno));
}

long double GenerateDLLFuncIndices(int paramCount, TScriptNode* node, std::string& result) {
    const std::int32_t language = Int(node, 1, result);
    const std::vector<std::string> lines = FunctionIdLines(*gInterpreter, language);
    if (lines.empty()) gInterpreter->ReportError("Invalid programming language ID.");
    std::string list;
    for (const std::string& line : lines)
        list += line + "\r\n";
    if (paramCount >= 2) {
        WriteLines(Text(node, 2, result), list);
        result.clear();
    } else {
        result = list;
    }
    return 0;
}

const TFunctionTableRow kUserLibraryRoutines[] = {
    {426, External},   {965, LoadLibrary}, {966, FreeLibrary},
    {967, UseLibrary}, {970, CallLibrary}, {1095, GenerateDLLFuncIndices},
};

} // namespace

bool BindUserDll(const std::string& fileName, std::string& error) {
    if (gUserDll.Handle != nullptr) dlclose(gUserDll.Handle);
    gUserDll = {};
    if (fileName.empty()) return true;
    const std::string path = ResolvePath(fileName);
    if (access(path.c_str(), R_OK) == 0 && !IsWholeElfFile(path)) {
        error = path + ": not a whole shared library";
        return false;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = LoaderError();
        return false;
    }
    const auto entry = Lookup<KqExternalEntry>(handle, KQ_EXTERNAL_ENTRY_NAME);
    if (entry == nullptr) {
        error = LoaderError();
        dlclose(handle);
        return false;
    }
    gUserDll = {handle, entry};
    return true;
}

std::vector<std::string> FunctionIdLines(const TInterpreter& interpreter, int language) {
    if (language != kLanguagePascal && language != kLanguageC) return {};
    std::vector<std::string> lines{HeaderLine(language)};
    for (int id = 1; id <= kBuiltinCount; ++id)
        lines.push_back(IdLine(language, IdentifierOf(interpreter.FunctionName(id)), id));
    return lines;
}

void RegisterUserLibraryBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kUserLibraryRoutines);
}

} // namespace kq
