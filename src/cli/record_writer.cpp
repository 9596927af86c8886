/*
 * Turns one module's outcome into a JSON line and appends it to the record file through Write. The
 * line holds the time, the port, the device, the module, the job's command and variant, the
 * configuration meant and read back, and the result with its timing. A failed append is remembered
 * for Failed, and the line is handed back to the caller.
 */
#include "cli/record_writer.h"

#include <ctime>

#include "profile/profile_json.h"
#include "cli/outcome.h"
#include "platform/calendar.h"

namespace
{
// The time now as ISO 8601 in UTC, to the second: "2026-12-13T08:40:12Z".
std::string Utc_Now()
{
    const std::tm now = Utc_Time(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &now);
    return text;
}
} // namespace

Record_Writer::Record_Writer(Record_File* file, const Station_Job& job) : m_file(file), m_job(job) {}

bool Record_Writer::Write(const Module_Outcome& outcome, std::string* unwritten)
{
    if (!m_file)
        return true;
    const std::string line = Line(outcome);
    if (m_file->Append(line))
        return true;
    // Once set, this stays set: a later append that succeeds does not clear it, so Failed reports
    // a line lost anywhere in the run.
    m_failed = true;
    *unwritten = line;
    return false;
}

std::string Record_Writer::Line(const Module_Outcome& outcome) const
{
    Json line{{"time", Utc_Now()}, {"port", outcome.port}};
    if (!outcome.device.empty())
        line["device"] = outcome.device;
    // An empty variant is written as null, not as an empty string.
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
    return Json_Line(line);
}
