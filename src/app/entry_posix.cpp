#include "app/entry.h"

#include <wx/init.h>

int main(int argc, char** argv)
{
    if (Version_Asked(argc, argv))
    {
        Print_Version();
        return 0;
    }
    return wxEntry(argc, argv);
}
