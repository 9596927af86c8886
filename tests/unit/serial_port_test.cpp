// Serial_Port and the port probe on real pseudo-terminals: each port is a pty slave linked as
// <temp dir>/COMn, and P8R5262_PORT_DIR points at the directory.

#include "port/port_probe.h"
#include "port/serial_baud.h"
#include "port/serial_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double Ms_Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The master side of a pseudo-terminal; the slave is the serial device under test.
struct Pseudo_Terminal
{
    int master = -1;
    std::string slave;

    Pseudo_Terminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
            ptsname_r(master, name, sizeof name) != 0)
            ADD_FAILURE() << "no pseudo-terminal";
        slave = name;
    }
    ~Pseudo_Terminal() { Close_Master(); }
    Pseudo_Terminal(const Pseudo_Terminal&) = delete;
    Pseudo_Terminal& operator=(const Pseudo_Terminal&) = delete;

    void Close_Master()
    {
        if (master >= 0)
            close(master);
        master = -1;
    }

    void Write(const std::string& bytes) const
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What the port sent: reads until count bytes are in or timeout_ms pass.
    std::string Read(std::size_t count, int timeout_ms = 1000) const
    {
        std::string bytes;
        const auto start = Clock::now();
        while (bytes.size() < count && Ms_Since(start) < timeout_ms)
        {
            struct pollfd ready = {master, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        return bytes;
    }
};

// A fresh port directory in the environment for each test.
class Serial_Port_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-serial-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        ASSERT_EQ(setenv("P8R5262_PORT_DIR", m_dir.c_str(), 1), 0);
    }

    void TearDown() override
    {
        unsetenv("P8R5262_PORT_DIR");
        std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }

    // Makes <dir>/<name> a link to target.
    void Link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), (m_dir + "/" + name).c_str()), 0) << name;
    }

    std::string m_dir;
};

std::string Text(const std::vector<uint8_t>& bytes, int count)
{
    return std::string(bytes.begin(), bytes.begin() + (count > 0 ? count : 0));
}

// True when another program could take the device right now.
bool Device_Is_Free(const std::string& path)
{
    const int fd = Open_Exclusive(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Receive until something arrives (a write on the master reaches the slave a moment later).
int Receive_First(Serial_Port& port, std::vector<uint8_t>& buffer)
{
    const auto start = Clock::now();
    int count = 0;
    while (count == 0 && Ms_Since(start) < 1000)
    {
        count = port.Receive(buffer.data(), static_cast<int>(buffer.size()));
        if (count == 0)
            std::this_thread::sleep_for(milliseconds(1));
    }
    return count;
}

struct Line_Case
{
    int baud;
    int parity;
    int stop_bits;
};

TEST_F(Serial_Port_Test, Open_Sets_Speed_Raw_Mode_And_No_Flow_Control)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    // A pseudo-terminal forces 8 data bits without parity bit; it keeps the speed, the odd/even
    // choice and the stop bits, so those are what can be seen here.
    const Line_Case cases[] = {
        {1500, 0, 0}, {115200, 0, 0}, {9600, 1, 2}, {1500, 2, 1}, {250000, 0, 2},
    };
    for (const Line_Case& c : cases)
    {
        SCOPED_TRACE("baud " + std::to_string(c.baud) + " parity " + std::to_string(c.parity) +
                     " stop " + std::to_string(c.stop_bits));
        Serial_Port port;
        ASSERT_TRUE(port.Open("COM3", c.baud, c.parity, 8, c.stop_bits));
        EXPECT_TRUE(port.Is_Open());

        unsigned input_baud = 0, output_baud = 0;
        ASSERT_TRUE(Get_Line_Speed(pty.master, input_baud, output_baud));
        EXPECT_EQ(input_baud, static_cast<unsigned>(c.baud));
        EXPECT_EQ(output_baud, static_cast<unsigned>(c.baud));

        struct termios settings;
        ASSERT_EQ(tcgetattr(pty.master, &settings), 0);
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.stop_bits != 0);
        EXPECT_EQ((settings.c_cflag & PARODD) != 0, c.parity == 1);
        EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0u);
        EXPECT_EQ(settings.c_oflag & OPOST, 0u);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        port.Close();
        EXPECT_FALSE(port.Is_Open());
    }
}

