// Ports described from a sysfs tree and udev's /dev/serial links, made up in a temporary
// folder, and slots resolved through those links: identical adapters, a shared serial number,
// two units swapping sockets, a module that comes back under another number, a slot that
// leads to something that is no terminal, two spellings of one slot.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "port/port_claims.h"
#include "port/port_path.h"
#include "port/port_slots.h"

namespace
{
namespace fs = std::filesystem;

const std::string Hub = "sys/devices/pci0000:00/0000:00:14.0/usb1";

class Port_Slots_Posix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-slots-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "ports");
        fs::create_directories(root / "dev/serial/by-path");
        fs::create_directories(root / "dev/serial/by-id");
    }
    void TearDown() override { fs::remove_all(root); }

    // A USB device in socket `socket` of the hub, with these attributes (an empty serial: the
    // device reports none, so the file is missing), and a terminal on its first interface;
    // `adapter`: the terminal hangs below a serial port of its own (ttyUSB), as with adapters.
    void Device(const std::string& socket, const std::string& terminal, const std::string& vendor,
                const std::string& product_id, const std::string& product, const std::string& serial)
    {
        const fs::path usb = root / Hub / ("1-" + socket);
        const fs::path interface = usb / ("1-" + socket + ":1.0");
        const bool adapter = terminal.compare(0, 6, "ttyUSB") == 0;
        const fs::path parent = adapter ? interface / terminal : interface;
        fs::create_directories(parent / "tty" / terminal);
        Write(usb / "idVendor", vendor);
        Write(usb / "idProduct", product_id);
        Write(usb / "product", product);
        if (!serial.empty())
            Write(usb / "serial", serial);
        fs::create_directories(root / "sys/class/tty" / terminal);
        fs::create_symlink(parent, root / "sys/class/tty" / terminal / "device");
        Write(root / "dev" / terminal, "");
    }
    // COMn of the port folder leads to the terminal.
    void Name(int number, const std::string& terminal)
    {
        fs::create_symlink(root / "dev" / terminal, root / "ports" / ("COM" + std::to_string(number)));
    }
    // A udev link, relative as udev makes them; a link of the same name is replaced (udev's
    // by-id link of two devices with the same ids and serial number leads to the last one).
    void Link(const std::string& kind, const std::string& name, const std::string& target)
    {
        const fs::path link = root / "dev/serial" / kind / name;
        fs::remove(link);
        fs::create_symlink(target.front() == '/' ? fs::path(target) : fs::path("../..") / target, link);
    }
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

    std::vector<Port_Description> Describe()
    {
        return Describe_Ports((root / "ports").c_str(), (root / "sys").string(), (root / "dev").string());
    }
    std::string By_Path(const std::string& name) const { return (root / "dev/serial/by-path" / name).string(); }
    std::string By_Id(const std::string& name) const { return (root / "dev/serial/by-id" / name).string(); }

    fs::path root;
};

struct Expected
{
    const char* name;
    const char* ids;
    const char* product;
    const char* serial;
    std::vector<std::string> slots;
};

void Expect_Ports(const std::vector<Port_Description>& ports, const std::vector<Expected>& expected, const char* what)
{
    ASSERT_EQ(ports.size(), expected.size()) << what;
    for (size_t i = 0; i < ports.size(); ++i)
    {
        const Port_Description& p = ports[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.name, e.name) << what;
        EXPECT_EQ(p.vendor_id + ":" + p.product_id, e.ids) << what << " " << e.name;
        EXPECT_EQ(p.product, e.product) << what << " " << e.name;
        EXPECT_EQ(p.serial, e.serial) << what << " " << e.name;
        EXPECT_EQ(p.slots, e.slots) << what << " " << e.name;
    }
}

