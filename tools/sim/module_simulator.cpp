/*
 * Emulates a serial module behind a pseudo-terminal whose slave name is published as a symbolic
 * link. A background thread (Run) polls the master. Take_Bytes cuts the incoming bytes into AT
 * commands and binary frames, Handle_Request gets an answer from Answer_AT (running program) or
 * Answer_Frame (loader), and Send_Reply writes it back. A restart request makes Begin_Restart
 * switch between program and loader, close the terminal, and perhaps move the link to another COM
 * name. Run reopens the terminal once the restart delay has passed. Registers, flash, the record
 * and the counters are shared with the setters and getters under m_mutex, and changes are
 * announced on m_changed.
 */
#include "sim/module_simulator.h"

#include "protocol/frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// An AT command is a few bytes; anything longer without CR LF is noise, not a request.
constexpr size_t AT_REQUEST_MAX = 32;
// The rest of a request that started arriving this long ago will not come (the program
// closed the port, or gave up); dropping it lets the next request be recognised.
constexpr auto PENDING_LIFETIME = std::chrono::milliseconds(500);
// Bounds every poll, so the thread sees m_stop and ages m_pending at least this often, and a full
// output queue is retried at this pace.
constexpr int POLL_MS = 10;
// Pause while no terminal is open or after a hang-up, so the loop does not spin on a hang-up that
// poll keeps reporting.
constexpr auto IDLE_PAUSE = std::chrono::milliseconds(5);

std::vector<uint8_t> Text_Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// For example "OK" goes out as the six bytes CR LF O K CR LF.
std::vector<uint8_t> Framed_Text(const std::string& answer)
{
    return Text_Bytes("\r\n" + answer + "\r\n");
}

// The CRC goes after the frame, low byte first: a CRC of 0x1234 appends 0x34 then 0x12.
std::vector<uint8_t> With_CRC(std::vector<uint8_t> frame)
{
    const uint16_t crc = p8::Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// Writes all of bytes unless the far side is gone or the simulator stops. The master is
// non-blocking, so a full queue is waited out with poll.
void Write_All(int fd, const uint8_t* bytes, size_t count, const std::atomic<bool>& stop)
{
    // m_stop is checked on every pass, so Stop is not held up by a reader that never drains the
    // line.
    while (count > 0 && !stop.load())
    {
        const ssize_t written = write(fd, bytes, count);
        if (written > 0)
        {
            bytes += written;
            count -= static_cast<size_t>(written);
            continue;
        }
        // A write cut short by a signal is simply repeated.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN)
        {
            // Waits at most POLL_MS for room, then loops to recheck m_stop.
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, POLL_MS);
            continue;
        }
        return; // EIO: no slave side open; the reply is lost as on a real line
    }
}
} // namespace

// Flash starts as FLASH_SIZE zero bytes here; an erase or Set_Flash fills it with 0xFF instead.
Module_Simulator::Module_Simulator(std::string dir, int port)
    : m_dir(std::move(dir)), m_port(port), m_link_path(m_dir + "/COM" + std::to_string(port)),
      m_flash(FLASH_SIZE, 0x00), m_model_code(p8::P8R5262_MODEL_CODE)
{
    // Both copies start as the example configuration, valid.
    const Config_Block block = Example_Config_Block();
    // Copies are numbered from 1; Config_Register maps a copy and a byte index to the register
    // address that holds it.
    for (int copy = 1; copy <= CONFIG_COPY_COUNT; ++copy)
        for (int n = 0; n < CONFIG_BLOCK_SIZE; ++n)
            m_registers[Config_Register(copy, n)] = block[n];
}

Module_Simulator::~Module_Simulator()
{
    Stop();
}

// The terminal is opened outside the lock because Open_Terminal takes m_mutex itself. m_stop is
// cleared before the thread exists so that Run does not return at once.
bool Module_Simulator::Start(std::string* error)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started)
        {
            if (error)
                *error = "already started";
            return false;
        }
    }
    std::string reason;
    if (!Open_Terminal(&reason))
    {
        if (error)
            *error = reason;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
    }
    m_stop = false;
    m_thread = std::thread(&Module_Simulator::Run, this);
    return true;
}

