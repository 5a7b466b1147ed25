#pragma once
// The sound library over OpenAL Soft: the ten operations of TSoundLibrary on the default output
// device, one OpenAL buffer and source per sample.

#include "kernel/documents/sound_system.h"

namespace kq {

const TSoundLibrary& OpenALSoundLibrary();

// The OpenAL library when an output device opens, else the silent one (servers, test machines).
const TSoundLibrary& DeviceSoundLibrary();

} // namespace kq
