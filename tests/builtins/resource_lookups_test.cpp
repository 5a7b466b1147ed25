/*
 * Runs the script functions that find, read and set icons, textures, materials and 3D models, and
 * compares their number, text and reported errors. SetUp adds entries straight to the lists of the
 * view services, and the order of adding gives the ids the tests expect: Steel is material 1 and
 * Box is material 2. Changing that order changes the expected numbers below.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/atom.h"
#include "tests/builtins/resource_fixture.h"

namespace kq {
namespace {

class ResourceLookupsTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        box = MakeBound(Model, "box");
        ViewServices& views = Views();
        views.Icons2D().AddIcon("/pics/crate.bmp", "Crate", {});
        views.Textures().AddTexture("/pics/wood.jpg", "Wood", 0, 0, 255, 255);
        views.Materials().AddMaterial("Steel", {});
        views.Materials().AddMaterial("Box", {});
        views.Models3D().AddModel("/models/forklift.3ds", "Forklift", std::nullopt);
    }
    TAtom* box = nullptr;
};

TEST_F(ResourceLookupsTest, ResourcesAreFoundByNameAndById) {
    struct TCase {
        std::string script;
        long double number;
        std::string text;
    };
    // Names match by case, so [crate] and [box] find nothing, and a miss gives 0 or empty text.
    // IconExists takes a name and so answers 0 for id 1, while vrIconExists takes an id and
    // answers 0 for a name.
    const TCase cases[] = {
        {"IconByName([Crate])", 1, ""},       {"IconByName([crate])", 0, ""},
        {"IconExists([Crate])", 1, ""},       {"IconExists(1)", 0, ""},
        {"IconName(1)", 0, "Crate"},          {"IconName(2)", 0, ""},
        {"TextureByName([Wood])", 1, ""},     {"TextureExists(1)", 1, ""},
        {"TextureExists(2)", 0, ""},          {"TextureName(1)", 0, "Wood"},
        {"MaterialByName([Box])", 2, ""},     {"MaterialByName([box])", 0, ""},
        {"MaterialExists(2)", 1, ""},         {"MaterialExists(0)", 0, ""},
        {"MaterialName(1)", 0, "Steel"},      {"MaterialName(3)", 0, ""},
        {"Model3DByName([Forklift])", 1, ""}, {"Model3DExists(1)", 1, ""},
        {"Model3DName(1)", 0, "Forklift"},    {"Model3DName(7)", 0, ""},
        {"vrIconByName([Forklift])", 1, ""},  {"vrIconExists(1)", 1, ""},
        {"vrIconExists([Forklift])", 0, ""},
    };
    for (const TCase& c : cases) {
        const TScriptResult result = Run(c.script);
        EXPECT_EQ(result.Number, c.number) << c.script;
        EXPECT_EQ(result.Text, c.text) << c.script;
    }
}

// The rows share one atom and run in order. Setters take the id, then the slot, and answer 0 for a
// change and 1 for a refusal. SetTexture(1, 2, box) is refused because slot 1 already holds
// texture 1, so the list stays {1, 0}. SetModel3D cannot fill an empty list: AddModel3D has to
// make slot 1 first.
TEST_F(ResourceLookupsTest, SlotsOfAnAtomAreReadCountedAndSet) {
    box->Textures = {1, 0};
    box->Models3D = {};
    struct TCase {
        std::string script;
        long double result;
    };
    // A new atom's only material slot holds material 1.
    const TCase cases[] = {
        {"Material(0, box)", 1},       {"Material(1, box)", 1},      {"Material(2, box)", 0},
        {"Material(-1, box)", 0},      {"CountMaterials(box)", 1},   {"Texture(2, box)", 0},
        {"CountTextures(box)", 2},     {"CountModels3D(box)", 0},    {"Model3D(0, box)", 0},
        {"SetTexture(1, 2, box)", 1},  {"SetTexture(1, 0, box)", 1}, {"SetModel3D(1, 1, box)", 1},
        {"SetMaterial(2, 1, box)", 0}, {"Material(1, box)", 2},      {"AddModel3D(1, box)", 1},
        {"SetModel3D(1, 1, box)", 1},  {"Model3D(1, box)", 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Value(c.script), c.result) << c.script;
    EXPECT_EQ(box->Textures, (RResourceIDs{1, 0}));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});

    // The fixture binds no atom to the name c, so the count is 0 and one error is reported.
    EXPECT_EQ(Value("CountTextures(c)"), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// Forklift already has id 1, so the truck gets 2. A second registration under the name Truck gives
// 0 and one error, although its file differs.
TEST_F(ResourceLookupsTest, RegisterVRIconTakesTheStandardTransformation) {
    EXPECT_EQ(Value("RegisterVRIcon([/models/truck.wrl], [Truck])"), 2);
    const R3DModel* truck = Views().Models3D().Get(2);
    ASSERT_NE(truck, nullptr);
    EXPECT_TRUE(SameVector3f(truck->Transformation.Scale, {1, 1, -1}));
    EXPECT_TRUE(SameVector3f(truck->Transformation.Rotation, {-90, 0, 0}));
    EXPECT_EQ(Value("RegisterVRIcon([/models/other.wrl], [Truck])"), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(ResourceLookupsTest, DialogsWithoutADisplayGiveNoId) {
    for (const char* script : {"ImportIcon", "ImportTexture", "ImportMaterial", "ImportModel3D"})
        EXPECT_EQ(Value(script), 0) << script;
}

// Each id is looked up by itself, so a failure prints the id concerned and other unbuilt ids do
// not matter.
TEST_F(ResourceLookupsTest, EveryBuiltInIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (const int id : {143,  538,  539,  681,  682,  683,  684,  686,  694,  695,  696,  713,
                         1052, 1132, 1152, 1163, 1164, 1165, 1166, 1167, 1168, 1169, 1173, 1174,
                         1175, 1176, 1223, 1224, 1226, 1227, 1256, 1258, 1259, 1268})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
