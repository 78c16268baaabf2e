#include "install/engine/InstallTransaction.h"

#include "core/AppVar.h"
#include "core/HomeOwner.h"
#include "core/ProductLayout.h"
#include "core/JsonText.h"
#include "core/ScopedRootRights.h"
#include "core/TextValue.h"
#include "core/string_exception.h"
#include "data/Database.h"
#include "data/Log.h"
#include "install/engine/AppsEntry.h"
#include "install/engine/ArchiveUnpacker.h"
#include "install/engine/InstallJournal.h"
#include "install/engine/ProgressMeter.h"
#include "install/engine/Receipt.h"
#include "install/engine/StagedItem.h"
#include "install/engine/ZipArchive.h"
#include "platform/DiskSync.h"
#include "platform/ErrorText.h"
#include "platform/FileSink.h"
#include "platform/FileSystem.h"
#include "platform/FolderCache.h"
#include "platform/KeptProgram.h"
#include "platform/ProtectedFolders.h"
#include "platform/StopSignal.h"
#include "platform/UserIdentity.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>
#include <zlib.h>

namespace
{
[[noreturn]] void fail (const juce::String& text) { throw string_exception (text); }

juce::String copyText (const juce::File& item, const juce::String& reason)
{
    return "Couldn't copy new file:\n" + item.getFullPathName() + "\n\nReason:\n" + reason;
}

juce::String deleteText (const juce::File& item) { return "Couldn't delete existing file:\n" + item.getFullPathName(); }

[[noreturn]] void failCopy (const juce::File& item, const juce::String& reason) { fail (copyText (item, reason)); }

[[noreturn]] void failDelete (const juce::File& item) { fail (deleteText (item)); }

void check (const juce::Result& result)
{
    if (result.failed())
        fail (result.getErrorMessage());
}

/** Runs a copy section: any failure inside it names the item it was copying. */
template <typename Section>
void copySection (const juce::File& item, Section&& section)
{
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
        failCopy (item, TextValue::fromUtf8Lenient (e.what()));
    }
}

/** Runs work on a thread of its own, and waits for it at the latest when it goes: nothing the work uses may go
    first. What the work threw is kept for the caller. */
class BesideThread
{
public:
    template <typename Work>
    explicit BesideThread (Work work)
        : thread (
            [this, work]
            {
                try
                {
                    work();
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
            })
    {
    }

    ~BesideThread() { wait(); }

    void wait()
    {
        if (thread.joinable())
            thread.join();
    }

    /** What the work threw, once wait() returned; null when it finished. */
    std::exception_ptr failure;

private:
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (BesideThread)
};

juce::String megabytes (juce::int64 bytes) { return juce::String ((double) bytes / (1024.0 * 1024.0), 1); }
} // namespace

/** The checks before writing follow each other within moments and write nothing, so each question they put to the
    disk is asked once and its answer serves them all (under wine every look is a round of requests to its server).
    Answers are kept by identity too: run for another user's home, root may see what the user cannot. */
class InstallTransaction::Looks
{
public:
    /** What stands at path, a link described, never followed. */
    bool lookAt (const juce::File& path, FileInfo& info) { return ask (at, path, info, FileSystem::lookAt); }

    /** What path leads to, through any link. */
    bool lookThrough (const juce::File& path, FileInfo& info)
    {
        return ask (through, path, info, FileSystem::lookThrough);
    }

    bool exists (const juce::File& path)
    {
        FileInfo info;
        return lookAt (path, info);
    }

    juce::File nearestExisting (juce::File path)
    {
        while (! exists (path) && path.getParentDirectory() != path)
            path = path.getParentDirectory();

        return path;
    }

    /** FileSystem::mayAccess, with errno as it left it. */
    bool mayAccess (const juce::File& path, int access)
    {
        const auto key = std::tuple{ path.getFullPathName(), UserIdentity::effective(), access };
        auto found = rights.find (key);

        if (found == rights.end())
        {
            const auto allowed = FileSystem::mayAccess (path, access);
            found = rights.emplace (key, std::pair{ allowed, allowed ? 0 : errno }).first;
        }

        errno = found->second.second;
        return found->second.first;
    }

    /** Where path really lies: its nearest existing part with every link resolved, and the rest as named. */
    juce::File resolved (const juce::File& path)
    {
        juce::StringArray rest;
        auto existing = path;

        while (! exists (existing) && existing.getParentDirectory() != existing)
        {
            rest.insert (0, existing.getFileName());
            existing = existing.getParentDirectory();
        }

        const auto key = std::pair{ existing.getFullPathName(), UserIdentity::effective() };
        auto found = realPaths.find (key);

        if (found == realPaths.end())
        {
            auto real = existing;

            if (const auto named = FileSystem::realPath (existing))
                real = TextValue::toFile (TextValue::fromUtf8Lenient (named->c_str()));

            found = realPaths.emplace (key, real).first;
        }

        auto result = found->second;

        for (const auto& part : rest)
            result = result.getChildFile (part);

        return result;
    }

    /** FileSystem::spaceAt. */
    bool spaceAt (const juce::File& path, FileSystem::Space& space)
    {
        const auto key = std::pair{ path.getFullPathName(), UserIdentity::effective() };
        auto found = spaces.find (key);

        if (found == spaces.end())
        {
            FileSystem::Space asked;
            const auto ok = FileSystem::spaceAt (path, asked);
            found = spaces.emplace (key, std::pair{ ok, asked }).first;
        }

        space = found->second.second;
        return found->second.first;
    }

