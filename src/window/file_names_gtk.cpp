#include "window/file_names.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>

std::string Chosen_File(wxFileDialog& dialog)
{
    // The dialog's own path went through UTF-8 and is empty for any other name: the chooser
    // still holds the bytes.
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
    std::string file = name ? name : "";
    g_free(name);
    return file;
}

std::string File_Name_Of(const wxString& path)
{
    // A drop's names are made with the toolkit's file-name conversion, which keeps bytes
    // that are no UTF-8 as characters of their own; fn_str() gives them back.
    const wxScopedCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

wxString Shown_File_Name(const std::string& file)
{
    gchar* shown = g_filename_display_name(file.c_str());
    const wxString text = wxString::FromUTF8(shown);
    g_free(shown);
    return text;
}
