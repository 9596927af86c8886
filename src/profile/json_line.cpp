/*
 * Builds the one-line form by recursion: items are joined with ", " and keys with ": ", while
 * scalars and keys go through the library's compact dump, which replaces invalid UTF-8.
 */
#include "profile/json_line.h"

namespace
{
std::string Dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
} // namespace

std::string Json_Line(const Json& value)
{
    if (!value.is_object() && !value.is_array())
        return Dump(value);
    std::string text(1, value.is_object() ? '{' : '[');
    bool first = true;
    for (auto item = value.begin(); item != value.end(); ++item)
    {
        if (!first)
            text += ", ";
        first = false;
        if (value.is_object())
            text += Dump(Json(item.key())) + ": ";
        text += Json_Line(item.value());
    }
    return text + (value.is_object() ? '}' : ']');
}
