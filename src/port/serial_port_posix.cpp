#include "port/serial_port.h"

#include "protocol/internal_failure.h"
#include "port/port_path.h"
#include "port/port_probe.h"
#include "port/serial_baud.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Timing of a transfer. A burst ends when the buffer is full or the line has been silent for
// Byte_Gap_Ms after the last byte; the totals only bound a line that never falls silent.
// The driver queue sizes (1024 each way) need nothing here: the kernel's terminal buffers are
// larger and fixed.
namespace
{
constexpr int Byte_Gap_Ms = 200;
constexpr long long Read_Total_Ms = 5000;
constexpr long long Write_Total_Ms = 2000;
constexpr long long Per_Byte_Ms = 500;

using Clock = std::chrono::steady_clock;

// Milliseconds from now until the deadline as a poll time-out: rounded up so that a wait
// never ends early, and capped at what an int holds (a write of millions of bytes).
int Ms_Until(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    const long long ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

tcflag_t Byte_Size_Flag(int byte_size)
{
    switch (byte_size)
    {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Raw 8-bit bytes, receiver on, modem status lines ignored, no flow control of any kind.
bool Apply_Line_Settings(int fd, int parity, int byte_size, int stop_bits)
{
    struct termios settings;
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | Byte_Size_Flag(byte_size);
    if (parity != 0)
        settings.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    // One and a half stop bits has no termios form; CSTOPB asks for two (a 16550 sends one
    // and a half with five data bits anyway).
    if (stop_bits != 0)
        settings.c_cflag |= CSTOPB;
    // VMIN 1: on this non-blocking descriptor a read with nothing waiting fails with EAGAIN,
    // so a read that returns 0 means hang-up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Gives the device back: exclusive mode off (the flag belongs to the terminal and outlives
// this descriptor), then the close releases the flock.
void Release_Device(int fd)
{
    ioctl(fd, TIOCNXCL);
    close(fd);
}
} // namespace

Serial_Port::Serial_Port() = default;

Serial_Port::~Serial_Port()
{
    Close();
    if (m_wake >= 0)
        close(static_cast<int>(m_wake));
}

bool Serial_Port::Open_Device(const std::string& path, int baud_rate, int parity, int byte_size,
                              int stop_bits)
{
    if (m_wake < 0)
    {
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            return false;
    }

    const int fd = Open_Exclusive(path);
    if (fd < 0)
        return false;
    if (ioctl(fd, TIOCEXCL) != 0 || !Apply_Line_Settings(fd, parity, byte_size, stop_bits) ||
        !Set_Line_Speed(fd, static_cast<unsigned>(baud_rate)))
    {
        Release_Device(fd);
        return false;
    }
    // The open raised DTR and RTS; hold both inactive. A pseudo-terminal has no modem lines
    // and refuses the request, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    tcflush(fd, TCIOFLUSH);

    m_handle = fd;
    m_is_open.store(true);
    return true;
}

namespace
{
// Waits until fd is ready for events or the wake counter is raised (Close). False on Close, on
// time-out, and when the device reports hang-up or error without being ready.
bool Wait_Ready(int fd, int wake, const std::atomic<bool>& open, short events, int timeout_ms)
{
    struct pollfd watched[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    int ready;
    do
        ready = poll(watched, 2, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0 || watched[1].revents != 0 || !open.load())
        return false;
    return (watched[0].revents & events) != 0;
}
} // namespace

// Writes all bytes, waiting for room in the driver queue, for at most 2000 ms plus 500 ms per
// byte in all. Returns the count written, which is short only on time-out, error or Close.
int Serial_Port::Send(const uint8_t* bytes, int count)
try
{
    User user(*this);
    if (!user.Admitted() || !bytes || count <= 0)
        return 0;
    const int fd = static_cast<int>(m_handle);
    const int wake = static_cast<int>(m_wake);
    const auto deadline = Clock::now() + std::chrono::milliseconds(Write_Total_Ms +
                                                                   Per_Byte_Ms * count);
    int written = 0;
    while (written < count)
    {
        const ssize_t n = write(fd, bytes + written, static_cast<size_t>(count - written));
        if (n > 0)
        {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        const int left = Ms_Until(deadline);
        if (left <= 0 || !Wait_Ready(fd, wake, m_is_open, POLLOUT, left))
            break;
    }
    return written;
}
P8_INTERNAL_FAILURE

// Returns 0 at once when the port is closed or no byte waits. Otherwise reads one burst: until
// capacity bytes are in, or 200 ms pass without a new byte, or 5000 ms plus 500 ms per
// requested byte have passed in all, or Close is called. Returns the count read, including
// the bytes read before a device error ended the burst.
int Serial_Port::Receive(uint8_t* buffer, int capacity)
try
{
    User user(*this);
    if (!user.Admitted() || !buffer || capacity <= 0)
        return 0;
    const int fd = static_cast<int>(m_handle);
    const int wake = static_cast<int>(m_wake);
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0)
        return 0;

    const auto deadline = Clock::now() + std::chrono::milliseconds(Read_Total_Ms +
                                                                   Per_Byte_Ms * capacity);
    auto gap_end = Clock::now() + std::chrono::milliseconds(Byte_Gap_Ms);
    int received = 0;
    while (received < capacity)
    {
        const ssize_t n = read(fd, buffer + received, static_cast<size_t>(capacity - received));
        if (n > 0)
        {
            received += static_cast<int>(n);
            gap_end = Clock::now() + std::chrono::milliseconds(Byte_Gap_Ms);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or an error: the device has gone (hang-up, adapter unplugged).
        if (n == 0 || errno != EAGAIN)
            break;
        const int left = std::min(Ms_Until(gap_end), Ms_Until(deadline));
        if (left <= 0 || !Wait_Ready(fd, wake, m_is_open, POLLIN, left))
            break;
    }
    return received;
}
P8_INTERNAL_FAILURE

bool Serial_Port::Wait_Input(int timeout_ms)
try
{
    User user(*this);
    if (!user.Admitted())
        return false;
    const int fd = static_cast<int>(m_handle);
    const int wake = static_cast<int>(m_wake);
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    struct pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready;
    do
        ready = poll(watched, 2, Ms_Until(deadline));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0 || watched[1].revents != 0 || !m_is_open.load())
        return false;
    if ((watched[0].revents & POLLIN) && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        return true;
    if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))
    {
        // The device has gone (unplugged, or the far end of a pseudo-terminal closed). It
        // reports itself ready at once and for ever, which would turn the caller's idle wait
        // into a busy loop: rest out the wait instead, still woken by Close.
        struct pollfd woken = {wake, POLLIN, 0};
        int left;
        while ((left = Ms_Until(deadline)) > 0 && poll(&woken, 1, left) < 0 && errno == EINTR)
        {
        }
        return false;
    }
    return false;
}
P8_INTERNAL_FAILURE

void Serial_Port::Raise_Wake()
{
    const uint64_t one = 1;
    while (write(static_cast<int>(m_wake), &one, sizeof one) < 0 && errno == EINTR)
    {
    }
}

void Serial_Port::Lower_Wake()
{
    uint64_t drained;
    while (read(static_cast<int>(m_wake), &drained, sizeof drained) < 0 && errno == EINTR)
    {
    }
}

void Serial_Port::Release_Handle(bool deliver_output)
{
    bool delivered = false;
    if (deliver_output)
    {
        // Waits for the driver's queue to empty, bounded like a write: a device that takes
        // nothing must not hold the caller. The close below then waits only for the last
        // bytes in the hardware.
        const auto deadline = Clock::now() + std::chrono::milliseconds(Write_Total_Ms);
        int queued = 0;
        while (ioctl(static_cast<int>(m_handle), TIOCOUTQ, &queued) == 0 && queued > 0 &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delivered = queued == 0;
    }
    // Output is flushed unless it was delivered, also so that the close does not wait for a
    // device that takes nothing. A flush of output on a pseudo-terminal would also discard
    // what the far end has not read yet.
    tcflush(static_cast<int>(m_handle), delivered ? TCIFLUSH : TCIOFLUSH);
    Release_Device(static_cast<int>(m_handle));
}
