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

#include "bench/bench_operations.h"
#include "window/main_frame.h"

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
        Print_Operations_Header();
        for (const Bench_Operation& op : Bench_Operations())
            Time_And_Print(frame, op, op.slow ? slow_runs : runs, [] { wxTheApp->ProcessPendingEvents(); });
        frame->Close(true);
        wxTheApp->ProcessPendingEvents();
    }
    wxEntryCleanup();
    return 0;
}