// The thread is joined before Close_Terminal, so Run is no longer reading the master when it is
// closed.
void Module_Simulator::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    Close_Terminal();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_started = false;
}

std::string Module_Simulator::Link_Path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_link_path;
}

std::string Module_Simulator::Device_Path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device_path;
}

bool Module_Simulator::In_Loader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_in_loader;
}

int Module_Simulator::Restart_Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restart_count;
}

// at() throws std::out_of_range if a register of that copy was never stored.
Config_Block Module_Simulator::Copy(int copy) const
{
    Config_Block block{};
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int n = 0; n < CONFIG_BLOCK_SIZE; ++n)
        block[n] = m_registers.at(Config_Register(copy, n));
    return block;
}

void Module_Simulator::Set_Copy(int copy, const Config_Block& block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int n = 0; n < CONFIG_BLOCK_SIZE; ++n)
        m_registers[Config_Register(copy, n)] = block[n];
}

// Flips every bit of the copy's CRC low byte, for example 0x5A becomes 0xA5, so a copy that
// matched its CRC no longer does.
void Module_Simulator::Invalidate_Copy(int copy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registers[Config_Register(copy, CONFIG_CRC_LOW)] ^= 0xFF;
}

// Addresses never written read as 0, the same as a register read frame.
uint8_t Module_Simulator::Register(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_registers.find(address);
    return found == m_registers.end() ? 0 : found->second;
}

std::vector<uint8_t> Module_Simulator::Flash() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash;
}

// The flash is first set to erased (0xFF); bytes beyond FLASH_SIZE are dropped, and any tail not
// covered stays 0xFF.
void Module_Simulator::Set_Flash(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flash.assign(FLASH_SIZE, 0xFF);
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), FLASH_SIZE)),
              m_flash.begin());
}

int Module_Simulator::Erase_Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_erase_count;
}

char Module_Simulator::Input_State() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_input_state;
}

void Module_Simulator::Set_Input_State(char state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_input_state = state;
}

char Module_Simulator::Output_State() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output_state;
}

void Module_Simulator::Set_Output_State(char state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_output_state = state;
}

void Module_Simulator::Set_Silent(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = on;
}

// The next n requests are still recorded and counted, but get no reply.
void Module_Simulator::Ignore_Requests(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests_to_ignore = n;
}

// Any non-empty answer replaces every AT reply of the running program; an empty one restores the
// normal answers.
void Module_Simulator::Set_AT_Error(bool on)
{
    Set_AT_Answer(on ? "ERROR" : "");
}

void Module_Simulator::Set_AT_Answer(const std::string& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_at_answer = answer;
}

void Module_Simulator::Set_Register_Write_Reply(const std::vector<uint8_t>& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_register_write_reply = frame;
}

// A negative address restores the normal behaviour of answering with the address the request
// names.
void Module_Simulator::Set_Read_Reply_Address(int address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_read_reply_address = address;
}

// Keyed by the register number a write request carries in its byte 4; such a write stores this
// value instead of the one sent.
void Module_Simulator::Set_Stored_Value(uint8_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored_values[address] = value;
}

void Module_Simulator::Set_Model_Code(uint16_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_model_code = code;
}

void Module_Simulator::Set_No_Comeback(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_no_comeback = on;
}

// A negative number turns this off; otherwise each restart toggles the link between COM<port> and
// COM<other>.
void Module_Simulator::Set_Renumber_Every_Restart(int other)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_renumber_other = other;
}

// With a terminal already open the link is made at once; otherwise Open_Terminal makes it.
// Replace_Link runs outside the lock.
void Module_Simulator::Set_Slot_Link(const std::string& path)
{
    std::string device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_slot_link = path;
        device = m_device_path;
    }
    if (!device.empty())
        Replace_Link(path, device);
}

