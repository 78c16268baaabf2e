#include "install/InstallFixture.h"
#include "install/ZipBuilder.h"
#include "install/engine/ArchiveUnpacker.h"
#include "install/engine/ZipArchive.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Folders whose names Windows would refuse or quietly change are refused before anything is written, for the VST3 and
// the Max for Live folder alike. The rule itself, case by case, is UsableNameTest.cpp.
class WindowsNamesTest : public InstallFixture
{
};

TEST_F (WindowsNamesTest, AFolderWindowsWouldNotTakeAsNamedIsRefusedBeforeAnythingIsWritten)
{
    const auto vst3Text = request.pluginPath, maxText = request.maxPath;
    const auto before = tree (tmp.get());

    struct Case
    {
        bool maxFolder;
        juce::String path;
        const char* part;
    };

    for (const auto& c : std::initializer_list<Case>{
             { false, vst3Text + ".", "\"VST3.\"" },
             { false, vst3Text + " ", "\"VST3 \"" },
             { false, vst3Text + "\\AUX", "\"AUX\"" },
             { false, vst3Text + "\\com1.vst3", "\"com1.vst3\"" },
             { false, vst3Text + ":vst3", "\"VST3:vst3\"" },
             { false, "C:vst3", "\"C:vst3\"" },
             { true, maxText + ".", "\"Max MIDI Effect.\"" },
             { true, maxText + "\\NUL", "\"NUL\"" },
         })
    {
        request.pluginPath = c.maxFolder ? vst3Text : c.path;
        request.maxPath = c.maxFolder ? c.path : maxText;
        errorMessage = {};

        EXPECT_FALSE (install()) << c.path;
        EXPECT_TRUE (errorMessage.contains (c.path)) << errorMessage;
        EXPECT_TRUE (errorMessage.contains (c.part)) << errorMessage;
        EXPECT_TRUE (reports.empty()) << c.path;
        EXPECT_EQ (tree (tmp.get()), before) << c.path;
    }

    // Without the device its folder plays no part, whatever its name.
    request.pluginPath = vst3Text;
    request.maxPath = maxText + "\\CON";
    request.withMaxDevice = false;
    EXPECT_TRUE (install()) << errorMessage;
}

TEST (WindowsArchiveNames, AnEntryWindowsWouldReadAsADrivesFolderOrAStreamIsRefused)
{
    // "C:x" names the working folder of drive C, "name:x" the stream x of the file "name": neither lies in the folder.
    for (const auto* name : { "C:x", "Contents/Korvid.vst3:x", "Contents:x/file" })
    {
        TempFolder tmp;
        const auto target = tmp / "target";
        ASSERT_TRUE (target.createDirectory());
        const auto zip = ZipBuilder().file (name, "x").build();
        Payload owner;
        ZipArchive archive (zip.getData(), zip.getSize(), owner);
        ASSERT_TRUE (archive.open().wasOk()) << name;
        ArchiveUnpacker unpacker (target, target);

        for (const auto& entry : archive.getEntries())
        {
            const auto result = unpacker.unpack (archive, entry);
            EXPECT_TRUE (result.getErrorMessage().startsWith ("Refused the archive entry ")) << name;
        }

        EXPECT_EQ (tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1) << name;
    }
}
