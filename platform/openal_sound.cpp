#include "platform/openal_sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace kq {

namespace {

struct TALSample {
    ALuint Buffer = 0;
    ALuint Source = 0;
    std::int32_t SampleRate = 0;
};

struct TALState {
    ALCdevice* Device = nullptr;
    ALCcontext* Context = nullptr;
    TSoundTraceCallback Trace = nullptr;
    int Managers = 0; // sound systems using the device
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

void Trace(const std::string& text, bool isError) {
    if (State().Trace != nullptr) State().Trace(text.c_str(), isError ? 1 : 0);
}

ALenum Format(std::int32_t channels, std::int32_t bits) {
    if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : bits == 16 ? AL_FORMAT_MONO16 : 0;
    if (channels == 2) return bits == 8 ? AL_FORMAT_STEREO8 : bits == 16 ? AL_FORMAT_STEREO16 : 0;
    return 0;
}

void Free(TALSample& sample) {
    alSourceStop(sample.Source);
    alDeleteSources(1, &sample.Source);
    alDeleteBuffers(1, &sample.Buffer);
}

TSoundHandle CreateManager(TWindowHandle, TSoundTraceCallback callback) {
    TALState& state = State();
    if (state.Context != nullptr) {
        ++state.Managers;
        return 1;
    }
    state.Trace = callback;
    state.Device = alcOpenDevice(nullptr);
    if (state.Device == nullptr) return 0;
    state.Context = alcCreateContext(state.Device, nullptr);
    if (state.Context == nullptr || alcMakeContextCurrent(state.Context) == ALC_FALSE) {
        if (state.Context != nullptr) alcDestroyContext(state.Context);
        alcCloseDevice(state.Device);
        state = TALState{};
        return 0;
    }
    state.Managers = 1;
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
    return State().NextHandle;
}

void PlaySample(TSoundHandle handle, std::int32_t flag) {
    if (TALSample* sample = Find(handle)) {
        alSourcei(sample->Source, AL_LOOPING, (flag & 1) != 0 ? AL_TRUE : AL_FALSE);
        alSourcePlay(sample->Source);
    }
}

void StopSample(TSoundHandle handle) {
    if (TALSample* sample = Find(handle)) alSourceStop(sample->Source);
}

void ReleaseSample(TSoundHandle handle) {
    if (TALSample* sample = Find(handle)) {
        Free(*sample);
        State().Samples.erase(handle);
    }
}

// Pan -10000 (left) .. 10000 (right).
void SetPan(TSoundHandle handle, std::int32_t pan) {
    if (TALSample* sample = Find(handle)) {
        const float x = static_cast<float>(pan) / 10000.0f;
        alSource3f(sample->Source, AL_POSITION, x, 0, -std::sqrt(std::max(0.0f, 1 - x * x)));
    }
}

// Volume in hundredths of a decibel, 0 full.
void SetVolume(TSoundHandle handle, std::int32_t volume) {
    if (TALSample* sample = Find(handle))
        alSourcef(sample->Source, AL_GAIN,
                  std::pow(10.0f, static_cast<float>(std::min(volume, 0)) / 2000.0f));
}

void SetFrequency(TSoundHandle handle, std::int32_t hertz) {
    if (TALSample* sample = Find(handle); sample != nullptr && sample->SampleRate > 0)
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
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return SilentSoundLibrary();
    alcCloseDevice(device);
    return OpenALSoundLibrary();
}

} // namespace kq
