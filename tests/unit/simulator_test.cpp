// The module simulator on a real pseudo-terminal: the test plays the program, opening the
// linked COMn with plain open/termios and speaking the module's protocol to it.

#include "sim/module_simulator.h"

#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace
{
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The builder writes a frame into a buffer of 129 bytes and returns how many it used; the buffer
// is then cut to that length, so each helper below yields exactly one frame.
template <typename Builder>
Bytes Build(Builder builder)
{
    Bytes buffer(129);
    buffer.resize(static_cast<size_t>(builder(buffer.data(), buffer.size())));
    return buffer;
}

Bytes Identify_Request()
{
    return Build([](uint8_t* b, size_t c) { return p8::Build_Identify_Request(b, c); });
}

Bytes Exit_Request()
{
    return Build([](uint8_t* b, size_t c) { return p8::Build_Exit_Request(b, c); });
}

Bytes Register_Read_Request(uint16_t address)
{
    return Build([&](uint8_t* b, size_t c) { return p8::Build_Register_Read_Request(b, c, address); });
}

Bytes Register_Write_Request(uint8_t address, uint8_t value)
{
    return Build([&](uint8_t* b, size_t c) { return p8::Build_Register_Write_Request(b, c, address, value); });
}

// The address is a byte address cast to 16 bits, and block points at one firmware block of data.
Bytes Block_Write_Request(int address, const uint8_t* block)
{
    return Build([&](uint8_t* b, size_t c) {
        return p8::Build_Block_Write_Request(b, c, static_cast<uint16_t>(address), block);
    });
}

// Block writes for the blocks first..first + count - 1 sent back to back, all of them zero.
Bytes Zero_Blocks(int first, int count)
{
    const uint8_t block[p8::FIRMWARE_BLOCK_SIZE] = {};
    Bytes requests;
    // Block n starts at byte n * FIRMWARE_BLOCK_SIZE; with the 32-byte blocks that the echo test's
    // addresses show, block 5 starts at 160.
    for (int n = first; n < first + count; ++n)
    {
        const Bytes one = Block_Write_Request(n * p8::FIRMWARE_BLOCK_SIZE, block);
        requests.insert(requests.end(), one.begin(), one.end());
    }
    return requests;
}

// The parsers take an int length, hence the cast.
int Count(const Bytes& bytes)
{
    return static_cast<int>(bytes.size());
}

// The value of a register read reply; -1 when the reply is not one for address.
int Read_Value(const Bytes& reply, uint16_t address)
{
    uint16_t read_address = 0;
    uint8_t value = 0;
    if (!p8::Parse_Register_Read_Reply(reply.data(), Count(reply), &read_address, &value) ||
        read_address != address)
        return -1;
    return value;
}

// The program's end of the line.
class Port
{
public:
    // O_NONBLOCK keeps open from waiting on the line; reads are then guarded by poll in Receive.
    // When open fails, m_fd stays -1 and Is_Open reports it.
    explicit Port(const std::string& path)
    {
        m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        termios settings;
        tcgetattr(m_fd, &settings);
        // Raw mode passes bytes such as \r, \n and 0xFF through unchanged, and 115200 is the speed
        // the record test expects the simulator to note.
        cfmakeraw(&settings);
        cfsetspeed(&settings, B115200);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~Port()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    bool Is_Open() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }

    void Send(const Bytes& bytes)
    {
        // A short write fails the test; ASSERT only returns from Send, so the caller carries on.
        ASSERT_EQ(write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // One read of what has arrived after the first byte came (within timeout) and the line
    // then stayed quiet for quiet; empty when nothing came.
    Bytes Receive(std::chrono::milliseconds timeout = 500ms, std::chrono::milliseconds quiet = 30ms)
    {
        Bytes received;
        // The first poll waits up to timeout for anything; after each read the wait drops to
        // quiet, so collecting ends once the line stays silent that long. With quiet 0ms, only
        // bytes already there after the first read are taken.
        std::chrono::milliseconds wait = timeout;
        for (;;)
        {
            pollfd p{m_fd, POLLIN, 0};
            // A timeout, a poll error or an event without POLLIN (a hang-up alone) ends the burst
            // with what has come so far.
            if (poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN))
                return received;
            uint8_t buffer[8192];
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return received;
            received.insert(received.end(), buffer, buffer + got);
            wait = quiet;
        }
    }

    // Request and the reply burst.
    Bytes Ask(const Bytes& request, std::chrono::milliseconds timeout = 500ms)
    {
        Send(request);
        // A 5ms quiet gathers a reply sent in one go, but a reply with a longer gap inside comes
        // back cut at that gap.
        return Receive(timeout, 5ms);
    }

private:
    int m_fd = -1;
};

class Simulator_Test : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX of the pattern in place, so pattern holds the made folder's
        // name afterwards.
        char pattern[] = "/tmp/p8sim.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_simulator = std::make_unique<Module_Simulator>(m_dir, 3);
        m_simulator->Set_Restart_Delay(150ms); // a real module takes about a second
        std::string error;
        ASSERT_TRUE(m_simulator->Start(&error)) << error;
        // The port opens the link path only after Start has succeeded.
        m_port = std::make_unique<Port>(m_simulator->Link_Path());
        ASSERT_TRUE(m_port->Is_Open());
    }

    void TearDown() override
    {
        // The program's end is closed before the simulator goes; the rmdir below only works on an
        // empty folder.
        m_port.reset();
        m_simulator.reset();
        // Fails when the simulator left its link behind.
        EXPECT_EQ(rmdir(m_dir.c_str()), 0) << std::strerror(errno);
    }

    // After a restart: the link goes, comes back, and the port is opened again.
    void Reopen_After_Restart()
    {
        // The old descriptor belongs to the terminal that goes away, so it is closed first. Then
        // the link must vanish within 1s and reappear within 2s before a new port is opened on it.
        m_port.reset();
        ASSERT_TRUE(m_simulator->Wait_For_Link(false, 1000ms));
        ASSERT_TRUE(m_simulator->Wait_For_Link(true, 2000ms));
        m_port = std::make_unique<Port>(m_simulator->Link_Path());
        ASSERT_TRUE(m_port->Is_Open());
    }

    void Enter_Loader()
    {
        // Nothing is read here, because the simulator gives no reply to "AT+FWU" (see the restart
        // test's Reply_Count).
        m_port->Send(Text("AT+FWU\r\n"));
        Reopen_After_Restart();
        ASSERT_TRUE(m_simulator->In_Loader());
    }

    std::string m_dir;
    std::unique_ptr<Module_Simulator> m_simulator;
    std::unique_ptr<Port> m_port;
};
} // namespace

