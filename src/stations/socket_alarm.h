#pragma once
// A socket to check: a slot whose last modules all failed points at the socket (worn contacts,
// a broken cable), not at the modules. The rule, kept per slot by its station.

// How many failed modules in a row raise the alarm when a setup does not say.
constexpr int SOCKET_ALARM_DEFAULT_FAILURES = 3;
// The most a setup may ask for: more is no row a line would wait for.
constexpr int SOCKET_ALARM_MAX_FAILURES = 100;

class Socket_Alarm
{
public:
    // `failures`: how many failed modules in a row raise it; 0 never.
    explicit Socket_Alarm(int failures = SOCKET_ALARM_DEFAULT_FAILURES) : m_failures(failures) {}

    // A module ended, failed or not (a module the user stopped is neither and is not told).
    // True once, at the failure that completes the row; not again until a module has passed.
    bool Module_Ended(bool failed)
    {
        if (!failed)
        {
            m_in_a_row = 0;
            return false;
        }
        ++m_in_a_row;
        return m_failures > 0 && m_in_a_row == m_failures;
    }
    int Failed_In_A_Row() const { return m_in_a_row; }
    int Failures() const { return m_failures; }

private:
    int m_failures;
    int m_in_a_row = 0;
};
