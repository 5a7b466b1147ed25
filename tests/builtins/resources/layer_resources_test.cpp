#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_references.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"

namespace kq {
namespace {

// A model tree window that loads every icon file it is given, at the next index.
class IconTree : public AtomEditor {
public:
    std::int32_t SelectedAtom() const override { return 0; }
    bool SelectAtomNode(TAtom*) override { return false; }
    int AddTreeIcon(const std::string& fileName) override {
        // The name is recorded before the outcome is known, so a failed file uses up an index too:
        // after a.bmp, b.bmp and bad.bmp, the next file gets 4.
        Loaded.push_back(fileName);
        return fileName.ends_with("bad.bmp") ? -1 : static_cast<int>(Loaded.size());
    }
    void ShowTree(const std::string&, const std::string&, TAtom*, bool, bool, bool) override {}
    void RebuildTree(const std::string&, TAtom*) override {}
    void SelectFont() override {}
    std::vector<std::string> Loaded;
};

class IconEnvironment : public HeadlessEnvironmentServices {
public:
    explicit IconEnvironment(IconTree& tree) : Tree_(tree) {}
    AtomEditor& ModelTree() override { return Tree_; }

private:
    // Borrowed from the fixture, which owns the tree; it must outlive every use of this
    // environment.
    IconTree& Tree_;
};

class LayerResourcesTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        InstallEnvironmentServices(std::make_unique<IconEnvironment>(tree));
        sandbox_ = std::make_unique<TFileSandbox>("kq_layers_");
        x = MakeBound(Model, "x");
        y = MakeBound(Model, "y");
        // Layer ids in the tests count from an empty table; TearDown clears it again so that no
        // layer is left behind.
        Views().Layers().Clear();
    }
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
    EXPECT_EQ(tree.Loaded.size(), 1u);
    EXPECT_EQ(y->TreeIcon, 1);
    EXPECT_EQ(y->Rare().TreeIconSource, sandbox_->PathOf("box.bmp"));

    // A file that does not load is index 0; an expression is kept as its script text.
    EXPECT_EQ(Value("SetTreeIcon(Concat(" + Q("bad") + ", [.bmp]), x)"), 0);
    EXPECT_EQ(x->TreeIcon, 0);
    // The kept text is written out anew from the expression, not copied: the space after the comma
    // in the script is gone.
    EXPECT_EQ(x->Rare().TreeIconSource, "Concat([" + sandbox_->PathOf("bad") + "],[.bmp])");

    // An empty name is index 0 and loads nothing.
    EXPECT_EQ(Value("SetTreeIcon([], y)"), 0);
    EXPECT_EQ(y->TreeIcon, 0);
    EXPECT_EQ(y->Rare().TreeIconSource, "");
    EXPECT_EQ(tree.Loaded.size(), 2u);

