#pragma once
// The line speed a program set on a pseudo-terminal, read through the master side. Kept in
// its own unit because <asm/termbits.h>, which knows the free-rate termios (rates such as
// 1500 that have no B constant), cannot share a file with <termios.h>.

#include <cstdint>

struct Line_Speed
{
    uint32_t input = 0;
    uint32_t output = 0;
};

// False when the settings cannot be read (fd closed, not a terminal).
bool Read_Line_Speed(int fd, Line_Speed* speed);

// Sets any rate in both directions on a terminal, as a program on the slave side does for
// 1500 baud; the other settings are kept. For tests that play that program.
bool Write_Line_Speed(int fd, uint32_t rate);
