#pragma once

/** Windows' error codes told as the errno values the engine reads, so that the engine sees one kind of error on
    every platform. */
class SystemError final
{
public:
    /** The errno value that stands for a Windows error code; EIO for one without a near equivalent. */
    static int toErrno (unsigned long error) noexcept;

    /** Sets errno from the calling thread's last Windows error; returns the errno value. */
    static int fromLast() noexcept;

    SystemError() = delete;
};
