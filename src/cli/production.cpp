#include "cli/production.h"

#include <algorithm>

#include "profile/profile_json.h"
#include "cli/outcome.h"

namespace
{
// The station of a module's text line: its port name, or its slot with the device it led to;
// with a setup, the slot's short name first.
std::string Station_Name(const Module_Outcome& outcome)
{
    const std::string station = outcome.device.empty() ? outcome.port : outcome.port + " (" + outcome.device + ")";
    return outcome.slot.empty() ? station : outcome.slot + " " + station;
}

// A message as one field of a module's text line: a line feed (an internal failure's text has
// one) or a tab would break the line or shift its columns.
std::string One_Field(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

Progress_View::Shows Progress_Shown(const Production_Options& options)
{
    if (!options.progress)
        return Progress_View::Shows::Nothing;
    return options.report_single ? Progress_View::Shows::Single_Bar : Progress_View::Shows::Station_Lines;
}
} // namespace

Production::Production(const Production_Options& options)
    : m_options(options),
      m_run(Station_Run_Options{options.ports, options.job, options.language, options.interrupts, options.record,
                                nullptr, options.previous},
            *this),
      m_view(m_run.Stations(), Progress_Shown(options), options.language),
      m_bar(nullptr, options.report_single && options.progress ? stderr : nullptr)
{
}

Production::~Production() = default;

std::string Production::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_options.language, text, parts);
}

int Production::Run()
{
    // A run module after module into a record says there when the line ran: its start before
    // the first module, its end after the last (stations/pace.h). Written outside the run, when
    // no station writes. A start that is not in the record starts nothing.
    const bool run_in_record = m_options.record && m_options.job.repeat;
    Record_Writer record(m_options.record, m_options.job);
    Unrecorded unrecorded;
    if (run_in_record && !record.Write(Audit{Audit_Event::Start, ""}, &unrecorded))
    {
        Tell_Unrecorded(unrecorded);
        return Exit_Not_Saved;
    }
    if (m_options.job.repeat)
        std::fprintf(stderr, "%s\n", Say(Text_Id::Cli_Waiting_For_Modules_Ctrl_C_Ends).c_str());
    m_run.Run();
    {
        // Taken, the progress lines are gone for good.
        const auto output = m_view.Take_Output();
    }

    int status = m_run.Exit_Status();
    if (run_in_record && !record.Write(Audit{Audit_Event::End, ""}, &unrecorded))
    {
        Tell_Unrecorded(unrecorded);
        status = std::max(status, static_cast<int>(Exit_Not_Saved));
    }
    if (m_options.report_single)
    {
        const Station& station = *m_run.Stations().front();
        // Its station could not be started: that is the command's outcome, a failure inside.
        if (!m_run.Not_Started().empty() && !m_single_reported)
        {
            Module_Outcome failed;
            failed.port = station.Port();
            failed.exit_status = Exit_Internal;
            failed.message = m_run.Not_Started();
            return m_options.report_single(failed);
        }
        // A single module stopped at once is reported like any stopped command.
        if (station.Stopped() && !m_single_reported)
        {
            Module_Outcome stopped;
            stopped.port = station.Port();
            stopped.exit_status = Exit_Stopped;
            return m_options.report_single(stopped);
        }
        return std::max(status, m_single_status);
    }
    Print_Summaries();
    return status;
}

