/*
 * Starts and frees the whole core under different settings, work folders and function tables, and
 * checks the globals, scripts and error lines that result. The fixture has already started a core
 * when a test body begins, so a test that needs other conditions calls FinalizeCore, swaps the
 * settings services or picks a folder, and calls InitializeCore again. From then on it must go
 * through gInterpreter, because the fixture's Run and interpreter stay bound to the first core.
 * Error lines pile up until TakeErrors fetches them.
 */
#include "kernel/simulation/core_startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/headless_settings_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/stochastics/random_streams.h"
#include "kernel/simulation/simulator.h"
#include "tests/kernel/services/error_box_environment.h"
#include "tests/kernel/simulation/core_startup_fixture.h"

namespace kq {
namespace {

// An hour ahead, so that a run in these tests ends at its time limit and not at the deadline.
TRunDeadline FarDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::hours(1);
}

TEST(CoreStartupLanguageTest, AMissingCatalogueIsNamedInAnErrorBox) {
    const TErrorBoxes boxes;
    EXPECT_FALSE(LoadStartupLanguage(77));
    EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{LanguageModuleMissingText(77)});
    // A catalogue that loads adds no box, so the count stays at the one from the failed load.
    EXPECT_TRUE(LoadStartupLanguage(kDefaultLanguage));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(StartedCoreTest, AfterStartUpAScriptComputesDrawsRandomNumbersAndRunsTheClockOfAnEmptyModel) {
    // The fixture sets its trace sink before it starts the core, so this also covers the lines of
    // the start-up.
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Run("1+2*3").Number, 7);
    EXPECT_EQ(Run("Concat([a],[b])").Text, "ab");

    ASSERT_NE(gRandomGenerators, nullptr);
    EXPECT_EQ(gRandomGenerators->Count(), kRandomStreamCount);
    // The third argument is the number of the random stream to draw from; 0 is a possible draw and
    // 1 is not.
    const long double u = Run("Uniform(0, 1, 5)").Number;
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
    const long double seed = Run("GeneratorSeed(1000)").Number;
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 9999);

    ASSERT_NE(gSimulator, nullptr);
    const TAtomHandler& handler = gSimulator->Handler;
    EXPECT_EQ(handler.MainRoot->Name, "main");
    EXPECT_EQ(handler.ClipRoot->Name, "clip");
    EXPECT_EQ(handler.MainRoot->Content, 0) << "nothing is created before the first script";
    EXPECT_EQ(handler.ModelAtom, nullptr);
    EXPECT_TRUE(gSimulator->Idle) << "the start-up has reset the simulator";
    // Even with an empty model the run carries the clock up to the limit.
    gSimulator->Run(FarDeadline(), 5);
    EXPECT_EQ(gSimulator->Time, 5);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StartedCoreTest, StartUpFillsTheInterpreterPreferencesAndHistory) {
    // The folder was handed over without a trailing slash; start-up adds it.
    EXPECT_EQ(gPreferences.WorkDirectory, WorkFolder.string() + "/");
    EXPECT_EQ(gPreferences.MessageNesting, 1000);
    EXPECT_TRUE(std::filesystem::exists(WorkFolder / "kq.his"));
    const TSyntax* uniform = interpreter.Syntax(372);
    ASSERT_NE(uniform, nullptr);
    // The help and syntax texts of a built-in are found in the catalogue at a base plus its
    // number.
    EXPECT_EQ(uniform->HelpText, GetLangText(kHelpTextBase + 372));
    EXPECT_EQ(uniform->SyntaxText, GetLangText(kSyntaxTextBase + 372));
    std::vector<std::string> items;
    for (const TPreferenceItem& item : gPreferenceItems)
        items.push_back(item.Name);
    EXPECT_EQ(items, (std::vector<std::string>{"Window2D", "Window3D"}));
}

// The function overview shows a description and a call form for every visible built-in.
TEST_F(StartedCoreTest, EveryVisibleBuiltInHasHelpAndASyntaxLineNamingIt) {
    // Counts the built-ins checked, since the loop would also pass if it skipped them all.
    int visible = 0;
    for (int id = 1; id <= kBuiltinCount; ++id) {
        const TSyntax* syntax = interpreter.Syntax(id);
        const std::string name = interpreter.FunctionName(id);
        if (syntax == nullptr || !syntax->Visible || name.empty()) continue;
        ++visible;
        // A text that begins with "[text " counts as missing, just like an empty one.
        EXPECT_FALSE(syntax->HelpText.empty() || syntax->HelpText.starts_with("[text ")) << id << " " << name;
        EXPECT_TRUE(syntax->SyntaxText.starts_with(name)) << id << " " << name << ": " << syntax->SyntaxText;
    }
    EXPECT_GT(visible, 1000);
}

