#include "sim/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool Read_Line_Speed(int fd, Line_Speed* speed)
{
    // On the master of a pseudo-terminal the termios requests act on the slave, so this
    // reads what the program on the slave side set.
    struct termios2 settings
    {
    };
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    speed->input = settings.c_ispeed;
    speed->output = settings.c_ospeed;
    return true;
}

bool Write_Line_Speed(int fd, uint32_t rate)
{
    struct termios2 settings
    {
    };
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &settings) == 0;
}
