// The command-line tool's console on Windows: the code page it changes is put back, and
// closing the console window stops at once but lets the program close its port first.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/console.h"
#include "platform/console_win32.h"

namespace
{
using namespace std::chrono_literals;

TEST(Console_Win, TheOutputCodePageIsPutBack)
{
    // A console of its own (under Wine in CI the test has none to begin with).
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    // A user's console, as a Chinese Windows has it.
    ASSERT_TRUE(SetConsoleOutputCP(936));
    Prepare_Console();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    Restore_Console();
    EXPECT_EQ(GetConsoleOutputCP(), 936u);
}

TEST(Console_Win, ClosingTheConsoleStopsAtOnceOnceThePortIsClosed)
{
    const std::atomic<int>& count = Count_Interrupts();
    ASSERT_EQ(count.load(), 0);
    EXPECT_TRUE(Handle_Console_Event(CTRL_C_EVENT));
    EXPECT_EQ(count.load(), 1);

    std::atomic<bool> returned{false};
    std::thread closing([&] {
        Handle_Console_Event(CTRL_CLOSE_EVENT);
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (count.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // A stop at once, whatever the command: two more.
    EXPECT_EQ(count.load(), 3);
    // The system would end the program on return: the handler waits for the port.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(returned.load());
    Interrupts_Handled();
    closing.join();
    EXPECT_TRUE(returned.load());
}

} // namespace