TEST_F(StartedCoreTest, StartUpLoadsTheStoredSettingsAndTheGivenWorkFolderWins) {
    // Start-up reads the stored settings, so the core is freed and started again around the new
    // services.
    FinalizeCore();
    auto stored = std::make_unique<HeadlessSettingsServices>();
    stored->WriteValue("\\Q7 Script", "Message Nesting", "7");
    stored->WriteValue("\\Q7 Script", "Script Nesting", "500");
    stored->WriteValue("\\General", "Work Directory", (WorkFolder / "stored").string() + "/");
    std::unique_ptr<SettingsServices> previous = InstallSettingsServices(std::move(stored));
    // An empty folder argument leaves the stored work directory in force. The second start below
    // names a folder, which overrides that one value while the stored nesting of 7 still applies.
    InitializeCore(InitFunctionTable, "");
    EXPECT_EQ(gPreferences.MessageNesting, 7);
    EXPECT_EQ(gPreferences.ScriptNesting, 500);
    EXPECT_EQ(gPreferences.WorkDirectory, (WorkFolder / "stored").string() + "/");
    FinalizeCore();
    InitializeCore(InitFunctionTable, WorkFolder.string());
    EXPECT_EQ(gPreferences.MessageNesting, 7);
    EXPECT_EQ(gPreferences.WorkDirectory, WorkFolder.string() + "/");
    InstallSettingsServices(std::move(previous));
}

// Start-up loads the catalogue that "Application Language" names, 9 when the value is missing or
// damaged; one that cannot be found is named in an error box, and the texts are then empty.
TEST_F(StartedCoreTest, StartUpLoadsTheStoredApplicationLanguage) {
    const struct {
        const char* Stored; // nullptr: no value
        std::vector<std::string> Boxes;
        bool Texts;
        std::size_t Errors; // lines on the error tracer
    } cases[] = {
        {nullptr, {}, true, 0},
        {"9", {}, true, 0},
        {"77", {LanguageModuleMissingText(77)}, false, 0},
        {"nine", {}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "missing");
        FinalizeCore();
        // Drops the lines of the previous case, so that the count below belongs to this start
        // alone.
        TakeErrors();
        auto stored = std::make_unique<HeadlessSettingsServices>();
        if (c.Stored) stored->WriteValue("\\General", "Application Language", c.Stored);
        std::unique_ptr<SettingsServices> previous = InstallSettingsServices(std::move(stored));
        {
            const TErrorBoxes boxes;
            InitializeCore(InitFunctionTable, WorkFolder.string());
            EXPECT_EQ(boxes.Boxes(), c.Boxes);
        }
        EXPECT_EQ(LanguageModuleLoaded(), c.Texts);
        // "nine" falls back to the default catalogue with one error line and no box, while "77" is
        // a proper number whose catalogue is not found: one box and no error line.
        EXPECT_EQ(TakeErrors().size(), c.Errors);
        InstallSettingsServices(std::move(previous));
    }
    // Leaves the default texts loaded whatever the last case did.
    LoadLanguageModule(kDefaultLanguage);
}

TEST_F(StartedCoreTest, TheRunControlsResetResetsTheRandomStreams) {
    TRandomGenerator& stream = gRandomGenerators->GetStream(3);
    stream.SetSeed(1234);
    stream.Repetitive = true;
    const long double first = Run("Uniform(0,1,3)").Number;
    const long double second = Run("Uniform(0,1,3)").Number;
    // The two draws must differ, or getting the first one again after the reset would prove
    // nothing.
    EXPECT_NE(first, second);
    // Command 1 of the run control is the reset.
    Environment().Run().RunCommand(1);
    EXPECT_EQ(Run("Uniform(0,1,3)").Number, first) << "a repetitive stream starts again from its seed";
    EXPECT_EQ(Run("Uniform(0,1,3)").Number, second);
    EXPECT_EQ(stream.Seed, 1234);
}

