/*
 * Answers the start-up questions from the effective user id and the locale environment variables.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <unistd.h>

bool Run_As_Admin()
{
    return geteuid() == 0;
}

bool System_Locale_Is_Chinese()
{
    return Locale_Selects_Chinese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                  std::getenv("LANG"));
}
