// Sounds through ALSA's libasound, opened with dlopen: the program does not depend on it, and a
// system without it (or without a sound device) plays nothing. The few calls used are declared
// here as the library exports them. The device is opened non-blocking, so that a busy one is
// refused at once and a write never waits on the device: the player waits itself, a while at a
// time, up to the sound's deadline. (A plugin may still block inside a call, as the file plugin
// does while the FIFO it writes to has no reader: the output outlasts such a call.)
#include "platform/sound_system.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

struct Pcm; // snd_pcm_t
constexpr int Playback = 0;             // SND_PCM_STREAM_PLAYBACK
constexpr int Non_Blocking = 1;         // SND_PCM_NONBLOCK
constexpr int Signed_16_Little = 2;     // SND_PCM_FORMAT_S16_LE
constexpr int Interleaved = 3;          // SND_PCM_ACCESS_RW_INTERLEAVED
constexpr int State_Draining = 5;       // SND_PCM_STATE_DRAINING
constexpr unsigned Latency_Us = 100000; // what the device may hold: a stop is heard within it
// Samples are written a twentieth of a second at a time, and the player waits for the device as
// long at most before it looks whether to stop or give up.
constexpr int Writes_A_Second = 20;
constexpr int Wait_Ms = 1000 / Writes_A_Second;

using Error_Handler = void (*)(const char*, int, const char*, int, const char*, ...);

struct Alsa
{
    int (*open)(Pcm**, const char*, int, int) = nullptr;
    int (*set_params)(Pcm*, int, int, unsigned, unsigned, int, unsigned) = nullptr;
    long (*writei)(Pcm*, const void*, unsigned long) = nullptr;
    int (*recover)(Pcm*, int, int) = nullptr;
    int (*wait)(Pcm*, int) = nullptr;
    int (*state)(Pcm*) = nullptr;
    int (*drain)(Pcm*) = nullptr;
    int (*drop)(Pcm*) = nullptr;
    int (*close)(Pcm*) = nullptr;
    int (*set_error_handler)(Error_Handler) = nullptr;

    // The library, once per process; null members when it is not there.
    static const Alsa& Loaded()
    {
        static const Alsa alsa = Load();
        return alsa;
    }
    bool Usable() const
    {
        return open && set_params && writei && recover && wait && state && drain && drop && close;
    }

private:
    static void Quiet(const char*, int, const char*, int, const char*, ...) {}

    template <typename Function> static void Find(void* library, const char* name, Function* function)
    {
        *function = reinterpret_cast<Function>(dlsym(library, name));
    }

    static Alsa Load()
    {
        Alsa alsa;
        // Kept open for the process's life: its functions may be in use on any output's thread,
        // a player left behind included.
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return alsa;
        Find(library, "snd_pcm_open", &alsa.open);
        Find(library, "snd_pcm_set_params", &alsa.set_params);
        Find(library, "snd_pcm_writei", &alsa.writei);
        Find(library, "snd_pcm_recover", &alsa.recover);
        Find(library, "snd_pcm_wait", &alsa.wait);
        Find(library, "snd_pcm_state", &alsa.state);
        Find(library, "snd_pcm_drain", &alsa.drain);
        Find(library, "snd_pcm_drop", &alsa.drop);
        Find(library, "snd_pcm_close", &alsa.close);
        Find(library, "snd_lib_error_set_handler", &alsa.set_error_handler);
        // A machine without a sound card would otherwise print the library's complaints on
        // standard error at every sound.
        if (alsa.set_error_handler)
            alsa.set_error_handler(&Quiet);
        return alsa;
    }
};

// The samples written to an open device, and played out; what kept them from it.
Sound_Trouble Write_And_Drain(const Alsa& alsa, Pcm* pcm, const std::vector<uint8_t>& wav, const Wav_Format& format,
                              Clock::time_point deadline, const std::function<bool()>& stop)
{
    const size_t frame_bytes = static_cast<size_t>(format.channels) * 2;
    const size_t frames = format.data_bytes / frame_bytes;
    const size_t step = std::max<size_t>(1, static_cast<size_t>(format.rate / Writes_A_Second));
    const uint8_t* samples = wav.data() + format.data_offset;
    for (size_t done = 0; done < frames;)
    {
        if (stop())
            return Sound_Trouble::None;
        if (Clock::now() >= deadline)
            return Sound_Trouble::Device_Stuck;
        long written = alsa.writei(pcm, samples + done * frame_bytes, std::min(step, frames - done));
        if (written == -EAGAIN)
        {
            // Full: the device takes more as it plays.
            alsa.wait(pcm, Wait_Ms);
            continue;
        }
        if (written < 0)
            written = alsa.recover(pcm, static_cast<int>(written), 1);
        if (written < 0)
            return Sound_Trouble::No_Device;
        done += static_cast<size_t>(written);
    }
    // What the device holds is played out; non-blocking, the drain goes on by itself while its
    // state says so.
    if (alsa.drain(pcm) != -EAGAIN)
        return Sound_Trouble::None;
    while (alsa.state(pcm) == State_Draining)
    {
        if (stop())
            return Sound_Trouble::None;
        if (Clock::now() >= deadline)
            return Sound_Trouble::Device_Stuck;
        std::this_thread::sleep_for(std::chrono::milliseconds(Wait_Ms / 5));
    }
    return Sound_Trouble::None;
}
} // namespace

Sound_Trouble Play_On_System(const std::vector<uint8_t>& wav, const Wav_Format& format, Clock::duration,
                             Clock::time_point deadline, const std::function<bool()>& stop)
{
    const Alsa& alsa = Alsa::Loaded();
    if (!alsa.Usable())
        return Sound_Trouble::No_Library;
    if (format.bits != 16)
        return Sound_Trouble::No_Device;
    Pcm* pcm = nullptr;
    if (alsa.open(&pcm, "default", Playback, Non_Blocking) < 0 || !pcm)
        return Sound_Trouble::No_Device;
    Sound_Trouble trouble = Sound_Trouble::No_Device;
    if (alsa.set_params(pcm, Signed_16_Little, Interleaved, static_cast<unsigned>(format.channels),
                        static_cast<unsigned>(format.rate), 1, Latency_Us) == 0)
        trouble = Write_And_Drain(alsa, pcm, wav, format, deadline, stop);
    // Whatever is left (a stop, a device that took no more) goes at once.
    alsa.drop(pcm);
    alsa.close(pcm);
    return trouble;
}