TEST_F(Simulator_Test, Answers_AT_Commands_In_One_Burst_And_Records_Them)
{
    // This is the state that "AT+PIN?" reports as "+PIN:1".
    m_simulator->Set_Input_State('1');
    struct Case
    {
        std::string request;
        std::string reply;
        char output_after;
    };
    // output_after is the simulator's output state once the request is answered: only "AT+OUT=1"
    // and "AT+OUT=0" change it, and an unknown command leaves it and answers ERROR.
    const Case cases[] = {
        {"AT\r\n", "\r\nOK\r\n", '0'},
        {"AT+PIN?\r\n", "\r\n+PIN:1\r\n", '0'},
        {"AT+TRG\r\n", "\r\nOK\r\n", '0'},
        {"AT+OUT=1\r\n", "\r\nOK\r\n", '1'},
        {"AT+OUT?\r\n", "\r\n+OUT:1\r\n", '1'},
        {"AT+OUT=0\r\n", "\r\nOK\r\n", '0'},
        {"AT+OUT?\r\n", "\r\n+OUT:0\r\n", '0'},
        {"AT+XYZ\r\n", "\r\nERROR\r\n", '0'},
    };
    for (const Case& c : cases)
    {
        // A single read right after the reply arrives holds all of it: one burst.
        m_port->Send(Text(c.request));
        const Bytes reply = m_port->Receive(500ms, 0ms);
        EXPECT_EQ(reply, Text(c.reply)) << c.request;
        EXPECT_EQ(m_simulator->Output_State(), c.output_after) << c.request;
    }

    const auto record = m_simulator->Record();
    // Each case adds exactly two entries, a request then its reply, so entry 2i is case i's
    // request and 2i+1 its reply.
    ASSERT_EQ(record.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_TRUE(record[2 * i].is_request);
        EXPECT_EQ(record[2 * i].bytes, Text(cases[i].request));
        EXPECT_EQ(record[2 * i].speed.output, 115200u);
        EXPECT_FALSE(record[2 * i + 1].is_request);
        EXPECT_EQ(record[2 * i + 1].bytes, Text(cases[i].reply));
        EXPECT_LE(record[2 * i].time, record[2 * i + 1].time);
    }
}

