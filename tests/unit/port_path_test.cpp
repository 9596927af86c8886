/*
 * Checks how Port_Path turns the fifty names COM0 to COM49 into device paths, and that Port_Number
 * refuses a name with an embedded NUL. Without a port folder, COM0 to COM15 map to ttyACM, COM16
 * to COM31 to ttyUSB and COM32 to COM49 to ttyS, each counted from its block's first number. With
 * a folder, the name is appended to it. Any other spelling gives an empty path.
 */
#include "port/port_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A null port_dir means no folder is passed; an empty path means the name maps to nothing.
struct Path_Case
{
    const char* name;
    const char* port_dir;
    const char* path;
};

TEST(Port_Path, Maps_Only_The_Fifty_Names)
{
    const Path_Case cases[] = {
        {"COM0", nullptr, "/dev/ttyACM0"},
        {"COM3", nullptr, "/dev/ttyACM3"},
        {"COM12", nullptr, "/dev/ttyACM12"},
        {"COM15", nullptr, "/dev/ttyACM15"},
        {"COM16", nullptr, "/dev/ttyUSB0"},
        {"COM31", nullptr, "/dev/ttyUSB15"},
        {"COM32", nullptr, "/dev/ttyS0"},
        {"COM49", nullptr, "/dev/ttyS17"},
        {"COM3", "", "/dev/ttyACM3"},
        {"COM3", "/tmp/ports", "/tmp/ports/COM3"},
        {"COM12", "/tmp/ports/", "/tmp/ports/COM12"},
        {"COM49", "/tmp/ports", "/tmp/ports/COM49"},
        {"COM0", "/tmp/ports", "/tmp/ports/COM0"},
        // Not one of the fifty: no path, with or without a port directory.
        {"COM50", nullptr, ""},
        {"COM50", "/tmp/ports", ""},
        {"COM99", nullptr, ""},
        {"COM100", "/tmp/ports", ""},
        {"COM03", "/tmp/ports", ""},
        {"COM00", nullptr, ""},
        {"COMX", "/tmp/ports", ""},
        {"COMX", nullptr, ""},
        {"COM", "/tmp/ports", ""},
        {"com3", "/tmp/ports", ""},
        {"Com3", nullptr, ""},
        {"COM3 ", "/tmp/ports", ""},
        {" COM3", "/tmp/ports", ""},
        {"COM+3", nullptr, ""},
        {"COM-3", nullptr, ""},
        {"COM3/../x", "/tmp/ports", ""},
        {"COM3/../../etc/passwd", nullptr, ""},
        {"COM3\n", "/tmp/ports", ""},
        {"None", nullptr, ""},
        {"", "/tmp/ports", ""},
    };
    for (const Path_Case& c : cases)
    {
        SCOPED_TRACE(std::string("name \"") + c.name + "\", dir " +
                     (c.port_dir ? c.port_dir : "(unset)"));
        EXPECT_EQ(Port_Path(c.name, c.port_dir), c.path);
    }
}

TEST(Port_Path, Embedded_Nul_Is_Not_A_Name)
{
    // The length of 5 keeps the NUL inside the string, so the name differs from COM3 even though
    // its C string reads the same.
    EXPECT_EQ(Port_Number(std::string("COM3\0", 5)), -1);
    EXPECT_EQ(Port_Path(std::string("COM3\0", 5), "/tmp/ports"), "");
}

TEST(Port_Path, Reads_The_Port_Directory_From_The_Environment)
{
    const char* saved = std::getenv("P8R5262_PORT_DIR");
    // The value is copied because setenv may overwrite the storage that getenv returned.
    const std::string restore = saved ? saved : "";

    ASSERT_EQ(setenv("P8R5262_PORT_DIR", "/run/sim", 1), 0);
    EXPECT_EQ(Port_Path("COM7"), "/run/sim/COM7");
    EXPECT_EQ(Port_Path("COM7x"), "");
    ASSERT_EQ(unsetenv("P8R5262_PORT_DIR"), 0);
    EXPECT_EQ(Port_Path("COM7"), "/dev/ttyACM7");
    // COM40 lies in the ttyS block: 40 minus 32 gives ttyS8.
    EXPECT_EQ(Port_Path("COM40"), "/dev/ttyS8");

    // If the variable was unset before, the unsetenv call above has already left it unset.
    if (saved)
        setenv("P8R5262_PORT_DIR", restore.c_str(), 1);
}
} // namespace
