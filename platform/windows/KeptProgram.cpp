/*
 * Finds where a kept program is installed and which file of the running program to keep, and
 * removes a kept program's file. removeAfterExit deletes a file at once unless it is the running
 * program or lies in its folder. Otherwise it writes a batch file to the temp folder and starts it
 * in a hidden console. The script deletes the file once this process has let go of it, then the
 * emptied folders, then itself.
 */
#include "platform/KeptProgram.h"

#include "platform/windows/KnownFolder.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <string>

// For all users this is the machine's Program Files; for one user it is the Programs folder in the
// local application data.
juce::File KeptProgram::baseFolder (bool allUsers)
{
    return allUsers ? KnownFolder::get (KnownFolder::Which::programFiles)
                    : KnownFolder::get (KnownFolder::Which::localAppData).getChildFile ("Programs");
}

juce::File KeptProgram::ownFile()
{
    // 32768 characters hold the longest path Windows takes. GetModuleFileNameW returns the count
    // without the terminating null, or 0 on failure, so the resize leaves either the name or an
    // empty path.
    std::wstring path (32768, L'\0');
    const auto length = ::GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size());
    path.resize (length);
    return juce::File (juce::String (path.c_str()));
}

juce::File KeptProgram::programToKeep()
{
    const auto own = ownFile();

    // A .com with an .exe of the same name beside it keeps the .exe; otherwise the running file
    // itself is kept.
    if (const auto window = own.withFileExtension ("exe"); own.hasFileExtension ("com") && window.existsAsFile())
        return window;

    return own;
}

juce::Result KeptProgram::removeAfterExit (const juce::File& file)
{
    const auto path = file.getFullPathName();

    const auto running = ownFile();

    // Not running, it goes now.
    if (file != running && file.getParentDirectory() != running.getParentDirectory())
    {
        if (::DeleteFileW (WidePath::forSystem (file).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND)
        {
            ::RemoveDirectoryW (WidePath::forSystem (file.getParentDirectory()).c_str());
            return juce::Result::ok();
        }

        return juce::Result::fail ("Couldn't remove " + path);
    }

    // Windows keeps a running program's file; a batch file removes it once this process has ended, as installers
    // do: it tries every second for a minute, removes the folders when they are empty, and then itself.
    const auto folder = file.getParentDirectory();
    wchar_t temp[MAX_PATH + 1] = {};

    if (::GetTempPathW (MAX_PATH + 1, temp) == 0)
        return juce::Result::fail ("Couldn't start the removal of " + path);

    // The process id in the name keeps two removals that run at once from writing the same script.
    const auto script = juce::File (juce::String (temp))
                            .getChildFile ("korvid-remove-" + juce::String ((int) ::GetCurrentProcessId()) + ".cmd");
    const auto quoted = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };
    // In a batch file %% is one %. A ping with two echoes waits about a second between tries. %~f0
    // is the script's own full path, deleted last.
    const auto text = "@echo off\r\n"
                      "for /l %%i in (1,1,60) do (\r\n"
                      "  del /f /q "
                      + quoted (file) + " >nul 2>&1\r\n  if not exist " + quoted (file)
                      + " goto gone\r\n"
                        "  ping -n 2 127.0.0.1 >nul\r\n"
                        ")\r\n"
                        ":gone\r\n"
                        "rd "
                      + quoted (folder) + " >nul 2>&1\r\nrd " + quoted (folder.getParentDirectory())
                      + " >nul 2>&1\r\ndel \"%~f0\"\r\n";

    // The console's code page reads the script: UTF-8 names need it set first.
    if (! script.replaceWithText ("@chcp 65001 >nul\r\n" + text, false, false, "\r\n"))
        return juce::Result::fail ("Couldn't start the removal of " + path);

    std::wstring line = (L"cmd.exe /d /q /c \"" + std::wstring (script.getFullPathName().toWideCharPointer()) + L"\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process{};

    // line.data() is passed because CreateProcessW may write to its command line. The handles are
    // closed at once and nothing waits for the script.
    if (! ::CreateProcessW (nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                            &process))
        return juce::Result::fail ("Couldn't start the removal of " + path);

    ::CloseHandle (process.hThread);
    ::CloseHandle (process.hProcess);
    return juce::Result::ok();
}
