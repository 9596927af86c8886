#include "platform/console.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
// Static storage: it outlives every object of the program, so a signal that comes late (after
// the command's objects are gone) still writes into a live counter.
std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "touched from a signal handler");

extern "C" void Count_Interrupt(int)
{
    interrupts.fetch_add(1);
}
} // namespace

bool Stderr_Is_Terminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool Stderr_Moves_Cursor()
{
    const char* terminal = std::getenv("TERM");
    return Stderr_Is_Terminal() && terminal && *terminal && std::string(terminal) != "dumb";
}

int Stderr_Columns()
{
    struct winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

int Stderr_Rows()
{
    struct winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_row;
}

void Prepare_Console()
{
}

void Restore_Console()
{
}

std::vector<std::string> Command_Line_Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

const std::atomic<int>& Count_Interrupts()
{
    struct sigaction action = {};
    action.sa_handler = Count_Interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for the module ends early and the loop looks at once.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A lost terminal is a first Ctrl+C: the modules in hand are finished, not cut off.
    sigaction(SIGHUP, &action, nullptr);
    // A reader gone from the pipe, or a record grown to the file size limit (ulimit -f), must
    // not end a module half written: the write fails, and the program finishes what it has in
    // hand.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
    return interrupts;
}

void Interrupts_Handled()
{
}
