#pragma once
// The calendar time of a moment, in UTC and in the local time zone, safe on any thread: the C
// library's gmtime and localtime hand out one buffer shared by both and by every thread, so a
// station stamping its record while another stamps its log could get the other's fields. One
// implementation per system: calendar_posix.cpp, calendar_win32.cpp.

#include <ctime>

std::tm Utc_Time(std::time_t moment);
std::tm Local_Time(std::time_t moment);
