// Ports described and slots resolved from what SetupAPI tells of them, with records made up:
// the same code reads the real records on Windows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/port_slots.h"

namespace
{
const std::string Slot_3 = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)";
const std::string Slot_4 = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)";

Setupapi_Record Record(const std::string& port, const std::string& location, const std::string& hardware_id,
                       const std::string& instance_id)
{
    // Windows gives a socket more than one path: the bus's and the firmware's.
    return Setupapi_Record{port, {location, "ACPI(_SB_)#ACPI(PCI0)#" + location}, hardware_id, instance_id,
                           "USB-SERIAL CH340"};
}

TEST(Port_Slots, ARecordIsDescribedByItsIdsAndSerialNumber)
{
    const struct
    {
        const char* name;
        std::string hardware_id;
        std::string instance_id;
        const char* vendor_id;
        const char* product_id;
        const char* serial;
    } cases[] = {
        // A serial number the device reports is the instance id's last part.
        {"serial number", "USB\\VID_0403&PID_6001&REV_0600", "USB\\VID_0403&PID_6001\\A50285BI", "0403", "6001",
         "A50285BI"},
        // None reported: the system makes the part up from the device's place ('&' in it).
        {"no serial number", "USB\\VID_1A86&PID_7523&REV_0264", "USB\\VID_1A86&PID_7523\\5&2A3B1C&0&3", "1a86",
         "7523", ""},
        // The "0001" that some converters all report.
        {"shared serial number", "USB\\VID_10C4&PID_EA60&REV_0100", "USB\\VID_10C4&PID_EA60\\0001", "10c4", "ea60",
         "0001"},
        // A module's own port: one interface of a composite device, ids in lower case.
        {"interface of a composite device", "usb\\vid_2e8a&pid_000a&mi_00", "USB\\VID_2E8A&PID_000A\\E66038B7133A4", "2e8a",
         "000a", "E66038B7133A4"},
        {"no USB ids", "ACPI\\PNP0501", "", "", "", ""},
    };
    for (const auto& c : cases)
    {
        const Port_Description port = Describe_Record(Record("COM5", Slot_3, c.hardware_id, c.instance_id));
        EXPECT_EQ(port.name, "COM5") << c.name;
        EXPECT_EQ(port.device, "\\\\.\\COM5") << c.name;
        EXPECT_EQ(port.vendor_id, c.vendor_id) << c.name;
        EXPECT_EQ(port.product_id, c.product_id) << c.name;
        EXPECT_EQ(port.serial, c.serial) << c.name;
        EXPECT_EQ(port.product, "USB-SERIAL CH340") << c.name;
        EXPECT_EQ(port.slots.front(), Slot_3) << c.name;
    }
}

// A slot leads to the port in that socket now, whatever its number, whatever the ids and
// serial numbers of the others; never to one of two ports that both claim it.
TEST(Port_Slots, ALocationLeadsToThePortInThatSocketNow)
{
    const std::string ch340 = "USB\\VID_1A86&PID_7523&REV_0264";
    const struct
    {
        const char* name;
        std::vector<Setupapi_Record> records;
        std::string slot;
        const char* port;
    } cases[] = {
        {"identical ids, no serial number",
         {Record("COM5", Slot_3, ch340, "USB\\VID_1A86&PID_7523\\5&1&0&3"),
          Record("COM6", Slot_4, ch340, "USB\\VID_1A86&PID_7523\\5&1&0&4")},
         Slot_4, "COM6"},
        {"a serial number shared by both",
         {Record("COM5", Slot_3, ch340, "USB\\VID_1A86&PID_7523\\0001"),
          Record("COM6", Slot_4, ch340, "USB\\VID_1A86&PID_7523\\0001")},
         Slot_3, "COM5"},
        {"two units swapped",
         {Record("COM6", Slot_3, ch340, "USB\\VID_1A86&PID_7523\\B"),
          Record("COM5", Slot_4, ch340, "USB\\VID_1A86&PID_7523\\A")},
         Slot_3, "COM6"},
        {"renumbered during a job (a new module with its own serial number)",
         {Record("COM17", Slot_3, ch340, "USB\\VID_1A86&PID_7523\\C")}, Slot_3, "COM17"},
        {"written in another case", {Record("COM5", Slot_3, ch340, "")}, "pciroot(0)#pci(1400)#usbroot(0)#usb(3)",
         "COM5"},
        {"the socket's other path", {Record("COM5", Slot_3, ch340, "")}, "ACPI(_SB_)#ACPI(PCI0)#" + Slot_3, "COM5"},
        {"the socket is empty", {Record("COM5", Slot_3, ch340, "")}, Slot_4, ""},
        {"two ports claim the socket",
         {Record("COM5", Slot_3, ch340, ""), Record("COM6", Slot_3, ch340, "")}, Slot_3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolve_Location(c.records, c.slot), c.port) << c.name;
}
} // namespace