// Two adapters with the same ids and no serial number, two with the serial number "0001"
// that some converters all report, and a module's own port: each is told apart by the
// socket it sits in; udev's by-id link, the same for twins, leads to one of them only.
TEST_F(Port_Slots_Posix, EveryPortIsDescribedWithTheSlotsThatLeadToIt)
{
    Device("2", "ttyACM0", "2e8a", "000a", "P8R5262", "E66038B7");
    Device("3", "ttyUSB0", "1a86", "7523", "USB Serial", "");
    Device("4", "ttyUSB1", "1a86", "7523", "USB Serial", "");
    Device("5", "ttyUSB2", "10c4", "ea60", "CP2102 USB to UART", "0001");
    Device("6", "ttyUSB3", "10c4", "ea60", "CP2102 USB to UART", "0001");
    Name(0, "ttyACM0");
    for (int i = 0; i < 4; ++i)
        Name(16 + i, "ttyUSB" + std::to_string(i));
    const char* sockets[] = {"2", "3", "4", "5", "6"};
    const char* terminals[] = {"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"};
    for (int i = 0; i < 5; ++i)
        Link("by-path", std::string("pci-0000:00:14.0-usb-0:") + sockets[i] + ":1.0" + (i ? "-port0" : ""), terminals[i]);
    Link("by-id", "usb-P8R5262_E66038B7-if00", "ttyACM0");
    Link("by-id", "usb-1a86_USB_Serial-if00-port0", "ttyUSB0");
    Link("by-id", "usb-1a86_USB_Serial-if00-port0", "ttyUSB1");
    Link("by-id", "usb-Silicon_Labs_CP2102_USB_to_UART_0001-if00-port0", "ttyUSB2");
    Link("by-id", "usb-Silicon_Labs_CP2102_USB_to_UART_0001-if00-port0", "ttyUSB3");

    Expect_Ports(Describe(),
                 {{"COM0", "2e8a:000a", "P8R5262", "E66038B7",
                   {By_Path("pci-0000:00:14.0-usb-0:2:1.0"), By_Id("usb-P8R5262_E66038B7-if00")}},
                  {"COM16", "1a86:7523", "USB Serial", "", {By_Path("pci-0000:00:14.0-usb-0:3:1.0-port0")}},
                  {"COM17", "1a86:7523", "USB Serial", "",
                   {By_Path("pci-0000:00:14.0-usb-0:4:1.0-port0"), By_Id("usb-1a86_USB_Serial-if00-port0")}},
                  {"COM18", "10c4:ea60", "CP2102 USB to UART", "0001", {By_Path("pci-0000:00:14.0-usb-0:5:1.0-port0")}},
                  {"COM19", "10c4:ea60", "CP2102 USB to UART", "0001",
                   {By_Path("pci-0000:00:14.0-usb-0:6:1.0-port0"),
                    By_Id("usb-Silicon_Labs_CP2102_USB_to_UART_0001-if00-port0")}}},
                 "five ports");
    // A device of no USB (a built-in port): its name and device, nothing more.
    Write(root / "dev/ttyS0", "");
    fs::create_directories(root / "sys/class/tty/ttyS0");
    Name(32, "ttyS0");
    const std::vector<Port_Description> ports = Describe();
    ASSERT_EQ(ports.size(), 6u);
    EXPECT_EQ(ports.back().name, "COM32");
    EXPECT_EQ(ports.back().device, (root / "dev/ttyS0").string());
    EXPECT_EQ(ports.back().vendor_id, "");
    EXPECT_TRUE(ports.back().slots.empty());

    // A setup names each port by its socket: the by-path link, also where a by-id link leads
    // to the device as well; the name where there is no socket to name.
    const char* const socket_of[] = {"2:1.0", "3:1.0-port0", "4:1.0-port0", "5:1.0-port0", "6:1.0-port0"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Socket_Port(ports[i]), By_Path(std::string("pci-0000:00:14.0-usb-0:") + socket_of[i])) << i;
    EXPECT_EQ(Socket_Port(ports.back()), "COM32");
}

