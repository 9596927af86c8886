#pragma once
// The profile as a JSON object, for the command-line tool's JSON output and its record lines.

#include "profile/json_line.h"
#include "profile/profile.h"

// The object of the file, its keys in the order Config_Keys gives.
Json Config_Json(const Profile& config);

// Parse_Config_Json's rules on an object already parsed (a configuration inside another file):
// exactly the keys above, numbers whole and mode a text; *config is changed only when it
// holds. A key given twice is the parser's to tell: the object keeps only one.
bool Parse_Config_Object(const Json& object, Profile* config, std::string* error, Language_Id language);
