#pragma once

#include <wx/app.h>

// The exit status of a start that was refused (a usage error, a production setup that does not
// open): the command-line tool's status of bad usage or input.
constexpr int START_REFUSED_STATUS = 2;

class P8R5262_Utility : public wxApp
{
public:
    bool OnInit() override;
    // START_REFUSED_STATUS once OnInit refused the start, otherwise 0; read by the entry after
    // the toolkit has ended.
    static int Refused_Start_Status() { return s_refused_start_status; }

private:
    static int s_refused_start_status;
};