// Two units swap sockets: their COM names stay with the units, the slots with the sockets.
TEST_F(Port_Slots_Posix, SlotsStayWithTheSocketsWhenUnitsSwap)
{
    Device("3", "ttyACM0", "2e8a", "000a", "P8R5262", "A");
    Device("4", "ttyACM1", "2e8a", "000a", "P8R5262", "B");
    Name(0, "ttyACM0");
    Name(1, "ttyACM1");
    Link("by-path", "pci-0000:00:14.0-usb-0:3:1.0", "ttyACM0");
    Link("by-path", "pci-0000:00:14.0-usb-0:4:1.0", "ttyACM1");
    std::vector<Port_Description> ports = Describe();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].slots, std::vector<std::string>{By_Path("pci-0000:00:14.0-usb-0:3:1.0")});
    // Swapped: unit A (ttyACM0) now sits in socket 4.
    Link("by-path", "pci-0000:00:14.0-usb-0:3:1.0", "ttyACM1");
    Link("by-path", "pci-0000:00:14.0-usb-0:4:1.0", "ttyACM0");
    ports = Describe();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].slots, std::vector<std::string>{By_Path("pci-0000:00:14.0-usb-0:4:1.0")});
    EXPECT_EQ(ports[1].slots, std::vector<std::string>{By_Path("pci-0000:00:14.0-usb-0:3:1.0")});
}

