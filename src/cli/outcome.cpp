#include "cli/outcome.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/engine_texts.h"

int Exit_Of(int32_t code)
{
    if (Is_Success_Result(code))
        return Exit_Success;
    // A status (or any other positive code) as the last word: the operation ended without
    // its result.
    if (code > 0)
        return Exit_Internal;
    switch (code)
    {
    case -2:
    case -3:
    case -200: return Exit_Port;
    case -204: return Exit_No_Answer;
    case -201:
    case -202:
    case -203: return Exit_Refused;
    default: return Exit_Usage; // the configuration checks
    }
}

std::string Message_Of(int32_t code, bool chinese)
{
    const Text_Pair* text = Result_Message(code);
    return text ? text->In(chinese) : std::to_string(code);
}

Json Outcome_Json(const Outcome_Members& members)
{
    Json object{{"command", members.command}, {"port", members.port}};
    const auto add = [&object](const Json& more) {
        for (const auto& [key, value] : more.items())
            object[key] = value;
    };
    add(members.module);
    if (members.result)
        object["result"] = *members.result;
    object["message"] = members.message;
    object["exit_status"] = members.exit_status;
    add(members.extra);
    return object;
}

double Tenths(double seconds)
{
    return std::round(seconds * 10) / 10;
}