void Module_Simulator::Set_Renumber_When_Held(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_renumber_when_held = on;
}

void Module_Simulator::Set_Echo_Prefix(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_echo_prefix = bytes;
}

void Module_Simulator::Set_Refuse_Blocks(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuse_blocks = on;
}

// With n > 0, every n-th batch of block writes gets no echo at all; 0 turns this off.
void Module_Simulator::Set_Lost_Batch_Period(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lost_batch_period = n;
}

// Negative echoes every block; k echoes only the first k blocks of each batch.
void Module_Simulator::Set_Block_Echo_Limit(int k)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_block_echo_limit = k;
}

void Module_Simulator::Set_End_Of_Transfer_Status(uint8_t status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_end_of_transfer_status = status;
}

// A positive gap makes Send_Reply write each reply in two halves with this pause between them.
void Module_Simulator::Set_Split_Reply(std::chrono::milliseconds gap)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_split_gap = gap;
}

void Module_Simulator::Set_Restart_Delay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_restart_delay = delay;
}

std::vector<Module_Simulator::Record_Entry> Module_Simulator::Record() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_record;
}

// The counters go back to zero too, so Wait_For_Requests and Wait_For_Replies count from this
// point.
void Module_Simulator::Clear_Record()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_record.clear();
    m_request_count = 0;
    m_reply_count = 0;
}

size_t Module_Simulator::Request_Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_request_count;
}

size_t Module_Simulator::Reply_Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reply_count;
}

bool Module_Simulator::Current_Line_Speed(Line_Speed* speed) const
{
    // Under the lock so that the master is not closed meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_master >= 0 && Read_Line_Speed(m_master, speed);
}

// True once the count since the last Clear_Record reaches count, false on timeout; the predicate
// form also covers spurious wakeups.
bool Module_Simulator::Wait_For_Requests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_request_count >= count; });
}

bool Module_Simulator::Wait_For_Replies(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_reply_count >= count; });
}