TEST_F(Serial_Port_Test, Bytes_Pass_Unchanged_Both_Ways)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    const std::string all_bytes = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    EXPECT_EQ(port.Send(reinterpret_cast<const uint8_t*>(all_bytes.data()), 256), 0)
        << "closed port";
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));

    const std::string command = "AT+PIN?\r\n";
    EXPECT_EQ(port.Send(reinterpret_cast<const uint8_t*>(command.data()),
                        static_cast<int>(command.size())),
              static_cast<int>(command.size()));
    EXPECT_EQ(pty.Read(command.size()), command);
    EXPECT_EQ(port.Send(reinterpret_cast<const uint8_t*>(all_bytes.data()), 256), 256);
    EXPECT_EQ(pty.Read(256), all_bytes);

    pty.Write(all_bytes);
    std::vector<uint8_t> buffer(512);
    int count = Receive_First(port, buffer);
    // One burst, though the pty may hand it over in pieces.
    EXPECT_EQ(Text(buffer, count), all_bytes);
}

TEST_F(Serial_Port_Test, Open_On_An_Open_Port_Fails_And_Leaves_It_Usable)
{
    Pseudo_Terminal pty, other;
    Link(pty.slave, "COM3");
    Link(other.slave, "COM4");
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 1500, 0, 8, 0));
    EXPECT_FALSE(port.Open("COM3", 115200, 0, 8, 0));
    EXPECT_FALSE(port.Open("COM4", 115200, 0, 8, 0));
    EXPECT_TRUE(port.Is_Open());
    EXPECT_TRUE(Device_Is_Free(other.slave)) << "the refused Open must not hold COM4";

    unsigned input_baud = 0, output_baud = 0;
    ASSERT_TRUE(Get_Line_Speed(pty.master, input_baud, output_baud));
    EXPECT_EQ(output_baud, 1500u) << "settings untouched";

    const uint8_t ping[] = {'A', 'T', '\r', '\n'};
    EXPECT_EQ(port.Send(ping, 4), 4);
    EXPECT_EQ(pty.Read(4), "AT\r\n");
    pty.Write("\r\nOK\r\n");
    std::vector<uint8_t> buffer(64);
    int count = Receive_First(port, buffer);
    EXPECT_EQ(Text(buffer, count), "\r\nOK\r\n");
}

TEST_F(Serial_Port_Test, Refused_Settings_Do_Not_Hold_The_Device)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    struct Bad
    {
        int baud, parity, byte_size, stop_bits;
    };
    const Bad cases[] = {
        {115200, 3, 8, 0}, {115200, 0, 8, 3}, {115200, -1, 8, 0},
        {115200, 0, 9, 0}, {115200, 0, 4, 0}, {0, 0, 8, 0},
    };
    Serial_Port port;
    for (const Bad& c : cases)
    {
        SCOPED_TRACE("baud " + std::to_string(c.baud) + " parity " + std::to_string(c.parity) +
                     " size " + std::to_string(c.byte_size) + " stop " +
                     std::to_string(c.stop_bits));
        EXPECT_FALSE(port.Open("COM3", c.baud, c.parity, c.byte_size, c.stop_bits));
        EXPECT_FALSE(port.Is_Open());
        EXPECT_TRUE(Device_Is_Free(pty.slave));
    }
    EXPECT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
}

