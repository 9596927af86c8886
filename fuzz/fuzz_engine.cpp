// The protocol engine fed arbitrary bursts and clock jumps, with no window: every operation
// from any step, through the engine's own passes and its time-out rule, against a host that
// plays the port. Input:
//   byte 0: task kind (1..5), byte 1: step, byte 2: variant, byte 3: command index,
//   byte 4: query stage (0..3), then records:
//     0b......00  a burst: [length high, length low, bytes...]
//     0bnnnnnn01  the clock moves on n seconds (an expiry, a restart period)
//     0b.....x10  the next reopen of the port fails (x = 1) or works (x = 0)
//     0bnnnnnn11  the host's answer to a request for parameters: n % 10 (0 writes)
// Each burst is handed over in a buffer of exactly its size, so a step that reads past the
// count received is caught by AddressSanitizer. The host checks that the port is never left
// open when no operation runs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"

namespace
{
class Fuzz_Host : public Engine_Host
{
public:
    long long now = 1000;
    bool open = true;
    bool next_open_fails = false;
    int parameters_answer = PARAMETERS_PENDING;
    std::vector<uint8_t> burst;
    bool burst_waiting = false;

    long long Now_Seconds() override { return now; }
    void Pause(int) override {}
    bool Open_Port(const std::string&, int) override
    {
        if (open)
            return false;
        open = !next_open_fails;
        return open;
    }
    void Close_Port() override { open = false; }
    void Close_Port_After_Sending() override { open = false; }
    bool Port_Is_Open() override { return open; }
    void Send(const uint8_t* bytes, int count) override
    {
        // Reads every byte it is given: a step that sends past its frame is caught.
        volatile uint8_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    int Receive(uint8_t* buffer, int capacity) override
    {
        if (!burst_waiting)
            return 0;
        burst_waiting = false;
        const int count = static_cast<int>(std::min<size_t>(burst.size(), static_cast<size_t>(capacity)));
        if (count > 0)
            std::memcpy(buffer, burst.data(), static_cast<size_t>(count));
        return count;
    }
    void Log(Engine_Text) override {}
    void Log_Result(int32_t) override {}
    void Log_Failure(const std::string&) override { std::abort(); } // no step may throw
    void Result(int32_t) override {}
    void Progress(int) override {}
    void Progress_Range(int) override {}
    void IO_State(char, int) override {}
    void Config_Read(int offset, const Config_Block&) override
    {
        if (offset != 10 && offset != 30)
            std::abort();
    }
    int Parameters_To_Write(Config_Parameters& parameters) override
    {
        if (parameters_answer == 0)
        {
            parameters.clock_calibration = 50;
            parameters.mode_code = 1003;
        }
        return parameters_answer;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    Fuzz_Host host;
    Engine engine(host);
    engine.Reset();
    const int kind = 1 + data[0] % 5;
    engine.m_command = static_cast<uint16_t>(kind << 8 | data[1]);
    engine.m_variant = data[2] % 4;
    engine.m_work_area[3] = data[3];
    engine.m_query_stage = data[4] % 4;
    engine.m_task_port_name = "COM1";

    size_t at = 5;
    for (int passes = 0; passes < 256 && engine.m_command.load() != 0; ++passes)
    {
        if (at < size)
        {
            const uint8_t record = data[at++];
            switch (record & 3)
            {
            case 0:
            {
                if (at + 2 > size)
                {
                    at = size;
                    break;
                }
                size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
                at += 2;
                length = std::min(length, size - at);
                host.burst.assign(data + at, data + at + length);
                host.burst_waiting = host.open;
                at += length;
                break;
            }
            case 1: host.now += record >> 2; break;
            case 2: host.next_open_fails = (record & 4) != 0; break;
            case 3: host.parameters_answer = (record >> 2) % 10; break;
            }
        }
        else
        {
            // Input spent: time goes on, so every operation reaches an end.
            host.now += 3;
        }
        engine.Pass();
        if (engine.m_command.load() == 0 && host.open)
            std::abort(); // an operation ended with the port still held
        const int32_t buffer = engine.m_buffer_size.load();
        if (buffer != 256 && buffer != 8192)
            std::abort();
    }
    return 0;
}
