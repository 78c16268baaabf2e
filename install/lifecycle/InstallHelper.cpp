#include "install/lifecycle/InstallHelper.h"

#if JUCE_WINDOWS
#include "platform/windows/KnownFolder.h"
#endif

juce::File InstallHelper::getMax4LivePath()
{
#if JUCE_WINDOWS
    return KnownFolder::get (KnownFolder::Which::documents).getChildFile ("Ableton").getChildFile ("User Library");
#endif
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Ableton")
        .getChildFile ("User Library");
}
