#include "cli/outcome.h"

#include "protocol/results.h"

std::string Message_Of(int32_t code, bool chinese)
{
    return Result_Text(code, Language_For_Locale(chinese));
}