void Production::Say_On_Stderr(const std::string& text)
{
    std::fprintf(stderr, "p8r5262-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

void Production::Tell_Unrecorded(const Unrecorded& unrecorded)
{
    Say_On_Stderr(Unrecorded_Text(unrecorded, m_options.language));
}

bool Production::Module_Done(const Module_Outcome& outcome, const Unrecorded& unrecorded)
{
    auto output = m_view.Take_Output();
    // A module whose record line is not known to be on the disk is told on standard error with
    // that line; no station takes a further module.
    if (!unrecorded.Empty())
    {
        Tell_Unrecorded(unrecorded);
        // The one module is still reported (with --json, the one object), as not saved.
        if (m_options.report_single)
        {
            Module_Outcome not_saved = outcome;
            not_saved.exit_status = std::max(outcome.exit_status, static_cast<int>(Exit_Not_Saved));
            not_saved.message += Say(unrecorded.written ? Text_Id::Cli_But_Not_Confirmed_In_The_Record
                                                        : Text_Id::Cli_But_Not_In_The_Record);
            m_single_reported = true;
            m_single_status = m_options.report_single(not_saved);
        }
        return false;
    }
    if (m_options.report_single)
    {
        m_single_reported = true;
        m_single_status = m_options.report_single(outcome);
    }
    else
        Print_Module(outcome);
    // A reader that went away (a closed pipe) is no reason to cut a module short, but no
    // further module is taken that nobody would hear of.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        m_output_gone = true;
    m_view.Draw();
    if (!m_output_gone.load())
        return true;
    output.unlock(); // the reason takes the output itself
    Output_Gone();
    return false;
}

void Production::Socket_Alarm(const Socket_Alarm_Event& alarm, const Unrecorded& unrecorded)
{
    const auto output = m_view.Take_Output();
    const std::string station = alarm.slot.empty() ? alarm.port : alarm.slot + " (" + alarm.port + ")";
    Say_On_Stderr(Say(Text_Id::Cli_Socket_Alarm, {station, std::to_string(alarm.failed_in_a_row)}));
    if (!unrecorded.Empty())
        Tell_Unrecorded(unrecorded);
    m_view.Draw();
}

void Production::Stopped_Taking(const std::string& reason)
{
    const auto output = m_view.Take_Output();
    Say_On_Stderr(reason);
}

void Production::Not_Started(const std::string& why)
{
    // One module on one port: its caller reports it as that command's outcome.
    if (m_options.report_single)
        return;
    const auto output = m_view.Take_Output();
    Say_On_Stderr(why);
}

void Production::Finishing_Modules_In_Hand()
{
    const auto output = m_view.Take_Output();
    m_view.Clear_Bar(); // drawn again later
    Say_On_Stderr(m_run.Stations().size() > 1 ? Say(Text_Id::Cli_Finishing_The_Modules_In_Hand_Ctrl)
                                              : Say(Text_Id::Cli_Finishing_This_Module_Ctrl_C_Again));
    m_view.Draw();
}

void Production::Tick()
{
    const auto output = m_view.Take_Output();
    m_view.Draw();
}

void Production::Log_Line(const std::string& line)
{
    if (!m_options.log)
        return;
    // The single command's bar is its host's: the line goes as a single command's does.
    if (m_options.report_single && m_options.progress)
        return Terminal_Output(m_options.log, nullptr).Log_Line(line);
    bool gone = false;
    {
        const auto output = m_view.Take_Output();
        std::fputs(line.c_str(), m_options.log);
        gone = (std::fflush(m_options.log) != 0 || std::ferror(m_options.log)) && m_options.log == stdout;
    }
    if (gone)
        Output_Gone();
}

void Production::Progress(int value, int range)
{
    m_bar.Progress(value, range);
}

void Production::Progress_End()
{
    m_bar.Progress_End();
}

void Production::Output_Gone()
{
    m_output_gone = true;
    m_run.Stop_Taking(Say(Text_Id::Cli_Standard_Output_Is_Closed_Finishing_The));
}

void Production::Print_Module(const Module_Outcome& outcome)
{
    if (!m_options.json)
    {
        std::printf("%s\t%d\t%s\t%s\n", Station_Name(outcome).c_str(), outcome.module,
                    outcome.exit_status == Exit_Success ? "ok" : "FAILED", One_Field(outcome.message).c_str());
        return;
    }
    Json module = Json::object();
    if (!outcome.slot.empty())
        module["slot"] = outcome.slot;
    if (!outcome.device.empty())
        module["device"] = outcome.device;
    module["module"] = outcome.module;
    Json extra{{"seconds", Tenths(outcome.seconds)}};
    if (outcome.read_back)
        extra["read"] = Config_Json(*outcome.read_back);
    std::printf("%s\n", Json_Line(Outcome_Json({m_options.job.command, outcome.port, module, outcome.result,
                                                 outcome.message, outcome.exit_status, extra}))
                              .c_str());
}

void Production::Print_Summaries()
{
    for (const auto& station : m_run.Stations())
    {
        const std::string& name = station->Name();
        if (m_options.json)
        {
            Json summary{{"command", m_options.job.command}, {"port", station->Port()}};
            if (!name.empty())
                summary["slot"] = name;
            summary.update(Json{{"modules", station->Modules()},
                                {"failed", station->Failed()},
                                {"exit_status", station->Exit_Status()}});
            std::printf("%s\n", Json_Line(summary).c_str());
        }
        const std::string station_name = name.empty() ? station->Port() : name + " (" + station->Port() + ")";
        std::fprintf(stderr, "%s: %s %d, %s %d%s\n", station_name.c_str(), Say(Text_Id::Cli_Modules).c_str(),
                     station->Modules(), Say(Text_Id::Cli_Failed).c_str(), station->Failed(),
                     station->Stopped() ? Say(Text_Id::Cli_Then_Stopped).c_str() : "");
    }
    std::fflush(stdout);
}