// A pseudo-terminal pair, as the simulator offers a module: its slave side is a terminal.
class Terminal
{
public:
    Terminal()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_path = name;
    }
    ~Terminal()
    {
        close(m_slave);
        close(m_master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// A slot is resolved at every call: a module that comes back under another device is reached
// through its socket. An empty socket, or a slot that leads to anything but a terminal of a
// serial or pseudo-terminal driver, leads nowhere; what it leads to then is told (it is found
// without opening it).
TEST_F(Port_Slots_Posix, ASlotLeadsOnlyToATerminalInItsSocketNow)
{
    const Terminal module, back;
    ASSERT_FALSE(module.Path().empty());
    ASSERT_FALSE(back.Path().empty());
    const std::string slot = By_Path("pci-0000:00:14.0-usb-0:3:1.0");
    const std::string file = (root / "dev/ttyACM0").string();
    const struct
    {
        const char* name;
        std::string target; // where the link leads; empty: no link
        std::string device;
        std::string non_terminal;
    } cases[] = {
        {"a module there", module.Path(), module.Path(), ""},
        {"back after its restart under another device", back.Path(), back.Path(), ""},
        {"the socket is empty", "", "", ""},
        {"a link that leads nowhere", (root / "dev/ttyACM9").string(), "", ""},
        {"a file, not a device", file, "", file},
        {"a device that is no terminal", "/dev/null", "", "/dev/null"},
        {"another one", "/dev/zero", "", "/dev/zero"},
        {"the pseudo-terminals' multiplexer, whose open makes a new pair", "/dev/ptmx", "", "/dev/ptmx"},
        {"the process's own terminal, whatever it is", "/dev/tty", "", "/dev/tty"},
        {"a folder", (root / "dev").string(), "", (root / "dev").string()},
    };
    Write(file, "");
    for (const auto& c : cases)
    {
        fs::remove(slot);
        if (!c.target.empty())
            Link("by-path", "pci-0000:00:14.0-usb-0:3:1.0", c.target);
        EXPECT_EQ(Resolve_Slot(slot), c.device) << c.name;
        EXPECT_EQ(Port_Device(slot), c.device) << c.name;
        EXPECT_EQ(Slot_Non_Terminal(slot), c.non_terminal) << c.name;
    }
    EXPECT_TRUE(Is_Slot(slot));
    for (const char* name : {"COM1", "ttyACM0", "dev/ttyACM0", ""})
    {
        EXPECT_FALSE(Is_Slot(name)) << name;
        EXPECT_EQ(Resolve_Slot(name), "") << name;
        EXPECT_EQ(Slot_Non_Terminal(name), "") << name;
    }
}

// The kernel's table of terminal drivers decides what a terminal is: a line's major number
// and its minor number or range, for a serial or a pseudo-terminal slave driver only.
TEST_F(Port_Slots_Posix, TheTableOfTerminalDriversDecides)
{
    const Terminal module;
    ASSERT_FALSE(module.Path().empty());
    struct stat status = {};
    ASSERT_EQ(stat(module.Path().c_str(), &status), 0);
    const std::string number = std::to_string(major(status.st_rdev));
    const std::string minor_number = std::to_string(minor(status.st_rdev));
    const std::string next_minor = std::to_string(minor(status.st_rdev) + 1);
    const std::string slot = By_Path("pci-0000:00:14.0-usb-0:3:1.0");
    Link("by-path", "pci-0000:00:14.0-usb-0:3:1.0", module.Path());
    const struct
    {
        const char* name;
        std::string table; // empty: no table
        bool terminal;
    } cases[] = {
        {"a serial driver's range", "usbserial            /dev/ttyUSB   " + number + " 0-1048575 serial\n", true},
        {"a single minor number", "serial               /dev/ttyS     " + number + "      " + minor_number + " serial\n", true},
        {"a pseudo-terminal slave driver",
         "/dev/tty             /dev/tty        5       0 system:/dev/tty\npty_slave            /dev/pts      " + number +
             " 0-1048575 pty:slave\n",
         true},
        {"another minor number", "serial               /dev/ttyS     " + number + "      " + next_minor + " serial\n", false},
        {"another major number", "acm                  /dev/ttyACM   " + std::to_string(major(status.st_rdev) + 1) +
                                     " 0-1048575 serial\n", false},
        {"a system device's line", "/dev/tty             /dev/tty      " + number + " 0-1048575 system:/dev/tty\n", false},
        {"a console's", "unknown              /dev/tty      " + number + " 0-1048575 console\n", false},
        {"a pseudo-terminal master's", "pty_master           /dev/ptm      " + number + " 0-1048575 pty:master\n", false},
        {"no table", "", false},
    };
    for (const auto& c : cases)
    {
        const fs::path proc = root / "proc";
        fs::remove_all(proc);
        if (!c.table.empty())
        {
            fs::create_directories(proc / "tty");
            std::ofstream(proc / "tty/drivers") << c.table;
        }
        EXPECT_EQ(Resolve_Slot(slot, proc.string()), c.terminal ? module.Path() : "") << c.name;
    }
}

// Two spellings of one slot are one slot, whether its socket holds a module or not: repeated
// and trailing slashes, "." and "..", a link to the slot's link. While a module is there, two
// links to its device (by-path and by-id) are one port too; while it is away the by-id link is
// gone (udev removes both), which only the stations' open can tell.
TEST_F(Port_Slots_Posix, TwoSpellingsOfOneSlotAreOne)
{
    const std::string name = "pci-0000:00:14.0-usb-0:3:1.0";
    const std::string slot = By_Path(name);
    fs::create_directories(root / "fixture");
    fs::create_symlink(slot, root / "fixture/station-1");
    const std::vector<std::string> spellings = {
        slot,
        slot + "//",
        (root / "dev/serial/by-path").string() + "//" + name,
        (root / "dev/serial/./by-path/").string() + name,
        (root / "dev/serial/by-id/../by-path").string() + "/" + name,
        (root / "fixture/station-1").string(),
    };
    const std::string other = By_Path("pci-0000:00:14.0-usb-0:4:1.0");
    Link("by-path", "pci-0000:00:14.0-usb-0:4:1.0", "ttyACM4");

    // The socket empty, its link still there (as a link made by hand can be), and then gone.
    Link("by-path", name, "ttyACM3");
    for (bool linked : {true, false})
    {
        if (!linked)
            fs::remove(slot);
        for (const std::string& spelling : spellings)
        {
            EXPECT_EQ(Port_Device(spelling), "") << spelling;
            EXPECT_EQ(Port_Identity(spelling), Port_Identity(slot)) << spelling << " linked " << linked;
        }
        EXPECT_NE(Port_Identity(other), Port_Identity(slot)) << "linked " << linked;
    }

    // A module in the socket: every spelling and its by-id link lead to its device.
    const Terminal module;
    ASSERT_FALSE(module.Path().empty());
    Link("by-path", name, module.Path());
    Link("by-id", "usb-P8R5262_E66038B7-if00", module.Path());
    for (const std::string& spelling : spellings)
    {
        EXPECT_EQ(Port_Device(spelling), module.Path()) << spelling;
        EXPECT_EQ(Port_Identity(spelling), module.Path()) << spelling;
    }
    EXPECT_EQ(Port_Identity(By_Id("usb-P8R5262_E66038B7-if00")), module.Path());
    EXPECT_NE(Port_Identity(other), module.Path());
    EXPECT_EQ(Port_Identity("not a port"), "");
}

// What a run claims a slot by is one for every spelling of it, and stays while its module
// restarts: with a module in the socket, with the module away (udev removes the slot's link with
// its device; a link made by hand to the slot stays), and with the module back under another
// device. The device is no part of it: it changes at a restart.
TEST_F(Port_Slots_Posix, ASlotIsClaimedByOneNameThatOutlivesItsDevice)
{
    const std::string name = "pci-0000:00:14.0-usb-0:3:1.0";
    const std::string slot = By_Path(name);
    fs::create_directories(root / "fixture");
    fs::create_symlink(slot, root / "fixture/station-1");
    fs::create_directory_symlink(root / "dev/serial", root / "fixture/serial");
    const std::vector<std::string> spellings = {
        slot,
        slot + "//",
        (root / "dev/serial/./by-path/").string() + name,
        (root / "dev/serial/by-id/../by-path").string() + "/" + name,
        (root / "fixture/serial/by-path").string() + "/" + name,
        (root / "fixture/station-1").string(),
    };
    const std::string claimed = (fs::canonical(root / "dev/serial/by-path") / name).string();
    const std::string other = By_Path("pci-0000:00:14.0-usb-0:4:1.0");
    Link("by-path", "pci-0000:00:14.0-usb-0:4:1.0", "ttyACM4");

    const Terminal before, after;
    ASSERT_FALSE(before.Path().empty());
    ASSERT_FALSE(after.Path().empty());
    const std::pair<const char*, std::string> states[] = {
        {"a module in the socket", before.Path()},
        {"the module away", ""},
        {"the module back under another device", after.Path()},
    };
    for (const auto& [state, device] : states)
    {
        if (device.empty())
            fs::remove(slot);
        else
            Link("by-path", name, device);
        for (const std::string& spelling : spellings)
        {
            EXPECT_EQ(Claim_Spelling(spelling), claimed) << spelling << ": " << state;
            EXPECT_EQ(Port_Claim_Name(Claim_Spelling(spelling)), Port_Claim_Name(claimed)) << spelling << ": " << state;
        }
        EXPECT_NE(Port_Claim_Name(Claim_Spelling(other)), Port_Claim_Name(claimed)) << state;
    }
    // A port name is claimed by the path it maps to; a device by its own name.
    EXPECT_EQ(Claim_Spelling("COM3"), Port_Path("COM3"));
    EXPECT_EQ(Claim_Spelling(after.Path()), after.Path());
    EXPECT_EQ(Claim_Spelling("not a port"), "");
}
} // namespace

// A slot is a port name for the stations only: the window's check refuses it.
TEST(Port_Name_Check_Posix, ASlotPassesOnlyWhereSlotsAreTaken)
{
    EXPECT_EQ(Check_Port_Name("/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0", Slots::Taken), Result::None);
    EXPECT_EQ(Check_Port_Name("/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0", Slots::Refused),
              Result::Port_Number);
}
