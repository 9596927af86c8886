// The operations benchmark of the Windows program: the real window, reception thread and Win32
// serial port under Wine, against the Linux module simulator linked as the COM port named by
// P8_TEST_PORT (bench/windows/run.sh does that). Each operation next to the floor the protocol
// sets, the same floors as bench/operations_bench.cpp on Linux. Prints a table; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include "ui/main_frame.h"

namespace
{
using Clock = std::chrono::steady_clock;

class Answer_Yes : public wxModalDialogHook
{
protected:
    int Enter(wxDialog*) override { return wxID_YES; }
    void Exit(wxDialog*) override {}
};

class Bench_App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// Milliseconds from the click to the result shown, started long after the last activity.
double Time_Operation(Main_Frame* frame, int button)
{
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

double Line_Ms(int bytes, int baud)
{
    return bytes * 10.0 * 1000.0 / baud;
}
} // namespace

int main(int argc, char** argv)
{
    const char* port = std::getenv("P8_TEST_PORT");
    if (!port)
    {
        std::fprintf(stderr, "P8_TEST_PORT names the simulator's COM port: run bench/windows/run.sh\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int slow_runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    wxApp::SetInstance(new Bench_App());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    {
        auto* frame = new Main_Frame();
        frame->Show();
        frame->m_cbb_serial->SetValue(port);
        Answer_Yes yes;
        yes.Register();
        const double restart_config = 500.0 + 2000.0;
        const double restart_firmware = 1000.0 + 2000.0;
        struct Operation
        {
            const char* name;
            int button;
            int runs;
            double floor_ms;
        } operations[] = {
            {"Connect Module", ID_BTN_CONNECT, runs, 100.0 + Line_Ms(4 + 6, 115200) + 200.0},
            {"Read Input", ID_BTN_READ_INPUT, runs, 100.0 + Line_Ms(9 + 10, 115200) + 200.0},
            {"Read Configs", ID_BTN_READ_CONFIGS, slow_runs,
             100.0 + 2 * restart_config + 41 * 200.0 + Line_Ms(41 * (7 + 8) + 8 + 5, 115200)},
            {"Write Configs", ID_BTN_WRITE_CONFIGS, slow_runs,
             100.0 + 2 * restart_config + 65 * 200.0 + Line_Ms(41 * (7 + 8) + 24 * 18 + 8 + 5, 115200)},
            {"Firmware Update", ID_BTN_STANDARD_FIRMWARE, slow_runs,
             2 * restart_firmware + 22 * 200.0 + Line_Ms(8192, 115200)},
        };
        std::printf("%-16s %5s %10s %10s %10s %10s %8s\n", "operation", "runs", "floor ms", "min ms", "median ms",
                    "max ms", "over");
        for (const Operation& op : operations)
        {
            std::vector<double> times;
            for (int i = 0; i < op.runs; ++i)
            {
                times.push_back(Time_Operation(frame, op.button));
                wxTheApp->ProcessPendingEvents();
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            std::printf("%-16s %5d %10.1f %10.1f %10.1f %10.1f %7.1f%%\n", op.name, op.runs, op.floor_ms,
                        times.front(), median, times.back(), (median / op.floor_ms - 1.0) * 100.0);
            std::fflush(stdout);
        }
        frame->Close(true);
        wxTheApp->ProcessPendingEvents();
    }
    wxEntryCleanup();
    return 0;
}