    /** Whether new items can be made at path: the path itself or its nearest existing parent must be
        writable. Unlike File::hasWriteAccess, a read-only file system counts for root too. */
    bool isWritable (const juce::File& path) { return mayAccess (nearestExisting (path), FileSystem::write); }

    /** 0 when the folder could be created with its missing parents, else the error that creating it
        would meet. Creates nothing. */
    int whyNotCreatable (const juce::File& folder)
    {
        const auto existing = nearestExisting (folder);

        if (! existing.isDirectory())
            return ENOTDIR;

        return mayAccess (existing, FileSystem::write | FileSystem::search) ? 0 : errno;
    }

    /** A missing folder must be creatable, with the text creating it would fail with ("data-path", "help-path"). */
    void checkCreatable (const juce::File& folder, const char* what)
    {
        if (folder.exists())
            return;

        if (const auto error = whyNotCreatable (folder); error != 0)
            fail ("Couldn't create " + juce::String (what) + ":\n" + folder.getFullPathName() + "\n\nReason:\n"
                  + ErrorText::of (error));
    }

    /** The old item must go when the new one takes its place; say so before writing anything. */
    void checkRemovable (const juce::File& item, bool folderToo)
    {
        if (exists (item) && (folderToo || ! item.isDirectory()) && ! StagedItem::canRemove (item))
            failDelete (item);
    }

private:
    struct Answer
    {
        bool found = false;
        FileInfo info;
        int error = 0;
    };

    using Key = std::pair<juce::String, juce::uint32>;

    bool ask (std::map<Key, Answer>& kept, const juce::File& path, FileInfo& info,
              bool (*look) (const juce::File&, FileInfo&))
    {
        const Key key{ path.getFullPathName(), UserIdentity::effective() };
        auto found = kept.find (key);

        if (found == kept.end())
        {
            Answer answer;
            answer.found = look (path, answer.info);
            answer.error = answer.found ? 0 : errno;
            found = kept.emplace (key, answer).first;
        }

        info = found->second.info;
        errno = found->second.error;
        return found->second.found;
    }

    std::map<Key, Answer> at, through;
    std::map<std::tuple<juce::String, juce::uint32, int>, std::pair<bool, int>> rights;
    std::map<Key, juce::File> realPaths;
    std::map<Key, std::pair<bool, FileSystem::Space>> spaces;
};

/** Folders whose new entries (a folder made, a file renamed into place) must reach the disk before a later step
    relies on them. Each is flushed once, with the rights it was changed with, at the point where that step needs it,
    however many entries went into it meanwhile: the data folder takes the help folder and the record, the home the
    plug-in folder and the data folder's first level. */
class InstallTransaction::FolderFlushes
{
public:
    /** folder, changed with the rights ScopedRootRights gives for rightsOf. */
    void add (const juce::File& folder, const juce::File& rightsOf)
    {
        for (const auto& pending : folders)
            if (pending.first == folder)
                return;

        folders.push_back ({ folder, rightsOf });
    }

    void add (const juce::Array<juce::File>& changed, const juce::File& rightsOf)
    {
        for (const auto& folder : changed)
            add (folder, rightsOf);
    }

    /** Flushes every folder added since the last time, in the order added; the first failure says which. */
    juce::Result flush()
    {
        auto result = juce::Result::ok();

        for (const auto& [folder, rightsOf] : folders)
            if (result.wasOk())
            {
                const ScopedRootRights rights (rightsOf);
                result = DiskSync::sync (folder);
            }

        folders.clear();
        return result;
    }

private:
    std::vector<std::pair<juce::File, juce::File>> folders;
};

InstallTransaction::InstallTransaction (InstallRequest r)
    : request (std::move (r))
{
}

juce::File InstallTransaction::recordRoot() const
{
    return request.scope == InstallScope::allUsers ? AppPath::getDataDirectory (commonRoot)
                                                   : TextValue::toFile (request.dataPath);
}

juce::File InstallTransaction::deviceFile() const
{
    return TextValue::toFile (request.maxPath).getChildFile (ProductLayout::deviceName);
}
juce::File InstallTransaction::withDevice (const juce::File& device) const
{
    return request.withMaxDevice ? device : juce::File();
}
juce::File InstallTransaction::bundleFolder() const
{
    return TextValue::toFile (request.pluginPath).getChildFile (ProductLayout::bundleName);
}
juce::File InstallTransaction::helpFolder() const
{
    return TextValue::toFile (request.dataPath).getChildFile (ProductLayout::helpFolderName);
}
juce::File InstallTransaction::uninstallerFile() const { return request.keptUninstaller(); }
juce::File InstallTransaction::manualFile() const { return helpFolder().getChildFile (ProductLayout::manualName); }