// Checks every 2 ms. stat follows the link, so a dangling link counts as absent when waiting for
// presence, while lstat still sees it when waiting for it to go.
bool Module_Simulator::Wait_For_Link(bool present, std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    const std::string link = Link_Path();
    for (;;)
    {
        struct stat status;
        // Present: the link leads to a device. Gone: not even the link is left.
        const bool now_present = present ? stat(link.c_str(), &status) == 0
                                         : lstat(link.c_str(), &status) == 0;
        if (now_present == present)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs on the simulator's thread until Stop. While no master is open it reopens the terminal once
// m_restart_due has passed, unless coming back is switched off. Otherwise it reads and dispatches
// what the program sends.
void Module_Simulator::Run()
{
    uint8_t buffer[4096];
    while (!m_stop.load())
    {
        if (m_master < 0)
        {
            bool come_back;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                come_back = !m_no_comeback && Clock::now() >= m_restart_due;
            }
            if (come_back && !Open_Terminal(nullptr))
                m_restart_due = Clock::now() + std::chrono::milliseconds(100); // try again
            if (!come_back)
                std::this_thread::sleep_for(IDLE_PAUSE);
            continue;
        }

        pollfd p{m_master, POLLIN, 0};
        // The timeout keeps the loop returning to m_stop and to the age of m_pending when nothing
        // arrives.
        const int ready = poll(&p, 1, POLL_MS);
        if (ready > 0)
        {
            // Data is read before a hang-up is believed: a program may send and close at once.
            if (p.revents & POLLIN)
            {
                const ssize_t got = read(m_master, buffer, sizeof buffer);
                if (got > 0)
                {
                    Take_Bytes(buffer, static_cast<size_t>(got));
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
            }
            // Hang-up: no program has the port open. What it left half sent is void.
            m_pending.clear();
            std::this_thread::sleep_for(IDLE_PAUSE);
            continue;
        }
        // A part-request older than PENDING_LIFETIME is dropped, so its bytes cannot join the
        // start of the next request.
        if (!m_pending.empty() && Clock::now() - m_pending_since > PENDING_LIFETIME)
            m_pending.clear();
    }
}

// A link at `path` to `target`, made under a temporary name and renamed into place, so the name
// never leads to a half-made link and a stale one from an earlier run is replaced.
bool Module_Simulator::Replace_Link(const std::string& path, const std::string& target)
{
    // The process id in the temporary name keeps two simulators sharing a directory apart. The
    // unlink removes a leftover of an earlier try.
    const std::string temporary = path + ".new" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0)
        return false;
    // rename replaces an existing name in one step, so readers see either the old link or the new
    // one.
    if (rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int saved = errno;
        unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    return true;
}

// error may be null, as when Run reopens after a restart. fail formats errno before close can
// change it. The master and device path are published only after every link is in place.
bool Module_Simulator::Open_Terminal(std::string* error)
{
    auto fail = [&](const std::string& what, int fd) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    };
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fail("posix_openpt", -1);
    // The slave side cannot be opened until grantpt and unlockpt have both succeeded.
    if (grantpt(fd) != 0 || unlockpt(fd) != 0)
        return fail("unlockpt", fd);
    char name[128];
    if (ptsname_r(fd, name, sizeof name) != 0)
        return fail("ptsname_r", fd);
    // Raw on the slave side: no echo back to us, no line editing, no CR/LF translation.
    termios settings;
    // Terminal attributes set through the master apply to the slave, which the program opens.
    if (tcgetattr(fd, &settings) != 0)
        return fail("tcgetattr", fd);
    cfmakeraw(&settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return fail("tcsetattr", fd);
    // Non-blocking so that read and write never stall the thread; Write_All handles EAGAIN.
    // Close-on-exec keeps the master out of child processes.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
        fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return fail("fcntl", fd);
    if (!Replace_Link(m_link_path, name))
        return fail("link " + m_link_path, fd);
    std::string slot_link;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        slot_link = m_slot_link;
    }
    if (!slot_link.empty() && !Replace_Link(slot_link, name))
        return fail("link " + slot_link, fd);
    // Master and device path change together under the lock, and waiters are woken.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_master = fd;
    m_device_path = name;
    m_changed.notify_all();
    return true;
}

// m_master is set to -1 under the lock before the close, so Current_Line_Speed and the getters
// never use a closed descriptor.
void Module_Simulator::Close_Terminal()
{
    int fd;
    std::string device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fd = m_master;
        device = m_device_path;
        m_master = -1;
        m_device_path.clear();
        m_changed.notify_all();
    }
    if (fd < 0)
        return;
    // Remove a link only while it is still ours.
    std::string slot_link;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        slot_link = m_slot_link;
    }
    // A link is removed only if it still points at this terminal; one since pointed elsewhere is
    // left alone. readlink adds no terminator, so the returned length bounds the comparison.
    for (const std::string& link : {m_link_path, slot_link})
    {
        char target[128];
        const ssize_t length = link.empty() ? -1 : readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && device == std::string(target, static_cast<size_t>(length)))
            unlink(link.c_str());
    }
    close(fd);
}

// With renumbering on, the restart first waits up to RENUMBER_WINDOW in 5 ms steps for the program
// to close the port. Events of 0 make poll report only hang-up or error. If the program still
// holds the port when the window ends, the link moves to COM<port+1>.
void Module_Simulator::Begin_Restart(bool into_loader)
{
    bool renumber;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        renumber = m_renumber_when_held;
    }
    if (renumber)
    {
        // The master sees a hang-up once no program holds the slave.
        const auto deadline = Clock::now() + RENUMBER_WINDOW;
        bool released = false;
        while (!released && Clock::now() < deadline)
        {
            pollfd p{m_master, 0, 0};
            released = poll(&p, 1, 5) > 0 && (p.revents & POLLHUP);
        }
        renumber = !released;
    }
    {
        // Counted before the link goes, so that whoever sees it gone sees the restart too.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_in_loader = into_loader;
        ++m_restart_count;
        m_last_was_block = false;
    }
    // The old terminal and its links go first; Run later opens a new one at m_link_path.
    Close_Terminal();
    // Bytes after the restart request were sent to the old terminal and are void.
    m_pending.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (renumber)
        m_link_path = m_dir + "/COM" + std::to_string(m_port + 1);
    else if (m_renumber_other >= 0)
    {
        const std::string first = m_dir + "/COM" + std::to_string(m_port);
        // For example, with port 3 and other 7, successive restarts place the link at COM7, COM3,
        // COM7.
        m_link_path = m_link_path == first ? m_dir + "/COM" + std::to_string(m_renumber_other) : first;
    }
    // Run reopens the terminal once this time has passed.
    m_restart_due = Clock::now() + m_restart_delay;
    m_changed.notify_all();
}

