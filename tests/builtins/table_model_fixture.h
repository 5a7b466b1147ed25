#pragma once
// Scripts run against a model: the simulator fixture's model atom "Model" with the full function
// table, and a scratch folder (also the work folder) removed after each test.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_references.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/simulation/simulator_fixture.h"
#include "tests/test_folder.h"

namespace kq {

// A script with the number and text it should give.
struct TScriptCase {
    std::string Script;
    long double Number;
    std::string Text;
};

class TableModelScriptTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        InitFunctionTable(interpreter);
        Folder = TestFolderPath("kq_model_script_");
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        savedWorkDirectory_ = gPreferences.WorkDirectory;
        gPreferences.WorkDirectory = Folder.string() + "/";
    }
    void TearDown() override {
        gPreferences.WorkDirectory = savedWorkDirectory_;
        std::filesystem::remove_all(Folder);
        SimulatorTest::TearDown();
    }

    // Runs Script as a command with a set to Atom first.
    TScriptResult Run(const std::string& script, TAtom* atom = nullptr) {
        if (atom != nullptr) SetLastAtom(atom);
        TScriptResult result;
        result.Number = interpreter.ExecuteCommand(script, result.Text);
        return result;
    }
    long double Number(const std::string& script, TAtom* atom = nullptr) { return Run(script, atom).Number; }
    // Runs the cases in order, each with a set to Atom first when given.
    void Expect(const std::vector<TScriptCase>& cases, TAtom* atom = nullptr) {
        for (const TScriptCase& c : cases) {
            const TScriptResult result = Run(c.Script, atom);
            EXPECT_EQ(result.Number, c.Number) << c.Script;
            EXPECT_EQ(result.Text, c.Text) << c.Script;
        }
    }
    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    std::filesystem::path Folder;

private:
    std::string savedWorkDirectory_;
};

} // namespace kq
