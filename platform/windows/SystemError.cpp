/*
 * Turns Windows' error codes into errno values: toErrno groups the codes by meaning, and fromLast
 * applies it to the thread's last error and stores the result in errno.
 */
#include "platform/windows/SystemError.h"

#include "platform/windows/Win32.h"

#include <cerrno>

int SystemError::toErrno (unsigned long error) noexcept
{
    // Several codes fold into one errno, so the reader cannot tell them apart. A missing drive, a
    // missing share and a bad name all read as ENOENT. A sharing violation and a delete already
    // pending both read as EBUSY.
    switch (error)
    {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_INVALID_ACCESS:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
        case ERROR_DELETE_PENDING:
            return EBUSY;
        case ERROR_LOCK_VIOLATION:
            return EWOULDBLOCK;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return ENOTSUP;
        case ERROR_CANT_RESOLVE_FILENAME:
        case ERROR_CANT_ACCESS_FILE:
            return ELOOP;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_TOO_MANY_LINKS:
            return EMLINK;
        // Any unlisted code reads as EIO, so it still fails as an error and never as 0.
        default:
            return EIO;
    }
}

int SystemError::fromLast() noexcept
{
    // errno is set before returning, so a caller that only returns false still leaves the reason
    // behind.
    errno = toErrno (::GetLastError());
    return errno;
}
