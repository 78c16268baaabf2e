/*
 * Installs the product in a fixed order: the data folder, the Max for Live device, the VST3
 * bundle, then the manual in the data folder's help folder. Each item is checked for removability,
 * written into a StagedItem beside its target and committed into place. Any failure throws a
 * string_exception that install turns into data.errorMessage, and items committed before it stay.
 * validate must pass first, and the Max plug-in caches go only after every item is in place.
 */
#include "install/Installer.h"

#include "core/AppVar.h"
#include "core/Installation.h"
#include "core/TextValue.h"
#include "core/string_exception.h"
#include "install/ArchiveUnpacker.h"
#include "install/FileSink.h"
#include "install/StagedItem.h"
#include "install/ZipArchive.h"

#include <fcntl.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

namespace
{
/** Whether new items can be made at path: the path itself or its nearest existing parent must be
    writable. Unlike File::hasWriteAccess, a read-only file system counts for root too. */
bool isWritable (juce::File path)
{
    while (! path.exists() && path.getParentDirectory() != path)
        path = path.getParentDirectory();

    // For a/b/new where only a exists, the check is on a, the folder in which b would be made.
    return ::access (path.getFullPathName().toRawUTF8(), W_OK) == 0;
}

[[noreturn]] void fail (const juce::String& text) { throw string_exception (text); }

[[noreturn]] void failCopy (const juce::File& item, const juce::String& reason)
{
    fail ("Couldn't copy new file:\n" + item.getFullPathName() + "\n\nReason:\n" + reason);
}

[[noreturn]] void failDelete (const juce::File& item)
{
    fail ("Couldn't delete existing file:\n" + item.getFullPathName());
}

void check (const juce::Result& result)
{
    if (result.failed())
        fail (result.getErrorMessage());
}

/** Runs a copy section: any failure inside it names the item it was copying. */
template <typename Section>
void copySection (const juce::File& item, Section&& section)
{
    // A failure inside section is thrown again through failCopy, so the message names the item
    // being copied as well as the reason.
    try
    {
        section();
    }
    catch (const string_exception& e)
    {
        failCopy (item, e.getMessage());
    }
    catch (const std::exception& e)
    {
        failCopy (item, juce::String::fromUTF8 (e.what()));
    }
}

void commit (StagedItem& staged, const juce::File& target, bool mayReplaceFolder)
{
    juce::String reason;

    // targetNotRemovable reports the target alone, and failed adds the staged item's reason;
    // failDelete and failCopy throw, so no case runs into the next.
    switch (staged.commit (mayReplaceFolder, reason))
    {
        case StagedItem::Outcome::done:
            return;
        case StagedItem::Outcome::targetNotRemovable:
            failDelete (target);
        case StagedItem::Outcome::failed:
            failCopy (target, reason);
    }
}

/** The old item must go before the new one can take its place; say so before copying anything. */
void checkRemovable (const juce::File& item, bool folderToo)
{
    // Leftover staged copies are cleared first, so they do not count as the item. With folderToo
    // false, a folder in the item's place is not tested here and is left to commit.
    StagedItem::removeLeftovers (item);

    if (StagedItem::itemExists (item) && (folderToo || ! item.isDirectory()) && ! StagedItem::canRemove (item))
        failDelete (item);
}
} // namespace

Installer::Installer (Data& d, const Payload& p)
    : showWaitCursor ([] { juce::MouseCursor::showWaitCursor(); })
    , hideWaitCursor ([] { juce::MouseCursor::hideWaitCursor(); })
    , data (d)
    , payload (p)
{
}

juce::File Installer::maxPluginCache (const juce::File& root)
{
    return root.getChildFile ("Application Support")
        .getChildFile ("Cycling '74")
        .getChildFile ("Max 8")
        .getChildFile ("Settings")
        .getChildFile ("VST3s");
}

bool Installer::validate()
{
    // The data path must be exactly Application Support/company/product under the chosen root,
    // compared without regard to case; dataLocation 2 picks the user's root, and any other value
    // the common one.
    const auto root = data.dataLocation == 2 ? userRoot : commonRoot;
    const auto expected =
        root.getChildFile ("Application Support").getChildFile (AppVar::companyName).getChildFile (AppVar::productName);

    if (data.dataPath.isEmpty()
        || ! TextValue::toFile (data.dataPath).getFullPathName().equalsIgnoreCase (expected.getFullPathName()))
    {
        data.errorMessage = "No valid data location:\n\n" + data.dataPath;
        return false;
    }

    if (! TextValue::toFile (data.pluginPath).getFullPathName().containsIgnoreCase ("vst3"))
    {
        data.errorMessage = "No valid VST3 plugin path:\n\n" + data.pluginPath;
        return false;
    }

    if (! TextValue::toFile (data.maxPath).exists())
    {
        data.errorMessage = "No valid Ableton User Library path:\n\n" + data.maxPath;
        return false;
    }

    return true;
}

