#pragma once
// What a record says was last in each socket: a run that starts finds there, now and then, the
// module its last run finished and the operator has not taken away yet (a Stop, then a Start).
// That module is not written and counted again: its station waits until it is taken away.

#include <map>
#include <string>
#include <vector>

#include "stations/station_job.h"

// The last module a record has of one station.
struct Previous_Module
{
    Unit_Identity unit;
    bool ok = false;
    std::string message;
};

// The key a record's module line has for its station: its slot's short name, else its port.
std::string Record_Station_Key(const Station_Port& port);

// The last module line of each of `ports` in the record at `path` (a UTF-8 name), by
// Record_Station_Key, for those whose module ended (ok or failed: a module the user stopped
// is not finished, and is written again). Read from the end, at most
// PREVIOUS_MODULES_MOST_BYTES of it: a station not found there has none. A record that
// cannot be read has none.
std::map<std::string, Previous_Module> Previous_Modules(const std::string& path, const std::vector<Station_Port>& ports);

// How far back a record is looked through: thousands of modules' lines.
constexpr size_t PREVIOUS_MODULES_MOST_BYTES = 4 * 1024 * 1024;

// Whether two units are one: both known by a USB serial number, the same, with the same ids.
// A unit without a serial number is never taken for another.
bool Same_Unit(const Unit_Identity& a, const Unit_Identity& b);
