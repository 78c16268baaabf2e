#include "core/HomeOwner.h"

#include "core/AppPath.h"
#include "core/TextValue.h"
#include "platform/ErrorText.h"
#include "platform/FileSystem.h"
#include "platform/SystemFolders.h"
#include "platform/UserIdentity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
struct Identity
{
    std::once_flag once;
    juce::String refusal;
    juce::File home;
    bool acting = false;
    juce::uint32 uid = 0;
    juce::uint32 gid = 0;
    std::vector<juce::uint32> groups;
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

    return UserIdentity::accountHome();
}

/** On Windows the home is the user profile, named in UTF-16, and no other owner is ever acted for: true when the
    identity was settled so. */
bool settledAsProfile (Identity& state)
{
    if (UserIdentity::actsForHomeOwners)
        return false;

    state.home = SystemFolders::home();
    return true;
}
} // namespace

juce::String HomeOwner::refusalFor (const juce::File& home, const juce::String& reason)
{
    return "The installer runs with more rights than the owner of " + home.getFullPathName() + ", and " + reason
           + ". Run it as that user (without sudo), or as root with root's own home (sudo -H).";
}

juce::Result HomeOwner::actAsHomeOwner()
{
    auto& state = identity();

    std::call_once (
        state.once,
        [&state]
        {
            if (settledAsProfile (state))
                return;

            // JUCE takes the home's name as UTF-8 unchecked: other bytes would name another folder,
            // or none that its path functions can walk up from.
            if (const auto* raw = homeBytes(); raw != nullptr && ! TextValue::fromUtf8 (raw, std::strlen (raw)))
            {
                state.refusal = "The name of the home folder (HOME) is not valid UTF-8: "
                                + TextValue::escapedBytes (raw, std::strlen (raw))
                                + ". Nothing was changed. Run the installer with a home whose name is "
                                  "UTF-8.";
                return;
            }

            state.home = SystemFolders::home();

            if (UserIdentity::effective() != 0)
                return;

            FileInfo info;

            if (! FileSystem::lookAt (state.home, info))
            {
                state.refusal = refusalFor (state.home, "the home cannot be looked at (" + ErrorText::of (errno) + ")");
                return;
            }

            if (info.isLink())
            {
                // Whoever may change the link decides where a root process would write.
                if (info.owner != 0 || ! FileSystem::lookThrough (state.home, info) || info.owner != 0)
                    state.refusal = refusalFor (state.home, "the home is a link");

                return;
            }

            if (info.owner == 0)
                return;

            state.uid = info.owner;
            state.gid = UserIdentity::primaryGroupOf (info.owner).value_or (info.group);
            state.groups = UserIdentity::groupsOf (state.uid, state.gid);
            state.acting = true;

            if (! switchTo (false))
            {
                state.acting = false;
                state.refusal =
                    refusalFor (state.home, "its identity cannot be taken on (" + ErrorText::of (errno) + ")");
            }
        });

    return state.refusal.isEmpty() ? juce::Result::ok() : juce::Result::fail (state.refusal);
}

bool HomeOwner::isRootForAnotherHome()
{
    if (! UserIdentity::actsForHomeOwners)
        return false;

    if (identity().acting)
        return true;

    FileInfo info;

    const auto home = SystemFolders::home();
    return UserIdentity::effective() == 0 && FileSystem::lookThrough (home, info) && info.owner != 0;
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

    // The folder itself, where the bundle stands (and its staged and hidden copies beside it): the same rule a
    // receipt is held to, so that nothing root installs is later refused, and no folder below it is root's to name.
    // The same for the machine's record of an install for all users.
    return folder == AppPath::getSystemPluginFolder() || folder == AppPath::getMachineDirectory();
}

bool HomeOwner::isTrusted (const juce::File& folder, bool mayBeSystemPluginFolder)
{
    if (! isActingForOwner() || isInsideHome (folder))
        return true;

    return mayBeSystemPluginFolder && folder == AppPath::getSystemPluginFolder();
}

juce::File HomeOwner::linkInside (const juce::File& path) { return linkInside (juce::Array<juce::File>{ path }); }

juce::File HomeOwner::linkInside (const juce::Array<juce::File>& paths)
{
    const auto home = getHome();
    // Steps already looked at that were no link, and those below which nothing is.
    juce::StringArray plain, missing;

    for (const auto& path : paths)
    {
        if (! path.isAChildOf (home))
            continue;

        // Every step from the home down: a link anywhere below it could lead out of it. Below a name that is not
        // there nothing is, so the walk ends there; looking for a missing name costs the most (wine searches its
        // folder for the name in any case).
        std::vector<juce::File> steps;

        for (auto step = path; step != home; step = step.getParentDirectory())
            steps.push_back (step);

        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        {
            const auto name = step->getFullPathName();

            if (plain.contains (name))
                continue;

            if (missing.contains (name))
                break;

            FileInfo info;

            if (FileSystem::lookAt (*step, info))
            {
                if (info.isLink())
                    return *step;

                plain.add (name);
            }
            else if (errno == ENOENT || errno == ENOTDIR)
            {
                missing.add (name);
                break;
            }
        }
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
        return UserIdentity::becomeRoot();

    return UserIdentity::become (state.uid, state.gid, state.groups);
}
