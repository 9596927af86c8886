// Ports described from a sysfs tree and udev's /dev/serial links, made up in a temporary
// folder, and slots resolved through those links: identical adapters, a shared serial number,
// two units swapping sockets, a module that comes back under another number.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A slot is resolved at every call: a module that comes back under another device is reached
// through its socket; an empty socket, or a slot that leads to anything but a terminal
// device, leads nowhere.
TEST_F(Port_Slots_Posix, ASlotLeadsToTheDeviceInItsSocketNow)
{
    const std::string slot = By_Path("pci-0000:00:14.0-usb-0:3:1.0");
    const struct
    {
        const char* name;
        std::string target; // where the link leads; empty: no link
        std::string device;
    } cases[] = {
        {"a module there", "/dev/null", "/dev/null"},
        {"back after its restart under another device", "/dev/zero", "/dev/zero"},
        {"the socket is empty", "", ""},
        {"a file, not a device", (root / "dev/ttyACM0").string(), ""},
        {"a link that leads nowhere", (root / "dev/ttyACM9").string(), ""},
    };
    Write(root / "dev/ttyACM0", "");
    for (const auto& c : cases)
    {
        fs::remove(slot);
        if (!c.target.empty())
            Link("by-path", "pci-0000:00:14.0-usb-0:3:1.0", c.target);
        EXPECT_EQ(Resolve_Slot(slot), c.device) << c.name;
    }
    EXPECT_TRUE(Is_Slot(slot));
    for (const char* name : {"COM1", "ttyACM0", "dev/ttyACM0", ""})
    {
        EXPECT_FALSE(Is_Slot(name)) << name;
        EXPECT_EQ(Resolve_Slot(name), "") << name;
    }
}
} // namespace

// A slot is a port name for the stations only: the window's check refuses it.
TEST(Port_Name_Check_Posix, ASlotPassesOnlyWhereSlotsAreTaken)
{
    EXPECT_EQ(Check_Port_Name("/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0", Slots::Taken), Result::None);
    EXPECT_EQ(Check_Port_Name("/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0", Slots::Refused),
              Result::Port_Number);
}
