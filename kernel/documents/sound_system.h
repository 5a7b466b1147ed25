#pragma once
// The sound system (gSoundSystem) over a sound library: a table of the library's ten operations,
// the loaded sounds with their ids, and the sound resource list (gSounds). The library that plays
// through a device lives outside the core (platform/openal_sound.*); the silent library here
// accepts and keeps samples where no device exists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/files/wave_file.h"
#include "kernel/services/view_services.h"

namespace kq {

using TSoundHandle = std::uintptr_t; // 0 = none
using TSoundTraceCallback = void (*)(const char* text, std::int32_t isError);

// The ten operations of a sound library; a library missing one of them is refused.
struct TSoundLibrary {
    TSoundHandle (*CreateSoundManager)(TWindowHandle window, TSoundTraceCallback callback) = nullptr;
    void (*DestroySoundManager)() = nullptr;
    // Copies Size bytes of PCM samples.
    TSoundHandle (*LoadSample)(std::int32_t size, const void* data, std::int32_t channels,
                               std::int32_t bitsPerSample, std::int32_t sampleRate) = nullptr;
    void (*PlaySample)(TSoundHandle sample, std::int32_t flag) = nullptr; // flag 1 loops
    void (*StopSample)(TSoundHandle sample) = nullptr;
    void (*ReleaseSample)(TSoundHandle sample) = nullptr;
    void (*SetSamplePan)(TSoundHandle sample, std::int32_t pan) = nullptr;       // -10000..10000
    void (*SetSampleVolume)(TSoundHandle sample, std::int32_t volume) = nullptr; // hundredths of dB
    void (*SetSampleFrequency)(TSoundHandle sample, std::int32_t hertz) = nullptr;
    void (*SetGlobalSettings)(std::int32_t setting, std::int32_t value) = nullptr; // never called
};

// The library used by the next InitSoundSystem; the silent one until another is installed.
void InstallSoundLibrary(const TSoundLibrary& library);
const TSoundLibrary& InstalledSoundLibrary();

// What the silent library was last asked, per sample, for tests and for a run without a device.
struct TSilentSample {
    std::vector<std::uint8_t> Data;
    std::int32_t Channels = 0, BitsPerSample = 0, SampleRate = 0;
    bool Playing = false;
    std::int32_t Flag = 0, Pan = 0, Volume = 0, Frequency = 0;
};
const TSoundLibrary& SilentSoundLibrary();
// The samples the silent library holds now; nil for a released or unknown handle.
const TSilentSample* SilentSample(TSoundHandle sample);
std::size_t SilentSampleCount();

class TLibrarySoundSystem;

// One loaded wave file.
class TLoadedSound : public TSound {
public:
    TLoadedSound(TLibrarySoundSystem& system, std::string fileName);
    ~TLoadedSound() override;
    std::int32_t Id() const override { return Id_; }
    void Play(bool loop) override;
    void Stop() override;
    void SetVolume(float volume) override;
    void SetPan(float pan) override;
    void SetFrequency(float factor) override;

    bool LoadWave();
    TSoundHandle Sample() const { return Sample_; }
    RSound Record; // name and file name
    TWaveInfo Wave;
    std::uint8_t FileKind = 0; // 0 wave

private:
    friend class TLibrarySoundSystem;
    void ReleaseSample();
    TLibrarySoundSystem& System_;
    std::int32_t Id_ = 0;
    TSoundHandle Sample_ = 0;
};

class TLibrarySoundSystem : public TSoundSystem {
public:
    // Binds Library and creates its manager; reports a library that lacks an operation.
    TLibrarySoundSystem(const TSoundLibrary& library, TWindowHandle window);
    ~TLibrarySoundSystem() override;

    bool IsAvailable() const override { return Manager_ != 0; }
    bool Enabled() const override { return Enabled_; }
    void SetEnabled(bool on) override;
    TSound* FindSoundById(std::int32_t id) override;
    TSound* FindSoundByName(const std::string& name, bool exact) override;
    TLoadedSound* FindSoundByFileName(const std::string& fileName);

    // The new sound with the next id, nil when sound is unavailable or the file does not load.
    TLoadedSound* LoadSound(const std::string& fileName);
    void DeleteSound(TLoadedSound* sound);
    void ClearSounds();
    const std::vector<std::unique_ptr<TLoadedSound>>& Sounds() const { return Sounds_; }
    const TSoundLibrary& Library() const { return Library_; }

private:
    TSoundLibrary Library_{};
    TSoundHandle Manager_ = 0;
    std::int32_t NextId_ = 1;
    bool Enabled_ = false;
    std::vector<std::unique_ptr<TLoadedSound>> Sounds_;
};

// "Microsoft Wave" for kind 0.
std::string WaveFormatName(std::uint8_t fileKind);

// gSounds: the sounds of the sound system, by the ids the system gives (never reused).
class TSoundList : public TSounds {
public:
    // System is the slot that holds the sound system, which may be made after the list.
    explicit TSoundList(const std::unique_ptr<TLibrarySoundSystem>& system) : System_(system) {}
    ResourceKind Kind() const override { return ResourceKind::Sounds; }
    // Raises MMException "Cannot delete sound %i".
    void Delete(std::int32_t id) override;
    void Clear() override;
    std::int32_t First() override;
    std::int32_t Next() override;
    bool Exists(std::int32_t id) const override { return Find(id) != nullptr; }
    const RSound* Get(std::int32_t id) const override;
    RSound* Modify(std::int32_t id) override;
    std::string GetName(std::int32_t id) const override;
    std::string GetFileName(std::int32_t id) const override;
    std::int32_t IndexOfName(const std::string& name) const override; // -1 when none
    std::int32_t IndexOfObject(const void* object) const override;    // 0-based position, -1 when none
    std::int32_t Count() const override;
    // Raises MMException "Cannot load sound %s".
    std::int32_t AddSound(const std::string& fileName, const std::string& name, bool flag) override;
    // Raises MMException "Cannot load sound %s" for a new file that AddSound would refuse; the sound
    // keeps its file then.
    void ChangeSound(std::int32_t id, const std::string& fileName, const std::string& name) override;

private:
    TLoadedSound* Find(std::int32_t id) const;
    const std::unique_ptr<TLibrarySoundSystem>& System_;
    std::int32_t Position_ = -1;
};

} // namespace kq