TEST_F(Serial_Port_Test, Names_And_Files_That_Are_No_Port_Fail)
{
    Pseudo_Terminal pty;
    // Links whose names are not port names must never be reached.
    Link(pty.slave, "com3");
    Link(pty.slave, "COM3 ");
    Link(pty.slave, "COM03");
    Link(pty.slave, "COM50");
    Link(m_dir + "/nowhere", "COM4");
    const std::string file = m_dir + "/COM5";
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);

    Serial_Port port;
    for (const char* name : {"com3", "COM3 ", "COM03", "COM50", "COMX", "COM3", "COM4", "COM5"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(port.Open(name, 115200, 0, 8, 0));
        EXPECT_FALSE(port.Is_Open());
    }
    EXPECT_TRUE(Device_Is_Free(pty.slave));
    // The plain file opened and locked but is no terminal: the lock went with the descriptor.
    const int other = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

// Another program holding the device: by flock on its own open file, or by exclusive mode
// (which as root does not stop our open; it must still count as held).
TEST_F(Serial_Port_Test, Port_Held_Elsewhere_Is_Refused_And_Not_Listed)
{
    for (const bool by_flock : {true, false})
    {
        SCOPED_TRACE(by_flock ? "flock" : "exclusive mode");
        Pseudo_Terminal pty;
        const std::string name = by_flock ? "COM8" : "COM9";
        Link(pty.slave, name);
        const int holder = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        if (by_flock)
        {
            ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        else
        {
            ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
        }

        Serial_Port port;
        EXPECT_FALSE(port.Open(name, 115200, 0, 8, 0));
        EXPECT_FALSE(port.Is_Open());
        EXPECT_EQ(Probe_Ports(), std::vector<std::string>{});

        if (!by_flock)
        {
            ASSERT_EQ(ioctl(holder, TIOCNXCL), 0);
        }
        close(holder);
        EXPECT_EQ(Probe_Ports(), std::vector<std::string>{name});
        EXPECT_TRUE(port.Open(name, 115200, 0, 8, 0));
        port.Close();
        ASSERT_EQ(unlink((m_dir + "/" + name).c_str()), 0);
    }
}

TEST_F(Serial_Port_Test, Probe_Lists_Free_Ports_In_Ascending_Order)
{
    Pseudo_Terminal com1, com3, com7, com12, com49, com50;
    Link(com1.slave, "COM1");
    Link(com3.slave, "COM3");
    Link(com7.slave, "COM7");
    Link(com12.slave, "COM12");
    Link(com49.slave, "COM49");
    Link(com50.slave, "COM50");
    Link(m_dir + "/nowhere", "COM20");
    const int fd = open((m_dir + "/COM30").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);

    const std::vector<std::string> all = {"COM1", "COM3", "COM7", "COM12", "COM49"};
    EXPECT_EQ(Probe_Ports(), all);
    EXPECT_EQ(Probe_Ports(m_dir.c_str()), all);

    // A port this program holds is left out, and the probe does not disturb it.
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    EXPECT_EQ(Probe_Ports(), (std::vector<std::string>{"COM1", "COM7", "COM12", "COM49"}));
    const uint8_t ping[] = {'A', 'T', '\r', '\n'};
    EXPECT_EQ(port.Send(ping, 4), 4);
    EXPECT_EQ(com3.Read(4), "AT\r\n");
    port.Close();
    EXPECT_EQ(Probe_Ports(), all) << "Close gives the port back";
}

TEST_F(Serial_Port_Test, Close_Releases_The_Device_And_It_Reopens)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    port.Close(); // closed already: nothing happens
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0)) << round;
        EXPECT_FALSE(Device_Is_Free(pty.slave));
        pty.Write("lost"); // unread input is discarded at Close
        std::this_thread::sleep_for(milliseconds(10));
        port.Close();
        port.Close();
        EXPECT_FALSE(port.Is_Open());
        EXPECT_TRUE(Device_Is_Free(pty.slave));
        // Exclusive mode is the terminal's, not the descriptor's: it must be off again.
        const int probe = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        int exclusive = -1;
        ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0);
        close(probe);
    }
    // Input that arrived while the port was closed belongs to no one either.
    pty.Write("stale");
    std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    std::this_thread::sleep_for(milliseconds(10));
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(port.Receive(buffer.data(), 64), 0) << "input of an earlier session";
}