// An AT request starts with 'A' and ends at the first CR LF within AT_REQUEST_MAX bytes, so
// "AT\r\n" is 4 bytes. A frame starts with FRAME_ADDRESS and FRAME_FUNCTION, and its third byte
// gives its length through Request_Length. A byte that cannot start a request is skipped one at a
// time, so the parser resynchronises after noise. An incomplete request stays in m_pending for the
// next read.
void Module_Simulator::Take_Bytes(const uint8_t* bytes, size_t count)
{
    if (m_pending.empty())
        m_pending_since = Clock::now();
    m_pending.insert(m_pending.end(), bytes, bytes + count);

    size_t start = 0;
    while (start < m_pending.size())
    {
        const size_t left = m_pending.size() - start;
        const uint8_t first = m_pending[start];
        size_t length = 0;
        if (first == 'A')
        {
            // Only the first AT_REQUEST_MAX bytes after the 'A' are searched for the CR LF.
            for (size_t i = start + 1; i + 1 < m_pending.size() && i - start < AT_REQUEST_MAX; ++i)
                if (m_pending[i] == '\r' && m_pending[i + 1] == '\n')
                {
                    length = i + 2 - start;
                    break;
                }
            if (!length)
            {
                // With AT_REQUEST_MAX bytes buffered and still no CR LF, the 'A' is dropped and
                // the scan resumes at the next byte.
                if (left >= AT_REQUEST_MAX)
                {
                    ++start; // no CR LF in sight: not a command
                    continue;
                }
                break; // wait for the rest
            }
        }
        else if (first == p8::FRAME_ADDRESS)
        {
            // A wrong function byte means the address byte was noise.
            if (left >= 2 && m_pending[start + 1] != p8::FRAME_FUNCTION)
            {
                ++start;
                continue;
            }
            if (left < 3)
                break;
            length = static_cast<size_t>(p8::Request_Length(m_pending[start + 2]));
            // Request_Length gives 0 for a code it does not know; that start byte is skipped.
            if (!length)
            {
                ++start;
                continue;
            }
            if (left < length)
                break;
        }
        else
        {
            ++start; // noise between requests
            continue;
        }
        const std::vector<uint8_t> request(m_pending.begin() + static_cast<long>(start),
                                           m_pending.begin() + static_cast<long>(start + length));
        start += length;
        Handle_Request(request);
        // A master closed by Handle_Request means Begin_Restart ran.
        if (m_master < 0)
        {
            m_pending.clear(); // restarted: the rest went to the old port
            return;
        }
    }
    // Consumed bytes go. A remainder left after a request counts its age from now, since it may be
    // a new request that has just begun.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(start));
    if (!m_pending.empty() && start > 0)
        m_pending_since = Clock::now();
}

