/*
 * Checks what the script commands for CAD import and picture conversion pass to the services
 * behind them, and how the answers come back as numbers and texts. CadImportBuiltinTest installs a
 * RecordingImport as the import services, reads the recorded calls through a plain pointer and
 * puts the former services back afterwards. ConvertFile asks its question through the environment
 * services instead, so its test installs a ConfirmingEnvironment for each case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/files/picture_conversion.h"
#include "kernel/services/headless_import_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/kernel/services/confirming_environment.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

// Keeps what the built-ins hand to the import services.
class RecordingImport : public HeadlessImportServices {
public:
    // Records the arguments and imports nothing. The result is Answer, which a test sets
    // beforehand to choose between success and failure; the wizard gives the same value.
    bool RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                      const TCadImportSettings& settings) override {
        Calls.push_back({fileName, scriptName, deriveScale, settings});
        return Answer;
    }
    bool ShowCadImportWizard() override { return Answer; }
    struct TCall {
        std::string FileName, ScriptName;
        bool DeriveScale;
        TCadImportSettings Settings;
    };
    // Grows with each import until a test clears it.
    std::vector<TCall> Calls;
    bool Answer = true;
};

class CadImportBuiltinTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The registry takes ownership below, so the plain pointer has to be taken before the
        // move. It may be used until TearDown installs the former services again.
        auto recording = std::make_unique<RecordingImport>();
        import = recording.get();
        previous = InstallImportServices(std::move(recording));
    }
    void TearDown() override {
        InstallImportServices(std::move(previous));
        InterpreterTest::TearDown();
    }
    long double Run(const std::string& text) {
        std::string result;
        return interpreter.ExecuteText(text, result);
    }
    RecordingImport* import = nullptr;
    std::unique_ptr<ImportServices> previous;
};

TEST_F(CadImportBuiltinTest, ParametersBecomeTheImportSettings) {
    struct TCase {
        const char* Script;
        bool DeriveScale;
        long double Scale, X, Y, Z;
        bool NameGiven;
        const char* Name;
        bool Switch1, Switch2;
    };
    // The sixth parameter is the scale. Left out, it arrives as 0 with DeriveScale true; 40
    // arrives as 40 with DeriveScale false; -1 also asks for a derived scale and still arrives as
    // -1. Flag tells whether a name was given. The two switches are true unless set, so "0, 1"
    // gives false and true.
    const TCase cases[] = {
        {"CadImport([a.dxf], [s.cis])", true, 0, 0, 0, 0, false, "", true, true},
        {"CadImport([a.dxf], [s.cis], 1, 2, 3, 40)", false, 40, 1, 2, 3, false, "", true, true},
        {"CadImport([a.dxf], [s.cis], 1, 2, 3, -1)", true, -1, 1, 2, 3, false, "", true, true},
        {"CadImport([a.dxf], [s.cis], 1, 2, 3, 40, [Plan], 0, 1)", false, 40, 1, 2, 3, true, "Plan", false, true},
    };
    for (const TCase& c : cases) {
        import->Calls.clear();
        EXPECT_EQ(Run(c.Script), 1) << c.Script;
        ASSERT_EQ(import->Calls.size(), 1u) << c.Script;
        const auto& call = import->Calls[0];
        EXPECT_EQ(call.FileName, "a.dxf");
        EXPECT_EQ(call.ScriptName, "s.cis");
        EXPECT_EQ(call.DeriveScale, c.DeriveScale) << c.Script;
        EXPECT_EQ(call.Settings.Scale, c.Scale) << c.Script;
        EXPECT_EQ(call.Settings.Value1, c.X);
        EXPECT_EQ(call.Settings.Value2, c.Y);
        EXPECT_EQ(call.Settings.Value3, c.Z);
        EXPECT_EQ(call.Settings.Flag, c.NameGiven) << c.Script;
        EXPECT_EQ(call.Settings.Name, c.Name);
        EXPECT_EQ(call.Settings.Switch1, c.Switch1) << c.Script;
        EXPECT_EQ(call.Settings.Switch2, c.Switch2) << c.Script;
    }
    import->Answer = false;
    EXPECT_EQ(Run("CadImport([a.dxf], [s.cis])"), 0);
    EXPECT_EQ(Run("ShowCadImportWizard"), 0);
    import->Answer = true;
    EXPECT_EQ(Run("ShowCadImportWizard"), 1);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CadImportBuiltinTest, ConvertFileReportsAMissingSource) {
    std::string result;
    interpreter.ExecuteText("ConvertFile([/no/such/file.jpg])", result);
    EXPECT_EQ(result, GetLangText(3550));
}

// An existing target is replaced unasked only with an overwrite of 1: without the third parameter,
// or with any other value, the modeller is asked, and Cancel leaves the file as it was.
TEST_F(CadImportBuiltinTest, ConvertFileAsksBeforeReplacingUnlessOverwriteIsOne) {
    TFileSandbox files("kq_convert_file_");
    // A picture of 4 by 4 pixels with three bytes each, which makes the 48 bytes.
    ASSERT_TRUE(WriteBitmapFile(files.PathOf("a.bmp"), TRgbPicture{4, 4, std::vector<std::uint8_t>(48, 90)}));
    const std::string call = "ConvertFile(" + files.Q("a.bmp") + ", " + files.Q("old.jpg");
    struct TCase {
        std::string Script;
        bool OkAnswered, Asked, Replaced;
    };
    // The first four cases answer Cancel and the fifth OK. The last one also has Cancel ready, but
    // an overwrite of 1 replaces the file without asking.
    const TCase cases[] = {
        {call + ")", false, true, false},      {call + ", 0)", false, true, false},
        {call + ", 2)", false, true, false},   {call + ", -1)", false, true, false},
        {call + ")", true, true, true},        {call + ", 1)", false, false, true},
    };
    for (const TCase& c : cases) {
        // Written anew for each case, because an earlier one may have replaced it.
        files.Put("old.jpg", "keep");
        auto environment = std::make_unique<ConfirmingEnvironment>();
        ConfirmingEnvironment* confirming = environment.get();
        confirming->Answer = c.OkAnswered;
        auto previous = InstallEnvironmentServices(std::move(environment));
        std::string result;
        interpreter.ExecuteText(c.Script, result);
        // Takes back the environment that was installed for this case and keeps it alive, since
        // confirming points into it and is read below.
        const auto asked = InstallEnvironmentServices(std::move(previous));
        EXPECT_EQ(confirming->Asked.size(), c.Asked ? 1u : 0u) << c.Script;
        if (c.Asked) {
            EXPECT_EQ(confirming->Asked[0], GetLangText(3548) + " " + files.PathOf("old.jpg"));
        }
        // The result is the path of the target on success, and a message text when the modeller
        // cancels.
        EXPECT_EQ(result, c.Replaced ? files.PathOf("old.jpg") : GetLangText(3549)) << c.Script;
        EXPECT_EQ(files.Contents("old.jpg") == "keep", !c.Replaced) << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq
