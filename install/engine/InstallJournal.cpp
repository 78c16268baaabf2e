/*
 * Keeps the durable record of an install's or uninstall's intended swaps as JSON in the data root,
 * and brings the items back to one release when a later start finds that record. An item's
 * fingerprint is a text listing of every entry below it (path, kind, size and CRC-32, or link
 * target), hashed with CRC-32 and suffixed with the listing's length. Listing rebuilds the same
 * text from what an unpacker wrote, so a staged item need not be read back. recover() reads and
 * vets the record, chooses forward or back by comparing fingerprints, finishes or undoes every
 * item, flushes their folders, settles the receipt and the system's entry, then retires the
 * record; recoverIfIdle() takes the install lock first.
 */
#include "install/engine/InstallJournal.h"

#include "core/HomeOwner.h"
#include "core/JsonText.h"
#include "core/ProductLayout.h"
#include "core/ScopedRootRights.h"
#include "core/TextValue.h"
#include "data/Log.h"
#include "install/engine/AppsEntry.h"
#include "install/engine/InstallLock.h"
#include "install/engine/StagedItem.h"
#include "platform/DiskSync.h"
#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSink.h"
#include "platform/FileSystem.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <zlib.h>

namespace
{

// A record names three items and a few files; anything far larger is not one of ours.
constexpr juce::int64 maxRecordSize = 64 * 1024;

/** CRC-32 and size of a plain file, read without following a link. */
bool checksumFile (const juce::File& file, uint32_t& crc, juce::int64& size)
{
    // noFollow makes a symbolic link fail to open here instead of checksumming its target, so
    // describe() decides how links are listed.
    const auto fd = FileDescriptor::open (file, FileDescriptor::noFollow);

    if (fd < 0)
        return false;

    // The buffer is reused for every read; size counts the bytes actually read, not what the file
    // system reports.
    std::vector<uint8_t> buffer (256 * 1024);
    uLong sum = ::crc32 (0L, Z_NULL, 0);
    size = 0;

    for (;;)
    {
        const auto got = FileDescriptor::read (fd, buffer.data(), buffer.size());

        // An interrupted read is retried rather than ending the checksum early.
        if (got < 0 && errno == EINTR)
            continue;

        // Zero is the end of the file and the only success; a negative result is an error, and the
        // descriptor is closed either way.
        if (got <= 0)
        {
            FileDescriptor::close (fd);
            crc = (uint32_t) sum;
            return got == 0;
        }

        sum = ::crc32 (sum, buffer.data(), (uInt) got);
        size += got;
    }
}

// One line per entry of an item, whether read from the disk or noted while it was written.
void addFolderLine (juce::String& listing, const juce::String& relative) { listing << relative << "\td\n"; }

// The CRC is written through toHexString, so this helper and Listing must both go through it for
// their texts to match byte for byte.
void addFileLine (juce::String& listing, const juce::String& relative, juce::int64 size, uint32_t crc)
{
    listing << relative << "\tf\t" << juce::String (size) << "\t" << juce::String::toHexString ((int) crc) << "\n";
}

// Builds paths below the item's "." root: relative "." and name "lib" give "./lib", and its child
// "x" gives "./lib/x".
juce::String relativeName (const juce::String& folder, const std::string& name)
{
    return folder + "/" + TextValue::fromUtf8Lenient (name.data(), name.size());
}

// The fingerprint is the listing's CRC-32 in hex, a dash, and the listing's byte length, so two
// listings must collide in both to look alike.
juce::String fingerprintOf (const juce::String& listing)
{
    const auto text = listing.toStdString();
    const auto crc = ::crc32 (::crc32 (0L, Z_NULL, 0), (const Bytef*) text.data(), (uInt) text.size());
    return juce::String::toHexString ((int) crc) + "-" + juce::String ((juce::int64) text.size());
}

/** Appends one line per entry below folder, in name order, to listing. */
bool describe (const juce::File& item, const juce::String& relative, juce::String& listing)
{
    // Any failure (unreadable entry, unlistable folder, a device or socket) abandons the whole
    // listing, so fingerprint() returns empty rather than a partial result.
    FileInfo info;

    if (! FileSystem::lookAt (item, info))
        return false;

    if (info.isLink())
    {
        const auto target = FileSystem::readLink (item);

        if (! target)
            return false;

        // The link's target is recorded, not followed; the quoting keeps a target with tabs or
        // newlines from splitting the line.
        listing << relative << "\tl\t" << TextValue::fromUtf8Lenient (target->data(), target->size()).quoted() << "\n";
        return true;
    }

    if (info.isFile())
    {
        uint32_t crc = 0;
        juce::int64 size = 0;

        if (! checksumFile (item, crc, size))
            return false;

        addFileLine (listing, relative, size, crc);
        return true;
    }

    if (! info.isFolder())
        return false;

    addFolderLine (listing, relative);

    std::vector<std::string> names;

    if (! FileSystem::listFolder (item, names))
        return false;

    // Sorting the std::string names orders them byte by byte, independent of the file system's own
    // order; Listing's std::map keys sort the same way.
    std::sort (names.begin(), names.end());

    for (const auto& name : names)
        if (! describe (item.getChildFile (name), relativeName (relative, name), listing))
            return false;

    return true;
}

// Only these four names pass read(), so a record can never point recovery at anything else in a
// folder.
bool isItemName (const juce::String& name)
{
    return name == ProductLayout::deviceName || name == ProductLayout::bundleName || name == ProductLayout::manualName
           || name == ProductLayout::uninstallerName;
}

/** The files an install removes besides its items: the former device and Max's cached descriptions. */
bool isRemovableName (const juce::String& name)
{
    if (name == ProductLayout::formerDeviceName)
        return true;

    for (const auto* cache : ProductLayout::maxCacheNames)
        if (name == cache)
            return true;

    return false;
}

// Returns 0 or -1 so callers test it like a system call; errno stays set for why().
int exchange (const juce::File& a, const juce::File& b) { return FileSystem::swap (a, b) ? 0 : -1; }

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
juce::String why() { return ErrorText::of (errno); }

/** Puts the old item of a placed one back at its target; the new item leaves under its hidden name. */
bool putBack (const InstallJournal::Item& item, juce::String& problem)
{
    // With no old item the new one must be removed; it is first renamed to the hidden name only
    // when that name is free, then removed from there.
    if (! item.hadOld)
    {
        // There was nothing before: the new item leaves through its hidden name, never half removed in place.
        if (! StagedItem::itemExists (item.staged) && ! FileSystem::rename (item.target, item.staged))
        {
            problem = "Couldn't remove " + item.target.getFullPathName() + " (" + why() + ")";
            return false;
        }

        return StagedItem::removeItem (item.staged);
    }

    // After a swap the hidden name holds the old item, so swapping again puts the old item back at
    // target and the new one under the hidden name.
    if (StagedItem::itemExists (item.staged))
    {
        if (exchange (item.staged, item.target) != 0)
        {
            problem = "Couldn't restore " + item.target.getFullPathName() + " (" + why() + ")";
            return false;
        }

        return StagedItem::removeItem (item.staged);
    }

    // Without a swap the old item waits aside: target is vacated to the hidden name first, since
    // the second rename needs an empty target.
    if (StagedItem::itemExists (item.aside))
    {
        if (! FileSystem::rename (item.target, item.staged) || ! FileSystem::rename (item.aside, item.target))
        {
            problem = "Couldn't restore " + item.target.getFullPathName() + " (" + why() + ")";
            return false;
        }

        return StagedItem::removeItem (item.staged);
    }

    // Neither hidden name holds the old item, so there is nothing to restore.
    problem = "The former " + item.target.getFullPathName() + " is gone";
    return false;
}
} // namespace

juce::File InstallJournal::fileIn (const juce::File& dataRoot) { return dataRoot.getChildFile (fileName); }

// The item itself is listed as "."; an empty result means it is missing or could not be read
// whole.
juce::String InstallJournal::fingerprint (const juce::File& item)
{
    juce::String listing;

    if (! describe (item, ".", listing))
        return {};

    return fingerprintOf (listing);
}

// The same single "." line describe() writes for a plain file, so both fingerprints of a one-file
// item agree.
juce::String InstallJournal::Listing::ofFile (juce::int64 size, uint32_t crc)
{
    juce::String listing;
    addFileLine (listing, ".", size, crc);
    return fingerprintOf (listing);
}

// Walks count parts from the root; with make, missing nodes are created as folders, since Node
// defaults to one. A file standing on the way returns nullptr.
InstallJournal::Listing::Node* InstallJournal::Listing::find (const juce::StringArray& parts, int count, bool make)
{
    auto* node = &root;

    for (int i = 0; i < count && node != nullptr; ++i)
    {
        const auto name = parts[i].toStdString();
        auto found = node->children.find (name);

        if (found == node->children.end())
        {
            if (! make)
                return nullptr;

            found = node->children.emplace (name, Node()).first;
        }

        node = found->second.folder ? &found->second : nullptr;
    }

    return node;
}