juce::String InstallTransaction::validate() const
{
    const auto expected =
        AppPath::getDataDirectory (request.dataLocation == DataLocation::user ? userRoot : commonRoot);

    // Run elevated for a user, the data folder is that user's: the product's folder below another
    // application-data root, never an arbitrary one.
    const auto isProductFolder = [] (const juce::File& folder)
    {
        for (auto root = folder.getParentDirectory(); root != root.getParentDirectory();
             root = root.getParentDirectory())
            if (AppPath::getDataDirectory (root) == folder)
                return true;

        return false;
    };

    if (request.dataPath.isEmpty()
        || ! (TextValue::toFile (request.dataPath).getFullPathName().equalsIgnoreCase (expected.getFullPathName())
              || (request.scope == InstallScope::allUsers && isProductFolder (TextValue::toFile (request.dataPath)))))
        return "No valid data location:\n\n" + request.dataPath;

    // A name the platform would refuse or quietly change (on Windows: VST3., CON, C:name) is refused as given.
    for (const auto& folder : { request.pluginPath, request.withMaxDevice ? request.maxPath : juce::String() })
        if (const auto usable = FileSystem::checkUsableName (folder); usable.failed())
            return usable.getErrorMessage();

    if (! TextValue::toFile (request.pluginPath).getFullPathName().containsIgnoreCase ("vst3"))
        return "No valid VST3 plugin path:\n\n" + request.pluginPath
               + "\n\nHosts find plug-ins in VST3 folders: the folder's path must contain \"vst3\".";

    if (request.withMaxDevice && ! TextValue::toFile (request.maxPath).exists())
        return "No valid Ableton User Library path:\n\n" + request.maxPath;

    // Run for another user's home, the installer works in that home and in the system plug-in folder itself, and
    // nowhere else: the same rule the receipt it leaves is read by, so every later command can use it.
    for (const auto& [folder, mayBeSystem] :
         { std::pair{ request.pluginPath, true },
           std::pair{ request.withMaxDevice ? request.maxPath : juce::String(), false } })
        if (folder.isNotEmpty() && ! HomeOwner::isTrusted (TextValue::toFile (folder), mayBeSystem))
            return "Run for another user's home, the installer works only in that home and in the system plug-in "
                   "folder "
                   + AppPath::getSystemPluginFolder().getFullPathName() + ":\n\n" + folder
                   + "\n\nChoose a folder there. Nothing was changed.";

    return {};
}

