#include "app/application.h"

#include <exception>
#include <memory>

#include <wx/msgdlg.h>

#include "platform/platform.h"
#include "window/file_names.h"
#include "window/language.h"
#include "window/main_frame.h"

bool P8R5262_Utility::OnInit()
{
    try
    {
        if (!Run_As_Admin())
        {
            const auto language = std::make_unique<Language>();
            wxMessageDialog warning(nullptr, language->ask_not_admin, language->caption_error,
                                    wxYES_NO | wxICON_QUESTION);
            if (warning.ShowModal() == wxID_NO)
                return false;
        }
        auto* frame = new Main_Frame();
        frame->Show(true);
        // "--production SETUP": the line's start, straight into the production window.
        if (argc == 3 && argv[1] == "--production")
            frame->Open_Production(File_Name_Of(argv[2]));
        return true;
    }
    catch (const std::exception& failure)
    {
        wxMessageBox(wxString::FromUTF8(failure.what()), "Unhandled exception", wxOK | wxICON_ERROR);
        return false;
    }
}
