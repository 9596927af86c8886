#include "stations/station_run.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "port/port_slots.h"

namespace
{
constexpr int Tick_Ms = 200;
} // namespace

std::string Check_Station_Ports(const std::vector<std::string>& ports, Language_Id language, bool from_setup)
{
    // "--port A and B", or "slots[0].port A and slots[1].port B".
    const auto key = [](size_t i) { return "slots[" + std::to_string(i) + "].port "; };
    const auto named = [&](size_t i) { return from_setup ? key(i) + ports[i] : ports[i]; };
    const std::string lead = from_setup ? "" : "--port ";
    std::map<std::string, size_t> places; // what a port leads to or names → the port's index
    for (size_t i = 0; i < ports.size(); ++i)
    {
        const std::string& port = ports[i];
        if (const std::string other = Slot_Non_Terminal(port); !other.empty())
            return (from_setup ? key(i) : lead) +
                   Say(language, Text_Id::Port_Not_A_Terminal, {port + " (" + other + ")"});
        const std::string place = Port_Identity(port);
        if (place.empty())
            continue;
        const auto [first, added] = places.emplace(place, i);
        if (!added)
            return lead + named(first->second) + Say(language, Text_Id::Cli_And) + named(i) +
                   Say(language, Port_Device(port).empty() ? Text_Id::Cli_Name_The_Same_Slot
                                                           : Text_Id::Cli_Lead_To_The_Same_Device);
    }
    return std::string();
}

Device_Claims::Device_Claims(std::vector<std::string> ports, Language_Id language)
    : m_ports(std::move(ports)), m_language(language)
{
}

std::string Device_Claims::Claim(const std::string& port, const std::string& device, bool first)
{
    // Another station working on the device is said first: its module is finished, whatever
    // leads there meanwhile.
    if (std::string refusal = Holder_Refusal(port, device); !refusal.empty())
        return refusal;
    // Where the other stations' ports lead now, looked at outside the lock (on Windows one
    // look at SetupAPI for all of them). Both stations whose ports lead to one device see it
    // at their next module's open, and neither opens it.
    if (first)
    {
        // Two port names never lead to one device (each names a device of its own, checked at
        // the start): a station named by one is compared with the slots only.
        std::vector<std::string> others;
        for (const std::string& other : m_ports)
            if (other != port && (Is_Slot(port) || Is_Slot(other)))
                others.push_back(other);
        const std::vector<std::string> devices = Port_Devices(others);
        for (size_t i = 0; i < others.size(); ++i)
            if (devices[i] == device)
                return Say(m_language, Text_Id::Cli_Device_Shared, {port, others[i], device});
    }
    // Whether another station has it open now, and the claim, at once: two stations never
    // both find it free.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::string refusal = Holder_Refusal_Locked(port, device); !refusal.empty())
        return refusal;
    m_held[port] = device;
    return std::string();
}

std::string Device_Claims::Holder_Refusal(const std::string& port, const std::string& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Holder_Refusal_Locked(port, device);
}

std::string Device_Claims::Holder_Refusal_Locked(const std::string& port, const std::string& device)
{
    m_held.erase(port);
    for (const auto& [holder, held] : m_held)
        if (held == device)
            return Say(m_language, Text_Id::Cli_Device_In_Use, {port, device, holder});
    return std::string();
}

void Device_Claims::Release(const std::string& port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held.erase(port);
}

namespace
{
std::vector<std::string> Port_Names(const std::vector<Station_Port>& ports)
{
    std::vector<std::string> names;
    for (const Station_Port& port : ports)
        names.push_back(port.port);
    return names;
}
} // namespace

Station_Run::Station_Run(const Station_Run_Options& options, Station_Events& events)
    : m_language(options.language),
      m_interrupts(options.interrupts),
      m_events(events),
      m_claims(Port_Names(options.ports), options.language),
      m_record(options.record, options.job)
{
    Headless_Host::Options host;
    host.language = options.language;
    host.output = &events;
    host.interrupts = options.interrupts;
    // The first stop lets a station finish its module; the run says so once, for all.
    host.interrupts_to_stop = 2;
    host.claims = &m_claims;
    for (const Station_Port& port : options.ports)
    {
        if (options.ports.size() > 1)
            host.log_prefix = port.port + " ";
        Station_Sink& own_sink = *this;
        m_stations.push_back(
            std::make_unique<Station>(port.port, options.job, host, own_sink, port.name, options.describe));
        if (const auto previous = options.previous.find(Record_Station_Key(port)); previous != options.previous.end())
            m_stations.back()->Expect_Previous(previous->second);
    }
}

