/*
 * Runs scripts that assign to built-in variables and checks where the value lands: in an atom's
 * list of 3D models or in the environment services. The fixture swaps in new view and environment
 * services and points the interpreter at its own small atom tree. Each case then runs a script and
 * compares the stored state, and teardown undoes the setup in reverse order.
 */
#include "builtins/resource_targets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_handles.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/atoms/atom_test_fixture.h"

namespace kq {
namespace {

// The atom Box in main, bound to the variable box; the 3D model list holds models 1 and 2.
class ResourceTargetsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        previousViews_ = InstallViewServices(nullptr);
        previousEnvironment_ = InstallEnvironmentServices(nullptr);
        Views().Models3D().AddModel("a.3ds", "a", std::nullopt);
        Views().Models3D().AddModel("b.wrl", "b", std::nullopt);
        Atoms.MainRoot = testing::MakeAtom(nullptr, "main");
        Box = testing::MakeAtom(Atoms.MainRoot, "Box");
        Atoms.RenumberTree(Atoms.MainRoot);
        interpreter.Atoms = &Atoms;
        BindAtomVariable(interpreter, "box", Box);
    }
    void TearDown() override {
        // The interpreter must let go of the fixture's atom handler before the base class tears
        // down.
        interpreter.Atoms = nullptr;
        InstallEnvironmentServices(std::move(previousEnvironment_));
        InstallViewServices(std::move(previousViews_));
        ScriptTest::TearDown();
    }

    TAtomHandler Atoms;
    TAtom* Box = nullptr;

private:
    std::unique_ptr<ViewServices> previousViews_;
    std::unique_ptr<EnvironmentServices> previousEnvironment_;
};

// vrIcon acts on a, which the value expression sets; a model the list does not hold is left out.
TEST_F(ResourceTargetsTest, VrIconSetsTheFirst3DModelOfA) {
    // Values are cut to whole numbers: 1.9 picks model 1 and replaces the first entry, so {2, 7}
    // becomes {1, 7}. Ids 3, 0 and -1 are not in the list and leave the atom's models as they
    // were.
    const struct {
        std::string Script;
        RResourceIDs Before;
        RResourceIDs After;
    } cases[] = {
        {"Set(vrIcon, Do(box, 2))", {}, {2}},   {"Set(vrIcon, Do(box, 1.9))", {2, 7}, {1, 7}},
        {"Set(vrIcon, Do(box, 3))", {2}, {2}},  {"Set(vrIcon, Do(box, 0))", {}, {}},
        {"Set(vrIcon, Do(box, -1))", {2}, {2}},
    };
    for (const auto& c : cases) {
        Box->EditRare().Models3D = c.Before;
        Run(c.Script);
        EXPECT_EQ(Box->Rare().Models3D, c.After) << c.Script;
        EXPECT_TRUE(TakeErrors().empty()) << c.Script;
    }
    // With no last atom there is nothing for vrIcon to act on, so the assignment reports an error.
    Atoms.LastAtom = nullptr;
    Run("Set(vrIcon, 1)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3533)});
}

// Rounding goes to the nearest whole number (0.6 gives 1), and -2 and 5 pass through, so the
// switches are not limited to 0 and 1.
TEST_F(ResourceTargetsTest, ModelTreeSwitchesTakeTheRoundedValue) {
    const struct {
        std::string Value;
        int Expected;
    } values[] = {{"1", 1}, {"0.4", 0}, {"0.6", 1}, {"-2", -2}, {"5", 5}, {"0", 0}};
    for (const auto& v : values) {
        Run("Set(SaveAtomBeforeRefresh, " + v.Value + ")");
        EXPECT_EQ(Environment().SaveAtomBeforeRefresh(), v.Expected) << v.Value;
        Run("DontSaveAtomOnChange := " + v.Value);
        EXPECT_EQ(Environment().DontSaveAtomOnChange(), v.Expected) << v.Value;
    }
}

} // namespace
} // namespace kq