void InstallJournal::Listing::addFolder (const juce::StringArray& parts)
{
    // A file already at this path, or on the way to it, makes find() return nullptr.
    if (find (parts, parts.size(), true) == nullptr)
        trusted = false; // a file stands in its place: writing would have failed
}

void InstallJournal::Listing::addFile (const juce::StringArray& parts, juce::int64 size, uint32_t crc)
{
    // Stops one part short to reach the parent folder; a file with no name at all cannot be
    // placed.
    auto* folder = parts.isEmpty() ? nullptr : find (parts, parts.size() - 1, true);

    if (folder == nullptr)
    {
        trusted = false;
        return;
    }

    // operator[] either creates the node or reuses the one already there, so a later write
    // replaces the earlier one.
    auto& file = folder->children[parts[parts.size() - 1].toStdString()];

    // Replacing an empty folder is accepted, but a folder that already held entries would leave
    // them on the disk and is not described here.
    if (file.folder && ! file.children.empty())
        trusted = false;

    file.folder = false;
    file.children.clear();
    file.size = size;
    file.crc = crc;
}

void InstallJournal::Listing::compareFolder (const juce::StringArray& parts, const std::vector<std::string>& names)
{
    auto* folder = find (parts, parts.size(), false);

    // Equal counts plus every disk name found among the unique map keys means the two sets of
    // names are equal.
    if (folder == nullptr || names.size() != folder->children.size())
    {
        trusted = false;
        return;
    }

    for (const auto& name : names)
        if (folder->children.count (name) == 0)
            trusted = false;

    // Marked even after a mismatch; trusted is already false then, so fingerprint() returns empty
    // regardless.
    folder->compared = true;
}

juce::String InstallJournal::Listing::fingerprint() const
{
    if (! trusted)
        return {};

    juce::String listing;
    bool complete = true;

    // The same lines, in the same order, as describe() reads them from the disk: names sorted byte by byte.
    const std::function<void (const Node&, const juce::String&)> add = [&] (const Node& node, const juce::String& at)
    {
        if (! node.folder)
        {
            addFileLine (listing, at, node.size, node.crc);
            return;
        }

        // Every folder node, the root included and those created only on the way to a file, must
        // have been compared for the result to count.
        complete = complete && node.compared;
        addFolderLine (listing, at);

        for (const auto& [name, child] : node.children)
            add (child, relativeName (at, name));
    };

    add (root, ".");
    return complete ? fingerprintOf (listing) : juce::String();
}

