#pragma once
// What the window tests share: a real wx application (started by ui_test_main.cpp), a way to
// let the event loop run, and a fixture that builds the real Main_Frame in a chosen language.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "window/main_frame.h"

// gtest would print a wxString as a list of code units.
inline void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_str().data() << '"';
}

namespace ui_test
{
// Runs the event loop (events, queued calls, idle deletions) for about `milliseconds`.
void Process_Events(int milliseconds = 50);

// Runs the event loop until `done` is true or `timeout_ms` pass; returns `done()`.
bool Wait_Until(const std::function<bool()>& done, int timeout_ms);

// The picture shown equals the XPM picture, pixel for pixel.
bool Same_Picture(const wxBitmap& shown, const char* const* xpm);

bool Ends_With(const std::string& text, const std::string& tail);

// Sets LC_ALL, LC_MESSAGES and LANG for one scope (null unsets) and restores them after.
class Locale_Scope
{
public:
    Locale_Scope(const char* lc_all, const char* lc_messages, const char* lang);
    ~Locale_Scope();
    Locale_Scope(const Locale_Scope&) = delete;
    Locale_Scope& operator=(const Locale_Scope&) = delete;

private:
    std::string m_saved[3];
    bool m_was_set[3] = {};
};

// A message box expectation for wxTEST_DIALOG that also records what the box said.
class Expect_Message_Box : public wxExpectModalBase<wxMessageDialog, Expect_Message_Box>
{
public:
    explicit Expect_Message_Box(int answer, wxString* message = nullptr, wxString* caption = nullptr,
                                long* style = nullptr)
        : m_answer(answer), m_message(message), m_caption(caption), m_style(style)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        if (m_message)
            *m_message = box->GetMessage();
        if (m_caption)
            *m_caption = box->GetTitle();
        if (m_style)
            *m_style = box->GetMessageDialogStyle();
        return m_answer;
    }

private:
    int m_answer;
    wxString* m_message;
    wxString* m_caption;
    long* m_style;
};

// Builds and shows a Main_Frame with the locale given (English "en_US.UTF-8" unless said
// otherwise) and a private, empty port directory; closes it at the end of the test.
class Frame_Test : public ::testing::Test
{
protected:
    void SetUp() override { Build_Frame("en_US.UTF-8"); }
    void TearDown() override;
    void Build_Frame(const char* lang);
    // Closes the frame the way the user does (close request), then lets wx delete it.
    void Close_Frame();

    Main_Frame* frame = nullptr;
    std::string port_dir;
};
} // namespace ui_test
