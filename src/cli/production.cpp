#include "cli/production.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "cli/json_line.h"
#include "cli/outcome.h"
#include "platform/calendar.h"

namespace
{
constexpr int Redraw_Ms = 200;
constexpr int Bar_Width = 20;

// The time now as ISO 8601 in UTC, to the second: "2026-12-13T08:40:12Z".
std::string Utc_Now()
{
    const std::tm now = Utc_Time(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &now);
    return text;
}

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
} // namespace

Production::Production(const Production_Options& options) : m_options(options)
{
    Cli_Host::Options host;
    host.chinese = options.chinese;
    host.log = options.log;
    host.interrupts = options.interrupts;
    // The first Ctrl+C lets a station finish its module; this run says so once, for all.
    host.interrupts_to_stop = 2;
    // One module on one port draws the single command's bar; stations a line each.
    if (options.report_single && options.progress)
        host.progress = stderr;
    else
        host.write_log = [this](FILE* log, const std::string& line) { Write_Log_Line(log, line); };
    for (const std::string& port : options.ports)
    {
        if (options.ports.size() > 1)
            host.log_prefix = port + " ";
        m_stations.push_back(std::make_unique<Station>(port, options.job, host, *this));
    }
}

Production::~Production() = default;

std::string Production::Say(const char* chinese, const char* english) const
{
    return ::Say(m_options.chinese, chinese, english);
}