std::string Station_Run::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_language, text, parts);
}

bool Station_Run::Module_Done(const Module_Outcome& outcome)
{
    std::lock_guard<std::mutex> lock(m_record_mutex);
    // The record first: a module shown promises a module in the record. A module whose line
    // cannot be written is told with that line, so that it can still be added by hand.
    Unrecorded unrecorded;
    if (!m_record.Write(outcome, &unrecorded))
        Stop_Taking(Say(Text_Id::Cli_Cannot_Write_The_Record_Finishing_The));
    if (!m_events.Module_Done(outcome, unrecorded))
        m_taking = false;
    return Taking_Modules();
}

void Station_Run::Socket_Alarm(const Socket_Alarm_Event& alarm)
{
    std::lock_guard<std::mutex> lock(m_record_mutex);
    Unrecorded unrecorded;
    if (!m_record.Write(alarm, &unrecorded))
        Stop_Taking(Say(Text_Id::Cli_Cannot_Write_The_Record_Finishing_The));
    m_events.Socket_Alarm(alarm, unrecorded);
}

bool Station_Run::Write(const Audit& audit, Unrecorded* unrecorded)
{
    std::lock_guard<std::mutex> lock(m_record_mutex);
    if (m_record.Write(audit, unrecorded))
        return true;
    Stop_Taking(Say(Text_Id::Cli_Cannot_Write_The_Record_Finishing_The));
    return false;
}

void Station_Run::State_Changed(const Station& station)
{
    m_events.State_Changed(station);
}

void Station_Run::Stop_Taking(const std::string& reason)
{
    if (m_taking.exchange(false))
        m_events.Stopped_Taking(reason);
}

bool Station_Run::Taking_Modules() const
{
    return m_all_started.load() && m_taking.load();
}
bool Station_Run::Any_Running() const
{
    return std::any_of(m_stations.begin(), m_stations.end(),
                       [](const auto& s) { return s->Current_State() != Station::State::Finished; });
}

bool Station_Run::Any_In_Hand() const
{
    return std::any_of(m_stations.begin(), m_stations.end(), [](const auto& s) {
        return s->Current_State() == Station::State::Working || s->Current_State() == Station::State::Verifying;
    });
}

void Station_Run::Run()
{
    // Every station's thread is made before any station takes a module: a run whose stations
    // cannot all be started begins no module at all.
    std::vector<std::thread> threads;
    std::string& not_started = m_not_started;
    for (size_t i = 0; i < m_stations.size(); ++i)
    {
        Station& station = *m_stations[i];
        try
        {
            // A thread that cannot be made throws before it is added: the threads that run
            // stay in the vector and are joined below.
            threads.emplace_back([this, &station] {
                {
                    std::unique_lock<std::mutex> lock(m_start_mutex);
                    m_start.wait(lock, [this] { return m_start_decided; });
                }
                station.Run();
            });
        }
        catch (const std::exception& failure)
        {
            m_all_started = false;
            not_started = Say(Text_Id::Cli_Station_Not_Started, {station.Port(), failure.what()});
            for (size_t rest = i; rest < m_stations.size(); ++rest)
                m_stations[rest]->Not_Started();
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_start_mutex);
        m_start_decided = true;
    }
    m_start.notify_all();
    if (!not_started.empty())
        m_events.Not_Started(not_started);

    bool notice_said = false;
    while (Any_Running())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Tick_Ms));
        if (!notice_said && Any_In_Hand() && m_interrupts && m_interrupts->load() == 1)
        {
            notice_said = true;
            m_events.Finishing_Modules_In_Hand();
        }
        m_events.Tick();
    }
    for (std::thread& thread : threads)
        thread.join();
}

int Station_Run::Exit_Status() const
{
    int status = m_record.Failed() ? static_cast<int>(Exit_Not_Saved) : 0;
    for (const auto& station : m_stations)
        status = std::max(status, station->Exit_Status());
    return status;
}
