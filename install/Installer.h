#pragma once

#include "install/Payload.h"
#include "install/StagedItem.h"
#include "ui/Data.h"

#include <functional>
#include <juce_core/juce_core.h>

/** Puts the product on the machine: checks the three folders held in Data, then creates the data
    folder, installs the Max for Live device, the plug-in bundle and the manual, and cleans Max's
    cached plug-in descriptions. Every file reaches its final name only once it is complete and
    checked against the payload. */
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

private:
    bool validate();
    void createDataFolder();
    void installDevice();
    void installBundle();
    void installManual();
    void copyDevice (const juce::File& folder, const StagedItem& staged) const;
    void copyBundle (const juce::File& folder, const StagedItem& staged) const;
    void copyManual (const juce::File& help, const StagedItem& staged) const;
    void removeMaxCaches() const;

    Data& data;
    Payload payload;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Installer)
};
