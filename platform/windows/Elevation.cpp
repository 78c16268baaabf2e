/*
 * Checks whether this process runs elevated, and reruns this program with the given arguments,
 * normally through the "runas" verb, then waits for it and returns its exit code. An environment
 * variable named by Elevation::testVariable plays the answer in tests. When it is set,
 * isElevated() reports false and "declined" is answered at once. Any other value starts the
 * program with the "open" verb, with the variable removed only while the child starts so it does
 * not inherit it.
 */
#include "platform/Elevation.h"

#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <shellapi.h>
#include <string>

namespace
{
std::wstring testAnswer()
{
    wchar_t value[32] = {};
    // A value of 32 characters or more makes the call return the size it needs (at least 32), so
    // it counts as unset.
    const auto length = ::GetEnvironmentVariableW (WidePath::fromUtf8 (Elevation::testVariable).c_str(), value, 32);
    return length > 0 && length < 32 ? std::wstring (value, length) : std::wstring();
}

/** One argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a quote doubled. */
std::wstring quoted (const std::wstring& arg)
{
    std::wstring text = L"\"";
    size_t backslashes = 0;

    for (const auto c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }

        // Only backslashes before a quote are doubled, plus one to escape it: a\"b becomes
        // "a\\\"b".
        text.append (c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }

    text.append (backslashes * 2, L'\\');
    return text + L"\"";
}

std::wstring ownPath()
{
    std::wstring path (32768, L'\0');
    const auto length = ::GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size());
    path.resize (length);
    return path;
}
} // namespace

bool Elevation::isElevated()
{
    if (! testAnswer().empty())
        return false;

    HANDLE token = nullptr;

    if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;

    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = ::GetTokenInformation (token, TokenElevation, &elevation, sizeof (elevation), &size)
                          && elevation.TokenIsElevated != 0;
    ::CloseHandle (token);
    return elevated;
}

bool Elevation::canAsk() noexcept { return true; }

Elevation::Answer Elevation::runElevated (const juce::StringArray& args, int& exitCode)
{
    const auto played = testAnswer();

    if (played == L"declined")
        return Answer::declined;

    std::wstring parameters;

    for (const auto& arg : args)
        parameters += (parameters.empty() ? L"" : L" ") + quoted (arg.toWideCharPointer());

    const auto self = ownPath();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof (info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // A test's "standard" process starts the program as it is (wine has no prompt), and without the variable: the
    // started one is the elevated one.
    info.lpVerb = played.empty() ? L"runas" : L"open";
    info.lpFile = self.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;

    if (! played.empty())
        ::SetEnvironmentVariableW (WidePath::fromUtf8 (testVariable).c_str(), nullptr);

    const auto started = ::ShellExecuteExW (&info);
    // Read before the variable is put back, since that call may change the last error.
    const auto error = ::GetLastError();

    if (! played.empty())
        ::SetEnvironmentVariableW (WidePath::fromUtf8 (testVariable).c_str(), played.c_str());

    if (! started)
        return error == ERROR_CANCELLED ? Answer::declined : Answer::failed;

    if (info.hProcess == nullptr)
        return Answer::failed;

    ::WaitForSingleObject (info.hProcess, INFINITE);
    // Starts at 1, so a failed GetExitCodeProcess reports a failure rather than success.
    DWORD code = 1;
    ::GetExitCodeProcess (info.hProcess, &code);
    ::CloseHandle (info.hProcess);
    exitCode = (int) code;
    return Answer::ran;
}
