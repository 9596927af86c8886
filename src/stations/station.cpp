#include "stations/station.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "port/port_diagnosis.h"
#include "port/port_probe.h"
#include "port/port_slots.h"
#include "protocol/config_block.h"
#include "protocol/frames.h"

namespace
{
using Clock = std::chrono::steady_clock;

// How long a module may stay silent on a port that stays (an adapter's, a built-in one)
// before it counts as taken away: well beyond a module's restart (about 1 s) and the tool's
// reconnect after it (2 to 3 s), so that a finished module that is slow to answer again is
// never taken for the next one. A module's own USB port goes away with the module at once.
constexpr auto Gone_Silence = std::chrono::seconds(8);
constexpr int Probe_Pause_Ms = 500;
constexpr int Presence_Poll_Ms = 100;
// How long a module in its loader takes to answer the identify request, at most.
constexpr int Loader_Answer_Ms = 500;
} // namespace

Station::Station(std::string port, const Station_Job& job, const Headless_Host::Options& options, Station_Sink& sink,
                 std::string name, Describe_Unit describe)
    : m_port(std::move(port)),
      m_name(std::move(name)),
      m_job(job),
      m_options(options),
      m_sink(sink),
      m_describe(describe ? std::move(describe) : Describe_Unit([](const std::string& device) { return Describe_Device(device); })),
      m_host(options),
      m_alarm(job.socket_alarm)
{
    m_host.Set_Custom_Version(job.custom_version);
}

Unit_Identity Station::Unit_Of(const std::string& device) const
{
    if (device.empty())
        return Unit_Identity();
    const Port_Description described = m_describe(device);
    return Unit_Identity{described.serial, described.vendor_id, described.product_id, described.product};
}

std::string Station::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_options.language, text, parts);
}

void Station::Set_State(State state)
{
    if (m_state.exchange(state) != state)
        m_sink.State_Changed(*this);
}

bool Station::Interrupted() const
{
    return m_options.interrupts && m_options.interrupts->load() > 0;
}

bool Station::Taking_No_More() const
{
    return Interrupted() || !m_sink.Taking_Modules();
}

void Station::Pause_Unless_Interrupted(int ms)
{
    constexpr int Step_Ms = 50;
    for (int waited = 0; waited < ms && !Taking_No_More(); waited += Step_Ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(Step_Ms, ms - waited)));
}

void Station::Run()
{
    try
    {
        // Without repeat the module is there already: it is written at once, as a single
        // command.
        while (!Taking_No_More())
        {
            Set_State(State::Waiting);
            // A device that is another station's too is taken as the module's: its open
            // refuses it and says so, once, and the station waits until it is taken away.
            if (m_job.repeat)
            {
                const Presence presence = Probe_Module();
                // A module left in its loader never answers as a module: it is failed once,
                // with the operator's remedy, and the station waits until it is taken away.
                if (presence == Presence::In_Loader)
                {
                    if (!Report_Module_In_Loader())
                        break;
                    Set_State(State::Take_Away);
                    Wait_Until_Taken_Away();
                    continue;
                }
                if (presence != Presence::Answers && presence != Presence::Shared)
                {
                    Pause_Unless_Interrupted(Probe_Pause_Ms);
                    continue;
                }
                // The module the last run finished, still in its socket: taken away, not
                // written again.
                if (presence == Presence::Answers && Still_The_Previous_Module())
                {
                    Set_State(State::Take_Away);
                    Wait_Until_Taken_Away();
                    m_left = Left::None;
                    continue;
                }
            }
            // A stop that came while the module answered the probe: it is not in hand yet.
            if (Taking_No_More() || !Do_Module() || !m_job.repeat)
                break;
            // Done with it: wait until it is taken away, so that the same module is never
            // written twice.
            Set_State(State::Take_Away);
            Wait_Until_Taken_Away();
        }
    }
    catch (...)
    {
        // Do_Module reports what its module met; nothing else of the station's may end the
        // program (and with it the other stations' modules).
        m_exit_status = std::max(m_exit_status, static_cast<int>(Exit_Internal));
    }
    // The one module of a single command, not begun because of a stop: the command stopped.
    if (!m_job.repeat && m_modules.load() == 0 && Interrupted())
        m_stopped = true;
    if (m_stopped)
        m_exit_status = Exit_Stopped;
    Set_State(State::Finished);
}

bool Station::Still_The_Previous_Module()
{
    if (!m_previous)
        return false;
    // Asked once, of the first module that answers: after it, every module is this run's.
    const Previous_Module previous = std::move(*m_previous);
    m_previous.reset();
    if (!Same_Unit(Unit_Of(m_probed), previous.unit))
        return false;
    m_left = previous.ok ? Left::Passed : Left::Failed;
    return true;
}

void Station::Not_Started()
{
    m_exit_status = Exit_Internal;
    Set_State(State::Finished);
}

