#include "serial/receive_thread.h"

#include <vector>

#include "app/internal_failure.h"
#include "serial/serial_port.h"
#include "ui/main_frame.h"

Receive_Thread::Receive_Thread(Main_Frame* frame)
    : wxThread(wxTHREAD_JOINABLE), m_frame(frame)
{
}

wxThread::ExitCode Receive_Thread::Entry()
try
{
    while (!TestDestroy())
    {
        // A fresh zero-filled buffer every pass: a step never sees bytes of an older burst.
        std::vector<uint8_t> buffer(static_cast<size_t>(m_frame->m_buffer_size.load()), 0);
        int count = 0;
        if (m_frame->m_serial_port->Is_Open())
        {
            count = m_frame->m_serial_port->Receive(buffer.data(), static_cast<int>(buffer.size()));
            if (count > 0)
                m_frame->Receive_Log(buffer.data(), count);
        }
        m_frame->Run_Task_Step(buffer.data(), count);
        m_frame->Delay_Time_Out_Task();
        if (m_frame->m_result_code.load() != 0)
            wxQueueEvent(m_frame, new wxThreadEvent(wxEVT_THREAD, ID_THREAD_MESSAGE));
        wxMilliSleep(1);
    }
    return nullptr;
}
catch (const std::exception& failure)
{
    // An exception thrown out of a thread body would end the whole program; the pass
    // ends here instead and the reason goes to the traffic log.
    m_frame->List_Box_Update(wxString::FromUTF8(
        p8::Internal_Failure_Text(__func__, __LINE__, failure.what())), false);
    return nullptr;
}
