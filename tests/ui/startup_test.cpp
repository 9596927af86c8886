// The built program itself, started as a separate process on the test display: the rights
// warning appears only without administrator rights, and its two answers do what they say.
// Needs xdotool and setpriv; the display comes from ./test.sh (Xvfb).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The first visible window whose name matches `pattern`, waited for up to `seconds`.
std::string Find_Window(const std::string& pattern, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do
    {
        std::string ids = Shell("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null");
        if (!ids.empty())
            return ids.substr(0, ids.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (Shell("command -v xdotool").empty() || Shell("command -v setpriv").empty())
            GTEST_SKIP() << "xdotool or setpriv missing";
        char pattern[] = "/tmp/p8-start-XXXXXX";
        dir = mkdtemp(pattern);
        fs::permissions(dir, fs::perms::all);
        // An unprivileged user needs to read the display's cookie.
        if (const char* cookie = std::getenv("XAUTHORITY"))
        {
            xauthority = dir + "/Xauthority";
            fs::copy_file(cookie, xauthority);
            fs::permissions(xauthority, fs::perms::owner_read | fs::perms::group_read |
                                            fs::perms::others_read);
        }
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Starts the program, as user `nobody` when `unprivileged`.
    void Start(bool unprivileged)
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
            setenv("LANG", "en_US.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            if (!xauthority.empty())
                setenv("XAUTHORITY", xauthority.c_str(), 1);
            setenv("HOME", dir.c_str(), 1);
            if (unprivileged && geteuid() == 0)
                execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       P8_UTILITY_PATH, static_cast<char*>(nullptr));
            else
            {
                std::vector<char*> argv{const_cast<char*>(P8_UTILITY_PATH)};
                for (std::string& argument : arguments)
                    argv.push_back(argument.data());
                argv.push_back(nullptr);
                execv(P8_UTILITY_PATH, argv.data());
            }
            _exit(127);
        }
    }

    // Exit status once the program has ended by itself, or -1 when it still runs.
    int Wait_Exit(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

    // Puts the pointer on the window (keys go where the pointer is: no window manager) and
    // types `keys` through the X test extension.
    static void Answer(const std::string& window, const std::string& keys)
    {
        Shell("xdotool mousemove --window " + window + " 20 20");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool key --delay 50 " + keys);
    }

    std::string dir;
    std::string xauthority;
    pid_t pid = -1;
    // What the program is started with (as administrator) after its name.
    std::vector<std::string> arguments;
};

const char* const Main_Title = "^Vornelt P8R5262 Debugging Configuration Tool$";

TEST_F(Startup, UnprivilegedUserAnswersNoAndNoWindowOpens)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start the program as another user";
    Start(true);
    const std::string box = Find_Window("^Error$", 20);
    ASSERT_FALSE(box.empty()) << "no rights warning";
    Answer(box, "alt+n");
    const int status = Wait_Exit(10);
    EXPECT_NE(status, -1) << "the program did not end";
    EXPECT_NE(status, 0) << "a refused start must report failure";
    EXPECT_TRUE(Find_Window(Main_Title, 0.1).empty());
}

TEST_F(Startup, UnprivilegedUserAnswersYesAndTheWindowOpens)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start the program as another user";
    Start(true);
    const std::string box = Find_Window("^Error$", 20);
    ASSERT_FALSE(box.empty()) << "no rights warning";
    Answer(box, "Return");
    EXPECT_FALSE(Find_Window(Main_Title, 20).empty()) << "no main window after Yes";
    EXPECT_EQ(Wait_Exit(0.1), -1) << "the program ended";
}

TEST_F(Startup, AdministratorSeesNoWarning)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    Start(false);
    EXPECT_FALSE(Find_Window(Main_Title, 20).empty());
    EXPECT_TRUE(Find_Window("^Error$", 0.1).empty());
}
// --production SETUP: the main window and the production window on the setup, locked (the setup
// holds a supervisor hash), as its record's lines say; a setup that is refused gets its box and
// the main window alone.
TEST_F(Startup, ProductionStartsOnItsSetupLocked)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const std::string setup = dir + "/line.json";
    std::ofstream(setup) << R"({"name": "Line 7", "job": {"command": "firmware", "image": "quick"},
        "slots": [{"name": "A1", "port": "COM1"}], "record": "line.jsonl",
        "supervisor": "pbkdf2-sha256$600000$)"
                         << std::string(32, 'a') << "$" << std::string(64, 'b') << "\"}";
    arguments = {"--production", setup};
    Start(false);
    EXPECT_FALSE(Find_Window(Main_Title, 20).empty());
    EXPECT_FALSE(Find_Window("^Production$", 20).empty());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string record;
    while (record.find("\"lock\"") == std::string::npos && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(dir + "/line.jsonl");
        record.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(record.find("\"event\": \"setup\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"event\": \"lock\""), std::string::npos) << record;
}

// A shortcut made to start a locked line never starts an open program: a setup that does not
// open, and any other form of --production (a name cut at a blank, no name), is said in a box
// and the program ends with status 2, no main window shown.
TEST_F(Startup, ProductionThatCannotStartLockedEndsTheProgram)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const std::vector<std::vector<std::string>> refused = {
        {"--production", dir + "/no-such-setup.json"},
        {"--production", dir + "/my", "line.json"},
        {"--production"},
        {dir + "/line.json", "--production"},
    };
    for (const std::vector<std::string>& form : refused)
    {
        SCOPED_TRACE(form.size() > 1 ? form[1] : form[0]);
        arguments = form;
        Start(false);
        const std::string box = Find_Window("^Error$", 20);
        ASSERT_FALSE(box.empty()) << "no box";
        EXPECT_TRUE(Find_Window(Main_Title, 0.1).empty()) << "the main window was shown";
        Answer(box, "Return");
        EXPECT_EQ(Wait_Exit(10), 2);
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        EXPECT_TRUE(Find_Window(Main_Title, 0.1).empty());
        EXPECT_TRUE(Find_Window("^Production$", 0.1).empty());
    }
}

// --version is answered before the toolkit starts: no window, and no display needed.
TEST(Startup_Version, PrintsTheVersionWithoutAWindowOrADisplay)
{
    const std::string out = Shell(std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + P8_UTILITY_PATH +
                                  " --version 2>&1; echo \"status $?\"");
    EXPECT_EQ(out, std::string("p8r5262-utility ") + P8_VERSION + "\nstatus 0");
}
} // namespace
