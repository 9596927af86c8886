#include "port/port_slots.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The four hex digits after `key` ("VID_" or "PID_", also "VID+" in some drivers' ids).
std::string Id_After(const std::string& upper_id, const std::string& key)
{
    const size_t at = upper_id.find(key);
    if (at == std::string::npos || at + key.size() + 4 > upper_id.size())
        return std::string();
    const std::string digits = upper_id.substr(at + key.size(), 4);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return std::string();
    return Lower(digits);
}
} // namespace

std::string Socket_Port(const Port_Description& port)
{
    return port.slots.empty() ? port.name : port.slots.front();
}

Port_Description Describe_Record(const Setupapi_Record& record)
{
    Port_Description description;
    description.name = record.port_name;
    description.device = "\\\\.\\" + record.port_name;
    description.slots = record.location_paths;
    std::string id = record.hardware_id;
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    description.vendor_id = Id_After(id, "VID_");
    description.product_id = Id_After(id, "PID_");
    description.product = record.product;
    // "USB\VID_0403&PID_6001\A50285BI": a device with a serial number is known by it; one
    // without gets a part the system makes up from where it sits ("5&2A3B&0&2").
    const size_t last = record.instance_id.rfind('\\');
    if (last != std::string::npos && last + 1 < record.instance_id.size())
    {
        const std::string part = record.instance_id.substr(last + 1);
        if (part.find('&') == std::string::npos)
            description.serial = part;
    }
    return description;
}

std::string Resolve_Location(const std::vector<Setupapi_Record>& records, const std::string& location)
{
    const std::string wanted = Lower(location);
    std::string found;
    for (const Setupapi_Record& record : records)
    {
        const bool here = std::any_of(record.location_paths.begin(), record.location_paths.end(),
                                      [&](const std::string& path) { return Lower(path) == wanted; });
        if (!here)
            continue;
        // Two ports claiming one socket: neither is taken for it.
        if (!found.empty() && found != record.port_name)
            return std::string();
        found = record.port_name;
    }
    return found;
}
