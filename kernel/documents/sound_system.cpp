/*
 * Loads wave files as samples into a sound library, called through a table of functions, and
 * controls them by sample handle. TLibrarySoundSystem owns the loaded sounds and its own copy of
 * the table; each TLoadedSound holds one handle and reaches the library through its system, so it
 * must not outlive it. TSoundList offers the sounds by id and copes with having no system. Until
 * InstallSoundLibrary is called, the installed library is a silent one that plays nothing and just
 * records what it is told.
 */
#include "kernel/documents/sound_system.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "kernel/documents/resource_lists.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

// --- The silent library ---

std::map<TSoundHandle, TSilentSample>& SilentSamples() {
    // One map serves every system that uses the silent library, so SilentSampleCount counts the
    // samples of all of them together.
    static std::map<TSoundHandle, TSilentSample> samples;
    return samples;
}

TSilentSample* SilentFind(TSoundHandle sample) {
    auto found = SilentSamples().find(sample);
    return found == SilentSamples().end() ? nullptr : &found->second;
}

// The entries are matched to the fields of TSoundLibrary by position, so their order must follow
// that type. Calls with an unknown handle do nothing.
const TSoundLibrary kSilentLibrary = {
    [](TWindowHandle, TSoundTraceCallback) -> TSoundHandle { return 1; },
    // Each sound system releases its own samples; others may still hold theirs.
    [] {},
    [](std::int32_t size, const void* data, std::int32_t channels, std::int32_t bits,
       std::int32_t rate) -> TSoundHandle {
        // Counting up before use makes the first handle 1; TLoadedSound reads 0 as no sample.
        // Released handles are not given out again.
        static TSoundHandle next = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        TSilentSample sample{std::vector<std::uint8_t>(bytes, bytes + size), channels, bits, rate};
        SilentSamples().emplace(++next, std::move(sample));
        return next;
    },
    [](TSoundHandle sample, std::int32_t flag) {
        if (TSilentSample* s = SilentFind(sample)) {
            s->Playing = true;
            s->Flag = flag;
        }
    },
    [](TSoundHandle sample) {
        if (TSilentSample* s = SilentFind(sample)) s->Playing = false;
    },
    [](TSoundHandle sample) { SilentSamples().erase(sample); },
    [](TSoundHandle sample, std::int32_t pan) {
        if (TSilentSample* s = SilentFind(sample)) s->Pan = pan;
    },
    [](TSoundHandle sample, std::int32_t volume) {
        if (TSilentSample* s = SilentFind(sample)) s->Volume = volume;
    },
    [](TSoundHandle sample, std::int32_t hertz) {
        if (TSilentSample* s = SilentFind(sample)) s->Frequency = hertz;
    },
    [](std::int32_t, std::int32_t) {},
};

TSoundLibrary& Installed() {
    static TSoundLibrary library = kSilentLibrary;
    return library;
}

// A table with even one entry missing is refused as a whole, so the calls on a loaded sample need
// not test their entries.
bool Complete(const TSoundLibrary& l) {
    return l.CreateSoundManager && l.DestroySoundManager && l.LoadSample && l.PlaySample && l.StopSample &&
           l.ReleaseSample && l.SetSamplePan && l.SetSampleVolume && l.SetSampleFrequency &&
           l.SetGlobalSettings;
}

void SoundTraceCallback(const char* text, std::int32_t isError) {
    AddTraceLine(text != nullptr ? text : "", isError != 0);
}

// Nearest integer, halves to even.
std::int32_t RoundEven(double value) {
    // nearbyint follows the current rounding mode, so this relies on the default one: 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<std::int32_t>(std::nearbyint(value));
}

} // namespace

void InstallSoundLibrary(const TSoundLibrary& library) {
    Installed() = library;
}
const TSoundLibrary& InstalledSoundLibrary() {
    return Installed();
}
const TSoundLibrary& SilentSoundLibrary() {
    return kSilentLibrary;
}
const TSilentSample* SilentSample(TSoundHandle sample) {
    return SilentFind(sample);
}
std::size_t SilentSampleCount() {
    return SilentSamples().size();
}

std::string WaveFormatName(std::uint8_t fileKind) {
    return fileKind == 0 ? "Microsoft Wave" : "";
}

// --- TLoadedSound ---

TLoadedSound::TLoadedSound(TLibrarySoundSystem& system, std::string fileName) : System_(system) {
    Record.FileName = std::move(fileName);
}

TLoadedSound::~TLoadedSound() {
    ReleaseSample();
}

// Clearing the handle makes a second call harmless, which lets both LoadWave and the destructor
// release.
void TLoadedSound::ReleaseSample() {
    if (Sample_ != 0 && System_.Library().ReleaseSample) System_.Library().ReleaseSample(Sample_);
    Sample_ = 0;
}

// The old sample goes first, so after a failed load the handle is 0 and playing, stopping and the
// settings reach no sample. ChangeSound has to load the previous file again for this reason.
bool TLoadedSound::LoadWave() {
    ReleaseSample();
    const std::vector<std::uint8_t> bytes = ReadWaveFile(Record.FileName);
    Wave = ReadWaveInfo(bytes);
    if (!Wave.Valid) return false;
    const std::size_t size = WaveSampleBytes(Wave);
    // LoadSample takes a signed 32-bit size, and the samples must lie within the bytes read: an
    // offset of 44 with 1000 sample bytes needs a file of at least 1044.
    if (size > static_cast<std::size_t>(INT32_MAX) || Wave.DataOffset + size > bytes.size()) return false;
    // The bytes are freed when this method returns, so the library must copy the samples during
    // the call, as the silent one does.
    Sample_ = System_.Library().LoadSample(static_cast<std::int32_t>(size), bytes.data() + Wave.DataOffset,
                                           Wave.Channels, Wave.BitsPerSample, Wave.SampleRate);
    return Sample_ != 0;
}

void TLoadedSound::Play(bool loop) {
    if (Sample_ != 0) System_.Library().PlaySample(Sample_, (loop ? 1 : 0) & 0x7F);
}

void TLoadedSound::Stop() {
    if (Sample_ != 0) System_.Library().StopSample(Sample_);
}

void TLoadedSound::SetPan(float pan) {
    // A pan of 0.5 is the centre and gives 0; 0 gives -5000, 0.75 gives 2500 and 1 gives 5000. The
    // clamp matters only below -0.5 or above 1.5.
    const std::int32_t value = std::clamp(RoundEven((static_cast<double>(pan) - 0.5) * 10000), -10000, 10000);
    if (Sample_ != 0) System_.Library().SetSamplePan(Sample_, value);
}

void TLoadedSound::SetVolume(float volume) {
    // Full volume, 1, gives 0; 0.5 gives -5000 and 0 gives -10000.
    const std::int32_t value = RoundEven((1 - static_cast<double>(volume)) * -10000);
    if (Sample_ != 0) System_.Library().SetSampleVolume(Sample_, value);
}

void TLoadedSound::SetFrequency(float factor) {
    // The factor scales the file's own sample rate: 22050 at factor 2 gives 44100, while 44100 at
    // factor 3 would be 132300 and is held to 100000.
    const double hertz = std::clamp(Wave.SampleRate * static_cast<double>(factor), 100.0, 100000.0);
    if (Sample_ != 0) System_.Library().SetSampleFrequency(Sample_, RoundEven(hertz));
}

// --- TLibrarySoundSystem ---

TLibrarySoundSystem::TLibrarySoundSystem(const TSoundLibrary& library, TWindowHandle window) {
    // An incomplete library is neither copied nor started. A complete one is copied, so installing
    // another library later does not affect this system.
    if (!Complete(library)) {
        AddTraceLine("Incorrect sound.dll, sound will be unavailable", false);
        return;
    }
    Library_ = library;
    Manager_ = Library_.CreateSoundManager(window, SoundTraceCallback);
}

// The order matters: each sound's destructor still releases its sample through the library, so the
// sounds are stopped and cleared before the manager is destroyed.
TLibrarySoundSystem::~TLibrarySoundSystem() {
    SetEnabled(false);
    const bool bound = Manager_ != 0;
    Manager_ = 0;
    Sounds_.clear();
    if (bound) Library_.DestroySoundManager();
}

// Switching off stops the sounds but keeps them loaded; switching on again does not resume them.
void TLibrarySoundSystem::SetEnabled(bool on) {
    Enabled_ = on;
    if (!on)
        for (const auto& sound : Sounds_)
            sound->Stop();
}

TSound* TLibrarySoundSystem::FindSoundById(std::int32_t id) {
    for (const auto& sound : Sounds_)
        if (sound->Id() == id) return sound.get();
    return nullptr;
}

// Names compare exactly, case included, and the first loaded of several equal names wins. The flag
// has no effect.
TSound* TLibrarySoundSystem::FindSoundByName(const std::string& name, bool) {
    for (const auto& sound : Sounds_)
        if (sound->Record.Name == name) return sound.get();
    return nullptr;
}

TLoadedSound* TLibrarySoundSystem::FindSoundByFileName(const std::string& fileName) {
    for (const auto& sound : Sounds_)
        if (sound->Record.FileName == fileName) return sound.get();
    return nullptr;
}

// The id is taken only once the wave has loaded, so a failed load uses none up. The list holds
// pointers to the sounds, so the returned address stays good as the list grows, until the sound is
// deleted or the list cleared.
TLoadedSound* TLibrarySoundSystem::LoadSound(const std::string& fileName) {
    if (!IsAvailable()) {
        AddTraceLine("Could not load sound '" + fileName + "' because no sounds are available", true);
        return nullptr;
    }
    if (!GetWaveInfo(fileName).Valid) return nullptr;
    auto sound = std::make_unique<TLoadedSound>(*this, fileName);
    if (!sound->LoadWave()) return nullptr;
    sound->Id_ = NextId_++;
    Sounds_.push_back(std::move(sound));
    return Sounds_.back().get();
}

void TLibrarySoundSystem::DeleteSound(TLoadedSound* sound) {
    // Erasing the entry destroys the sound and so releases its sample; a pointer that is not in
    // the list removes nothing.
    std::erase_if(Sounds_, [sound](const auto& s) { return s.get() == sound; });
}

void TLibrarySoundSystem::ClearSounds() {
    Sounds_.clear();
}

// --- TSoundList ---

TLoadedSound* TSoundList::Find(std::int32_t id) const {
    // The downcast holds because the system's list contains only TLoadedSound objects.
    return System_ ? static_cast<TLoadedSound*>(System_->FindSoundById(id)) : nullptr;
}

void TSoundList::Delete(std::int32_t id) {
    TLoadedSound* sound = Find(id);
    // An unknown id throws before the sound list or any reference has changed.
    if (sound == nullptr) throw MMException("Cannot delete sound " + std::to_string(id));
    System_->DeleteSound(sound);
    ForgetResourceReferences(ResourceKind::Sounds, id);
}

void TSoundList::Clear() {
    if (System_) System_->ClearSounds();
    Position_ = -1;
}

std::int32_t TSoundList::First() {
    Position_ = -1;
    return Next();
}

// Steps by list position and returns 0 past the end. Do not delete during a walk: with ids 5, 6
// and 7, deleting 5 after First returned it makes Next return 7.
std::int32_t TSoundList::Next() {
    ++Position_;
    if (!System_ || static_cast<std::size_t>(Position_) >= System_->Sounds().size()) return 0;
    return System_->Sounds()[static_cast<std::size_t>(Position_)]->Id();
}

const RSound* TSoundList::Get(std::int32_t id) const {
    const TLoadedSound* sound = Find(id);
    return sound != nullptr ? &sound->Record : nullptr;
}

// Writing a new FileName through this pointer does not load that file; ChangeSound does.
RSound* TSoundList::Modify(std::int32_t id) {
    TLoadedSound* sound = Find(id);
    return sound != nullptr ? &sound->Record : nullptr;
}

std::string TSoundList::GetName(std::int32_t id) const {
    const RSound* sound = Get(id);
    return sound != nullptr ? sound->Name : "";
}

std::string TSoundList::GetFileName(std::int32_t id) const {
    const RSound* sound = Get(id);
    return sound != nullptr ? sound->FileName : "";
}

// Returns the sound's id, whereas IndexOfObject returns a position in the list.
std::int32_t TSoundList::IndexOfName(const std::string& name) const {
    if (!System_) return -1;
    const TSound* sound = System_->FindSoundByName(name, true);
    return sound != nullptr ? sound->Id() : -1;
}

std::int32_t TSoundList::IndexOfObject(const void* object) const {
    if (!System_) return -1;
    const auto& sounds = System_->Sounds();
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i].get() == object) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TSoundList::Count() const {
    return System_ ? static_cast<std::int32_t>(System_->Sounds().size()) : 0;
}

std::int32_t TSoundList::AddSound(const std::string& fileName, const std::string& name, bool) {
    if (System_) {
        // Adding the same file under the same name again returns the existing id; under a new name
        // the file is loaded as a further sound.
        if (const TLoadedSound* same = System_->FindSoundByFileName(fileName);
            same && same->Record.Name == name)
            return same->Id();
    }
    TLoadedSound* sound = nullptr;
    if (System_)
        sound = System_->LoadSound(fileName);
    else
        AddTraceLine("Could not load sound '" + fileName + "' because no sounds are available", true);
    if (sound == nullptr) throw MMException("Cannot load sound " + fileName);
    sound->Record.Name = name;
    return sound->Id();
}

void TSoundList::ChangeSound(std::int32_t id, const std::string& fileName, const std::string& name) {
    TLoadedSound* sound = Find(id);
    if (sound == nullptr) throw MMException("Invalid resource index.");
    // A change of name alone leaves the sample untouched. A new file is checked before LoadWave
    // drops the old sample, and if loading still fails, the old file name is restored and that
    // file loaded again. The id stays the same throughout.
    if (fileName != sound->Record.FileName) {
        // The new file is taken as adding takes one: a PCM wave named ".wav".
        if (!GetWaveInfo(fileName).Valid) throw MMException("Cannot load sound " + fileName);
        const std::string previous = sound->Record.FileName;
        sound->Record.FileName = fileName;
        if (!sound->LoadWave()) {
            sound->Record.FileName = previous;
            sound->LoadWave();
            throw MMException("Cannot load sound " + fileName);
        }
    }
    // Reached only when the file was accepted, so a failed change keeps the old name as well.
    sound->Record.Name = name;
}

} // namespace kq
