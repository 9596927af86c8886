#pragma once
// The record of a production run: a JSON line per module, appended to the record file and on
// the disk before its station goes on (platform/record_file.h keeps it durable), a line of
// its own for each socket alarm, and one for each act of the operator's or supervisor's that
// changes what the line does and for a run's start and end (an audit line). A module's line
// keeps the members records have always had, in their order; what a run with a setup knows
// more (the slot's name, the unit, the setup, the digest of what was written) follows them.

#include <mutex>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "stations/station_events.h"
#include "stations/station_job.h"

// What an audit line tells: each its word in the record's "event".
enum class Audit_Event
{
    Start,          // the operator started the run
    Stop,           // the first stop: the modules in hand are finished
    Stop_Now,       // the second stop, or a close while stations run: stopped at once
    End,            // the run has ended: its stations take no module any more
    Lock,           // locked to the operator
    Unlock,         // unlocked with the supervisor's password
    Unlock_Refused, // a password that is not the supervisor's
    Setup,          // the setup changed: another opened, or its supervisor password set
};
const char* Audit_Word(Audit_Event event);
// Every event, in the order above (the order a report lists them in).
const std::vector<Audit_Event>& Audit_Events();

// An audit line's content: what happened and who the operator was (as typed; may be empty).
struct Audit
{
    Audit_Event event;
    std::string operator_name;
};

// A duration as the module lines and the record give it: seconds, to the tenth.
double Tenths(double seconds);

// An Unrecorded line told: "not in the record: {...}", or for a line that was written: "written to the record, not
// confirmed on the disk (do not add it again): {...}".
std::string Unrecorded_Text(const Unrecorded& unrecorded, Language_Id language);

class Record_Writer
{
public:
    // `file`: null when no record is kept.
    Record_Writer(Record_File* file, const Station_Job& job);

    // Appends the module's line. True once it is on the disk, or when no record is kept; false
    // with the line and what became of it in *unrecorded, so that it can be told elsewhere.
    bool Write(const Module_Outcome& outcome, Unrecorded* unrecorded);
    // Likewise for a socket alarm's line.
    bool Write(const Socket_Alarm_Event& alarm, Unrecorded* unrecorded);
    // Likewise for an audit line: {"time", "operator", "event", "setup"}.
    bool Write(const Audit& audit, Unrecorded* unrecorded);
    // A line could not be written.
    bool Failed() const { return m_failed; }

private:
    std::string Line(const Module_Outcome& outcome) const;
    std::string Line(const Socket_Alarm_Event& alarm) const;
    std::string Line(const Audit& audit) const;
    bool Append(const std::string& line, Unrecorded* unrecorded);

    Record_File* const m_file;
    const Station_Job m_job;
    bool m_failed = false;
};
