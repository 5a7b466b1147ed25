/*
 * Looks resources up from model scripts, by name or by id, and compares the numbers, texts and
 * errors that come back with fixed expectations. The fixture fills the icon, texture, material and
 * 3D model lists and binds one atom to the script name box, so the ids in the scripts follow the
 * order of registration there. The tests change lists and atom slots both from scripts and
 * directly in C++, then check what the other side sees. Sounds need views with a sound system,
 * which one test installs for its own use and swaps back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/documents/sound_system.h"
#include "kernel/atoms/atom.h"
#include "tests/builtins/resource_fixture.h"

namespace kq {
namespace {

class ResourceLookupsTest : public ResourceTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the lines below use Model and Views().
        ResourceTest::SetUp();
        box = MakeBound(Model, "box");
        ViewServices& views = Views();
        views.Icons2D().AddIcon("/pics/crate.bmp", "Crate", {});
        views.Textures().AddTexture("/pics/wood.jpg", "Wood", 0, 0, 255, 255);
        // The order fixes the ids: Steel becomes material 1 and Box material 2, so
        // MaterialByName([Box]) must give 2 and MaterialName(1) must give Steel.
        views.Materials().AddMaterial("Steel", {});
        views.Materials().AddMaterial("Box", {});
        views.Models3D().AddModel("/models/forklift.3ds", "Forklift", std::nullopt);
    }
    // Set again for each test, and not deleted by the fixture; scripts reach the same atom under
    // the name box.
    TAtom* box = nullptr;
};

TEST_F(ResourceLookupsTest, ResourcesAreFoundByNameAndById) {
    // Both halves of a result are compared: a lookup that gives a number must leave the text
    // empty, and one that gives a name must leave the number 0.
    struct TCase {
        std::string script;
        long double number;
        std::string text;
    };
    // Names match by exact case: [Crate] gives 1, [crate] gives 0. The argument kinds differ
    // between functions: IconExists wants a name, so IconExists(1) is 0 although icon 1 is there,
    // while vrIconExists wants an id, so [Forklift] gives 0. IconName hands a text argument back
    // unchanged. The vrIcon functions search the 3D model list, which is why they find Forklift.
    const TCase cases[] = {
        {"IconByName([Crate])", 1, ""},   {"IconByName([crate])", 0, ""},
        {"IconExists([Crate])", 1, ""},   {"IconExists(1)", 0, ""},
        {"IconName(1)", 0, "Crate"},      {"IconName(2)", 0, ""},
        {"IconName([2])", 0, "2"},        {"TextureByName([Wood])", 1, ""},
        {"TextureExists(1)", 1, ""},      {"TextureExists(2)", 0, ""},
        {"TextureName(1)", 0, "Wood"},    {"MaterialByName([Box])", 2, ""},
        {"MaterialByName([box])", 0, ""}, {"MaterialExists(2)", 1, ""},
        {"MaterialExists(0)", 0, ""},     {"MaterialName(1)", 0, "Steel"},
        {"MaterialName(3)", 0, ""},       {"Model3DByName([Forklift])", 1, ""},
        {"Model3DExists(1)", 1, ""},      {"Model3DName(1)", 0, "Forklift"},
        {"Model3DName(7)", 0, ""},        {"vrIconByName([Forklift])", 1, ""},
        {"vrIconExists(1)", 1, ""},       {"vrIconExists([Forklift])", 0, ""},
    };
    for (const TCase& c : cases) {
        const TScriptResult result = Run(c.script);
        EXPECT_EQ(result.Number, c.number) << c.script;
        EXPECT_EQ(result.Text, c.text) << c.script;
    }
}

TEST_F(ResourceLookupsTest, SlotsOfAnAtomAreReadCountedAndSet) {
    // Two slots, the second one empty: CountTextures must still give 2, and Texture(2, box) gives
    // 0.
    box->EditRare().Textures = {1, 0};
    box->EditRare().Models3D = {};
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
    // The scripts run in table order on one atom, so later rows depend on earlier ones.
    // Material(1, box) gives 1 at first and 2 after SetMaterial(2, 1, box); Model3D(1, box) can
    // give 1 only because AddModel3D(1, box) has put a model into the emptied list.
    for (const TCase& c : cases)
        EXPECT_EQ(Value(c.script), c.result) << c.script;
    // The two SetTexture calls in the table leave the list as it was set at the start, still with
    // two slots.
    EXPECT_EQ(box->Rare().Textures, (RResourceIDs{1, 0}));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});

    // This test binds no atom to c. The count is then 0 with exactly one error, which belongs to
    // this call because the errors were taken just before.
    EXPECT_EQ(Value("CountTextures(c)"), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(ResourceLookupsTest, RegisterVRIconTakesTheStandardTransformation) {
    EXPECT_EQ(Value("RegisterVRIcon(" + File("truck.wrl") + ", [Truck])"), 2);
    const R3DModel* truck = Views().Models3D().Get(2);
    ASSERT_NE(truck, nullptr);
    // No numbers were given in the script, yet the model is mirrored along z and turned by -90
    // about x.
    EXPECT_TRUE(SameVector3f(truck->Transformation.Scale, {1, 1, -1}));
    EXPECT_TRUE(SameVector3f(truck->Transformation.Rotation, {-90, 0, 0}));
    // A name the list holds gives its id; the other file is not read.
    EXPECT_EQ(Value("RegisterVRIcon([/models/other.wrl], [Truck])"), 2);
    EXPECT_EQ(TakeErrors().size(), 0u);
}

TEST_F(ResourceLookupsTest, DialogsWithoutADisplayGiveNoId) {
    for (const char* script : {"ImportIcon", "ImportTexture", "ImportMaterial", "ImportModel3D"})
        EXPECT_EQ(Value(script), 0) << script;
}

TEST_F(ResourceLookupsTest, SoundsArePlayedAndChangedByNameOrId) {
    // Without a sound system nothing starts or changes. An unknown sound name gives -1, unlike the
    // icon and material lookups, which give 0.
    const std::pair<std::string, long double> without[] = {
        {"vrSoundStart(1)", 0}, {"vrSoundByName([Bell])", -1},    {"vrSoundExists([Bell])", 0},
        {"vrUseSound", 0},      {"vrSoundChange(1, 1, 1, 1)", 0},
    };
    for (const auto& [script, number] : without)
        EXPECT_EQ(Value(script), number) << script;

    // The former views are kept so that they can be put back below. Until then Views() has lists
    // of its own, which is why Bell gets id 1.
    std::unique_ptr<ViewServices> headless = InstallViewServices(std::make_unique<SoundViews>());
    ASSERT_EQ(Views().Sounds().AddSound(WaveFile("bell.wav"), "Bell", false), 1);
    const auto* bell = static_cast<TLoadedSound*>(Views().SoundSystem()->FindSoundById(1));
    // A reference, so each later check sees the state the latest script left in the sample.
    const TSilentSample& sample = *SilentSample(bell->Sample());
    struct TCase {
        std::string script;
        long double number;
        bool playing;
        std::int32_t volume, pan, hertz;
    };
    // Rows build on each other, as the sample keeps its state. Volume 0.5 gives -5000 and 1 gives
    // 0; pan 0 gives -5000 and 0.5 gives 0; factor 2 turns 22050 hertz into 44100. Changing the
    // unknown Horn returns 0 and leaves Bell's values alone.
    const TCase cases[] = {
        {"vrSoundExists([Bell])", 1, false, 0, 0, 0},
        {"vrSoundExists([bell])", 0, false, 0, 0, 0},
        {"vrSoundByName([Bell])", 1, false, 0, 0, 0},
        {"vrSoundByName([Horn])", -1, false, 0, 0, 0},
        {"vrSoundStart(1, 1)", 1, true, 0, 0, 0},
        {"vrSoundStart(9)", 1, true, 0, 0, 0},
        {"vrSoundStop(1)", 0, false, 0, 0, 0},
        {"vrSoundChange([Bell], 0.5, 0, 2)", 1, false, -5000, -5000, 44100},
        {"vrSoundChange(1, 1, 0.5, 1)", 1, false, 0, 0, 22050},
        {"vrSoundChange([Horn], 0, 0, 0)", 0, false, 0, 0, 22050},
        {"vrUseSound", 0, false, 0, 0, 22050},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Value(c.script), c.number) << c.script;
        EXPECT_EQ(std::make_tuple(sample.Playing, sample.Volume, sample.Pan, sample.Frequency),
                  std::make_tuple(c.playing, c.volume, c.pan, c.hertz))
            << c.script;
    }
    EXPECT_EQ(sample.Flag, 1);
    Views().SoundSystem()->SetEnabled(true);
    EXPECT_EQ(Value("vrUseSound"), 1);
    InstallViewServices(std::move(headless));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(ResourceLookupsTest, ADeletedResourceIsNoLongerNamedByTheAtomsThatUsedIt) {
    TAtom* inner = MakeBound(box, "inner");
    box->Icon = 1;
    box->Materials = {1, 2};
    inner->Materials = {2};
    inner->EditRare().Textures = {1};
    // Deleting clears the id in the atoms but keeps the slot, so {1, 2} becomes {1, 0} and other
    // slots keep their positions. The atom nested inside box is reached too.
    Views().Materials().Delete(2);
    EXPECT_EQ(box->Materials, (RResourceIDs{1, 0}));
    EXPECT_EQ(inner->Materials, (RResourceIDs{0}));
    // The id is taken by the next material; the atoms do not show it in place of the old one.
    EXPECT_EQ(Views().Materials().AddMaterial("Glass", {}), 2);
    EXPECT_EQ(Value("Material(2, box)"), 0);
    Views().Icons2D().Delete(1);
    Views().Textures().Delete(1);
    EXPECT_EQ(box->Icon, 0);
    EXPECT_EQ(inner->Rare().Textures, (RResourceIDs{0}));
}

TEST_F(ResourceLookupsTest, EveryBuiltInIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    // An id passes when it does not occur in the unbuilt list; on failure the message names the
    // id.
    for (const int id : {143,  538,  539,  681,  682,  683,  684,  686,  694,  695,  696,  713,
                         1052, 1132, 1152, 1163, 1164, 1165, 1166, 1167, 1168, 1169, 1173, 1174,
                         1175, 1176, 1223, 1224, 1226, 1227, 1256, 1258, 1259, 1268})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
