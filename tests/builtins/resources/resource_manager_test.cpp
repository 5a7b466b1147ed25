// The resource manager's content: items, descriptions, removing entries atoms still use.
#include "kernel/documents/resource_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/documents/resource_lists.h"
#include "kernel/atoms/atom.h"
#include "tests/builtins/resource_fixture.h"

namespace kq {
namespace {

using Lines = std::vector<std::string>;

// Registers icons through scripts but lists, describes and removes them by calling the resource
// manager directly.
class ResourceManagerTest : public ResourceTest {
protected:
    // Makes the file name.bmp and registers it as an icon of the same name, giving the new id. The
    // name is pasted between brackets into the script, so it must not contain a bracket itself.
    std::int32_t Icon(const std::string& name) {
        return static_cast<std::int32_t>(Value("RegisterIcon(" + File(name + ".bmp") + ", [" + name + "])"));
    }
};

TEST_F(ResourceManagerTest, ItemsShowIdAndNameWithTheEntrysPreview) {
    Icon("A");
    Icon("B");
    Views().Icons2D().Delete(1);
    Icon("C"); // takes the free id 1
    // Items come in id order, not in order of registration: C was added last but took id 1, so it
    // stands before B.
    const std::vector<TResourceItem> items = ResourceItems(ResourceKind::Icons2D);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Caption, "[1]\rC");
    EXPECT_EQ(items[1].Caption, "[2]\rB");
    // The item points at the preview inside the list entry instead of holding a copy, so it is
    // usable only while that entry stays in the list.
    EXPECT_EQ(items[1].Preview, &Views().Icons2D().Get(2)->Preview);
    EXPECT_TRUE(ResourceItems(ResourceKind::Sounds).empty());
}

TEST_F(ResourceManagerTest, RemovingKeepsWhatAtomsStillUse) {
    Icon("Used");
    Icon("Free");
    TAtom* deep = Model;
    // Three atoms are nested in each other and only the deepest uses the icon, so a search that
    // stopped at the first level would wrongly find it free.
    for (int level = 0; level < 3; ++level)
        deep = Make(deep, "Level" + std::to_string(level));
    deep->Icon = 1;
    // Id 1 is in use, 2 is free and 7 belongs to no icon. One refusal does not stop the rest: 2 is
    // still deleted, and 7 adds no message.
    const TRemoval removal = RemoveResources(ResourceKind::Icons2D, {1, 2, 7});
    EXPECT_TRUE(removal.AnyDeleted);
    EXPECT_EQ(removal.Messages, Lines{"Resource 'Used' is still required by one or more atoms."});
    EXPECT_TRUE(ResourceExists(ResourceKind::Icons2D, 1));
    EXPECT_FALSE(ResourceExists(ResourceKind::Icons2D, 2));
    // Id lists of atoms count as well; every atom starts with material 1.
    Views().Materials().AddMaterial("Default", {});
    const std::int32_t material = Views().Materials().AddMaterial("Steel", {});
    // Now the atom holds both ids that are passed below, so nothing may be deleted. Once the added
    // id is popped again, the same material can go.
    deep->Materials.push_back(material);
    EXPECT_FALSE(RemoveResources(ResourceKind::Materials, {1, material}).AnyDeleted);
    deep->Materials.pop_back();
    EXPECT_TRUE(RemoveResources(ResourceKind::Materials, {material}).AnyDeleted);
}

TEST_F(ResourceManagerTest, QuestionsNameTheKindOnceOrSeveralTimes) {
    const struct {
        ResourceKind Kind;
        bool Several;
        const char* Question;
    } cases[] = {
        {ResourceKind::Icons2D, false, "Are you sure you want to delete this 2D icon?"},
        {ResourceKind::Icons2D, true, "Are you sure you want to delete these 2D icons?"},
        {ResourceKind::Models3D, true, "Are you sure you want to delete these 3D models?"},
        {ResourceKind::Textures, false, "Are you sure you want to delete this texture?"},
        {ResourceKind::Materials, true, "Are you sure you want to delete these materials?"},
        {ResourceKind::Sounds, false, "Are you sure you want to delete this sound?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveQuestion(c.Kind, c.Several), c.Question);
}

TEST_F(ResourceManagerTest, DescriptionsListWhatTheEntryKnows) {
    Icon("A");
    Value("RegisterTexture(" + File("wood.png") + ", [Wood], 64, 32, 0, 1)");
    // The four numbers in the script are width, height, magnification and minification, so 0 and 1
    // must read Linear and Bilinear. Find2DFileType counts from 1, hence the minus one for the
    // table index.
    const Lines texture = {"Filename: " + PathOf("wood.png"),
                           std::string("FileType: ") + k2DFileTypes[Find2DFileType("x.png") - 1].Description,
                           "Width: 64", "Height: 32", "Magnification: Linear", "Minification: Bilinear"};
    EXPECT_EQ(ResourceDescription(ResourceKind::Textures, 1), texture);
    // Without a view the icon has no sprite: its file only.
    EXPECT_EQ(ResourceDescription(ResourceKind::Icons2D, 1),
              (Lines{"Filename: " + PathOf("A.bmp"),
                     std::string("FileType: ") + k2DFileTypes[Find2DFileType("x.bmp") - 1].Description}));
    // An id without an icon gives an empty list.
    EXPECT_TRUE(ResourceDescription(ResourceKind::Icons2D, 9).empty());
    EXPECT_TRUE(ResourceDescription(ResourceKind::Materials, 1).empty());
}

TEST_F(ResourceManagerTest, ASoundIsDescribedByItsWave) {
    // The wave can only be read by views with a sound system; the former ones are kept and put
    // back at the end of the test.
    std::unique_ptr<ViewServices> headless = InstallViewServices(std::make_unique<SoundViews>());
    const std::int32_t id = Views().Sounds().AddSound(WaveFile("beep.wav"), "Beep", false);
    EXPECT_EQ(ResourceDescription(ResourceKind::Sounds, id),
              (Lines{"Filename: " + PathOf("beep.wav"), "Filetype: Microsoft Wave", "Number of channels: 1",
                     "Number of samples: 100", "Bits per sample: 16", "Samples per second: 22050"}));
    InstallViewServices(std::move(headless));
}

TEST(ResourceThumbnails, LargePicturesAreStretchedSmallOnesCentred) {
    // The limit is 50 on either side. A 30 by 20 picture fits and is centred at (50 - 30) / 2 = 10
    // and (50 - 20) / 2 = 15. One side above 50 is enough to stretch, as 60 by 20 and 20 by 51
    // show, and a stretched picture starts at 0, 0. Exactly 50 by 50 still counts as fitting.
    const struct {
        int Width, Height;
        bool Stretched;
        int X, Y;
    } cases[] = {{30, 20, false, 10, 15}, {60, 20, true, 0, 0}, {20, 51, true, 0, 0}, {50, 50, false, 0, 0}};
    for (const auto& c : cases) {
        const TThumbnailPlace place = ThumbnailPlace(c.Width, c.Height);
        EXPECT_EQ(place.Stretched, c.Stretched) << c.Width << "x" << c.Height;
        EXPECT_EQ(place.X, c.X) << c.Width << "x" << c.Height;
        EXPECT_EQ(place.Y, c.Y) << c.Width << "x" << c.Height;
    }
}

} // namespace
} // namespace kq
