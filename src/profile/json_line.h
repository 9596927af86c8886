#pragma once
// The JSON of profiles and of the command-line tool: nlohmann's ordered objects, written on one line with a space
// after every colon and comma ({"command": "input", "result": 4}), the form the tool has always
// printed and saved. Text that is not valid UTF-8 (a port name typed in another encoding, say)
// is written with U+FFFD in place of each bad byte, so every line is valid JSON.

#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

std::string Json_Line(const Json& value);