InstallOutcome InstallTransaction::install (const InstallProgress& progress)
{
    InstallOutcome outcome;
    outcome.message = validate();

    if (outcome.message.isNotEmpty())
        return outcome;

    // What only the file system's services know about a folder (on Windows its volume, owner and rights) is asked
    // once per folder in this install, not again for every file and every look.
    const FolderCache folders;
    // The receipt and the record live with the install's owner: the machine for all users, else the user.
    const auto dataRoot = recordRoot();
    bool recorded = false, swapping = false;
    restoreFailed = false;

    // Until the first swap, a stop request undoes what was staged, and nothing has changed.
    const auto stopIfAsked = []
    {
        if (const auto signal = StopSignal::received(); signal != 0)
            fail ("stopped by " + StopSignal::nameOf (signal));
    };

    try
    {
        // An install cut off earlier is brought to one release before anything is judged or written.
        InstallJournal::recover (dataRoot);
        stopIfAsked();

        // An item the last install put into another folder than this one's leaves in the same change: two
        // bundles would both be loaded by hosts, and the receipt would forget one.
        const auto last = Receipt::read (dataRoot);
        const auto moved = movedItems (last);
        std::vector<std::unique_ptr<StagedItem>> leaving;

        for (const auto& old : moved)
            leaving.push_back (std::make_unique<StagedItem> (old));

        const auto bytesToWrite = preflight (moved);
        stopIfAsked();
        // Every folder made from here to the first swap is flushed into its parent once, with the record.
        FolderFlushes beforeSwaps;
        createDataFolder (beforeSwaps);
        createRecordFolder (beforeSwaps);
        createHelpFolder (beforeSwaps);

        // The device only when chosen; the plug-in and the manual always.
        StagedItem bundle (bundleFolder()), manual (manualFile());
        std::optional<StagedItem> device, uninstaller;
        std::vector<const StagedItem*> items;

        if (request.withMaxDevice)
            items.push_back (&device.emplace (deviceFile()));

        items.insert (items.end(), { &bundle, &manual });

        // Where the system lists installed programs, a copy of the installer stays to remove the product.
        if (uninstallerFile() != juce::File())
        {
            const auto folder = uninstallerFile().getParentDirectory();
            juce::Array<juce::File> parents;

            if (const auto made = DiskSync::createFolder (folder, std::nullopt, parents); made.failed())
                failCopy (uninstallerFile(), made.getErrorMessage());

            beforeSwaps.add (parents, folder);

            items.push_back (&uninstaller.emplace (uninstallerFile()));
        }

        for (const auto* item : items)
            StagedItem::removeLeftovers (item->getTarget());

        // Even the staged copies are recorded first: a run killed while writing them leaves a record by which
        // the next start removes them. Without fingerprints it says that nothing was placed yet. It needs no
        // flush: a power cut takes the staged names, never flushed into their folders, with it.
        auto record = recordFor (items, leaving, nullptr);

        if (const auto written = record.write (dataRoot, false); written.failed())
            failCopy (items.front()->getTarget(), written.getErrorMessage());

        recorded = true;
        ProgressMeter meter (progress, bytesToWrite);

        // Nothing takes its place before all three stand complete and checked beside their places.
        // Every staged file is flushed as it is closed and the bundle's own folders once unpacked.
        std::map<const StagedItem*, juce::String> staged;
        juce::String deviceFingerprint, manualFingerprint, uninstallerFingerprint;
        // Which of the items beside the bundle failed first, in the order the items are listed.
        const StagedItem* failedBeside = nullptr;

        // The receipt's bytes are known before anything is staged: written aside and flushed beside the items, they
        // only need their rename once the items stand. Where that cannot be done here, the receipt is written whole
        // after the swaps, as it always was.
        const auto receiptFile = Receipt::fileIn (dataRoot);
        juce::File receiptAside;
        // Made here: what it names is looked up with the answers this thread keeps (FolderCache).
        const auto receiptToWrite = Receipt::forInstall (request, payload);
        const auto writeReceiptAside = [&]
        {
            if (const auto& receipt = receiptToWrite; ! receipt.files.empty())
                if (const auto scratch = FileSink::scratchFor (receiptFile);
                    FileSink::writeAside (receiptFile, scratch, JsonText::toString (receipt.toVar()).toStdString())
                        .wasOk())
                    receiptAside = scratch;
        };
        // An install that fails before it used the bytes written aside takes them away again.
        const struct RemoveUnused
        {
            const juce::File& file;
            ~RemoveUnused()
            {
                if (file != juce::File())
                    file.deleteFile();
            }
        } removeUnused{ receiptAside };

        const auto stageBeside = [&]
        {
            const auto section = [&failedBeside] (const StagedItem& item, auto&& stage)
            {
                try
                {
                    copySection (item.getTarget(), stage);
                }
                catch (...)
                {
                    failedBeside = &item;
                    throw;
                }
            };

            if (device)
                section (*device, [&] { deviceFingerprint = stageDevice (*device, meter); });

            section (manual, [&] { manualFingerprint = stageManual (manual, meter); });

            if (uninstaller)
                section (*uninstaller, [&] { uninstallerFingerprint = stageUninstaller (*uninstaller); });

            writeReceiptAside();
        };

        // The bundle's inflation keeps a processor busy while the other items' writes and flushes mostly wait on the
        // disk: they are staged side by side, on a second thread. Not where a step takes root's rights back, which
        // are the whole process's, every thread's: there one item follows the other.
        const auto sideBySide = ! HomeOwner::isActingForOwner();
        std::exception_ptr bundleFailure;
        {
            std::optional<BesideThread> beside;

            // Where no thread can be started, one item follows the other.
            if (sideBySide)
            {
                try
                {
                    beside.emplace (stageBeside);
                }
                catch (const std::system_error&)
                {
                    beside.reset();
                }
            }

            if (! beside && device)
                copySection (deviceFile(), [&] { deviceFingerprint = stageDevice (*device, meter); });

            try
            {
                copySection (bundleFolder(),
                             [&]
                             {
                                 const ScopedRootRights rights (bundleFolder().getParentDirectory());
                                 staged[&bundle] = stageBundle (bundle, meter, beforeSwaps);
                             });
            }
            catch (...)
            {
                bundleFailure = std::current_exception();
            }

            if (beside)
            {
                // The first failure in the items' order is the one reported, as when one followed the other.
                beside->wait();

                if (beside->failure != nullptr && device && failedBeside == &*device)
                    std::rethrow_exception (beside->failure);

                if (bundleFailure != nullptr)
                    std::rethrow_exception (bundleFailure);

                if (beside->failure != nullptr)
                    std::rethrow_exception (beside->failure);
            }
            else
            {
                if (bundleFailure != nullptr)
                    std::rethrow_exception (bundleFailure);

                copySection (manualFile(), [&] { manualFingerprint = stageManual (manual, meter); });

                if (uninstaller)
                    copySection (uninstaller->getTarget(),
                                 [&] { uninstallerFingerprint = stageUninstaller (*uninstaller); });
            }
        }

        if (device)
            staged[&*device] = deviceFingerprint;

        staged[&manual] = manualFingerprint;

        if (uninstaller)
            staged[&*uninstaller] = uninstallerFingerprint;

        meter.reportSoFar();
        stopIfAsked();

        // The record of the change is on the disk before the first swap: whatever cuts the swaps short,
        // the next start finds it and brings the three items to one release. Its folder is flushed with the
        // folders made for this install.
        record = recordFor (items, leaving, &staged);

        if (const auto written = record.write (dataRoot, true, false); written.failed())
            failCopy (items.front()->getTarget(), written.getErrorMessage());

        beforeSwaps.add (dataRoot, dataRoot);

        if (const auto flushed = beforeSwaps.flush(); flushed.failed())
            failCopy (items.front()->getTarget(), flushed.getErrorMessage());

        std::vector<Step> steps;

        if (device)
            steps.push_back ({ &*device, false, false });

        steps.insert (steps.end(), { { &bundle, true, false }, { &manual, false, false } });

        if (uninstaller)
            steps.push_back ({ &*uninstaller, false, false });

        for (auto& old : leaving)
            steps.push_back ({ old.get(), false, true });

        // From here the change is finished or undone as a whole; a stop request waits for it.
        stopIfAsked();
        swapping = true;
        placeAll (steps);

        // The receipt is part of the change: verify, repair and uninstall work from nothing else. It is written
        // while every earlier item can still come back; an install that cannot leave one does not report success.
        const auto aside = std::exchange (receiptAside, juce::File());

        if (const auto receipted = writeReceipt (dataRoot, last, aside); receipted.failed())
            restoreAndFail (steps, steps.size(),
                            "Couldn't write the receipt of the installation:\n"
                                + Receipt::fileIn (dataRoot).getFullPathName() + "\n\nReason:\n"
                                + receipted.getErrorMessage() + "\n\nThe earlier installation was put back as it was.");

        for (auto& step : steps)
            step.item->commit();

        for (const auto& file : record.removeWhenDone)
            if (file.existsAsFile())
                FileSystem::remove (file); // read-only or not

        // Where an old item was removed, that removal is durable before the record goes, so no hidden copy
        // outlives it. The record's own removal may be lost: the next start then finds all placed and is done.
        FolderFlushes removals;

        for (const auto& item : record.items)
            if (item.hadOld)
                removals.add (item.target.getParentDirectory(), item.target.getParentDirectory());

        removals.flush();

        if (const auto retired = InstallJournal::retire (dataRoot, false); retired.failed())
            Log::write (retired.getErrorMessage(), "InstallTransaction.install", LogEntryTyp::Warning, {});

        outcome.success = true;
        // A device the last install put in and this one leaves out went with the change.
        if (! request.withMaxDevice && last && last->hasItem (ProductItem::device)
            && moved.contains (last->itemFile (ProductItem::device)))
            outcome.removedDevice = last->itemFile (ProductItem::device);
        meter.complete();
    }
    catch (const string_exception& e)
    {
        outcome.message = e.getMessage();
    }
    catch (const std::exception& e)
    {
        outcome.message = TextValue::fromUtf8Lenient (e.what());
    }

    if (! outcome.success && ! swapping)
        if (const auto signal = StopSignal::received(); signal != 0)
        {
            outcome.stoppedBy = signal;
            outcome.message = "The installation was stopped by " + StopSignal::nameOf (signal)
                              + " before anything took its place. Nothing was changed.";
        }

    // The staged copies are gone with their owners by now. What could not be put back stays recorded, so
    // that the next start tries again.
    if (recorded && ! outcome.success && ! restoreFailed)
        InstallJournal::retire (dataRoot);

    return outcome;
}

