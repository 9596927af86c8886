// Connect Module: "AT\r\n" answered by "OK" tells that a module is there.
#include "ui/main_frame.h"

#include "app/internal_failure.h"
#include "serial/frames.h"

namespace
{
constexpr uint8_t AT_Kind_Attention = 0;
}

void Main_Frame::Module_Read(wxCommandEvent&)
try
{
    if (!Port_Check_Passes())
        return;
    Start_Operation(0x0101);
}
P8_INTERNAL_FAILURE

void Main_Frame::Connect_Module_Task(uint8_t* bytes, int count)
try
{
    switch (m_command.load() & 0xFF)
    {
    case 1:
        m_work_area[3] = AT_Kind_Attention;
        m_command = 0x0102;
        break;
    case 2:
        Send_Log(m_tx_frame, Build_AT_Command(m_tx_frame, m_work_area[3]));
        m_command = 0x0103;
        break;
    case 3:
        if (!Check_AT_Reply(bytes, count))
            break;
        // Any well-framed answer shows the module is alive: the time-out starts again.
        Stamp_Last_Time();
        m_retry_counts[1] = 0;
        if (p8::Match_AT_OK(bytes, count))
            Finish_Task(1);
        break;
    default:
        break;
    }
}
P8_INTERNAL_FAILURE
