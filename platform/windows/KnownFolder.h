#pragma once

#include <juce_core/juce_core.h>

/** Windows' own folders, by the environment variable that names each (as HOME does on Linux: a test or a user can
    point it elsewhere) and, when that is unset or not an absolute path, by the known-folder API. UTF-16 throughout. */
class KnownFolder final
{
public:
    enum class Which
    {
        profile,            // %USERPROFILE%
        roamingAppData,     // %APPDATA%
        localAppData,       // %LOCALAPPDATA%
        programData,        // %ProgramData%
        commonProgramFiles, // %CommonProgramFiles%
        programFiles,       // %ProgramFiles%
        windows,            // %SystemRoot%
        userProfiles,       // the folder that holds every user's profile (C:\Users)
        documents           // %USERPROFILE%\Documents
    };

    static juce::File get (Which which);

    KnownFolder() = delete;
};
