#include "app/console.h"

#include <csignal>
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

void Prepare_Console()
{
}

void Count_Interrupts(std::atomic<int>* count)
{
    interrupts = count;
    struct sigaction action = {};
    action.sa_handler = Count_Interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a sleep or a wait for the module ends early and the loop looks at once.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
