#pragma once
// A production run of write-config or firmware: one station per port (up to 16), each on a
// thread of its own. One line per module as it finishes on standard output (with --json one
// JSON object a line), then a summary of each station; a progress line per station on a
// terminal; a record line per module appended and synced to the record file before that
// station goes on, and a module's line on standard output only once its record line is
// written. A run module after module (--repeat, `run`) writes its start to the record before
// the first module and its end after the last. The first Ctrl+C (or a hang-up) lets every station finish the module in hand, the
// second stops them all at once. A record that cannot be written, or a standard output that is
// gone, lets every station finish its module in hand and take no further one.
//
// One module on one port (no --repeat) is reported the way a single command is, by the
// caller's `report_single`.
//
// The stations, their run and their record are the stations' layer's (stations/station_run.h);
// here what is said of them: the lines, and the progress on the terminal (progress_view.h).

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/progress_view.h"
#include "cli/terminal_output.h"
#include "platform/record_file.h"
#include "stations/station.h"
#include "stations/station_events.h"
#include "stations/station_run.h"

struct Production_Options
{
    std::vector<Station_Port> ports;
    Station_Job job;
    bool json = false;
    Language_Id language = Language_Id::English;
    FILE* log = nullptr;          // the traffic log, its lines prefixed with the port
    bool progress = false;        // draw a progress line per station on standard error
    Record_File* record = nullptr; // null: no record
    // What the record says was last in each socket (Station_Run_Options::previous).
    std::map<std::string, Previous_Module> previous;
    const std::atomic<int>* interrupts = nullptr;
    // Set for one module on one port: reports it and returns its exit status.
    std::function<int(const Module_Outcome&)> report_single;
};

class Production : public Station_Events
{
public:
    explicit Production(const Production_Options& options);
    ~Production() override;

    // Runs every station to its end; the exit status is the highest of the stations' (0 when
    // every module succeeded, 130 when stopped).
    int Run();

private:
    // Station_Events
    bool Module_Done(const Module_Outcome& outcome, const Unrecorded& unrecorded) override;
    void Socket_Alarm(const Socket_Alarm_Event& alarm, const Unrecorded& unrecorded) override;
    void State_Changed(const Station&) override {}
    void Stopped_Taking(const std::string& reason) override;
    void Not_Started(const std::string& why) override;
    void Finishing_Modules_In_Hand() override;
    void Tick() override;
    void Log_Line(const std::string& line) override;
    void Progress(int value, int range) override;
    void Progress_End() override;

    // A line on standard error, "p8r5262-cli: " before it; the output held.
    void Say_On_Stderr(const std::string& text);
    // A record line that could not be written, told on standard error; the output held.
    void Tell_Unrecorded(const Unrecorded& unrecorded);
    // No further module would be heard of: no station takes one.
    void Output_Gone();
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;
    // The module's line on standard output (a JSON object with --json).
    void Print_Module(const Module_Outcome& outcome);
    void Print_Summaries();

    const Production_Options m_options;
    // Standard output gone: the run is told at the next module.
    std::atomic<bool> m_output_gone{false};
    Station_Run m_run;
    Progress_View m_view;
    // One module on one port: the single command's bar on standard error.
    Terminal_Output m_bar;
    int m_single_status = 0;
    bool m_single_reported = false;
};
