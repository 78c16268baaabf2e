#pragma once

#include "core/AppVar.h"
#include "core/Installation.h"
#include "core/ProductLayout.h"
#include "install/engine/InstallTransaction.h"
#include "install/engine/Payload.h"
#include "platform/PathSyntax.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

/** Destination folders in a temp folder, a request filled with valid choices, and an installer whose
    application-data roots are the test's own. The progress it reports is kept. */
class InstallFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        state.identity();
        Installation::isActive = false;

        userRoot = tmp / "user";
        commonRoot = tmp / "common";
        vst3 = tmp / "Library/Audio/Plug-Ins/VST3";
        max = tmp / "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect";
        dataFolder = userRoot.getChildFile (dataBelowRoot);
        ASSERT_TRUE (userRoot.createDirectory());
        ASSERT_TRUE (commonRoot.createDirectory());
        ASSERT_TRUE (max.createDirectory());

        request.dataLocation = DataLocation::user;
        // The system's list of programs is the machine's (on Windows, the prefix's registry, which every test
        // process shares): only the tests of that entry keep an uninstaller and write it.
        request.keepUninstaller = false;
        request.dataPath = dataFolder.getFullPathName();
        request.pluginPath = vst3.getFullPathName();
        request.maxPath = max.getFullPathName();
    }

    /** Where the data folder lies below an application-data root. */
#if JUCE_WINDOWS
    static constexpr const char* dataBelowRoot = "Tollbergworks/Korvid";
#else
    static constexpr const char* dataBelowRoot = "Application Support/Tollbergworks/Korvid";
#endif

    /** The shipped bundle's plug-in and its description, in the build's own platform's layout. */
#if JUCE_WINDOWS
    static constexpr const char* shippedBinaryFolder = "Contents/x86_64-win/";
    static constexpr const char* shippedBinary = "Contents/x86_64-win/Korvid.vst3";
#else
    static constexpr const char* shippedBinaryFolder = "Contents/x86_64-linux/";
    static constexpr const char* shippedBinary = "Contents/x86_64-linux/Korvid.so";
#endif
    static constexpr const char* shippedDescription = "Contents/Resources/moduleinfo.json";

    /** The size of the shipped plug-in binary, as the embedded bundle holds it. */
    static juce::int64 shippedBinarySize()
    {
        juce::MemoryInputStream in (BinaryData::pluginBundle_zip, (size_t) BinaryData::pluginBundle_zipSize, false);
        juce::ZipFile zip (in);
        const auto* entry = zip.getEntry (shippedBinary);
        return entry != nullptr ? entry->uncompressedSize : 0;
    }

    /** Gives an installer the fixture's roots. */
    void configure (InstallTransaction& installer)
    {
        installer.userRoot = userRoot;
        installer.commonRoot = commonRoot;
    }

    /** Installs the request with the given payload. A failure's message lands in errorMessage, which
        a success leaves as it was, as the window does. */
    bool install (const Payload& payload = Payload::embedded())
    {
        auto withPayload = request;
        withPayload.payload = payload;
        InstallTransaction installer (withPayload);
        configure (installer);
        reports.clear();
        const auto outcome =
            installer.install ([this] (uint64_t written, uint64_t total) { reports.emplace_back (written, total); });
        returned = true;

        if (! outcome.success)
            errorMessage = outcome.message;

        return outcome.success;
    }

    /** Whether any progress report said that everything was written. */
    bool progressCompleted() const
    {
        for (const auto& [written, total] : reports)
            if (written == total)
                return true;

        return false;
    }

    juce::File device() const { return max.getChildFile (ProductLayout::deviceName); }
    juce::File bundle() const { return vst3.getChildFile (ProductLayout::bundleName); }
    juce::File help() const { return dataFolder.getChildFile (ProductLayout::helpFolderName); }
    juce::File manual() const { return help().getChildFile (ProductLayout::manualName); }

    /** Every item below folder, hidden ones too, as relative paths (folders end with "/"). */
    static juce::StringArray tree (const juce::File& folder)
    {
        juce::StringArray items;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        {
            const auto relative = f.getRelativePathFrom (folder).replace (PathSyntax::separator, "/");
            items.add (relative + (f.isDirectory() ? "/" : ""));
        }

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
    InstallRequest request;
    juce::String errorMessage;
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    bool returned = false;
    juce::File userRoot, commonRoot, vst3, max, dataFolder;
    ScopedProcessState state;
};
