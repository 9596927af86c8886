#pragma once
// Why a port did not open, in words a Linux user can act on. "Does not exist or is occupied"
// alone sends people the wrong way when the real cause is a missing group membership.

#include <string>

#include "protocol/texts.h"

// Examines the device behind `name` again (nothing is held afterwards) and returns one
// sentence: not a port name, no such device, permission denied (with the group that owns
// the device and whether this user is in it), held by another program, not a terminal, or
// the system's own words for anything else. `port_dir` as for Port_Path. In Chinese or in
// English, like every other text of the tool.
std::string Describe_Open_Failure(const std::string& name, const char* port_dir, Language_Id language);

// The same with the port directory taken from P8R5262_PORT_DIR, and first of all the production
// run of another process that holds the port (port/port_claims.h), named.
std::string Describe_Open_Failure(const std::string& name, Language_Id language);