// The line speed is read outside the lock and recorded with the request. Silenced and ignored
// requests are still recorded. The reply is sent before any restart, so it reaches the port the
// program is using. A restart always toggles between program and loader: from the program it
// enters the loader, from the loader it returns.
void Module_Simulator::Handle_Request(const std::vector<uint8_t>& request)
{
    Line_Speed speed;
    Read_Line_Speed(m_master, &speed);
    std::vector<uint8_t> reply;
    bool restart = false;
    bool into_loader = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Add_Record(true, request, speed);
        if (m_silent)
            return;
        if (m_requests_to_ignore > 0)
        {
            --m_requests_to_ignore;
            return;
        }
        // Any request other than a block write ends the current batch.
        const bool is_block = request[0] == p8::FRAME_ADDRESS && request[2] == p8::FRAME_BLOCK_WRITE;
        if (request[0] == 'A')
            reply = Answer_AT(std::string(request.begin(), request.end()), &restart);
        else
            reply = Answer_Frame(request, &restart);
        if (!is_block)
            m_last_was_block = false;
        into_loader = !m_in_loader;
    }
    Send_Reply(reply);
    if (restart)
        Begin_Restart(into_loader);
}

// Called with m_mutex held.
std::vector<uint8_t> Module_Simulator::Answer_AT(const std::string& text, bool* restart)
{
    if (m_in_loader)
        return {}; // the loader speaks frames only
    if (!m_at_answer.empty())
        return Framed_Text(m_at_answer);
    if (text == "AT\r\n" || text == "AT+TRG\r\n")
        return Framed_Text("OK");
    if (text == "AT+PIN?\r\n")
        return Framed_Text(std::string("+PIN:") + m_input_state);
    if (text == "AT+OUT?\r\n")
        return Framed_Text(std::string("+OUT:") + m_output_state);
    if (text == "AT+OUT=1\r\n" || text == "AT+OUT=0\r\n")
    {
        m_output_state = text[7];
        return Framed_Text("OK");
    }
    // No reply; Handle_Request restarts the module into the loader.
    if (text == "AT+FWU\r\n")
    {
        *restart = true;
        return {};
    }
    return Framed_Text("ERROR");
}

