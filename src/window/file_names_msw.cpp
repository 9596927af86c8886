#include "window/file_names.h"

#include <wx/filedlg.h>

// Windows names are UTF-16, which wx strings hold whole.

std::string Chosen_File(wxFileDialog& dialog)
{
    return File_Name_Of(dialog.GetPath());
}

std::string File_Name_Of(const wxString& path)
{
    return std::string(path.utf8_str());
}

wxString Shown_File_Name(const std::string& file)
{
    return wxString::FromUTF8(file);
}
