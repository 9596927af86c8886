// Sounds through PlaySound from memory, asynchronously, one at a time on the output's player
// thread: PlaySound plays on a thread of the system's and says nothing of the sound's end, so
// the player waits the sound's length itself, and then stops it, so that the system lets go of
// the memory before the player does. A PlaySound that hangs (an audio service that does not
// answer) holds only the player, which keeps the sound.
#include "platform/sound_system.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <thread>

namespace
{
// What a sound may take beyond its length before it is stopped: the system begins it late.
constexpr std::chrono::milliseconds Tail{150};
constexpr std::chrono::milliseconds Look_Every{20};
} // namespace

Sound_Trouble Play_On_System(const std::vector<uint8_t>& wav, const Wav_Format&,
                             std::chrono::steady_clock::duration length,
                             std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop)
{
    using Clock = std::chrono::steady_clock;
    if (!PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT))
        return Sound_Trouble::No_Device;
    const Clock::time_point heard = std::min(Clock::now() + length + Tail, deadline);
    while (!stop() && Clock::now() < heard)
        std::this_thread::sleep_for(Look_Every);
    PlaySoundW(nullptr, nullptr, 0);
    return Sound_Trouble::None;
}
