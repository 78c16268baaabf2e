#pragma once

#include <juce_core/juce_core.h>

/** Windows' own folders as the shell gives them (SHGetKnownFolderPath): where the user's and the machine's settings
    put each, so that a redirected folder (a Documents moved to another drive, a network share or a cloud-backed
    folder) is followed. Environment variables do not decide them; a test points them elsewhere the way Windows does,
    through the shell's settings in the registry of a wine prefix of its own (tests/windows/folders_wine_test.sh).
    The folder need not exist yet. An empty file when the shell knows no absolute path for it. UTF-16 throughout. */
class KnownFolder final
{
public:
    enum class Which
    {
        profile,            // the user's profile (C:\Users\<name>)
        roamingAppData,     // the user's roaming application data (...\AppData\Roaming)
        localAppData,       // the user's local application data (...\AppData\Local)
        programData,        // application data shared by every user (C:\ProgramData)
        commonProgramFiles, // program parts shared by programs (C:\Program Files\Common Files)
        programFiles,       // C:\Program Files
        windows,            // the Windows folder (C:\Windows)
        userProfiles,       // the folder that holds every user's profile (C:\Users)
        documents           // the user's Documents, wherever it was redirected
    };

    static juce::File get (Which which);

    KnownFolder() = delete;

private:
    static juce::File ask (Which which);
};
