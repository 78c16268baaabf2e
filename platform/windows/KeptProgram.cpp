#include "platform/KeptProgram.h"

#include "platform/windows/KnownFolder.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <string>

juce::File KeptProgram::baseFolder (bool allUsers)
{
    return allUsers ? KnownFolder::get (KnownFolder::Which::programFiles)
                    : KnownFolder::get (KnownFolder::Which::localAppData).getChildFile ("Programs");
}

juce::File KeptProgram::ownFile()
{
    std::wstring path (32768, L'\0');
    const auto length = ::GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size());
    path.resize (length);
    return juce::File (juce::String (path.c_str()));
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

    // Windows keeps a running program's file; the shell removes it once this process has ended, as installers
    // do: the command tries again every second, for a minute, and then removes the folder if it is empty.
    const auto folder = file.getParentDirectory().getFullPathName();
    const auto parent = file.getParentDirectory().getParentDirectory().getFullPathName();
    const auto command = "cmd.exe /d /q /c \"for /l %i in (1,1,60) do @(del /f /q \"" + path
                         + "\" >nul 2>&1 & if not exist \"" + path + "\" (rd \"" + folder + "\" >nul 2>&1 & rd \""
                         + parent + "\" >nul 2>&1 & exit /b 0) & ping -n 2 127.0.0.1 >nul)\"";
    std::wstring line (command.toWideCharPointer());
    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process{};

    if (! ::CreateProcessW (nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                            &process))
        return juce::Result::fail ("Couldn't start the removal of " + path);

    ::CloseHandle (process.hThread);
    ::CloseHandle (process.hProcess);
    return juce::Result::ok();
}