uint64_t InstallTransaction::preflight (const juce::Array<juce::File>& moved) const
{
    const auto dataFolder = TextValue::toFile (request.dataPath);
    Looks looks;

    // Inside the home nothing of ours may be a link: it could lead the install out of the home.
    if (const auto link = HomeOwner::linkInside (
            { dataFolder, helpFolder(), manualFile(), withDevice (deviceFile()), bundleFolder() });
        link != juce::File())
        fail ("A link stands where the installer expects a file or folder of its own:\n" + link.getFullPathName()
              + "\n\nNothing was written.");

    if (const auto apart = checkNesting (looks, withDevice (deviceFile()), bundleFolder(), manualFile(), moved);
        apart.failed())
        fail (apart.getErrorMessage());

    // A destination that stands must be a folder (reached through links, as the user named it): a pipe or a file
    // there would fail the change only after its first write.
    juce::Array<juce::File> destinations{ dataFolder, helpFolder(), bundleFolder().getParentDirectory() };

    if (request.withMaxDevice)
        destinations.add (deviceFile().getParentDirectory());

    for (const auto& folder : destinations)
        if (FileInfo info; looks.lookThrough (folder, info) && ! info.isFolder())
            fail ("Not a folder:\n" + folder.getFullPathName() + "\n\nChoose a folder. Nothing was written.");

    // The item that moves away must be removable where it stands.
    for (const auto& old : moved)
    {
        const ScopedRootRights rights (old.getParentDirectory());
        looks.checkRemovable (old, true);
    }

    looks.checkCreatable (dataFolder, "data-path");

    const auto records = recordRoot();
    {
        const ScopedRootRights rights (records);
        looks.checkCreatable (records, "the folder of the installation's receipt");
    }

    // The receipt must be writable where it goes: a folder in its place would fail the change at its very end.
    if (FileInfo info; looks.lookAt (Receipt::fileIn (records), info) && ! info.isFile())
        fail ("Couldn't write the receipt of the installation:\n" + Receipt::fileIn (records).getFullPathName()
              + "\n\nReason:\nSomething other than a file stands in its place. Move it away and install again. "
                "Nothing was written.");

    // The database step after the files opens the product database; what stands in its place that no database can
    // be is refused before anything is written, rather than after the files changed.
    if (AppPath::dbPath.isAChildOf (dataFolder))
        if (const auto place = Database::checkPlace (AppPath::dbPath); place.failed())
            fail ("The product's settings could not be updated: " + place.getErrorMessage()
                  + ".\n\nMove it away and install again. Nothing was written.");

    if (request.withMaxDevice)
    {
        const auto device = deviceFile();
        looks.checkRemovable (device, false);

        // The new device is made beside the old one, so the folder is what must be writable.
        if (! looks.isWritable (device.getParentDirectory()))
            failCopy (device, "Access denied.");

        if (device.isDirectory())
            failCopy (device, "A folder is in the way: " + device.getFullPathName());
    }

    const auto bundle = bundleFolder();
    {
        const ScopedRootRights rights (bundle.getParentDirectory());
        looks.checkRemovable (bundle, true);

        if (! looks.isWritable (bundle.getParentDirectory()))
            failCopy (bundle, "Access denied.");
    }

    const auto help = helpFolder();

    looks.checkCreatable (help, "help-path");

    const auto manual = manualFile();
    looks.checkRemovable (manual, false);

    if (! looks.isWritable (help))
        failCopy (manual, "No write-access");

    // A folder in the manual's place cannot be opened as a file.
    if (manual.isDirectory())
        failCopy (manual, "Failed to open");

    return checkSpace (looks);
}

juce::int64 InstallTransaction::spaceFor (const juce::Array<juce::int64>& fileSizes, int folderCount,
                                          juce::int64 blockSize)
{
    blockSize = juce::jmax ((juce::int64) 512, blockSize);
    juce::int64 total = (fileSizes.size() + folderCount) * blockSize;

    for (const auto size : fileSizes)
        total += (size + blockSize - 1) / blockSize * blockSize;

    return total;
}

