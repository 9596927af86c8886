#pragma once
// The stations' progress on a terminal: a line per station on standard error, redrawn in place
// (each line cut to the terminal's width at every redraw, so that it takes one row; as many
// lines as fit the terminal's height, the stations beyond them counted in one line), and the
// lock that every line for the terminal is written under. Taking it takes the progress
// lines away first, so that their next redraw never overwrites what was written meanwhile.
// One module on one port shows the single command's bar instead, which its host draws.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stations/station.h"

class Progress_View
{
public:
    enum class Shows
    {
        Nothing,       // not a terminal
        Station_Lines, // a line per station, drawn here
        Single_Bar,    // the single command's bar, drawn by its host
    };

    Progress_View(const std::vector<std::unique_ptr<Station>>& stations, Shows shows, Language_Id language);

    // The terminal for one writer until the lock is let go, the progress lines taken away.
    [[nodiscard]] std::unique_lock<std::mutex> Take_Output();
    // The progress lines drawn again, when there are any; the output held.
    void Draw();
    // The single command's bar cleared from its line before a notice; the output held. Its
    // host draws it again at its next step.
    void Clear_Bar();

private:
    void Erase();
    // A station's line, cut to take at most `room` columns of the terminal.
    std::string Line(const Station& station, int room) const;
    // The stations from `first` on, counted by what they do, in one line of at most `room`.
    std::string Rest_Line(size_t first, int room) const;
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;

    const std::vector<std::unique_ptr<Station>>& m_stations;
    const Shows m_shows;
    const Language_Id m_language;
    // The stations' lines, records and logs come from every station's thread.
    std::mutex m_output;
    int m_lines = 0; // drawn on standard error now
};
