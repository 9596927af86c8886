// Every task's step function fed arbitrary bursts in any step: a real Main_Frame (under
// Xvfb), its reception thread stopped so the harness drives the steps itself. Input:
//   byte 0: task kind (1..5), byte 1: step, byte 2: variant, byte 3: command index,
//   byte 4: query stage (0..3), then bursts as [length high, length low, bytes...].
// Each burst is copied into a buffer of exactly its size, so a step that reads past the
// count of what was received is caught by AddressSanitizer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/init.h>

#include "serial/receive_thread.h"
#include "ui/main_frame.h"

namespace
{
class Fuzz_App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

Main_Frame* frame = nullptr;

void Reset_Task()
{
    frame->m_command = 0;
    frame->m_variant = 0;
    frame->m_query_stage = 0;
    frame->m_result_code = 0;
    frame->m_query_map_a.clear();
    frame->m_query_map_b.clear();
    frame->m_firmware_image.reset();
    frame->m_buffer_size = 256;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    char pattern[] = "/tmp/p8-fuzz-XXXXXX";
    setenv("P8R5262_PORT_DIR", mkdtemp(pattern), 1);
    wxApp::SetInstance(new Fuzz_App());
    if (!wxEntryStart(*argc, *argv) || !wxTheApp->CallOnInit())
        std::abort();
    frame = new Main_Frame();
    // The harness is the reception thread from here on.
    frame->m_receive_thread->Request_Stop();
    frame->m_receive_thread->Delete();
    delete frame->m_receive_thread;
    frame->m_receive_thread = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    Reset_Task();
    const int kind = 1 + data[0] % 5;
    frame->m_command = static_cast<uint16_t>(kind << 8 | data[1]);
    frame->m_variant = data[2] % 4;
    frame->m_work_area[3] = data[3];
    frame->m_query_stage = data[4] % 4;

    size_t at = 5;
    int passes = 0;
    while (at + 2 <= size && passes < 64 && frame->m_command.load() != 0)
    {
        // A send step about to restart the module sleeps for a second: the run ends there,
        // so the fuzzer spends its time on replies, not on pauses.
        const uint16_t command = frame->m_command.load();
        const uint8_t index = frame->m_work_area[3];
        if ((command == 0x0205 || command == 0x0504) && index >= 25 && index <= 27)
            break;
        size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        at += 2;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> burst(data + at, data + at + length);
        at += length;
        // No expiry inside a run: time-outs only reopen a port that is not there.
        frame->m_last_time = Main_Frame::Now_Seconds();
        frame->Run_Task_Step(burst.empty() ? nullptr : burst.data(), static_cast<int>(burst.size()));
        ++passes;
    }
    // Apply what the steps handed to the window (log lines, progress, configuration copies).
    frame->m_result_code = 0;
    wxTheApp->ProcessPendingEvents();
    return 0;
}
