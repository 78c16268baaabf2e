#include "install/lifecycle/InstallHelper.h"

juce::File InstallHelper::getMax4LivePath()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Ableton")
        .getChildFile ("User Library");
}