// OnReset draws from a repetitive stream: every reset, through the run control or the built-in,
// gives it the first numbers of the stream again, so that the same seed gives the same run.
TEST_F(StartedCoreTest, OnResetDrawsFromStreamsThatWereResetFirst) {
    Run("CreateModel");
    ASSERT_NE(gSimulator->Handler.ModelAtom, nullptr);
    Run("Set(GeneratorSeed(3), 1234)");
    Run("Set(GeneratorRepetitive(3), 1)");
    Run("Dim([drawn], vbValue)");
    Run("Set(OnReset(Model), [drawn := Uniform(0, 1, 3)])");
    // Checked before the measurement, so a failed set-up statement is not mistaken for a wrong
    // random number.
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    // As the variable holds it.
    const auto first = static_cast<double>(Run("Do(Set(GeneratorSeed(3), 1234), Uniform(0, 1, 3))").Number);
    const struct {
        const char* Path;
        std::function<void()> Reset;
    } paths[] = {{"run control", [] { Environment().Run().RunCommand(1); }},
                 {"built-in", [this] { Run("Reset"); }}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.Path);
        // Moves the stream seven draws on. If the reset ran OnReset before it rewound the stream,
        // drawn would get the next number instead of the first.
        Run("Repeat(7, Uniform(0, 1, 3))");
        path.Reset();
        // Run returns a long double, while the variable holds a double. Both sides are narrowed to
        // double, as the extra digits would otherwise make equal draws differ.
        EXPECT_EQ(static_cast<double>(Run("drawn").Number), first);
    }
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(StartedCoreTest, FinalizeFreesTheCoreWhichCanStartAgain) {
    FinalizeCore();
    EXPECT_EQ(gInterpreter, nullptr);
    EXPECT_EQ(gSimulator, nullptr);
    EXPECT_EQ(gRandomGenerators, nullptr);
    EXPECT_TRUE(gPreferenceItems.empty());
    FinalizeCore(); // nothing left to free

    InitializeCore(InitFunctionTable, WorkFolder.string());
    // Still two items, so a second start does not append to the list of the first.
    EXPECT_EQ(gPreferenceItems.size(), 2u);
    ASSERT_NE(gInterpreter, nullptr);
    std::string text;
    EXPECT_EQ(gInterpreter->ExecuteCommand("2*21", text), 42);
    EXPECT_TRUE(TakeErrors().empty());
}

// The built-ins lie above the core: start-up fills the function table with the routines it is handed,
// once the vocabulary is registered, and a built-in left out reports that it is not available.
TEST_F(StartedCoreTest, StartUpFillsTheTableWithTheHandedRoutinesAfterTheVocabulary) {
    FinalizeCore();
    // Static, so that the routine handed over can write it without a capture.
    static std::string nameSeenByFill;
    InitializeCore(
        [](TInterpreter& core) {
            // The name can be found at this moment only if the vocabulary was registered before
            // the table is filled.
            nameSeenByFill = core.FunctionName(154);
            core.FunctionTable.Set(154, [](int, TScriptNode*, std::string&) -> long double { return 7; });
        },
        WorkFolder.string());
    EXPECT_EQ(nameSeenByFill, "Count");
    ASSERT_NE(gInterpreter, nullptr);
    std::string text;
    EXPECT_EQ(gInterpreter->ExecuteCommand("Count", text), 7);
    // This start filled entry 154 alone, so Ln has no routine: the call gives 0 and one error line
    // that names it.
    EXPECT_EQ(gInterpreter->ExecuteCommand("Ln(1)", text), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3041) + " \"Ln\" " + GetLangText(3042)});
}

TEST_F(StartedCoreTest, AWorkFolderWithoutHistoryIsReportedAndTheModelStillRuns) {
    FinalizeCore();
    std::filesystem::create_directories(WorkFolder);
    // A regular file in the middle of the path makes the folder impossible to create, even for a
    // root user, whom missing write permission would not stop.
    std::ofstream(WorkFolder / "plain") << "x";
    const std::string unwritable = (WorkFolder / "plain" / "sub").string();
    InitializeCore(InitFunctionTable, unwritable);
    EXPECT_EQ(gPreferences.WorkDirectory, unwritable + "/") << "the folder gets its trailing separator";
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Could not open file '" + unwritable + "/kq.his' for writing."});
    ASSERT_NE(gSimulator, nullptr);
    // The failed history file does not keep the simulator from running to its limit.
    gSimulator->Run(FarDeadline(), 3);
    EXPECT_EQ(gSimulator->Time, 3);
    std::string text;
    EXPECT_EQ(gInterpreter->ExecuteCommand("1+1", text), 2);
}

} // namespace
} // namespace kq
