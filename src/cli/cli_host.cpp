#include "cli/cli_host.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "engine/engine_texts.h"
#include "serial/traffic_log.h"

namespace
{
constexpr int No_Parity = 0;
constexpr int Eight_Bits = 8;
constexpr int One_Stop_Bit = 0;
constexpr int Idle_Wait_Ms = 20;
constexpr int Bar_Width = 40;
} // namespace

Cli_Host::Cli_Host(const Options& options) : m_options(options), m_engine(*this)
{
    m_engine.Reset();
}

int32_t Cli_Host::Run(uint16_t start, const std::string& port, int baud_rate, const Config_Parameters& parameters)
{
    m_result = 0;
    m_input_state = 0;
    m_output_state = 0;
    m_has_config = false;
    m_parameters = parameters;
    m_progress = 0;
    m_progress_range = 0;
    if (port.empty())
        return -2;
    if (port.compare(0, 3, "COM") != 0)
        return -3;
    if (!m_port.Open(port, baud_rate, No_Parity, Eight_Bits, One_Stop_Bit))
        return -200;
    m_engine.Start(start, port, baud_rate);
    // The reception loop of the window, on this thread: a pass that moved something is
    // followed by the next after 1 ms; an idle one waits for the first byte of a reply.
    while (m_engine.Busy())
    {
        if (m_engine.Pass())
            Pause(1);
        else if (!m_port.Is_Open() || !m_port.Wait_Input(Idle_Wait_Ms))
            Pause(1);
    }
    End_Progress();
    return m_result;
}

long long Cli_Host::Now_Seconds()
{
    return Monotonic_Seconds();
}

void Cli_Host::Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool Cli_Host::Open_Port(const std::string& name, int baud_rate)
{
    return m_port.Open(name, baud_rate, No_Parity, Eight_Bits, One_Stop_Bit);
}

void Cli_Host::Close_Port()
{
    m_port.Close();
}

void Cli_Host::Close_Port_After_Sending()
{
    m_port.Close_After_Sending();
}

bool Cli_Host::Port_Is_Open()
{
    return m_port.Is_Open();
}

void Cli_Host::Log_Line(const char* separator, const std::string& body)
{
    if (!m_options.log)
        return;
    // The window's "%X" in the C locale it runs with: the time of day as HH:MM:SS.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%X", std::localtime(&now)); // this thread only
    End_Progress();
    std::fprintf(m_options.log, "%s%s%s\n", stamp, separator, body.c_str());
    std::fflush(m_options.log);
}

void Cli_Host::Send(const uint8_t* bytes, int count)
{
    m_port.Send(bytes, count);
    if (Log_Transmitted_Bytes(bytes, count))
        Log_Line("  TX >> ", Transmitted_Log_Body(bytes, count));
}

int Cli_Host::Receive(uint8_t* buffer, int capacity)
{
    const int count = m_port.Receive(buffer, capacity);
    if (count > 0 && Log_Received_Burst(buffer, count, (m_engine.m_command.load() >> 8) == TASK_FIRMWARE))
        Log_Line("  RX << ", Received_Log_Body(buffer, count));
    return count;
}

void Cli_Host::Log(Engine_Text text)
{
    Log_Line("  ", Engine_Message(text).In(m_options.chinese));
}

void Cli_Host::Log_Result(int32_t code)
{
    if (const Text_Pair* text = Result_Message(code))
        Log_Line("  ", text->In(m_options.chinese));
}

void Cli_Host::Log_Failure(const std::string& line)
{
    End_Progress();
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Cli_Host::Result(int32_t code)
{
    m_result = code;
    // The window writes statuses and successes to its log; errors go to a box (here: to the
    // caller, who reports them).
    if (code > 0)
        Log_Result(code);
}

void Cli_Host::Progress(int value)
{
    m_progress = value;
    Draw_Progress();
}

void Cli_Host::Progress_Range(int range)
{
    m_progress_range = range;
    Draw_Progress();
}

void Cli_Host::Draw_Progress()
{
    if (!m_options.progress)
        return;
    // Before the operation sets its range, the window's gauge has its range of 100.
    const int range = m_progress_range > 0 ? m_progress_range : 100;
    const int value = std::clamp(m_progress, 0, range);
    const int filled = value * Bar_Width / range;
    std::fprintf(m_options.progress, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(Bar_Width - filled), '.').c_str(), value * 100 / range);
    std::fflush(m_options.progress);
    m_progress_shown = true;
}

void Cli_Host::End_Progress()
{
    if (!m_progress_shown)
        return;
    std::fprintf(m_options.progress, "\r%*s\r", Bar_Width + 8, "");
    std::fflush(m_options.progress);
    m_progress_shown = false;
}

void Cli_Host::IO_State(char which, int state)
{
    (which == 'I' ? m_input_state : m_output_state) = state;
}

void Cli_Host::Config_Read(int, const Config_Block& copy)
{
    m_config = copy;
    m_has_config = true;
}

int Cli_Host::Parameters_To_Write(Config_Parameters& parameters)
{
    // Checked before the operation started: nothing can have changed since.
    parameters = m_parameters;
    return 0;
}
