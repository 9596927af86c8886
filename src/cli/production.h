#pragma once
// A production run of write-config or firmware: one station per port (up to 16), each on a
// thread of its own. One line per module as it finishes on standard output (with --json one
// JSON object a line), then a summary of each station; a progress line per station on a
// terminal; a record line per module appended and synced to the record file before that
// station goes on, and a module's line on standard output only once its record line is
// written. The first Ctrl+C (or a hang-up) lets every station finish the module in hand, the
// second stops them all at once. A record that cannot be written, or a standard output that is
// gone, lets every station finish its module in hand and take no further one.
//
// One module on one port (no --repeat) is reported the way a single command is, by the
// caller's `report_single`.
//
// Its parts: the stations on their threads (station_run.h), the record (record_writer.h) and
// the progress on the terminal (progress_view.h); here what is said of the modules and stations.

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/progress_view.h"
#include "cli/record_writer.h"
#include "cli/station.h"
#include "cli/station_run.h"
#include "platform/record_file.h"

struct Production_Options
{
    std::vector<std::string> ports;
    Station_Job job;
    bool json = false;
    Language_Id language = Language_Id::English;
    FILE* log = nullptr;          // the traffic log, its lines prefixed with the port
    bool progress = false;        // draw a progress line per station on standard error
    Record_File* record = nullptr; // null: no record
    const std::atomic<int>* interrupts = nullptr;
    // Set for one module on one port: reports it and returns its exit status.
    std::function<int(const Module_Outcome&)> report_single;
};

class Production : public Station_Sink
{
public:
    explicit Production(const Production_Options& options);
    ~Production() override;

    // Runs every station to its end; the exit status is the highest of the stations' (0 when
    // every module succeeded, 130 when stopped).
    int Run();

    bool Module_Done(const Module_Outcome& outcome) override;
    bool Taking_Modules() const override { return m_taking.load(); }

private:
    // What every station's host is given.
    Cli_Host::Options Host_Options();
    // A traffic log line from a station, under the progress view's output lock.
    void Write_Log_Line(FILE* log, const std::string& line);
    // No station takes a further module; the reason is said once. The output held.
    void Stop_Taking(const std::string& reason);
    void Output_Gone();
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;
    // The module's line on standard output (a JSON object with --json).
    void Print_Module(const Module_Outcome& outcome);
    void Print_Summaries();

    const Production_Options m_options;
    Station_Run m_run;
    Progress_View m_view;
    Record_Writer m_record;
    int m_single_status = 0;
    bool m_single_reported = false;
    std::atomic<bool> m_taking{true};
};
