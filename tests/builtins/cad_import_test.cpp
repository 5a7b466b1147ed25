/*
 * Checks how script parameters turn into the arguments of the CAD import service, without
 * importing a drawing. The fixture installs a service that records each call and returns a preset
 * answer; the test runs a script, inspects the recorded call and then flips the answer to see it
 * come back as 1 or 0. The former services are put back after each test. A separate test covers
 * the message for a missing file in ConvertFile.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/services/headless_import_services.h"
#include "kernel/services/service_registry.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

// Keeps what the built-ins hand to the import services.
class RecordingImport : public HeadlessImportServices {
public:
    bool RunCadImport(const std::string& fileName, const std::string& scriptName, bool deriveScale,
                      const TCadImportSettings& settings) override {
        Calls.push_back({fileName, scriptName, deriveScale, settings});
        return Answer;
    }
    bool ShowCadImportWizard() override { return Answer; }
    // The settings are held by value, so they can still be examined after the built-in has
    // returned and its own object is gone.
    struct TCall {
        std::string FileName, ScriptName;
        bool DeriveScale;
        TCadImportSettings Settings;
    };
    std::vector<TCall> Calls;
    bool Answer = true;
};

class CadImportBuiltinTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The registry takes ownership, so a plain pointer is kept before the move to reach the
        // recorded calls later. It is valid until TearDown.
        auto recording = std::make_unique<RecordingImport>();
        import = recording.get();
        previous = InstallImportServices(std::move(recording));
    }
    void TearDown() override {
        // Reinstalling the former services hands back the recorder, which is destroyed here
        // because the result is not kept.
        InstallImportServices(std::move(previous));
        InterpreterTest::TearDown();
    }
    long double Run(const std::string& text) {
        std::string result;
        // Only the number is of interest here; the text result is dropped.
        return interpreter.ExecuteText(text, result);
    }
    RecordingImport* import = nullptr;
    std::unique_ptr<ImportServices> previous;
};

TEST_F(CadImportBuiltinTest, ParametersBecomeTheImportSettings) {
    // One script with the values expected to reach the service.
    struct TCase {
        const char* Script;
        bool DeriveScale;
        long double Scale, X, Y, Z;
        bool NameGiven;
        const char* Name;
        bool Switch1, Switch2;
    };
    // Left-out numbers arrive as 0 and left-out switches as true. A scale of 40 is used as given,
    // while with none or with -1 the service is told to derive it, though -1 itself is still
    // passed on. Giving a name also sets Flag.
    const TCase cases[] = {
        {"CadImport([a.dxf], [s.cis])", true, 0, 0, 0, 0, false, "", true, true},
        {"CadImport([a.dxf], [s.cis], 1, 2, 3, 40)", false, 40, 1, 2, 3, false, "", true, true},
        {"CadImport([a.dxf], [s.cis], 1, 2, 3, -1)", true, -1, 1, 2, 3, false, "", true, true},
        {"CadImport([a.dxf], [s.cis], 1, 2, 3, 40, [Plan], 0, 1)", false, 40, 1, 2, 3, true, "Plan", false, true},
    };
    for (const TCase& c : cases) {
        import->Calls.clear();
        EXPECT_EQ(Run(c.Script), 1) << c.Script;
        // Stops the test if the call is missing, since the next line reads the first entry.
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
    // The service's refusal reaches the script as 0, and no error is reported for it.
    EXPECT_EQ(Run("CadImport([a.dxf], [s.cis])"), 0);
    EXPECT_EQ(Run("ShowCadImportWizard"), 0);
    import->Answer = true;
    EXPECT_EQ(Run("ShowCadImportWizard"), 1);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CadImportBuiltinTest, ConvertFileReportsAMissingSource) {
    std::string result;
    interpreter.ExecuteText("ConvertFile([/no/such/file.jpg])", result);
    // The failure is reported in the text result, as language text 3550.
    EXPECT_EQ(result, GetLangText(3550));
}

} // namespace
} // namespace kq
