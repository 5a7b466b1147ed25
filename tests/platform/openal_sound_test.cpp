/*
 * Plays sound through whatever output the machine offers. The first test goes through the sound
 * system and its list, from loading a wave file to deleting the sound; the second calls the OpenAL
 * library directly and is skipped without a device. There the manager has to exist before a sample
 * is loaded, and goes last.
 */
#include "platform/openal_sound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/builtins/file_sandbox.h"
#include "tests/kernel/files/wave_builder.h"

namespace kq {
namespace {

// Whatever the machine has, the library chosen plays a sample from start to release.
TEST(DeviceSoundLibrary, PlaysAWaveFileFromLoadToRelease) {
    const TSoundLibrary& library = DeviceSoundLibrary();
    EXPECT_TRUE(&library == &OpenALSoundLibrary() || &library == &SilentSoundLibrary());
    const TFileSandbox folder("kq_openal_");
    testing::WriteWaveFile(folder.PathOf("tick.wav"), 2205);
    {
        auto system = std::make_unique<TLibrarySoundSystem>(library, 0);
        ASSERT_TRUE(system->IsAvailable());
        // The list is given the pointer without a move: system is still asked for the sound by its
        // id below and, declared first, outlives the list.
        TSoundList sounds(system);
        const std::int32_t id = sounds.AddSound(folder.PathOf("tick.wav"), "Tick", false);
        TSound* tick = system->FindSoundById(id);
        ASSERT_NE(tick, nullptr);
        tick->SetVolume(0.5f);
        tick->SetPan(0.25f);
        tick->SetFrequency(1.5f);
        tick->Play(false);
        tick->Stop();
        sounds.Delete(id);
        EXPECT_EQ(sounds.Count(), 0);
    }
}

// Samples the device cannot play are refused with a trace line, not played wrongly.
TEST(OpenALSoundLibrary, SamplesOfUnplayableFormatsAreRefused) {
    const TSoundLibrary& library = OpenALSoundLibrary();
    std::string traced;
    // A lambda without captures can still use a static variable, so the trace text reaches the
    // local string through this pointer.
    static std::string* sink = nullptr;
    sink = &traced;
    if (library.CreateSoundManager(0, [](const char* text, std::int32_t) { *sink = text; }) == 0)
        GTEST_SKIP() << "no sound device";
    const std::uint8_t data[12] = {};
    // Twelve bytes are whole frames in both formats, two of 3 channels and three of 2, so only the
    // channel count can cause the refusal.
    EXPECT_EQ(library.LoadSample(sizeof data, data, 3, 16, 8000), 0u);
    EXPECT_EQ(traced, "Cannot play samples of 3 channels with 16 bits");
    const TSoundHandle sample = library.LoadSample(sizeof data, data, 2, 16, 8000);
    EXPECT_NE(sample, 0u);
    library.ReleaseSample(sample);
    library.DestroySoundManager();
}

} // namespace
} // namespace kq
