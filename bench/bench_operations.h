#pragma once
// The operations both benchmarks time (the Linux one, bench/operations_bench.cpp, and the
// Windows one under Wine), each with the floor the protocol sets, and the timing of one
// operation through the window. Every exchange ends with 200 ms of reply silence; an operation
// started long after the last activity first reopens the port (100 ms); a module restart is
// the task's own pause (500 ms configuration, 1000 ms firmware) plus a reconnect period of more
// than 2000 ms. Line time at 115200 baud is added where it matters.
#include <chrono>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "window/main_frame.h"

struct Bench_Operation
{
    const char* name;
    int button;
    bool slow; // a restart or many exchanges: fewer runs
    double floor_ms;
};

inline double Line_Ms(int bytes, int baud)
{
    return bytes * 10.0 * 1000.0 / baud;
}

inline std::vector<Bench_Operation> Bench_Operations()
{
    const double restart_config = 500.0 + 2000.0;
    const double restart_firmware = 1000.0 + 2000.0;
    return {
        {"Connect Module", ID_BTN_CONNECT, false, 100.0 + Line_Ms(4 + 6, 115200) + 200.0},
        {"Read Input", ID_BTN_READ_INPUT, false, 100.0 + Line_Ms(9 + 10, 115200) + 200.0},
        {"Read Configs", ID_BTN_READ_CONFIGS, true,
         100.0 + 2 * restart_config + 41 * 200.0 + Line_Ms(41 * (7 + 8) + 8 + 5, 115200)},
        {"Write Configs", ID_BTN_WRITE_CONFIGS, true,
         100.0 + 2 * restart_config + 65 * 200.0 + Line_Ms(41 * (7 + 8) + 24 * 18 + 8 + 5, 115200)},
        // two restarts, 22 batches at 200 ms of echo silence, 8192 bytes at 115200 baud
        {"Firmware Update", ID_BTN_STANDARD_FIRMWARE, true, 2 * restart_firmware + 22 * 200.0 + Line_Ms(8192, 115200)},
    };
}

// Milliseconds from the click to the result shown, started long after the last activity;
// -1 after a minute.
inline double Time_Operation(Main_Frame* frame, int button)
{
    using Clock = std::chrono::steady_clock;
    frame->m_last_time = Main_Frame::Now_Seconds() - 10;
    const auto start = Clock::now();
    wxCommandEvent click(wxEVT_BUTTON, button);
    click.SetEventObject(frame->FindWindow(button));
    frame->GetEventHandler()->ProcessEvent(click);
    while (frame->m_command.load() != 0 || frame->m_result_code.load() != 0)
    {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (Clock::now() - start > std::chrono::seconds(60))
            return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
