#pragma once

#include "core/AppVar.h"
#include "core/Installation.h"
#include "install/Installer.h"
#include "install/Payload.h"
#include "support/TempFolder.h"
#include "ui/Data.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Destination folders in a temp folder, Data filled with valid choices, and an installer whose
    application-data roots and wait cursor are the test's own. */
class InstallFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        company = AppVar::companyName;
        product = AppVar::productName;
        AppVar::companyName = "Tollbergworks";
        AppVar::productName = "Korvid";
        Installation::isActive = false;

        userRoot = tmp / "user";
        commonRoot = tmp / "common";
        vst3 = tmp / "Library/Audio/Plug-Ins/VST3";
        max = tmp / "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect";
        dataFolder = userRoot.getChildFile ("Application Support/Tollbergworks/Korvid");
        ASSERT_TRUE (userRoot.createDirectory());
        ASSERT_TRUE (commonRoot.createDirectory());
        ASSERT_TRUE (max.createDirectory());

        data.dataLocation = 2;
        data.dataPath = dataFolder.getFullPathName();
        data.pluginPath = vst3.getFullPathName();
        data.maxPath = max.getFullPathName();
    }

    void TearDown() override
    {
        AppVar::companyName = company;
        AppVar::productName = product;
        Installation::isActive = false;
    }

    /** Gives an installer the fixture's roots; counts the wait cursor and what isActive was
        while it showed. */
    void configure (Installer& installer)
    {
        installer.userRoot = userRoot;
        installer.commonRoot = commonRoot;
        installer.showWaitCursor = [this]
        {
            ++cursorShown;
            activeWhileBusy = Installation::isActive;
        };
        installer.hideWaitCursor = [this] { ++cursorHidden; };
    }

    bool install (const Payload& payload = Payload::embedded())
    {
        Installer installer (data, payload);
        configure (installer);
        return installer.install();
    }

    juce::File device() const { return max.getChildFile (Installer::deviceName); }
    juce::File bundle() const { return vst3.getChildFile (Installer::bundleName); }
    juce::File help() const { return dataFolder.getChildFile (Installer::helpFolderName); }
    juce::File manual() const { return help().getChildFile (Installer::manualName); }

    /** Every item below folder, hidden ones too, as relative paths (folders end with "/"). */
    static juce::StringArray tree (const juce::File& folder)
    {
        juce::StringArray items;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            items.add (f.getRelativePathFrom (folder) + (f.isDirectory() ? "/" : ""));

        items.sort (false);
        return items;
    }

    /** Names of hidden items in folder: what a staged copy would leave behind. */
    static juce::StringArray hiddenItems (const juce::File& folder)
    {
        juce::StringArray items;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            items.add (f.getFileName());

        return items;
    }

    /** Writes text to f, creating its folders. */
    static bool put (const juce::File& f, const juce::String& text)
    {
        return f.getParentDirectory().createDirectory().wasOk() && f.replaceWithText (text);
    }

    static juce::MemoryBlock contentOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }

    TempFolder tmp;
    Data data;
    juce::File userRoot, commonRoot, vst3, max, dataFolder;
    int cursorShown = 0;
    int cursorHidden = 0;
    bool activeWhileBusy = false;

private:
    juce::String company, product;
};
