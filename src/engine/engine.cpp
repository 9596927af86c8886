// The machinery every operation shares (starting, one pass, the time-out and resend rule,
// finishing), and the two short operations: Connect Module, and input and output.
#include "engine/engine.h"
#include "engine/engine_steps.h"

#include <cstring>
#include <exception>
#include <vector>

#include "protocol/internal_failure.h"
#include "protocol/frames.h"

namespace
{
// AT command kinds
constexpr uint8_t AT_Attention = 0;
constexpr uint8_t AT_Read_Input = 1;
constexpr uint8_t AT_Trigger = 2;
constexpr uint8_t AT_Output_On = 3;
constexpr uint8_t AT_Output_Off = 4;
constexpr uint8_t AT_Read_Output = 5;

constexpr int Resend_Pause_Ms = 100;
// The time-out: a step that has waited longer (in whole seconds) expires.
constexpr long long Time_Out_Ms = 2000;
// A restarting module's port still open after this is let go before the reopen.
constexpr long long Restart_Let_Go_Ms = 1000;

} // namespace

Engine::Engine(Engine_Host& host) : m_host(host)
{
}

void Engine::Reset()
try
{
    std::memset(m_tx_frame, 0, sizeof m_tx_frame);
    std::memset(m_retry_counts, 0, sizeof m_retry_counts);
    std::memset(m_work_area, 0, sizeof m_work_area);
    m_command = 0;
    m_variant = 0;
    m_query_stage = 0;
    m_custom_version = 0;
    m_output_state = '0';
    m_buffer_size = Reception_Buffer_Size;
    m_firmware_image.reset();
    m_image_size = 0;
    Stamp_Last_Time();
}
P8_INTERNAL_FAILURE

bool Engine::Start(uint16_t start, const std::string& port_name, int32_t baud_rate)
try
{
    if (m_command.load() != 0)
        return false;
    m_task_port_name = port_name;
    m_task_baud_rate = baud_rate;
    // Every operation gets its full sends: counts left by an earlier one (which needed resends
    // and then succeeded, or was abandoned) must not shorten this one.
    std::memset(m_retry_counts, 0, sizeof m_retry_counts);
    // Last: the thread running the passes reads the two above once it sees the task word.
    m_command = start;
    return true;
}
P8_INTERNAL_FAILURE

bool Engine::Pass()
{
    const uint16_t command_before = m_command.load();
    int count = 0;
    try
    {
        // A fresh zero-filled buffer every pass: a step never sees bytes of an older burst.
        std::vector<uint8_t> buffer(static_cast<size_t>(m_buffer_size.load()), 0);
        if (m_host.Port_Is_Open())
            count = m_host.Receive(buffer.data(), static_cast<int>(buffer.size()));
        Run_Task_Step(buffer.data(), count);
        Delay_Time_Out_Task();
    }
    catch (const std::exception& failure)
    {
        // An exception ends the operation it came from, not the loop: the next start must
        // still be served.
        End_Failed_Pass(failure.what());
        return false;
    }
    return count > 0 || m_command.load() != command_before;
}

void Engine::End_Failed_Pass(const char* what)
{
    const bool running = m_command.load() != 0 || m_host.Port_Is_Open();
    if (running)
    {
        m_host.Close_Port();
        m_variant = 0;
        m_command = 0;
        m_query_stage = 0;
    }
    // Logged for every operation it ends; a failure repeating while nothing runs is logged once.
    const std::string line = p8::Internal_Failure_Text("Entry", __LINE__, what);
    if (!running && line == m_last_pass_failure)
        return;
    m_last_pass_failure = line;
    m_host.Log_Failure(line);
}

void Engine::Run_Task_Step(uint8_t* bytes, int count)
try
{
    m_pass_command = m_command.load();
    switch (m_pass_command >> 8)
    {
    case TASK_CONNECT: Connect_Module_Task(bytes, count); break;
    case TASK_CONFIG: Config_Write_Read_Task(bytes, count); break;
    case TASK_OUTPUT: Output_Write_Read_Task(bytes, count); break;
    case TASK_INPUT: Input_Read_Task(bytes, count); break;
    case TASK_FIRMWARE: Firmware_Update_Task(bytes, count); break;
    default: break; // 0 is idle; unknown kinds drive nothing
    }
}
P8_INTERNAL_FAILURE

void Engine::Finish_Task(int32_t result)
try
{
    m_host.Result(result);
    m_host.Close_Port();
    m_variant = 0;
    m_command = 0;
    m_query_stage = 0;
}
P8_INTERNAL_FAILURE