TEST_F(Serial_Port_Test, Receive_Returns_At_Once_When_Nothing_Waits)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    std::vector<uint8_t> buffer(256);
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "open, idle" : "closed");
        if (open)
        {
            ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
        }
        double slowest = 0;
        for (int i = 0; i < 50; ++i)
        {
            const auto start = Clock::now();
            EXPECT_EQ(port.Receive(buffer.data(), 256), 0);
            slowest = std::max(slowest, Ms_Since(start));
        }
        EXPECT_LT(slowest, 5.0);
    }
}

TEST_F(Serial_Port_Test, Receive_Returns_The_Whole_Reply_After_200_Ms_Of_Silence)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));

    std::atomic<long long> last_write_ns{0};
    pty.Write("\r\n+PIN:");
    std::thread second_part([&] {
        std::this_thread::sleep_for(milliseconds(50));
        // Stamped before the write: a thread descheduled between the two could only make the
        // gap measured below longer, never shorter than the silence the port waited.
        last_write_ns = Clock::now().time_since_epoch().count();
        pty.Write("1\r\n");
    });
    std::vector<uint8_t> buffer(256);
    const int count = Receive_First(port, buffer);
    const auto returned = Clock::now();
    second_part.join();
    EXPECT_EQ(Text(buffer, count), "\r\n+PIN:1\r\n");
    const double after_last = std::chrono::duration<double, std::milli>(
                                  returned - Clock::time_point(Clock::duration(last_write_ns)))
                                  .count();
    EXPECT_GE(after_last, 195.0);
    EXPECT_LT(after_last, 400.0);
}

TEST_F(Serial_Port_Test, Receive_Returns_As_Soon_As_The_Buffer_Is_Full)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    pty.Write("0123456789");
    std::vector<uint8_t> buffer(4);
    std::this_thread::sleep_for(milliseconds(20));
    const auto start = Clock::now();
    EXPECT_EQ(Text(buffer, port.Receive(buffer.data(), 4)), "0123");
    EXPECT_LT(Ms_Since(start), 50.0);
    buffer.resize(64);
    EXPECT_EQ(Text(buffer, port.Receive(buffer.data(), 64)), "456789");
}

TEST_F(Serial_Port_Test, Close_From_Another_Thread_Ends_A_Transfer_Promptly)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;

    // Receive waiting out the 200 ms of silence after one byte.
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    pty.Write("x");
    std::this_thread::sleep_for(milliseconds(20));
    std::atomic<long long> returned_ns{0};
    std::atomic<int> received{-1};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(64);
        received = port.Receive(buffer.data(), 64);
        returned_ns = Clock::now().time_since_epoch().count();
    });
    std::this_thread::sleep_for(milliseconds(40));
    const auto closed = Clock::now();
    port.Close();
    reader.join();
    EXPECT_EQ(received, 1);
    const double return_delay = std::chrono::duration<double, std::milli>(
                                    Clock::time_point(Clock::duration(returned_ns)) - closed)
                                    .count();
    EXPECT_LT(return_delay, 100.0);
    EXPECT_LT(Ms_Since(closed), 100.0) << "Close itself waited too long";

    // Send blocked on a full queue that the master never drains: without the wake-up it
    // would wait for the whole write time-out.
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    std::vector<uint8_t> big(1 << 20, 0x55);
    std::atomic<int> sent{-1};
    std::thread writer([&] { sent = port.Send(big.data(), static_cast<int>(big.size())); });
    std::this_thread::sleep_for(milliseconds(100));
    // Should Send (and so Close) stay stuck, drain the queue after a second rather than hang.
    std::atomic<bool> finished{false};
    std::thread rescue([&] {
        const auto start = Clock::now();
        while (!finished)
        {
            if (Ms_Since(start) > 1000)
                pty.Read(1 << 20, 50);
            else
                std::this_thread::sleep_for(milliseconds(5));
        }
    });
    const auto start = Clock::now();
    port.Close();
    const double close_ms = Ms_Since(start);
    writer.join();
    finished = true;
    rescue.join();
    EXPECT_LT(close_ms, 100.0);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    EXPECT_FALSE(port.Is_Open());
}