uint64_t InstallTransaction::checkSpace (Looks& looks) const
{
    struct Need
    {
        juce::File item;
        juce::Array<juce::int64> files;
        int folders = 0;
    };

    // The old items stay until all three new ones stand, so each new item needs its whole size.
    Need device{ deviceFile(), {}, 0 };
    Need bundle{ bundleFolder(), {}, 1 };
    // The help folder and the data folder may be new.
    Need manual{ manualFile(), { (juce::int64) payload.manualSize }, 2 };

    // An archive that does not open counts as empty here; writing it reports why.
    if (ZipArchive archive (payload.deviceZip, payload.deviceZipSize, payload);
        request.withMaxDevice && archive.open().wasOk())
        device.files.add ((juce::int64) archive.getEntries().front().size);

    if (ZipArchive archive (payload.bundleZip, payload.bundleZipSize, payload); archive.open().wasOk())
        for (const auto& entry : archive.getEntries())
        {
            if (entry.isFolder)
                ++bundle.folders;
            else
                bundle.files.add ((juce::int64) entry.size);
        }

    struct Disk
    {
        juce::uint64 id;
        juce::File firstItem;
        juce::int64 needed;
        juce::int64 available;
    };

    std::vector<Disk> disks;

    for (const auto* need : { &device, &bundle, &manual })
    {
        if (need == &device && ! request.withMaxDevice)
            continue;

        const auto existing = looks.nearestExisting (need->item.getParentDirectory());
        FileSystem::Space space;

        // What cannot be looked at is not judged here; writing reports what goes wrong.
        if (! looks.spaceAt (existing, space))
            continue;

        const auto block = space.blockSize;
        const auto bytes = spaceFor (need->files, need->folders, block);
        auto disk = std::find_if (disks.begin(), disks.end(), [&] (const Disk& d) { return d.id == space.device; });

        if (disk == disks.end())
        {
            // A small margin for what the file system itself writes: folder blocks, journal, inodes.
            disks.push_back ({ space.device, need->item, 16 * block, space.available });
            disk = disks.end() - 1;
        }

        disk->needed += bytes;
    }

    for (const auto& disk : disks)
        if (disk.needed > disk.available)
            failCopy (disk.firstItem, "Not enough disk space: " + megabytes (disk.needed) + " MB needed, "
                                          + megabytes (disk.available) + " MB free");

    uint64_t bytes = 0;

    for (const auto* need : { &device, &bundle, &manual })
        for (const auto size : need->files)
            bytes += (uint64_t) size;

    return bytes;
}

void InstallTransaction::createDataFolder (FolderFlushes& flushes)
{
    const auto folder = TextValue::toFile (request.dataPath);

    if (folder.exists())
        return;

    juce::Array<juce::File> parents;

    if (const auto result = DiskSync::createFolder (folder, std::nullopt, parents); result.failed())
        fail ("Couldn't create data-path:\n" + folder.getFullPathName() + "\n\nReason:\n" + result.getErrorMessage());

    flushes.add (parents, folder);
}

void InstallTransaction::createRecordFolder (FolderFlushes& flushes)
{
    const auto folder = recordRoot();
    const ScopedRootRights rights (folder);
    juce::Array<juce::File> parents;

    // The machine's folder is read by every user's verify; written by administrators alone.
    if (! folder.exists())
        if (const auto result = DiskSync::createFolder (folder, 0755, parents); result.failed())
            fail ("Couldn't create the folder of the installation's receipt:\n" + folder.getFullPathName()
                  + "\n\nReason:\n" + result.getErrorMessage());

    flushes.add (parents, folder);
}

void InstallTransaction::createHelpFolder (FolderFlushes& flushes)
{
    const auto help = helpFolder();
    juce::Array<juce::File> parents;

    if (! help.exists())
        if (const auto result = DiskSync::createFolder (help, std::nullopt, parents); result.failed())
            fail ("Couldn't create help-path:\n" + help.getFullPathName() + "\n\nReason:\n" + result.getErrorMessage());

    flushes.add (parents, help);
}

juce::String InstallTransaction::stageDevice (const StagedItem& staged, ProgressMeter& meter) const
{
    const auto device = deviceFile();
    ZipArchive archive (payload.deviceZip, payload.deviceZipSize, payload);
    check (archive.open());

    const auto& entry = archive.getEntries().front();

    if (entry.isFolder || entry.isSymbolicLink || entry.name != ProductLayout::deviceName)
        fail ("The device archive's first entry is " + entry.name + ", not the device file");

    FileSink file (device.getFullPathName());
    check (file.create (staged.getPath(), 0644));
    check (archive.extract (entry,
                            [&file, &meter] (const uint8_t* bytes, size_t count)
                            {
                                auto written = file.write (bytes, count);

                                if (written.wasOk())
                                    return meter.add (count);

                                return written;
                            }));
    check (file.finish ((juce::int64) entry.size, entry.modified));

    // The archive checked every byte it handed out against its CRC-32, and the file holds exactly their number.
    return InstallJournal::Listing::ofFile ((juce::int64) entry.size, entry.crc);
}

juce::String InstallTransaction::stageBundle (const StagedItem& staged, ProgressMeter& meter,
                                              FolderFlushes& flushes) const
{
    const auto folder = TextValue::toFile (request.pluginPath);
    ZipArchive archive (payload.bundleZip, payload.bundleZipSize, payload);
    check (archive.open());
    // Exactly 0755 whatever the umask, like every folder of the bundle: every user's host must read them.
    juce::Array<juce::File> parents;
    check (DiskSync::createFolder (folder, 0755, parents));
    flushes.add (parents, folder);

    // Made private, then opened to readers, so that under no umask can another user put anything into it
    // meanwhile. Not flushed: a power cut takes the staged name with it, as the record written before expects.
    const auto stagedPath = staged.getPath().getFullPathName();

    if (! FileSystem::makeFolder (staged.getPath(), 0700) || ! FileSystem::setMode (staged.getPath(), 0755))
        fail ("Failed to create target folder: " + stagedPath + " (" + ErrorText::of (errno) + ")");

    ArchiveUnpacker unpacker (staged.getPath(), bundleFolder());
    unpacker.meter = &meter;

    for (const auto& entry : archive.getEntries())
        check (unpacker.unpack (archive, entry));

    check (unpacker.syncFolders());
    return unpacker.fingerprint();
}