void Engine::Abandon()
try
{
    m_host.Close_Port();
    m_variant = 0;
    m_command = 0;
    m_query_stage = 0;
    m_firmware_image.reset();
    m_image_size = 0;
    m_buffer_size = Reception_Buffer_Size;
    Stamp_Last_Time();
}
P8_INTERNAL_FAILURE

long long Engine::Seconds_Since_Last_Time() const
{
    return m_host.Now_Seconds() - m_last_time.load();
}

void Engine::Stamp_Last_Time()
{
    m_last_time = m_host.Now_Seconds();
}

bool Engine::Time_Expired() const
{
    return Seconds_Since_Last_Time() * 1000 > Time_Out_Ms;
}

void Engine::Accept_Reply(int kind)
{
    m_retry_counts[kind] = 0;
    Stamp_Last_Time();
}

void Engine::Send_Log(const uint8_t* bytes, int count)
{
    m_host.Send(bytes, count);
    Stamp_Last_Time();
}

void Engine::Reopen_Port(int32_t baud_rate)
try
{
    m_host.Close_Port();
    m_host.Pause(Resend_Pause_Ms);
    // A port that does not come back is not reported here: the next expiries count it.
    m_host.Open_Port(m_task_port_name, baud_rate);
}
P8_INTERNAL_FAILURE

void Engine::Let_Module_Restart(bool into_loader, uint16_t reopen_step, int pause_ms)
try
{
    // The request is delivered and the port let go before the pause: a USB module that comes
    // back while we still hold its old device would get another name.
    m_work_area[Reconnect_Reason] = into_loader ? 1 : 0;
    m_command = reopen_step;
    m_host.Close_Port_After_Sending();
    m_host.Pause(pause_ms);
    m_host.Result(Code(Result::Restarting_Port));
    Stamp_Last_Time();
}
P8_INTERNAL_FAILURE

bool Engine::Reopen_Restarted_Module(int32_t baud_rate, uint16_t send_step)
try
{
    const long long elapsed_ms = Seconds_Since_Last_Time() * 1000;
    if (elapsed_ms <= Time_Out_Ms)
    {
        if (elapsed_ms > Restart_Let_Go_Ms && m_host.Port_Is_Open())
            m_host.Close_Port();
        return false;
    }
    Stamp_Last_Time();
    if (!m_host.Open_Port(m_task_port_name, baud_rate))
    {
        // Three attempts, one period apart.
        if (++m_work_area[Failed_Reopens] > Failed_Reopen_Limit)
            Finish_Task(Code(Result::Reconnect_Failed));
        return false;
    }
    m_work_area[Failed_Reopens] = 0;
    m_host.Result(Code(Result::Port_Restarted));
    if (m_work_area[Reconnect_Reason] == 1)
    {
        m_work_area[Command_Index] = Index_Identify;
        m_command = send_step;
        Stamp_Last_Time();
        return false;
    }
    return true;
}
P8_INTERNAL_FAILURE

void Engine::Delay_Time_Out_Task()
try
{
    // The configuration's register read-back has a rule of its own.
    if (m_query_stage.load() != 0 && Time_Expired())
    {
        if (m_retry_counts[Read_Back_Retry_Slot] > Resend_Limit)
        {
            m_retry_counts[Read_Back_Retry_Slot] = 0;
            Finish_Task(Code(Result::Resend_Limit));
            return;
        }
        Reopen_Port(Loader_Baud_Rate);
        ++m_retry_counts[Read_Back_Retry_Slot];
        m_query_stage = Query_Stage_Request;
        Stamp_Last_Time();
    }

    const uint16_t command = m_command.load();
    // A task started after this pass's step ran has not taken its first step yet: it is left
    // alone until the next pass, so its start step is never skipped.
    if (command == 0 || m_pass_command == 0 || !Time_Expired())
        return;
    const int kind = command >> 8;
    if (kind >= static_cast<int>(sizeof m_retry_counts))
        return;
    if (m_retry_counts[kind] > Resend_Limit)
    {
        m_retry_counts[kind] = 0;
        Finish_Task(Code(Result::Resend_Limit));
        Stamp_Last_Time();
        return;
    }
    // These steps wait for a restarted module themselves.
    if (command == Config_Step::Reconnect || command == Firmware_Step::Restart)
        return;

    Reopen_Port(m_task_baud_rate);
    uint16_t resend = command;
    switch (kind)
    {
    case TASK_CONNECT: resend = Connect_Step::Send; break;
    case TASK_CONFIG: resend = Config_Step::Send; break;
    case TASK_OUTPUT: resend = Output_Step::Send; break;
    case TASK_INPUT: resend = Input_Step::Send; break;
    case TASK_FIRMWARE:
        if (command == Firmware_Step::Reply)
            resend = Firmware_Step::Send;
        else if (command == Firmware_Step::Echoes)
            resend = Firmware_Step::Next_Batch;
        break;
    default: break;
    }
    m_command = resend;
    ++m_retry_counts[kind];
    Stamp_Last_Time();
}
P8_INTERNAL_FAILURE

