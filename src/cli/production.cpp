#include "cli/production.h"

#include <algorithm>

#include "profile/profile_json.h"
#include "cli/outcome.h"

namespace
{
// The station of a module's text line: its port name, or its slot with the device it led to.
std::string Station_Name(const Module_Outcome& outcome)
{
    return outcome.device.empty() ? outcome.port : outcome.port + " (" + outcome.device + ")";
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
      m_run(options.ports, options.job, Host_Options(), *this),
      m_view(m_run.Stations(), Progress_Shown(options), options.language),
      m_record(options.record, options.job)
{
}

Cli_Host::Options Production::Host_Options()
{
    Cli_Host::Options host;
    host.language = m_options.language;
    host.log = m_options.log;
    host.interrupts = m_options.interrupts;
    // The first Ctrl+C lets a station finish its module; this run says so once, for all.
    host.interrupts_to_stop = 2;
    // One module on one port draws the single command's bar; stations a line each.
    if (m_options.report_single && m_options.progress)
        host.progress = stderr;
    else
        host.write_log = [this](FILE* log, const std::string& line) { Write_Log_Line(log, line); };
    return host;
}

Production::~Production() = default;

std::string Production::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_options.language, text, parts);
}

int Production::Run()
{
    if (m_options.job.repeat)
        std::fprintf(stderr, "%s\n", Say(Text_Id::Cli_Waiting_For_Modules_Ctrl_C_Ends).c_str());
    m_run.Run(m_view);

    int status = m_run.Exit_Status();
    if (m_record.Failed())
        status = std::max(status, static_cast<int>(Exit_Not_Saved));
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

bool Production::Module_Done(const Module_Outcome& outcome)
{
    const auto output = m_view.Take_Output();
    // The record first: a line on standard output promises a module in the record. A module
    // whose record line cannot be written is told on standard error with that line, so that
    // it can still be added by hand; no station takes a further module.
    std::string unwritten;
    if (!m_record.Write(outcome, &unwritten))
    {
        Stop_Taking(Say(Text_Id::Cli_Cannot_Write_The_Record_Finishing_The));
        std::fprintf(stderr, "p8r5262-cli: %s%s\n", Say(Text_Id::Cli_Not_In_The_Record).c_str(), unwritten.c_str());
        std::fflush(stderr);
        // The one module is still reported (with --json, the one object), as not saved.
        if (m_options.report_single)
        {
            Module_Outcome unrecorded = outcome;
            unrecorded.exit_status = std::max(outcome.exit_status, static_cast<int>(Exit_Not_Saved));
            unrecorded.message += Say(Text_Id::Cli_But_Not_In_The_Record);
            m_single_reported = true;
            m_single_status = m_options.report_single(unrecorded);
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
        Output_Gone();
    m_view.Draw();
    return m_taking.load();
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

void Production::Write_Log_Line(FILE* log, const std::string& line)
{
    const auto output = m_view.Take_Output();
    std::fputs(line.c_str(), log);
    if ((std::fflush(log) != 0 || std::ferror(log)) && log == stdout)
        Output_Gone();
}

void Production::Output_Gone()
{
    Stop_Taking(Say(Text_Id::Cli_Standard_Output_Is_Closed_Finishing_The));
}

void Production::Stop_Taking(const std::string& reason)
{
    if (!m_taking.exchange(false))
        return;
    std::fprintf(stderr, "p8r5262-cli: %s\n", reason.c_str());
    std::fflush(stderr);
}

void Production::Print_Summaries()
{
    for (const auto& station : m_run.Stations())
    {
        if (m_options.json)
            std::printf("%s\n", Json_Line({{"command", m_options.job.command},
                                           {"port", station->Port()},
                                           {"modules", station->Modules()},
                                           {"failed", station->Failed()},
                                           {"exit_status", station->Exit_Status()}})
                                    .c_str());
        std::fprintf(stderr, "%s: %s %d, %s %d%s\n", station->Port().c_str(), Say(Text_Id::Cli_Modules).c_str(),
                     station->Modules(), Say(Text_Id::Cli_Failed).c_str(), station->Failed(),
                     station->Stopped() ? Say(Text_Id::Cli_Then_Stopped).c_str() : "");
    }
    std::fflush(stdout);
}
