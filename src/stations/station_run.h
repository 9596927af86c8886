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

#include "platform/record_file.h"
#include "stations/headless_host.h"
#include "stations/record_writer.h"
#include "stations/station.h"
#include "stations/station_events.h"

// The ports of a run, checked before anything waits for a module: two names that lead to one
// device now, or name one slot however it is spelled ("x", "x//", a link to it), would be two
// stations on one module; a slot that leads to something that is no serial device never opens.
// Returns what is wrong, in words, or empty; a port is named as it was given: by --port, or
// `from_setup` by its key in the setup ("slots[1].port", slots from 0).
std::string Check_Station_Ports(const std::vector<std::string>& ports, Language_Id language,
                                bool from_setup = false);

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

struct Station_Run_Options
{
    std::vector<Station_Port> ports; // a station each
    Station_Job job;
    Language_Id language = Language_Id::English;
    // Stops so far (null: never stopped): at the first, every station finishes the module in
    // hand and takes no further one; at the second, every station stops at once.
    const std::atomic<int>* interrupts = nullptr;
    Record_File* record = nullptr; // null: no record
    Describe_Unit describe;        // null: the system's own description of a unit
    // What the record says was last in each station's socket (Previous_Modules), by
    // Record_Station_Key: such a module still there at the start is taken away, not written.
    std::map<std::string, Previous_Module> previous;
};

class Station_Run : private Station_Sink
{
public:
    // A station per port, each with a host of its own (its log lines prefixed with its port
    // when there are several), telling `events`.
    Station_Run(const Station_Run_Options& options, Station_Events& events);

    // Runs every station to its end, `events` ticked meanwhile. No station takes a module
    // before every station's thread is made; when one cannot be made (the system's limit on
    // threads or memory), no station takes any, the threads made end at once, and the run
    // says why (status 1). A module is told to `events` once its record line is on the disk;
    // a record line that cannot be written lets every station finish its module in hand and
    // take no further one.
    void Run();

    const std::vector<std::unique_ptr<Station>>& Stations() const { return m_stations; }
    // Once Run has returned: why the stations could not all be started, or empty.
    const std::string& Not_Started() const { return m_not_started; }
    // Once Run has returned: the highest of the stations' exit statuses, and "not saved" when
    // a record line could not be written.
    int Exit_Status() const;
    // No station takes a further module (a host's reason: its output is gone); modules in hand
    // are finished. The reason is told once (Station_Events::Stopped_Taking), among all.
    void Stop_Taking(const std::string& reason);
    // An audit line among the modules' lines, in their order (any thread). A line that cannot
    // be written stops every station after the module in hand, as a module's line does; false
    // with the line in *unrecorded.
    bool Write(const Audit& audit, Unrecorded* unrecorded);

private:
    // Station_Sink: each module recorded, then told; a record that fails stops every station
    // after the modules in hand.
    bool Module_Done(const Module_Outcome& outcome) override;
    bool Taking_Modules() const override;
    void Socket_Alarm(const Socket_Alarm_Event& alarm) override;
    void State_Changed(const Station& station) override;

    bool Any_Running() const;
    bool Any_In_Hand() const;
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;

    const Language_Id m_language;
    const std::atomic<int>* const m_interrupts;
    Station_Events& m_events;
    Device_Claims m_claims;
    // One module's record line and its telling at a time, so that the record and what the
    // host shows keep one order.
    std::mutex m_record_mutex;
    Record_Writer m_record;
    std::atomic<bool> m_taking{true};
    std::atomic<bool> m_all_started{true};
    std::string m_not_started;
    // Opened once every station's thread is made, or one could not be.
    std::mutex m_start_mutex;
    std::condition_variable m_start;
    bool m_start_decided = false;
    std::vector<std::unique_ptr<Station>> m_stations;
};
