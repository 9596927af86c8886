// A module that vanishes in the middle of an operation (its device disappears, as when the
// cable is pulled): the operation ends with the resend-limit error, nothing crashes, no thread
// is left over, and the tool works again at once when the module is back.
#include <filesystem>
#include <string>

#include <wx/statusbr.h>

#include "e2e/e2e_support.h"
#include "port/serial_port.h"

namespace
{
using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;

size_t Thread_Count()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class Vanishing_Module : public Module_Test
{
protected:
    // Requests of one command byte the module has received so far.
    size_t Frames_Received(uint8_t command) const
    {
        size_t count = 0;
        for (const auto& entry : sim->Record())
            if (entry.is_request && entry.bytes.size() > 2 && entry.bytes[0] == 0x01 &&
                entry.bytes[1] == 0x09 && entry.bytes[2] == command)
                ++count;
        return count;
    }

    void Pull_The_Cable_After(uint8_t command, size_t frames)
    {
        ASSERT_TRUE(Wait_Until([&] { return Frames_Received(command) >= frames; }, 30000));
        sim.reset();
    }

    void Expect_Ended_And_Usable_Again(const wxString& message, size_t threads_before)
    {
        EXPECT_EQ(message, "The number of resent data exceeds the limit");
        EXPECT_EQ(frame->m_command.load(), 0);
        EXPECT_FALSE(frame->m_serial_port->Is_Open());

        sim = std::make_unique<Module_Simulator>(port_dir, 1);
        ASSERT_TRUE(sim->Start());
        wxTestingModalHook no_box_expected;
        Click(ID_BTN_CONNECT);
        ASSERT_TRUE(Wait_Idle(10000));
        no_box_expected.CheckUnmetExpectations();
        EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
        // GLib may retire a worker of its own meanwhile; none of ours is left over.
        EXPECT_LE(Thread_Count(), threads_before);
    }
};

TEST_F(Vanishing_Module, DuringAConfigurationWrite)
{
    const size_t threads_before = Thread_Count();
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_WRITE_CONFIGS);
            Pull_The_Cable_After(0x04, 5);
            Wait_Until([this] { return frame->m_command.load() == 0; }, 30000);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 3000);
        },
        Expect_Message_Box(wxID_OK, &message));
    Expect_Ended_And_Usable_Again(message, threads_before);
}

TEST_F(Vanishing_Module, DuringAFirmwareBatch)
{
    const size_t threads_before = Thread_Count();
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_STANDARD_FIRMWARE);
            Pull_The_Cable_After(0x03, 30);
            Wait_Until([this] { return frame->m_command.load() == 0; }, 30000);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 3000);
        },
        Expect_Message_Box(wxID_YES), Expect_Message_Box(wxID_OK, &message));
    Expect_Ended_And_Usable_Again(message, threads_before);
}
} // namespace
