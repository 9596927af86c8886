/*
 * Helpers for the window tests: comparing a shown bitmap with an XPM drawing, pumping the wx event
 * loop for a time or until a condition holds, setting locale variables for a scope, and building
 * and closing a Main_Frame. Build_Frame points P8R5262_PORT_DIR at a fresh temporary directory,
 * which TearDown removes after closing the frame.
 */
#include "ui/ui_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <thread>

#include <wx/image.h>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace ui_test
{
bool Same_Picture(const wxBitmap& shown, const char* const* xpm)
{
    const wxImage a = shown.ConvertToImage();
    const wxImage b = wxBitmap(xpm).ConvertToImage();
    if (!a.IsOk() || a.GetSize() != b.GetSize())
        return false;
    // Only the RGB bytes are compared, three per pixel (a 30×30 picture gives 2700), so alpha
    // differences go unnoticed.
    const size_t size = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight()) * 3;
    return std::equal(a.GetData(), a.GetData() + size, b.GetData());
}

bool Ends_With(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void Process_Events(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop && loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

bool Wait_Until(const std::function<bool()>& done, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done())
    {
        // One last check after the deadline, so a condition met during the final pass still
        // counts.
        if (std::chrono::steady_clock::now() >= end)
            return done();
        Process_Events(5);
    }
    return true;
}

namespace
{
const char* const Locale_Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
}

Locale_Scope::Locale_Scope(const char* lc_all, const char* lc_messages, const char* lang)
{
    const char* values[3] = {lc_all, lc_messages, lang};
    for (int i = 0; i < 3; ++i)
    {
        // Variables that were unset are unset again by the destructor, not set to empty.
        if (const char* old = std::getenv(Locale_Names[i]))
        {
            m_saved[i] = old;
            m_was_set[i] = true;
        }
        if (values[i])
            setenv(Locale_Names[i], values[i], 1);
        else
            unsetenv(Locale_Names[i]);
    }
}

Locale_Scope::~Locale_Scope()
{
    for (int i = 0; i < 3; ++i)
    {
        if (m_was_set[i])
            setenv(Locale_Names[i], m_saved[i].c_str(), 1);
        else
            unsetenv(Locale_Names[i]);
    }
}

void Frame_Test::Build_Frame(const char* lang)
{
    char pattern[] = "/tmp/p8-ui-XXXXXX";
    port_dir = mkdtemp(pattern);
    setenv("P8R5262_PORT_DIR", port_dir.c_str(), 1);
    // LC_ALL and LC_MESSAGES are unset so LANG alone picks the language; all three are restored
    // when Build_Frame returns.
    Locale_Scope locale(nullptr, nullptr, lang);
    frame = new Main_Frame();
    frame->Show();
    Process_Events(100);
}

void Frame_Test::Close_Frame()
{
    if (!frame)
        return;
    frame->Close(true);
    // Cleared first so a second call returns at once; the following events let the close go
    // through.
    frame = nullptr;
    Process_Events(20);
}

void Frame_Test::TearDown()
{
    Close_Frame();
    std::error_code ignored;
    std::filesystem::remove_all(port_dir, ignored);
}
} // namespace ui_test