TEST_F(Simulator_Test, Splits_Requests_By_Their_Ends_Not_By_Writes)
{
    // Noise, a request cut in two, and two requests in one write.
    m_port->Send(Text("\xff\x7f" "AT"));
    std::this_thread::sleep_for(20ms);
    m_port->Send(Text("\r\nAT+TRG\r\nAT+PIN?\r\n"));
    // Three replies mean all three requests were recognised despite the noise and the split.
    ASSERT_TRUE(m_simulator->Wait_For_Replies(3, 1000ms));
    const auto record = m_simulator->Record();
    std::vector<Bytes> requests;
    for (const auto& entry : record)
        if (entry.is_request)
            requests.push_back(entry.bytes);
    // The noise bytes do not appear in the first recorded request.
    EXPECT_EQ(requests, (std::vector<Bytes>{Text("AT\r\n"), Text("AT+TRG\r\n"), Text("AT+PIN?\r\n")}));
}

TEST_F(Simulator_Test, Notes_A_Free_Line_Speed)
{
    // 1500 is not one of the termios B speed constants, so this checks that the simulator notes a
    // speed outside that set.
    ASSERT_TRUE(Write_Line_Speed(m_port->Handle(), 1500));
    Line_Speed speed;
    ASSERT_TRUE(m_simulator->Current_Line_Speed(&speed));
    EXPECT_EQ(speed.output, 1500u);
    m_port->Ask(Text("AT\r\n"));
    const auto record = m_simulator->Record();
    ASSERT_FALSE(record.empty());
    // Each record entry carries the line speed in force when it was taken, in both directions.
    EXPECT_EQ(record.front().speed.input, 1500u);
    EXPECT_EQ(record.front().speed.output, 1500u);
}

TEST_F(Simulator_Test, Restart_Takes_The_Link_Away_For_About_A_Second)
{
    m_simulator->Set_Restart_Delay(1000ms);
    // Time is measured from the send, so the time the link takes to vanish counts toward the 900
    // to 1500ms window.
    const auto sent = std::chrono::steady_clock::now();
    m_port->Send(Text("AT+FWU\r\n"));
    ASSERT_TRUE(m_simulator->Wait_For_Link(false, 500ms));
    // The port is closed only after the link has gone.
    m_port.reset();
    ASSERT_TRUE(m_simulator->Wait_For_Link(true, 1500ms));
    const auto away = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(away, 900ms);
    EXPECT_LE(away, 1500ms);
    EXPECT_TRUE(m_simulator->In_Loader());
    EXPECT_EQ(m_simulator->Restart_Count(), 1);
    // No reply to "AT+FWU".
    EXPECT_EQ(m_simulator->Reply_Count(), 0u);
}

