/*
 * Takes flock locks without waiting, for the FileLock declarations.
 */
#include "platform/FileLock.h"

#include <sys/file.h>

bool FileLock::tryExclusive (int fd) { return ::flock (fd, LOCK_EX | LOCK_NB) == 0; }
