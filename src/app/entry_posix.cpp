/*
 * Answers --version before wxWidgets starts; otherwise runs the toolkit, exiting with the
 * refused-start status when OnInit set one.
 */
#include "app/entry.h"

#include <wx/init.h>

#include "app/application.h"

int main(int argc, char** argv)
{
    if (Version_Asked(argc, argv))
    {
        Print_Version();
        return 0;
    }
    const int status = wxEntry(argc, argv);
    return P8R5262_Utility::Refused_Start_Status() ? P8R5262_Utility::Refused_Start_Status() : status;
}
