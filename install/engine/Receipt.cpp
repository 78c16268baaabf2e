/*
 * Builds, stores and reads back the record of one installation. forInstall takes the folders from
 * the request and the release and files from the payload's manifest; toVar and write turn that
 * into a durably replaced JSON file. read checks the file itself before fromVar rebuilds a
 * Receipt, and fromVar refuses any field it did not write. readFiles serves both the manifest and
 * a stored receipt and applies the same rules to each, so sameInstallAs can compare the two file
 * for file. noteDatabaseRecorded rereads the stored receipt and rewrites it only when it matches
 * what the request would leave.
 */
#include "install/engine/Receipt.h"

#include "core/HomeOwner.h"
#include "core/JsonText.h"
#include "core/ScopedRootRights.h"
#include "core/TextValue.h"
#include "platform/DiskSync.h"
#include "platform/ErrorText.h"
#include "platform/FileSink.h"
#include "platform/FileSystem.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Exactly 64 lower-case hex digits; an upper-case digest fails.
bool isHex64 (const juce::String& text) { return text.length() == 64 && text.containsOnly ("0123456789abcdef"); }

/** A path inside the bundle folder that stays inside it. */
bool isSafeRelative (const juce::String& path)
{
    // For example "Contents/x" passes, while "/x", "Contents/" and "a\b" fail here.
    if (path.isEmpty() || path.startsWithChar ('/') || path.endsWithChar ('/') || path.containsChar ('\\'))
        return false;

    // Each slash-separated part is refused when it is empty, "." or "..", so "Contents/../x"
    // fails.
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return true;
}

// Only integer values count; a number the JSON parser read as a double fails.
bool isWholeNumber (const juce::var& v) { return v.isInt() || v.isInt64(); }

/** The files of a manifest or a receipt; false when any entry is not one of ours. */
bool readFiles (const juce::var& list, std::vector<Receipt::File>& files)
{
    // A missing or non-array list fails, while an empty array passes with no files.
    const auto* entries = list.getArray();

    if (entries == nullptr)
        return false;

    for (const auto& entry : *entries)
    {
        Receipt::File file;
        // An unknown item name gives nothing here and is refused below, after the other checks.
        const auto item = ProductLayout::itemOf (entry["item"].toString());
        file.path = entry["path"].toString();
        file.sha256 = entry["sha256"].toString();

        if (! entry.getDynamicObject() || ! entry["path"].isString() || ! isWholeNumber (entry["size"])
            || ! isHex64 (file.sha256))
            return false;

        // Sizes are kept as 64-bit values; a negative one is refused next.
        file.size = (juce::int64) entry["size"];

        if (file.size < 0)
            return false;

        // Windows has no Unix modes: a file is its size and its bytes. A manifest's modes are left aside, so that
        // a receipt (which has none) and its manifest describe the same files.
        if (FileSystem::filesHaveModes)
        {
            if (! isWholeNumber (entry["mode"]))
                return false;

            const auto mode = (juce::int64) entry["mode"];

            // Only permission bits are allowed: 0755 (493) passes, 010000 fails.
            if (mode < 0 || mode > 07777)
                return false;

            file.mode = (int) mode;
        }

        // The device and the manual are single files: the item itself. The kept uninstaller is no installed file.
        if (! item.has_value() || *item == ProductItem::uninstaller)
            return false;

        file.item = *item;

        // A bundle file needs a path that stays inside the bundle folder; a device or manual entry
        // must have an empty path.
        if (! (file.item == ProductItem::bundle ? isSafeRelative (file.path) : file.path.isEmpty()))
            return false;

        // On a later failure the entries pushed so far remain in files; both callers drop the
        // vector whenever this returns false.
        files.push_back (file);
    }

    return true;
}

// Writes the same keys readFiles reads, with mode only where readFiles expects one, so a written
// receipt reads back equal.
juce::var filesToVar (const std::vector<Receipt::File>& files)
{
    juce::Array<juce::var> list;

    for (const auto& file : files)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("item", ProductLayout::keyOf (file.item));
        object->setProperty ("path", file.path);
        object->setProperty ("size", file.size);

        if (FileSystem::filesHaveModes)
            object->setProperty ("mode", file.mode);

        object->setProperty ("sha256", file.sha256);
        list.add (juce::var (object));
    }

    return list;
}

