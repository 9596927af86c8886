#include "platform/sound_output.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>

#include "platform/sound_system.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Sounds waiting to play at most: a burst of modules ending at once is heard as a few, not as
// a queue that goes on long after.
constexpr size_t Most_Waiting = 4;
// A device may begin late (a sound server waking up) and end late (what it holds): a sound not
// over this long after its own length is taken for one the device will never play.
constexpr Clock::duration Margin = std::chrono::seconds(1);
// How long the output's end waits for the player: the window's close and the program's end
// are not held longer.
constexpr Clock::duration Most_Wait_At_End = std::chrono::milliseconds(200);

// How long the samples play.
Clock::duration Length_Of(const Wav_Format& format)
{
    const size_t frame_bytes = static_cast<size_t>(format.channels) * static_cast<size_t>(format.bits) / 8;
    const double seconds =
        frame_bytes > 0 ? static_cast<double>(format.data_bytes / frame_bytes) / format.rate : 0.0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

uint32_t Little_Endian(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}
} // namespace

bool Read_Wav_Format(const std::vector<uint8_t>& wav, Wav_Format* format)
{
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return false;
    Wav_Format read;
    bool have_format = false;
    // Chunks: a name of four bytes, its size, its bytes, and a byte of padding after an odd size.
    for (size_t at = 12; at + 8 <= wav.size();)
    {
        const size_t size = Little_Endian(wav, at + 4, 4);
        const size_t body = at + 8;
        if (size > wav.size() - body)
            return false;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0)
        {
            constexpr uint32_t Pcm = 1;
            if (size < 16 || Little_Endian(wav, body, 2) != Pcm)
                return false;
            read.channels = static_cast<int>(Little_Endian(wav, body + 2, 2));
            read.rate = static_cast<int>(Little_Endian(wav, body + 4, 4));
            read.bits = static_cast<int>(Little_Endian(wav, body + 14, 2));
            have_format = read.channels > 0 && read.rate > 0 && read.bits > 0;
        }
        else if (std::memcmp(wav.data() + at, "data", 4) == 0)
        {
            if (!have_format)
                return false;
            read.data_offset = body;
            read.data_bytes = size;
            *format = read;
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

struct Sound_Output::Shared
{
    mutable std::mutex mutex;
    std::condition_variable wake;  // for the player: a sound, or the end
    std::condition_variable ended; // for the output's end: the player has returned
    std::deque<std::shared_ptr<const std::vector<uint8_t>>> waiting;
    bool stopping = false;
    bool player_ended = false;
    bool in_hand = false;        // the player has a sound
    Clock::time_point deadline;  // ... to be over by
    Sound_Trouble trouble = Sound_Trouble::None;
    bool trouble_found = false;  // the first trouble is kept, later ones are not
    bool trouble_taken = false;

    // Under the lock.
    void Found(Sound_Trouble found)
    {
        if (found == Sound_Trouble::None || trouble_found)
            return;
        trouble = found;
        trouble_found = true;
    }

    // The player's thread: one sound after another until the output goes.
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                break;
            const std::shared_ptr<const std::vector<uint8_t>> wav = waiting.front();
            waiting.pop_front();
            Wav_Format format;
            if (!Read_Wav_Format(*wav, &format))
                continue;
            const Clock::duration length = Length_Of(format);
            in_hand = true;
            deadline = Clock::now() + length + Margin;
            const Clock::time_point until = deadline;
            lock.unlock();
            const Sound_Trouble trouble_now = Play_On_System(*wav, format, length, until, [this] {
                std::lock_guard<std::mutex> stop_lock(mutex);
                return stopping;
            });
            lock.lock();
            in_hand = false;
            Found(trouble_now);
        }
        player_ended = true;
        ended.notify_all();
    }
};

Sound_Output::Sound_Output() : m_shared(std::make_shared<Shared>()) {}

Sound_Output::~Sound_Output()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->waiting.clear();
    m_shared->wake.notify_all();
    if (!m_player.joinable())
        return;
    // A player held in a call into the system (a device that hangs) is left to it: it holds
    // the shared part and its sound itself, and returns when the system lets it go.
    const bool ended = m_shared->ended.wait_for(lock, Most_Wait_At_End, [this] { return m_shared->player_ended; });
    lock.unlock();
    if (ended)
        m_player.join();
    else
        m_player.detach();
}

void Sound_Output::Play(const std::vector<uint8_t>& wav)
{
    Wav_Format format;
    if (!Read_Wav_Format(wav, &format))
        return;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->stopping || m_shared->waiting.size() >= Most_Waiting)
        return;
    // The thread begins with the first sound: a window that never plays one has none.
    if (!m_player.joinable())
    {
        try
        {
            m_player = std::thread([shared = m_shared] { shared->Run(); });
        }
        catch (const std::system_error&)
        {
            return; // no thread to spare: no sound, the run goes on
        }
    }
    // A copy: the player may outlive what the caller played from.
    m_shared->waiting.push_back(std::make_shared<const std::vector<uint8_t>>(wav));
    m_shared->wake.notify_one();
}

Sound_Trouble Sound_Output::Take_Trouble()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->in_hand && Clock::now() > m_shared->deadline)
        m_shared->Found(Sound_Trouble::Device_Stuck);
    if (!m_shared->trouble_found || m_shared->trouble_taken)
        return Sound_Trouble::None;
    m_shared->trouble_taken = true;
    return m_shared->trouble;
}

bool Sound_Output::Busy() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->in_hand || !m_shared->waiting.empty();
}
