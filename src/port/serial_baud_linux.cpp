/*
 * Sets and reads any whole-number serial line speed through the termios2 ioctls, not only the
 * fixed termios speed codes.
 */
#include "port/serial_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool Set_Line_Speed(int fd, unsigned baud)
{
    struct termios2 settings;
    if (baud == 0 || ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    // Output and input code fields both become BOTHER, so the kernel uses the raw speeds set
    // below.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &settings) == 0;
}

bool Get_Line_Speed(int fd, unsigned& input_baud, unsigned& output_baud)
{
    struct termios2 settings;
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    input_baud = settings.c_ispeed;
    output_baud = settings.c_ospeed;
    return true;
}
