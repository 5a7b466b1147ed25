/*
 * Exercises the icon, texture, material and model lists together with the file type look-ups,
 * previews and id slots around them. The lists get their objects from a factory: the logging one
 * writes what is done to its objects into a shared log and counts those still living, the headless
 * one serves tests that only look at ids and names. A test adds resources, takes the log, which
 * empties it, and compares the lines, so an earlier step's lines must be taken before the next is
 * checked. Lists that logged objects are cleared before the living count is expected to be zero.
 */
#include "kernel/documents/resource_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "kernel/atoms/atom.h"
#include "kernel/settings/preferences.h"
#include "tests/kernel/services/recording_factory.h"

namespace kq {
namespace {

using testing::TFactoryLog;
using Lines = std::vector<std::string>;

class ResourceListsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the log and the reporter must stand before the
    // factories that are given them.
    TFactoryLog log;
    TUnavailableReporter reporter;
    testing::TLoggingFactory factory{reporter, log};
    THeadlessAnimClassFactory headless{reporter};
    // Hands over the lines and leaves the log empty, so the next call shows only what happened
    // since this one.
    Lines Take() { return std::exchange(log.Lines, {}); }
    // Tests that change the preferences leave the process's as they found them.
    void TearDown() override { gPreferences = savedPreferences_; }

private:
    // Copied while the fixture is built, which is before the test body can change anything; gtest
    // builds a new fixture for each test.
    TPreferences savedPreferences_ = gPreferences;
};

TEST_F(ResourceListsTest, FileTypesMatchWholeExtensionsIgnoringCase) {
    // Only the text after the last dot of the file name counts, and it must match in full: "x.pn"
    // is not a png, a dot in a folder name is no extension, and "a.png.txt" is a txt. 0 means no
    // row.
    const std::pair<std::string, int> rows2D[] = {
        {"X.JPG", 3},  {"a.bmp", 1},     {"a.dib", 1},     {"plan.wmf", 2}, {"plan.EMF", 2}, {"a.dxf", 4},
        {"a.tiff", 8}, {"a.tif", 8},     {"a.pcd", 15},    {"a.png", 11},   {"x.p", 0},      {"x.pn", 0},
        {"noext", 0},  {"dir.png/x", 0}, {"a.png.txt", 0}, {"a.", 0},       {"a.jpeg", 3},   {"a.ico", 12},
    };
    for (const auto& [file, row] : rows2D)
        EXPECT_EQ(Find2DFileType(file), row) << file;
    // The 3D look-up answers -1, not 0, when no row fits.
    const std::pair<std::string, int> rows3D[] = {
        {"a.wrl", 1}, {"a.3DS", 2}, {"a.dxf", 3}, {"a.obj", -1}, {"a", -1}, {"a.3d", -1},
    };
    for (const auto& [file, row] : rows3D)
        EXPECT_EQ(Find3DFileType(file), row) << file;
    // Rows are numbered from 1 while the tables are indexed from 0: ".pcd" is row 15 of 15, and
    // index 3 is row 4, the dxf drawing.
    EXPECT_EQ(k2DFileTypes.size(), 15u);
    EXPECT_STREQ(k2DFileTypes[6].ShortName, "Portable Map Graphic");
    EXPECT_EQ(k2DFileTypes[3].IsVector, 1);
    EXPECT_TRUE(SameVector3f(k3DFileTypes[0].DefaultTransformation.Scale, {1, 1, -1}));
}

// A folder of the test's own, removed at its end.
struct TTestFolder {
    TTestFolder() {
        // mkdtemp writes the unique name over the X characters in place, so the pattern has to be
        // a string of its own that can be changed.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "kq_models_XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~TTestFolder() {
        std::error_code error;
        // The overload with an error code does not report a file system failure by throwing, which
        // from a destructor would end the program.
        std::filesystem::remove_all(Path, error);
    }
    std::string Write(const std::string& name, const std::string& bytes, bool gzip) const {
        const std::string path = (Path / name).string();
        if (!gzip) {
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before a caller can open the path.
            std::ofstream(path, std::ios::binary) << bytes;
            return path;
        }
        gzFile file = gzopen(path.c_str(), "wb");
        gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
        // Closing writes out what zlib still holds; until then the compressed file is incomplete.
        gzclose(file);
        return path;
    }
    std::filesystem::path Path;
};

// A model file is known by its first bytes (VRML text, also compressed with gzip, or a 3DS main
// chunk), whatever its name; a file that shows neither, or cannot be read, by its extension.
TEST_F(ResourceListsTest, ModelFilesAreKnownByTheirFirstBytes) {
    TTestFolder folder;
    const std::string vrml = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Gzip;
        int Row;
    };
    // The 3DS bytes are given with their length because they contain zeros, at which a plain
    // literal would be cut off. "named.3ds" holds VRML text and so is row 1, not 2. "notes.gz"
    // unpacks to text that is no model, and its own extension is in no row, so it gives -1.
    const TCase cases[] = {
        {"box.wrl.gz", vrml, true, 1},
        {"box.wrz", vrml, true, 1},
        {"box.wrl", vrml, true, 1},
        {"old.model", "#VRML V1.0 ascii\nCube { }\n", false, 1},
        {"rock.bin", std::string("MM\x20\0\0\0", 6), false, 2},
        {"named.3ds", vrml, false, 1},
        {"notes.gz", "just text\n", true, -1},
        {"packed.3ds", std::string("MM\x20\0\0\0", 6), true, 2}, // a compressed 3DS file goes by its name
        {"plan.dxf", "  0\nSECTION\n", false, 3},
    };
    for (const TCase& c : cases) EXPECT_EQ(Find3DFileType(folder.Write(c.Name, c.Bytes, c.Gzip)), c.Row) << c.Name;
    // With no file to read, the extension alone decides: ".wrl" is row 1, and ".gz" says nothing
    // about the contents.
    EXPECT_EQ(Find3DFileType((folder.Path / "missing.wrl").string()), 1);
    EXPECT_EQ(Find3DFileType((folder.Path / "missing.gz").string()), -1);
    EXPECT_EQ(Model3DExtension(1), ".wrl");
    EXPECT_EQ(Model3DExtension(3), ".dxf");

