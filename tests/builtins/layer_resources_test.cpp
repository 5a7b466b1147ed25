/*
 * Checks the script functions that give atoms a tree icon and a layer. A fake model tree, reached
 * through a fake environment, notes the icon files it is asked to load, so a test can tell a load
 * from a reuse. Layers live in the shared view services, so the fixture clears them on both sides
 * of a test; numbering then starts afresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"

namespace kq {
namespace {

// A model tree window that loads every icon file it is given, at the next index.
class IconTree : public AtomEditor {
public:
    std::int32_t SelectedAtom() const override { return 0; }
    bool SelectAtomNode(TAtom*) override { return false; }
    // The index is the file's position in Loaded, counted from 1. A name ending in bad.bmp is
    // noted too but gives -1, so failed loads also count in Loaded.size().
    int AddTreeIcon(const std::string& fileName) override {
        Loaded.push_back(fileName);
        return fileName.ends_with("bad.bmp") ? -1 : static_cast<int>(Loaded.size());
    }
    void ShowTree(const std::string&, const std::string&, TAtom*, bool, bool, bool) override {}
    void RebuildTree(const std::string&, TAtom*) override {}
    void SelectFont() override {}
    std::vector<std::string> Loaded;
};

// Holds only a reference, so the tree must outlive the installed environment.
class IconEnvironment : public HeadlessEnvironmentServices {
public:
    explicit IconEnvironment(IconTree& tree) : Tree_(tree) {}
    AtomEditor& ModelTree() override { return Tree_; }

private:
    IconTree& Tree_;
};

class LayerResourcesTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        // Must follow the base SetUp, which saves the previous environment and installs a headless
        // one. Done earlier, this environment would be saved as the previous one and replaced.
        InstallEnvironmentServices(std::make_unique<IconEnvironment>(tree));
        sandbox_ = std::make_unique<TFileSandbox>("kq_layers_");
        x = MakeBound(Model, "x");
        y = MakeBound(Model, "y");
        Views().Layers().Clear();
    }
    // The base TearDown removes the environment that refers to tree; as a member, tree is still
    // alive then.
    void TearDown() override {
        Views().Layers().Clear();
        sandbox_.reset();
        ModelScriptTest::TearDown();
    }
    std::string Q(const std::string& name) const { return sandbox_->Q(name); }

    IconTree tree;
    TAtom* x = nullptr;
    TAtom* y = nullptr;
    std::unique_ptr<TFileSandbox> sandbox_;
};

TEST_F(LayerResourcesTest, ATreeIconFileIsLoadedOnceAndItsSourceKept) {
    EXPECT_EQ(Value("SetTreeIcon(" + Q("box.bmp") + ", x)"), 1);
    EXPECT_EQ(Value("SetTreeIcon(" + Q("box.bmp") + ", y)"), 1);
    // The second call had the same file name, so it reused index 1 without asking the tree again.
    EXPECT_EQ(tree.Loaded.size(), 1u);
    EXPECT_EQ(y->TreeIcon, 1);
    EXPECT_EQ(y->Rare().TreeIconSource, sandbox_->PathOf("box.bmp"));

    // A file that does not load is index 0; an expression is kept as its script text.
    EXPECT_EQ(Value("SetTreeIcon(Concat(" + Q("bad") + ", [.bmp]), x)"), 0);
    // The tree answered -1 for this file; the atom gets 0 instead.
    EXPECT_EQ(x->TreeIcon, 0);
    // The kept text has no blank after the comma although the script had one: it is written anew
    // from the expression, not copied.
    EXPECT_EQ(x->Rare().TreeIconSource, "Concat([" + sandbox_->PathOf("bad") + "],[.bmp])");

    // An empty name is index 0 and loads nothing.
    EXPECT_EQ(Value("SetTreeIcon([], y)"), 0);
    EXPECT_EQ(y->TreeIcon, 0);
    EXPECT_EQ(y->Rare().TreeIconSource, "");
    // One load for box.bmp and one for bad.bmp; the empty name added none.
    EXPECT_EQ(tree.Loaded.size(), 2u);

    // An atom that does not resolve: reported, nothing loaded, -1 kept for the name.
    EXPECT_EQ(Value("SetTreeIcon(" + Q("none.bmp") + ", c)"), -1);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(tree.Loaded.size(), 2u);
    // The -1 kept by the failed call is used again, now with a valid atom and without an error. A
    // fresh load would have given 3.
    EXPECT_EQ(Value("SetTreeIcon(" + Q("none.bmp") + ", x)"), -1);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The rows build on each other, so their order matters. An existing name wins over a requested
// number: Conveyors stays 1 although 7 is asked for, which leaves 7 free for Top. Layer returns
// its argument even for the unknown 99, but the atom keeps layer 7.
TEST_F(LayerResourcesTest, LayersAreAddedOnceAndOnlyExistingOnesAreTaken) {
    struct TCase {
        std::string script;
        long double result;
        std::int32_t layerOfX;
    };
    const TCase cases[] = {
        {"AddLayer([Conveyors], 0, 0)", 1, 0},
        {"AddLayer([Conveyors], 3, 7)", 1, 0},
        {"AddLayer([Top], 1, 7)", 7, 0},
        {"Layer(7, x)", 7, 7},
        {"Layer(99, x)", 99, 7},
        {"Layer(AddLayer([Conveyors], 0, 0), y)", 1, 7},
        {"Layer(1, x)", 1, 1},
    };
    x->Layer = 0;
    for (const TCase& c : cases) {
        EXPECT_EQ(Value(c.script), c.result) << c.script;
        EXPECT_EQ(x->Layer, c.layerOfX) << c.script;
    }
    EXPECT_EQ(y->Layer, 1);
    // The options are the second argument of the AddLayer call that created the layer.
    EXPECT_EQ(Views().Layers().FindLayer(7)->Flags, IntToLayerOptions(1));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(LayerResourcesTest, EveryBuiltInIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (const int id : {937, 939, 1245})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
