#pragma once
// Port names are "COM" and a number everywhere in the program; this is the one place that
// turns such a name into a device path. Anything that is not exactly such a name, or a slot
// that leads to a terminal (the command-line tool's stations), maps to nothing, so a typed-in
// name never reaches the file system.

#include <string>

#include "protocol/results.h"

// The highest port number this system opens: 49 on POSIX (the fifty names that map to
// devices), 255 on Windows (every number Windows gives a port; its port list still shows COM0
// to COM49, but a bench that has seen many devices hands out higher numbers).
int Highest_Port_Number();

// The n of "COMn": "COM" followed by decimal digits, no sign, blank or leading zero, value
// 0..Highest_Port_Number(). -1 for anything else.
int Port_Number(const std::string& name);

// The device behind a port name or a slot (port/port_slots.h: resolved afresh at every call),
// or empty when the name is neither, or the slot is empty.
// POSIX (port_path_posix.cpp): with a port directory (not null, not empty) COMn is
// <port_dir>/COMn; otherwise COM0-15 are /dev/ttyACM0-15 (USB virtual ports), COM16-31
// /dev/ttyUSB0-15 (USB-serial adapters) and COM32-49 /dev/ttyS0-17 (built-in UARTs).
// Windows (port_path_win32.cpp): COMn is the Windows port itself, opened through the "\\.\"
// device prefix; the port directory has no meaning there.
std::string Port_Path(const std::string& name, const char* port_dir);

// The same with the port directory taken from P8R5262_PORT_DIR.
std::string Port_Path(const std::string& name);

// The check every port name passes before anything opens it: Result::Port_Empty for an empty
// name, Result::Port_Number for one that does not begin with "COM" (nor, where slots are
// taken, is a slot: port/port_slots.h), Result::None when it may be tried. A name beginning
// with "COM" that names no port passes here and fails at the open, as the window has always
// had it.
enum class Slots
{
    Refused,
    Taken,
};
Result Check_Port_Name(const std::string& name, Slots slots);
