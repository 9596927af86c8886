#include "port/port_slots.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "port/port_path.h"
#include "port/port_probe.h"

namespace
{
namespace fs = std::filesystem;

// The first line of a sysfs attribute, or empty.
std::string Attribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

fs::path Canonical(const fs::path& path)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? fs::path() : resolved;
}

// The USB device a terminal belongs to: up from its place in the device tree to the first
// folder that has a vendor id (the interface and, for an adapter, the port lie below it).
fs::path Usb_Device(const fs::path& sys_root, const std::string& terminal)
{
    fs::path at = Canonical(sys_root / "class" / "tty" / terminal / "device");
    const fs::path root = Canonical(sys_root);
    while (!at.empty() && at != root && at.has_parent_path() && at != at.parent_path())
    {
        std::error_code error;
        if (fs::exists(at / "idVendor", error))
            return at;
        at = at.parent_path();
    }
    return fs::path();
}

// The terminal drivers' device numbers: /proc/tty/drivers, a line a driver ("usbserial
// /dev/ttyUSB 188 0-511 serial"): its name, its devices' name, major number, minor number or
// range, type. Only "serial" (USB, built-in and Bluetooth serial ports) and "pty:slave" (the
// pseudo-terminals a simulator or socat offers) are ports; "system" (/dev/tty, /dev/console,
// /dev/ptmx), "console" (the virtual consoles) and "pty:master" are not. Read afresh for every
// resolution (once for a batch): a driver loaded when the first adapter is plugged in adds its
// line.
struct Terminal_Range
{
    unsigned int major_number;
    unsigned int first_minor;
    unsigned int last_minor;
};

std::vector<Terminal_Range> Terminal_Drivers(const std::string& proc_root)
{
    std::vector<Terminal_Range> ranges;
    std::ifstream table(proc_root + "/tty/drivers");
    std::string line;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string driver, devices, minors, type;
        unsigned int major_number = 0;
        if (!(fields >> driver >> devices >> major_number >> minors >> type) || (type != "serial" && type != "pty:slave"))
            continue;
        unsigned int first = 0, last = 0;
        char dash = 0;
        std::istringstream range(minors);
        if (!(range >> first))
            continue;
        if (!(range >> dash >> last) || dash != '-')
            last = first;
        ranges.push_back({major_number, first, last});
    }
    return ranges;
}

bool Is_Terminal(const struct stat& status, const std::vector<Terminal_Range>& drivers)
{
    if (!S_ISCHR(status.st_mode))
        return false;
    const unsigned int device_major = major(status.st_rdev);
    const unsigned int device_minor = minor(status.st_rdev);
    for (const Terminal_Range& range : drivers)
        if (range.major_number == device_major && device_minor >= range.first_minor && device_minor <= range.last_minor)
            return true;
    return false;
}

// "x/" and "x//" name what "x" names (the root stays "/").
std::string Without_Trailing_Slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The terminal device a slot leads to now, or empty.
std::string Terminal_At(const std::string& slot, const std::vector<Terminal_Range>& drivers)
{
    const fs::path device = Canonical(Without_Trailing_Slashes(slot));
    struct stat status = {};
    if (device.empty() || stat(device.c_str(), &status) != 0 || !Is_Terminal(status, drivers))
        return std::string();
    return device.string();
}

// The place a path names, its links followed as far as they lead: every link resolved where
// it leads somewhere, then a link that leads nowhere read and followed (udev's relative
// links), "." and ".." and repeated slashes taken out of what is left. A path that exists
// comes out as its canonical form.
fs::path Followed(fs::path path)
{
    // The system's own bound on the links of one path.
    constexpr int Most_Links = 40;
    for (int links = 0; links < Most_Links; ++links)
    {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(path, error);
        path = error ? path.lexically_normal() : resolved;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.lexically_normal();
}

// The path with ".", ".." and repeated slashes taken out and its folders' links resolved (as far
// as they exist), its last part as it is.
fs::path In_Its_Folder(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path(); // "x/" after "x/."
    if (normal == normal.root_path())
        return normal;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(normal.parent_path(), error);
    return (error ? normal.parent_path() : folder) / normal.filename();
}

// The USB ids, product and serial number of the device a port is (port->device), where the
// sysfs tree at `sys_root` knows them.
void Describe_Usb(Port_Description* port, const std::string& sys_root)
{
    const fs::path usb = Usb_Device(sys_root, fs::path(port->device).filename().string());
    if (usb.empty())
        return;
    port->vendor_id = Attribute(usb / "idVendor");
    port->product_id = Attribute(usb / "idProduct");
    port->product = Attribute(usb / "product");
    port->serial = Attribute(usb / "serial");
}
} // namespace

