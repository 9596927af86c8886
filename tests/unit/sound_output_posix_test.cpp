// The production window's sounds on ALSA's default device, made by the test what it needs
// (unit/sound_devices.h): ALSA's own "file" plugin keeping what is played in a file, the same
// plugin writing into a FIFO that no one reads (a device that hangs), a card that is not there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound_output.h"
#include "unit/sound_devices.h"
#include "window/production_sounds.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sound_test::Alsa_Default;
using sound_test::Returns_Within;

std::vector<uint8_t> Content(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A folder of the test's own, gone with it.
struct Folder
{
    explicit Folder(const std::string& name) : path(fs::temp_directory_path() / name)
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// The trouble the output says within `ms`, waiting for it.
Sound_Trouble Trouble_Within(Sound_Output& output, int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        const Sound_Trouble trouble = output.Take_Trouble();
        if (trouble != Sound_Trouble::None || Clock::now() > until)
            return trouble;
        std::this_thread::sleep_for(20ms);
    }
}

// A sound is played whole, from a copy of its own: the caller's bytes may change or go at once.
TEST(Sound_Output_Alsa, ASoundReachesTheDefaultDeviceWhole)
{
    if (!sound_test::Have_Alsa())
        GTEST_SKIP() << "no ALSA library here: the sounds are left out, as on a system without it";
    const Folder home("p8-sound-home");
    const fs::path played = home.path / "played.raw";
    const Alsa_Default device(home.path, sound_test::File_Device(played));

    const std::vector<uint8_t>& wav = Production_Sound_Wav(Production_Sound::Failed);
    Wav_Format format;
    ASSERT_TRUE(Read_Wav_Format(wav, &format));
    const std::vector<uint8_t> samples(wav.begin() + static_cast<long>(format.data_offset), wav.end());
    {
        Sound_Output output;
        std::vector<uint8_t> mine = wav;
        output.Play(mine);
        std::fill(mine.begin() + static_cast<long>(format.data_offset), mine.end(), uint8_t{0});
        mine.clear();
        const auto until = Clock::now() + 5s;
        while (Clock::now() < until && (!fs::exists(played) || fs::file_size(played) < samples.size()))
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(Trouble_Within(output, 0), Sound_Trouble::None);
    }
    EXPECT_EQ(Content(played), samples);
}

// A device that is not there, or that hangs (the file plugin's open of a FIFO that no one reads
// never returns): playing returns at once, more sounds than wait are dropped, why none is heard
// is said once, and the output goes at once too, its player left behind where it hangs. Let go,
// the player ends by itself: it closes the device, touching nothing of the output that went.
TEST(Sound_Output_Alsa, PlayingNeitherWaitsNorHoldsTheOutputsEnd)
{
    if (!sound_test::Have_Alsa())
        GTEST_SKIP() << "no ALSA library here: the sounds are left out, as on a system without it";
    // The test ends the FIFO's reader before its writer: a late write must fail, not end the test.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const Folder folder("p8-sound-devices");
    const fs::path fifo = folder.path / "device.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        const char* name;
        std::string device;
        Sound_Trouble said;
    } cases[] = {
        {"no such card", sound_test::Missing_Card(), Sound_Trouble::No_Device},
        {"a device that hangs", sound_test::File_Device(fifo), Sound_Trouble::Device_Stuck},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Alsa_Default device(folder.path, c.device);
        Returns_Within(10s, "the output's end", [&] {
            Sound_Output output;
            Returns_Within(5s, "playing", [&] {
                for (int i = 0; i < 10; ++i)
                    output.Play(Production_Sound_Wav(Production_Sound::Alarm));
            });
            // The alarm is 1.4 s long: a device that hangs is found out some time after that.
            EXPECT_EQ(Trouble_Within(output, 20000), c.said);
            output.Play(Production_Sound_Wav(Production_Sound::Alarm));
            EXPECT_EQ(Trouble_Within(output, 300), Sound_Trouble::None) << "said once";
        });
    }

    // The player left behind on the FIFO, let go by a reader: it sees the output has gone and
    // closes the device, which the reader sees as the end of the FIFO.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    bool closed = false;
    const auto until = Clock::now() + 20s;
    while (!closed && Clock::now() < until)
    {
        pollfd watched = {reader, POLLIN, 0};
        if (poll(&watched, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(reader, buffer, sizeof buffer);
        closed = n == 0;
    }
    close(reader);
    EXPECT_TRUE(closed) << "the player let go did not close the device";
    sigaction(SIGPIPE, &old, nullptr);
}
} // namespace
