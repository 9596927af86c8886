/*
 * Tests the first set, non-empty locale variable for zh_CN.
 */
#include "platform/platform.h"

#include <cstring>
#include <initializer_list>

bool Locale_Selects_Chinese(const char* lc_all, const char* lc_messages, const char* lang)
{
    const char* name = nullptr;
    for (const char* candidate : {lc_all, lc_messages, lang})
    {
        if (candidate && *candidate)
        {
            name = candidate;
            break;
        }
    }
    // A shorter name fails strncmp at its terminator, so name[5] is read only after five matching
    // characters.
    if (!name || std::strncmp(name, "zh_CN", 5) != 0)
        return false;
    // "zh_CN", "zh_CN.UTF-8", "zh_CN.GB18030", "zh_CN@..." but not "zh_CNX".
    return name[5] == '\0' || name[5] == '.' || name[5] == '@';
}