    // The list makes the model of the row's kind, with the row's standard transformation.
    TModelList models(factory);
    const std::string packed = folder.Write("hall.wrl.gz", vrml, true);
    // No transformation is given, so the one of the row is used. The row comes from the contents,
    // which is why a file ending in ".gz" is logged as a wrl model.
    EXPECT_EQ(models.AddModel(packed, "Hall", std::nullopt), 1);
    EXPECT_EQ(Take(), (Lines{"model.wrl load " + packed + " x-scale 1.000000"}));
    EXPECT_EQ(models.Get(1)->FileType, 1);
    EXPECT_TRUE(SameVector3f(models.Get(1)->Transformation.Scale, {1, 1, -1}));
}

TEST_F(ResourceListsTest, IdsTakeTheLowestFreeEntryAndTheListGrowsBySixteen) {
    TTextureList textures(headless);
    TMaterialList materials(headless, textures);
    EXPECT_EQ(materials.AddMaterial("a", {}), 1);
    EXPECT_EQ(materials.AddMaterial("b", {}), 2);
    // Kept across the deletes and adds below to show that the pointer stays valid.
    const RMaterial* b = materials.Get(2);
    materials.Delete(1);
    EXPECT_EQ(materials.AddMaterial("c", {}), 1);
    // First starts a walk and Next goes on from the place the list remembers, in order of id; 0
    // ends it.
    EXPECT_EQ(materials.First(), 1);
    EXPECT_EQ(materials.Next(), 2);
    EXPECT_EQ(materials.Next(), 0);
    // Fills the list to exactly sixteen entries, so that the seventeenth add has to make it grow.
    for (int i = 3; i <= 16; ++i)
        EXPECT_EQ(materials.AddMaterial("m" + std::to_string(i), {}), i);
    EXPECT_EQ(materials.AddMaterial("seventeenth", {}), 17);
    // A record handed out stays where it is when the list grows.
    EXPECT_EQ(materials.Get(2), b);
    EXPECT_EQ(b->Name, "b");
    EXPECT_EQ(materials.Count(), 17);

    // An id beyond the list is an error, and so is an entry that is already free: 17 can be
    // deleted once, and the second attempt throws.
    EXPECT_THROW(materials.Delete(40), MMException);
    materials.Delete(17);
    try {
        materials.Delete(17);
        FAIL();
    } catch (const MMException& e) {
        EXPECT_STREQ(e.what(), "Invalid resource index.");
    }
    // Clearing also frees the ids, so numbering starts at 1 again.
    materials.Clear();
    EXPECT_EQ(materials.First(), 0);
    EXPECT_EQ(materials.AddMaterial("again", {}), 1);
}

