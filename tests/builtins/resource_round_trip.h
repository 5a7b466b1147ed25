#pragma once
// A model that registers one resource of every kind, gives them to its atoms, is saved, and is run
// again into empty resource lists: its atoms name the same resources by the same ids. The program
// runs it with whatever picture reader and sound library are installed when the test starts.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel/documents/sound_system.h"
#include "kernel/atoms/atom.h"
#include "kernel/models/model_file.h"
#include "tests/builtins/resource_fixture.h"

namespace kq {

// A 24-bit bitmap file of Width x Height pixels of one colour (blue, green, red bytes).
inline void WriteBitmapFile(const std::string& path, int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> bytes{'B', 'M'};
    const auto put = [&bytes](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(static_cast<std::uint32_t>(54 + rowBytes * height), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<std::uint32_t>(rowBytes * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4); // colours used
    put(0, 4); // important colours
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {0, 128, 255});
        bytes.resize(bytes.size() + static_cast<std::size_t>(rowBytes - width * 3));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ResourceRoundTripTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        InstallViewServices(std::make_unique<SoundViews>());
        WriteBitmapFile(PathOf("crate.bmp"), 200, 50);
        WriteBitmapFile(PathOf("wood.bmp"), 64, 64);
        WaveFile("bell.wav");
        Model3dsFile("box.3ds");
    }

    // Registers, assigns, saves in the text or binary form, empties the lists and runs the file.
    void SaveAndReload(bool binary) {
        const std::string setup[] = {
            "RegisterIcon(" + Q("crate.bmp") + ", [Crate])",
            "RegisterTexture(" + Q("wood.bmp") + ", [Wood])",
            "RegisterMaterial([Oak], 255, 0, 0, 0, 0.5, 0, 0, 0, 1, 1)",
            // No 3D importer reads the box (an empty model): the list keeps its entry without a drawing object.
            "RegisterModel3D(" + Q("box.3ds") + ", [Box])",
            "RegisterVRSound(" + Q("bell.wav") + ", [Bell])",
        };
        for (const std::string& script : setup)
            EXPECT_EQ(Value(script), 1) << script;
        ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
        TAtom* crate = Make(Model, "Crate");
        crate->Icon = 1;
        crate->Materials = {1};
        crate->EditRare().Textures = {1};
        crate->EditRare().Models3D = {1};
        crate->EditRare().Sounds = {1};
        gFile = std::make_unique<TFile>();
        if (binary) {
            gFile->StartFileSave(PathOf("saved"));
            gFile->SaveAtom(crate);
        } else {
            gFile->OpenFile(PathOf("saved"));
            gFile->SaveModel(Model, false);
            gFile->SaveFinish("SaveFinish");
        }
        gFile->CloseFile();
        gFile = std::make_unique<TFile>();
        Sim->DestroyAtom(crate, false);

        Views().DoneSoundSystem();
        Views().CreateResourceLists();
        Views().InitSoundSystem(0);
        SetLastAtom(Model);
        interpreter.ExecuteFile(PathOf("saved"), "");
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    }

    void ExpectSameResources() {
        const TAtom* crate = Model->FirstChild;
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->Icon, 1);
        EXPECT_EQ(crate->Materials, RResourceIDs{1});
        EXPECT_EQ(crate->Rare().Textures, RResourceIDs{1});
        EXPECT_EQ(crate->Rare().Models3D, RResourceIDs{1});
        EXPECT_EQ(crate->Rare().Sounds, RResourceIDs{1});
        ViewServices& views = Views();
        EXPECT_EQ(views.Icons2D().GetFileName(1), PathOf("crate.bmp"));
        EXPECT_EQ(views.Textures().GetName(1), "Wood");
        EXPECT_EQ(views.Materials().GetName(1), "Oak");
        EXPECT_EQ(views.Materials().Get(1)->Settings.TextureId, 1);
        EXPECT_EQ(views.Models3D().GetFileName(1), PathOf("box.3ds"));
        EXPECT_EQ(views.Sounds().GetName(1), "Bell");
        EXPECT_EQ(views.Sounds().GetFileName(1), PathOf("bell.wav"));
        EXPECT_EQ(static_cast<TLoadedSound*>(views.SoundSystem()->FindSoundById(1))->Wave.Frames, 100);
        while (Model->FirstChild != nullptr)
            Sim->DestroyAtom(Model->FirstChild, false);
    }
};

} // namespace kq
