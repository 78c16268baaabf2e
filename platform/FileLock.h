#pragma once

/** Kernel locks on open files and folders (flock): held for the life of the descriptor, and let go by the kernel
    when the holder dies, however it dies. */
class FileLock final
{
public:
    /** Takes an exclusive lock on fd without waiting; false with errno set: EWOULDBLOCK when another holds it. */
    static bool tryExclusive (int fd);

    FileLock() = delete;
};
