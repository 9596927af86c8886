/*
 * Builds the one JSON object printed for an outcome: command and port, then the module's members,
 * result, message, exit_status, and finally the extra members.
 */
#include "cli/outcome.h"

#include "protocol/results.h"

Json Outcome_Json(const Outcome_Members& members)
{
    Json object{{"command", members.command}, {"port", members.port}};
    // Copies every member of `more` into the object; a key already present is overwritten.
    const auto add = [&object](const Json& more) {
        for (const auto& [key, value] : more.items())
            object[key] = value;
    };
    add(members.module);
    object["result"] = members.result.value_or(Code(Result::None));
    object["message"] = members.message;
    object["exit_status"] = members.exit_status;
    add(members.extra);
    return object;
}
