#pragma once
// The engine's host without a window: one serial port, the traffic log's lines in the window's
// line format and the operation's gauge told to its output, and the outcome kept for the
// caller. Runs the engine's passes on the calling thread. It prints and draws nothing itself:
// the command-line tool shows its output on a terminal, a station hands it to its run.

#include <atomic>
#include <string>

#include "engine/engine.h"
#include "engine/pass_pacer.h"
#include "port/serial_port.h"
#include "protocol/texts.h"

// How the stations of a run share their devices out (station_run.h): a station claims a device
// before it opens it, and lets it go once it is closed, so that no two stations ever work on
// one device.
class Port_Claims
{
public:
    virtual ~Port_Claims() = default;
    // `port` (a station's port name or slot) is about to open `device`, what it leads to now
    // (Port_Device). Empty: granted, the device is the station's until Release. Otherwise
    // the refusal, in words that name both stations' ports. Refused when another station has
    // the device open, and, at the `first` open of an operation, also when another station's
    // port leads to that device now. A station holds one device at a time.
    virtual std::string Claim(const std::string& port, const std::string& device, bool first) = 0;
    virtual void Release(const std::string& port) = 0;
};

// Where a host's traffic log and gauge go; called on the operation's thread.
class Host_Output
{
public:
    virtual ~Host_Output() = default;
    // One traffic log line, its line feed included. The gauge is ended before it.
    virtual void Log_Line(const std::string& line) = 0;
    // The operation's gauge: `value` of `range` (a range of 100 until the operation sets one).
    virtual void Progress(int value, int range) = 0;
    // The gauge taken away: the operation ended, or a log line follows.
    virtual void Progress_End() = 0;
};

class Headless_Host : public Engine_Host
{
public:
    struct Options
    {
        Language_Id language = Language_Id::English;
        Host_Output* output = nullptr; // null: the log and the gauge are not shown
        std::string log_prefix;        // before each log line (the station's port when several run)
        // Ctrl+C presses so far (null: never stopped). From `interrupts_to_stop` on, the running
        // operation stops at once: no byte more is sent, the port is closed, Run returns
        // RESULT_STOPPED. Below that number the operation goes on (its caller says so).
        const std::atomic<int>* interrupts = nullptr;
        int interrupts_to_stop = 1;
        // Where the stations of a run share their devices; null: the port is this host's alone.
        Port_Claims* claims = nullptr;
    };

    // What Run returns for an operation the user stopped.
    static constexpr int32_t RESULT_STOPPED = -1000;

    explicit Headless_Host(const Options& options);

    // Runs the operation `start` on the port (or slot) to its end; returns its result code:
    // the window's port check first (-2 empty, -3 neither beginning with "COM" nor a slot), -200 when the port
    // does not open, RESULT_STOPPED when the user stopped it, 0 when it failed inside (the
    // reason in Failure()); a status shown on the way is never its result. `parameters` are what a configuration write merges.
    int32_t Run(uint16_t start, const std::string& port, Link_Way way,
                const Config_Parameters& parameters = Config_Parameters());

    // What the last operation found.
    int Input_State() const { return m_input_state; }   // '0', '1' or 0 when none
    int Output_State() const { return m_output_state; } // likewise
    bool Has_Config() const { return m_has_config; }
    const Config_Block& Config() const { return m_config; }
    // The gauge of the running operation in percent, 0 when none runs; from any thread.
    int Percent() const;
    // Copy 1 or 2 of the configuration as the last configuration read found it (valid or not).
    Config_Block Copy_Read(int copy) const;
    // The internal failure that ended the last operation, in the program's failure notation.
    const std::string& Failure() const { return m_failure; }
    // The user has asked to stop at once.
    bool Stop_Requested() const;
    // The last operation sent at least one byte: the module is in hand, stopped or not.
    bool Sent() const { return m_sent; }
    // For an operation on a slot: the device its last open reached; empty otherwise.
    const std::string& Device() const { return m_device; }
    // The device the operation's first open reached, whatever named it; empty when it did
    // not open.
    const std::string& First_Device() const { return m_first_device; }
    // Why the operation's first open was refused by the run's claims (another station works
    // on the device, or its port leads there too); empty when it was not.
    const std::string& Refusal() const { return m_refusal; }

    Serial_Port& Port() { return m_port; }
    // The engine's state is public, as in the window, for the host's tests to observe.
    Engine& Protocol_Engine() { return m_engine; }
    // What the window's coil button and custom firmware dialog set before a start.
    void Set_Output_State(char state) { m_engine.m_output_state = state; }
    void Set_Custom_Version(int32_t version) { m_engine.m_custom_version = version; }

    // Engine_Host
    long long Now_Seconds() override;
    void Pause(int milliseconds) override;
    bool Open_Port(const std::string& name, int baud_rate) override;
    void Close_Port() override;
    void Close_Port_After_Sending() override;
    bool Port_Is_Open() override;
    void Send(const uint8_t* bytes, int count) override;
    int Receive(uint8_t* buffer, int capacity) override;
    void Log(Engine_Text text) override;
    void Log_Result(int32_t code) override;
    void Log_Failure(const std::string& line) override;
    void Result(int32_t code) override;
    void Progress(int value) override;
    void Progress_Range(int range) override;
    void IO_State(char which, int state) override;
    void Config_Read(int offset, const Config_Block& copy) override;
    int Parameters_To_Write(Config_Parameters& parameters) override;

private:
    // "14:03:27  text", as the window's log.
    void Log_Line(const char* separator, const std::string& body);
    void Show_Progress();
    void End_Progress();
    // The device given back to the run's claims once the port is closed.
    void Release_Claim();

    Options m_options;
    Serial_Port m_port;
    Engine m_engine;
    int32_t m_result = 0;
    int m_input_state = 0;
    int m_output_state = 0;
    bool m_has_config = false;
    Config_Block m_config{};
    Config_Parameters m_parameters;
    std::atomic<int> m_progress{0};
    std::atomic<int> m_progress_range{0};
    bool m_progress_shown = false;
    std::string m_failure;
    bool m_sent = false;
    std::string m_device;
    std::string m_first_device;
    std::string m_refusal;
    bool m_first_open = false; // the open Run makes itself, before the engine's reopens
    bool m_claimed = false;
    std::string m_claimed_by; // the port (or slot) the claim was made for
    Pass_Pacer m_pacer;
};