TEST_F(Simulator_Test, Loader_Identifies_Reads_And_Writes_Registers_And_Exits)
{
    Enter_Loader();
    // AT texts mean nothing to the loader.
    EXPECT_TRUE(m_port->Ask(Text("AT\r\n"), 100ms).empty());

    const Bytes identify = m_port->Ask(Identify_Request());
    EXPECT_EQ(p8::Identify_Reply_Model(identify.data(), Count(identify)), 0x4101);

    // The example block, register by register, in both copies.
    const Config_Block example = Example_Config_Block();
    // The registers cover both copies of the configuration block, so i % CONFIG_BLOCK_SIZE
    // compares each copy with the same example; every read reply is 8 bytes.
    for (int i = 0; i < CONFIG_REGISTER_COUNT; ++i)
    {
        const uint16_t address = Config_Registers()[i];
        const Bytes reply = m_port->Ask(Register_Read_Request(address));
        EXPECT_EQ(reply.size(), 8u);
        EXPECT_EQ(Read_Value(reply, address), example[i % CONFIG_BLOCK_SIZE]) << std::hex << address;
    }

    const Bytes write = Register_Write_Request(0x92, 0x0E);
    // A register write is answered by echoing the request unchanged. The checks show that 0x92
    // lands in byte 1 of copy 2 and leaves copy 1 as it was.
    EXPECT_EQ(m_port->Ask(write), write);
    EXPECT_EQ(m_simulator->Copy(2)[1], 0x0E);
    EXPECT_EQ(m_simulator->Copy(1)[1], 0x00);
    EXPECT_EQ(Read_Value(m_port->Ask(Register_Read_Request(0x92)), 0x92), 0x0E);

    // A request with a broken CRC is not acted upon.
    Bytes broken = Register_Write_Request(0x12, 0x0F);
    // No reply is expected here, so the wait is kept at 100ms; copy 1 then still holds 0x00.
    broken[8] ^= 0xFF;
    EXPECT_TRUE(m_port->Ask(broken, 100ms).empty());
    EXPECT_EQ(m_simulator->Copy(1)[1], 0x00);

    m_port->Send(Exit_Request());
    Reopen_After_Restart();
    EXPECT_FALSE(m_simulator->In_Loader());
    EXPECT_EQ(m_port->Ask(Text("AT\r\n")), Text("\r\nOK\r\n"));
    // The count is two: one restart for "AT+FWU" and one for the exit.
    EXPECT_EQ(m_simulator->Restart_Count(), 2);
}

TEST_F(Simulator_Test, Firmware_Erase_Blocks_And_End_Of_Transfer)
{
    Enter_Loader();
    constexpr int size = Module_Simulator::FLASH_SIZE;
    constexpr int batch_bytes = Module_Simulator::BLOCKS_PER_BATCH * p8::FIRMWARE_BLOCK_SIZE;
    Bytes image(size);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + i / 256);

    const Bytes erase = Build([](uint8_t* b, size_t c) { return p8::Build_Erase_Request(b, c, size - 32); });
    const Bytes erase_reply = m_port->Ask(erase);
    EXPECT_TRUE(p8::Erase_Reply_Matches(erase_reply.data(), Count(erase_reply), erase.data()));
    // Once the erase is answered, every byte of the flash reads 0xFF.
    EXPECT_EQ(m_simulator->Flash(), Bytes(size, 0xFF));

    // Batches of 12 blocks back to back, as the program sends them; every block echoed.
    for (int batch = 0; batch * batch_bytes < size; ++batch)
    {
        Bytes requests;
        // The last batch stops at the end of the flash even when it holds fewer than
        // BLOCKS_PER_BATCH blocks.
        for (int address = batch * batch_bytes; address < (batch + 1) * batch_bytes && address < size;
             address += p8::FIRMWARE_BLOCK_SIZE)
        {
            const Bytes one = Block_Write_Request(address, &image[static_cast<size_t>(address)]);
            requests.insert(requests.end(), one.begin(), one.end());
        }
        m_port->Send(requests);
        // With no echo limit set, the echoes come back as one burst equal to the whole batch sent.
        ASSERT_EQ(m_port->Receive(500ms, 20ms), requests) << "batch " << batch;
    }
    EXPECT_EQ(m_simulator->Flash(), image);

    const Bytes done = m_port->Ask(Build([](uint8_t* b, size_t c) { return p8::Build_End_Of_Transfer_Request(b, c); }));
    EXPECT_TRUE(p8::End_Of_Transfer_Reply_Matches(done.data(), Count(done)));
}

