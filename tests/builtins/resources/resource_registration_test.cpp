/*
 * Registers icons, textures, materials, 3D models and sounds through scripts, then checks the id
 * that comes back, the errors reported and the entry left in the lists. Scripts within a test
 * share those lists, so an expected id depends on the calls before it: a new name takes a free id,
 * a held name gives its old one, and a refused call gives 0. Taking the errors also empties them,
 * so a message counts for one step alone. Drawings and sounds need special views, which their
 * tests install. The longest test saves an atom with its resources and runs the file again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "kernel/documents/resource_lists.h"
#include "kernel/models/model_file.h"
#include "tests/builtins/resource_fixture.h"
#include "tests/kernel/services/recording_factory.h"

namespace kq {
namespace {

using Errors = std::vector<std::string>;

class ResourceRegistrationTest : public ResourceTest {
protected:
    // The pointer from the list is used unchecked, so the id must belong to a registered icon.
    const R2DIcon& Icon(std::int32_t id) { return *Views().Icons2D().Get(id); }
};

TEST_F(ResourceRegistrationTest, IconsAreAddedFromExistingFilesOnce) {
    // File gives a path ready to stand in a script, while PathOf gives the bare path; that is why
    // the scripts below put brackets only round the latter.
    const std::string pic = File("pic.bmp");
    // This file does exist, so its refusal further down is due to its type and not to a missing
    // file.
    File("notes.txt");
    const std::string missing = PathOf("missing.bmp");
    struct TCase {
        std::string script;
        long double id;
        Errors errors;
    };
    // The second row reuses the name Pic and gets id 1 back; the entry keeps pic.bmp, as checked
    // below. The failed Gone uses up no id, so Expr becomes 2.
    const TCase cases[] = {
        {"RegisterIcon(" + pic + ", [Pic])", 1, {}},
        {"RegisterIcon(" + File("other.bmp") + ", [Pic])", 1, {}},
        {"RegisterIcon([" + missing + "], [Gone])", 0, {"File " + missing + " does not exist."}},
        // A file given as script is run until it names the file.
        {"RegisterIcon([Concat([" + PathOf("") + "], [pic.bmp])], [Expr])", 2, {}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Value(c.script), c.id) << c.script;
        EXPECT_EQ(TakeErrors(), c.errors) << c.script;
    }
    // A file of no picture format is refused by the icon list, and the refusal reported.
    EXPECT_EQ(Value("RegisterIcon(" + Q("notes.txt") + ", [Notes])"), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(Views().Icons2D().Count(), 2);
    EXPECT_EQ(Icon(1).FileName, PathOf("pic.bmp"));
    EXPECT_EQ(Icon(2).Name, "Expr");
    EXPECT_EQ(Icon(2).FileName, PathOf("pic.bmp"));
    // Withdrawing every icon starts the numbering again.
    EXPECT_EQ(Value("UnregisterIcons"), 0);
    EXPECT_EQ(Views().Icons2D().Count(), 0);
    EXPECT_EQ(Value("RegisterIcon(" + pic + ", [Again])"), 1);
}

TEST_F(ResourceRegistrationTest, IconsKeepTheirExtraInformation) {
    const std::string pic = File("pic.bmp");
    // The first number after the name picks the kind of extra information: 1 for a sprite, 2 for a
    // vector picture. An unknown kind such as 9 still registers the icon, only without extra
    // information.
    EXPECT_EQ(Value("RegisterIcon(" + pic + ", [Counted], 1, 1, 7, 3, 4)"), 1);
    EXPECT_EQ(Value("RegisterIcon(" + pic + ", [Masked], 1, 2, [mask.bmp])"), 2);
    EXPECT_EQ(Value("RegisterIcon(" + pic + ", [Vector], 2, 5, 6, 1.5, 2.5, 1)"), 3);
    EXPECT_EQ(Value("RegisterIcon(" + pic + ", [Plain], 9, 1, 2)"), 4);
    EXPECT_EQ(TakeErrors(), Errors{});

    // For Counted the numbers 1, 7, 3, 4 after the kind become mode, value and the two settings.
    // If the variant held another type, std::get would throw and the test would fail.
    const auto& counted = std::get<TSpriteInfo>(Icon(1).ExtraInfo);
    EXPECT_EQ(
        std::make_tuple(counted.Mode, counted.Value, counted.Setting1, counted.Setting2, counted.FileName),
        std::make_tuple(1, 7, 3, 4, std::string()));
    // Mode 2 takes a file name where mode 1 takes a value. What the script leaves out gets a
    // default: value 0 and both settings 255.
    const auto& masked = std::get<TSpriteInfo>(Icon(2).ExtraInfo);
    EXPECT_EQ(std::make_tuple(masked.Mode, masked.Value, masked.Setting1, masked.Setting2, masked.FileName),
              std::make_tuple(2, 0, 255, 255, std::string("mask.bmp")));
    const auto& vector = std::get<TVectorInfo>(Icon(3).ExtraInfo);
    EXPECT_EQ(std::make_tuple(vector.I1, vector.I2, vector.F1, vector.F2, vector.Flag),
              std::make_tuple(5, 6, 1.5f, 2.5f, 1));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Icon(4).ExtraInfo));
}

// Headless views whose icon list makes vector pictures of 4 by 2 units (400 by 200 pixels).
class VectorIconViews : public HeadlessViewServices {
public:
    // Scripts register icons through Views(), so overriding this one list is enough to lead them
    // to the vector pictures.
    T2DIcons& Icons2D() override { return Icons_; }

private:
    // The order of these members matters. The factory is built from the reporter and the log, and
    // the icon list from the factory, so each must be declared after what it uses; destruction
    // then runs the other way round.
    testing::TFactoryLog log_;
    TUnavailableReporter reporter_;
    testing::TLoggingFactory factory_{reporter_, log_};
    TIconList Icons_{factory_};
};

TEST_F(ResourceRegistrationTest, DrawingIconsAreScaledToTheirSize) {
    InstallViewServices(std::make_unique<VectorIconViews>());
    const std::string plan = File("plan.dxf");
    const std::string missing = PathOf("missing.dxf");
    // A drawing never takes icon 1, the icon of every new atom.
    EXPECT_EQ(Value("RegisterDxfIcon([Plan], " + plan + ", 10)"), 2);
    // The last argument ends up as the flag of the vector information; Plan leaves it out and gets
    // 0.
    EXPECT_EQ(Value("RegisterDxfIcon([Inverted], " + plan + ", 3, 0, 1)"), 3);
    // The held name gives its id, and the new size 99 is not applied: the check below still finds
    // 10 by 5.
    EXPECT_EQ(Value("RegisterDxfIcon([Plan], " + plan + ", 99)"), 2);
    EXPECT_EQ(Value("RegisterDxfIcon([Gone], [" + missing + "], 5)"), 0);
    EXPECT_EQ(TakeErrors(), Errors{"File " + missing + " does not exist."});
    // The larger side takes the size, the other keeps the ratio; the icon keeps the new sizes.
    struct TCase {
        std::int32_t id;
        float width, height;
        std::uint8_t flag;
    };
    // The picture is 4 by 2 units. Size 10 makes it 10 wide and 10 * 2 / 4 = 5 high; size 3 gives
    // 3 by 1.5. The two integers keep the pixel size of 400 by 200, whatever size is asked for.
    for (const TCase& c : {TCase{2, 10, 5, 0}, TCase{3, 3, 1.5f, 1}}) {
        const IVectorImage& picture = *Icon(c.id).VectorImage;
        EXPECT_EQ(std::make_tuple(picture.UnitWidth, picture.UnitHeight), std::make_tuple(c.width, c.height));
        const auto& info = std::get<TVectorInfo>(Icon(c.id).ExtraInfo);
        EXPECT_EQ(std::make_tuple(info.I1, info.I2, info.F1, info.F2, info.Flag),
                  std::make_tuple(400, 200, c.width, c.height, c.flag));
    }
}

TEST_F(ResourceRegistrationTest, DrawingIconsWithoutViewsKeepAZeroBlock) {
    // No picture is made here, so there is nothing to measure and the sizes stay 0, yet the flag
    // from the script is stored. The id is 2 even in an empty list, because icon 1 is left free
    // for drawings.
    EXPECT_EQ(Value("RegisterDxfIcon([Plan], " + File("plan.dxf") + ", 10, 0, 1)"), 2);
    const auto& info = std::get<TVectorInfo>(Icon(2).ExtraInfo);
    EXPECT_EQ(std::make_tuple(info.I1, info.I2, info.F1, info.F2, info.Flag), std::make_tuple(0, 0, 0.0f, 0.0f, 1));
}

TEST_F(ResourceRegistrationTest, TexturesMaterialsAndModelsAreRegisteredByName) {
    // Model files must exist to be registered, so they are made first. The textures below only
    // name paths under /t, since registering them does not open the file.
    const std::string craneFile = Model3dsFile("crane.3ds"), truckFile = File("truck.wrl"), hallFile = File("hall.dxf");
    struct TCase {
        std::string script;
        long double id;
        int errors;
    };
    // The file type is checked before the name is looked up: other.wmf fails with an error
    // although Wood is held, while other.bmp under the same name gives 1. Models behave alike,
    // with other.obj refused under the held name Crane. Refused rows use up no id, so Truck and
    // Hall follow Crane as 2 and 3.
    const TCase cases[] = {
        {"RegisterTexture([/t/wood.bmp], [Wood], 64, 32, 1, 0)", 1, 0},
        {"RegisterTexture([/t/grass.png], [Grass])", 2, 0},
        {"RegisterTexture([/t/wood.bmp], [Wood])", 1, 0},
        {"RegisterTexture([/t/other.bmp], [Wood])", 1, 0}, // a held name gives its id; the file is not read
        {"RegisterTexture([/t/other.wmf], [Wood])", 0, 1},
        {"RegisterTexture([/t/plan.wmf], [Plan])", 0, 1},
        {"RegisterTexture([/t/data.txt], [Data])", 0, 1},
        {"RegisterMaterial([Steel], 255, 0, 0, 0, 0.5, 0.2, 0, 1)", 1, 0},
        {"RegisterMaterial([Glass], 255, 0, 0, 0, 0.5, 0.2, 1, 0, 0, 2)", 2, 0},
        {"RegisterMaterial([Steel], 0, 0, 0, 0, 0, 0, 0, 0)", 1, 0},
        {"RegisterModel3D(" + craneFile + ", [Crane])", 1, 0},
        {"RegisterModel3D(" + truckFile + ", [Truck], 1)", 2, 0},
        {"RegisterModel3D(" + hallFile + ", [Hall], 1, 2, 3, 4, 5, 6, 7, 8, 9)", 3, 0},
        {"RegisterModel3D([/m/crane.3ds], [Crane], 5)", 1, 0}, // a held name gives its id; the file is not read
        {"RegisterModel3D([/m/other.obj], [Crane])", 0, 1},
        {"RegisterModel3D([/m/other.obj], [Other])", 0, 1},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Value(c.script), c.id) << c.script;
        EXPECT_EQ(TakeErrors().size(), static_cast<std::size_t>(c.errors)) << c.script;
    }
    const RTexture& wood = *Views().Textures().Get(1);
    EXPECT_EQ(std::make_tuple(wood.FileName, wood.Width, wood.Height, wood.MagFilter, wood.MinFilter),
              std::make_tuple(std::string("/t/wood.bmp"), 64, 32, 1, 0));
    // Grass was registered without numbers, which leaves the size at 0 and both filters at 255.
    const RTexture& grass = *Views().Textures().Get(2);
    EXPECT_EQ(std::make_tuple(grass.Width, grass.Height, grass.MagFilter, grass.MinFilter),
              std::make_tuple(0, 0, 255, 255));
    // Sixteen calls leave only the distinct accepted names behind: repeated and refused ones add
    // no entry.
    EXPECT_EQ(Views().Textures().Count(), 2);
    EXPECT_EQ(Views().Materials().Count(), 2);

    const TModelTransformation standard;
    // With no numbers in the script, the model keeps the scale of a default transformation.
    const TModelTransformation& crane = Views().Models3D().Get(1)->Transformation;
    EXPECT_TRUE(SameVector3f(crane.Scale, standard.Scale));
    // A single number already switches to given values: it becomes the x translation, and the rest
    // is neutral instead of standard.
    const TModelTransformation& truck = Views().Models3D().Get(2)->Transformation;
    EXPECT_TRUE(SameVector3f(truck.Translation, {1, 0, 0}));
    EXPECT_TRUE(SameVector3f(truck.Scale, {1, 1, 1}));
    EXPECT_TRUE(SameVector3f(truck.Rotation, {0, 0, 0}));
    // Nine numbers fill translation, scale and rotation in that order, three each.
    const TModelTransformation& hall = Views().Models3D().Get(3)->Transformation;
    EXPECT_TRUE(SameVector3f(hall.Translation, {1, 2, 3}));
    EXPECT_TRUE(SameVector3f(hall.Scale, {4, 5, 6}));
    EXPECT_TRUE(SameVector3f(hall.Rotation, {7, 8, 9}));
    EXPECT_EQ(Views().Models3D().Count(), 3);
}

// Numbers not given take their neutral value: translation and rotation 0, scale 1.
TEST_F(ResourceRegistrationTest, AModelTransformationGivenInPartKeepsTheRestNeutral) {
    const std::string crate = Model3dsFile("crate.3ds");
    struct TCase {
        const char* numbers;
        Vector3f translation, scale, rotation;
    };
    // The numbers fill the nine places from the left, so a fourth number sets only the x scale:
    // 0.5 gives {0.5, 1, 1}. In the last row the zeros are given and therefore kept, so the scale
    // is 0 and not the neutral 1.
    const TCase cases[] = {
        {"0.5", {0.5f, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {"1, 2, 3, 0.5", {1, 2, 3}, {0.5f, 1, 1}, {0, 0, 0}},
        {"1, 2, 3, 4, 5, 6, 90", {1, 2, 3}, {4, 5, 6}, {90, 0, 0}},
        {"0, 0, 0, 0, 0, 0, 0, 0, 0", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    int id = 0;
    for (const TCase& c : cases) {
        // Each case needs a name of its own, since a held name would give back the earlier model
        // and its transformation. The counter also serves as the expected id.
        const std::string name = "C" + std::to_string(++id);
        EXPECT_EQ(Value("RegisterModel3D(" + crate + ", [" + name + "], " + c.numbers + ")"), id) << c.numbers;
        const TModelTransformation& t = Views().Models3D().Get(id)->Transformation;
        EXPECT_TRUE(SameVector3f(t.Translation, c.translation)) << c.numbers;
        EXPECT_TRUE(SameVector3f(t.Scale, c.scale)) << c.numbers;
        EXPECT_TRUE(SameVector3f(t.Rotation, c.rotation)) << c.numbers;
    }
    EXPECT_EQ(TakeErrors(), Errors{});
}

// Without a display no model is read, yet a file that is not there is reported as the readers
// report it with a display, and the model is not registered; what a file holds is read by the
// importers' check (tests/importers_gl).
TEST_F(ResourceRegistrationTest, AModelFileThatCannotBeReadIsReportedWithoutADisplay) {
    const std::string missing = PathOf("missing.3ds");
    // A folder with a model's extension exists but cannot be opened as a file, so testing only
    // whether the path exists would miss it.
    std::filesystem::create_directories(PathOf("folder.wrl"));
    const std::pair<std::string, std::string> cases[] = {
        {"RegisterModel3D([" + missing + "], [Missing])", "Cannot open file \"" + missing + "\"."},
        {"RegisterVRIcon([" + missing + "], [Missing])", "Cannot open file \"" + missing + "\"."},
        {"RegisterModel3D([" + PathOf("folder.wrl") + "], [Folder])", "Cannot open file \"" + PathOf("folder.wrl") + "\"."},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(Value(script), 0) << script;
        const Errors errors = TakeErrors();
        // Stops here unless there is exactly one error, because the next line reads the first
        // element.
        ASSERT_EQ(errors.size(), 1u) << script;
        // The message is searched for inside the error, so other text may stand around it.
        EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0];
    }
    EXPECT_EQ(Views().Models3D().Count(), 0);
}

TEST_F(ResourceRegistrationTest, SoundsLoadOnlyWithASoundSystem) {
    // Without a sound system the call gives 0 quietly; no error is expected.
    EXPECT_EQ(Value("RegisterVRSound([/s/bell.wav], [Bell])"), 0);
    EXPECT_EQ(TakeErrors(), Errors{});

    std::unique_ptr<ViewServices> headless = InstallViewServices(std::make_unique<SoundViews>());
    EXPECT_EQ(Value("RegisterVRSound([" + WaveFile("bell.wav") + "], [Bell])"), 1);
    // The function name is spelled in a different letter case here and still works. With a sound
    // system present, a file that cannot be loaded is reported.
    EXPECT_EQ(Value("RegisterVrSound([/s/horn.mp3], [Horn])"), 0);
    EXPECT_EQ(TakeErrors(), Errors{"Could not load sound: /s/horn.mp3"});
    EXPECT_EQ(Views().Sounds().GetName(1), "Bell");
    InstallViewServices(std::move(headless));
}

// An atom with an icon, a 3D model, materials and textures, saved and run again in an empty model:
// the new atom holds the same resource ids, whether the resources are still registered or the lists
// start empty and the file registers them again.
TEST_F(ResourceRegistrationTest, AnAtomWithResourcesLoadsBackWithTheSameIds) {
    const std::string pic = File("pic.bmp");
    // The order decides the ids used further down: Wood and Base become 1, Grass and Steel become
    // 2 in their lists. The atom is given both ids, so a file that registered them in another
    // order would be noticed.
    const std::string setup[] = {
        "RegisterIcon(" + pic + ", [Pic], 1, 1, 7, 3, 4)",
        "RegisterModel3D(" + Model3dsFile("crane.3ds") + ", [Crane], 1, 2, 3, 4, 5, 6, 7, 8, 9)",
        "RegisterTexture([/t/wood.bmp], [Wood], 64, 32, 1, 0)",
        "RegisterTexture([/t/grass.png], [Grass])",
        "RegisterMaterial([Base], 255, 0, 0, 0, 0.5, 0.2, 0, 0)",
        "RegisterMaterial([Steel], 65280, 0, 0, 0, 0.1, 0, 1, 0, 1, 1)",
        "Set2DBackground(1, 2, 0.5, 2, 1, 10, 20, 300, 200)",
    };
    struct TCase {
        bool binary;
        bool emptyLists;
    };
    for (const TCase c : {TCase{false, false}, TCase{false, true}, TCase{true, false}, TCase{true, true}}) {
        SCOPED_TRACE(std::string(c.binary ? "binary" : "text") + (c.emptyLists ? ", empty lists" : ""));
        // Fresh lists for each of the four rounds; otherwise ids and names from the round before
        // would still be held.
        Views().CreateResourceLists();
        for (const std::string& script : setup)
            Run(script);
        ASSERT_EQ(TakeErrors(), Errors{});
        TAtom* atom = Make(Model, "Shown");
        atom->Icon = 1;
        atom->EditRare().Models3D = {1};
        atom->Materials = {1, 2};
        atom->EditRare().Textures = {1, 2};
        gFile = std::make_unique<TFile>();
        // The binary form saves this one atom, the text form the whole model. The two start and
        // finish the file through different calls, which must not be mixed.
        if (c.binary) {
            gFile->StartFileSave(PathOf("saved"));
            gFile->SaveAtom(atom);
        } else {
            gFile->OpenFile(PathOf("saved"));
            gFile->SaveModel(Model, false);
            gFile->SaveFinish("SaveFinish");
        }
        gFile->CloseFile();
        // A new file object, so that loading starts with no state left from saving.
        gFile = std::make_unique<TFile>();

        // The original must go before loading, so that the first child of the model can only be
        // the atom read from the file. The pointer must not be used after this.
        Sim->DestroyAtom(atom, false);
        // Emptied only after saving. The file then has to register the resources itself, while in
        // the other rounds the names are still held and must give the same ids.
        if (c.emptyLists) Views().CreateResourceLists();
        // Clears the background set by the script above, so that the check below passes only if
        // the file brings it back.
        Views().Globals() = TViewGlobals{};
        SetLastAtom(Model);
        interpreter.ExecuteFile(PathOf("saved"), "");
        EXPECT_EQ(TakeErrors(), Errors{});

        // If nothing was loaded the test stops here, since the lines below read through this
        // pointer.
        const TAtom* loaded = Model->FirstChild;
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Name, "Shown");
        EXPECT_EQ(loaded->Icon, 1);
        EXPECT_EQ(loaded->Rare().Models3D, RResourceIDs{1});
        EXPECT_EQ(Views().Icons2D().GetName(1), "Pic");
        EXPECT_EQ(Views().Models3D().GetName(1), "Crane");
        EXPECT_EQ(loaded->Materials, (RResourceIDs{1, 2}));
        EXPECT_EQ(loaded->Rare().Textures, (RResourceIDs{1, 2}));
        EXPECT_EQ(Views().Materials().GetName(2), "Steel");
        EXPECT_EQ(Views().Textures().GetName(2), "Grass");
        const auto& sprite = std::get<TSpriteInfo>(Icon(1).ExtraInfo);
        EXPECT_EQ(std::make_tuple(sprite.Mode, sprite.Value, sprite.Setting1, sprite.Setting2),
                  std::make_tuple(1, 7, 3, 4));
        EXPECT_TRUE(SameVector3f(Views().Models3D().Get(1)->Transformation.Rotation, {7, 8, 9}));
        EXPECT_EQ(Views().Textures().Get(1)->Width, 64);
        // The background belongs to the model file, which only the text form has.
        if (!c.binary) {
            EXPECT_TRUE(Views().Globals().Background2DVisible);
            EXPECT_EQ(Views().Globals().Background2D.Width, 300);
        }
        // The next round needs an empty model, because it takes the first child as the loaded
        // atom. The first child is read anew each time, as destroying it lets the next one move
        // up.
        while (Model->FirstChild != nullptr)
            Sim->DestroyAtom(Model->FirstChild, false);
    }
}

TEST_F(ResourceRegistrationTest, EveryBuiltInIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    // Checks these ids one by one against the unbuilt list; an id that is found there fails with
    // its number in the message.
    for (const int id : {47, 122, 685, 955, 1214, 1215, 1216, 1220, 1225, 1254, 1255, 1257, 1276})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq
