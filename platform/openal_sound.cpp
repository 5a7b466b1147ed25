#include "platform/openal_sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/openal_log.h"

namespace kq {

namespace {

// A sample without a source was loaded while no output device could be opened: it plays silently.
struct TALSample {
    ALuint Buffer = 0;
    ALuint Source = 0;
    std::int32_t SampleRate = 0;
};

// The device opens when the first sample is loaded, not when a sound system is made, so that runs
// that play nothing never touch the audio libraries.
struct TALState {
    ALCdevice* Device = nullptr;
    ALCcontext* Context = nullptr;
    bool DeviceTried = false;
    TSoundTraceCallback Trace = nullptr;
    int Managers = 0; // sound systems using the library
    std::map<TSoundHandle, TALSample> Samples;
    TSoundHandle NextHandle = 0;
};

TALState& State() {
    static TALState state;
    return state;
}

TALSample* Find(TSoundHandle sample) {
    auto found = State().Samples.find(sample);
    return found == State().Samples.end() ? nullptr : &found->second;
}

// A sample that sounds: found and loaded on a device.
TALSample* Playing(TSoundHandle sample) {
    TALSample* found = Find(sample);
    return found != nullptr && found->Source != 0 ? found : nullptr;
}

void Trace(const std::string& text, bool isError) {
    if (State().Trace != nullptr) State().Trace(text.c_str(), isError ? 1 : 0);
}

ALenum Format(std::int32_t channels, std::int32_t bits) {
    if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : bits == 16 ? AL_FORMAT_MONO16 : 0;
    if (channels == 2) return bits == 8 ? AL_FORMAT_STEREO8 : bits == 16 ? AL_FORMAT_STEREO16 : 0;
    return 0;
}

// The sound libraries' own messages go to the message tracer, the program's log, instead of standard
// error: they are the libraries' internals, which the modeller need not see. What the modeller needs
// to know (no device, a sample it cannot play) is one line in the error tracer.
void AlsaMessage(const char*, int, const char*, int, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Trace(std::string("Sound: ") + text, false);
}

// OpenAL Soft's notices, written to the program's own log file, go to the message tracer as well.
void PassOnOpenALNotices() {
    ReadOpenALLog([](const std::string& line) { Trace("Sound: " + line, false); });
}

bool DeviceReady() {
    TALState& state = State();
    if (state.DeviceTried) return state.Context != nullptr;
    state.DeviceTried = true;
    snd_lib_error_set_handler(AlsaMessage);
    StartOpenALWithOwnLog([&state] { state.Device = alcOpenDevice(nullptr); });
    if (state.Device != nullptr) state.Context = alcCreateContext(state.Device, nullptr);
    if (state.Context != nullptr && alcMakeContextCurrent(state.Context) != ALC_FALSE) {
        PassOnOpenALNotices();
        return true;
    }
    if (state.Context != nullptr) alcDestroyContext(state.Context);
    if (state.Device != nullptr) alcCloseDevice(state.Device);
    state.Context = nullptr;
    state.Device = nullptr;
    PassOnOpenALNotices();
    Trace("No sound output device could be opened: sounds play silently", true);
    return false;
}

void Free(TALSample& sample) {
    if (sample.Source == 0) return;
    alSourceStop(sample.Source);
    alDeleteSources(1, &sample.Source);
    alDeleteBuffers(1, &sample.Buffer);
}

TSoundHandle CreateManager(TWindowHandle, TSoundTraceCallback callback) {
    TALState& state = State();
    if (state.Managers++ == 0) state.Trace = callback;
    return 1;
}

// The device closes when the last sound system lets it go.
void DestroyManager() {
    TALState& state = State();
    if (--state.Managers > 0) return;
    for (auto& [handle, sample] : state.Samples)
        Free(sample);
    state.Samples.clear();
    if (state.Context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(state.Context);
    }
    if (state.Device != nullptr) alcCloseDevice(state.Device);
    PassOnOpenALNotices();
    state = TALState{};
}

TSoundHandle LoadSample(std::int32_t size, const void* data, std::int32_t channels, std::int32_t bits,
                        std::int32_t rate) {
    const ALenum format = Format(channels, bits);
    if (format == 0) {
        Trace("Cannot play samples of " + std::to_string(channels) + " channels with " +
                  std::to_string(bits) + " bits",
              true);
        return 0;
    }
    TALSample sample;
    sample.SampleRate = rate;
    if (!DeviceReady()) {
        State().Samples.emplace(++State().NextHandle, sample);
        return State().NextHandle;
    }
    alGetError();
    alGenBuffers(1, &sample.Buffer);
    alBufferData(sample.Buffer, format, data, size, rate);
    alGenSources(1, &sample.Source);
    alSourcei(sample.Source, AL_BUFFER, static_cast<ALint>(sample.Buffer));
    // Pan moves the source along X in front of the listener.
    alSourcei(sample.Source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (alGetError() != AL_NO_ERROR) {
        Free(sample);
        return 0;
    }
    State().Samples.emplace(++State().NextHandle, sample);
    PassOnOpenALNotices();
    return State().NextHandle;
}

void PlaySample(TSoundHandle handle, std::int32_t flag) {
    if (TALSample* sample = Playing(handle)) {
        alSourcei(sample->Source, AL_LOOPING, (flag & 1) != 0 ? AL_TRUE : AL_FALSE);
        alSourcePlay(sample->Source);
        PassOnOpenALNotices();
    }
}

void StopSample(TSoundHandle handle) {
    if (TALSample* sample = Playing(handle)) alSourceStop(sample->Source);
}

void ReleaseSample(TSoundHandle handle) {
    if (TALSample* sample = Find(handle)) {
        Free(*sample);
        State().Samples.erase(handle);
    }
}

// Pan -10000 (left) .. 10000 (right).
void SetPan(TSoundHandle handle, std::int32_t pan) {
    if (TALSample* sample = Playing(handle)) {
        const float x = static_cast<float>(pan) / 10000.0f;
        alSource3f(sample->Source, AL_POSITION, x, 0, -std::sqrt(std::max(0.0f, 1 - x * x)));
    }
}

// Volume in hundredths of a decibel, 0 full.
void SetVolume(TSoundHandle handle, std::int32_t volume) {
    if (TALSample* sample = Playing(handle))
        alSourcef(sample->Source, AL_GAIN,
                  std::pow(10.0f, static_cast<float>(std::min(volume, 0)) / 2000.0f));
}

void SetFrequency(TSoundHandle handle, std::int32_t hertz) {
    if (TALSample* sample = Playing(handle); sample != nullptr && sample->SampleRate > 0)
        alSourcef(sample->Source, AL_PITCH,
                  static_cast<float>(hertz) / static_cast<float>(sample->SampleRate));
}

void SetGlobalSettings(std::int32_t, std::int32_t) {}

const TSoundLibrary kOpenALLibrary = {
    CreateManager, DestroyManager, LoadSample, PlaySample,   StopSample,
    ReleaseSample, SetPan,         SetVolume,  SetFrequency, SetGlobalSettings,
};

} // namespace

const TSoundLibrary& OpenALSoundLibrary() {
    return kOpenALLibrary;
}

const TSoundLibrary& DeviceSoundLibrary() {
    return OpenALSoundLibrary();
}

} // namespace kq
