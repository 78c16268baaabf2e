#pragma once

#include "core/InstallScope.h"
#include "core/Version.h"
#include "install/engine/InstallRequest.h"
#include "install/engine/Receipt.h"
#include "install/lifecycle/Discovery.h"

#include <juce_core/juce_core.h>

#include <optional>

/** One install, as both front ends ask for it: what discovery found and what the user chose, turned into the
    request the engine runs, and the answers a front end needs before it runs it (is the same release already
    installed intact, would it replace a newer one). The wizard and the command line build their requests only
    here, so that the same choices install the same way whichever of them is used.

    Which answers a front end acts on is its own: the command line leaves an unchanged install alone and refuses a
    downgrade unless told; the wizard asks about a downgrade when its options page opens, and installs again over an
    intact release when its user presses Install. */
class InstallPlan final
{
public:
    /** What the user chose; whatever is left unset takes discovery's default. */
    struct Choices
    {
        /** For whom; unset, a VST3 folder named decides (the shared one keeps discovery's scope, any other is the
            user's own install), else discovery's default. */
        std::optional<InstallScope> scope;
        /** The VST3 folder; empty: the scope's own. */
        juce::String vst3Folder;
        /** The Max for Live folder; empty: the one discovery offers. */
        juce::String maxFolder;
        /** Whether the device goes in; unset: yes where a Max folder was named, else as discovery found it. */
        std::optional<bool> maxDevice;
        /** The data folder of the user an elevated run installs for; empty: discovery's. */
        juce::String dataFolder;
    };

    /** An install of the embedded release with choices over what discovery found. */
    InstallPlan (const Discovery::Result& found, const Choices& choices);

    /** A repair: the embedded release back into the receipt's folders, with exactly the items it lists. */
    static InstallPlan forRepair (const Discovery::Result& found, const Receipt& receipt);

    /** What the engine is asked to do; every folder in it absolute and normalised. */
    const InstallRequest& getRequest() const noexcept { return request; }

    /** What stands where the request puts the plug-in: its release, and whether that is newer than this
        installer's, so that the install would go back. */
    struct Installed
    {
        /** Not set when there is none. */
        Version release;
        bool newer = false;
    };

    /** Discovery's reading when the VST3 folder is the one it looked at, else read now. */
    Installed findInstalled() const;

    /** Whether a release installed is newer than release, so that installing release over it would go back. */
    static bool isNewer (const Version& installed, const Version& release);

    /** The receipt of the same release, installed intact into the same folders with its database step done: an
        install would change nothing. None otherwise. Hashes every installed file. */
    std::optional<Receipt> findUnchanged() const;

private:
    InstallPlan (const Discovery::Result& found, const InstallRequest& request);

    Discovery::Result found;
    InstallRequest request;
};
