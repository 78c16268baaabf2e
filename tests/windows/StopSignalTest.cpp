#include "platform/StopSignal.h"
#include "platform/windows/ConsoleStop.h"
#include "platform/windows/Win32.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Two halves. Events sent for real: this test program started again with a console of its own (so that the event
// reaches the helper alone), which sends itself the event with GenerateConsoleCtrlEvent (tests/windows/TestMain.cpp).
// Wine 8 delivers Ctrl-C so, but refuses to send Ctrl-Break, and never sends closing the console, logging off or
// shutting down (closing wine's console window ends the process without asking its handlers). Those are given to the
// handler itself, on a thread of its own, as Windows calls it.

namespace
{
struct Ended
{
    DWORD code = 99;
    double seconds = 0;
};

/** This test program started again as a stop helper (tests/windows/TestMain.cpp) with a console of its own and no
    window; what it ended with, and after how long. */
Ended runHelper (const wchar_t* how)
{
    std::wstring program (32768, L'\0');
    program.resize (::GetModuleFileNameW (nullptr, program.data(), (DWORD) program.size()));
    auto command = L"\"" + program + L"\" --stop-helper " + how;
    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION started{};
    Ended ended;
    const auto start = std::chrono::steady_clock::now();

    if (! ::CreateProcessW (program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &started))
    {
        ADD_FAILURE() << "CreateProcessW: " << ::GetLastError();
        return ended;
    }

    if (::WaitForSingleObject (started.hProcess, 30000) != WAIT_OBJECT_0)
    {
        ADD_FAILURE() << "the helper did not end";
        ::TerminateProcess (started.hProcess, 99);
    }

    ended.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    ::GetExitCodeProcess (started.hProcess, &ended.code);
    ::CloseHandle (started.hThread);
    ::CloseHandle (started.hProcess);
    return ended;
}

/** The handler called as Windows calls it, on a thread of its own. */
std::future<bool> deliver (DWORD event)
{
    return std::async (std::launch::async, [event] { return ConsoleStop::handle (event); });
}

bool isWaiting (std::future<bool>& handler, int milliseconds)
{
    return handler.wait_for (std::chrono::milliseconds (milliseconds)) == std::future_status::timeout;
}
} // namespace

TEST (StopSignalTest, CtrlCInAScopeIsNotedAndTheProcessGoesOn)
{
    // 10 + 2: the helper noted SIGINT and went on to its own end.
    EXPECT_EQ (runHelper (L"inside").code, 12u);
}

TEST (StopSignalTest, CtrlCIsNotedWhileAnOuterScopeLives)
{
    // An inner Scope that ended leaves the handler to the outer one.
    EXPECT_EQ (runHelper (L"nested").code, 12u);
}

TEST (StopSignalTest, OutsideAScopeCtrlCEndsTheProcessAsBefore)
{
    const auto ended = runHelper (L"outside");

    // Not the helper's own end (50, after 10 s): the system's default handling ended it (on Windows with
    // STATUS_CONTROL_C_EXIT; wine 8 ends it with 0).
    EXPECT_NE (ended.code, 50u);
    EXPECT_NE (ended.code, 3u) << "the helper could not send Ctrl-C";
    EXPECT_LT (ended.seconds, 9.0);
}

TEST (StopSignalTest, CtrlBreakInAScopeIsNotedAsSigint)
{
    const auto ended = runHelper (L"break");

    if (ended.code == 3u)
        GTEST_SKIP() << "GenerateConsoleCtrlEvent refused Ctrl-Break (wine 8 does); only the handler's own test holds";

    EXPECT_EQ (ended.code, 12u);
}

