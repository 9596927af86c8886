/*
 * Fills each calendar struct through the C runtime's gmtime_s and localtime_s, which write into
 * the caller's fields.
 */
#include "platform/calendar.h"

std::tm Utc_Time(std::time_t moment)
{
    std::tm fields{};
    gmtime_s(&fields, &moment);
    return fields;
}

std::tm Local_Time(std::time_t moment)
{
    std::tm fields{};
    localtime_s(&fields, &moment);
    return fields;
}