juce::String InstallTransaction::stageManual (const StagedItem& staged, ProgressMeter& meter) const
{
    const auto manual = manualFile();
    FileSink file (manual.getFullPathName());

    if (file.create (staged.getPath(), 0644).failed())
        fail ("Failed to open");

    check (file.write (payload.manual, payload.manualSize));
    meter.add (payload.manualSize);
    check (file.finish ((juce::int64) payload.manualSize));
    check (file.compareWith (staged.getPath(), payload.manual, payload.manualSize));

    // What was read back equals these bytes.
    const auto crc = ::crc32 (::crc32 (0L, Z_NULL, 0), (const Bytef*) payload.manual, (uInt) payload.manualSize);
    payload.releasePages (payload.manual, payload.manual + payload.manualSize);
    return InstallJournal::Listing::ofFile ((juce::int64) payload.manualSize, (uint32_t) crc);
}

juce::String InstallTransaction::stageUninstaller (const StagedItem& staged) const
{
    const auto source = KeptProgram::programToKeep();
    juce::FileInputStream in (source);

    if (! in.openedOk())
        fail ("Couldn't read the installer's own file " + source.getFullPathName() + ": "
              + in.getStatus().getErrorMessage());

    FileSink file (staged.getTarget().getFullPathName());
    check (file.create (staged.getPath(), 0755));
    juce::HeapBlock<char> buffer (1 << 20);
    juce::int64 total = 0;
    auto crc = ::crc32 (0L, Z_NULL, 0);

    for (;;)
    {
        const auto count = in.read (buffer, 1 << 20);

        if (count < 0)
            fail ("Couldn't read the installer's own file " + source.getFullPathName());

        if (count == 0)
            break;

        check (file.write (buffer, (size_t) count));
        crc = ::crc32 (crc, (const Bytef*) buffer.get(), (uInt) count);
        total += count;
    }

    if (total != in.getTotalLength())
        fail ("Couldn't read the installer's own file " + source.getFullPathName());

    check (file.finish (total));
    return InstallJournal::Listing::ofFile (total, (uint32_t) crc);
}

void InstallTransaction::restoreAndFail (const std::vector<Step>& steps, size_t count, juce::String message)
{
    // Every item already placed goes back as it was, the last one first.
    for (auto j = count; j-- > 0;)
        if (const auto restored = steps[j].item->restore(); restored.failed())
        {
            message << "\n\n" << restored.getErrorMessage();
            restoreFailed = true;
        }

    fail (message);
}

void InstallTransaction::placeAll (const std::vector<Step>& steps)
{
    const auto restoreFirst = [this, &steps] (size_t count, const juce::String& message)
    { restoreAndFail (steps, count, message); };

    // The swaps follow each other directly: only between the first and the last can another process
    // see a mix of the two releases.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const auto moved = step.leaving ? step.item->moveAside() : step.item->place (step.mayReplaceFolder);

        if (moved.failed())
            restoreFirst (i, step.item->wasRefused() ? deleteText (step.item->getTarget())
                                                     : copyText (step.item->getTarget(), moved.getErrorMessage()));
    }

    // Only what reached the disk counts as installed: each folder that an item entered or left is flushed, once.
    std::vector<juce::File> flushed;

    for (const auto& step : steps)
    {
        const auto folder = step.item->getTarget().getParentDirectory();

        if (std::find (flushed.begin(), flushed.end(), folder) != flushed.end())
            continue;

        const ScopedRootRights rights (folder);

        if (const auto synced = DiskSync::sync (folder); synced.failed())
            restoreFirst (steps.size(), copyText (step.item->getTarget(), synced.getErrorMessage()));

        flushed.push_back (folder);
    }
}

juce::Array<juce::File> InstallTransaction::movedItems (const std::optional<Receipt>& last) const
{
    juce::Array<juce::File> moved;

    if (! last)
        return moved;

    // Run for another user's home, the receipt is that user's to write: it leads root nowhere else.
    if (const auto trusted = last->checkFoldersForRoot(); trusted.failed())
        fail (trusted.getErrorMessage());

    // A device left out this time is an item that moves nowhere: it leaves too.
    for (const auto& [item, now] :
         { std::pair{ ProductItem::device, withDevice (deviceFile()) },
           std::pair{ ProductItem::bundle, bundleFolder() }, std::pair{ ProductItem::manual, manualFile() } })
    {
        if (! last->hasItem (item))
            continue;

        const auto before = last->itemFile (item);
        const ScopedRootRights rights (before.getParentDirectory());

        // Whatever the last receipt says, nothing leaves the system's folders or another user's home.
        if (before != now && StagedItem::itemExists (before) && ProtectedFolders::whyProtected (before).isEmpty())
            moved.add (before);
    }

    // An uninstaller kept for the other scope leaves with the receipt that named it.
    if (last->uninstaller != juce::File() && last->uninstaller != uninstallerFile()
        && StagedItem::itemExists (last->uninstaller))
        moved.add (last->uninstaller);

    return moved;
}