// ---- Connect Module: "AT\r\n" answered by "OK" tells that a module is there.

void Engine::Connect_Module_Task(uint8_t* bytes, int count)
try
{
    switch (m_command.load())
    {
    case Connect_Step::Start:
        m_work_area[Command_Index] = AT_Attention;
        m_command = Connect_Step::Send;
        break;
    case Connect_Step::Send: Send_AT_Command(Connect_Step::Await); break;
    case Connect_Step::Await:
        // Only "OK" answers the request. Any other answer ("BUSY", "+CME ERROR: 3", ...) is
        // logged and changes nothing: were it to restart the time-out, a module that keeps
        // answering wrongly would hold the operation for ever.
        if (p8::Check_AT_Reply(bytes, count) && p8::Match_AT_OK(bytes, count))
        {
            Accept_Reply(TASK_CONNECT);
            Finish_Task(Code(Result::Connect_Ok));
        }
        break;
    default:
        break;
    }
}
P8_INTERNAL_FAILURE

// ---- Input and output: read the input, fire a trigger, read or write the output.

// What sets output and input apart; the exchange is the same: a command answered by "OK"
// (m_variant 1) or a read answered by the state (m_variant 2).
struct Engine::IO_Operation
{
    int kind;                       // TASK_OUTPUT or TASK_INPUT
    uint8_t command;                // the AT command of the command
    uint8_t read;                   // the AT command of the read
    int32_t command_result;         // the success once "OK" answers the command
    int32_t read_result;            // the success once the state answers the read
    char which;                     // 'O' or 'I', for IO_State
    int (*state_of)(const uint8_t* bytes, int count);
    std::atomic<char>* kept_state;  // where the state read back is kept, if anywhere
};

void Engine::Send_AT_Command(uint16_t await_step)
{
    Send_Log(m_tx_frame, p8::Build_AT_Command(m_tx_frame, m_work_area[Command_Index]));
    m_command = await_step;
}

void Engine::Run_IO_Task(const IO_Operation& operation, const uint8_t* bytes, int count)
try
{
    const uint8_t step = static_cast<uint8_t>(m_command.load() & 0xFF);
    switch (step)
    {
    case IO_Step::Start_Command:
    case IO_Step::Start_Read:
    {
        const bool command = step == IO_Step::Start_Command;
        m_variant = command ? 1 : 2;
        m_work_area[Command_Index] = command ? operation.command : operation.read;
        m_command = Task_Word(operation.kind, IO_Step::Send);
        break;
    }
    case IO_Step::Send: Send_AT_Command(Task_Word(operation.kind, IO_Step::Await)); break;
    case IO_Step::Await:
    {
        // Only the answer this request waits for ends it; others change nothing (as Connect).
        if (!p8::Check_AT_Reply(bytes, count))
            break;
        const int state = operation.state_of(bytes, count);
        if (m_variant.load() == 1 && p8::Match_AT_OK(bytes, count))
        {
            Accept_Reply(operation.kind);
            Finish_Task(operation.command_result);
        }
        else if (m_variant.load() == 2 && state >= 0)
        {
            Accept_Reply(operation.kind);
            if (operation.kept_state)
                *operation.kept_state = static_cast<char>(state);
            m_host.IO_State(operation.which, state);
            Finish_Task(operation.read_result);
        }
        break;
    }
    default:
        break;
    }
}
P8_INTERNAL_FAILURE

void Engine::Output_Write_Read_Task(uint8_t* bytes, int count)
try
{
    // The write sends the state the host has set; a read keeps the state it finds.
    const uint8_t write = m_output_state.load() == '1' ? AT_Output_On : AT_Output_Off;
    Run_IO_Task({TASK_OUTPUT, write, AT_Read_Output, Code(Result::Write_Output_Ok), Code(Result::Read_Output_Ok), 'O', p8::Match_AT_Output_State, &m_output_state},
                bytes, count);
}
P8_INTERNAL_FAILURE

void Engine::Input_Read_Task(uint8_t* bytes, int count)
try
{
    Run_IO_Task({TASK_INPUT, AT_Trigger, AT_Read_Input, Code(Result::Trigger_Ok), Code(Result::Read_Input_Ok), 'I', p8::Match_AT_Input_State, nullptr}, bytes,
                count);
}
P8_INTERNAL_FAILURE