int Production::Run()
{
    const bool single = static_cast<bool>(m_options.report_single);
    if (m_options.job.repeat)
        std::fprintf(stderr, "%s\n", Say("等待模块……（Ctrl+C 结束）", "Waiting for modules... (Ctrl+C ends)").c_str());
    std::vector<std::thread> threads;
    for (const auto& station : m_stations)
        threads.emplace_back([&station] { station->Run(); });

    auto running = [this] {
        return std::any_of(m_stations.begin(), m_stations.end(),
                           [](const auto& s) { return s->Current_State() != Station::State::Finished; });
    };
    while (running())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Redraw_Ms));
        std::lock_guard<std::mutex> lock(m_output);
        const bool in_hand = std::any_of(m_stations.begin(), m_stations.end(), [](const auto& s) {
            return s->Current_State() == Station::State::Working || s->Current_State() == Station::State::Verifying;
        });
        if (!m_notice_said && in_hand && m_options.interrupts && m_options.interrupts->load() == 1)
        {
            m_notice_said = true;
            Erase_Progress();
            if (single && m_options.progress)
                std::fprintf(stderr, "\r\x1b[K"); // the single command's bar, drawn again later
            std::fprintf(stderr, "p8r5262-cli: %s\n",
                         (m_stations.size() > 1 ? Say("正在完成手上的模块；再按 Ctrl+C 立即停止",
                                                      "finishing the modules in hand; Ctrl+C again to stop now")
                                                : Say("正在完成这个模块；再按 Ctrl+C 立即停止",
                                                      "finishing this module; Ctrl+C again to stop now"))
                             .c_str());
        }
        if (m_options.progress && !single)
            Draw_Progress();
    }
    for (std::thread& thread : threads)
        thread.join();
    {
        std::lock_guard<std::mutex> lock(m_output);
        Erase_Progress();
    }

    int status = 0;
    for (const auto& station : m_stations)
        status = std::max(status, station->Exit_Status());
    if (m_record_failed)
        status = std::max(status, static_cast<int>(Exit_Not_Saved));
    if (single)
    {
        // A single module stopped at once is reported like any stopped command.
        if (m_stations.front()->Stopped() && !m_single_reported)
        {
            Module_Outcome stopped;
            stopped.port = m_stations.front()->Port();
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
    std::lock_guard<std::mutex> lock(m_output);
    Erase_Progress();
    // The record first: a line on standard output promises a module in the record. A module
    // whose record line cannot be written is told on standard error with that line, so that
    // it can still be added by hand; no station takes a further module.
    if (m_options.record)
    {
        const std::string line = Record_Line(outcome);
        if (!m_options.record->Append(line))
        {
            m_record_failed = true;
            Stop_Taking(Say("无法写入记录文件；完成手上的模块后停止",
                            "cannot write the record; finishing the modules in hand, then stopping"));
            std::fprintf(stderr, "p8r5262-cli: %s%s\n", Say("未记录：", "not in the record: ").c_str(), line.c_str());
            std::fflush(stderr);
            return false;
        }
    }
    if (m_options.report_single)
    {
        m_single_reported = true;
        m_single_status = m_options.report_single(outcome);
    }
    else if (m_options.json)
    {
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
    else
        std::printf("%s\t%d\t%s\t%s\n", Station_Name(outcome).c_str(), outcome.module,
                    outcome.exit_status == Exit_Success ? "ok" : "FAILED", One_Field(outcome.message).c_str());
    // A reader that went away (a closed pipe) is no reason to cut a module short, but no
    // further module is taken that nobody would hear of.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Output_Gone();
    if (m_options.progress && !m_options.report_single)
        Draw_Progress();
    return m_taking.load();
}

void Production::Write_Log_Line(FILE* log, const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_output);
    Erase_Progress();
    std::fputs(line.c_str(), log);
    if ((std::fflush(log) != 0 || std::ferror(log)) && log == stdout)
        Output_Gone();
}

void Production::Output_Gone()
{
    Stop_Taking(Say("标准输出已关闭；完成手上的模块后停止",
                    "standard output is closed; finishing the modules in hand, then stopping"));
}

void Production::Stop_Taking(const std::string& reason)
{
    if (!m_taking.exchange(false))
        return;
    std::fprintf(stderr, "p8r5262-cli: %s\n", reason.c_str());
    std::fflush(stderr);
}

std::string Production::Record_Line(const Module_Outcome& outcome) const
{
    const Station_Job& job = m_options.job;
    Json line{{"time", Utc_Now()}, {"port", outcome.port}};
    if (!outcome.device.empty())
        line["device"] = outcome.device;
    line.update(Json{{"module", outcome.module},
              {"command", job.command},
              {"variant", job.variant.empty() ? Json() : Json(job.variant)}});
    if (job.meant)
        line["written"] = Config_Json(*job.meant);
    if (outcome.read_back)
        line["read"] = Config_Json(*outcome.read_back);
    line["result"] = outcome.result;
    line["message"] = outcome.message;
    line["exit_status"] = outcome.exit_status;
    line["seconds"] = Tenths(outcome.seconds);
    return Json_Line(line);
}

void Production::Print_Summaries()
{
    for (const auto& station : m_stations)
    {
        if (m_options.json)
            std::printf("%s\n", Json_Line({{"command", m_options.job.command},
                                           {"port", station->Port()},
                                           {"modules", station->Modules()},
                                           {"failed", station->Failed()},
                                           {"exit_status", station->Exit_Status()}})
                                    .c_str());
        std::fprintf(stderr, "%s: %s %d, %s %d%s\n", station->Port().c_str(), Say("模块数", "modules").c_str(),
                     station->Modules(), Say("失败", "failed").c_str(), station->Failed(),
                     station->Stopped() ? Say("，已停止", ", stopped").c_str() : "");
    }
    std::fflush(stdout);
}

std::string Production::Progress_Line(const Station& station) const
{
    std::string state;
    switch (station.Current_State())
    {
    case Station::State::Waiting: state = Say("等待模块", "waiting for a module"); break;
    case Station::State::Working: state = Say("写入中", "writing"); break;
    case Station::State::Verifying: state = Say("核对中", "verifying"); break;
    case Station::State::Take_Away: state = Say("请取下模块", "take the module away"); break;
    case Station::State::Finished: state = Say("结束", "done"); break;
    }
    const int percent = station.Percent();
    const int filled = percent * Bar_Width / 100;
    return station.Port() + "  " + Say("模块 ", "module ") + std::to_string(station.Modules() + 1) + "  [" +
           std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(Bar_Width - filled), '.') +
           "] " + std::to_string(percent) + "%  " + state;
}

void Production::Draw_Progress()
{
    Erase_Progress();
    for (const auto& station : m_stations)
        std::fprintf(stderr, "%s\n", Progress_Line(*station).c_str());
    m_progress_lines = static_cast<int>(m_stations.size());
    std::fflush(stderr);
}

void Production::Erase_Progress()
{
    if (m_progress_lines == 0)
        return;
    // Up to the first progress line, and everything from there down cleared.
    std::fprintf(stderr, "\x1b[%dA\r\x1b[J", m_progress_lines);
    std::fflush(stderr);
    m_progress_lines = 0;
}