TEST_F(Simulator_Test, End_Of_Transfer_Status_Can_Be_Refused)
{
    Enter_Loader();
    const Bytes request = Build([](uint8_t* b, size_t c) { return p8::Build_End_Of_Transfer_Request(b, c); });
    // 0x00 gives the refusing status and 0xFF the accepting one.
    m_simulator->Set_End_Of_Transfer_Status(0x00);
    const Bytes refused = m_port->Ask(request);
    // A well-formed frame, so only byte 3 tells it from the accepting reply.
    EXPECT_TRUE(p8::Check_Frame_Reply(refused.data(), Count(refused)));
    EXPECT_FALSE(p8::End_Of_Transfer_Reply_Matches(refused.data(), Count(refused)));
    m_simulator->Set_End_Of_Transfer_Status(0xFF);
    const Bytes accepted = m_port->Ask(request);
    EXPECT_TRUE(p8::End_Of_Transfer_Reply_Matches(accepted.data(), Count(accepted)));
}

TEST_F(Simulator_Test, Flash_Needs_An_Erase_Before_It_Takes_A_Block)
{
    Enter_Loader();
    // The flash is preset to 0x0F everywhere, so no erase comes before the block write.
    m_simulator->Set_Flash(Bytes(Module_Simulator::FLASH_SIZE, 0x0F));
    uint8_t block[p8::FIRMWARE_BLOCK_SIZE];
    std::memset(block, 0xF0, sizeof block);
    const Bytes write = Block_Write_Request(64, block);
    EXPECT_EQ(m_port->Ask(write), write);
    // Programming only clears bits: without an erase the old 0x0F and the new 0xF0 give 0.
    EXPECT_EQ(m_simulator->Flash()[64], 0x00);
    // The block starts at byte 64, so byte 63 keeps its old value.
    EXPECT_EQ(m_simulator->Flash()[63], 0x0F);

    // A block beyond the program memory is refused.
    EXPECT_TRUE(m_port->Ask(Block_Write_Request(Module_Simulator::FLASH_SIZE - 16, block), 100ms).empty());
}

TEST_F(Simulator_Test, Echoes_Only_The_First_Blocks_Of_Each_Batch)
{
    Enter_Loader();
    // From here on, only the first 5 blocks of a batch are echoed.
    m_simulator->Set_Block_Echo_Limit(5);
    auto echoed_addresses = [](const Bytes& echoes) {
        std::vector<int> addresses;
        // The loop steps one echo length at a time and ignores a trailing part shorter than an
        // echo.
        for (size_t at = 0; at + p8::BLOCK_WRITE_REQUEST_LENGTH <= echoes.size(); at += p8::BLOCK_WRITE_REQUEST_LENGTH)
            addresses.push_back(p8::Block_Echo_Address(&echoes[at]));
        return addresses;
    };

    m_port->Send(Zero_Blocks(0, 12));
    EXPECT_EQ(echoed_addresses(m_port->Receive(500ms, 50ms)), (std::vector<int>{0, 32, 64, 96, 128}));
    // The program resends the 7 blocks left and 5 new ones: a new batch, 5 echoes again.
    m_port->Send(Zero_Blocks(5, 12));
    // Blocks 5 to 16 are sent, and the echoes cover blocks 5 to 9 at bytes 160 to 288.
    EXPECT_EQ(echoed_addresses(m_port->Receive(500ms, 50ms)), (std::vector<int>{160, 192, 224, 256, 288}));
}

