/*
 * Tests loading shared libraries from scripts, calling into them with numbers and texts, the
 * separately bound library behind External, and the generated lists of function ids. Libraries are
 * known to scripts by number: a test loads one, puts its number into script texts and compares the
 * returned number and the reported errors. The fixture remembers loaded numbers and frees them
 * afterwards, so a failed test leaves no library behind for the next one. Test libraries lie in
 * the program folder; one has the entry points and calls back into the interpreter, the other
 * lacks them.
 */
#include "builtins/user_libraries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/files/compression.h"
#include "kernel/script/callin.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

const std::string kUserLibrary = "kq_test_user_library.so";
const std::string kEmptyLibrary = "kq_test_empty_library.so";
constexpr int kUserLibraryIds[] = {426, 965, 966, 967, 970, 1095};

// Cuts the text at each CR LF and leaves the line ends out, so "a\r\nb\r\n" gives a and b, and an
// empty text gives no lines. A last line without CR LF fails the expectation and is dropped, which
// also ends the loop.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ReadFileBytes(const std::string& path) {
    // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RuntimeError(const std::string& name, const std::string& message) {
    // There is no blank between the colon and the message, and the comparisons are exact.
    return GetLangText(3023) + " \"" + name + "\":" + message;
}

class UserLibrariesTest : public ScriptTest {
protected:
    void TearDown() override {
        // Freeing runs as script, so it has to come before the base class takes its own set-up
        // down. A number that a script has freed already just returns 1 without a report.
        for (int library : loaded_)
            Run("FreeLibrary(" + std::to_string(library) + ")");
        std::string error;
        // The library bound for External has no number in loaded_, so the loop above does not
        // reach it.
        BindUserDll("", error);
        ScriptTest::TearDown();
    }

    int Load(const std::string& fileName) {
        const int library = static_cast<int>(Run("LoadLibrary([" + fileName + "])").Number);
        // A failed load returns 0 and is not remembered, as there is nothing to free.
        if (library > 0) loaded_.push_back(library);
        return library;
    }

    // Script with every "#" replaced by Library.
    TScriptResult RunWith(int library, std::string script) {
        // The search starts again from the front after each replacement; it ends because the
        // digits put in contain no "#". Marks nested in a script text within the script are
        // replaced too.
        for (std::size_t at = script.find('#'); at != std::string::npos; at = script.find('#'))
            script.replace(at, 1, std::to_string(library));
        return Run(script);
    }

    void Free(int library) {
        Run("FreeLibrary(" + std::to_string(library) + ")");
        // Numbers are reused, so one kept here could later free a different library in TearDown.
        std::erase(loaded_, library);
    }

private:
    std::vector<int> loaded_;
};

TEST_F(UserLibrariesTest, CallLibraryHandsNumbersAndTextsToTheLibraryThatCallsBuiltinsBack) {
    const int library = Load(kUserLibrary);
    ASSERT_GT(library, 0) << ::testing::PrintToString(TakeErrors());
    // After the library come the count of numbers, the count of texts and then the values. The
    // second last 2, 1 case shows the difference in strictness: with no values at all it gives 0
    // silently, but with two values where three are announced it reports an error. The joined
    // texts come back through the error list, as the result itself is a number.
    const struct {
        const char* Script;
        long double Expected;
        std::vector<std::string> Errors;
    } cases[] = {
        {"CallLibrary(#, 3, 0, 1, 2, 3.5)", 6.5, {}}, // summed by the library through "+"
        {"CallLibrary(#, 1, 0, 4)", 4, {}},
        {"CallLibrary(#, 2, 2, 1, 2, [a \"b\"], [;|$HOME &])", 3, {"a \"b\";|$HOME &"}}, // joined via Concat
        {"CallLibrary(#, 0, 0)", 0, {}},
        {"CallLibrary(#, 2, 1)", 0, {}}, // too few parameters, nothing said
        {"CallLibrary(#, 2, 1, 1.5, 2.5)", 0, {"CallLibrary: Incorrect number of parameters specified."}},
        {"CallLibrary(#, -1, 0)", 0, {"CallLibrary: Incorrect number of parameters specified."}},
        {"CallLibrary(999, 0, 0)", 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunWith(library, c.Script).Number, c.Expected) << c.Script;
        EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
    }
}

