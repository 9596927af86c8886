#pragma once
// Ports as a production fixture sees them: each port described (the system's stable names for
// the USB socket it sits in, its USB ids, product and serial number), and slots, names for
// that socket that stay the same whichever COM number the system hands the module in it. A
// module's own USB port goes away and comes back at every restart, and several modules
// restarting together come back in any order: a station named by a slot always reaches the
// module in its own socket. One implementation per system: port_slots_posix.cpp (sysfs and
// udev's /dev/serial links), port_slots_win32.cpp (SetupAPI); what both share, port_slots.cpp.

#include <string>
#include <vector>

struct Port_Description
{
    std::string name;   // "COM16"
    std::string device; // POSIX: the device file it is now ("/dev/ttyUSB0"); Windows: "\\.\COM16"
    // The slots that lead to it. POSIX: its /dev/serial/by-path and by-id links; Windows: its
    // USB location paths.
    std::vector<std::string> slots;
    std::string vendor_id;  // four hex digits, lower case; empty when the system does not know
    std::string product_id; // likewise
    std::string product;
    std::string serial; // empty when the device reports none
};

// Every port that can be opened now (it exists and no one holds it), from COM0 to
// Highest_Port_Number(), described as far as the system knows it: what `ports` lists. Each is
// opened once, with no settings applied and nothing read, and closed at once. Windows: the
// ports SetupAPI knows, and those it does not (a virtual port; under Wine, every port), found
// by that open.
std::vector<Port_Description> Available_Ports();

// What a production setup names a port by: its first slot (POSIX: the by-path link, which names
// the USB socket; Windows: its location path), so that a station reaches the module in that
// socket whatever device or COM number the system hands it; its name when it has no slot.
std::string Socket_Port(const Port_Description& port);

// The device a port or slot leads to (as Port_Device gives it) described: its USB ids,
// product and serial number where the system knows them (POSIX: sysfs; Windows: SetupAPI).
// Nothing is opened.
Port_Description Describe_Device(const std::string& device);

// Whether a name is a slot, not a port name: POSIX, an absolute path (typically a
// /dev/serial/by-path or by-id link); Windows, a USB location path as Available_Ports gives it
// ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)").
bool Is_Slot(const std::string& name);

// The device in the slot now, resolved afresh at every call (every open): POSIX, the terminal
// device the path leads to; Windows, the port name at that location. Empty when the slot is
// empty, leads to anything but a terminal, or (Windows) more than one port claims it.
// A terminal (POSIX) is a character device of a serial or pseudo-terminal driver, as the
// kernel's table of terminal drivers (/proc/tty/drivers) lists them: never /dev/tty, the
// console, /dev/ptmx or a virtual console, whose open does something of its own (a new pair
// of pseudo-terminals, another terminal), nor anything that is no terminal. Nothing is opened
// to find out.
std::string Resolve_Slot(const std::string& slot);

// What a slot leads to now when that is no terminal (POSIX: a file, a directory, another kind
// of device, found without opening it); empty when it leads to a terminal or to nothing, and
// always on Windows (a location holds ports only).
std::string Slot_Non_Terminal(const std::string& slot);

// The device a port name or a slot leads to now, resolved once, in one form however it is
// named, and the form Serial_Port::Open takes: POSIX, the device file with every link
// resolved (for a slot, a terminal only); Windows, the port's name ("COM5"). Empty when it
// leads nowhere.
std::string Port_Device(const std::string& name);
// The same for several names at once (Windows: one look at SetupAPI for all of them).
std::vector<std::string> Port_Devices(const std::vector<std::string>& names);

// What two names of one port share, so that two stations on one port are told apart before
// anything waits for a module: the device the name leads to now (Port_Device); for a name
// that leads to none now, the place it names, in one spelling (POSIX: its path with every link
// followed as far as it leads, ".", ".." and repeated or trailing slashes taken out; Windows:
// a location path in capitals). Empty for a name that is neither a port name nor a slot.
std::string Port_Identity(const std::string& name);

// The spelling of a port or slot that stays the same while its module restarts (its device goes
// and comes back), one for every spelling of it: what a run claims it by, machine-wide
// (port/port_claims.h). POSIX: the path (a slot's, or the one a port name maps to) with ".",
// "..", repeated and trailing slashes taken out and its folders' links resolved, its own links
// followed up to, not including, the device they end at (a link to a missing place is followed
// there: udev removes a device's links with it); Windows: a port name as it is, a location path
// in capitals. Nothing is opened. Empty for a name that is neither a port name nor a slot.
std::string Claim_Spelling(const std::string& name);

// ---- shared by the systems' implementations, and tested with records made up

// What SetupAPI tells of one port.
struct Setupapi_Record
{
    std::string port_name;                   // the device's PortName: "COM5"
    std::vector<std::string> location_paths; // SPDRP_LOCATION_PATHS of its USB device
    std::string hardware_id;                 // "USB\VID_1A86&PID_7523&REV_0264"
    std::string instance_id;                 // of its USB device: "USB\VID_0403&PID_6001\A50285BI"
    std::string product;                     // the bus-reported description, or the friendly name
};

// The description of a port from its record: ids from the hardware id, the serial number from
// the instance id's last part unless the system made that part up (it then holds '&').
Port_Description Describe_Record(const Setupapi_Record& record);

// The port whose USB device is at `location` (compared without regard to case); empty when
// none is, or more than one.
std::string Resolve_Location(const std::vector<Setupapi_Record>& records, const std::string& location);

// POSIX: the ports that exist among COM0 to COM49 (as Port_Path maps them with `port_dir`),
// described from a sysfs tree at `sys_root` and the links of `dev_root`/serial/by-path and
// by-id. Available_Ports takes those of them that open, with "/sys" and "/dev".
std::vector<Port_Description> Describe_Ports(const char* port_dir, const std::string& sys_root,
                                             const std::string& dev_root);

// POSIX: Describe_Device from the sysfs tree at `sys_root`.
Port_Description Describe_Device(const std::string& device, const std::string& sys_root);

// POSIX: Resolve_Slot with the table of terminal drivers read from `proc_root`/tty/drivers
// (Resolve_Slot reads /proc).
std::string Resolve_Slot(const std::string& slot, const std::string& proc_root);
