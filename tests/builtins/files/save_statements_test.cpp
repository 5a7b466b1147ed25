/*
 * Runs the save statements as scripts against a small model and compares the lines they leave in
 * the global gFile. The fixture supplies a fresh gFile and a sandbox for the files that scripts
 * open, so a test first builds atoms, then runs FileOpen with a quoted sandbox name, then saves.
 * Without that FileOpen the statements are expected to fail with one report. Results are read in
 * three ways: the number a script returns, the errors taken from the fixture and the written lines
 * picked by their beginning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/models/model_file.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"

namespace kq {
namespace {

class SaveStatementsTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        // gFile is global, so lines or an open file left by an earlier test would otherwise show
        // up in Written.
        gFile = std::make_unique<TFile>();
        sandbox_ = std::make_unique<TFileSandbox>("kq_save_");
    }
    void TearDown() override {
        gFile = std::make_unique<TFile>();
        sandbox_.reset();
        ModelScriptTest::TearDown();
    }

    std::string Q(const std::string& name) const { return sandbox_->Q(name); }
    // The lines written so far that begin with Prefix.
    std::vector<std::string> Written(const std::string& prefix) const {
        std::vector<std::string> lines;
        // The lines are copied into strings of their own, so a result stays valid when gFile is
        // written to again or replaced.
        for (const std::string_view line : gFile->Lines)
            if (line.starts_with(prefix)) lines.emplace_back(line);
        return lines;
    }

private:
    std::unique_ptr<TFileSandbox> sandbox_;
};

TEST_F(SaveStatementsTest, WithoutAFileEachStatementReportsOnceAndWritesNothing) {
    struct TCase {
        std::string script;
        long double result;
        std::string name;
    };
    const TCase cases[] = {
        {"SaveAtom(model)", 0, "SaveAtom"},
        {"SaveAtomConnect", 0, "SaveAtomConnect"},
        {"SaveAtomEvents(model)", 0, "SaveAtomEvents"},
        {"SaveWait", 0, "SaveWait"},
        {"SaveFinish", 0, "SaveFinish"},
        {"SaveInit(model)", 0, "SaveInit"},
        {"SaveModel", 0, "SaveModel"},
        {"SaveModelIntermediate", 0, "SaveModel"},
        {"ExperimentSaveSettings", 0, "ExperimentSaveSettings"},
    };
    // SaveModelIntermediate reports under the name SaveModel, which is why the table keeps the
    // reported name apart from the script.
    const std::string noFile = GetLangText(9403);
    for (const TCase& c : cases) {
        EXPECT_EQ(Run(c.script).Number, c.result) << c.script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.name + " " + noFile}) << c.script;
    }
}

TEST_F(SaveStatementsTest, ATreeWalkWritesEveryAtomBeforeItsContents) {
    TAtom* a = MakeBound(Model, "A");
    Make(a, "A1");
    Make(Model, "B");
    Run("FileOpen(" + Q("m.atm") + ")");
    EXPECT_EQ(Run("ForAtomTreeUnder(model, SaveAtom, 0)").Number, 0);
    // A1 comes between A and B because the walk goes down into an atom before it moves on to the
    // next one beside it.
    EXPECT_EQ(Written("{Atom:"), (std::vector<std::string>{"{Atom: A}", "{Atom: A1}", "{Atom: B}"}));
    // B is created from Up(s) since the atom saved just before it, A1, lies one level deeper than
    // B's neighbour A.
    EXPECT_EQ(Written("CreateAtom"), (std::vector<std::string>{"CreateAtom(BaseClass, s, [], 1);",
                                                               "CreateAtom(BaseClass, s, [], 1);",
                                                               "CreateAtom(BaseClass, Up(s), [], 1);"}));
    EXPECT_EQ(Written("Up;").size(), 2u);
    Run("SaveFinish");
    EXPECT_EQ(gFile->Lines.back(), "int007;");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(SaveStatementsTest, SaveModelWritesTheModelAndReturnsOne) {
    MakeBound(Model, "A");
    Run("FileOpen(" + Q("m.mod") + ")");
    EXPECT_EQ(Run("SaveModel").Number, 1);
    EXPECT_EQ(Written("{Atom:"), std::vector<std::string>{"{Atom: A}"});
    EXPECT_EQ(Run("SaveModelIntermediate").Number, 1);
    // One time line is expected for both saves together, not one for each.
    EXPECT_EQ(Written("Time := ").size(), 1u);
    EXPECT_EQ(Run("SaveAtom(c)").Number, 0);
    EXPECT_EQ(TakeErrors().size(), 1u); // no current atom
}

TEST_F(SaveStatementsTest, EverySaveStatementIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    // The ids are checked one by one so that a failure names the id that is not built.
    for (const int id : {223, 260, 369, 454, 547, 551, 1086, 1265, 1287})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