TEST_F(UserLibrariesTest, UseLibraryCallsTheNumberAndTextEntries) {
    const int library = Load(kUserLibrary);
    const int empty = Load(kEmptyLibrary);
    ASSERT_GT(library, 0);
    ASSERT_GT(empty, 0);
    // After the library come a number handed to it, which selects what it does, and the kind of
    // values: 0 for numbers, 1 for texts. With 0 the test library returns how many values it got,
    // with 1 it adds numbers or joins texts, so 1, 2 and 3.25 give 6.25. An unknown kind, an
    // unknown library or a missing entry point gives 1 without a report.
    const struct {
        std::string Script;
        long double Expected;
        std::vector<std::string> Errors;
    } cases[] = {
        {"UseLibrary(#, 7, 0)", 0, {}}, // count 0 and no value array
        {"UseLibrary(#, 0, 0, 1, 2)", 2, {}},
        {"UseLibrary(#, 1, 0, 1, 2, 3.25)", 6.25, {}},
        {"UseLibrary(#, 0, 1, [a], [b], [c])", 3, {}},
        {"UseLibrary(#, 7, 1)", 0, {}},
        {"UseLibrary(#, 1, 1, [x y], [\"z\"])", 2, {"x y\"z\""}},
        {"UseLibrary(#, 2, 1, [+(2,3)])", 5, {}}, // a script text run through the call-in entry
        {"UseLibrary(#, 1, 2, 1)", 1, {}},        // unknown kind
        {"UseLibrary(999, 1, 0, 1)", 1, {}},
        {"UseLibrary(#, 2, 0)", 0, {}}, // an error raised during the call is swallowed
        {"UseLibrary(" + std::to_string(empty) + ", 1, 0, 1)", 1, {}},
        {"UseLibrary(" + std::to_string(empty) + ", 1, 1, [a])", 1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunWith(library, c.Script).Number, c.Expected) << c.Script;
        EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
    }
}

TEST_F(UserLibrariesTest, MissingLibrariesAndEntryPointsAreReported) {
    EXPECT_EQ(Load("no_such_library.so"), 0);
    const std::vector<std::string> errors = TakeErrors();
    // The size is asserted first because the next check reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    // ENOENT, then the loader's own text, which names the file and the reason.
    EXPECT_EQ(errors[0], "Could not load library. GetLastError(): 2 (no_such_library.so: cannot open shared object "
                         "file: No such file or directory)");

    const int empty = Load(kEmptyLibrary);
    // The library itself loads; the missing entry point is noticed only when a script calls it.
    ASSERT_GT(empty, 0);
    EXPECT_EQ(RunWith(empty, "CallLibrary(#, 1, 0, 5)").Number, 0);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"The entry point UserFunction was not found in the DLL."});
}

