#include "stations/headless_host.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/calendar.h"
#include "port/port_claims.h"
#include "port/port_path.h"
#include "port/port_slots.h"
#include "protocol/results.h"
#include "protocol/traffic_log.h"

Headless_Host::Headless_Host(const Options& options) : m_options(options), m_engine(*this)
{
    m_engine.Reset();
}

int32_t Headless_Host::Run(uint16_t start, const std::string& port, Link_Way way, const Config_Parameters& parameters)
{
    const int32_t baud_rate = Line_Of(way).baud_rate;
    m_result = 0;
    m_input_state = 0;
    m_output_state = 0;
    m_has_config = false;
    m_parameters = parameters;
    m_progress = 0;
    m_progress_range = 0;
    m_failure.clear();
    m_sent = false;
    m_device.clear();
    m_first_device.clear();
    m_refusal.clear();
    // The window's check, and a slot (the stations' name for a USB socket).
    if (const ::Result check = Check_Port_Name(port, Slots::Taken); check != ::Result::None)
        return Code(check);
    if (Stop_Requested())
        return RESULT_STOPPED;
    m_first_open = true;
    const bool opened = Open_Port(port, baud_rate);
    m_first_open = false;
    if (!opened)
        return Code(::Result::Port_Unavailable);
    m_engine.Start(start, port, baud_rate);
    // The window's reception loop, on this thread, and the user's stop between two passes.
    while (m_engine.Busy())
    {
        if (Stop_Requested())
        {
            m_engine.Abandon();
            End_Progress();
            return RESULT_STOPPED;
        }
        const bool moved = m_engine.Pass();
        m_pacer.Rest(
            moved, m_port.Is_Open(), [this](int ms) { return m_port.Wait_Input(ms); },
            [this](int ms) { Pause(ms); }, [this](int ms) { Pause(ms); });
    }
    End_Progress();
    // The engine closes the port at its end; the claim goes with it.
    if (!m_port.Is_Open())
        Release_Claim();
    return m_result;
}

bool Headless_Host::Stop_Requested() const
{
    return m_options.interrupts && m_options.interrupts->load() >= m_options.interrupts_to_stop;
}

long long Headless_Host::Now_Seconds()
{
    return Monotonic_Seconds();
}

void Headless_Host::Pause(int milliseconds)
{
    // In short steps, so that a stop is not kept waiting by a module's restart pause.
    constexpr int Step_Ms = 10;
    for (int waited = 0; waited < milliseconds && !Stop_Requested(); waited += Step_Ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(Step_Ms, milliseconds - waited)));
}

bool Headless_Host::Open_Port(const std::string& name, int baud_rate)
{
    // Resolved once at every open (after a restart a slot's module may be under another
    // device), and the device opened is the one claimed and, for a slot, noted for the record.
    if (m_port.Is_Open())
        return false;
    const std::string device = Port_Device(name);
    if (device.empty())
        return false;
    // A single command never cuts into another process's run (its module may be between two
    // opens, restarting); the reason is Describe_Open_Failure's to say.
    if (!m_options.claims && !Held_By_Another_Run(name, m_options.language).empty())
        return false;
    if (m_options.claims)
    {
        std::string refusal = m_options.claims->Claim(name, device, m_first_open);
        if (!refusal.empty())
        {
            if (m_first_open)
                m_refusal = std::move(refusal);
            return false;
        }
        m_claimed = true;
        m_claimed_by = name;
    }
    if (!m_port.Open(device, Way_Of_Rate(baud_rate)))
    {
        Release_Claim();
        return false;
    }
    if (Is_Slot(name))
        m_device = device;
    if (m_first_open)
        m_first_device = device;
    return true;
}

void Headless_Host::Release_Claim()
{
    if (!m_claimed)
        return;
    m_claimed = false;
    m_options.claims->Release(m_claimed_by);
}

void Headless_Host::Close_Port()
{
    m_port.Close();
    Release_Claim();
}

