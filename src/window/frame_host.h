#pragma once
// The window as the engine's host: the port, the traffic log, and the results, progress,
// states and configuration handed to the window thread as queued events. Called on the
// reception thread; it never waits for the window thread.

#include <mutex>

#include "engine/engine_host.h"

class Main_Frame;

// Window thread: Validate_Configs, and the parameters the configuration controls hold now (as
// Write Configs fixes them at its click and Save Configuration saves them).
int Read_Config_Controls(Main_Frame& frame, Config_Parameters& parameters);

class Frame_Host : public Engine_Host
{
public:
    explicit Frame_Host(Main_Frame& frame);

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

    // Window thread, at the click of Write Configs, before the operation starts: what it
    // writes. The merge comes seconds later (after the read-back), and by then the fields may
    // hold something else (typed, or a profile opened); the module gets what they held at the
    // click.
    void Fix_Parameters(const Config_Parameters& parameters);

private:
    Main_Frame& m_frame;
    std::mutex m_fixed_mutex;
    Config_Parameters m_fixed;
};