// Icon 1 is the icon every new atom shows; a CAD drawing (a whole plan) takes the lowest free id
// above it, however it is added, and any other picture may still take it.
TEST_F(ResourceListsTest, ADrawingNeverTakesTheIconOfEveryNewAtom) {
    TIconList icons(headless);
    EXPECT_EQ(icons.AddIcon("plan.dxf", "Plan", {}), kDefaultAtomIcon + 1);
    EXPECT_FALSE(icons.Exists(kDefaultAtomIcon));
    // Id 1 is free at this point but is passed over, and 2 is taken by the first drawing, so this
    // one gets 3. The capital extension counts as a drawing too.
    EXPECT_EQ(AddDrawingIcon(icons, "hall.DXF", "Hall", 20, 1), 3);
    EXPECT_EQ(icons.AddIcon("a.bmp", "A", {}), kDefaultAtomIcon);
    // Ids 1 to 3 are in use by now, so the next free one is 4.
    EXPECT_EQ(icons.AddIcon("b.wmf", "B", {}), 4);
    icons.Delete(kDefaultAtomIcon);
    icons.Delete(2);
    // Both 1 and 2 are free again, and the drawing takes 2.
    EXPECT_EQ(icons.AddIcon("yard.dxf", "Yard", {}), 2);
    EXPECT_FALSE(icons.Exists(kDefaultAtomIcon));
}

TEST_F(ResourceListsTest, LookUpsOfNamesAreCaseSensitiveAndUnknownIdsGiveNothing) {
    TTextureList textures(headless);
    TMaterialList materials(headless, textures);
    materials.AddMaterial("Box", {});
    // Differs from "Box" in case only, and so becomes a second material instead of returning the
    // first.
    EXPECT_EQ(materials.AddMaterial("box", {}), 2);
    EXPECT_EQ(materials.IndexOfName("box"), 2);
    EXPECT_EQ(materials.IndexOfName("BOX"), 0);
    EXPECT_EQ(materials.GetName(3), "");
    EXPECT_EQ(materials.GetFileName(1), ""); // materials have no file
    EXPECT_FALSE(materials.Exists(0));
    // Out of range ids give an empty answer here, where Delete would throw; 0 is the id for
    // nothing found.
    EXPECT_EQ(materials.Get(-1), nullptr);
    EXPECT_EQ(materials.IndexOfObject(nullptr), 0);
    EXPECT_EQ(materials.Kind(), ResourceKind::Materials);
}

