// The rest between two passes of a reception loop, for the window's thread and the
// command-line tool alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pass_pacer.h"

namespace
{
// One loop pass as the pacer sees it: what the pass did and what the port says.
struct Pass
{
    bool moved;
    bool port_open;
    bool input_ready; // what a wait for input would answer
};

// The rests taken after each pass: "sleep N", "idle N" or "wait N" (a wait for input, which
// rests as long only when nothing comes).
std::vector<std::string> Rests(const std::vector<Pass>& passes)
{
    Pass_Pacer pacer;
    std::vector<std::string> rests;
    for (const Pass& pass : passes)
    {
        std::string rest;
        pacer.Rest(
            pass.moved, pass.port_open,
            [&](int ms) {
                rest += "wait " + std::to_string(ms);
                return pass.input_ready;
            },
            [&](int ms) { rest += (rest.empty() ? "" : ", ") + std::string("sleep ") + std::to_string(ms); },
            [&](int ms) { rest += "idle " + std::to_string(ms); });
        rests.push_back(rest);
    }
    return rests;
}

TEST(Pass_Pacer, RestsByWhatThePassDid)
{
    struct Case
    {
        const char* name;
        std::vector<Pass> passes;
        std::vector<std::string> rests;
    } cases[] = {
        {"a pass that moved something is followed at once", {{true, true, false}, {true, false, false}},
         {"sleep 1", "sleep 1"}},
        {"an idle pass on a closed port rests", {{false, false, false}}, {"idle 20"}},
        {"an idle pass on an open port waits for the first byte",
         {{false, true, false}, {false, true, true}, {true, true, false}},
         {"wait 20, sleep 1", "wait 20", "sleep 1"}},
        // A driver that says a byte waits and then gives none (after an unplug): the loop
        // does not ask again at once, every other rest is a full one.
        {"a port that says a byte waits but gives none",
         {{false, true, true}, {false, true, true}, {false, true, true}, {false, true, true}},
         {"wait 20", "idle 20", "wait 20", "idle 20"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rests(c.passes), c.rests) << c.name;
}
} // namespace
