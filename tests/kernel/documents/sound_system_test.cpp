/*
 * Tests a sound list together with the sound system beneath it, using a silent library whose
 * samples can be inspected. The fixture writes two short wave files to a sandbox folder and
 * collects trace lines, so a test can tell a failure that is only thrown from one that is also
 * traced. Each test creates the system first and hands it to the list; sounds are added through
 * the list and then looked up by id in the system. Samples are counted outside the system, so the
 * tests compare counts with a starting value.
 */
#include "kernel/documents/sound_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/services/trace.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/kernel/files/wave_builder.h"

namespace kq {
namespace {

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed; a later trace would otherwise write into a dead object.
        SetTraceSink([this](const std::string& text, bool isError) { lines.emplace_back(text, isError); });
        testing::WriteWaveFile(folder.PathOf("bell.wav"), 50);
        // The upper-case extension is deliberate test data: the check for ".wav" must ignore case.
        testing::WriteWaveFile(folder.PathOf("horn.WAV"), 30);
    }
    void TearDown() override { SetTraceSink(nullptr); }

    std::string Path(const std::string& name) const { return folder.PathOf(name); }

    TFileSandbox folder{"kq_sound_"};
    // Trace text with its error flag, in order of arrival.
    std::vector<std::pair<std::string, bool>> lines;
};

// An id is taken from a counter, not from a position or a gap. After ids 1 to 3, deleting 1 and
// adding the same file again gives 4.
TEST_F(SoundSystemTest, SoundIdsCountUpAndAreNeverReused) {
    std::unique_ptr<TLibrarySoundSystem> system =
        std::make_unique<TLibrarySoundSystem>(SilentSoundLibrary(), 0);
    TSoundList sounds(system);
    const std::size_t before = SilentSampleCount();
    EXPECT_EQ(sounds.AddSound(Path("bell.wav"), "Bell", false), 1);
    EXPECT_EQ(sounds.AddSound(Path("bell.wav"), "Bell", false), 1);  // same file, same name
    EXPECT_EQ(sounds.AddSound(Path("bell.wav"), "Chime", false), 2); // loaded again under a second name
    EXPECT_EQ(sounds.AddSound(Path("horn.WAV"), "Horn", false), 3);
    // Four calls to AddSound but three samples: the second call matched both file and name and
    // returned the existing id.
    EXPECT_EQ(SilentSampleCount(), before + 3);
    sounds.Delete(1);
    EXPECT_EQ(sounds.AddSound(Path("bell.wav"), "Bell", false), 4);
    EXPECT_TRUE(sounds.Exists(2));
    EXPECT_FALSE(sounds.Exists(1));
    EXPECT_EQ(sounds.GetName(3), "Horn");
    EXPECT_EQ(sounds.GetFileName(3), Path("horn.WAV"));
    // The result is an id, not a position: the list now holds ids 2, 3 and 4, so "Horn" is at
    // position 1, yet 3 comes back. The comparison is case-sensitive, and -1 means not found.
    EXPECT_EQ(sounds.IndexOfName("Horn"), 3);
    EXPECT_EQ(sounds.IndexOfName("horn"), -1);
    // First restarts the walk and Next continues it, so the order of these calls matters. Ids
    // begin at 1, which leaves 0 free to mark the end.
    EXPECT_EQ(sounds.First(), 2);
    EXPECT_EQ(sounds.Next(), 3);
    EXPECT_EQ(sounds.Next(), 4);
    EXPECT_EQ(sounds.Next(), 0);
    // This one does give a zero-based position: id 3 is second among 2, 3 and 4.
    EXPECT_EQ(sounds.IndexOfObject(system->FindSoundById(3)), 1);
    try {
        sounds.Delete(1);
        FAIL();
    } catch (const MMException& e) {
        EXPECT_STREQ(e.what(), "Cannot delete sound 1");
    }
    sounds.Clear();
    EXPECT_EQ(sounds.Count(), 0);
    EXPECT_EQ(SilentSampleCount(), before);
    EXPECT_TRUE(lines.empty());
}

TEST_F(SoundSystemTest, AChangedSoundReloadsOnlyForANewFileAndKeepsItsSampleOnFailure) {
    std::unique_ptr<TLibrarySoundSystem> system =
        std::make_unique<TLibrarySoundSystem>(SilentSoundLibrary(), 0);
    TSoundList sounds(system);
    const std::int32_t id = sounds.AddSound(Path("bell.wav"), "Bell", false);
    // The pointer is used again after each change below, so ChangeSound has to update this object
    // in place and not replace it.
    const auto* sound = static_cast<const TLoadedSound*>(system->FindSoundById(id));
    const TSoundHandle first = sound->Sample();
    sounds.ChangeSound(id, Path("bell.wav"), "Chime");
    EXPECT_EQ(sound->Sample(), first); // same file: only the name changes
    EXPECT_EQ(sounds.GetName(id), "Chime");

    sounds.ChangeSound(id, Path("horn.WAV"), "Horn");
    EXPECT_EQ(sounds.GetFileName(id), Path("horn.WAV"));
    EXPECT_EQ(sound->Wave.Frames, 30);

    // The temporary stream closes at the end of the statement, so the four bytes are on disk
    // before the file is loaded.
    std::ofstream(Path("broken.wav")) << "RIFF";
    EXPECT_THROW(sounds.ChangeSound(id, Path("broken.wav"), "Broken"), MMException);
    EXPECT_EQ(sounds.GetName(id), "Horn");
    EXPECT_EQ(sounds.GetFileName(id), Path("horn.WAV"));
    EXPECT_EQ(sound->Wave.Frames, 30);
    // A handle of 0 would mean that the sound had lost its sample through the failed change.
    EXPECT_NE(sound->Sample(), 0u);
    EXPECT_THROW(sounds.ChangeSound(id + 1, Path("bell.wav"), "None"), MMException);
    sounds.Modify(id)->Name = "Renamed";
    EXPECT_EQ(sounds.GetName(id), "Renamed");
    // An unknown id gives a null pointer here, whereas ChangeSound throws for it.
    EXPECT_EQ(sounds.Modify(id + 1), nullptr);
}