bool Station::Do_Module()
{
    Set_State(State::Working);
    Module_Outcome outcome;
    bool failed_inside = false;
    try
    {
        outcome = Run_Module();
    }
    catch (const std::exception& failure)
    {
        outcome = Internal_Failure(failure.what(), m_modules.load() + 1);
        failed_inside = true;
    }
    if (outcome.exit_status == Exit_Stopped)
    {
        m_stopped = true;
        // Stopped before a byte reached it: there is nothing to report of this module.
        if (!outcome.in_hand)
            return false;
    }
    return Count_And_Tell(outcome) && !failed_inside;
}

bool Station::Report_Module_In_Loader()
{
    Module_Outcome outcome;
    outcome.port = m_port;
    outcome.slot = m_name;
    outcome.module = m_modules.load() + 1;
    outcome.device = Is_Slot(m_port) ? m_probed : std::string();
    outcome.unit = Unit_Of(m_probed);
    outcome.result = Code(Result::None);
    outcome.exit_status = Exit_No_Answer;
    outcome.message = Say(Text_Id::Station_Module_In_Its_Loader);
    return Count_And_Tell(outcome);
}

bool Station::Count_And_Tell(Module_Outcome& outcome)
{
    bool failed_inside = false;
    ++m_modules;
    if (outcome.exit_status != Exit_Success)
    {
        ++m_failed;
        m_exit_status = std::max(m_exit_status, outcome.exit_status);
    }
    bool go_on = false;
    try
    {
        go_on = m_sink.Module_Done(outcome);
    }
    catch (const std::exception& failure)
    {
        // Its report failed: it is reported once more, as the failure it is, under its own
        // number (it is counted already).
        const Module_Outcome failed = Internal_Failure(failure.what(), outcome.module);
        m_exit_status = std::max(m_exit_status, failed.exit_status);
        if (outcome.exit_status == Exit_Success)
            ++m_failed;
        m_sink.Module_Done(failed);
        failed_inside = true;
    }
    Count_For_Alarm(outcome);
    // After a failure inside, the station's own state is unknown: it takes no further module.
    return go_on && !failed_inside && !m_stopped;
}

void Station::Count_For_Alarm(const Module_Outcome& outcome)
{
    // A module the user stopped says nothing of the socket.
    if (outcome.exit_status == Exit_Stopped)
        return;
    const bool raised = m_alarm.Module_Ended(outcome.exit_status != Exit_Success);
    m_failed_in_a_row = m_alarm.Failed_In_A_Row();
    if (raised)
        m_sink.Socket_Alarm({m_port, m_name, m_alarm.Failed_In_A_Row()});
}

Module_Outcome Station::Internal_Failure(const std::string& what, int module)
{
    // The port may still be open from the module's operation or probe.
    m_host.Close_Port();
    if (m_options.claims)
        m_options.claims->Release(m_port);
    Module_Outcome outcome;
    outcome.port = m_port;
    outcome.slot = m_name;
    outcome.module = module;
    outcome.exit_status = Exit_Internal;
    outcome.message = "Internal failure: " + what;
    return outcome;
}

