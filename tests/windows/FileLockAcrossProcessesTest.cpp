#include "install/engine/InstallLock.h"
#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/windows/KnownFolder.h"
#include "platform/windows/Win32.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace
{
/** This test program started again as a lock helper (tests/windows/TestMain.cpp) on folder. */
PROCESS_INFORMATION startHelper (const wchar_t* how, const juce::File& folder)
{
    std::wstring program (32768, L'\0');
    program.resize (::GetModuleFileNameW (nullptr, program.data(), (DWORD) program.size()));
    auto command =
        L"\"" + program + L"\" --lock-helper " + how + L" \"" + folder.getFullPathName().toWideCharPointer() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION started{};
    EXPECT_TRUE (::CreateProcessW (program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &started))
        << ::GetLastError();
    return started;
}

/** The exit code of a helper that tries the lock once. */
DWORD tryInAnotherProcess (const juce::File& folder)
{
    const auto helper = startHelper (L"try", folder);
    DWORD code = 99;
    EXPECT_EQ (::WaitForSingleObject (helper.hProcess, 30000), WAIT_OBJECT_0);
    ::GetExitCodeProcess (helper.hProcess, &code);
    ::CloseHandle (helper.hThread);
    ::CloseHandle (helper.hProcess);
    return code;
}

/** Takes the folder's lock in this process; -1 when another holds it. */
int lockHere (const juce::File& folder)
{
    const auto fd = FileDescriptor::open (folder, FileDescriptor::folderOnly);

    if (fd >= 0 && ! FileLock::tryExclusive (fd))
    {
        FileDescriptor::close (fd);
        return -1;
    }

    return fd;
}
} // namespace

TEST (FileLockTest, AnotherProcessIsRefusedUntilTheHolderLetsGo)
{
    TempFolder tmp;

    // Exit codes of the helper: 0 got the lock, 1 another holds it.
    EXPECT_EQ (tryInAnotherProcess (tmp.get()), 0u);
    const auto held = lockHere (tmp.get());
    ASSERT_GE (held, 0);
    EXPECT_EQ (tryInAnotherProcess (tmp.get()), 1u);

    // Another folder is another lock.
    const auto other = tmp / "other";
    ASSERT_TRUE (other.createDirectory().wasOk());
    EXPECT_EQ (tryInAnotherProcess (other), 0u);

    FileDescriptor::close (held);
    EXPECT_EQ (tryInAnotherProcess (tmp.get()), 0u);
}

TEST (FileLockTest, AHolderThatIsKilledLetsGo)
{
    TempFolder tmp;
    const auto holder = startHelper (L"hold", tmp.get());
    ASSERT_NE (holder.hProcess, nullptr);

    // Until the helper has it, this process gets the lock itself and lets go again at once.
    bool refused = false;

    for (int attempt = 0; attempt < 300 && ! refused; ++attempt)
    {
        const auto fd = lockHere (tmp.get());
        refused = fd < 0;

        if (fd >= 0)
            FileDescriptor::close (fd);

        if (! refused)
            ::Sleep (20);
    }

    EXPECT_TRUE (refused) << "the helper never took the lock";

    ASSERT_TRUE (::TerminateProcess (holder.hProcess, 9));
    ASSERT_EQ (::WaitForSingleObject (holder.hProcess, 30000), WAIT_OBJECT_0);
    ::CloseHandle (holder.hThread);
    ::CloseHandle (holder.hProcess);

    // Windows lets go of a dead process's locks soon, not at once ("depending on available system resources").
    auto fd = lockHere (tmp.get());

    for (int attempt = 0; attempt < 250 && fd < 0; ++attempt)
    {
        ::Sleep (20);
        fd = lockHere (tmp.get());
    }

    EXPECT_GE (fd, 0) << "a killed holder's lock stayed";
    FileDescriptor::close (fd);
}

TEST (InstallLockTest, ALockThatCannotBeTakenIsNotCalledAnotherInstallation)
{
    // A folder's lock lives in a file named after the folder's volume and index under ProgramData; a folder planted
    // at that name makes the lock fail for a reason of its own, which must be said as it is.
    TempFolder tmp;
    const auto handle = ::CreateFileW (tmp.get().getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE (handle, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE (::GetFileInformationByHandle (handle, &info));
    ::CloseHandle (handle);

    // Taken once, so that the folder of lock files stands.
    {
        const InstallLock first (juce::StringArray (tmp.get().getFullPathName()));
        ASSERT_TRUE (first.isHeld());
    }

    char name[64];
    std::snprintf (name, sizeof (name), "%08lx-%08lx%08lx.lock", (unsigned long) info.dwVolumeSerialNumber,
                   (unsigned long) info.nFileIndexHigh, (unsigned long) info.nFileIndexLow);
    const auto lockFile = KnownFolder::get (KnownFolder::Which::programData)
                              .getChildFile (KORVID_COMPANY_NAME)
                              .getChildFile (KORVID_PRODUCT_NAME)
                              .getChildFile ("Locks")
                              .getChildFile (name);
    ASSERT_TRUE (lockFile.deleteFile());
    ASSERT_TRUE (lockFile.createDirectory());

    const InstallLock lock (juce::StringArray (tmp.get().getFullPathName()));
    EXPECT_FALSE (lock.isHeld());
    EXPECT_FALSE (lock.isHeldByAnother());
    EXPECT_TRUE (
        lock.whyNotHeld().startsWith ("Couldn't lock the folder:\n" + tmp.get().getFullPathName() + "\n\nReason:\n"))
        << lock.whyNotHeld();

    EXPECT_TRUE (lockFile.deleteRecursively());
}