// Each item becomes an object of its three paths and flags; an absent receipt is left out rather
// than written empty.
juce::Result InstallJournal::write (const juce::File& dataRoot, bool durable, bool flushFolder) const
{
    juce::Array<juce::var> list;

    for (const auto& item : items)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("target", item.target.getFullPathName());
        object->setProperty ("staged", item.staged.getFullPathName());
        object->setProperty ("aside", item.aside.getFullPathName());
        object->setProperty ("hadOld", item.hadOld);
        object->setProperty ("fingerprint", item.fingerprint);
        object->setProperty ("leaving", item.leaving);
        list.add (juce::var (object));
    }

    juce::Array<juce::var> removals;

    for (const auto& file : removeWhenDone)
        removals.add (file.getFullPathName());

    auto* root = new juce::DynamicObject();
    root->setProperty ("items", list);
    root->setProperty ("removeWhenDone", removals);
    root->setProperty ("removesReceipt", removesReceipt);
    root->setProperty ("scope", scopeName (scope));
    root->setProperty ("entry", entry);

    if (receipt)
        root->setProperty ("receipt", receipt->toVar());

    // The machine's folder of an install for all users is root's, also while acting for a home's owner.
    const ScopedRootRights rights (dataRoot);
    return FileSink::replace (fileIn (dataRoot), JsonText::toString (juce::var (root)).toStdString(), durable, {},
                              flushFolder);
}

// A record that is already gone counts as retired; only a durable retire flushes the data root so
// the removal survives a power cut.
juce::Result InstallJournal::retire (const juce::File& dataRoot, bool durable)
{
    const auto file = fileIn (dataRoot);
    const ScopedRootRights rights (dataRoot);

    if (! FileSystem::remove (file) && errno != ENOENT)
        return juce::Result::fail ("Couldn't remove " + file.getFullPathName() + " (" + why() + ")");

    return durable ? DiskSync::sync (dataRoot) : juce::Result::ok();
}

// The size cap and refused links keep a large or redirected file from being parsed.
bool InstallJournal::read (const juce::File& dataRoot, InstallJournal& record)
{
    juce::MemoryBlock bytes;

    if (! SmallFile::read (fileIn (dataRoot), maxRecordSize, bytes, SmallFile::Links::refuse))
        return false;

    const auto text = TextValue::fromUtf8 (bytes.getData(), bytes.getSize());

    // Bytes that are not valid UTF-8 make the whole record unreadable.
    if (! text)
        return false;

    const auto parsed = juce::JSON::parse (*text);
    const auto* list = parsed["items"].getArray();

    if (list == nullptr || list->isEmpty())
        return false;

    // Cleared only after the items list is known to be present and non-empty.
    record = {};

    for (const auto& entry : *list)
    {
        Item item;

        for (auto [key, file] :
             { std::pair{ "target", &item.target }, { "staged", &item.staged }, { "aside", &item.aside } })
        {
            const auto path = entry[key].toString();

            // A relative or missing path rejects the whole record, not just that item.
            if (! TextValue::isAbsolutePath (path))
                return false;

            *file = TextValue::toFile (path);
        }

        // Only our own items, and only the hidden names of that change's own items, are ever touched; run for
        // another user's home, only in that home and the system plug-in folder: the record is the user's to write.
        if (! isItemName (item.target.getFileName()) || ! HomeOwner::isTrusted (item.target.getParentDirectory(), true))
            return false;

        // Both hidden names must be siblings of the target starting with a dot, the target's name
        // and ".korvid-"; e.g. target "X" allows ".X.korvid-new" but not "X.tmp".
        for (const auto* hidden : { &item.staged, &item.aside })
            if (hidden->getParentDirectory() != item.target.getParentDirectory()
                || ! hidden->getFileName().startsWith ("." + item.target.getFileName() + ".korvid-"))
                return false;

        item.hadOld = (bool) entry["hadOld"];
        item.fingerprint = entry["fingerprint"].toString();
        item.leaving = (bool) entry["leaving"];

        record.items.push_back (item);
    }

    // Unlike items, an unsuitable removal path is silently dropped and the rest of the record
    // still loads.
    if (const auto* removals = parsed["removeWhenDone"].getArray())
        for (const auto& path : *removals)
            if (const auto file = TextValue::toFile (path.toString());
                TextValue::isAbsolutePath (path.toString()) && isRemovableName (file.getFileName())
                && HomeOwner::isTrusted (file.getParentDirectory(), false))
                record.removeWhenDone.add (file);

    record.removesReceipt = (bool) parsed["removesReceipt"];
    record.entry = (bool) parsed["entry"];
    // Any value other than the all-users name, including a missing one, reads as the current user.
    record.scope = parsed["scope"].toString() == scopeName (InstallScope::allUsers) ? InstallScope::allUsers
                                                                                    : InstallScope::currentUser;

    if (parsed.hasProperty ("receipt"))
    {
        if (Receipt::fromVar (parsed["receipt"], record.receipt).failed())
            return false;
    }

    return true;
}