TEST_F(Simulator_Test, Fault_Switches)
{
    // Silent: the request is recorded, nothing is answered.
    m_simulator->Set_Silent(true);
    EXPECT_TRUE(m_port->Ask(Text("AT\r\n"), 150ms).empty());
    // The unanswered request still counts as one.
    EXPECT_EQ(m_simulator->Request_Count(), 1u);
    m_simulator->Set_Silent(false);

    m_simulator->Set_AT_Error(true);
    EXPECT_EQ(m_port->Ask(Text("AT+TRG\r\n")), Text("\r\nERROR\r\n"));
    EXPECT_EQ(m_port->Ask(Text("AT+FWU\r\n")), Text("\r\nERROR\r\n"));
    EXPECT_FALSE(m_simulator->In_Loader());
    m_simulator->Set_AT_Error(false);

    // Any characters are reported back as set, without a check.
    m_simulator->Set_Input_State('7');
    m_simulator->Set_Output_State('x');
    EXPECT_EQ(m_port->Ask(Text("AT+PIN?\r\n")), Text("\r\n+PIN:7\r\n"));
    EXPECT_EQ(m_port->Ask(Text("AT+OUT?\r\n")), Text("\r\n+OUT:x\r\n"));

    // Split reply: two bursts with a quiet gap between them.
    m_simulator->Set_Split_Reply(80ms);
    m_port->Send(Text("AT\r\n"));
    // The 30ms quiet is shorter than the 80ms gap, so the first Receive stops at the gap and the
    // second picks up the rest.
    const Bytes head = m_port->Receive(500ms, 30ms);
    const Bytes tail = m_port->Receive(500ms, 30ms);
    EXPECT_EQ(head, Text("\r\nO"));
    EXPECT_EQ(tail, Text("K\r\n"));
    m_simulator->Set_Split_Reply(0ms);

    m_simulator->Set_Model_Code(0x4102);
    // These faults are set before entering the loader, so the identify reply and the register
    // reads below reflect them.
    m_simulator->Invalidate_Copy(1);
    Enter_Loader();
    const Bytes identify = m_port->Ask(Identify_Request());
    EXPECT_EQ(p8::Identify_Reply_Model(identify.data(), Count(identify)), 0x4102);
    Config_Block read_back[2];
    for (int i = 0; i < CONFIG_REGISTER_COUNT; ++i)
    {
        const uint16_t address = Config_Registers()[i];
        const int value = Read_Value(m_port->Ask(Register_Read_Request(address)), address);
        ASSERT_GE(value, 0) << std::hex << address;
        // i / CONFIG_BLOCK_SIZE selects the copy (0 for copy 1) and i % CONFIG_BLOCK_SIZE the byte
        // within it.
        read_back[i / CONFIG_BLOCK_SIZE][i % CONFIG_BLOCK_SIZE] = static_cast<uint8_t>(value);
    }
    EXPECT_FALSE(Config_Block_Valid(read_back[0]));
    EXPECT_TRUE(Config_Block_Valid(read_back[1]));

    // Not coming back: the link stays away until the fault is cleared.
    m_simulator->Set_No_Comeback(true);
    m_port->Send(Exit_Request());
    m_port.reset();
    ASSERT_TRUE(m_simulator->Wait_For_Link(false, 500ms));
    // The link must still be away 300ms later, while the fault holds.
    EXPECT_FALSE(m_simulator->Wait_For_Link(true, 300ms));
    m_simulator->Set_No_Comeback(false);
    EXPECT_TRUE(m_simulator->Wait_For_Link(true, 1000ms));
    EXPECT_FALSE(m_simulator->In_Loader());
}

TEST_F(Simulator_Test, Request_Sent_Just_Before_Close_Is_Still_Taken)
{
    // The program sends "AT+FWU" and closes its port at once.
    m_port->Send(Text("AT+FWU\r\n"));
    // The request is already written when the port closes, and the simulator must still act on it
    // and restart.
    m_port.reset();
    ASSERT_TRUE(m_simulator->Wait_For_Link(false, 1000ms));
    EXPECT_EQ(m_simulator->Restart_Count(), 1);
    ASSERT_TRUE(m_simulator->Wait_For_Link(true, 1000ms));
    // A fresh port is opened on the returned link, and TearDown closes it as usual.
    m_port = std::make_unique<Port>(m_simulator->Link_Path());
}

TEST_F(Simulator_Test, Stop_Removes_The_Link)
{
    const std::string link = m_simulator->Link_Path();
    m_port.reset();
    // Stop must remove the link at once, before the simulator is destroyed.
    m_simulator->Stop();
    struct stat status;
    EXPECT_NE(lstat(link.c_str(), &status), 0);
    // A second simulator takes the same name over from a stale link.
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0);
    Module_Simulator second(m_dir, 3);
    ASSERT_TRUE(second.Start());
    // The port is declared after the second simulator, so it closes before that simulator is
    // destroyed; the simulator must leave the folder empty for TearDown's rmdir.
    Port port(link);
    ASSERT_TRUE(port.Is_Open());
    EXPECT_EQ(port.Ask(Text("AT\r\n")), Text("\r\nOK\r\n"));
}