Port_Description Describe_Device(const std::string& device, const std::string& sys_root)
{
    Port_Description port;
    port.device = device;
    Describe_Usb(&port, sys_root);
    return port;
}

Port_Description Describe_Device(const std::string& device)
{
    return Describe_Device(device, "/sys");
}

std::vector<Port_Description> Describe_Ports(const char* port_dir, const std::string& sys_root,
                                             const std::string& dev_root)
{
    // The stable links, each with the device it leads to now.
    std::vector<std::pair<std::string, fs::path>> links;
    for (const char* kind : {"by-path", "by-id"})
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fs::path(dev_root) / "serial" / kind, error))
            links.emplace_back(entry.path().string(), Canonical(entry.path()));
    }
    std::vector<Port_Description> ports;
    for (int number = 0; number <= Highest_Port_Number(); ++number)
    {
        const std::string name = "COM" + std::to_string(number);
        const fs::path device = Canonical(Port_Path(name, port_dir));
        if (device.empty())
            continue;
        Port_Description port;
        port.name = name;
        port.device = device.string();
        for (const auto& [link, target] : links)
            if (target == device)
                port.slots.push_back(link);
        Describe_Usb(&port, sys_root);
        ports.push_back(port);
    }
    return ports;
}

std::vector<Port_Description> Available_Ports()
{
    std::vector<Port_Description> ports;
    for (const Port_Description& port : Describe_Ports(std::getenv("P8R5262_PORT_DIR"), "/sys", "/dev"))
    {
        const int fd = Open_Exclusive(port.device);
        if (fd < 0)
            continue;
        close(fd);
        ports.push_back(port);
    }
    return ports;
}

bool Is_Slot(const std::string& name)
{
    return !name.empty() && name.front() == '/';
}

std::string Resolve_Slot(const std::string& slot, const std::string& proc_root)
{
    return Is_Slot(slot) ? Terminal_At(slot, Terminal_Drivers(proc_root)) : std::string();
}

std::string Resolve_Slot(const std::string& slot)
{
    return Resolve_Slot(slot, "/proc");
}

std::string Slot_Non_Terminal(const std::string& slot)
{
    if (!Is_Slot(slot) || !Resolve_Slot(slot).empty())
        return std::string();
    const std::string target = Followed(Without_Trailing_Slashes(slot)).string();
    struct stat status = {};
    return stat(target.c_str(), &status) == 0 ? target : std::string();
}

std::string Port_Device(const std::string& name)
{
    if (Is_Slot(name))
        return Resolve_Slot(name);
    const std::string path = Port_Path(name);
    return path.empty() ? std::string() : Canonical(path).string();
}

std::vector<std::string> Port_Devices(const std::vector<std::string>& names)
{
    // The table of terminal drivers read once for all of them, when one is a slot.
    const bool slots = std::any_of(names.begin(), names.end(), [](const std::string& name) { return Is_Slot(name); });
    const std::vector<Terminal_Range> drivers = slots ? Terminal_Drivers("/proc") : std::vector<Terminal_Range>();
    std::vector<std::string> devices;
    for (const std::string& name : names)
    {
        if (Is_Slot(name))
            devices.push_back(Terminal_At(name, drivers));
        else
            devices.push_back(Port_Device(name));
    }
    return devices;
}

std::string Port_Identity(const std::string& name)
{
    if (const std::string device = Port_Device(name); !device.empty())
        return device;
    const std::string path = Is_Slot(name) ? name : Port_Path(name);
    return path.empty() ? std::string() : Followed(Without_Trailing_Slashes(path)).string();
}

std::string Claim_Spelling(const std::string& name)
{
    const std::string path = Is_Slot(name) ? name : (Port_Number(name) >= 0 ? Port_Path(name) : std::string());
    if (path.empty())
        return std::string();
    // The system's own bound on the links of one path.
    constexpr int Most_Links = 40;
    fs::path at = In_Its_Folder(Without_Trailing_Slashes(path));
    for (int links = 0; links < Most_Links; ++links)
    {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error)))
            break;
        const fs::path target = fs::read_symlink(at, error);
        if (error)
            break;
        const fs::path next = In_Its_Folder(target.is_absolute() ? target : at.parent_path() / target);
        const fs::file_status status = fs::symlink_status(next, error);
        // The device itself (or whatever else is there that is no link) is not taken: it is the
        // part that changes.
        if (fs::exists(status) && !fs::is_symlink(status))
            break;
        at = next;
    }
    return at.string();
}
