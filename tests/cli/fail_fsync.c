/* Preloaded into p8r5262-cli by a test: the disk takes every write but confirms none, as a
   failing disk or a lost network share does. */
#include <errno.h>

int fsync(int fd)
{
    (void)fd;
    errno = EIO;
    return -1;
}

int fdatasync(int fd)
{
    (void)fd;
    errno = EIO;
    return -1;
}
