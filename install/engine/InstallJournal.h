#pragma once

#include "core/InstallScope.h"
#include "install/engine/Receipt.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

/** The durable note of one installation's (or uninstall's) intended change, kept in the product data root while
    its items trade places. It is on the disk before the first swap and retired only once the last swap is, so a
    record found at a later start means an install was cut off between the two: recover() then brings
    the items back to one release. */
class InstallJournal final
{
public:
    struct Item
    {
        /** Where the item lives for good. */
        juce::File target;
        /** The hidden name: the new item before its swap, the old one after it. */
        juce::File staged;
        /** Where the old item waits when the file system cannot swap. */
        juce::File aside;
        /** Whether an old item stood at target before the install. */
        bool hadOld = false;
        /** fingerprint() of the new item; empty while it is being written, when nothing can have been placed. */
        juce::String fingerprint;
        /** The item at target leaves without a successor (an uninstall, or an item the install puts elsewhere):
            it waits under the aside name until the change is complete. */
        bool leaving = false;
    };

    std::vector<Item> items;
    /** Files that go once the new release stands: the former device, Max's cached descriptions. */
    juce::Array<juce::File> removeWhenDone;
    /** The receipt the change leaves: written by a recovery that completes it, so that the receipt always
        describes what stands. None for an uninstall. */
    std::optional<Receipt> receipt;
    /** The change is an uninstall: completing it removes the receipt too. */
    bool removesReceipt = false;
    /** Whose entry in the system's list of programs follows the receipt once the change is over. */
    InstallScope scope = InstallScope::currentUser;
    /** Whether the change writes or removes that entry at all. */
    bool entry = false;

    /** The record's file in a data root. */
    static juce::File fileIn (const juce::File& dataRoot);

    /** Writes the record (temporary file, rename); durably (with the file and the folder flushed) unless told
        not to. A record that only a kill, not a power cut, must survive needs no flush. Without flushFolder the
        data root is left for the caller to flush, before anything relies on the record. */
    juce::Result write (const juce::File& dataRoot, bool durable = true, bool flushFolder = true) const;

    /** Removes the record: the install it describes is over. A removal a power cut undoes is harmless once every
        item is placed (the next start finds nothing left to do), so it need not be flushed. */
    static juce::Result retire (const juce::File& dataRoot, bool durable = true);

    /** Reads the record in dataRoot; false when there is none or it cannot be read. */
    static bool read (const juce::File& dataRoot, InstallJournal& record);

    /** The folders a recovery changes: each item's folder and the data root. */
    juce::StringArray foldersToLock (const juce::File& dataRoot) const;

    /** Finds a record an interrupted install or uninstall left in dataRoot and brings its items to one release:
        forward when every new item stands in its place and every leaving item has left it, else back to the old
        ones. Completing forward writes the record's receipt (or, for an uninstall, removes the receipt). Removes that install's hidden
        leftovers, makes it durable, retires the record and logs what was done. The caller holds the install
        lock. Returns the log's text, empty when there was nothing to do. */
    static juce::String recover (const juce::File& dataRoot);

    /** As recover(), taking the install lock of the record's folders first; does nothing while another
        installer holds it (the record is then that installer's own). */
    static juce::String recoverIfIdle (const juce::File& dataRoot);

    /** What an item's bytes amount to: each file's relative path, size and CRC-32, each link's target.
        Two items with the same fingerprint hold the same release. Empty for a missing item. */
    static juce::String fingerprint (const juce::File& item);

    /** fingerprint() of an item made from what was written into it, so that a staged item need not be read back:
        each file's size and CRC-32 as they were written (the archive checks the CRC-32 of every byte it hands out),
        and each folder's names as the folder itself lists them once it is complete. */
    class Listing
    {
    public:
        /** The fingerprint of an item that is one file. */
        static juce::String ofFile (juce::int64 size, uint32_t crc);

        /** A folder of the item, by its names below the item (none for the item itself). */
        void addFolder (const juce::StringArray& parts);
        /** A file of the item, written whole; a second file at the same place replaces the first, as on the disk. */
        void addFile (const juce::StringArray& parts, juce::int64 size, uint32_t crc);

        /** Holds what the folder at parts lists on the disk against what was written into it. Any difference (a
            file system that folds case or changes the form of names, something put there by another process)
            leaves the listing untrusted. */
        void compareFolder (const juce::StringArray& parts, const std::vector<std::string>& names);

        /** A folder could not be listed: the item is read back instead. */
        void doubt() noexcept { trusted = false; }

        /** The item's fingerprint; empty unless every folder was compared and matched, so the caller reads the
            item back instead. */
        juce::String fingerprint() const;

    private:
        struct Node
        {
            bool folder = true;
            bool compared = false;
            juce::int64 size = 0;
            uint32_t crc = 0;
            std::map<std::string, Node> children;
        };

        Node* find (const juce::StringArray& parts, int count, bool make);

        Node root;
        bool trusted = true;
    };

    static constexpr const char* fileName = "install-pending.json";
};
