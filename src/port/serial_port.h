#pragma once
// One serial port, opened by its "COMn" name with the line settings the module needs.
// This is the platform layer: everything above it speaks of bytes only. One implementation
// per system: serial_port_posix.cpp (termios) and serial_port_win32.cpp (Win32 comm API);
// what both share is in serial_port.cpp.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "protocol/module_link.h"

class Serial_Port
{
public:
    Serial_Port();
    ~Serial_Port();
    Serial_Port(const Serial_Port&) = delete;
    Serial_Port& operator=(const Serial_Port&) = delete;

    // parity: 0 none, 1 odd, 2 even; stop_bits: 0 one, 1 one and a half, 2 two.
    // False when already open, when the name maps to no device, when the device is
    // missing or held by another program, or when a setting is refused.
    bool Open(const std::string& name, int baud_rate, int parity, int byte_size, int stop_bits);
    // The same with the settings of one way to the module.
    bool Open(const std::string& name, Link_Way way);
    // Returns the count written; 0 when closed.
    int Send(const uint8_t* bytes, int count);
    // 0 at once when closed or nothing waits; otherwise one whole burst (see the .cpp).
    int Receive(uint8_t* buffer, int capacity);
    // Waits at most timeout_ms for a byte to arrive: true as soon as one waits; false on
    // time-out, on Close from another thread, on a hang-up, or when closed. Lets an idle
    // reception loop sleep without missing the start of a reply.
    bool Wait_Input(int timeout_ms);
    // Safe from another thread while Receive runs: Receive returns early. Unsent and unread
    // bytes are discarded.
    void Close();
    // Closes after the bytes already sent have left (bounded by the write time-out), for a
    // request after which the module restarts at once: it must be delivered, and the device
    // must be released before the module comes back, or the system may give it another name.
    void Close_After_Sending();
    bool Is_Open() const { return m_is_open.load(); }

private:
    class User;
    friend class User;

    // The close every system shares (serial_port.cpp): no Open meanwhile, m_is_open cleared,
    // every Send and Receive woken and gone, then the system's own release.
    void Close_Port(bool deliver_output);
    // Per system: opens the device at `path` with settings already checked, under
    // m_transition with the port closed; sets m_handle and m_is_open on success.
    bool Open_Device(const std::string& path, int baud_rate, int parity, int byte_size, int stop_bits);
    // Per system: raise and lower m_wake, and let the device go (its output delivered first,
    // bounded by the write time-out, when asked; unread input always discarded).
    void Raise_Wake();
    void Lower_Wake();
    void Release_Handle(bool deliver_output);

    // The open device: a file descriptor on POSIX, a HANDLE on Windows, kept as an integer so
    // that this header names no system type. Written only while no Send or Receive holds the
    // port (before m_is_open is set, and after Close has seen m_users drop to 0), read only by
    // a Send or Receive that saw m_is_open set after registering in m_users.
    intptr_t m_handle = -1;
    std::atomic<bool> m_is_open{false};
    // Send and Receive calls currently using m_handle; Close waits for 0 before closing it.
    std::atomic<int> m_users{0};
    // What Close raises to wake a Send or Receive out of its wait: an event counter on POSIX,
    // a manual-reset event on Windows. Made by the first Open and kept for the object's life,
    // so it is never replaced under a waiting call.
    intptr_t m_wake = -1;
    // Keeps an Open and a Close on different threads from interleaving. Send and Receive never
    // take it, so it is held only for the few calls of an Open or for one read or write.
    std::mutex m_transition;
};

// A Send or Receive registered in m_users for its whole use of the device. Registering first
// and testing m_is_open second (both sequentially consistent) pairs with Close, which clears
// m_is_open first and tests m_users second: either this call sees the port closed, or Close
// sees this call and waits for it.
class Serial_Port::User
{
public:
    explicit User(Serial_Port& port) : m_port(port)
    {
        m_port.m_users.fetch_add(1);
        m_admitted = m_port.m_is_open.load();
    }
    ~User() { m_port.m_users.fetch_sub(1); }
    User(const User&) = delete;
    User& operator=(const User&) = delete;
    bool Admitted() const { return m_admitted; }

private:
    Serial_Port& m_port;
    bool m_admitted = false;
};
