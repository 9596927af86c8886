#pragma once
// The few facts the program asks of the operating system at start-up. Kept here so that no
// window code includes a system header. One implementation per system: platform_posix.cpp
// and platform_win32.cpp.

// True only when the process has administrator rights (POSIX: effective user id 0; Windows:
// the process token is an enabled member of the built-in Administrators group).
bool Run_As_Admin();

// Chinese texts are for a locale of the People's Republic of China: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty names it ("zh_CN", with any encoding
// suffix or modifier). Null stands for an unset variable.
bool Locale_Selects_Chinese(const char* lc_all, const char* lc_messages, const char* lang);

// Whether the system's default locale selects Chinese texts. POSIX: the test above on this
// process's environment. Windows: the system default locale is 0x0804, Chinese as used in the
// People's Republic of China.
bool System_Locale_Is_Chinese();