// Called with m_mutex held.
std::vector<uint8_t> Module_Simulator::Answer_Frame(const std::vector<uint8_t>& frame, bool* restart)
{
    if (!m_in_loader)
        return {}; // frames mean nothing to the running program
    if (!p8::Check_CRC(frame.data(), static_cast<uint8_t>(frame.size())))
        return {}; // a corrupted request is not acted upon
    switch (frame[2])
    {
    case p8::FRAME_IDENTIFY:
        // Byte 3 counts the payload bytes that follow: the model code.
        return With_CRC({p8::FRAME_ADDRESS, p8::FRAME_FUNCTION, p8::FRAME_IDENTIFY, 0x02,
                         static_cast<uint8_t>(m_model_code >> 8), static_cast<uint8_t>(m_model_code & 0xFF)});
    case p8::FRAME_REGISTER_READ:
    {
        // The address comes big-endian from bytes 3 and 4: 0x01 and 0x20 give 0x0120.
        const uint16_t address = m_read_reply_address >= 0 ? static_cast<uint16_t>(m_read_reply_address)
                                                           : static_cast<uint16_t>(frame[3] << 8 | frame[4]);
        const auto found = m_registers.find(address);
        const uint8_t value = found == m_registers.end() ? 0 : found->second;
        return With_CRC({p8::FRAME_ADDRESS, p8::FRAME_FUNCTION, p8::FRAME_REGISTER_READ,
                         static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), value});
    }
    case p8::FRAME_REGISTER_WRITE:
    {
        // A preset reply overrides everything. Otherwise the register numbered by byte 4 is
        // written, and the request itself is echoed as the reply.
        if (!m_register_write_reply.empty())
            return m_register_write_reply;
        const auto stored = m_stored_values.find(frame[4]);
        m_registers[frame[4]] = stored == m_stored_values.end() ? frame[5] : stored->second;
        return frame;
    }
    case p8::FRAME_ERASE:
        // The loader erases the whole program memory whatever address the request names.
        m_flash.assign(FLASH_SIZE, 0xFF);
        ++m_erase_count;
        // The reply is the first five bytes of the request with a fresh CRC.
        return With_CRC(std::vector<uint8_t>(frame.begin(), frame.begin() + 5));
    case p8::FRAME_BLOCK_WRITE:
    {
        const int address = frame[3] << 8 | frame[4];
        // A block must lie wholly inside flash: address + FIRMWARE_BLOCK_SIZE may equal FLASH_SIZE
        // but not exceed it.
        if (address + p8::FIRMWARE_BLOCK_SIZE > FLASH_SIZE)
            return {}; // outside the program memory: refused
        if (m_refuse_blocks)
            return With_CRC({p8::FRAME_ADDRESS, p8::FRAME_FUNCTION, p8::FRAME_BLOCK_WRITE, 0xEE});
        // Flash programming only clears bits; an erased cell (0xFF) takes the byte as is,
        // and writing the same block again changes nothing.
        for (int i = 0; i < p8::FIRMWARE_BLOCK_SIZE; ++i)
            m_flash[static_cast<size_t>(address + i)] &= frame[5 + static_cast<size_t>(i)];
        // A batch is a run of block writes in rising address order, at most 12 long; the
        // program starts the next batch from the lowest block still pending.
        if (!m_last_was_block || address <= m_batch_last_address || m_batch_blocks >= BLOCKS_PER_BATCH)
            m_batch_blocks = 0;
        // m_batch_blocks now holds the number of earlier blocks in this batch. Writes at rising
        // addresses A < B < C give 0, 1, 2; a following write at A starts a new batch at 0.
        m_last_was_block = true;
        m_batch_last_address = address;
        if (m_batch_blocks == 0)
            ++m_batch_number;
        // For example, a period of 3 silences batches 3, 6, 9 and so on.
        const bool batch_lost = m_lost_batch_period > 0 && m_batch_number % m_lost_batch_period == 0;
        const bool echo = !batch_lost && (m_block_echo_limit < 0 || m_batch_blocks < m_block_echo_limit);
        // The echo prefix goes only in the reply to a batch's first block, even when that block's
        // echo is withheld.
        std::vector<uint8_t> reply = m_batch_blocks == 0 ? m_echo_prefix : std::vector<uint8_t>();
        ++m_batch_blocks;
        if (echo)
            reply.insert(reply.end(), frame.begin(), frame.end());
        return reply;
    }
    case p8::FRAME_END_OF_TRANSFER:
        // The status byte is whatever Set_End_Of_Transfer_Status last gave.
        return With_CRC({p8::FRAME_ADDRESS, p8::FRAME_FUNCTION, p8::FRAME_END_OF_TRANSFER, m_end_of_transfer_status});
    // No reply; the restart leaves the loader for the running program.
    case p8::FRAME_EXIT:
        *restart = true;
        return {};
    default:
        return {};
    }
}

// The reply is recorded before it is written. When split, a 7-byte reply goes out as 3 bytes, then
// the gap, then 4.
void Module_Simulator::Send_Reply(const std::vector<uint8_t>& reply)
{
    if (reply.empty())
        return;
    std::chrono::milliseconds gap;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gap = m_split_gap;
        // Replies are recorded with a zero line speed; only requests carry a measured one.
        Add_Record(false, reply, Line_Speed());
    }
    if (gap.count() > 0 && reply.size() > 1)
    {
        const size_t half = reply.size() / 2;
        Write_All(m_master, reply.data(), half, m_stop);
        std::this_thread::sleep_for(gap);
        Write_All(m_master, reply.data() + half, reply.size() - half, m_stop);
    }
    else
    {
        Write_All(m_master, reply.data(), reply.size(), m_stop);
    }
}

// Called with m_mutex held.
void Module_Simulator::Add_Record(bool is_request, const std::vector<uint8_t>& bytes,
                                  const Line_Speed& speed)
{
    Record_Entry entry;
    entry.is_request = is_request;
    entry.bytes = bytes;
    entry.time = Clock::now();
    entry.speed = speed;
    m_record.push_back(std::move(entry));
    if (is_request)
        ++m_request_count;
    else
        ++m_reply_count;
    m_changed.notify_all();
}
