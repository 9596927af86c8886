#pragma once
// How a reception loop rests between two of the engine's passes; one rule for the window's
// reception thread and the command-line tool. A pass that moved something on is followed by
// the next after 1 ms. An idle pass waits for the first byte of a reply on an open port (at
// most 20 ms), or rests 20 ms while the port is closed: a thousand wake-ups a second would
// cost several percent of a core for nothing, and every time-out counts in whole seconds.
//
// A port that says a byte waits and then gives none (a driver after an unplug) would make
// that wait return at once for ever: after such a pass the loop rests the full 20 ms instead
// of asking again.

class Pass_Pacer
{
public:
    static constexpr int Busy_Rest_Ms = 1;
    static constexpr int Idle_Rest_Ms = 20;

    // moved: the pass received bytes or changed the task word. wait_input(ms): true as soon
    // as a byte waits on the open port, false after ms. sleep(ms) and idle(ms) rest; idle may
    // end early (the window wakes it when an operation starts).
    template <class Wait_Input, class Sleep, class Idle>
    void Rest(bool moved, bool port_open, Wait_Input&& wait_input, Sleep&& sleep, Idle&& idle)
    {
        const bool said_ready = m_said_ready;
        m_said_ready = false;
        if (moved)
            sleep(Busy_Rest_Ms);
        else if (!port_open || said_ready)
            idle(Idle_Rest_Ms);
        else if ((m_said_ready = wait_input(Idle_Rest_Ms)) == false)
            sleep(Busy_Rest_Ms);
    }

private:
    // The last wait said a byte waits; the pass after it tells whether that was true.
    bool m_said_ready = false;
};
