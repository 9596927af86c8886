#pragma once
// What sound_output.cpp asks of the system for one sound, on the output's player thread: one
// implementation per system (sound_output_posix.cpp, sound_output_win32.cpp).

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sound_output.h"

// Plays `wav` (its samples as `format` says; `length` long) and returns once it has been heard,
// once `stop` says so, or at `deadline` (a device that takes it no further: Device_Stuck). A
// call into the system that does not return is the caller's to outlast, not this one's.
Sound_Trouble Play_On_System(const std::vector<uint8_t>& wav, const Wav_Format& format,
                             std::chrono::steady_clock::duration length,
                             std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop);