TEST (StopSignalTest, EachEventIsNotedAsTheSignalItStandsFor)
{
    struct Case
    {
        DWORD event;
        int signal;
    };

    for (const auto& [event, signal] :
         { Case{ CTRL_C_EVENT, 2 }, Case{ CTRL_BREAK_EVENT, 2 }, Case{ CTRL_CLOSE_EVENT, 1 },
           Case{ CTRL_LOGOFF_EVENT, 15 }, Case{ CTRL_SHUTDOWN_EVENT, 15 } })
    {
        std::future<bool> handler;

        {
            const StopSignal::Scope scope;
            EXPECT_EQ (StopSignal::received(), 0) << event;
            handler = deliver (event);

            // Closing, logging off and shutting down wait for the Scope; Ctrl-C and Ctrl-Break return at once.
            for (int waited = 0; StopSignal::received() == 0 && waited < 5000; waited += 10)
                ::Sleep (10);

            EXPECT_EQ (StopSignal::received(), signal) << event;
        }

        ASSERT_FALSE (isWaiting (handler, 2000)) << event;
        EXPECT_TRUE (handler.get()) << event;
    }

    EXPECT_EQ (StopSignal::nameOf (2), "SIGINT");
    EXPECT_EQ (StopSignal::nameOf (1), "SIGHUP");
    EXPECT_EQ (StopSignal::nameOf (15), "SIGTERM");
    EXPECT_EQ (StopSignal::exitCodeFor (2), 130);
}

TEST (StopSignalTest, TheFirstRequestCountsUntilTheNextScope)
{
    std::future<bool> closing;

    {
        const StopSignal::Scope scope;
        EXPECT_TRUE (ConsoleStop::handle (CTRL_C_EVENT));
        EXPECT_TRUE (ConsoleStop::handle (CTRL_BREAK_EVENT));
        closing = deliver (CTRL_CLOSE_EVENT);
        EXPECT_TRUE (isWaiting (closing, 200));
        EXPECT_EQ (StopSignal::received(), 2);
    }

    ASSERT_FALSE (isWaiting (closing, 1000));
    EXPECT_TRUE (closing.get());

    // Noted since the outermost Scope began: a new Scope starts with none.
    const StopSignal::Scope next;
    EXPECT_EQ (StopSignal::received(), 0);
}

TEST (StopSignalTest, OutsideAScopeEveryEventIsLeftToTheSystem)
{
    {
        const StopSignal::Scope ended;
    }

    for (const DWORD event : { (DWORD) CTRL_C_EVENT, (DWORD) CTRL_BREAK_EVENT, (DWORD) CTRL_CLOSE_EVENT,
                               (DWORD) CTRL_LOGOFF_EVENT, (DWORD) CTRL_SHUTDOWN_EVENT })
        EXPECT_FALSE (ConsoleStop::handle (event)) << event;

    EXPECT_EQ (StopSignal::received(), 0);
}

TEST (StopSignalTest, ClosingTheConsoleWaitsUntilTheOutermostScopeEnds)
{
    std::future<bool> closing;
    auto outer = std::make_unique<StopSignal::Scope>();

    {
        const StopSignal::Scope inner;
        closing = deliver (CTRL_CLOSE_EVENT);
        EXPECT_TRUE (isWaiting (closing, 300));
    }

    // The inner Scope's end is not the change's end: the handler still holds the process.
    EXPECT_TRUE (isWaiting (closing, 300));
    EXPECT_EQ (StopSignal::received(), 1);

    const auto start = std::chrono::steady_clock::now();
    outer.reset();
    ASSERT_FALSE (isWaiting (closing, 1000)) << "the handler did not return when the Scope ended";
    EXPECT_TRUE (closing.get());
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0);
}

TEST (StopSignalTest, AShutdownWaitsNoLongerThanWindowsDoes)
{
    const StopSignal::Scope scope;
    const auto start = std::chrono::steady_clock::now();
    auto shuttingDown = deliver (CTRL_SHUTDOWN_EVENT);

    ASSERT_FALSE (isWaiting (shuttingDown, 10000)) << "the handler kept waiting";
    const auto waited = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE (shuttingDown.get());
    EXPECT_EQ (StopSignal::received(), 15);

    // Windows ends a process whose handler has not returned after 5 s; this one returns before, having waited.
    EXPECT_GE (waited, ConsoleStop::graceMilliseconds / 1000.0 - 0.1);
    EXPECT_LT (waited, 5.0);
}
