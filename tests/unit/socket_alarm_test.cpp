#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stations/socket_alarm.h"

// Each case: the alarm's K, modules as they end ('x' failed, '.' passed), and the modules at
// which it is raised (from 1).
struct Alarm_Case
{
    const char* name;
    int failures;
    std::string modules;
    std::vector<int> raised_at;
};

TEST(Socket_Alarm_Test, IsRaisedOnceAtTheFailureThatCompletesTheRow)
{
    const Alarm_Case cases[] = {
        {"one short of the row", 3, "xx", {}},
        {"the row", 3, "xxx", {3}},
        {"a row goes on: said once", 3, "xxxxxx", {3}},
        {"a pass breaks the row", 3, "xx.xx.xx", {}},
        {"again after a pass", 3, "xxx.xxx", {3, 7}},
        {"one failure is a row of one", 1, "x.x", {1, 3}},
        {"never", 0, "xxxxxxxx", {}},
    };
    for (const Alarm_Case& c : cases)
    {
        Socket_Alarm alarm(c.failures);
        std::vector<int> raised;
        for (size_t i = 0; i < c.modules.size(); ++i)
            if (alarm.Module_Ended(c.modules[i] == 'x'))
                raised.push_back(static_cast<int>(i) + 1);
        EXPECT_EQ(raised, c.raised_at) << c.name;
    }
}
