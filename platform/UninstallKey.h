#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The entry by which the system lists an installed program and removes it: on Windows, a key under
    Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall, in HKLM for all users or HKCU for one user, which
    Apps & features, winget and Intune read. Other platforms have none: there the entry is never written. */
class UninstallKey final
{
public:
    struct Values
    {
        juce::String displayName, displayVersion, publisher, installLocation, displayIcon, urlInfoAbout;
        juce::String uninstallString, quietUninstallString;
        /** In KiB, as Apps & features reads it. */
        juce::uint32 estimatedSize = 0;

        bool operator== (const Values& other) const
        {
            return displayName == other.displayName && displayVersion == other.displayVersion
                   && publisher == other.publisher && installLocation == other.installLocation
                   && displayIcon == other.displayIcon && urlInfoAbout == other.urlInfoAbout
                   && uninstallString == other.uninstallString && quietUninstallString == other.quietUninstallString
                   && estimatedSize == other.estimatedSize;
        }
    };

    /** Whether the platform has such entries. */
    static bool isSupported() noexcept;

    /** Writes the entry named name (replacing what stands there), with NoModify and NoRepair set. */
    static juce::Result write (bool allUsers, const juce::String& name, const Values& values);

    /** Removes the entry named name; none there is fine. */
    static juce::Result remove (bool allUsers, const juce::String& name);

    /** The entry named name; none when there is none. */
    static std::optional<Values> read (bool allUsers, const juce::String& name);

    UninstallKey() = delete;
};
