// The Windows window at the screen's DPI under Wine (the prefix's LogPixels).
#include <iostream>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include "ui/layout_check.h"
#include "window/main_frame.h"

namespace
{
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

TEST(Scale_Win, Dump)
{
    auto* frame = new Main_Frame();
    frame->Show();
    Process_Events(200);
    std::cout << "dpi " << frame->GetDPI().y << "\n";
    std::cout << layout_check::As_Table(layout_check::Layout_Of(frame));
    for (const auto& c : layout_check::Cut_Texts(frame))
        std::cout << "CUT " << c << "\n";
    std::cout << "share " << layout_check::Log_Share(frame) << "\n";
    frame->Close(true);
    Process_Events(50);
}
} // namespace
