#include "core/HomeOwner.h"

#include "core/AppPath.h"
#include "core/TextValue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Identity
{
    std::once_flag once;
    juce::String refusal;
    juce::File home;
    bool acting = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::mutex switching;
    int raisedDepth = 0;
};

Identity& identity()
{
    static Identity state;
    return state;
}

/** The home's name as the process got it: HOME, or the account's home when HOME is not set. */
const char* homeBytes()
{
    if (const auto* home = std::getenv ("HOME"))
        return home;

    const auto* user = ::getpwuid (::getuid());
    return user != nullptr ? user->pw_dir : nullptr;
}

/** The owner's supplementary groups, as a login of theirs would have them. */
std::vector<gid_t> groupsOf (uid_t uid, gid_t gid)
{
    std::vector<gid_t> groups{ gid };

    if (const auto* user = ::getpwuid (uid))
    {
        int count = 64;
        std::vector<gid_t> found ((size_t) count);

        if (::getgrouplist (user->pw_name, gid, found.data(), &count) < 0)
        {
            found.resize ((size_t) count);
            ::getgrouplist (user->pw_name, gid, found.data(), &count);
        }

        found.resize ((size_t) juce::jmax (0, count));
        groups = found;
    }

    return groups;
}
} // namespace

juce::String HomeOwner::refusalFor (const juce::File& home, const juce::String& reason)
{
    return "The installer runs with more rights than the owner of " + home.getFullPathName() + ", and " + reason
           + ". Run it as that user (without sudo), or as root with root's own home (sudo -H).";
}

juce::String HomeOwner::actAsHomeOwner()
{
    auto& state = identity();

    std::call_once (state.once,
                    [&state]
                    {
                        // JUCE takes the home's name as UTF-8 unchecked: other bytes would name another folder,
                        // or none that its path functions can walk up from.
                        if (const auto* raw = homeBytes(); raw != nullptr
                                                           && ! TextValue::fromUtf8 (raw, std::strlen (raw)))
                        {
                            state.refusal = "The name of the home folder (HOME) is not valid UTF-8: "
                                            + TextValue::escapedBytes (raw, std::strlen (raw))
                                            + ". Nothing was changed. Run the installer with a home whose name is "
                                              "UTF-8.";
                            return;
                        }

                        state.home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

                        if (::geteuid() != 0)
                            return;

                        struct stat info
                        {
                        };

                        if (::lstat (state.home.getFullPathName().toRawUTF8(), &info) != 0)
                        {
                            state.refusal = refusalFor (state.home, "the home cannot be looked at ("
                                                                        + juce::String (std::strerror (errno)) + ")");
                            return;
                        }

                        if (S_ISLNK (info.st_mode))
                        {
                            // Whoever may change the link decides where a root process would write.
                            if (info.st_uid != 0 || ::stat (state.home.getFullPathName().toRawUTF8(), &info) != 0
                                || info.st_uid != 0)
                                state.refusal = refusalFor (state.home, "the home is a link");

                            return;
                        }

                        if (info.st_uid == 0)
                            return;

                        state.uid = info.st_uid;
                        const auto* user = ::getpwuid (info.st_uid);
                        state.gid = user != nullptr ? user->pw_gid : info.st_gid;
                        state.groups = groupsOf (state.uid, state.gid);
                        state.acting = true;

                        if (! switchTo (false))
                        {
                            state.acting = false;
                            state.refusal = refusalFor (state.home, "its identity cannot be taken on ("
                                                                        + juce::String (std::strerror (errno)) + ")");
                        }
                    });

    return state.refusal;
}

bool HomeOwner::isRootForAnotherHome()
{
    if (identity().acting)
        return true;

    struct stat info
    {
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    return ::geteuid() == 0 && ::stat (home.toRawUTF8(), &info) == 0 && info.st_uid != 0;
}

bool HomeOwner::isActingForOwner() noexcept { return identity().acting; }

juce::File HomeOwner::getHome()
{
    actAsHomeOwner();
    return identity().home;
}

bool HomeOwner::isInsideHome (const juce::File& path)
{
    const auto home = getHome();
    return path == home || path.isAChildOf (home);
}

bool HomeOwner::mayUseRootRights (const juce::File& folder)
{
    if (! isActingForOwner())
        return false;

    const auto system = AppPath::getSystemPluginFolder();
    return folder == system || folder.isAChildOf (system);
}

bool HomeOwner::isTrusted (const juce::File& folder, bool mayBeSystemPluginFolder)
{
    if (! isActingForOwner() || isInsideHome (folder))
        return true;

    return mayBeSystemPluginFolder && folder == AppPath::getSystemPluginFolder();
}

juce::File HomeOwner::linkInside (const juce::File& path)
{
    const auto home = getHome();

    if (! path.isAChildOf (home))
        return {};

    // Every step from the home down: a link anywhere below it could lead out of it.
    for (auto step = path; step != home; step = step.getParentDirectory())
    {
        struct stat info
        {
        };

        if (::lstat (step.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
            return step;
    }

    return {};
}

bool HomeOwner::switchTo (bool toRoot) noexcept
{
    auto& state = identity();
    const std::lock_guard<std::mutex> guard (state.switching);

    // Steps may nest: root's rights go only when the outermost step that took them ends.
    if (toRoot && state.raisedDepth++ > 0)
        return true;

    if (! toRoot && state.raisedDepth > 0 && --state.raisedDepth > 0)
        return true;

    // The identity is the whole process's (every thread's): root first gives back the right to change groups.
    if (toRoot)
        return ::seteuid (0) == 0 && ::setegid (0) == 0 && ::setgroups (0, nullptr) == 0;

    if (::geteuid() != 0 && ::seteuid (0) != 0)
        return false;

    return ::setgroups (state.groups.size(), state.groups.data()) == 0 && ::setegid (state.gid) == 0
           && ::seteuid (state.uid) == 0;
}