void Headless_Host::Close_Port_After_Sending()
{
    m_port.Close_After_Sending();
    Release_Claim();
}

bool Headless_Host::Port_Is_Open()
{
    return m_port.Is_Open();
}

void Headless_Host::Log_Line(const char* separator, const std::string& body)
{
    if (!m_options.output)
        return;
    // The window's "%X" in the C locale it runs with: the time of day as HH:MM:SS.
    const std::tm now = Local_Time(std::time(nullptr));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%X", &now);
    End_Progress();
    m_options.output->Log_Line(m_options.log_prefix + stamp + separator + body + "\n");
}

void Headless_Host::Send(const uint8_t* bytes, int count)
{
    // Once the user has stopped, not one byte more (a pass may be half-way through a batch).
    if (Stop_Requested())
        return;
    m_sent = true;
    m_port.Send(bytes, count);
    if (Log_Transmitted_Bytes(bytes, count))
        Log_Line("  TX >> ", Transmitted_Log_Body(bytes, count));
}

int Headless_Host::Receive(uint8_t* buffer, int capacity)
{
    const int count = m_port.Receive(buffer, capacity);
    if (count > 0 && Log_Received_Burst(buffer, count, (m_engine.m_command.load() >> 8) == TASK_FIRMWARE))
        Log_Line("  RX << ", Received_Log_Body(buffer, count));
    return count;
}

void Headless_Host::Log(Engine_Text text)
{
    Log_Line("  ", Text(Engine_Text_Of(text).text, m_options.language));
}

void Headless_Host::Log_Result(int32_t code)
{
    if (const Result_Row* row = Result_Info(code))
        Log_Line("  ", Text(row->text, m_options.language));
}

void Headless_Host::Log_Failure(const std::string& line)
{
    // Reported by the caller with the outcome.
    m_failure = line;
}

void Headless_Host::Result(int32_t code)
{
    // A status tells how far the operation came; only its end gives the result, and an
    // operation that ends inside after a status has none.
    if (!Is_Status_Result(code))
        m_result = code;
    // The window writes statuses and successes to its log; errors go to a box (here: to the
    // caller, who reports them).
    if (code > 0)
        Log_Result(code);
}

void Headless_Host::Progress(int value)
{
    m_progress = value;
    Show_Progress();
}

void Headless_Host::Progress_Range(int range)
{
    m_progress_range = range;
    Show_Progress();
}

int Headless_Host::Percent() const
{
    if (!m_engine.Busy())
        return 0;
    const int range = m_progress_range.load() > 0 ? m_progress_range.load() : 100;
    return std::clamp(m_progress.load(), 0, range) * 100 / range;
}

Config_Block Headless_Host::Copy_Read(int copy) const
{
    const int offset = copy == 1 ? CONFIG_COPY_1_OFFSET : CONFIG_COPY_2_OFFSET;
    Config_Block block{};
    std::copy(m_engine.m_work_area + offset, m_engine.m_work_area + offset + CONFIG_BLOCK_SIZE, block.begin());
    return block;
}

void Headless_Host::Show_Progress()
{
    if (!m_options.output)
        return;
    // Before the operation sets its range, the window's gauge has its range of 100.
    const int range = m_progress_range.load() > 0 ? m_progress_range.load() : 100;
    m_options.output->Progress(std::clamp(m_progress.load(), 0, range), range);
    m_progress_shown = true;
}

void Headless_Host::End_Progress()
{
    if (!m_progress_shown)
        return;
    m_options.output->Progress_End();
    m_progress_shown = false;
}

void Headless_Host::IO_State(char which, int state)
{
    (which == 'I' ? m_input_state : m_output_state) = state;
}

void Headless_Host::Config_Read(int, const Config_Block& copy)
{
    m_config = copy;
    m_has_config = true;
}

int Headless_Host::Parameters_To_Write(Config_Parameters& parameters)
{
    // Checked before the operation started: nothing can have changed since.
    parameters = m_parameters;
    return 0;
}
