#include "platform/ProtectedFolders.h"

#include <pwd.h>
#include <unistd.h>

namespace
{
bool isInside (const juce::File& path, const juce::File& folder) { return path == folder || path.isAChildOf (folder); }
} // namespace

juce::String ProtectedFolders::whyProtected (const juce::File& path)
{
    for (const auto* system : { "/bin", "/boot", "/etc", "/lib", "/sbin", "/usr/bin", "/usr/lib", "/usr/sbin" })
        if (isInside (path, juce::File (system)))
            return "a folder of the operating system";

    // Every account with a home of its own but the one the installer acts for (and root, whose home is its own).
    const auto own = ::geteuid();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ::setpwent();

    while (const auto* account = ::getpwent())
    {
        if (account->pw_uid == own || account->pw_uid == 0 || account->pw_dir == nullptr)
            continue;

        const juce::String dir (juce::CharPointer_UTF8 (account->pw_dir));

        // Service accounts share folders such as / or /var; only a home below /home counts as a person's.
        if (! dir.startsWith ("/home/"))
            continue;

        if (const juce::File other (dir); isInside (path, other) && ! isInside (home, other))
        {
            ::endpwent();
            return "another user's home";
        }
    }

    ::endpwent();
    return {};
}
