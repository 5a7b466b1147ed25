#pragma once
// The sound library over OpenAL Soft: the ten operations of TSoundLibrary on the default output
// device, one OpenAL buffer and source per sample.

#include "kernel/documents/sound_system.h"

namespace kq {

const TSoundLibrary& OpenALSoundLibrary();

// The library for the program: OpenAL, whose device opens when the first sample is loaded; without
// a device the samples play silently and the trace says so once.
const TSoundLibrary& DeviceSoundLibrary();

} // namespace kq