juce::Result InstallTransaction::checkNesting (const juce::File& device, const juce::File& bundle,
                                               const juce::File& manual, const juce::Array<juce::File>& leaving)
{
    Looks looks;
    return checkNesting (looks, device, bundle, manual, leaving);
}

juce::Result InstallTransaction::checkNesting (Looks& looks, const juce::File& device, const juce::File& bundle,
                                               const juce::File& manual, const juce::Array<juce::File>& leaving)
{
    const auto resolved = [&looks] (const juce::File& path) { return looks.resolved (path); };

    struct Place
    {
        juce::File item, folder;
        const char *itemName, *folderName;
    };

    std::vector<Place> places{ { resolved (bundle), resolved (bundle.getParentDirectory()), "plug-in bundle",
                                 "VST3 folder" },
                               { resolved (manual), resolved (manual.getParentDirectory()), "manual", "help folder" } };

    if (device != juce::File())
        places.insert (places.begin(), { resolved (device), resolved (device.getParentDirectory()),
                                         "Max for Live device", "Max for Live folder" });

    const auto inside = [] (const Place& inner, const juce::File& outer)
    { return inner.folder == outer || inner.folder.isAChildOf (outer); };

    // One item replaced whole would take another with it: the old bundle, say, with a device placed inside it.
    for (const auto& outer : places)
        for (const auto& inner : places)
            if (&outer != &inner && inside (inner, outer.item))
                return juce::Result::fail ("The " + juce::String (inner.folderName) + " lies inside the "
                                           + outer.itemName + ", which the installation replaces as a whole:\n"
                                           + inner.folder.getFullPathName()
                                           + "\n\nChoose a folder outside it. Nothing was written.");

    // Nor may a new item go inside an installed one that leaves with this change: the new bundle inside the old
    // one's Contents, say, would change the installed release and then go with it.
    for (const auto& old : leaving)
        for (const auto& inner : places)
            if (const auto item = resolved (old); inside (inner, item))
                return juce::Result::fail (
                    "The " + juce::String (inner.folderName) + " lies inside " + item.getFullPathName()
                    + ", which the installation removes from its earlier place:\n" + inner.folder.getFullPathName()
                    + "\n\nChoose a folder outside it. Nothing was written.");

    return juce::Result::ok();
}

juce::Result InstallTransaction::writeReceipt (const juce::File& dataRoot, const std::optional<Receipt>& last,
                                               const juce::File& aside) const
{
    const auto receipt = Receipt::forInstall (request, payload);

    // A payload without a manifest (one a test or a benchmark builds) says nothing a receipt could hold; the
    // previous receipt must not outlive the change either: it would name another release, perhaps other folders,
    // which an uninstall would then empty.
    if (receipt.files.empty())
    {
        const auto removed = Receipt::remove (dataRoot);
        return removed.failed() || ! request.keepUninstaller ? removed : AppsEntry::match (request.scope, std::nullopt);
    }

    // The system's entry is written with the receipt: both describe what stands, or neither changes.
    auto written = juce::Result::ok();

    if (aside != juce::File())
    {
        const ScopedRootRights rights (dataRoot);
        written = FileSink::putInPlace (aside, Receipt::fileIn (dataRoot));
    }
    else
    {
        written = receipt.write (dataRoot);
    }

    if (written.wasOk() && request.keepUninstaller)
        written = AppsEntry::match (request.scope, receipt);

    if (written.failed())
    {
        // The write replaces the file in one step, but the step may have happened before a later part failed: the
        // earlier receipt and entry go back with the earlier items.
        auto back = last ? last->write (dataRoot) : Receipt::remove (dataRoot);

        if (request.keepUninstaller)
            if (const auto entry = AppsEntry::match (request.scope, last); back.wasOk())
                back = entry;

        if (back.failed())
            Log::write (back.getErrorMessage(), "InstallTransaction.install", LogEntryTyp::Warning, {});
    }

    return written;
}

InstallJournal InstallTransaction::recordFor (const std::vector<const StagedItem*>& items,
                                              const std::vector<std::unique_ptr<StagedItem>>& leaving,
                                              const std::map<const StagedItem*, juce::String>* staged) const
{
    InstallJournal record;
    record.scope = request.scope;
    record.entry = request.keepUninstaller;

    for (const auto* item : items)
    {
        const ScopedRootRights rights (item->getTarget().getParentDirectory());
        juce::String fingerprint;

        // Made while the item was written; read back only where that could not be trusted.
        if (staged != nullptr)
        {
            const auto found = staged->find (item);
            fingerprint = found != staged->end() && found->second.isNotEmpty()
                              ? found->second
                              : InstallJournal::fingerprint (item->getPath());
        }

        record.items.push_back ({ item->getTarget(), item->getPath(), item->getAsidePath(),
                                  StagedItem::itemExists (item->getTarget()), fingerprint, false });
    }

    for (const auto& item : leaving)
        record.items.push_back ({ item->getTarget(), item->getPath(), item->getAsidePath(), true, {}, true });

    // A recovery that completes this install leaves the receipt the install would have left.
    if (auto receipt = Receipt::forInstall (request, payload); ! receipt.files.empty())
        record.receipt = std::move (receipt);

    if (request.withMaxDevice)
        record.removeWhenDone.add (TextValue::toFile (request.maxPath).getChildFile (ProductLayout::formerDeviceName));

    // Max's cached descriptions of the former plug-in, in both application-data roots.
    for (const auto& root : { userRoot, commonRoot })
        for (const auto* name : ProductLayout::maxCacheNames)
            record.removeWhenDone.add (AppPath::getMaxPluginCacheDirectory (root).getChildFile (name));

    return record;
}
