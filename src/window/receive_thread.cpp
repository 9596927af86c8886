/*
 * Runs the engine's passes on a thread of its own until Request_Stop or the thread's deletion ends
 * the loop, queuing a thread event to the window while a result code waits, and resting between
 * passes as the pacer decides. Wake and Request_Stop cut an idle rest short through the mutex and
 * condition variable.
 */
#include "window/receive_thread.h"

#include <chrono>

#include "port/serial_port.h"
#include "window/main_frame.h"

Receive_Thread::Receive_Thread(Main_Frame* frame)
    : wxThread(wxTHREAD_JOINABLE), m_frame(frame)
{
}

void Receive_Thread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wake_mutex);
        // Set under the lock, so a wait that is about to begin still sees it and does not sleep
        // past the wake.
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
    // Cleared after each wait, so one Wake ends one idle rest and not the next.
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

        Serial_Port& port = *m_frame->m_serial_port;
        m_pacer.Rest(
            moved || result_waiting, port.Is_Open(), [&port](int ms) { return port.Wait_Input(ms); },
            [](int ms) { wxMilliSleep(ms); }, [this](int ms) { Idle_Sleep(ms); });
    }
    return nullptr;
}
