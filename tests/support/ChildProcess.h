#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

/** How a forked child ended: its wait status and the text its body returned. */
struct ChildOutcome
{
    int status = 0;
    juce::String report;
};

/** Runs body in a forked child, so that what it changes about its process (user, limits, mount
        namespace) ends with it; returns the child's wait status and the text body returned. */
inline ChildOutcome inChild (const std::function<juce::String()>& body)
{
    int fds[2];

    if (pipe (fds) != 0)
        return { -1, "pipe failed" };

    const auto pid = fork();

    if (pid == 0)
    {
        close (fds[0]);
        const auto text = body();
        const auto* p = text.toRawUTF8();
        auto left = (size_t) text.getNumBytesAsUTF8();

        while (left > 0)
        {
            const auto n = write (fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= (size_t) n;
        }

        _exit (0);
    }

    close (fds[1]);
    juce::MemoryOutputStream out;
    char buffer[4096];

    for (ssize_t n; (n = read (fds[0], buffer, sizeof (buffer))) > 0;)
        out.write (buffer, (size_t) n);

    close (fds[0]);
    ChildOutcome outcome;
    waitpid (pid, &outcome.status, 0);
    outcome.report = out.toUTF8();
    return outcome;
}