Module_Outcome Station::Run_Module()
{
    Module_Outcome outcome;
    outcome.port = m_port;
    outcome.slot = m_name;
    outcome.module = m_modules.load() + 1;
    const auto started = Clock::now();
    const Config_Parameters parameters = m_job.meant ? Config_Parameters_Of(*m_job.meant) : Config_Parameters();
    outcome.result = m_host.Run(m_job.start, m_port, Link_Way::USB, parameters);
    outcome.unit = Unit_Of(m_host.First_Device());
    if (outcome.result == Headless_Host::RESULT_STOPPED)
    {
        outcome.result = Code(Result::None);
        outcome.exit_status = Exit_Stopped;
        outcome.message = Say(Text_Id::Cli_Stopped);
        outcome.in_hand = m_host.Sent();
        outcome.device = m_host.Device();
        outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return outcome;
    }
    if (outcome.result == Code(Result::None))
    {
        outcome.exit_status = Exit_Internal;
        outcome.message = m_host.Failure();
    }
    else
    {
        outcome.exit_status = Exit_Of(outcome.result);
        outcome.message = Result_Text(outcome.result, m_options.language);
        // Why the port did not open: another station's device, or what the system says.
        if (outcome.result == Code(Result::Port_Unavailable))
            outcome.message = !m_host.Refusal().empty()
                                  ? m_host.Refusal()
                                  : outcome.message + ": " + Describe_Open_Failure(m_port, m_options.language);
    }
    if (m_job.verify && outcome.result == Code(Result::Write_Configs_Ok))
    {
        Set_State(State::Verifying);
        Verify(outcome);
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    outcome.device = m_host.Device();
    return outcome;
}

void Station::Verify(Module_Outcome& outcome)
{
    const int32_t read = m_host.Run(START_READ_CONFIGS, m_port, Link_Way::USB);
    if (read == Headless_Host::RESULT_STOPPED)
    {
        // Written, not verified: reported with the result of its write.
        outcome.exit_status = Exit_Stopped;
        outcome.message = Say(Text_Id::Cli_Verify_Stopped);
        return;
    }
    // A module that cannot be read back, or holds no valid copy, did not keep what it was sent.
    if (read != Code(Result::Read_Configs_Ok) && read != Code(Result::Not_Initialised))
    {
        outcome.result = read;
        outcome.exit_status = read == 0 ? Exit_Internal : Exit_Of(read);
        outcome.message = Say(Text_Id::Cli_Verify) + (read == 0 ? m_host.Failure() : Result_Text(read, m_options.language));
        return;
    }
    // Both copies: a copy that differs, or whose check sum does not match its bytes, is a
    // module that stores something else than it was sent.
    std::string differences;
    for (int copy = 1; copy <= CONFIG_COPY_COUNT; ++copy)
    {
        const Config_Block block = m_host.Copy_Read(copy);
        const Profile read_back = Config_Of_Block(block);
        if (copy == 1)
            outcome.read_back = read_back;
        std::string wrong = Config_Differences(*m_job.meant, read_back, m_options.language);
        if (!Config_Block_Valid(block))
            wrong += (wrong.empty() ? "" : "; ") + Say(Text_Id::Cli_Check_Sum_Does_Not_Match);
        if (!wrong.empty())
            differences += (differences.empty() ? "" : "; ") + Say(Text_Id::Cli_Copy) + std::to_string(copy) + ": " + wrong;
    }
    if (differences.empty())
        return;
    outcome.exit_status = Exit_Verify_Failed;
    outcome.message = Say(Text_Id::Cli_Verify_Failed) + differences;
}

// Whether a module is there: the port is, and a module answers "AT" on it (one try, about a
// second at most, the port looked at all along: a module unplugged meanwhile is absent).
Station::Presence Station::Probe_Module()
{
    // Resolved once for the whole probe (on Windows, a slot is a look at SetupAPI); the
    // device is then only looked at.
    m_probed = Port_Device(m_port);
    if (!Device_Present(m_probed))
        return Presence::Absent;
    if (Taking_No_More())
        return Presence::Silent;
    if (m_options.claims && !m_options.claims->Claim(m_port, m_probed, true).empty())
        return Presence::Shared;
    Serial_Port& port = m_host.Port();
    if (!port.Open(m_probed, Link_Way::USB))
    {
        if (m_options.claims)
            m_options.claims->Release(m_port);
        return Presence::Silent;
    }
    uint8_t request[p8::AT_COMMAND_MAX_LENGTH];
    const int length = p8::Build_AT_Command(request, 0);
    port.Send(request, length);
    Presence presence = Presence::Silent;
    uint8_t reply[256];
    const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    while (presence == Presence::Silent && !Taking_No_More() && Clock::now() < deadline)
    {
        if (!Device_Present(m_probed))
            presence = Presence::Absent;
        else if (port.Wait_Input(Presence_Poll_Ms))
        {
            const int count = port.Receive(reply, sizeof reply);
            if (p8::Check_AT_Reply(reply, count) && p8::Match_AT_OK(reply, count))
                presence = Presence::Answers;
        }
    }
    // Silent to "AT": a module whose write was cut short is still in its loader, which speaks
    // frames only and answers the identify request the engine's own update begins with.
    if (presence == Presence::Silent && !Taking_No_More() && Device_Present(m_probed))
    {
        uint8_t identify[p8::SHORT_REQUEST_LENGTH];
        port.Send(identify, p8::Build_Identify_Request(identify, sizeof identify));
        const auto loader_deadline = Clock::now() + std::chrono::milliseconds(Loader_Answer_Ms);
        while (presence == Presence::Silent && !Taking_No_More() && Clock::now() < loader_deadline)
            if (port.Wait_Input(Presence_Poll_Ms))
            {
                const int count = port.Receive(reply, sizeof reply);
                if (p8::Identify_Reply_Model(reply, count) >= 0)
                    presence = Presence::In_Loader;
            }
    }
    port.Close();
    if (m_options.claims)
        m_options.claims->Release(m_port);
    return presence;
}

// A finished module is gone when its port disappears (its own USB port; looked at every
// 100 ms, far more often than a module can be unplugged and the next one plugged in) or after
// it has been silent for Gone_Silence in a row (a port that stays). A module that only
// restarts, or is slow to answer again, is still the same module and is never written twice.
void Station::Wait_Until_Taken_Away()
{
    auto last_answer = Clock::now();
    auto next_probe = Clock::now();
    m_probed = Port_Device(m_port);
    while (!Taking_No_More())
    {
        // The device of the last probe, looked at without resolving the port again.
        if (!Device_Present(m_probed))
            return;
        if (Clock::now() >= next_probe)
        {
            switch (Probe_Module())
            {
            case Presence::Absent: return;
            case Presence::Answers:
            case Presence::Shared:
            case Presence::In_Loader: last_answer = Clock::now(); break;
            case Presence::Silent:
                if (Clock::now() - last_answer >= Gone_Silence)
                    return;
                break;
            }
            next_probe = Clock::now() + std::chrono::milliseconds(Probe_Pause_Ms);
        }
        Pause_Unless_Interrupted(Presence_Poll_Ms);
    }
}
