#include "serial/receive_thread.h"

#include <chrono>

#include "serial/serial_port.h"
#include "ui/main_frame.h"

namespace
{
constexpr int Idle_Wait_Ms = 20;
}

Receive_Thread::Receive_Thread(Main_Frame* frame)
    : wxThread(wxTHREAD_JOINABLE), m_frame(frame)
{
}

void Receive_Thread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wake_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

void Receive_Thread::Request_Stop()
{
    m_stop = true;
    Wake();
}

void Receive_Thread::Idle_Sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_wake_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_woken || m_stop.load(); });
    m_woken = false;
}

wxThread::ExitCode Receive_Thread::Entry()
{
    while (!m_stop.load() && !TestDestroy())
    {
        // The engine's pass: receive and log a burst, run the step, apply the time-out rule.
        // It ends a failing operation itself and never throws.
        const bool moved = m_frame->m_engine->Pass();
        const bool result_waiting = m_frame->m_result_code.load() != 0;
        if (result_waiting)
            wxQueueEvent(m_frame, new wxThreadEvent(wxEVT_THREAD, ID_THREAD_MESSAGE));

        // A pass that moved something on is followed by the next after 1 ms. An idle pass
        // (nothing received, the task word unchanged, no result waiting) waits up to 20 ms
        // instead, and wakes at the first byte of a reply on an open port, or when an operation
        // starts or the window closes: a thousand wake-ups a second would cost several percent
        // of a core for nothing, and every time-out counts in whole seconds.
        if (moved || result_waiting)
            wxMilliSleep(1);
        else if (m_frame->m_serial_port->Is_Open())
        {
            if (!m_frame->m_serial_port->Wait_Input(Idle_Wait_Ms))
                wxMilliSleep(1);
        }
        else
        {
            Idle_Sleep(Idle_Wait_Ms);
        }
    }
    return nullptr;
}
