/*
 * Checks how scripts add and replace the material, texture, 3D model and sound ids that an atom
 * holds. SetUp puts three entries in each of the first three lists, so ids 1 to 3 exist there and
 * 4 and 9 do not. Those kinds refuse an id the atom already has, while sounds may repeat and
 * answer -1 instead of 0 on failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/atoms/atom.h"
#include "tests/builtins/resource_fixture.h"

namespace kq {
namespace {

class AtomResourceListsTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        box = MakeBound(Model, "box");
        for (const char* name : {"M1", "M2", "M3"}) {
            Views().Materials().AddMaterial(name, {});
            Views().Textures().AddTexture(std::string("/") + name + ".bmp", name, 0, 0, 0, 0);
            Views().Models3D().AddModel(std::string("/") + name + ".3ds", name, {});
        }
    }
    TAtom* box = nullptr;
};

// Each row starts from the list the row before left. Adding answers the slot used, or 0 for a
// refusal; setting answers 0 for a change and 1 for a refusal. With two slots, slots 0 and 3 are
// both refused.
TEST_F(AtomResourceListsTest, IdsAreAddedOnceAndOnlyForExistingResources) {
    struct TCase {
        std::string script;
        long double result;
        RResourceIDs materials;
    };
    // A new atom's only material slot holds material 1.
    const TCase cases[] = {
        {"AddMaterial(1, box)", 0, {1}},       {"AddMaterial(2, box)", 2, {1, 2}},
        {"AddMaterial(2, box)", 0, {1, 2}},    {"AddMaterial(9, box)", 0, {1, 2}},
        {"SetMaterial(3, 2, box)", 0, {1, 3}}, {"SetMaterial(1, 2, box)", 1, {1, 3}},
        {"SetMaterial(3, 2, box)", 1, {1, 3}}, {"SetMaterial(2, 0, box)", 1, {1, 3}},
        {"SetMaterial(2, 3, box)", 1, {1, 3}}, {"SetMaterial(9, 1, box)", 1, {1, 3}},
        {"SetMaterial(2)", 0, {2, 3}},         {"AddMaterial(1)", 3, {2, 3, 1}},
    };
    ASSERT_EQ(box->Materials, RResourceIDs{1});
    for (const TCase& c : cases) {
        // The last two rows name no atom and act on this one; SetMaterial(2) also leaves out the
        // slot and changes slot 1.
        SetLastAtom(box);
        EXPECT_EQ(Value(c.script), c.result) << c.script;
        EXPECT_EQ(box->Materials, c.materials) << c.script;
    }
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Both 0 and -1 mark a free slot: texture 1 goes into slot 1 of {0, 2}, and model 1 into slot 2 of
// {3, -1}. Texture 3 then finds no free slot and is appended as slot 3.
TEST_F(AtomResourceListsTest, FreeSlotsAreFilledFirst) {
    box->EditRare().Textures = {0, 2};
    box->EditRare().Models3D = {3, -1};
    EXPECT_EQ(Value("AddTexture(1, box)"), 1);
    EXPECT_EQ(Value("AddTexture(3, box)"), 3);
    EXPECT_EQ(Value("AddTexture(4, box)"), 0);
    EXPECT_EQ(Value("AddModel3D(1, box)"), 2);
    EXPECT_EQ(Value("AddModel3D(3, box)"), 0);
    EXPECT_EQ(box->Rare().Textures, (RResourceIDs{1, 2, 3}));
    EXPECT_EQ(box->Rare().Models3D, (RResourceIDs{3, 1}));
}

TEST_F(AtomResourceListsTest, SoundsNeedASoundOfTheSoundList) {
    // Without a sound system the sound list stays empty.
    EXPECT_EQ(Value("AddSound(1, box)"), -1);
    EXPECT_TRUE(box->Rare().Sounds.empty());

    // The replaced services are held here so that they can be installed again at the end of the
    // test.
    std::unique_ptr<ViewServices> headless = InstallViewServices(std::make_unique<SoundViews>());
    Views().Sounds().AddSound(WaveFile("bell.wav"), "Bell", false);
    box->EditRare().Sounds = {0};
    EXPECT_EQ(Value("AddSound(1, box)"), 1);
    EXPECT_EQ(Value("AddSound(1, box)"), 2);
    EXPECT_EQ(Value("AddSound(2, box)"), -1);
    EXPECT_EQ(box->Rare().Sounds, (RResourceIDs{1, 1}));
    InstallViewServices(std::move(headless));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(AtomResourceListsTest, AnAtomThatDoesNotResolveIsReported) {
    for (const char* script :
         {"AddMaterial(2, 0)", "SetMaterial(2, 1, 0)", "AddTexture(1, 0)", "AddModel3D(1, 0)"}) {
        EXPECT_EQ(Value(script), 0) << script;
        EXPECT_EQ(TakeErrors().size(), 1u) << script;
    }
    EXPECT_EQ(Value("AddSound(1, 0)"), -1);
    EXPECT_EQ(TakeErrors().size(), 1u);
    // An atom given as 0 is an error, not an omitted argument, so no call fell back on box.
    EXPECT_EQ(box->Materials, RResourceIDs{1});
}

} // namespace
} // namespace kq