    // An atom that does not resolve: reported, nothing loaded, -1 kept for the name.
    EXPECT_EQ(Value("SetTreeIcon(" + Q("none.bmp") + ", c)"), -1);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(tree.Loaded.size(), 2u);
    EXPECT_EQ(Value("SetTreeIcon(" + Q("none.bmp") + ", x)"), -1);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The file found last is answered first; every other name still finds its own index.
TEST_F(LayerResourcesTest, EachTreeIconNameKeepsItsIndexWhateverCameBefore) {
    // The table mixes repeats with new names, so remembering just the last file would not pass.
    // The failed bad.bmp is remembered as well: ten calls load four files.
    const struct {
        std::string Name;
        long double Index;
    } cases[] = {{"a.bmp", 1}, {"a.bmp", 1}, {"b.bmp", 2}, {"a.bmp", 1}, {"bad.bmp", 0},
                 {"b.bmp", 2}, {"bad.bmp", 0}, {"c.bmp", 4}, {"b.bmp", 2}, {"a.bmp", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Value("SetTreeIcon(" + Q(c.Name) + ", x)"), c.Index) << c.Name;
        EXPECT_EQ(x->TreeIcon, c.Index) << c.Name;
    }
    EXPECT_EQ(tree.Loaded.size(), 4u);
}

TEST_F(LayerResourcesTest, LayersAreAddedOnceAndOnlyExistingOnesAreTaken) {
    struct TCase {
        std::string script;
        long double result;
        std::int32_t layerOfX;
    };
    // AddLayer takes a name, options and an id, where id 0 lets the table choose. A known name
    // answers its existing id, so asking for Conveyors as 7 still gives 1. Layer(99, x) answers 99
    // but leaves x on layer 7, because no layer 99 exists.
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
    EXPECT_EQ(Views().Layers().FindLayer(7)->Flags, IntToLayerOptions(1));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(LayerResourcesTest, TheLayerTableIsReadAndChangedFromScript) {
    Views().Layers().RegisterLayer("Main", kLayerVisible | kLayerSystem, 1);
    struct TCase {
        std::string script;
        long double number;
        std::string text;
    };
    // Do answers with its last argument, which lets one row change the table and read it back. Of
    // the options 6, that is 4 + 2, only 2 is read back. Choosing the unknown layer 9 leaves layer
    // 1 current.
    const TCase cases[] = {
        {"AddLayer([Belts], 1, 0)", 2, ""},
        {"LayerByName([Belts])", 2, ""},
        {"LayerByName([belts])", 0, ""},
        {"LayerName(2)", 0, "Belts"},
        {"LayerName(9)", 0, ""},
        {"GetLayerOptions(2)", 1, ""},
        {"SetLayerOptions(2, 6)", 0, ""},
        {"GetLayerOptions(2)", 2, ""},
        {"GetLayerOptions(9)", 0, ""},
        {"SetCurrentLayer(9)", 0, ""},
        {"CurrentLayer", 1, ""},
        {"SetCurrentLayer(2)", 0, ""},
        {"CurrentLayer", 2, ""},
        {"Do(Layer(2, x), GetLayer(x))", 2, ""},
        {"GetLayer(y)", 1, ""},
        // The system layer keeps its protection whatever options a script gives it.
        {"Do(SetLayerOptions(1, 0), RemoveLayers(1), LayerName(1))", 0, "Main"},
        // New atoms never go to a removed layer: removing the current one makes Main current.
        {"Do(RemoveLayers(2), CurrentLayer)", 1, ""},
        {"Do(AddLayer([Rails], 1, 0), SetCurrentLayer(3), RemoveLayer(3), CurrentLayer)", 1, ""},
    };
    for (const TCase& c : cases) {
        const TScriptResult result = Run(c.script);
        EXPECT_EQ(result.Number, c.number) << c.script;
        EXPECT_EQ(result.Text, c.text) << c.script;
    }
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The two functions differ in what happens to the atoms: RemoveLayer(2) destroys x and also inner,
// whose parent y is on layer 3 and survives. RemoveLayers(3) drops only the layer, and y keeps the
// number 3.
TEST_F(LayerResourcesTest, RemoveLayerDestroysItsAtomsAndRemoveLayersKeepsThem) {
    Views().Layers().RegisterLayer("Main", kLayerVisible | kLayerSystem, 1);
    Views().Layers().RegisterLayer("A", kLayerVisible, 2);
    Views().Layers().RegisterLayer("B", kLayerVisible, 3);
    TAtom* inner = MakeBound(y, "inner");
    x->Layer = 2;
    inner->Layer = 2;
    y->Layer = 3;
    // The handles are taken while the atoms exist, since the pointers x and inner must not be used
    // after RemoveLayer.
    const long double xHandle = AtomValue(x);
    const long double innerHandle = AtomValue(inner);

    EXPECT_EQ(Value("RemoveLayer(2)"), 0);
    EXPECT_EQ(AtomOfValue(xHandle), nullptr);
    EXPECT_EQ(AtomOfValue(innerHandle), nullptr);
    EXPECT_EQ(Views().Layers().FindLayer(2), nullptr);

    EXPECT_EQ(Value("RemoveLayers(3)"), 0);
    EXPECT_EQ(y->Layer, 3);
    EXPECT_EQ(Views().Layers().FindLayer(3), nullptr);

    // Here the system layer is refused with an error, whereas RemoveLayers skips it silently.
    EXPECT_EQ(Value("RemoveLayer(1)"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Cannot remove system layer."});
    Views().Layers().RegisterLayer("C", 0, 4);
    // Without an argument it removes the remaining ordinary layers and leaves the system layer.
    EXPECT_EQ(Value("RemoveLayers"), 0);
    EXPECT_EQ(Views().Layers().FindLayer(4), nullptr);
    EXPECT_NE(Views().Layers().FindLayer(1), nullptr);
}

// vrSound counts from 0, so index 2 of {4, 0, 6} is 6, and an index outside the list gives -1.
// vrIcon gives the atom's 3D model id, or 0 without one. The two switches answer their value when
// called bare, and store and answer the argument when given one, so the order of the rows matters.
TEST_F(LayerResourcesTest, SoundAndModelReadersAndTheModelTreeSwitches) {
    x->EditRare().Sounds = {4, 0, 6};
    x->EditRare().Models3D = {3};
    const std::pair<std::string, long double> cases[] = {
        {"vrSound(x, 0)", 4},   {"vrSound(x, 2)", 6},  {"vrSound(x, 3)", -1},
        {"vrSound(x, -1)", -1}, {"vrSound(y, 0)", -1}, {"vrIcon(x)", 3},
        {"vrIcon(y)", 0},       {"SaveAtomBeforeRefresh", 0},
        {"SaveAtomBeforeRefresh(5)", 5}, {"SaveAtomBeforeRefresh", 5},
        {"DontSaveAtomOnChange(-3)", -3}, {"DontSaveAtomOnChange", -3},
        {"DontSaveAtomOnChange(0)", 0},
    };
    for (const auto& [script, number] : cases)
        EXPECT_EQ(Value(script), number) << script;
    EXPECT_EQ(Environment().SaveAtomBeforeRefresh(), 5);
    EXPECT_EQ(Environment().DontSaveAtomOnChange(), 0);
}

// The walk covers x and then its child inner. For inner, the files of its mother conveyor and of
// that one's mother base come before its own model. The wood texture is on both atoms but is named
// once, and icon 0 and texture slot 0 name nothing.
TEST_F(LayerResourcesTest, ForAllResourcesNamesEveryFileOnceWithTheMothersFirst) {
    ViewServices& views = Views();
    views.CreateResourceLists();
    TAtom* library = MakeBound(Model, "Library");
    TAtom* base = MakeBound(library, "Base");
    TAtom* conveyor = MakeBound(library, "Conveyor");
    conveyor->Mother = base;
    // Mother is assigned directly here, so the use count is raised by hand to match.
    ++base->MotherUses;
    TAtom* inner = MakeBound(x, "inner");
    inner->Mother = conveyor;
    ++conveyor->MotherUses;
    x->Icon = views.Icons2D().AddIcon("/pics/box.bmp", "Box", {});
    const std::int32_t texture = views.Textures().AddTexture("/pics/wood.jpg", "Wood", 0, 0, 255, 255);
    x->EditRare().Textures = {texture, 0};
    inner->Icon = 0;
    inner->EditRare().Textures = {texture};
    inner->EditRare().Models3D = {views.Models3D().AddModel("/models/crate.3ds", "Crate", std::nullopt)};

    Run("Dim([seen], 1, [])");
    Run("Dim([last], 0, 0)");
    // Inside the loop, Count and FoundFilename describe the current file; after it Count is 0
    // again, which is the expected result. The variable last therefore keeps the final Count, 5
    // for the five files. FoundFilename is script text, either a bracketed path or a pdir call,
    // and seen joins these in order.
    EXPECT_EQ(Value("Do(ForAllResources(x, Do(Set(last, Count), Set(seen, Concat(seen, FoundFilename, [;])))), "
                    "Count)"),
              0);
    EXPECT_EQ(Run("seen").Text, "[/pics/box.bmp];[/pics/wood.jpg];pdir([atoms\\conveyor.atm]);"
                                " pdir([atoms\\base.atm]);[/models/crate.3ds];");
    EXPECT_EQ(Value("last"), 5);
    views.CreateResourceLists();
}

TEST_F(LayerResourcesTest, EveryBuiltInIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (const int id : {679, 680, 741, 937, 939, 941, 1039, 1040, 1240, 1241, 1242, 1243, 1244, 1245, 1246, 1248,
                         1249})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
