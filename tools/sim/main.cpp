// p8r5262-sim: a module stand-in on a pseudo-terminal linked as DIR/COMn.
//
//   p8r5262-sim --dir DIR [--port N] [--restart-ms MS] [--model HHLL] [--silent]
//               [--at-error] [--echo-blocks K] [--split-ms MS] [--input C] [--output C]
//               [--record FILE]
//
// Prints one line once the link is in place and runs until SIGINT or SIGTERM; the link is
// removed on the way out. Point the program at it with P8R5262_PORT_DIR=DIR. With --record,
// every request received is appended to FILE as it comes, one line of hexadecimal bytes, for
// tests that run the program where they cannot reach the simulator (under Wine).

#include "sim/module_simulator.h"

#include <cerrno>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
void Usage()
{
    std::fprintf(stderr,
                 "usage: p8r5262-sim --dir DIR [--port N] [--restart-ms MS] [--model HHLL]\n"
                 "                   [--silent] [--at-error] [--echo-blocks K] [--split-ms MS]\n"
                 "                   [--input C] [--output C] [--record FILE]\n");
}

// Whole decimal number in [low, high]; false for anything else.
bool Parse_Number(const char* text, long low, long high, long* value, int base = 10)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, base);
    if (errno || *end || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string dir;
    std::string record;
    long port = 1;
    long restart_ms = -1, model = -1, echo_blocks = -1, split_ms = 0;
    bool silent = false, at_error = false;
    char input = 0, output = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (option == "--dir" && value)
            dir = value;
        else if (option == "--record" && value)
            record = value;
        else if (option == "--port")
            ok = Parse_Number(value, 0, 255, &port); // a Windows COM number too (Wine tests)
        else if (option == "--restart-ms")
            ok = Parse_Number(value, 0, 60000, &restart_ms);
        else if (option == "--model")
            ok = Parse_Number(value, 0, 0xFFFF, &model, 16);
        else if (option == "--echo-blocks")
            ok = Parse_Number(value, 0, Module_Simulator::BLOCKS_PER_BATCH, &echo_blocks);
        else if (option == "--split-ms")
            ok = Parse_Number(value, 1, 10000, &split_ms);
        else if ((option == "--input" || option == "--output") && value && std::strlen(value) == 1)
            (option == "--input" ? input : output) = value[0];
        else if (option == "--silent")
        {
            silent = true;
            continue;
        }
        else if (option == "--at-error")
        {
            at_error = true;
            continue;
        }
        else
            ok = false;
        if (!ok)
        {
            Usage();
            return 2;
        }
        ++i; // the option's value
    }
    if (dir.empty())
    {
        Usage();
        return 2;
    }
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    {
        std::fprintf(stderr, "p8r5262-sim: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }

    // The signals are taken by sigwait below; blocked before the simulator's thread exists
    // so that it inherits the mask and never sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Module_Simulator simulator(dir, static_cast<int>(port));
    if (restart_ms >= 0)
        simulator.Set_Restart_Delay(std::chrono::milliseconds(restart_ms));
    if (model >= 0)
        simulator.Set_Model_Code(static_cast<uint16_t>(model));
    simulator.Set_Silent(silent);
    simulator.Set_AT_Error(at_error);
    simulator.Set_Block_Echo_Limit(static_cast<int>(echo_blocks));
    simulator.Set_Split_Reply(std::chrono::milliseconds(split_ms));
    if (input)
        simulator.Set_Input_State(input);
    if (output)
        simulator.Set_Output_State(output);

    std::string error;
    if (!simulator.Start(&error))
    {
        std::fprintf(stderr, "p8r5262-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("p8r5262-sim: COM%ld ready at %s (%s)\n", port, simulator.Link_Path().c_str(),
                simulator.Device_Path().c_str());
    std::fflush(stdout);

    // Without a record file only a signal ends the wait; with one, the requests are copied to
    // it every few milliseconds meanwhile.
    size_t recorded = 0;
    for (;;)
    {
        if (!record.empty())
        {
            const auto entries = simulator.Record();
            if (FILE* file = entries.size() > recorded ? std::fopen(record.c_str(), "a") : nullptr)
            {
                for (; recorded < entries.size(); ++recorded)
                {
                    if (!entries[recorded].is_request)
                        continue;
                    for (const uint8_t byte : entries[recorded].bytes)
                        std::fprintf(file, "%02X", byte);
                    std::fputc('\n', file);
                }
                std::fclose(file);
            }
        }
        const timespec pause = {0, 20 * 1000 * 1000};
        if (sigtimedwait(&signals, nullptr, &pause) > 0)
            break;
    }
    simulator.Stop();
    return 0;
}
