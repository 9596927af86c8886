#include "port/serial_port.h"

#include "platform/text_win32.h"
#include "protocol/internal_failure.h"
#include "port/port_path.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

// Timing of a transfer, the same as on POSIX but left to the driver: a read ends when the
// buffer is full or the line has been silent for Byte_Gap_Ms after a byte, and the totals only
// bound a line that never falls silent.
namespace
{
constexpr DWORD Byte_Gap_Ms = 200;
constexpr DWORD Read_Total_Ms = 5000;
constexpr DWORD Write_Total_Ms = 2000;
constexpr DWORD Per_Byte_Ms = 500;
// How long a Send waits for a write the driver could not finish at once.
constexpr DWORD Send_Wait_Ms = 1000;
// The driver's queue sizes each way.
constexpr DWORD Queue_Size = 1024;
// How often Wait_Input looks at the input queue when the driver cannot signal a byte.
constexpr DWORD Input_Poll_Ms = 20;

constexpr DWORD Purge_Input = PURGE_RXABORT | PURGE_RXCLEAR;
constexpr DWORD Purge_All = PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR;

using Clock = std::chrono::steady_clock;

HANDLE As_Handle(intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

// Milliseconds from now until the deadline, rounded up so that a wait never ends early.
DWORD Ms_Until(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    const long long ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

// Bytes waiting to be read, or -1 when the device does not answer (gone).
long Input_Queued(HANDLE device)
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(device, &errors, &status))
        return -1;
    return static_cast<long>(status.cbInQue);
}

// Raw 8-bit bytes, no flow control of any kind and the modem lines held inactive; parity is
// sent and checked but a bad byte is passed on as it came.
bool Apply_Line_Settings(HANDLE device, int baud_rate, int parity, int byte_size, int stop_bits)
{
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(device, &settings))
        return false;
    static const BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY};
    static const BYTE stops[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
    settings.BaudRate = static_cast<DWORD>(baud_rate);
    settings.ByteSize = static_cast<BYTE>(byte_size);
    settings.Parity = parities[parity];
    settings.StopBits = stops[stop_bits];
    settings.fBinary = TRUE;
    settings.fParity = parity != 0 ? TRUE : FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_DISABLE;
    settings.fRtsControl = RTS_CONTROL_DISABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    settings.EofChar = 0;
    return SetCommState(device, &settings) != 0;
}

// An event for one overlapped transfer, closed with it.
class Transfer
{
public:
    Transfer() { m_overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Transfer()
    {
        if (m_overlapped.hEvent)
            CloseHandle(m_overlapped.hEvent);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    bool Ready() const { return m_overlapped.hEvent != nullptr; }
    OVERLAPPED* Overlapped() { return &m_overlapped; }

    // Waits for the transfer started on device to end, for wake (Close) or for wait_ms,
    // whichever comes first, and returns the count transferred. However the wait ended, the
    // transfer is over on return: one still running is cancelled and its end awaited, because
    // the driver writes to this OVERLAPPED and to the caller's buffer until then.
    DWORD Finish(HANDLE device, HANDLE wake, DWORD wait_ms)
    {
        const HANDLE events[2] = {m_overlapped.hEvent, wake};
        WaitForMultipleObjects(2, events, FALSE, wait_ms);
        DWORD done = 0;
        if (GetOverlappedResult(device, &m_overlapped, &done, FALSE))
            return done;
        if (GetLastError() == ERROR_IO_INCOMPLETE)
        {
            CancelIoEx(device, &m_overlapped);
            // A cancelled transfer still reports the bytes it moved before the cancel.
            if (GetOverlappedResult(device, &m_overlapped, &done, TRUE))
                return done;
        }
        ClearCommError(device, nullptr, nullptr);
        return done;
    }

private:
    OVERLAPPED m_overlapped{};
};
} // namespace

Serial_Port::Serial_Port() = default;

Serial_Port::~Serial_Port()
{
    Close();
    if (m_wake != -1)
        CloseHandle(As_Handle(m_wake));
}

bool Serial_Port::Open_Device(const std::string& path, int baud_rate, int parity, int byte_size,
                              int stop_bits)
{
    if (m_wake == -1)
    {
        const HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!wake)
            return false;
        m_wake = reinterpret_cast<intptr_t>(wake);
    }

    // Share mode 0: no other program gets the port while we hold it.
    const HANDLE device = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    if (!SetupComm(device, Queue_Size, Queue_Size) ||
        !Apply_Line_Settings(device, baud_rate, parity, byte_size, stop_bits))
    {
        CloseHandle(device);
        return false;
    }
    // The time-outs end every read and write; a driver that refuses them would leave a read
    // waiting for a silent module without end, so the port does not open.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = Byte_Gap_Ms;
    timeouts.ReadTotalTimeoutMultiplier = Per_Byte_Ms;
    timeouts.ReadTotalTimeoutConstant = Read_Total_Ms;
    timeouts.WriteTotalTimeoutMultiplier = Per_Byte_Ms;
    timeouts.WriteTotalTimeoutConstant = Write_Total_Ms;
    if (!SetCommTimeouts(device, &timeouts))
    {
        CloseHandle(device);
        return false;
    }
    PurgeComm(device, Purge_All);

