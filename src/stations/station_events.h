#pragma once
// How a run of stations tells its host what happens: one interface, the only way out of the
// layer. The host prints or draws it; the layer itself shows nothing. The stations call it
// from their own threads (several at once), the run from the thread that called Run.

#include <string>

#include "stations/headless_host.h"
#include "stations/station_job.h"

class Station;

// A record line that is not known to be on the disk, for its host to tell in words, so that
// it can be added by hand where it is missing, and only there.
struct Unrecorded
{
    std::string line;     // the line; empty when it is on the disk (or no record is kept)
    bool written = false; // it went into the file whole, but the disk did not confirm it
    bool Empty() const { return line.empty(); }
};

// A slot whose last modules all failed.
struct Socket_Alarm_Event
{
    std::string port; // the station's port name or slot
    std::string slot; // its short name; empty when it has none
    int failed_in_a_row = 0;
};

// Host_Output: the traffic log lines of every station's host (each prefixed with its port
// when several run), and, for one module on one port, its gauge.
class Station_Events : public Host_Output
{
public:
    // A module ended and its record line is on the disk, or is not known to be: `unrecorded`
    // then holds that line and what became of it (no station takes a further module;
    // Stopped_Taking said why). Returns once the host has shown it; false: the host can show
    // no more (its output is gone), no station takes a further module.
    virtual bool Module_Done(const Module_Outcome& outcome, const Unrecorded& unrecorded) = 0;
    // Said once, after the module that completed the row; `unrecorded` as above.
    virtual void Socket_Alarm(const Socket_Alarm_Event& alarm, const Unrecorded& unrecorded) = 0;
    // A station's state changed (Station::Current_State tells the new one).
    virtual void State_Changed(const Station& station) = 0;
    // No station takes a further module, for this reason (said once); modules in hand are
    // finished.
    virtual void Stopped_Taking(const std::string& reason) = 0;

    // From the run's thread:
    // The stations could not all be started, and why: none takes a module.
    virtual void Not_Started(const std::string& why) = 0;
    // The first stop came while modules are in hand: they are finished first (said once).
    virtual void Finishing_Modules_In_Hand() = 0;
    // Every few hundred milliseconds while stations run: the time to show their progress.
    virtual void Tick() = 0;
};
