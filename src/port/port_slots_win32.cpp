#include "port/port_slots.h"

#include <algorithm>
#include <cctype>

#include <windows.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include "platform/text_win32.h"
#include "port/port_path.h"

#ifndef CM_DRP_LOCATION_PATHS
#define CM_DRP_LOCATION_PATHS 0x00000024
#endif

namespace
{
// The strings of a REG_MULTI_SZ (or the one of a REG_SZ) held in `buffer`.
std::vector<std::string> Strings(const std::vector<wchar_t>& buffer)
{
    std::vector<std::string> strings;
    size_t at = 0;
    while (at < buffer.size() && buffer[at] != L'\0')
    {
        size_t end = at;
        while (end < buffer.size() && buffer[end] != L'\0')
            ++end;
        strings.push_back(end > at ? Utf8(&buffer[at], static_cast<int>(end - at)) : std::string());
        at = end + 1;
    }
    return strings;
}

std::vector<std::string> Device_Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                                           size, nullptr))
        return {};
    return Strings(buffer);
}

std::vector<std::string> Node_Property(DEVINST node, ULONG property)
{
    ULONG size = 0;
    if (CM_Get_DevNode_Registry_PropertyW(node, property, nullptr, nullptr, &size, 0) != CR_BUFFER_SMALL || size == 0)
        return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (CM_Get_DevNode_Registry_PropertyW(node, property, nullptr, buffer.data(), &size, 0) != CR_SUCCESS)
        return {};
    return Strings(buffer);
}

std::string Node_Id(DEVINST node)
{
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
        return std::string();
    return Utf8(id);
}

// The USB device a port belongs to: the port itself (an adapter's single function), or the
// node above it (one interface of a module's composite device, a vendor driver's port).
DEVINST Usb_Device(DEVINST node)
{
    for (int depth = 0; depth < 4; ++depth)
    {
        std::string id = Node_Id(node);
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (id.compare(0, 4, "USB\\") == 0 && id.find("&MI_") == std::string::npos)
            return node;
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
            break;
        node = parent;
    }
    return 0;
}

std::string Port_Name(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return std::string();
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const bool read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_SZ;
    RegCloseKey(key);
    return read ? Utf8(name) : std::string();
}

// Every present port the system knows of, as SetupAPI tells it.
std::vector<Setupapi_Record> Records()
{
    std::vector<Setupapi_Record> records;
    const HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return records;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index)
    {
        Setupapi_Record record;
        record.port_name = Port_Name(set, device);
        if (Port_Number(record.port_name) < 0)
            continue; // a printer port, or a port of no name we use
        const std::vector<std::string> hardware = Device_Property(set, device, SPDRP_HARDWAREID);
        record.hardware_id = hardware.empty() ? std::string() : hardware.front();
        const std::vector<std::string> description = Device_Property(set, device, SPDRP_DEVICEDESC);
        record.product = description.empty() ? std::string() : description.front();
        if (const DEVINST usb = Usb_Device(device.DevInst))
        {
            record.instance_id = Node_Id(usb);
            record.location_paths = Node_Property(usb, CM_DRP_LOCATION_PATHS);
        }
        records.push_back(record);
    }
    SetupDiDestroyDeviceInfoList(set);
    return records;
}

// Whether the port opens now: share mode 0, as Serial_Port::Open asks, so a port another
// program holds is left out. Opened and closed at once, nothing set, nothing read.
bool Opens(const std::string& name)
{
    const HANDLE device = CreateFileW(Wide(Port_Path(name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(device);
    return true;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

std::vector<Port_Description> Available_Ports()
{
    // Every number is tried: SetupAPI lists a port of the ports class only, not a virtual one
    // nor, under Wine, any port at all (there they are links in the prefix's dosdevices). A
    // number that names no port fails at once.
    const std::vector<Setupapi_Record> records = Records();
    std::vector<Port_Description> ports;
    for (int number = 0; number <= Highest_Port_Number(); ++number)
    {
        const std::string name = "COM" + std::to_string(number);
        if (!Opens(name))
            continue;
        const auto known = std::find_if(records.begin(), records.end(),
                                        [&](const Setupapi_Record& record) { return record.port_name == name; });
        if (known != records.end())
            ports.push_back(Describe_Record(*known));
        else
        {
            Port_Description port;
            port.name = name;
            port.device = Port_Path(name);
            ports.push_back(port);
        }
    }
    return ports;
}

Port_Description Describe_Device(const std::string& device)
{
    const std::vector<Setupapi_Record> records = Records();
    const auto known = std::find_if(records.begin(), records.end(),
                                    [&](const Setupapi_Record& record) { return record.port_name == device; });
    if (known != records.end())
        return Describe_Record(*known);
    Port_Description port;
    port.name = device;
    port.device = Port_Path(device);
    return port;
}

bool Is_Slot(const std::string& name)
{
    // "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)", "ACPI(_SB_)#ACPI(PCI0)#...": never a port name,
    // never a file name.
    return Port_Number(name) < 0 && name.find('(') != std::string::npos && name.find(')') != std::string::npos &&
           name.find('\\') == std::string::npos && name.find('/') == std::string::npos;
}

std::string Resolve_Slot(const std::string& slot)
{
    return Is_Slot(slot) ? Resolve_Location(Records(), slot) : std::string();
}

std::string Slot_Non_Terminal(const std::string& /*slot*/)
{
    return std::string();
}

std::string Port_Device(const std::string& name)
{
    return Port_Devices({name}).front();
}

std::vector<std::string> Port_Devices(const std::vector<std::string>& names)
{
    // One look at SetupAPI for every slot among them, none when there is no slot.
    std::vector<Setupapi_Record> records;
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) { return Is_Slot(name); }))
        records = Records();
    std::vector<std::string> devices;
    for (const std::string& name : names)
        devices.push_back(Is_Slot(name) ? Resolve_Location(records, name)
                          : Port_Number(name) >= 0 ? name
                                                   : std::string());
    return devices;
}

std::string Port_Identity(const std::string& name)
{
    if (const std::string device = Port_Device(name); !device.empty())
        return device;
    // Location paths are compared without regard to case, as SetupAPI's are.
    return Is_Slot(name) ? Upper(name) : std::string();
}

std::string Claim_Spelling(const std::string& name)
{
    // A port name stays what it is; a location is one place however its letters are cased.
    if (Port_Number(name) >= 0)
        return name;
    return Is_Slot(name) ? Upper(name) : std::string();
}
