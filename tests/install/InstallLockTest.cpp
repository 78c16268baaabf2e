/*
 * Tests InstallLock across two processes. LockHolder forks a child that takes the lock on a set of
 * paths, reports over a pipe whether it got it, then sleeps until killed. The parent meanwhile
 * tries its own lock. The first test expects a refusal for identical folders, a shared data root
 * or a path inside a locked folder, and success for separate folders; the second expects a
 * SIGKILLed holder to free its paths.
 */
#include "install/engine/InstallLock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** A second process that takes an InstallLock on paths and keeps it until it is ended. */
class LockHolder final
{
public:
    explicit LockHolder (const juce::StringArray& paths)
    {
        int ready[2];

        // If the pipe or the fork fails, held stays false and the test's ASSERT on it stops the
        // case.
        if (::pipe (ready) != 0)
            return;

        pid = ::fork();

        if (pid == 0)
        {
            ::close (ready[0]);
            // The child never leaves the pause loop below, so this lock lasts until the process is
            // killed.
            const InstallLock lock (paths);
            const char answer = lock.isHeld() ? 'y' : 'n';

            // If the answer cannot be written, the child exits; the parent's read then sees end of
            // file and held stays false.
            if (::write (ready[1], &answer, 1) != 1)
                ::_exit (2);

            for (;;)
                ::pause();
        }

        ::close (ready[1]);
        char answer = 0;
        // Blocking on this byte means the child has already taken or been refused the lock when
        // the constructor returns.
        held = pid > 0 && ::read (ready[0], &answer, 1) == 1 && answer == 'y';
        ::close (ready[0]);
    }

    ~LockHolder() { kill(); }

    /** Ends the process with SIGKILL, the way a crash or the task manager does, and waits for it. */
    void kill()
    {
        // A pid of -1 after a failed fork or an earlier kill makes a second call, such as the
        // destructor's, do nothing.
        if (pid <= 0)
            return;

        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
    }

    bool held = false;

private:
    pid_t pid = -1;
};
} // namespace

TEST (InstallLockTest, TwoProcessesShareALockOnlyOverSeparateFolders)
{
    struct Case
    {
        const char* name;
        juce::StringArray first, second;
        bool secondHeld;
    };

    TempFolder tmp;

    for (const auto* folder : { "vst3", "max", "data", "other/vst3", "other/max", "other/data" })
        ASSERT_TRUE ((tmp / folder).createDirectory());

    const auto path = [&tmp] (const char* relative) { return (tmp / relative).getFullPathName(); };

    const std::vector<Case> cases{
        { "the same folders",
          { path ("vst3"), path ("max"), path ("data") },
          { path ("vst3"), path ("max"), path ("data") },
          false },
        { "one shared data root",
          { path ("vst3"), path ("max"), path ("data") },
          { path ("other/vst3"), path ("other/max"), path ("data") },
          false },
        { "a destination not yet made, inside a locked folder",
          { path ("vst3") },
          { path ("vst3/Korvid.vst3/Contents") },
          false },
        { "separate folders",
          { path ("vst3"), path ("max"), path ("data") },
          { path ("other/vst3"), path ("other/max"), path ("other/data") },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LockHolder first (c.first);
        ASSERT_TRUE (first.held);

        {
            const InstallLock second (c.second);
            EXPECT_EQ (second.isHeld(), c.secondHeld);
            EXPECT_EQ (second.isHeldByAnother(), ! c.secondHeld);

            if (! c.secondHeld)
            {
                EXPECT_EQ (second.whyNotHeld(), InstallLock::busyMessage);
            }
        }

        // The first keeps its lock whatever the second did.
        const InstallLock again (c.first);
        // Still refused, since the first process holds the lock until its holder is destroyed at
        // the end of this iteration.
        EXPECT_FALSE (again.isHeld());
    }
}

TEST (InstallLockTest, AHolderKilledWithSigkillLetsGo)
{
    TempFolder tmp;
    const juce::StringArray paths{ (tmp / "vst3").getFullPathName(), (tmp / "data").getFullPathName() };
    (tmp / "vst3").createDirectory();
    (tmp / "data").createDirectory();

    LockHolder holder (paths);
    ASSERT_TRUE (holder.held);
    EXPECT_FALSE (InstallLock (paths).isHeld()) << "held by the other process";

    holder.kill();

    const InstallLock after (paths);
    EXPECT_TRUE (after.isHeld()) << "the kernel released the dead holder's locks";
}