TEST_F(ResourceListsTest, AddsRefuseFilesOfOtherTypesWithTheirMessages) {
    TIconList icons(factory);
    TTextureList textures(factory);
    TModelList models(factory);
    struct TCase {
        std::function<void()> add;
        std::string message;
    };
    // The cases share the three lists and run in order: the look-up of "P" needs the add just
    // before it, and the second "T1" and "M" must return the id of the first. An empty message
    // means that nothing may be thrown.
    const TCase cases[] = {
        {[&] { icons.AddIcon("notes.txt", "N", {}); }, "Cannot add 2D icon with extension '.txt'."},
        {[&] { icons.AddIcon("x.p", "P", {}); }, "Cannot add 2D icon with extension '.p'."},
        {[&] { textures.AddTexture("a.txt", "T", 0, 0, 255, 255); },
         "Cannot add 2D icon with extension .txt"},
        {[&] { textures.AddTexture("plan.wmf", "W", 0, 0, 255, 255); },
         "Cannot create texture of vector based image with extension .wmf"},
        {[&] { textures.AddTexture("plan.dxf", "D", 0, 0, 255, 255); },
         "Cannot create texture of vector based image with extension .dxf"},
        {[&] { models.AddModel("a.obj", "O", std::nullopt); }, "Cannot add 3D model with extension '.obj'."},
        {[&] { icons.AddIcon("pic.bmp", "P", NewResourceExtraInfo(1)); }, ""},
        // A name in the list is that resource, with no error, whatever file is named.
        {[&] { EXPECT_EQ(icons.AddIcon("other.bmp", "P", {}), icons.IndexOfName("P")); }, ""},
        {[&] { EXPECT_EQ(textures.AddTexture("pic.bmp", "T1", 0, 0, 255, 255), 1); }, ""},
        {[&] { EXPECT_EQ(textures.AddTexture("other.png", "T1", 0, 0, 255, 255), 1); }, ""},
        {[&] { EXPECT_EQ(models.AddModel("a.3ds", "M", std::nullopt), 1); }, ""},
        {[&] { EXPECT_EQ(models.AddModel("b.3ds", "M", std::nullopt), 1); }, ""},
        // A broken file leaves nothing behind.
        {[&] { models.AddModel("broken.3ds", "B", std::nullopt); }, "cannot read broken.3ds"},
        {[&] { textures.AddTexture("broken.png", "B", 0, 0, 255, 255); }, "cannot read broken.png"},
    };
    for (const TCase& c : cases) {
        // Fresh for each case, so a message from an earlier one cannot make a later case pass.
        std::string message;
        try {
            c.add();
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
    // One successful add for each list; the repeated names, the refused types and the broken files
    // have added nothing.
    EXPECT_EQ(icons.Count(), 1);
    EXPECT_EQ(textures.Count(), 1);
    EXPECT_EQ(models.Count(), 1);
    // A vector file makes a 2D icon.
    EXPECT_EQ(icons.AddIcon("plan.wmf", "Plan", {}), 2);
    EXPECT_EQ(icons.Get(2)->VectorFlag, 1);
    icons.Clear();
    textures.Clear();
    models.Clear();
    // Also covers the objects made for the broken files, which would still be counted if a failed
    // add kept them.
    EXPECT_EQ(log.Living, 0);
}

TEST_F(ResourceListsTest, IconsLoadWithTheirExtraInformationOrTheTypesDefault) {
    gPreferences.DefMagFilter = 7;
    gPreferences.DefMinFilter = 8;
    gPreferences.MaxMemUsagePerMetafile = 2;
    TIconList icons(factory);
    TSpriteInfo keyed;
    // Setting1 overrides the magnifying preference of 7, while 255 in Setting2 leaves the
    // minifying one, 8, in force; the first two log lines show 1 and 8.
    keyed.Setting1 = 1;
    keyed.Setting2 = 255;
    keyed.Mode = 1;
    keyed.Value = 255; // pure red in the script form
    // The zero height and zero unit height mean the default and produce no log line.
    TVectorInfo sized{640, 0, 1.5f, 0, 1};
    icons.AddIcon("a.png", "A", keyed);
    icons.AddIcon("b.bmp", "B", {});
    icons.AddIcon("c.emf", "C", sized);
    // Filters and the memory limit are set before loading, the vector's sizes after it. The limit
    // of 2 is passed on as 2 * 1024 = 2048. The key 255 arrives as 255 * 65536 = 16711680, its red
    // and blue bytes having changed places.
    EXPECT_EQ(Take(), (Lines{"sprite.png mag 1", "sprite.png min 8", "sprite.png load a.png key 16711680",
                             "sprite.bmp mag 7", "sprite.bmp min 8", "sprite.bmp load b.bmp key 16777215",
                             "vector.emf max 2048", "vector.emf load c.emf", "vector.emf pixel width 640",
                             "vector.emf unit width 1.500000", "vector.emf invert 1"}));
    // The icon keeps what it was given: no extra information stays none.
    EXPECT_EQ(ResourceExtraInfoKind(icons.Get(2)->ExtraInfo), 0);
    EXPECT_EQ(icons.Get(1)->Preview.Width, 1);
    EXPECT_EQ(icons.IndexOfObject(icons.Get(3)->VectorImage), 3);

    TSpriteInfo bad;
    // A mode of 3 is refused, and the failed icon takes up no entry.
    bad.Mode = 3;
    EXPECT_THROW(icons.AddIcon("d.png", "D", bad), MMException);
    EXPECT_EQ(icons.Count(), 3);
}

TEST_F(ResourceListsTest, MaterialsAreSetUpInOrderAndLocked) {
    TTextureList textures(factory);
    TMaterialList materials(factory, textures);
    const std::int32_t wood = textures.AddTexture("wood.bmp", "Wood", 0, 0, 3, 255);
    EXPECT_EQ(textures.Get(wood)->Width, 128);
    EXPECT_EQ(textures.Get(wood)->Height, 64);
    // Drops the lines of the texture, so that the next check sees the material's alone.
    Take();
    TMaterialSettings settings;
    settings.Diffuse = {1, 0, 0};
    settings.TextureId = wood;
    settings.TwoSided = true;
    settings.Smooth = false;
    EXPECT_EQ(materials.AddMaterial("Red", settings), 1);
    // The order is part of the check: colours first, then shading and culling, and the texture
    // last.
    EXPECT_EQ(Take(),
              (Lines{"material diffuse 1.000000", "material emission 0.000000", "material ambient 0.000000",
                     "material specular 0.000000", "material shininess 0.000000",
                     "material transparency 0.000000", "material flat", "material solid 1",
                     "material culling 1", "material cull faces 0", "material cull back 1",
                     "material texture"}));
    EXPECT_EQ(materials.Get(1)->Material->LockCount, 1);
    // The same name returns the material unchanged.
    EXPECT_EQ(materials.AddMaterial("Red", {}), 1);
    EXPECT_EQ(materials.Get(1)->Settings.TextureId, wood);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ResourceListsTest, ModelsTakeTheStandardTransformationOfTheirFileType) {
    TModelList models(factory);
    models.AddModel("a.wrl", "A", std::nullopt);
    TModelTransformation doubled;
    doubled.Scale = {2, 2, 2};
    // A given transformation replaces the standard one of the file type, hence the x-scale of 2.
    models.AddModel("b.3ds", "B", doubled);
    EXPECT_EQ(Take(),
              (Lines{"model.wrl load a.wrl x-scale 1.000000", "model.3ds load b.3ds x-scale 2.000000"}));
    EXPECT_TRUE(SameVector3f(models.Get(1)->Transformation.Rotation, {-90, 0, 0}));
    EXPECT_EQ(models.Get(2)->FileType, 2);

    const Vector3f centre = GetModelCentre(*models.Get(1)->Model);
    EXPECT_TRUE(SameVector3f(centre, {2, 3, 4}));
    // At 90 degrees the tangent of half the angle is 1, so a half height of 3 needs a distance of
    // 3. Adding the half depth of 2 gives 5, a margin of a fifth makes it 6, and the camera ends
    // at y = 3 - 6 = -3. Only Y leaves the centre.
    const Vector3f camera = FitCameraToModel(*models.Get(1)->Model, 90, 1, 1);
    EXPECT_FLOAT_EQ(camera.X, 2);
    // The height (3 away at 90 degrees) fits at the near face, half the depth (2) before the centre.
    EXPECT_FLOAT_EQ(camera.Y, 3 - 1.2f * (3 + 2));
    EXPECT_FLOAT_EQ(camera.Z, 4);
}

TEST_F(ResourceListsTest, TheStandardTransformationTranslatesScalesThenRotates) {
    TModelTransformation t;
    t.Translation = {10, 0, 0};
    t.Scale = {2, 1, 1};
    t.Rotation = {0, 0, 90};
    // The numbers tell the orders apart: were the scale applied to the point before the turn, (1,
    // 0, 0) would become (2, 0, 0) and then (0, 2, 0), and y would be 2.
    const Matrix4f m = BuildStandardTransformation(t);
    // The point (1, 0, 0) turns to (0, 1, 0), is scaled to (0, 1, 0) and moved to (10, 1, 0).
    const float x = m.M[0][0] + m.M[3][0];
    // A point is a row multiplied from the left, so (1, 0, 0) picks the first row, and the fourth
    // adds the translation.
    const float y = m.M[0][1] + m.M[3][1];
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 1, 1e-5);
    EXPECT_TRUE(SameStandardTransformation(t, t));
    EXPECT_FALSE(SameStandardTransformation(t, TModelTransformation{}));
}

TEST_F(ResourceListsTest, ObjectsMadeAlreadyAreKeptWithoutLoadingTheFile) {
    TIconList icons(factory);
    TTextureList textures(factory);
    TMaterialList materials(factory, textures);
    TModelList models(factory);
    auto* sprite = factory.CreateSprite("png");
    auto* texture = factory.CreateTexture("png");
    auto* material = factory.CreateMaterial();
    auto* model = factory.CreateModel3D("3ds");
    icons.AddIcon("edited.png", "Edited", {}, sprite);
    textures.AddTexture("edited.png", "Edited", 0, 0, 255, 255, texture);
    materials.AddMaterial("Edited", {}, material);
    models.AddModel("edited.3ds", "Edited", std::nullopt, model);
    // A material that comes ready made is locked when added, like one the list makes itself.
    EXPECT_TRUE(material->Locked);
    EXPECT_EQ(icons.IndexOfObject(sprite), 1);
    EXPECT_EQ(textures.IndexOfObject(texture), 1);
    EXPECT_EQ(models.IndexOfObject(model), 1);
    for (TAnimObject* object : std::initializer_list<TAnimObject*>{sprite, texture, material, model})
        object->Release(); // the lists hold references of their own
    // The test has given up its own references, so these four live only through the lists.
    EXPECT_EQ(log.Living, 4);
    icons.Clear();
    textures.Clear();
    materials.Clear();
    models.Clear();
    EXPECT_EQ(log.Living, 0);
}

TEST_F(ResourceListsTest, AnIconMakesItsTextureOnce) {
    gPreferences.DefMagFilter3D = 2;
    TIconList icons(headless);
    TTextureList textures(headless);
    icons.AddIcon("crate.png", "Crate", {});
    EXPECT_EQ(GetIconTexture(icons, textures, 1), 1);
    // The second call finds the texture made by the first, which the count of one confirms.
    EXPECT_EQ(GetIconTexture(icons, textures, 1), 1);
    EXPECT_EQ(textures.Count(), 1);
    EXPECT_EQ(textures.Get(1)->MagFilter, 2);
    // There is no icon 5, so there is no texture to make and the answer is 0.
    EXPECT_EQ(GetIconTexture(icons, textures, 5), 0);
}

TEST(ResourcePreviews, TheLongerSideBecomesAHundredAndTheAspectStays) {
    // The shorter side is cut down to a whole number: 100 * 100 / 333 gives 30. For 1 x 1000 it
    // comes to 0, so a preview can have an empty side. Pictures within a hundred, such as 40 x 7,
    // are not enlarged.
    const std::pair<TPreviewSize, TPreviewSize> cases[] = {
        {{300, 150}, {100, 50}},  {{150, 300}, {50, 100}}, {{333, 100}, {100, 30}},  {{101, 100}, {100, 99}},
        {{100, 100}, {100, 100}}, {{40, 7}, {40, 7}},      {{500, 500}, {100, 100}}, {{1, 1000}, {0, 100}},
    };
    for (const auto& [picture, preview] : cases) {
        const TPreviewSize size = PreviewSize(picture.Width, picture.Height);
        EXPECT_EQ(std::make_pair(size.Width, size.Height), std::make_pair(preview.Width, preview.Height))
            << picture.Width << " x " << picture.Height;
    }
}

TEST(ResourceIds, SlotsAreTakenReleasedAndPacked) {
    RResourceIDs ids{3, 0};
    // A slot holding 0 is free. The first add fills slot 1, the second finds none free and appends
    // slot 2; the same id may stand in several slots, one for each reference.
    EXPECT_EQ(AddResourceRef(ids, 4), 1);
    EXPECT_EQ(AddResourceRef(ids, 4), 2);
    EXPECT_EQ(ids, (RResourceIDs{3, 4, 4}));
    EXPECT_TRUE(ResourceIdsContain(ids, 4));
    EXPECT_FALSE(ResourceIdsContain(ids, 5));
    RResourceIDs two{1, 2};
    EXPECT_FALSE(ReleaseResourceRef(two, 3));
    EXPECT_FALSE(ReleaseResourceRef(two, 0));
    // Releasing writes 0 into the slot and keeps the others in place, so the same id cannot be
    // released a second time.
    EXPECT_TRUE(ReleaseResourceRef(two, 2));
    EXPECT_FALSE(ReleaseResourceRef(two, 2));
    // Takes a position instead of an id: slot 0 holds 1 and is freed, while position -1 is
    // refused.
    EXPECT_TRUE(ReleaseResourceRefAt(two, 0));
    EXPECT_FALSE(ReleaseResourceRefAt(two, -1));
    EXPECT_EQ(two, (RResourceIDs{0, 0}));
    RResourceIDs holes{0, 5, 0, 7};
    // Packing removes the free slots and keeps the order of the rest, so the positions of later
    // ids change: 7 moves from slot 3 to slot 1.
    PackResourceIds(holes);
    EXPECT_EQ(holes, (RResourceIDs{5, 7}));
}

} // namespace
} // namespace kq
