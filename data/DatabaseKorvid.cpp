#include "data/DatabaseKorvid.h"

#include "core/AppPath.h"
#include "core/TextValue.h"
#include "data/DbCommand.h"
#include "data/DbSettings.h"
#include "data/DbSingleResult.h"
#include "data/DbTable.h"
#include "data/DbTransaction.h"
#include "data/FileSettings.h"
#include "data/Log.h"
#include "data/ScratchFile.h"
#include "data/SeriesLock.h"
#include "platform/DiskSync.h"
#include "platform/ErrorText.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

juce::CriticalSection DatabaseKorvid::lock;

namespace
{
juce::String backupName (long long number) { return "Korvid_" + juce::String (number) + ".bak"; }

/** The number of a backup of the series, from its file name Korvid_<n>.bak; 0 for any other name. */
long long backupNumber (const juce::String& name)
{
    if (! name.startsWith ("Korvid_") || ! name.endsWith (".bak"))
        return 0;

    const auto digits = name.substring (7, name.length() - 4);

    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789") || digits.startsWith ("0"))
        return 0;

    return digits.getLargeIntValue();
}

/** When the file's content last changed, in nanoseconds; -1 when it cannot be read. */
long long writtenAt (const juce::File& file)
{
    FileInfo info;

    if (! FileSystem::lookThrough (file, info))
        return -1;

    return (long long) info.modifiedSeconds * 1000000000LL + info.modifiedNanoseconds;
}

// Hidden names of a backup being written, with the writer's pid: ".Korvid_temp-" + pid + "-" + hex + ".bak".
const char* const scratchPrefix = ".Korvid_temp-";
const char* const scratchSuffix = ".bak";

/** Scratch names of earlier releases, which carry no pid: ".Korvid_3_temp1a2b3c4d.bak" (with "-journal"),
    ".last_backup_no_temp5e6f.val". */
bool isOldBackupScratch (const juce::String& name)
{
    const auto stem = name.endsWith ("-journal") ? name.dropLastCharacters (8) : name;
    const auto number =
        stem.fromFirstOccurrenceOf (".Korvid_", false, false).upToFirstOccurrenceOf ("_temp", false, false);
    const auto hex = stem.fromFirstOccurrenceOf ("_temp", false, false).upToLastOccurrenceOf (".bak", false, false);

    return stem.startsWith (".Korvid_") && stem.endsWith (".bak") && number.isNotEmpty()
           && number.containsOnly ("0123456789") && hex.isNotEmpty() && hex.containsOnly ("0123456789abcdef")
           && stem == ".Korvid_" + number + "_temp" + hex + ".bak";
}

bool isOldValueScratch (const juce::String& name)
{
    const auto hex = name.fromFirstOccurrenceOf ("_temp", false, false).upToLastOccurrenceOf (".val", false, false);
    return name == ".last_backup_no_temp" + hex + ".val" && hex.isNotEmpty() && hex.containsOnly ("0123456789abcdef");
}

/** Renames from to a name that must still be free; fails with EEXIST when something is there. */
int renameToFreeName (const juce::File& from, const juce::File& to)
{
    if (FileSystem::renameNoReplace (from, to))
        return 0;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;

    // Where the file system cannot refuse an existing target in the rename, a hard link can.
    if (! FileSystem::link (from, to))
        return -1;

    FileSystem::remove (from);
    return 0;
}

/** Copies one committed state of the open database into file through SQLite's online backup. The source's
    read lock is held for the whole copy, so that no commit of another connection lands in the middle of it;
    a lock held by another connection is waited for up to the busy timeout. */
juce::Result backupInto (sqlite3* source, const juce::File& file)
{
    sqlite3* destination = nullptr;
    int opened = SQLITE_CANTOPEN;

    // Never through a link at the copy's name, nor into anything but a plain file.
    const auto place = Database::openFile (file, file.getFullPathName(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                           destination, opened);

    if (place.failed() || opened != SQLITE_OK)
    {
        sqlite3_close (destination);
        return juce::Result::fail ("the backup copy could not be made");
    }

    // The copy is private until it is renamed, and made durable then; a journal beside it would only be one
    // more file to leave behind.
    sqlite3_exec (destination, "pragma journal_mode = off; pragma synchronous = off;", nullptr, nullptr, nullptr);

    bool copied = false;

    if (auto* backup = sqlite3_backup_init (destination, "main", source, "main"))
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) Database::busyTimeoutMilliseconds;
        int rc = SQLITE_OK;

        for (;;)
        {
            rc = sqlite3_backup_step (backup, -1);

            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && juce::Time::getMillisecondCounter() < deadline)
            {
                sqlite3_sleep (20);
                continue;
            }

            break;
        }

        copied = sqlite3_backup_finish (backup) == SQLITE_OK && rc == SQLITE_DONE;
    }

    const auto error = copied ? juce::String() : TextValue::fromUtf8Lenient (sqlite3_errmsg (destination));

    if (sqlite3_close (destination) == SQLITE_OK && copied)
        return juce::Result::ok();

    if (error.isEmpty())
        return juce::Result::fail ("the backup copy could not be made");

    Log::write (error, "DatabaseKorvid.createBackup", LogEntryTyp::Error, { file.getFullPathName() });
    return juce::Result::fail (error);
}

