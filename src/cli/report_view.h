#pragma once
// What records say (stations/report), as the command-line tool's `report` prints it: a table
// with a line per slot and the total, the failures by message (in all and per slot), the
// socket alarms, the audit lines' events and operators; or the same as one JSON object.

#include <string>

#include "profile/json_line.h"
#include "protocol/texts.h"
#include "stations/report.h"

// The table and its sections, every line ended.
std::string Report_Text(const Record_Report& report, Language_Id language);

// The members of the JSON object: slots, total, failures, alarms, unreadable, events, operators.
Json Report_Json(const Record_Report& report, Language_Id language);

// "FILE:LINE: why", for standard error.
std::string Unreadable_Text(const Unreadable_Line& line, Language_Id language);
