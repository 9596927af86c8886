#pragma once
// ALSA's default device made what a test needs, for the process's own sounds: ALSA's "file"
// plugin writing what is played into a file, or into a FIFO that no one reads (a device that
// hangs: the plugin's open of its file waits for a reader that never comes), or a card that is
// not there. ALSA reads its configuration again whenever ALSA_CONFIG_PATH names other files, so
// each test has its own. And a bound for a call that must not hang: a test that hangs fails at
// once instead of holding the whole run up to its time-out.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sound_test
{
namespace fs = std::filesystem;

inline bool Have_Alsa()
{
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library)
        dlclose(library);
    return library != nullptr;
}

// The definition of a device that writes what it plays, its raw samples, into `file`.
inline std::string File_Device(const fs::path& file)
{
    return "type file\n  slave.pcm { type null }\n  file \"" + file.string() + "\"\n  format \"raw\"\n";
}

// A sound card that is not there.
inline std::string Missing_Card()
{
    return "type hw\n  card 31\n";
}

// ALSA's default device as `definition` says while this lives (its configuration a file in
// `folder`, of a name of its own: ALSA knows a file changed by its name, node and time, in
// whole seconds); then as it was.
class Alsa_Default
{
public:
    Alsa_Default(const fs::path& folder, const std::string& definition)
    {
        if (const char* old = std::getenv("ALSA_CONFIG_PATH"))
            m_old = old;
        static int made = 0;
        const fs::path file = folder / ("asound-" + std::to_string(++made) + ".conf");
        std::ofstream(file) << "pcm.!default {\n  " << definition << "}\n";
        setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
    }
    ~Alsa_Default()
    {
        if (m_old)
            setenv("ALSA_CONFIG_PATH", m_old->c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    Alsa_Default(const Alsa_Default&) = delete;
    Alsa_Default& operator=(const Alsa_Default&) = delete;

private:
    std::optional<std::string> m_old;
};

// Runs `action` on this thread; when it has not returned within `most`, the process ends with
// `what` said, failing the test.
template <typename Action> void Returns_Within(std::chrono::seconds most, const char* what, Action action)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, most, [&done] { return done; }))
        {
            std::fprintf(stderr, "FAILED: %s did not return within %lld s\n", what,
                         static_cast<long long>(most.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    action();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_all();
    watchdog.join();
}
} // namespace sound_test
