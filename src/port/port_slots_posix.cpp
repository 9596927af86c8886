#include "port/port_slots.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "port/port_path.h"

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
} // namespace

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
        const fs::path usb = Usb_Device(sys_root, device.filename().string());
        if (!usb.empty())
        {
            port.vendor_id = Attribute(usb / "idVendor");
            port.product_id = Attribute(usb / "idProduct");
            port.product = Attribute(usb / "product");
            port.serial = Attribute(usb / "serial");
        }
        ports.push_back(port);
    }
    return ports;
}

std::vector<Port_Description> Describe_Ports()
{
    return Describe_Ports(std::getenv("P8R5262_PORT_DIR"), "/sys", "/dev");
}

bool Is_Slot(const std::string& name)
{
    return !name.empty() && name.front() == '/';
}

std::string Resolve_Slot(const std::string& slot)
{
    if (!Is_Slot(slot))
        return std::string();
    // Only a terminal is ever opened through a slot: a path given by hand that leads to a
    // file or anything else is no port.
    const fs::path device = Canonical(slot);
    struct stat status = {};
    if (device.empty() || stat(device.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return std::string();
    return device.string();
}

std::string Port_Device(const std::string& name)
{
    const std::string path = Port_Path(name);
    return path.empty() ? std::string() : Canonical(path).string();
}