// A name without a folder that the program's folder lacks is found where the system finds libraries.
TEST_F(UserLibrariesTest, ANameWithoutAFolderFollowsTheSystemsSearchAfterTheProgramsFolder) {
    // This is the math library of glibc, so the test needs a system built on it.
    EXPECT_GT(Load("libm.so.6"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(UserLibrariesTest, CutOrForgedLibrariesAreRefusedBeforeTheSystemLoaderSeesThem) {
    // The process id in the name keeps runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kq_cut_library_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string whole = ReadFileBytes(ProgramFolder() + kUserLibrary);
    // The cuts fall at different depths: 40 bytes do not even hold a whole ELF header, 4096 bytes
    // keep the header but lose most of what it points to, and a file short of a single byte still
    // has to be noticed. The last one is long enough but does not begin as an ELF file.
    const struct {
        const char* Name;
        std::string Bytes;
    } files[] = {
        {"half.so", whole.substr(0, whole.size() / 2)},
        {"last_byte_cut.so", whole.substr(0, whole.size() - 1)},
        {"headers_only.so", whole.substr(0, 4096)},
        {"header_cut.so", whole.substr(0, 40)},
        {"not_elf.so", std::string(8192, 'x')},
    };
    for (const auto& file : files) {
        const std::string path = (folder / file.Name).string();
        WriteFileBytes(path, file.Bytes);
        EXPECT_EQ(Load(path), 0) << file.Name;
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1U) << file.Name;
        EXPECT_EQ(errors[0], "Could not load library. GetLastError(): 8 (" + path + ": Exec format error)")
            << file.Name; // ENOEXEC
    }
    std::filesystem::remove_all(folder);
}

TEST_F(UserLibrariesTest, ALibraryCannotBeFreedFromInsideItsOwnCall) {
    const int library = Load(kUserLibrary);
    ASSERT_GT(library, 0);
    // The library runs the inner script through the call-in entry and hands its result back, so
    // the 1 is the failure answer of FreeLibrary.
    EXPECT_EQ(RunWith(library, "UseLibrary(#, 2, 1, [FreeLibrary(#)])").Number, 1);
    EXPECT_EQ(TakeErrors().size(), 1U) << "the refusal is reported";
    EXPECT_EQ(RunWith(library, "UseLibrary(#, 0, 0, 1, 2)").Number, 2) << "the library is still there";
    TakeErrors();
    EXPECT_EQ(RunWith(library, "FreeLibrary(#)").Number, 0) << "after the call it can be freed";
    const int again = Load(kUserLibrary);
    // The number is valid when the script starts, but evaluating the parameters frees the library.
    // The library therefore has to be looked up after the parameters: UseLibrary then answers 1
    // and CallLibrary 0, as for an unknown number.
    EXPECT_EQ(RunWith(again, "UseLibrary(#, 0, 0, Do(FreeLibrary(#), 1))").Number, 1)
        << "a library freed while the parameters run is not called";
    EXPECT_EQ(RunWith(Load(kUserLibrary), "CallLibrary(#, 1, 0, Do(FreeLibrary(#), 1))").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(UserLibrariesTest, LibraryNumbersAreReusedAfterFreeLibrary) {
    const int first = Load(kUserLibrary);
    const int second = Load(kEmptyLibrary);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    // This leaves a gap below second, and the next load has to fill it instead of taking a higher
    // number.
    Free(first);
    EXPECT_EQ(Load(ProgramFolder() + kUserLibrary), first); // by its full path this time
    // Freed through the script and not through Free, so that the returned number can be checked: 0
    // is success, 1 means there was nothing to free.
    EXPECT_EQ(RunWith(second, "FreeLibrary(#)").Number, 0);
    EXPECT_EQ(RunWith(second, "FreeLibrary(#)").Number, 1); // freed already
    EXPECT_EQ(Run("FreeLibrary(0)").Number, 1);
    EXPECT_EQ(RunWith(second, "CallLibrary(#, 1, 0, 5)").Number, 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(UserLibrariesTest, ExternalCallsTheFixedUserLibrary) {
    std::string error;
    ASSERT_TRUE(BindUserDll(ProgramFolder() + kUserLibrary, error)) << error;
    // The first parameter selects what the library does and the second is the text handed to it.
    // Text and errors are checked apart because a call can give both: 5 returns a text and reports
    // an error, while 9 gives neither.
    const struct {
        const char* Script;
        std::string Text;
        std::vector<std::string> Errors;
    } cases[] = {
        {"External(1, [abc])", "abc!", {}},
        {"External(1, [])", "!", {}}, // an empty text reaches the library as none
        {"External(2, [Concat([x], [y])])", "xy", {}},
        {"External(5, [])", "refused", {"Invalid function index specified."}},
        {"External(3, [a])",
         "",
         {RuntimeError("External", "Wrong parameter type passed to Korvantile Velastro.")}},
        {"External(9, [a])", "", {}}, // the library gave no text
    };
    for (const auto& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, 0) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
        EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
    }
    // Here the library stores two call-in parameters instead of returning a text, and they are
    // read back directly.
    Run("External(4, [])");
    EXPECT_EQ(CallInParam(1), 1.5);
    EXPECT_EQ(CallInParam(2), 2.5);
}

TEST_F(UserLibrariesTest, ExternalWithoutAUserLibraryIsReported) {
    std::string error;
    // A library without the needed entry point is refused, and the error has to name that entry
    // point.
    EXPECT_FALSE(BindUserDll(ProgramFolder() + kEmptyLibrary, error));
    EXPECT_NE(error.find("External"), std::string::npos) << error;
    // With this file in the program folder External could find a library, and the report checked
    // below would not come.
    ASSERT_FALSE(std::filesystem::exists(ProgramFolder() + "kqUserDll.so"));
    EXPECT_EQ(Run("External(1, [abc])").Text, "");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the language text.
    EXPECT_EQ(errors[0].rfind(GetLangText(23300) + " ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("kqUserDll.so"), std::string::npos) << errors[0];
}

TEST_F(UserLibrariesTest, FunctionIdListsForCAndPascal) {
    const std::vector<std::string> c = SplitLines(Run("GenerateDLLFuncIndices(2)").Text);
    ASSERT_EQ(c.size(), 1288u);
    const std::vector<std::string> pascal = SplitLines(Run("GenerateDLLFuncIndices(1)").Text);
    ASSERT_EQ(pascal.size(), 1288u);
    const struct {
        int Line;
        const char* C;
        const char* Pascal;
    } cases[] = {
        {0, "// Korvantile Velastro 6.0 build: 455 function indices",
         "const // Korvantile Velastro 6.0 build: 455  function indices"},
        {1, "#define KQFUNC_OPERATOR_PLUS 1", "\tKQFUNC_OPERATOR_PLUS = 1;"},
        {5, "#define KQFUNC_EQUALS 5", "\tKQFUNC_EQUALS = 5;"},
        {156, "#define KQFUNC_CONCAT 156", "\tKQFUNC_CONCAT = 156;"},
        {434, "#define KQFUNC_OPERATOR_GREATEROPERATOR_SMALLER 434",
         "\tKQFUNC_OPERATOR_GREATEROPERATOR_SMALLER = 434;"},
        {435, "#define KQFUNC_OPERATOR_SMALLEREQUALS 435", "\tKQFUNC_OPERATOR_SMALLEREQUALS = 435;"},
        {436, "#define KQFUNC_OPERATOR_GREATEREQUALS 436", "\tKQFUNC_OPERATOR_GREATEREQUALS = 436;"},
        {583, "#define KQFUNC_OPERATOR_PLUSOPERATOR_MIN 583", "\tKQFUNC_OPERATOR_PLUSOPERATOR_MIN = 583;"},
        {649, "#define KQFUNC_OPERATOR_IS 649", "\tKQFUNC_OPERATOR_IS = 649;"},
        {987, "#define KQFUNC_OPERATOR_BITWISEAND 987", "\tKQFUNC_OPERATOR_BITWISEAND = 987;"},
        {470, "#define KQFUNC_2D3D 470", "\tKQFUNC_2D3D = 470;"},
        // Names that cannot form an identifier are kept, commented out, so that the list compiles.
        {522, "#define KQFUNC_MODELCHANGED 522", "\tKQFUNC_MODELCHANGED = 522;"},
        {888, "#define KQFUNC_INT035 888", "\tKQFUNC_INT035 = 888;"},
        {1284, "// #define KQFUNC_% 1284", "\t// KQFUNC_% = 1284;"},
        {1285, "// #define KQFUNC_^ 1285", "\t// KQFUNC_^ = 1285;"},
    };
    for (const auto& expected : cases) {
        EXPECT_EQ(c[static_cast<std::size_t>(expected.Line)], expected.C);
        EXPECT_EQ(pascal[static_cast<std::size_t>(expected.Line)], expected.Pascal);
    }
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(UserLibrariesTest, FunctionIdListsGoToFilesAndMatchTheBuiltLists) {
    const std::string fileName = TestFilePath("kq_funcs_test.h");
    EXPECT_EQ(Run("GenerateDLLFuncIndices(2, [" + fileName + "])").Text, "");
    // The directory macro has to be a string literal, as it is joined to the file name at compile
    // time. The list a script writes has to match the one made by the build byte for byte, or
    // libraries would be compiled with other ids.
    EXPECT_EQ(ReadFileText(fileName, false), ReadFileText(KQ_FUNCTION_ID_LISTS_DIR "/kq_funcs.h", false));
    EXPECT_EQ(Run("GenerateDLLFuncIndices(1)").Text,
              ReadFileText(KQ_FUNCTION_ID_LISTS_DIR "/kq_funcs.inc", false));
    std::filesystem::remove(fileName);

    EXPECT_EQ(Run("GenerateDLLFuncIndices(3)").Text, "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Invalid programming language ID."});
    // The folder does not exist, so opening the file fails and the system's reason is added to the
    // report.
    Run("GenerateDLLFuncIndices(2, [/no/such/folder/list.h])");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{RuntimeError(
                                "GenerateDLLFuncIndices",
                                GetLangText(23301) + " /no/such/folder/list.h: No such file or directory")});
}

TEST_F(UserLibrariesTest, EveryUserLibraryBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kUserLibraryIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
