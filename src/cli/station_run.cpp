#include "cli/station_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/outcome.h"
#include "port/port_slots.h"

namespace
{
constexpr int Redraw_Ms = 200;
} // namespace

std::string Check_Station_Ports(const std::vector<std::string>& ports, Language_Id language)
{
    std::map<std::string, std::string> places; // what a port leads to or names → the port
    for (const std::string& port : ports)
    {
        if (const std::string other = Slot_Non_Terminal(port); !other.empty())
            return "--port " + Say(language, Text_Id::Port_Not_A_Terminal, {port + " (" + other + ")"});
        const std::string place = Port_Identity(port);
        if (place.empty())
            continue;
        const auto [first, added] = places.emplace(place, port);
        if (!added)
            return "--port " + first->second + Say(language, Text_Id::Cli_And) + port +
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

Station_Run::Station_Run(const std::vector<std::string>& ports, const Station_Job& job, Cli_Host::Options host,
                         Station_Sink& sink)
    : m_language(host.language), m_interrupts(host.interrupts), m_sink(sink), m_claims(ports, host.language),
      m_single(ports.size() == 1 && !job.repeat)
{
    host.claims = &m_claims;
    for (const std::string& port : ports)
    {
        if (ports.size() > 1)
            host.log_prefix = port + " ";
        Station_Sink& own_sink = *this;
        m_stations.push_back(std::make_unique<Station>(port, job, host, own_sink));
    }
}

std::string Station_Run::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_language, text, parts);
}

bool Station_Run::Module_Done(const Module_Outcome& outcome)
{
    return m_sink.Module_Done(outcome) && m_all_started.load();
}

bool Station_Run::Taking_Modules() const
{
    return m_all_started.load() && m_sink.Taking_Modules();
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

void Station_Run::Run(Progress_View& view)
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
    if (!not_started.empty() && !m_single)
    {
        const auto output = view.Take_Output();
        std::fprintf(stderr, "p8r5262-cli: %s\n", not_started.c_str());
        std::fflush(stderr);
    }

    bool notice_said = false;
    while (Any_Running())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Redraw_Ms));
        const auto output = view.Take_Output();
        if (!notice_said && Any_In_Hand() && m_interrupts && m_interrupts->load() == 1)
        {
            notice_said = true;
            view.Clear_Bar(); // drawn again later
            std::fprintf(stderr, "p8r5262-cli: %s\n",
                         (m_stations.size() > 1 ? Say(Text_Id::Cli_Finishing_The_Modules_In_Hand_Ctrl)
                                                : Say(Text_Id::Cli_Finishing_This_Module_Ctrl_C_Again))
                             .c_str());
        }
        view.Draw();
    }
    for (std::thread& thread : threads)
        thread.join();
    // Taken, the progress lines are gone for good.
    const auto output = view.Take_Output();
}

int Station_Run::Exit_Status() const
{
    int status = 0;
    for (const auto& station : m_stations)
        status = std::max(status, station->Exit_Status());
    return status;
}
