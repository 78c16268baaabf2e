#pragma once

#include "install/Payload.h"
#include "install/StagedItem.h"
#include "ui/Data.h"

#include <functional>
#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

/** Puts the product on the machine: checks the three folders held in Data, checks before the first
    write that every destination can be written and has room, then stages the Max for Live device,
    the plug-in bundle and the manual beside their places, and puts all three in place or none.
    Only then are the former device file and Max's cached plug-in descriptions removed. */
class Installer final
{
public:
    explicit Installer (Data& data, const Payload& payload = Payload::embedded());

    /** Runs the installation. Returns true when everything was installed; otherwise leaves the
        reason in Data::errorMessage. Installation::isActive is set while files are written. */
    bool install();

    static constexpr const char* deviceName = "=(Korvid)=.amxd";
    static constexpr const char* formerDeviceName = "-=(KORVID)=-.amxd";
    static constexpr const char* bundleName = "Korvid.vst3";
    static constexpr const char* helpFolderName = "help";
    static constexpr const char* manualName = "Korvid_User_Manual_en.pdf";

    /** The two application-data roots: the expected data folder lies below one of them, and Max's
        settings below both. */
    juce::File userRoot = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    juce::File commonRoot = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);

    std::function<void()> showWaitCursor;
    std::function<void()> hideWaitCursor;

    /** Max's folder of cached plug-in descriptions below an application-data root. */
    static juce::File maxPluginCache (const juce::File& root);

    /** Space that writing an item of these sizes takes on a file system of the given block size:
        every file rounded up to whole blocks, plus a block for each entry's metadata. */
    static juce::int64 spaceFor (const juce::Array<juce::int64>& fileSizes, int folderCount, juce::int64 blockSize);

private:
    bool validate();
    void preflight() const;
    void checkSpace() const;
    void createDataFolder();
    void createHelpFolder();
    void stageDevice (const StagedItem& staged) const;
    void stageBundle (const StagedItem& staged) const;
    void stageManual (const StagedItem& staged) const;
    void placeAll (const std::vector<std::pair<StagedItem*, bool>>& items) const;
    void removeMaxCaches() const;

    juce::File deviceFile() const;
    juce::File bundleFolder() const;
    juce::File helpFolder() const;
    juce::File manualFile() const;

    Data& data;
    Payload payload;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Installer)
};