// The manifest must be UTF-8 text holding a JSON object; anything else gives nothing.
std::optional<juce::var> parseJson (const void* bytes, size_t size)
{
    const auto text = TextValue::fromUtf8 (bytes, size);

    if (! text)
        return std::nullopt;

    juce::var parsed;

    if (juce::JSON::parse (*text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return std::nullopt;

    return parsed;
}

/** A folder as a receipt may name it: absolute, and valid UTF-8 without a zero byte once JSON's escapes are
    undone (a lone surrogate escape would not be). */
bool isCleanAbsolutePath (const juce::String& path)
{
    // The path is checked as UTF-8 bytes, so an embedded zero byte or text that does not convert
    // back from UTF-8 is refused.
    const auto utf8 = path.toStdString();
    return TextValue::isAbsolutePath (path) && utf8.find ('\0') == std::string::npos
           && TextValue::fromUtf8 (utf8.data(), utf8.size());
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
juce::String whyNot() { return ErrorText::of (errno); }
} // namespace

bool Receipt::File::operator== (const File& other) const
{
    // Where files have no modes, readFiles leaves mode at 0 on both sides, so it never tells two
    // entries apart.
    return item == other.item && path == other.path && size == other.size && mode == other.mode
           && sha256 == other.sha256;
}

bool Receipt::sameInstallAs (const Receipt& other) const
{
    // time and databaseRecorded are left out, so a receipt written later, or one with the database
    // step noted, still matches.
    return version == other.version && scope == other.scope && uninstaller == other.uninstaller
           && vst3Folder == other.vst3Folder && maxFolder == other.maxFolder && dataRoot == other.dataRoot
           && files == other.files;
}

bool Receipt::hasItem (ProductItem item) const
{
    return std::any_of (files.begin(), files.end(), [&item] (const File& file) { return file.item == item; });
}

// Only the presence of a device file changes the list.
juce::StringArray Receipt::components() const { return ProductLayout::componentsOf (hasItem (ProductItem::device)); }

juce::File Receipt::itemFile (ProductItem item) const
{
    switch (item)
    {
        case ProductItem::bundle:
            return vst3Folder.getChildFile (ProductLayout::bundleName);
        case ProductItem::device:
            return maxFolder.getChildFile (ProductLayout::deviceName);
        case ProductItem::manual:
            return dataRoot.getChildFile (ProductLayout::helpFolderName).getChildFile (ProductLayout::manualName);
        case ProductItem::uninstaller:
            return uninstaller;
    }

    // Reached only for a value outside the four enumerators; gives an empty File.
    return {};
}

juce::File Receipt::fileOf (const File& file) const
{
    const auto item = itemFile (file.item);
    // A device or manual entry with an empty path is the item's file itself; a bundle entry
    // "Contents/x" lands under vst3Folder/bundleName.
    return file.path.isEmpty() ? item : item.getChildFile (file.path);
}

juce::File Receipt::fileIn (const juce::File& dataRoot) { return dataRoot.getChildFile (fileName); }

juce::var Receipt::toVar() const
{
    auto* folders = new juce::DynamicObject();
    folders->setProperty ("vst3", vst3Folder.getFullPathName());
    // No folder for a device that was left out.
    folders->setProperty ("max", maxFolder == juce::File() ? juce::var() : juce::var (maxFolder.getFullPathName()));
    folders->setProperty ("data", dataRoot.getFullPathName());

    auto* object = new juce::DynamicObject();
    object->setProperty ("version", version);
    object->setProperty ("scope", scopeName (scope));

    // Left out when there is no kept uninstaller; fromVar then leaves uninstaller empty.
    if (uninstaller != juce::File())
        object->setProperty ("uninstaller", uninstaller.getFullPathName());

    object->setProperty ("time", time.toISO8601 (true));
    object->setProperty ("folders", juce::var (folders));
    // Written for readers of the file only; fromVar never reads it back and derives components
    // from files.
    object->setProperty ("components", juce::var (components()));
    object->setProperty ("files", filesToVar (files));
    object->setProperty ("databaseRecorded", databaseRecorded);
    return juce::var (object);
}

juce::Result Receipt::write (const juce::File& root) const
{
    // Flushed before the rename, so that a power cut leaves the old receipt or the whole new one. The machine's
    // folder of an install for all users is root's, also while acting for a home's owner.
    const ScopedRootRights rights (root);
    return FileSink::replace (fileIn (root), JsonText::toString (toVar()).toStdString());
}

juce::Result Receipt::fromVar (const juce::var& json, std::optional<Receipt>& result)
{
    const auto& folders = json["folders"];
    Receipt receipt;
    // result is emptied first and filled only at the end, so every failure below leaves it empty.
    result.reset();

    if (json.getDynamicObject() == nullptr || ! json["version"].isString() || ! json["time"].isString()
        || folders.getDynamicObject() == nullptr)
    {
        return juce::Result::fail ("it is not a receipt of this installer");
    }

    receipt.version = json["version"].toString();
    receipt.time = juce::Time::fromISO8601 (json["time"].toString());
    // A missing flag converts to false, so an older receipt still has the database step to do.
    receipt.databaseRecorded = (bool) json["databaseRecorded"];

    // Receipts from before scopes were the user's own.
    if (const auto& scope = json["scope"]; ! scope.isVoid())
    {
        // The scope must be a string equal to one of the two names; a number or other value whose
        // text matches is refused by the isString checks.
        if (scope.toString() == scopeName (InstallScope::allUsers) && scope.isString())
            receipt.scope = InstallScope::allUsers;
        else if (scope.toString() != scopeName (InstallScope::currentUser) || ! scope.isString())
            return juce::Result::fail ("its scope is neither " + juce::String (scopeName (InstallScope::allUsers))
                                       + " nor " + scopeName (InstallScope::currentUser));
    }

    if (const auto& kept = json["uninstaller"]; ! kept.isVoid())
    {
        // The uninstaller must be an absolute, clean UTF-8 path that the platform accepts as a
        // name.
        if (! kept.isString() || ! isCleanAbsolutePath (kept.toString())
            || FileSystem::checkUsableName (kept.toString()).failed())
            return juce::Result::fail ("its uninstaller is not an absolute path of UTF-8 text");

        receipt.uninstaller = TextValue::toFile (kept.toString());
    }

    // Each key is paired with the member it fills, so one set of checks covers all three folders.
    for (auto [key, file] : { std::pair{ "vst3", &receipt.vst3Folder }, std::pair{ "max", &receipt.maxFolder },
                              std::pair{ "data", &receipt.dataRoot } })
    {
        const auto path = folders[key].toString();

        // Only "max" may be null, and only when the key is present; a missing "max" key fails the
        // string check below.
        if (file == &receipt.maxFolder && folders[key].isVoid() && folders.getDynamicObject()->hasProperty (key))
            continue;

        if (! folders[key].isString() || ! isCleanAbsolutePath (path))
        {
            return juce::Result::fail ("its " + juce::String (key) + " folder is not an absolute path of UTF-8 text");
        }

        // A folder the platform would not take as named (on Windows: VST3., CON, C:name) is no folder to work in.
        if (const auto usable = FileSystem::checkUsableName (path); usable.failed())
            return juce::Result::fail ("its " + juce::String (key) + " folder cannot be used ("
                                       + usable.getErrorMessage() + ")");

        *file = TextValue::toFile (path);
    }

    if (! readFiles (json["files"], receipt.files))
    {
        return juce::Result::fail ("its list of files is not one this installer wrote");
    }

    // A receipt listing a device file must also name the folder that holds it.
    if (receipt.maxFolder == juce::File() && receipt.hasItem (ProductItem::device))
    {
        return juce::Result::fail ("it lists a Max for Live device but no folder for it");
    }

    result = std::move (receipt);
    return juce::Result::ok();
}

std::optional<Receipt> Receipt::read (const juce::File& root)
{
    std::optional<Receipt> receipt;
    // The reason for a missing or untrusted receipt is dropped; both cases give nothing.
    read (root, receipt);
    return receipt;
}

juce::Result Receipt::read (const juce::File& root, std::optional<Receipt>& receipt)
{
    const auto file = fileIn (root);
    juce::String why;
    // why is captured by reference, so each call reports the message set just before it.
    const auto unreadable = [&why] { return juce::Result::fail (why); };
    receipt.reset();

    FileInfo info;

    if (! FileSystem::lookAt (file, info))
    {
        // A missing receipt is not an error: ok, with receipt empty.
        if (errno == ENOENT)
            return juce::Result::ok();

        why = "it cannot be looked at (" + whyNot() + ")";
        return unreadable();
    }

    // Someone else may have put anything there: only a plain file of ours, never through a link.
    if (info.isLink())
        why = "it is a link";
    else if (! info.isFile())
        why = "it is not a plain file";
    else if (info.size > maxSize)
        why = "it is larger than " + juce::String (maxSize / 1024) + " KiB";

    if (why.isNotEmpty())
        return unreadable();

    juce::MemoryBlock bytes;

    // The file is read with the size cap and links refused, since it may have changed after it was
    // looked at.
    if (! SmallFile::read (file, maxSize, bytes, SmallFile::Links::refuse))
    {
        why = "it cannot be read (" + whyNot() + ")";
        return unreadable();
    }

    const auto text = TextValue::fromUtf8 (bytes.getData(), bytes.getSize());
    juce::var parsed;

    if (! text)
        why = "it is not UTF-8 text";
    else if (juce::JSON::parse (*text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        why = "it is not a JSON object";

    if (why.isNotEmpty())
        return unreadable();

    // Even valid JSON must pass fromVar's field checks before receipt is filled.
    return fromVar (parsed, receipt);
}

juce::Result Receipt::checkFoldersForRoot() const
{
    // Only the plug-in folder may lie in a system location; the Max and data folders must be
    // inside the home, and an empty maxFolder is skipped.
    for (const auto& [folder, mayBeSystem] :
         { std::pair{ vst3Folder, true }, std::pair{ maxFolder, false }, std::pair{ dataRoot, false } })
        if (folder != juce::File() && ! HomeOwner::isTrusted (folder, mayBeSystem))
            return juce::Result::fail (
                "The receipt in " + HomeOwner::getHome().getFullPathName() + " names a folder outside that home:\n"
                + folder.getFullPathName()
                + "\n\nRun for another user's home, the installer works only in that home and in the system "
                  "plug-in folder. Nothing was changed.");

    return juce::Result::ok();
}

juce::Result Receipt::remove (const juce::File& root)
{
    const auto file = fileIn (root);
    const ScopedRootRights rights (root);

    if (! FileSystem::remove (file))
    {
        // A receipt that is already gone counts as removed.
        if (errno == ENOENT)
            return juce::Result::ok();

        return juce::Result::fail ("Couldn't remove " + file.getFullPathName() + " (" + whyNot() + ")");
    }

    // The folder is synced so that the removal itself lasts through a power cut.
    return DiskSync::sync (root);
}

juce::Result Receipt::noteDatabaseRecorded (const juce::File& root, const InstallRequest& request)
{
    auto receipt = read (root);

    // The comparison is with the receipt this request would leave now; its new time does not count
    // in sameInstallAs. A missing receipt, one already noted or another install's receipt is left
    // unwritten.
    if (! receipt || receipt->databaseRecorded || ! receipt->sameInstallAs (forInstall (request, request.payload)))
        return juce::Result::ok();

    receipt->databaseRecorded = true;
    return receipt->write (root);
}

Receipt Receipt::forInstall (const InstallRequest& request, const Payload& payload)
{
    Receipt receipt;
    receipt.vst3Folder = TextValue::toFile (request.pluginPath);
    // An empty maxFolder marks a device that was left out, matching the null that toVar writes.
    receipt.maxFolder = request.withMaxDevice ? TextValue::toFile (request.maxPath) : juce::File();
    receipt.dataRoot = TextValue::toFile (request.dataPath);
    receipt.scope = request.scope;
    receipt.uninstaller = request.keptUninstaller();
    receipt.time = juce::Time::getCurrentTime();

    // Without a manifest the receipt has no version and no files.
    if (payload.manifest == nullptr)
        return receipt;

    if (const auto manifest = parseJson (payload.manifest, payload.manifestSize))
    {
        std::vector<File> files;

        // A manifest without a string version or with any bad file entry leaves both version and
        // files empty.
        if ((*manifest)["version"].isString() && readFiles ((*manifest)["files"], files))
        {
            // Device entries are dropped when the device was not chosen, so hasItem, components
            // and fromVar's device-folder check agree with the request.
            if (! request.withMaxDevice)
                files.erase (std::remove_if (files.begin(), files.end(),
                                             [] (const File& file) { return file.item == ProductItem::device; }),
                             files.end());

            receipt.version = (*manifest)["version"].toString();
            receipt.files = std::move (files);
        }
    }

    return receipt;
}
