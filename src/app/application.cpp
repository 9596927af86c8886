#include "app/application.h"

#include <exception>
#include <memory>

#include <wx/msgdlg.h>

#include "platform/platform.h"
#include "window/file_names.h"
#include "window/language.h"
#include "window/main_frame.h"

int P8R5262_Utility::s_refused_start_status = 0;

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
        // "--production SETUP": the line's start, straight into the production window. A
        // shortcut made to start a locked line never starts an open program: any other form
        // of it (a name cut at a blank, a second name, no name) and a setup that does not
        // open each end the program after their box, before any window is shown.
        bool production = false;
        for (int i = 1; i < argc; ++i)
            production = production || argv[i] == "--production";
        if (production && (argc != 3 || argv[1] != "--production" || argv[2].empty()))
        {
            const auto language = std::make_unique<Language>();
            wxMessageDialog usage(nullptr,
                                  wxString::FromUTF8(Say(language->Id(), Text_Id::App_Production_Usage)),
                                  language->caption_error, wxOK | wxICON_ERROR);
            usage.ShowModal();
            s_refused_start_status = START_REFUSED_STATUS;
            return false;
        }
        auto* frame = new Main_Frame();
        if (production && !frame->Open_Production(File_Name_Of(argv[2])))
        {
            // Its box has been shown.
            frame->Destroy();
            s_refused_start_status = START_REFUSED_STATUS;
            return false;
        }
        frame->Show(true);
        return true;
    }
    catch (const std::exception& failure)
    {
        wxMessageBox(wxString::FromUTF8(failure.what()), "Unhandled exception", wxOK | wxICON_ERROR);
        return false;
    }
}
