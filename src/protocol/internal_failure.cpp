#include "protocol/internal_failure.h"

#include <stdexcept>

namespace p8
{
namespace
{
// __DATE__ pads a one-digit day with a blank ("Dec  2 2026"); keep one blank between fields.
std::string Build_Date()
{
    std::string date = __DATE__;
    if (date.size() > 4 && date[4] == ' ')
        date.erase(4, 1);
    return date;
}
} // namespace

std::string Internal_Failure_Text(const char* method, int line, const char* cause)
{
    std::string text = method ? method : "?";
    text += ": Internal failure: ";
    text += Build_Date();
    text += ", ";
    text += std::to_string(line);
    text += ":\n";
    text += cause ? cause : "";
    return text;
}

void Throw_Internal_Failure(const char* method, int line, const std::exception& cause)
{
    throw std::runtime_error(Internal_Failure_Text(method, line, cause.what()));
}
} // namespace p8
