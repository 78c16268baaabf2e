/*
 * Names the Max for Live folder through the platform's folders.
 */
#include "install/lifecycle/InstallHelper.h"

#include "platform/SystemFolders.h"

juce::File InstallHelper::getMax4LivePath() { return SystemFolders::liveUserLibrary(); }
