#pragma once
// Which of the fifty port names can be opened right now, for the window's port list (the
// command-line tool's `ports` goes up to the highest number: port_slots.h, Available_Ports).
// The test is the one Open makes, so a port that is listed opens and a port held elsewhere is
// left out.

#include <string>
#include <vector>

// Opens a serial device for reading and writing (non-blocking, not as controlling terminal)
// and makes sure no one else holds it: an exclusive flock on the open file, and the terminal's
// exclusive mode not already set by another program. (Exclusive mode alone keeps out only
// unprivileged programs; flock keeps out everyone who asks for it.) Returns the descriptor, or
// -1 when the device is missing, held, or not a terminal. Nothing is changed on the device.
// POSIX only.
int Open_Exclusive(const std::string& path);

// "COM0" to "COM49", in that order, that exist and are held by no one (this program included):
// each is opened as above and closed at once, with no settings applied and nothing read.
std::vector<std::string> Probe_Ports(const char* port_dir);

// The same with the port directory taken from P8R5262_PORT_DIR.
std::vector<std::string> Probe_Ports();

// The device a name was resolved to (Port_Device, port/port_slots.h) exists now, whoever
// holds it: a module's own USB port goes away when the module is unplugged, an adapter's
// stays. Nothing is resolved again, so it is cheap enough to be asked every 100 ms. False for
// an empty device.
bool Device_Present(const std::string& device);
