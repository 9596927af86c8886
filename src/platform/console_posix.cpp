#include "platform/console.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::atomic<int>* interrupts = nullptr;

extern "C" void Count_Interrupt(int)
{
    if (interrupts)
        interrupts->fetch_add(1);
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

void Count_Interrupts(std::atomic<int>* count)
{
    interrupts = count;
    struct sigaction action = {};
    action.sa_handler = Count_Interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for the module ends early and the loop looks at once.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Interrupts_Handled()
{
}
