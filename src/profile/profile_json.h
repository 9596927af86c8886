#pragma once
// The profile as a JSON object, for the command-line tool's JSON output and its record lines.

#include "profile/json_line.h"
#include "profile/profile.h"

// The object of the file, its keys in the order Config_Keys gives.
Json Config_Json(const Profile& config);