// Deduplicated, so items sharing a folder lock it once; the data root is always included.
juce::StringArray InstallJournal::foldersToLock (const juce::File& dataRoot) const
{
    juce::StringArray folders;

    for (const auto& item : items)
        folders.addIfNotAlreadyThere (item.target.getParentDirectory().getFullPathName());

    folders.addIfNotAlreadyThere (dataRoot.getFullPathName());
    return folders;
}

// Leftovers are cleared before the record is even looked for, so this runs on every recovery, with
// or without a record.
juce::String InstallJournal::recover (const juce::File& dataRoot)
{
    // A run killed inside a durable write leaves its scratch copy; only one of a process that is gone goes.
    for (const auto* name : { fileName, Receipt::fileName })
    {
        const ScopedRootRights rights (dataRoot);
        FileSink::removeLeftovers (dataRoot.getChildFile (name));
    }

    // No record: no interrupted change, so the empty result tells callers nothing happened.
    if (! StagedItem::itemExists (fileIn (dataRoot)))
        return {};

    constexpr auto context = "InstallJournal.recover";
    InstallJournal record;

    // Returns the error text without retiring the record.
    if (! read (dataRoot, record))
    {
        // Nothing in it can be trusted to name our items; it stays for a person to look at.
        const auto text = "An unreadable install record was left as it is: " + fileIn (dataRoot).getFullPathName();
        Log::write (text, context, LogEntryTyp::Error, {});
        return text;
    }

    // A new item is placed when it stands at its target; a leaving one when it has left it.
    const auto placed = [] (const Item& item)
    {
        const ScopedRootRights rights (item.target.getParentDirectory());

        if (item.leaving)
            return ! StagedItem::itemExists (item.target);

        // An empty recorded fingerprint never matches, so an item recorded before it was complete
        // always sends recovery backward.
        return item.fingerprint.isNotEmpty() && fingerprint (item.target) == item.fingerprint;
    };
    // Forward only when every item is placed; read() guarantees at least one item.
    const auto forward = std::all_of (record.items.begin(), record.items.end(), placed);
    juce::StringArray problems;

    if (forward)
    {
        // Completing forward, both hidden names of each item go, holding the old item or nothing.
        for (const auto& item : record.items)
            for (const auto* hidden : { &item.staged, &item.aside })
                if (const ScopedRootRights rights (item.target.getParentDirectory());
                    ! StagedItem::removeItem (*hidden))
                    problems.add ("Couldn't remove " + hidden->getFullPathName());

        // Only files still present are removed, so a removal already done does not count as a
        // problem.
        for (const auto& file : record.removeWhenDone)
            if (file.existsAsFile() && ! FileSystem::remove (file))
                problems.add ("Couldn't remove " + file.getFullPathName());
    }
    else
    {
        // The last placed item goes back first, as a failed install would have done it.
        for (auto item = record.items.rbegin(); item != record.items.rend(); ++item)
        {
            const ScopedRootRights rights (item->target.getParentDirectory());
            juce::String problem;

            // A leaving item is never put back through putBack(); it is handled by the aside
            // branch below.
            if (! item->leaving && placed (*item))
            {
                if (! putBack (*item, problem))
                    problems.add (problem);
            }
            else
            {
                // Not placed, or leaving: the old item may wait aside while the target is empty.
                if (item->hadOld && ! StagedItem::itemExists (item->target) && StagedItem::itemExists (item->aside)
                    && ! FileSystem::rename (item->aside, item->target))
                    problems.add ("Couldn't restore " + item->target.getFullPathName() + " (" + why() + ")");

                for (const auto* hidden : { &item->staged, &item->aside })
                    if (StagedItem::itemExists (*hidden) && ! StagedItem::removeItem (*hidden))
                        problems.add ("Couldn't remove " + hidden->getFullPathName());
            }
        }
    }

    // Every item's folder that still exists is flushed, whichever way recovery went, so the
    // renames above survive a power cut.
    for (const auto& item : record.items)
        if (const ScopedRootRights rights (item.target.getParentDirectory());
            item.target.getParentDirectory().isDirectory()
            && DiskSync::sync (item.target.getParentDirectory()).failed())
            problems.add ("Couldn't flush " + item.target.getParentDirectory().getFullPathName());

    // Completed, the change leaves the receipt it would have left: the receipt names what stands, never the
    // release before it, nor a product that is gone.
    if (forward && problems.isEmpty())
    {
        // An uninstall removes the receipt; an install writes the one it recorded; a record with
        // neither leaves the receipt as it is.
        const auto receiptDone = record.removesReceipt ? Receipt::remove (dataRoot)
                                 : record.receipt      ? record.receipt->write (dataRoot)
                                                       : juce::Result::ok();

        if (receiptDone.failed())
            problems.add (receiptDone.getErrorMessage());
    }

    // The system's entry follows the receipt that stands now, whichever way the change went.
    if (problems.isEmpty() && record.entry)
        if (const auto entry = AppsEntry::match (record.scope, Receipt::read (dataRoot)); entry.failed())
            problems.add (entry.getErrorMessage());

    juce::StringArray details;

    for (const auto& item : record.items)
        details.add (item.target.getFullPathName());

    const juce::String change = record.removesReceipt ? "uninstall" : "installation";

    // Returning before retire() leaves the record in place for the next start.
    if (! problems.isEmpty())
    {
        // The record stays, so that the next start tries again.
        const auto text = "An interrupted " + change + " could not be " + (forward ? "completed" : "undone") + ": "
                          + problems.joinIntoString ("; ");
        Log::write (text, context, LogEntryTyp::Error, details);
        return text;
    }

    const auto text = ! forward ? "An interrupted " + change + " was undone: the release before it is back in place"
                      : record.removesReceipt
                          ? juce::String ("An interrupted uninstall was completed: the product is removed")
                          : juce::String ("An interrupted installation was completed: the new release is in place");

    // A failed retire only adds to the warning; the change itself is done, and a record left
    // behind is found again at the next start.
    if (const auto retired = retire (dataRoot); retired.failed())
        Log::write (text + "; " + retired.getErrorMessage(), context, LogEntryTyp::Warning, details);
    else
        Log::write (text, context, LogEntryTyp::Warning, details);

    return text;
}

// An unreadable or missing record goes straight to recover(), which logs it or does nothing,
// without taking a lock.
juce::String InstallJournal::recoverIfIdle (const juce::File& dataRoot)
{
    InstallJournal record;

    if (! read (dataRoot, record))
        return recover (dataRoot);

    // The lock covers every folder the record names; if another installer holds it, nothing is
    // done and the result is empty.
    const InstallLock lock (record.foldersToLock (dataRoot));
    return lock.isHeld() ? recover (dataRoot) : juce::String();
}
