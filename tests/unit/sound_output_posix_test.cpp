// The production window's sounds reach ALSA's default device whole: the device here is ALSA's
// own "file" plugin, set up in a home of the test's own (~/.asoundrc), which keeps what is played
// in a file. The process's first use of ALSA is this test's, so the library reads that home.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound_output.h"
#include "window/production_sounds.h"

namespace
{
namespace fs = std::filesystem;

std::vector<uint8_t> Content(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(Sound_Output_Alsa, ASoundReachesTheDefaultDeviceWhole)
{
    if (void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
        dlclose(library);
    else
        GTEST_SKIP() << "no ALSA library here: the sounds are left out, as on a system without it";
    const fs::path home = fs::temp_directory_path() / "p8-sound-home";
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path played = home / "played.raw";
    std::ofstream(home / ".asoundrc") << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \""
                                      << played.string() << "\"\n  format \"raw\"\n}\n";
    setenv("HOME", home.c_str(), 1);

    const std::vector<uint8_t>& wav = Production_Sound_Wav(Production_Sound::Failed);
    Wav_Format format;
    ASSERT_TRUE(Read_Wav_Format(wav, &format));
    const std::vector<uint8_t> samples(wav.begin() + static_cast<long>(format.data_offset), wav.end());
    {
        Sound_Output output;
        output.Play(wav);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until &&
               (!fs::exists(played) || fs::file_size(played) < samples.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Content(played), samples);
    fs::remove_all(home);
}
} // namespace
