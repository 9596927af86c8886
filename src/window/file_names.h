#pragma once
// The names of the files the user picks, as the system spells them. POSIX names are bytes and
// need not be UTF-8 (a disk written on a system with another encoding); the toolkit's own
// strings lose such a name (GTK's file dialog hands wx an empty one). What is opened or saved
// is always the name the system gave; what a box shows is that name made readable.
// One implementation per toolkit: file_names_gtk.cpp, file_names_msw.cpp.

#include <string>

#include <wx/string.h>
#include <wx/utils.h>

class wxFileDialog;

// The file chosen in a dialog that ended with OK: POSIX, its bytes; Windows, its UTF-8 (which
// the platform layer widens again).
std::string Chosen_File(wxFileDialog& dialog);

// A name that came as a wx string (a file dropped on the window), as the system spells it.
std::string File_Name_Of(const wxString& path);

// A file's name as a message shows it: bytes that are no UTF-8 become a replacement character.
wxString Shown_File_Name(const std::string& file);

// A file dialog's title: the text of the menu item or button that opened it, without its
// mnemonic and trailing dots.
inline wxString Dialog_Title(const wxString& menu_text)
{
    wxString title = wxStripMenuCodes(menu_text);
    while (title.EndsWith("."))
        title.RemoveLast();
    return title;
}
