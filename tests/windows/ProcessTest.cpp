/*
 * Tests two Process helpers against Windows itself. The first test starts suspended copies of this
 * test program, ends each with a chosen exit code and checks that isGone turns true only once the
 * process has ended, while the test still holds the handle that keeps its id from being reused.
 * The second sets, empties or removes an environment variable, applies a UTF-8 default and reads
 * the UTF-16 value back.
 */
#include "platform/Process.h"
#include "platform/windows/Win32.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{
/** This test program started again, held before its first instruction: a process that is there but never runs. */
PROCESS_INFORMATION startHeld()
{
    std::wstring program (32768, L'\0');
    // GetModuleFileNameW returns the number of characters copied without the terminator, so
    // resizing cuts off the unused zeros.
    program.resize (::GetModuleFileNameW (nullptr, program.data(), (DWORD) program.size()));
    // Should the child ever run, it only lists the tests and exits.
    auto command = L"\"" + program + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION started{};
    EXPECT_TRUE (::CreateProcessW (program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                   nullptr, &startup, &started))
        << ::GetLastError();
    return started;
}
} // namespace

TEST (ProcessTest, AProcessIsGoneOnceItHasEnded)
{
    EXPECT_FALSE (Process::isGone (Process::id()));
    EXPECT_EQ (Process::id(), (int) ::GetCurrentProcessId());

    // Ended with any code, the one that means "still running" (259) included; our handle keeps its id reserved.
    for (const DWORD code : { 0ul, 1ul, (DWORD) STILL_ACTIVE })
    {
        const auto child = startHeld();
        ASSERT_NE (child.hProcess, nullptr);
        EXPECT_FALSE (Process::isGone ((int) child.dwProcessId)) << code;

        ASSERT_TRUE (::TerminateProcess (child.hProcess, code));
        // TerminateProcess does not wait for the process to end, so the test waits up to 10 s
        // before asking isGone.
        ASSERT_EQ (::WaitForSingleObject (child.hProcess, 10000), WAIT_OBJECT_0);
        EXPECT_TRUE (Process::isGone ((int) child.dwProcessId)) << code;

        ::CloseHandle (child.hThread);
        ::CloseHandle (child.hProcess);
    }
}

TEST (ProcessTest, AnEnvironmentDefaultNeverOverridesAValue)
{
    struct Case
    {
        const wchar_t* before;
        const char* expected;
    };

    // UTF-8 in, as the engine passes text; the environment holds UTF-16.
    const Case cases[] = {
        { nullptr, "d\xc3\xa9"
                   "faut" },
        { L"set", "set" },
        { L"", "" },
    };

    for (const auto& c : cases)
    {
        const auto name = L"KORVID_TEST_DEFAULT";
        // A null value removes the variable, and removing one that is already absent may fail, so
        // failure is accepted only in that case.
        ASSERT_TRUE (::SetEnvironmentVariableW (name, c.before) || c.before == nullptr);

        Process::setEnvironmentDefault ("KORVID_TEST_DEFAULT", "d\xc3\xa9"
                                                               "faut");

        wchar_t value[64] = {};
        const auto length = ::GetEnvironmentVariableW (name, value, 64);
        EXPECT_EQ (juce::String (value, (size_t) length), juce::String (juce::CharPointer_UTF8 (c.expected)))
            << (c.before != nullptr ? "set before" : "unset before");
    }

    ::SetEnvironmentVariableW (L"KORVID_TEST_DEFAULT", nullptr);
}
