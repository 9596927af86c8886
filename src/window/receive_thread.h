#pragma once
// The engine of all communication: polls the port, logs what arrives, drives the step
// function of the running operation and the time-out rule, and reminds the window of a
// waiting result. It never touches a control.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <wx/thread.h>

#include "engine/pass_pacer.h"

class Main_Frame;

class Receive_Thread : public wxThread
{
public:
    // Joinable rather than detached: on Linux wxThread::Delete does not wait for a
    // detached thread, and the window must not be destroyed under a running pass.
    explicit Receive_Thread(Main_Frame* frame);

    // Ends an idle wait at once: an operation was started.
    void Wake();
    // Asks the loop to end after the current pass, without waiting for an idle wait.
    void Request_Stop();

protected:
    ExitCode Entry() override;

private:
    // Waits up to ms, or until Wake.
    void Idle_Sleep(int ms);

    Main_Frame* const m_frame;
    std::mutex m_wake_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::atomic<bool> m_stop{false};
    Pass_Pacer m_pacer;
};
