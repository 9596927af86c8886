#pragma once
// The operations both benchmarks time (the Linux one, bench/operations_bench.cpp, and the
// Windows one under Wine), each with the floor the protocol sets, and the timing of one
// operation through the window. Every exchange ends with 200 ms of reply silence; an operation
// started long after the last activity first reopens the port (100 ms); a module restart is
// the task's own pause (500 ms configuration, 1000 ms firmware) plus a reconnect period of more
// than 2000 ms. Line time at 115200 baud is added where it matters.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/statusbr.h>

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
// -1 when the operation did not end in its success (the status bar names it), or after a
// minute: a run that ended at once on an error must not pass for a fast one.
inline double Time_Operation(Main_Frame* frame, const Bench_Operation& op)
{
    using Clock = std::chrono::steady_clock;
    frame->m_last_time = Main_Frame::Now_Seconds() - 10;
    const auto start = Clock::now();
    wxCommandEvent click(wxEVT_BUTTON, op.button);
    click.SetEventObject(frame->FindWindow(op.button));
    frame->GetEventHandler()->ProcessEvent(click);
    while (frame->m_command.load() != 0 || frame->m_result_code.load() != 0)
    {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (Clock::now() - start > std::chrono::seconds(60))
            return -1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return frame->m_status_bar->GetStatusText(1) == wxString(op.name) + " successful" ? ms : -1;
}

inline void Print_Operations_Header()
{
    std::printf("%-16s %5s %6s %10s %10s %10s %10s %8s\n", "operation", "runs", "failed", "floor ms", "min ms",
                "median ms", "max ms", "over");
}

// Runs the operation `runs` times and prints its row: the times of the runs that succeeded,
// and how many did not. `between` runs after each run (the window's events).
inline void Time_And_Print(Main_Frame* frame, const Bench_Operation& op, int runs, const std::function<void()>& between)
{
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < runs; ++i)
    {
        const double ms = Time_Operation(frame, op);
        if (ms < 0)
            ++failed;
        else
            times.push_back(ms);
        between();
    }
    if (times.empty())
    {
        std::printf("%-16s %5d %6d %10.1f   every run failed\n", op.name, runs, failed, op.floor_ms);
        std::fflush(stdout);
        return;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-16s %5d %6d %10.1f %10.1f %10.1f %10.1f %7.1f%%\n", op.name, runs, failed, op.floor_ms,
                times.front(), median, times.back(), (median / op.floor_ms - 1.0) * 100.0);
    std::fflush(stdout);
}
