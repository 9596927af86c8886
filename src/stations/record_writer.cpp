/*
 * Turns module outcomes, socket alarms and audit events into one JSON line each, stamped with the
 * UTC time it was built and carrying the job's setup where there is one. Each Write builds its
 * line and hands it to Append. Append counts only a synced append as success; any other outcome
 * sets a failure flag for the writer's life and reports the line in *unrecorded. With no record
 * file, every Write returns true without building a line. Audit_Word gives the words that the
 * report reader later matches back against Audit_Events.
 */
#include "stations/record_writer.h"

#include <cmath>
#include <ctime>

#include "profile/profile_json.h"
#include "platform/calendar.h"

namespace
{
// The time now as ISO 8601 in UTC, to the second: "2026-12-13T08:40:12Z".
std::string Utc_Now()
{
    // Utc_Time comes from platform/calendar.h; 32 bytes easily hold the 20-character stamp and its
    // terminator.
    const std::tm now = Utc_Time(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &now);
    return text;
}
} // namespace

const char* Audit_Word(Audit_Event event)
{
    switch (event)
    {
    case Audit_Event::Start: return "start";
    case Audit_Event::Stop: return "stop";
    case Audit_Event::Stop_Now: return "stop-now";
    case Audit_Event::End: return "end";
    case Audit_Event::Lock: return "lock";
    case Audit_Event::Unlock: return "unlock";
    case Audit_Event::Unlock_Refused: return "unlock-refused";
    case Audit_Event::Setup: return "setup";
    }
    // Only reached for a value outside the enum; the empty word matches no event, so a reader
    // would name such a line as an unknown event.
    return "";
}

const std::vector<Audit_Event>& Audit_Events()
{
    // Record_Reader::Report lists event counts in this order, so reordering here reorders the
    // report.
    static const std::vector<Audit_Event> events = {
        Audit_Event::Start, Audit_Event::Stop,           Audit_Event::Stop_Now, Audit_Event::End,
        Audit_Event::Lock,  Audit_Event::Unlock, Audit_Event::Unlock_Refused, Audit_Event::Setup};
    return events;
}

double Tenths(double seconds)
{
    // Rounds half away from zero at one decimal: 12.345 gives 123.45, rounded to 123, so 12.3;
    // 2.96 gives 29.6, rounded to 30, so 3.
    return std::round(seconds * 10) / 10;
}

Record_Writer::Record_Writer(Record_File* file, const Station_Job& job) : m_file(file), m_job(job) {}

std::string Unrecorded_Text(const Unrecorded& unrecorded, Language_Id language)
{
    // A written line is told as not to be added again, since a retry would duplicate it in the
    // record.
    return Say(language, unrecorded.written ? Text_Id::Record_Written_Not_Confirmed : Text_Id::Cli_Not_In_The_Record) +
           unrecorded.line;
}

bool Record_Writer::Write(const Module_Outcome& outcome, Unrecorded* unrecorded)
{
    // Short-circuits: with no file the line is not built, nothing is appended and *unrecorded is
    // left untouched.
    return !m_file || Append(Line(outcome), unrecorded);
}

bool Record_Writer::Write(const Socket_Alarm_Event& alarm, Unrecorded* unrecorded)
{
    return !m_file || Append(Line(alarm), unrecorded);
}

bool Record_Writer::Write(const Audit& audit, Unrecorded* unrecorded)
{
    return !m_file || Append(Line(audit), unrecorded);
}

bool Record_Writer::Append(const std::string& line, Unrecorded* unrecorded)
{
    const Record_File::Appended appended = m_file->Append(line);
    // Only Synced is success; Not_Synced means the bytes went in but were not confirmed on the
    // disk, and anything else means they did not go in.
    if (appended == Record_File::Appended::Synced)
        return true;
    // Not known to be on the disk: the record is not kept as promised, though a line that went
    // in whole is there to be read.
    m_failed = true;
    *unrecorded = Unrecorded{line, appended == Record_File::Appended::Not_Synced};
    // m_failed is never cleared, so Failed() stays true after any one failure even if later lines
    // are synced.
    return false;
}

std::string Record_Writer::Line(const Module_Outcome& outcome) const
{
    Json line{{"time", Utc_Now()}, {"port", outcome.port}};
    if (!outcome.device.empty())
        line["device"] = outcome.device;
    // "variant" is always present, as null when the job has none, while "device" and the later
    // optional members are left out when empty.
    line.update(Json{{"module", outcome.module},
              {"command", m_job.command},
              {"variant", m_job.variant.empty() ? Json() : Json(m_job.variant)}});
    if (m_job.meant)
        line["written"] = Config_Json(*m_job.meant);
    if (outcome.read_back)
        line["read"] = Config_Json(*outcome.read_back);
    line["result"] = outcome.result;
    line["message"] = outcome.message;
    line["exit_status"] = outcome.exit_status;
    line["seconds"] = Tenths(outcome.seconds);
    if (!outcome.slot.empty())
        line["slot"] = outcome.slot;
    // The unit object holds only its non-empty members; Same_Unit relies on the serial and ids
    // written here.
    if (outcome.unit.Known())
    {
        Json unit = Json::object();
        const std::pair<const char*, const std::string*> members[] = {{"serial", &outcome.unit.serial},
                                                                       {"vendor_id", &outcome.unit.vendor_id},
                                                                       {"product_id", &outcome.unit.product_id},
                                                                       {"product", &outcome.unit.product}};
        for (const auto& [key, value] : members)
            if (!value->empty())
                unit[key] = *value;
        line["unit"] = unit;
    }
    if (!m_job.setup.empty())
        line["setup"] = m_job.setup;
    if (!m_job.sha256.empty())
        line["sha256"] = m_job.sha256;
    return Json_Line(line);
}

std::string Record_Writer::Line(const Socket_Alarm_Event& alarm) const
{
    // Having no "module" member and "alarm": "socket" is what makes Record_Reader count this as a
    // socket alarm.
    Json line{{"time", Utc_Now()}, {"port", alarm.port}};
    if (!alarm.slot.empty())
        line["slot"] = alarm.slot;
    line["alarm"] = "socket";
    line["failed_in_a_row"] = alarm.failed_in_a_row;
    if (!m_job.setup.empty())
        line["setup"] = m_job.setup;
    return Json_Line(line);
}

std::string Record_Writer::Line(const Audit& audit) const
{
    // Unlike module lines, "setup" is written even when empty, and "operator" may be an empty
    // string.
    Json line{{"time", Utc_Now()},
              {"operator", audit.operator_name},
              {"event", Audit_Word(audit.event)},
              {"setup", m_job.setup}};
    // Which setup, to the byte: an edited setup under the same name is told apart where it was
    // opened and where each run began.
    if ((audit.event == Audit_Event::Setup || audit.event == Audit_Event::Start) && !m_job.setup_sha256.empty())
        line["setup_sha256"] = m_job.setup_sha256;
    return Json_Line(line);
}
