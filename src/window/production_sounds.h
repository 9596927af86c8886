#pragma once
// What the production window makes heard: a failed module (a low double tone), the socket
// alarm (a longer two-tone call, repeated while it waits for its acknowledgement) and, when the
// setup asks for it, a passed module (a short high blip). Each is a WAV file made here, in
// memory, once, and played on the system's own output (platform/sound_output.h): wxSound of
// wxGTK plays through OSS's /dev/dsp only, which today's Linux desktops no longer have. A sound
// that cannot be heard is told to the window once, on its own thread.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <wx/timer.h>

#include "platform/sound_output.h"
#include "protocol/texts.h"
#include "stations/setup.h"

enum class Production_Sound
{
    Failed,
    Alarm,
    Pass,
};

// The sample rate of the sounds made here: ample for tones below 2 kHz, and one every sound
// card and PlaySound take.
constexpr int PRODUCTION_SOUND_RATE = 22050;

// The sound as a WAV file: RIFF, PCM, one channel of 16-bit samples at PRODUCTION_SOUND_RATE.
// Made at its first use and kept for the program's life.
const std::vector<uint8_t>& Production_Sound_Wav(Production_Sound sound);

class Production_Sounds
{
public:
    // `tell` is called on the window's thread with the text of why a sound could not be
    // heard: once, at the first such sound.
    void On_Trouble(std::function<void(Text_Id)> tell) { m_tell = std::move(tell); }
    // Plays `sound` unless the setup's switches turn it off; returns at once. What is played is
    // counted, whether a device makes it heard or not.
    void Play(Production_Sound sound, const Setup_Sounds& switches);
    // The sounds of that kind played so far.
    int Played(Production_Sound sound) const { return m_played[static_cast<size_t>(sound)]; }

private:
    // While a sound waits or plays, the window's thread looks a few times a second whether it
    // is heard.
    class Watch : public wxTimer
    {
    public:
        explicit Watch(Production_Sounds& sounds) : m_sounds(sounds) {}
        void Notify() override { m_sounds.Look(); }

    private:
        Production_Sounds& m_sounds;
    };
    void Look();

    Sound_Output m_output;
    std::array<int, 3> m_played{};
    std::function<void(Text_Id)> m_tell;
    bool m_told = false;
    Watch m_watch{*this};
};