// Adding a sound and changing a sound's file take the same files: PCM waves named ".wav". A wave
// under another name is refused by both, and a changed sound keeps its file and sample.
TEST_F(SoundSystemTest, FilesThatAreNoPcmWavesDoNotLoad) {
    std::unique_ptr<TLibrarySoundSystem> system =
        std::make_unique<TLibrarySoundSystem>(SilentSoundLibrary(), 0);
    TSoundList sounds(system);
    std::ofstream(Path("noise.wav")) << "not a wave";
    testing::WriteWaveFile(Path("bell.wave"));
    testing::WriteWaveFile(Path("mono.raw"));
    // The four names fail for different reasons: bad content under a good name, good waves under
    // two wrong extensions, and a file that was not written. The message is the same for all four.
    for (const char* name : {"noise.wav", "bell.wave", "mono.raw", "missing.wav"}) {
        try {
            sounds.AddSound(Path(name), "S", false);
            FAIL() << name;
        } catch (const MMException& e) {
            EXPECT_EQ(e.what(), "Cannot load sound " + Path(name));
        }
    }
    EXPECT_EQ(sounds.Count(), 0);
    const std::int32_t id = sounds.AddSound(Path("bell.wav"), "Bell", false);
    const auto* sound = static_cast<const TLoadedSound*>(system->FindSoundById(id));
    for (const char* name : {"noise.wav", "bell.wave", "mono.raw", "missing.wav"}) {
        try {
            sounds.ChangeSound(id, Path(name), "Changed");
            FAIL() << name;
        } catch (const MMException& e) {
            EXPECT_EQ(e.what(), "Cannot load sound " + Path(name));
        }
        EXPECT_EQ(sounds.GetFileName(id), Path("bell.wav")) << name;
        EXPECT_EQ(sounds.GetName(id), "Bell") << name;
        EXPECT_NE(sound->Sample(), 0u) << name;
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(SoundSystemTest, PanVolumeAndFrequencyReachTheLibraryScaled) {
    std::unique_ptr<TLibrarySoundSystem> system =
        std::make_unique<TLibrarySoundSystem>(SilentSoundLibrary(), 0);
    TSoundList sounds(system);
    const std::size_t before = SilentSampleCount();
    sounds.AddSound(Path("bell.wav"), "Bell", false);
    ASSERT_EQ(SilentSampleCount(), before + 1);
    auto* bell = static_cast<TLoadedSound*>(system->FindSoundById(1));
    ASSERT_NE(SilentSample(bell->Sample()), nullptr);
    // A reference into the library's own record, so later calls on the sound show up in it. It
    // must not be used after Clear, which releases the sample.
    const TSilentSample& sample = *SilentSample(bell->Sample());
    // 50 frames of two bytes each.
    EXPECT_EQ(sample.Data.size(), 100u);
    EXPECT_EQ(sample.SampleRate, 22050);
    struct TCase {
        float pan, volume, frequency;
        std::int32_t sentPan, sentVolume, sentHertz;
    };
    const TCase cases[] = {
        {0.5f, 1, 1, 0, 0, 22050},
        {0, 0.5f, 2, -5000, -5000, 44100},
        {1, 0, 10, 5000, -10000, 100000},
        {-2, 2, 0.001f, -10000, 10000, 100},
        {0.75f, 0.25f, 0.5f, 2500, -7500, 11025},
    };
    for (const TCase& c : cases) {
        bell->SetPan(c.pan);
        bell->SetVolume(c.volume);
        bell->SetFrequency(c.frequency);
        EXPECT_EQ(std::make_tuple(sample.Pan, sample.Volume, sample.Frequency),
                  std::make_tuple(c.sentPan, c.sentVolume, c.sentHertz))
            << c.pan << " " << c.volume << " " << c.frequency;
    }
    bell->Play(true);
    EXPECT_TRUE(sample.Playing);
    EXPECT_EQ(sample.Flag, 1);
    system->SetEnabled(true);
    EXPECT_TRUE(system->Enabled());
    system->SetEnabled(false); // stops every sound
    EXPECT_FALSE(sample.Playing);
    sounds.Clear();
}

TEST_F(SoundSystemTest, ALibraryWithoutAnOperationLeavesSoundUnavailable) {
    TSoundLibrary incomplete = SilentSoundLibrary();
    // One missing operation is enough to make the whole library count as unusable.
    incomplete.SetGlobalSettings = nullptr;
    std::unique_ptr<TLibrarySoundSystem> system = std::make_unique<TLibrarySoundSystem>(incomplete, 0);
    EXPECT_FALSE(system->IsAvailable());
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, bool>>{
                         {"Incorrect sound.dll, sound will be unavailable", false}}));
    TSoundList sounds(system);
    // An unavailable system makes AddSound fail in two ways: the exception for the caller and a
    // trace line flagged as an error. The line from construction was not flagged.
    EXPECT_THROW(sounds.AddSound(Path("bell.wav"), "Bell", false), MMException);
    EXPECT_EQ(lines.back(),
              std::make_pair(
                  "Could not load sound '" + Path("bell.wav") + "' because no sounds are available", true));
    EXPECT_EQ(WaveFormatName(0), "Microsoft Wave");
}

} // namespace
} // namespace kq
