// The window program's entry, one file per system (entry_posix.cpp, entry_win32.cpp): --version
// is answered before wxWidgets starts, so it needs no display and opens no window; anything
// else starts the application.
#include "app/entry.h"

#include <cstdio>
#include <cstring>

#include "app/application.h"

wxIMPLEMENT_APP_NO_MAIN(P8R5262_Utility);

bool Version_Asked(int argc, char** argv)
{
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

void Print_Version()
{
    std::printf("p8r5262-utility %s\n", P8_VERSION);
    std::fflush(stdout);
}
