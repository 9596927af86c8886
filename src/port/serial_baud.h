#pragma once
// Line speed by number rather than by the fixed B-constants, so that 1500 baud (the module's
// TTL rate, which has no B-constant) is set like any other. Implemented with the kernel's
// termios2 interface in its own file: <asm/termbits.h> cannot share a file with <termios.h>.

// Sets both directions of an open terminal to baud. The other settings are kept.
bool Set_Line_Speed(int fd, unsigned baud);

// Reads back the speeds the kernel holds for fd. On a pseudo-terminal master these are the
// slave's, which is how the tests see what Open set.
bool Get_Line_Speed(int fd, unsigned& input_baud, unsigned& output_baud);