/** After a new backup: keeps the newest limit backups of the series by the time they were written and
    removes the older ones, so that no earlier state is dropped while an older one stays. Among backups written
    at the same moment, the one fewer steps behind the new number in the rotation counts as newer. */
void keepNewest (int limit, long long current)
{
    struct Backup
    {
        juce::File file;
        long long number, written;
    };

    std::vector<Backup> series;
    long long highest = current;

    for (const auto& file : AppPath::backupPath.findChildFiles (juce::File::findFiles, false, "Korvid_*.bak"))
    {
        if (const auto number = backupNumber (file.getFileName()))
        {
            series.push_back ({ file, number, writtenAt (file) });
            highest = juce::jmax (highest, number);
        }
    }

    const auto stepsBehind = [current, highest] (long long number)
    { return number <= current ? current - number : current + highest - number + 1; };

    std::sort (series.begin(), series.end(),
               [&] (const Backup& a, const Backup& b)
               {
                   if ((a.number == current) != (b.number == current))
                       return a.number == current;

                   if (a.written != b.written)
                       return a.written > b.written;

                   return stepsBehind (a.number) < stepsBehind (b.number);
               });

    for (size_t i = (size_t) juce::jmax (limit, 1); i < series.size(); ++i)
        series[i].file.deleteFile();
}

/** The number a new backup takes, trying the rotation's next number first and moving on from there: a free
    slot, or one whose backup is older than the recorded last number, the previous round's, which the rotation
    replaces. A backup written after the number was recorded (by a run whose number never reached the value
    file) is passed over. When every slot up to the limit holds such a backup, the oldest of them goes.
    0 when no slot can take a file; replacing tells whether a backup stands in the slot. */
long long chooseNumber (long long next, int limit, bool& replacing)
{
    const auto recorded = writtenAt (juce::File (FileSettings::getFileName (FileSettings::last_backup_no)));
    long long oldest = 0, oldestWritten = 0;
    auto number = next;

    for (int i = 0; i < juce::jmax (limit, 1); ++i)
    {
        FileInfo info;
        const auto slot = AppPath::backupPath.getChildFile (backupName (number));

        if (! FileSystem::lookAt (slot, info) && errno == ENOENT)
        {
            replacing = false;
            return number;
        }

        if (info.isFile())
        {
            const auto written = writtenAt (slot);

            if (written < recorded)
            {
                replacing = true;
                return number;
            }

            if (oldest == 0 || written < oldestWritten)
            {
                oldest = number;
                oldestWritten = written;
            }
        }

        number = number >= 1 && number < limit ? number + 1 : 1;
    }

    replacing = true;
    return oldest;
}
} // namespace

DatabaseKorvid::DatabaseKorvid (const juce::String& databasePath)
    : Database (databasePath)
{
}

juce::Result DatabaseKorvid::initialize()
{
    struct Table
    {
        juce::String name, create;
        std::vector<std::pair<juce::String, juce::String>> firstRows;
    };

    const auto setting = [] (const juce::String& name)
    { return std::make_pair (name, DbSettings::getDefault (name, {})); };

    const Table tables[] = {
        { DbTable::settings,
          "create table if not exists " + DbTable::settings + " (Name varchar(50) primary key, Value text null);",
          { setting (DbSettings::db_version),
            setting (DbSettings::current_theme),
            setting (DbSettings::last_window_bounds),
            setting (DbSettings::last_window_scalefactor),
            setting (DbSettings::max_backups),
            { DbSettings::instant_pattern_save, "1" },
            { DbSettings::release_info, "1.3.0" } } },
        { DbTable::midiTargetDevices,
          "create table if not exists " + DbTable::midiTargetDevices
              + " (DeviceId int primary key, DeviceName varchar(50) not null, DeviceType int not null, "
                "ParameterType int not null);",
          {} },
        { DbTable::midiTargetParameters,
          "create table if not exists " + DbTable::midiTargetParameters
              + " (DeviceId int , ParameterId int not null, ParameterName varchar(50) null, ParameterType int "
                "not null, primary key (DeviceId, ParameterId));",
          {} },
    };

    std::vector<const Table*> missing;

    for (const auto& table : tables)
        if (! tableExists (table.name))
            missing.push_back (&table);

    // A database that has every table is not even locked for writing.
    if (missing.empty())
        return juce::Result::ok();

    DbTransaction transaction (*this);

    if (! transaction.isActive())
        return transaction.getBeginResult();

    const auto run = [this] (const juce::String& sql, const juce::StringArray& values = {})
    {
        DbCommand command (sql.toRawUTF8(), *this, values);

        if (! command.success)
            Log::write (command.message, "DatabaseKorvid.initialize", LogEntryTyp::Error, { sql });

        return command.getResult();
    };

    for (const auto* table : missing)
    {
        if (const auto made = run (table->create); made.failed())
            return made;

        for (const auto& [name, value] : table->firstRows)
            if (const auto added =
                    run ("insert into " + table->name + " (Name, Value) VALUES (?, ?);", { name, value });
                added.failed())
                return added;
    }

    return transaction.commit();
}