    m_handle = reinterpret_cast<intptr_t>(device);
    m_is_open.store(true);
    return true;
}

// Writes all bytes; the driver's write time-out (2000 ms plus 500 ms per byte) bounds the
// write, and this call waits for it at most Send_Wait_Ms. Returns the count written, which is
// short only on time-out, error or Close.
int Serial_Port::Send(const uint8_t* bytes, int count)
try
{
    User user(*this);
    if (!user.Admitted() || !bytes || count <= 0)
        return 0;
    const HANDLE device = As_Handle(m_handle);
    // Clears an error state left by an earlier transfer, which would fail this one.
    ClearCommError(device, nullptr, nullptr);
    Transfer transfer;
    if (!transfer.Ready())
        return 0;
    if (WriteFile(device, bytes, static_cast<DWORD>(count), nullptr, transfer.Overlapped()))
        return static_cast<int>(transfer.Finish(device, As_Handle(m_wake), 0));
    if (GetLastError() != ERROR_IO_PENDING)
    {
        ClearCommError(device, nullptr, nullptr);
        return 0;
    }
    return static_cast<int>(transfer.Finish(device, As_Handle(m_wake), Send_Wait_Ms));
}
P8_INTERNAL_FAILURE

// Returns 0 at once when the port is closed or no byte waits. Otherwise reads one burst, ended
// by the driver's read time-outs (and, should a driver not keep them, by a wait as long): when
// capacity bytes are in, or 200 ms pass without a new byte, or 5000 ms plus 500 ms per
// requested byte have passed in all; or by Close. Returns the
// count read, including the bytes read before a device error ended the burst.
int Serial_Port::Receive(uint8_t* buffer, int capacity)
try
{
    User user(*this);
    if (!user.Admitted() || !buffer || capacity <= 0)
        return 0;
    const HANDLE device = As_Handle(m_handle);
    if (Input_Queued(device) <= 0)
        return 0;
    Transfer transfer;
    if (!transfer.Ready())
        return 0;
    if (!ReadFile(device, buffer, static_cast<DWORD>(capacity), nullptr, transfer.Overlapped()) &&
        GetLastError() != ERROR_IO_PENDING)
    {
        ClearCommError(device, nullptr, nullptr);
        return 0;
    }
    // The driver's time-outs end the read; the wait is bounded the same all the same.
    const long long bound = Read_Total_Ms + static_cast<long long>(Per_Byte_Ms) * capacity;
    const DWORD wait_ms = static_cast<DWORD>(std::min<long long>(bound, INFINITE - 1));
    return static_cast<int>(transfer.Finish(device, As_Handle(m_wake), wait_ms));
}
P8_INTERNAL_FAILURE

// Looks at the input queue in Input_Poll_Ms steps, sleeping on the wake event in between.
// WaitCommEvent would end the wait at the first byte, but Wine ends it at once, with nothing
// received, on a port without modem lines (a pseudo-terminal), so it cannot be trusted to
// sleep. A step of 20 ms is well inside the 200 ms gap that ends a burst.
bool Serial_Port::Wait_Input(int timeout_ms)
try
{
    User user(*this);
    if (!user.Admitted())
        return false;
    const HANDLE device = As_Handle(m_handle);
    const HANDLE wake = As_Handle(m_wake);
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;)
    {
        // A device that has gone (-1) is waited out like a silent one, so that the caller's
        // idle loop does not spin.
        if (Input_Queued(device) > 0)
            return true;
        const DWORD left = Ms_Until(deadline);
        if (left == 0)
            return false;
        if (WaitForSingleObject(wake, std::min(left, Input_Poll_Ms)) != WAIT_TIMEOUT ||
            !m_is_open.load())
            return false;
    }
}
P8_INTERNAL_FAILURE

void Serial_Port::Raise_Wake()
{
    SetEvent(As_Handle(m_wake));
}

void Serial_Port::Lower_Wake()
{
    ResetEvent(As_Handle(m_wake));
}

// The Send or Receive that was woken has cancelled its transfer and left the handle.
void Serial_Port::Release_Handle(bool deliver_output)
{
    const HANDLE device = As_Handle(m_handle);
    bool delivered = false;
    if (deliver_output)
    {
        // Waits for the driver's queue to empty, bounded like a write. Not FlushFileBuffers:
        // it waits without limit on a device that takes nothing.
        const auto deadline = Clock::now() + std::chrono::milliseconds(Write_Total_Ms);
        for (;;)
        {
            DWORD errors = 0;
            COMSTAT status{};
            if (!ClearCommError(device, &errors, &status))
                break;
            if (status.cbOutQue == 0)
            {
                delivered = true;
                break;
            }
            if (Clock::now() >= deadline)
                break;
            Sleep(1);
        }
    }
    // Output is purged unless it was delivered, also so that the close does not wait for a
    // device that takes nothing.
    ClearCommError(device, nullptr, nullptr);
    PurgeComm(device, delivered ? Purge_Input : Purge_All);
    CloseHandle(device);
}