TEST_F(Serial_Port_Test, Vanished_Device_Gives_Nothing)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    pty.Close_Master(); // the adapter is unplugged
    std::vector<uint8_t> buffer(64);
    const auto start = Clock::now();
    EXPECT_EQ(port.Receive(buffer.data(), 64), 0);
    EXPECT_EQ(port.Send(buffer.data(), 8), 0);
    EXPECT_LT(Ms_Since(start), 50.0);
    port.Close();
}

// An unplugged device reports itself ready for ever; the idle wait of the reception loop must
// still last its full time (or it spins a core), and Close must still end it at once.
TEST_F(Serial_Port_Test, Waiting_On_A_Vanished_Device_Rests_Until_Timeout_Or_Close)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    pty.Close_Master();
    auto start = Clock::now();
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_FALSE(port.Wait_Input(40));
    EXPECT_GE(Ms_Since(start), 5 * 40 - 5.0);

    start = Clock::now();
    std::thread closer([&] {
        std::this_thread::sleep_for(milliseconds(50));
        port.Close();
    });
    EXPECT_FALSE(port.Wait_Input(5000));
    closer.join();
    EXPECT_LT(Ms_Since(start), 1000.0);
}

// A request after which the module restarts must reach it although the port is closed right
// after the send (a flush of output on close can discard it).
TEST_F(Serial_Port_Test, Close_After_Sending_Delivers_The_Last_Request)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    const std::string request = "AT+FWU\r\n";
    const auto* bytes = reinterpret_cast<const uint8_t*>(request.data());

    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    ASSERT_EQ(port.Send(bytes, 8), 8);
    const auto start = Clock::now();
    port.Close_After_Sending();
    EXPECT_LT(Ms_Since(start), 100.0);
    EXPECT_FALSE(port.Is_Open());
    EXPECT_TRUE(Device_Is_Free(pty.slave));
    EXPECT_EQ(pty.Read(8, 500), request);
    port.Close_After_Sending(); // closed already: nothing happens
    EXPECT_FALSE(port.Is_Open());
}

// The reception thread receiving and sending while the window thread closes and the task
// logic reopens, as at window close and on time-outs. Run under ThreadSanitizer as well.
TEST_F(Serial_Port_Test, Transfers_Race_Safely_With_Close_And_Open)
{
    Pseudo_Terminal pty;
    Link(pty.slave, "COM3");
    Serial_Port port;
    ASSERT_TRUE(port.Open("COM3", 115200, 0, 8, 0));
    // The device side must never block, whether the port is open or not.
    ASSERT_EQ(fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> bytes_in{0};
    std::thread reception([&] {
        std::vector<uint8_t> buffer(256);
        const uint8_t ping[] = {'A', 'T', '\r', '\n'};
        while (!stop)
        {
            bytes_in += port.Receive(buffer.data(), 256);
            port.Send(ping, 4);
            std::this_thread::sleep_for(milliseconds(1));
        }
    });
    std::thread device([&] {
        // Keeps the line busy and drains what the port sends.
        while (!stop)
        {
            if (write(pty.master, "\r\nOK\r\n", 6) < 0)
                std::this_thread::sleep_for(milliseconds(1));
            char sink[1024];
            struct pollfd ready = {pty.master, POLLIN, 0};
            if (poll(&ready, 1, 5) > 0 && read(pty.master, sink, sizeof sink) < 0)
                std::this_thread::sleep_for(milliseconds(1));
        }
    });
    for (int round = 0; round < 30; ++round)
    {
        std::this_thread::sleep_for(milliseconds(5 + round % 7));
        port.Close();
        EXPECT_FALSE(port.Is_Open());
        EXPECT_TRUE(port.Open("COM3", 115200, 0, 8, 0)) << round;
    }
    stop = true;
    reception.join();
    device.join();
    port.Close();
    EXPECT_GT(bytes_in, 0);
}
} // namespace