bool Installer::install()
{
    if (! validate())
        return false;

    // The flag stays true for the whole run and is set back whatever the outcome, since all three
    // exception types are caught below.
    Installation::isActive = true;

    if (showWaitCursor)
        showWaitCursor();

    bool ok = false;

    try
    {
        // A failure at the bundle leaves the device already installed and the manual not
        // attempted.
        createDataFolder();
        installDevice();
        installBundle();
        installManual();
        ok = true;
    }
    catch (const string_exception& e)
    {
        data.errorMessage = e.getMessage();
    }
    catch (const std::exception& e)
    {
        data.errorMessage = juce::String::fromUTF8 (e.what());
    }
    catch (const juce::String& text)
    {
        data.errorMessage = text;
    }

    if (ok)
        removeMaxCaches();

    if (hideWaitCursor)
        hideWaitCursor();

    Installation::isActive = false;
    return ok;
}

void Installer::createDataFolder()
{
    const auto folder = TextValue::toFile (data.dataPath);

    if (folder.exists())
        return;

    if (const auto result = folder.createDirectory(); result.failed())
        fail ("Couldn't create data-path:\n" + folder.getFullPathName() + "\n\nReason:\n" + result.getErrorMessage());
}

void Installer::installDevice()
{
    const auto folder = TextValue::toFile (data.maxPath);
    const auto device = folder.getChildFile (deviceName);
    checkRemovable (device, false);

    StagedItem staged (device);
    copySection (device, [&] { copyDevice (folder, staged); });
    commit (staged, device, false);

    // The device under its former name is removed only after the new one is committed; a failed
    // delete is not reported.
    const auto formerDevice = folder.getChildFile (formerDeviceName);

    if (formerDevice.existsAsFile())
        formerDevice.deleteFile();
}

void Installer::copyDevice (const juce::File& folder, const StagedItem& staged) const
{
    // The new device is made beside the old one, so the folder is what must be writable.
    if (! isWritable (folder))
        fail ("Access denied.");

    ZipArchive archive (payload.deviceZip, payload.deviceZipSize, payload);
    check (archive.open());

    // Only the first archive entry is used, and it must be a plain file of exactly the device's
    // name.
    const auto& entry = archive.getEntries().front();

    if (entry.isFolder || entry.isSymbolicLink || entry.name != deviceName)
        fail ("The device archive's first entry is " + entry.name + ", not the device file");

    // The sink names the final device path in its errors while it writes into the staged path;
    // finish compares the written size with the size the archive records and gives the file the
    // entry's time.
    FileSink file (folder.getChildFile (deviceName).getFullPathName());
    check (file.create (AT_FDCWD, staged.getPath().getFullPathName().toRawUTF8(), 0644));
    check (archive.extract (entry, [&file] (const uint8_t* bytes, size_t count) { return file.write (bytes, count); }));
    check (file.finish ((juce::int64) entry.size, entry.modified));
}

void Installer::installBundle()
{
    const auto folder = TextValue::toFile (data.pluginPath);
    const auto bundle = folder.getChildFile (bundleName);
    checkRemovable (bundle, true);

    StagedItem staged (bundle);
    copySection (bundle, [&] { copyBundle (folder, staged); });
    commit (staged, bundle, true);
}

void Installer::copyBundle (const juce::File& folder, const StagedItem& staged) const
{
    if (! isWritable (folder))
        fail ("Access denied.");

    ZipArchive archive (payload.bundleZip, payload.bundleZipSize, payload);
    check (archive.open());
    check (folder.createDirectory());
    check (staged.getPath().createDirectory());

    // The unpacker writes each entry below the staged folder and is also given the bundle's final
    // path.
    ArchiveUnpacker unpacker (staged.getPath(), folder.getChildFile (bundleName));

    for (const auto& entry : archive.getEntries())
        check (unpacker.unpack (archive, entry));
}

void Installer::installManual()
{
    const auto help = TextValue::toFile (data.dataPath).getChildFile (helpFolderName);

    if (! help.exists())
        if (const auto result = help.createDirectory(); result.failed())
            fail ("Couldn't create help-path:\n" + help.getFullPathName() + "\n\nReason:\n" + result.getErrorMessage());

    const auto manual = help.getChildFile (manualName);
    checkRemovable (manual, false);

    StagedItem staged (manual);
    copySection (manual, [&] { copyManual (help, staged); });
    commit (staged, manual, false);
}

void Installer::copyManual (const juce::File& help, const StagedItem& staged) const
{
    if (! isWritable (help))
        fail ("No write-access");

    const auto manual = help.getChildFile (manualName);
    const auto path = staged.getPath().getFullPathName();
    FileSink file (manual.getFullPathName());

    // A folder in the manual's place cannot be opened as a file.
    if (manual.isDirectory() || file.create (AT_FDCWD, path.toRawUTF8(), 0644).failed())
        fail ("Failed to open");

    // The manual is written, closed and read back in full against the payload before its pages are
    // handed back with releasePages.
    check (file.write (payload.manual, payload.manualSize));
    check (file.finish ((juce::int64) payload.manualSize));
    check (file.compareWith (AT_FDCWD, path.toRawUTF8(), payload.manual, payload.manualSize));
    payload.releasePages (payload.manual, payload.manual + payload.manualSize);
}

void Installer::removeMaxCaches() const
{
    // Two roots and two names give four cache files; missing ones are skipped, and a failed delete
    // does not fail the install.
    for (const auto& root : { userRoot, commonRoot })
    {
        for (const auto* name : { "Korvid.vst3info", "Korvid_Fx.vst3info" })
        {
            const auto cache = maxPluginCache (root).getChildFile (name);

            if (cache.existsAsFile())
                cache.deleteFile();
        }
    }
}
