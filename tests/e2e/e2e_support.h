#pragma once
// End-to-end fixtures: the real window, the real reception thread and a module on a real
// pseudo-terminal — the simulator, or a peer of the test's own where a test needs replies
// the simulator would never give.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/module_simulator.h"
#include "ui/ui_test_support.h"

namespace e2e
{
// A window with a module simulator linked as COM1 in the window's port folder; the port
// field already holds "COM1".
class Module_Test : public ui_test::Frame_Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Clicks a button the way wx delivers it: a wxEVT_BUTTON from that control.
    void Click(int id);
    // Runs the event loop until no operation runs and no result waits, at most timeout_ms.
    bool Wait_Idle(int timeout_ms);
    // The log lines as shown.
    std::vector<std::string> Log() const;
    // Requests the simulator received, as text.
    std::vector<std::string> Requests() const;
    // Makes the first expiry of the next operation happen at once (as after a long pause)
    // or not at all (as right after another exchange).
    void Last_Activity_Long_Ago();
    void Last_Activity_Now();

    std::unique_ptr<Module_Simulator> sim;
};

// A raw pseudo-terminal whose device is linked as `link`; returns its master side, or -1
// when it could not be made or linked.
int Open_Linked_Terminal(const std::string& link);

} // namespace e2e
