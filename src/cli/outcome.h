#pragma once
// One outcome object of the command-line tool, as single commands and the production stations
// print it; what a result code means (its text, its exit status) is protocol/results'.

#include <cstdint>
#include <optional>
#include <string>

#include "profile/json_line.h"
#include "protocol/results.h"

// What one outcome object holds.
struct Outcome_Members
{
    std::string command;
    std::string port;
    Json module = Json::object();   // a station's module: the device its slot led to, its count
    // None when the operation ended without one (stopped, failed inside): the object then
    // carries Result::None (0, no code of the table), as module lines and records always have,
    // so that every outcome object has its `result`.
    std::optional<int32_t> result;
    std::string message;
    int exit_status = 0;
    Json extra = Json::object();    // what the command found or took
};

// An outcome as the one JSON object the tool prints for it, its members in the order scripts
// have always read: command, port, the module's members, result (0 for none), message,
// exit_status, then the extra ones. An extra member that is there already keeps its place with the new value.
Json Outcome_Json(const Outcome_Members& members);

