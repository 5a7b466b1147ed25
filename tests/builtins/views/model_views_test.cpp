#include "builtins/model_views.h"

#include <gtest/gtest.h>

#include "kernel/atoms/atom_references.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq {
namespace {

// The application script's Create3DModelView stands in as a function that answers with the atom
// value it was given, plus one million.
class ModelViewsTest : public ModelTreeScriptTest {
protected:
    void SetUp() override {
        ModelTreeScriptTest::SetUp();
        Run("RegisterFunction([Create3DModelView], [Various], 0, 7, [p(1) + 1000000])");
        TakeErrors();
    }
};

TEST_F(ModelViewsTest, Display3DHandsTheAtomToTheApplicationScript) {
    EXPECT_EQ(Run("Display3D(" + Ref(Queue) + ", 0, [3D])").Number, Handle(Queue) + 1000000);
    EXPECT_TRUE(TakeErrors().empty());
    // No atom (a gone one): the nil atom is reported and the model is shown.
    const std::string gone = Ref(P1);
    ASSERT_TRUE(Sim->DestroyAtom(P1, false));
    EXPECT_EQ(Run("Display3D(" + gone + ")").Number, Handle(Model) + 1000000);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// Display2D's view text comes from the application script as well; the layout code (p4) is empty,
// so CreateModelView runs.
TEST_F(ModelViewsTest, Display2DWithoutAnAtomReportsTheNilAtomAndShowsTheModel) {
    Run("RegisterFunction([CreateModelView], [Various], 0, 7, [p(1) + 2000000])");
    TakeErrors();
    SetLastAtom(Queue);
    EXPECT_EQ(Run("Display2D").Number, Handle(Queue) + 2000000) << "a stands for the missing atom";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    SetLastAtom(nullptr);
    EXPECT_EQ(Run("Display2D").Number, Handle(Model) + 2000000);
    EXPECT_EQ(TakeErrors().size(), 1u) << "the nil atom is reported";
}

// Without the application script's CreateModelView the call it builds does not compile: the report
// quotes the texts the script gave, not the slots that carry them into the call.
TEST_F(ModelViewsTest, Display2DReportsTheTextsItWasGiven) {
    SetLastAtom(Queue);
    EXPECT_EQ(Run("Display2D(a, [x], [y], [], [My view])").Number, 0);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"CreateModelView\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(",[x],[y],[My view],"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("kqTextSlot"), std::string::npos) << errors[0];
}

TEST_F(ModelViewsTest, Display3DEvaluatesTheTitleButDoesNotPassIt) {
    Run("Display3D(" + Ref(Queue) + ", 0, Do(gData(1) := 7, [title]))");
    EXPECT_EQ(Run("gData(1)").Number, 7);
}

} // namespace
} // namespace kq
