// What every system's serial port shares: the checks before an open, and closing while another
// thread may be inside Send or Receive. The system's own parts are in serial_port_posix.cpp and
// serial_port_win32.cpp.
#include "port/serial_port.h"

#include <chrono>
#include <thread>

#include "port/port_path.h"
#include "protocol/internal_failure.h"

bool Serial_Port::Open(const std::string& name, int baud_rate, int parity, int byte_size,
                       int stop_bits)
try
{
    std::lock_guard<std::mutex> lock(m_transition);
    if (m_is_open.load())
        return false;
    // Settings that cannot be applied are refused before the device is touched.
    if (parity < 0 || parity > 2 || stop_bits < 0 || stop_bits > 2 || byte_size < 5 ||
        byte_size > 8 || baud_rate <= 0)
        return false;
    const std::string path = Port_Path(name);
    if (path.empty())
        return false;
    return Open_Device(path, baud_rate, parity, byte_size, stop_bits);
}
P8_INTERNAL_FAILURE

bool Serial_Port::Open(const std::string& name, Link_Way way)
{
    const Line_Settings line = Line_Of(way);
    return Open(name, line.baud_rate, line.parity, line.byte_size, line.stop_bits);
}

void Serial_Port::Close()
try
{
    Close_Port(false);
}
P8_INTERNAL_FAILURE

void Serial_Port::Close_After_Sending()
try
{
    Close_Port(true);
}
P8_INTERNAL_FAILURE

// A Send or Receive running on another thread is woken and has left the device before it is
// released, so its handle cannot be reused under it.
void Serial_Port::Close_Port(bool deliver_output)
{
    std::lock_guard<std::mutex> lock(m_transition);
    if (!m_is_open.exchange(false))
        return;
    Raise_Wake();
    // Each user is past its wait at once, and its transfer ends or is cancelled.
    while (m_users.load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    Lower_Wake();
    Release_Handle(deliver_output);
    m_handle = -1;
}
