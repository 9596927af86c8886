// Starts a real wx application (GTK, so a display is needed: ./test.sh provides Xvfb) and runs
// the tests inside its event loop's reach.
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/translation.h>

namespace
{
class Test_App : public wxApp
{
public:
    bool OnInit() override { return true; }
};
// wx reports failed expectations of wxTEST_DIALOG (and its own asserts) through this.
void Assert_As_Test_Failure(const wxString& file, int line, const wxString& func, const wxString& cond,
                            const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << func.utf8_str().data() << ": " << cond.utf8_str().data() << " " << msg.utf8_str().data();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it to register them) must work without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new Test_App());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    wxSetAssertHandler(Assert_As_Test_Failure);
    // wx keeps every thread's own data in a list whose lock it makes at first use, behind an
    // inlined static guard that ThreadSanitizer cannot see (wx is not built with it). Made first
    // by a window's reception thread and then taken here, it reads as a race; make it here.
    wxTranslations::GetUntranslatedString(wxString());
    int result = 0;
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