void DatabaseKorvid::removeLeftovers()
{
    // Nothing to look at before the data root is known, and nothing of ours is reached through a link.
    if (AppPath::dataPath == juce::File())
        return;

    ScratchFile::removeLeftovers (AppPath::backupPath, scratchPrefix, scratchSuffix, { "-journal" });
    ScratchFile::removeLeftovers (AppPath::dataPath, FileSettings::temporaryPrefix (FileSettings::last_backup_no), {});

    // An earlier release's scratch file names no process: it goes only once it is a day old, long past any backup
    // still running.
    const auto day = juce::RelativeTime::days (1);
    ScratchFile::removeOlderThan (AppPath::backupPath, ".Korvid_*", isOldBackupScratch, day);
    ScratchFile::removeOlderThan (AppPath::dataPath, ".last_backup_no_temp*", isOldValueScratch, day);
}

juce::Result DatabaseKorvid::createBackup()
{
    if (const auto sound = checkIntegrity(); sound.failed())
    {
        Log::write ("checkIntegrity failed", "DatabaseKorvid.createBackup", LogEntryTyp::Error, {});
        return sound;
    }

    // The read of DbSettings::get, keeping whether it worked: old backups are removed only on the strength
    // of a limit that was really read, never of the default standing in for a failed query.
    const auto limitQuery = "SELECT Value FROM " + DbTable::settings + " WHERE Name = ?";
    DbSingleResult stored (limitQuery.toRawUTF8(), *this, { DbSettings::max_backups });
    auto limit = TextValue::leadingInteger (
        DbSettings::getDefault (DbSettings::max_backups, stored.success ? stored.result : juce::String()));

    // A limit below one would let the numbers rise without end.
    if (limit < 1)
        limit = TextValue::leadingInteger (DbSettings::getDefault (DbSettings::max_backups, {}));

    if (AppPath::backupPath.getFullPathName().isEmpty() || ! AppPath::backupPath.isDirectory() || ! isOpen())
        return juce::Result::fail ("the backup folder is missing");

    removeLeftovers();

    // The copy is made under a hidden name of this process, and renamed only when it is complete and on the
    // disk: a backup that fails or is killed midway never stands under a number.
    juce::File scratch;

    if (const auto created = ScratchFile::create (AppPath::backupPath, scratchPrefix, scratchSuffix, scratch);
        created.failed())
        return juce::Result::fail ("the backup could not be written: " + created.getErrorMessage());

    if (const auto copied = backupInto (getHandle(), scratch); copied.failed())
    {
        scratch.deleteFile();
        return copied;
    }

    if (const auto synced = DiskSync::sync (scratch); synced.failed())
    {
        scratch.deleteFile();
        return juce::Result::fail ("the backup could not be written: " + synced.getErrorMessage());
    }

    // From reading the last number to recording the new one, no other process takes a number.
    const SeriesLock series (AppPath::backupPath);

    if (! series.isHeld())
    {
        scratch.deleteFile();
        return juce::Result::fail ("another installation keeps the backup folder busy");
    }

    long long number = 0;
    int failure = 0;

    for (int attempt = 0; attempt <= limit && number == 0; ++attempt)
    {
        // Read anew on each attempt: a process without the lock (an earlier release) may have recorded a
        // number meanwhile.
        const auto last = TextValue::leadingInteger (FileSettings::get (FileSettings::last_backup_no));

        // Starting again at or above the limit keeps the numbers within it, also after the limit was lowered.
        const auto next = last >= 1 && last < limit ? last + 1 : 1;
        bool replacing = false;
        const auto candidate = chooseNumber (next, limit, replacing);

        if (candidate == 0)
            break;

        const auto target = AppPath::backupPath.getChildFile (backupName (candidate));

        // A free slot is taken only while it is still free; a process without the lock (an earlier release)
        // may have put its backup there meanwhile, and then the choice is made again.
        if (replacing ? FileSystem::rename (scratch, target) : renameToFreeName (scratch, target) == 0)
            number = candidate;
        else if ((failure = errno) != EEXIST)
            break;
    }

    if (number == 0)
    {
        const auto reason = failure != 0 ? ErrorText::of (failure) : juce::String ("no slot is free");
        scratch.deleteFile();
        return juce::Result::fail ("the backup could not be put in place: " + reason);
    }

    if (const auto synced = DiskSync::sync (AppPath::backupPath); synced.failed())
        return juce::Result::fail ("the backup could not be made durable: " + synced.getErrorMessage());

    // The number file is a hint for the next run: when it cannot be written, the backup stands, and the next
    // run passes over this backup since it is newer than the recorded number.
    if (! FileSettings::set (FileSettings::last_backup_no, juce::String (number)))
        Log::write ("the backup number " + juce::String (number) + " could not be recorded",
                    "DatabaseKorvid.createBackup", LogEntryTyp::Warning,
                    { FileSettings::getFileName (FileSettings::last_backup_no) });

    if (stored.success)
        keepNewest (limit, number);

    return juce::Result::ok();
}
