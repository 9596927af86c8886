#pragma once
// The stations of a production run, each on a thread of its own, and the first Ctrl+C (or a
// hang-up): every station finishes the module in hand, and the run says so once for all of them.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/progress_view.h"
#include "cli/station.h"

class Station_Run
{
public:
    // A station per port, each with a host of `host`'s options (its log lines prefixed with its
    // port when there are several), reporting to `sink`.
    Station_Run(const std::vector<std::string>& ports, const Station_Job& job, Cli_Host::Options host,
                Station_Sink& sink);

    // Runs every station to its end, its progress redrawn on `view` meanwhile, and takes the
    // progress lines away at the end.
    void Run(Progress_View& view);

    const std::vector<std::unique_ptr<Station>>& Stations() const { return m_stations; }
    // Once Run has returned: the highest of the stations' exit statuses.
    int Exit_Status() const;

private:
    bool Any_Running() const;
    bool Any_In_Hand() const;
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;

    const Language_Id m_language;
    const std::atomic<int>* const m_interrupts;
    std::vector<std::unique_ptr<Station>> m_stations;
};
