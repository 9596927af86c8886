#pragma once
// One station of a production run: a port with an engine and a port of its own (a Headless_Host),
// run on a thread of its own, so that a silent, refused or vanished module on one station
// never slows or stops another. It writes one module, or with `repeat` module after module:
// it waits for a module to answer, writes it (and with `verify` reads it back and compares),
// reports it, waits until it is taken away, and so on.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "port/port_slots.h"
#include "stations/headless_host.h"
#include "stations/previous_modules.h"
#include "stations/socket_alarm.h"
#include "stations/station_events.h"
#include "stations/station_job.h"

// How the unit behind a device is described: the system's own description (Describe_Device)
// unless a test fakes it.
using Describe_Unit = std::function<Port_Description(const std::string& device)>;

// Where stations report; called from their threads.
class Station_Sink
{
public:
    virtual ~Station_Sink() = default;
    // Returns once the outcome is reported (and recorded, when a record is kept): the station
    // starts its next module only then. False: take no further module (the record could not
    // be written, or the output is gone).
    virtual bool Module_Done(const Module_Outcome& outcome) = 0;
    // False once no station may take a further module (for any station's reason); a module in
    // hand is finished all the same.
    virtual bool Taking_Modules() const = 0;
    // The station's slot failed its last modules: said once, after the module's Module_Done.
    virtual void Socket_Alarm(const Socket_Alarm_Event&) {}
    // The station's state changed.
    virtual void State_Changed(const Station&) {}
};

class Station
{
public:
    enum class State
    {
        Waiting,   // for a module to answer
        Working,   // writing or updating
        Verifying, // reading back
        Take_Away, // done; waiting until the module is taken away
        Finished,
    };

    // `options` for its host: the language, the log, Ctrl+C (a station stops at the second).
    // `name`: the slot's short name, empty when it has none.
    Station(std::string port, const Station_Job& job, const Headless_Host::Options& options, Station_Sink& sink,
            std::string name = std::string(), Describe_Unit describe = nullptr);
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // The station's work, on its own thread; returns when it is done or stopped.
    void Run();
    // In place of Run, for a station whose thread could not be made: finished at once, with
    // nothing done, status 1.
    void Not_Started();
    // Before Run: the module the record says was last in this socket. Found there still (the
    // same unit) when the run begins, it is not written again: the station waits until it is
    // taken away.
    void Expect_Previous(const Previous_Module& previous) { m_previous = previous; }
    // How the station's module of now is known, from any thread: the one the last run left in
    // the socket, which passed or failed then, or none of that (a module of this run, or none).
    enum class Left
    {
        None,
        Passed,
        Failed,
    };
    Left Left_From_Before() const { return m_left.load(); }

    const std::string& Port() const { return m_port; }
    const std::string& Name() const { return m_name; }
    // For the progress lines, from any thread.
    State Current_State() const { return m_state.load(); }
    int Percent() const { return m_host.Percent(); }
    int Modules() const { return m_modules.load(); }
    int Failed() const { return m_failed.load(); }
    // The station's last modules that failed, in a row.
    int Failed_In_A_Row() const { return m_failed_in_a_row.load(); }
    // Once Run has returned: the worst status of its modules (130 when stopped), in the order
    // of the statuses' numbers, as for several stations.
    int Exit_Status() const { return m_exit_status; }
    bool Stopped() const { return m_stopped; }

private:
    enum class Presence
    {
        Absent,  // the port itself is gone
        Silent,  // the port is there, no module answers on it
        Answers, // a module answers
        Shared,  // the device is another station's too (its port leads there, or it works on
                 // it): not opened; the module's open says so
        In_Loader, // a module answers, but in its loader (a write cut short): only a power
                   // cycle brings it back
    };

    void Set_State(State state);
    // The module's end told to the socket alarm; the alarm raised when it completes the row.
    void Count_For_Alarm(const Module_Outcome& outcome);
    Module_Outcome Run_Module();
    // The unit behind the device a module's first open reached.
    Unit_Identity Unit_Of(const std::string& device) const;
    // The module's configuration read back, compared with what was meant: the verify.
    void Verify(Module_Outcome& outcome);
    // The module that answers now is the one the last run left here (its unit, as the system
    // shows it, is the record's); asked at the first module only.
    bool Still_The_Previous_Module();
    // Resolves the port once, and notes the device in m_probed.
    Presence Probe_Module();
    void Wait_Until_Taken_Away();
    void Pause_Unless_Interrupted(int ms);
    bool Interrupted() const;
    // Interrupted, or no station takes a further module: a module not yet in hand is left.
    bool Taking_No_More() const;
    // One module: written (and verified), counted, reported. False: take no further one.
    bool Do_Module();
    // A module found in its loader: counted as failed and reported, with what to do, without a
    // byte written. False: take no further one.
    bool Report_Module_In_Loader();
    // Counts the module's end, tells it to the sink, and the socket alarm. False: take no further
    // module.
    bool Count_And_Tell(Module_Outcome& outcome);
    // A failure inside the station's own code, reported as the outcome of module `module`.
    Module_Outcome Internal_Failure(const std::string& what, int module);
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;

    const std::string m_port;
    const std::string m_name;
    const Station_Job m_job;
    const Headless_Host::Options m_options;
    Station_Sink& m_sink;
    const Describe_Unit m_describe;
    Headless_Host m_host;
    Socket_Alarm m_alarm;
    std::atomic<int> m_failed_in_a_row{0};
    std::atomic<State> m_state{State::Waiting};
    std::atomic<int> m_modules{0};
    std::atomic<int> m_failed{0};
    int m_exit_status = 0;
    bool m_stopped = false;
    // The device the last probe found the port leading to; empty when it led nowhere.
    std::string m_probed;
    // Until the first module answers: the one the record says was last here.
    std::optional<Previous_Module> m_previous;
    std::atomic<Left> m_left{Left::None};
};
