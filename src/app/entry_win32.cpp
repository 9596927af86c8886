#include "app/entry.h"

#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

#include "app/application.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    if (Version_Asked(__argc, __argv))
    {
        // A program of the window subsystem has no console of its own: the version goes to the
        // console it was started from, unless its output was redirected.
        if (!GetStdHandle(STD_OUTPUT_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS))
            std::freopen("CONOUT$", "w", stdout);
        Print_Version();
        return 0;
    }
    const int status = wxEntry(instance, previous, nullptr, show);
    return P8R5262_Utility::Refused_Start_Status() ? P8R5262_Utility::Refused_Start_Status() : status;
}
