#include "platform/Process.h"

#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <cstdlib>

int Process::id() noexcept { return (int) ::GetCurrentProcessId(); }

bool Process::isGone (int pid) noexcept
{
    const auto process = ::OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, (DWORD) pid);

    // No process has that id; one we may not open (another user's, a protected one) is still there.
    if (process == nullptr)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;

    // A process that has ended is gone, even while a handle keeps its id from being reused. Its exit code alone
    // cannot tell: a process may end with the code that means "still running" (259).
    DWORD code = 0;
    const bool ended = (::GetExitCodeProcess (process, &code) && code != STILL_ACTIVE)
                       || ::WaitForSingleObject (process, 0) == WAIT_OBJECT_0;
    ::CloseHandle (process);
    return ended;
}

bool Process::errorGoesToTerminal() noexcept
{
    DWORD mode = 0;
    return ::GetConsoleMode (::GetStdHandle (STD_ERROR_HANDLE), &mode) != 0;
}

void Process::setEnvironmentDefault (const char* name, const char* value)
{
    const auto wideName = WidePath::fromUtf8 (name);

    // A variable that is set but empty counts as set; only "not found" lets the default in.
    ::SetLastError (ERROR_SUCCESS);

    if (::GetEnvironmentVariableW (wideName.c_str(), nullptr, 0) != 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND)
        return;

    // Through the C library, which sets the process's environment too: getenv() and children see it alike.
    ::_wputenv_s (wideName.c_str(), WidePath::fromUtf8 (value).c_str());
}
