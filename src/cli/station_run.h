#pragma once
// The stations of a production run, each on a thread of its own, and the first Ctrl+C (or a
// hang-up): every station finishes the module in hand, and the run says so once for all of them.
// The run also shares the devices out: no two stations ever work on one device.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/progress_view.h"
#include "cli/station.h"

// The ports of a run, checked before anything waits for a module: two names that lead to one
// device now, or name one slot however it is spelled ("x", "x//", a link to it), would be two
// stations on one module; a slot that leads to something that is no serial device never opens.
// Returns what is wrong, in words, or empty.
std::string Check_Station_Ports(const std::vector<std::string>& ports, Language_Id language);

// The devices the stations of a run have open, and the refusal when a station would work on a
// device that is another station's too (Port_Claims in cli_host.h). Two links to one device
// that is absent at the start cannot be told then; they are told here, at every module.
class Device_Claims : public Port_Claims
{
public:
    Device_Claims(std::vector<std::string> ports, Language_Id language);

    std::string Claim(const std::string& port, const std::string& device, bool first) override;
    void Release(const std::string& port) override;

private:
    // The refusal when another station has `device` open; `port`'s own claim let go first.
    std::string Holder_Refusal(const std::string& port, const std::string& device);
    std::string Holder_Refusal_Locked(const std::string& port, const std::string& device);

    const std::vector<std::string> m_ports;
    const Language_Id m_language;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_held; // port → the device it has open
};

class Station_Run : private Station_Sink
{
public:
    // A station per port, each with a host of `host`'s options (its log lines prefixed with its
    // port when there are several), reporting to `sink`.
    Station_Run(const std::vector<std::string>& ports, const Station_Job& job, Cli_Host::Options host,
                Station_Sink& sink);

    // Runs every station to its end, its progress redrawn on `view` meanwhile, and takes the
    // progress lines away at the end. No station takes a module before every station's thread
    // is made; when one cannot be made (the system's limit on threads or memory), no station
    // takes any, the threads made end at once, and the run says why (status 1).
    void Run(Progress_View& view);

    const std::vector<std::unique_ptr<Station>>& Stations() const { return m_stations; }
    // Once Run has returned: why the stations could not all be started, or empty. Said on
    // standard error by the run, except for one module on one port: its caller reports it as
    // that command's outcome.
    const std::string& Not_Started() const { return m_not_started; }
    // Once Run has returned: the highest of the stations' exit statuses.
    int Exit_Status() const;

private:
    // Station_Sink, between the stations and the caller's sink: no station takes a further
    // module once one could not be started.
    bool Module_Done(const Module_Outcome& outcome) override;
    bool Taking_Modules() const override;

    bool Any_Running() const;
    bool Any_In_Hand() const;
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;

    const Language_Id m_language;
    const std::atomic<int>* const m_interrupts;
    Station_Sink& m_sink;
    Device_Claims m_claims;
    std::atomic<bool> m_all_started{true};
    std::string m_not_started;
    const bool m_single; // one module on one port
    // Opened once every station's thread is made, or one could not be.
    std::mutex m_start_mutex;
    std::condition_variable m_start;
    bool m_start_decided = false;
    std::vector<std::unique_ptr<Station>> m_stations;
};
