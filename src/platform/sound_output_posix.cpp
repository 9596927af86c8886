// Sounds through ALSA's libasound, opened with dlopen: the program does not depend on it, and a
// system without it (or without a sound device) plays nothing. The few calls used are declared
// here as the library exports them.
#include "platform/sound_output.h"

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
struct Pcm; // snd_pcm_t
constexpr int Playback = 0;            // SND_PCM_STREAM_PLAYBACK
constexpr int Signed_16_Little = 2;    // SND_PCM_FORMAT_S16_LE
constexpr int Interleaved = 3;         // SND_PCM_ACCESS_RW_INTERLEAVED
constexpr unsigned Latency_Us = 100000; // what the device may hold: a stop is heard within it
// Samples are written a twentieth of a second at a time: a stop waits no longer than that.
constexpr int Writes_A_Second = 20;
// Sounds waiting to play at most: a burst of modules ending at once is heard as a few, not as
// a queue that goes on long after.
constexpr size_t Most_Waiting = 4;

using Error_Handler = void (*)(const char*, int, const char*, int, const char*, ...);

struct Alsa
{
    int (*open)(Pcm**, const char*, int, int) = nullptr;
    int (*set_params)(Pcm*, int, int, unsigned, unsigned, int, unsigned) = nullptr;
    long (*writei)(Pcm*, const void*, unsigned long) = nullptr;
    int (*recover)(Pcm*, int, int) = nullptr;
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
    bool Usable() const { return open && set_params && writei && recover && drain && drop && close; }

private:
    static void Quiet(const char*, int, const char*, int, const char*, ...) {}

    template <typename Function> static void Find(void* library, const char* name, Function* function)
    {
        *function = reinterpret_cast<Function>(dlsym(library, name));
    }

    static Alsa Load()
    {
        Alsa alsa;
        // Kept open for the process's life: its functions may be in use on any Sound_Output's thread.
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return alsa;
        Find(library, "snd_pcm_open", &alsa.open);
        Find(library, "snd_pcm_set_params", &alsa.set_params);
        Find(library, "snd_pcm_writei", &alsa.writei);
        Find(library, "snd_pcm_recover", &alsa.recover);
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
} // namespace

struct Sound_Output::System
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<const std::vector<uint8_t>*> waiting;
    bool stopping = false;
    std::thread player;

    // The player's thread: one sound after another until the output goes.
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                return;
            const std::vector<uint8_t>* wav = waiting.front();
            waiting.pop_front();
            lock.unlock();
            Play_Now(*wav);
            lock.lock();
        }
    }

    bool Stopping()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void Play_Now(const std::vector<uint8_t>& wav)
    {
        const Alsa& alsa = Alsa::Loaded();
        Wav_Format format;
        if (!alsa.Usable() || !Read_Wav_Format(wav, &format) || format.bits != 16)
            return;
        Pcm* pcm = nullptr;
        if (alsa.open(&pcm, "default", Playback, 0) < 0 || !pcm)
            return;
        if (alsa.set_params(pcm, Signed_16_Little, Interleaved, static_cast<unsigned>(format.channels),
                            static_cast<unsigned>(format.rate), 1, Latency_Us) == 0)
        {
            const size_t frame_bytes = static_cast<size_t>(format.channels) * 2;
            const size_t frames = format.data_bytes / frame_bytes;
            const size_t step = std::max<size_t>(1, static_cast<size_t>(format.rate / Writes_A_Second));
            const uint8_t* samples = wav.data() + format.data_offset;
            size_t done = 0;
            bool stopped = false;
            while (done < frames)
            {
                if (Stopping())
                {
                    stopped = true;
                    break;
                }
                const size_t count = std::min(step, frames - done);
                long written = alsa.writei(pcm, samples + done * frame_bytes, count);
                if (written < 0)
                    written = alsa.recover(pcm, static_cast<int>(written), 1);
                if (written < 0)
                    break;
                done += static_cast<size_t>(written);
            }
            if (stopped)
                alsa.drop(pcm);
            else
                alsa.drain(pcm);
        }
        alsa.close(pcm);
    }
};

Sound_Output::Sound_Output() : m_system(std::make_unique<System>()) {}

Sound_Output::~Sound_Output()
{
    {
        std::lock_guard<std::mutex> lock(m_system->mutex);
        m_system->stopping = true;
        m_system->waiting.clear();
    }
    m_system->wake.notify_all();
    if (m_system->player.joinable())
        m_system->player.join();
}

void Sound_Output::Play(const std::vector<uint8_t>& wav)
{
    std::lock_guard<std::mutex> lock(m_system->mutex);
    if (m_system->stopping || m_system->waiting.size() >= Most_Waiting)
        return;
    // The thread begins with the first sound: a window that never plays one has none.
    if (!m_system->player.joinable())
    {
        try
        {
            m_system->player = std::thread([system = m_system.get()] { system->Run(); });
        }
        catch (const std::system_error&)
        {
            return; // no thread to spare: no sound, the run goes on
        }
    }
    m_system->waiting.push_back(&wav);
    m_system->wake.notify_one();
}
