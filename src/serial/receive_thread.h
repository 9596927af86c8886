#pragma once
// The engine of all communication: polls the port, logs what arrives, drives the step
// function of the running operation and the time-out rule, and reminds the window of a
// waiting result. It never touches a control.

#include <wx/thread.h>

class Main_Frame;

class Receive_Thread : public wxThread
{
public:
    // Joinable rather than detached: on Linux wxThread::Delete does not wait for a
    // detached thread, and the window must not be destroyed under a running pass.
    explicit Receive_Thread(Main_Frame* frame);

protected:
    ExitCode Entry() override;

private:
    Main_Frame* const m_frame;
};
