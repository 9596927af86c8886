#pragma once
// The few facts the program asks of the operating system at start-up. Kept here so that no
// window code includes a system header.

// True only when the process has administrator rights (on POSIX: effective user id 0).
bool Run_As_Admin();

// Chinese texts are for a locale of the People's Republic of China: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty names it ("zh_CN", with any encoding
// suffix or modifier). Null stands for an unset variable.
bool Locale_Selects_Chinese(const char* lc_all, const char* lc_messages, const char* lang);

// The same test on this process's environment.
bool System_Locale_Is_Chinese();
