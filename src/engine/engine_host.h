#pragma once
// What an operation needs from the program that runs it: the port, the clock, and somewhere to
// report. The window (window/frame_host) and the command-line tool (cli/) are the two hosts.
// Every call comes from the thread that runs the engine's passes; a host that shows things on
// another thread hands them over itself and never makes that thread wait for it.

#include <chrono>
#include <cstdint>
#include <string>

#include "protocol/config_block.h"
#include "protocol/texts.h"

// Messages an operation writes to the log; the host says them in its language.
enum class Engine_Text
{
    Read_Configs,     // "Read Configs" (clears the log)
    Write_Configs,    // "Write Configs" (clears the log)
    Reading_Configs,  // "Read module configuration...."
    Writing_Configs,  // "Write module configuration..."
    Firmware_Update,  // "Firmware Update" (clears the log)
    Writing_Firmware, // "Firmware writing..."
};

// What a message says (its text in the catalogue) and whether it begins a new log.
struct Engine_Text_Row
{
    Text_Id text;
    bool begins_log;
};

constexpr Engine_Text_Row Engine_Text_Of(Engine_Text message)
{
    switch (message)
    {
    case Engine_Text::Read_Configs: return {Text_Id::Button_Read_Configs, true};
    case Engine_Text::Write_Configs: return {Text_Id::Button_Write_Configs, true};
    case Engine_Text::Reading_Configs: return {Text_Id::Status_Reading_Configs, false};
    case Engine_Text::Writing_Configs: return {Text_Id::Status_Writing_Configs, false};
    case Engine_Text::Firmware_Update: return {Text_Id::Group_Firmware, true};
    case Engine_Text::Writing_Firmware: return {Text_Id::Status_Writing_Firmware, false};
    }
    return {Text_Id::Button_Read_Configs, true};
}

// The answer to a request for the parameters to write.
enum : int
{
    PARAMETERS_PENDING = -2, // not answered yet: ask again on a later pass
    PARAMETERS_GONE = -1,    // the host is going away: write nothing
    // 0: the parameters may be written; 1..9: the check of that number failed (result -4 - n)
};

// Whole seconds of a monotonic clock, the clock both hosts give the engine: a wall clock set
// back or forward neither stops nor fires a time-out.
inline long long Monotonic_Seconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

class Engine_Host
{
public:
    virtual ~Engine_Host() = default;

    // The base of every time-out: whole seconds of a monotonic clock.
    virtual long long Now_Seconds() = 0;
    // Sleeps the thread that runs the passes.
    virtual void Pause(int milliseconds) = 0;

    // The port of the running operation, by the name and rate it started with.
    virtual bool Open_Port(const std::string& name, int baud_rate) = 0;
    virtual void Close_Port() = 0;
    // For the requests after which the module restarts: delivered first, then let go.
    virtual void Close_Port_After_Sending() = 0;
    virtual bool Port_Is_Open() = 0;
    // Writes the bytes to the port and logs them as the traffic log does.
    virtual void Send(const uint8_t* bytes, int count) = 0;
    // Reads one burst (0 when closed or nothing waits) and logs it as the traffic log does.
    virtual int Receive(uint8_t* buffer, int capacity) = 0;

    virtual void Log(Engine_Text text) = 0;
    // A log line with the text of a result code (a check that failed at the merge).
    virtual void Log_Result(int32_t code) = 0;
    // A pass failed with an exception: the line to log, in the program's failure notation.
    virtual void Log_Failure(const std::string& line) = 0;
    // A result code to show (positive: status or success; negative: error).
    virtual void Result(int32_t code) = 0;
    virtual void Progress(int value) = 0;
    virtual void Progress_Range(int range) = 0;
    // which: 'I' input, 'O' output; state: the character '0' or '1'.
    virtual void IO_State(char which, int state) = 0;
    // A valid configuration copy was read: `copy` holds its 20 bytes, which also stand in the
    // engine's m_work_area at `offset` (10 for copy 1, 30 for copy 2).
    virtual void Config_Read(int offset, const Config_Block& copy) = 0;

    // The parameters to merge into the configuration read back, for a write. Asked again on
    // every pass until the answer is not PARAMETERS_PENDING: a host that must ask another
    // thread starts that on the first call and never blocks.
    virtual int Parameters_To_Write(Config_Parameters& parameters) = 0;
};
