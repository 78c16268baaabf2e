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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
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
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    return (long long) info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

/** Flushes a file or a folder to the disk: a renamed file is only there for good once its folder is. */
bool syncToDisk (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

/** Removes what a backup killed midway left behind: its copy under a hidden name in the backup folder, and
    the hidden temporary value file in the data folder. Nothing of another shape is touched. */
void removeLeftovers()
{
    const std::pair<const juce::File*, const char*> shapes[] = { { &AppPath::backupPath, ".Korvid_" },
                                                                 { &AppPath::dataPath, ".last_backup_no" } };

    for (const auto& [folder, prefix] : shapes)
    {
        if (folder->getFullPathName().isEmpty())
            continue;

        for (const auto& file : folder->findChildFiles (juce::File::findFiles, false, juce::String (prefix) + "*"))
            if (file.getFileName().startsWith (prefix))
                file.deleteFile();
    }
}

/** Copies one committed state of the open database into file through SQLite's online backup. The source's
    read lock is held for the whole copy, so that no commit of another connection lands in the middle of it;
    a lock held by another connection is waited for up to the busy timeout. */
bool backupInto (sqlite3* source, const juce::File& file, juce::String& error)
{
    sqlite3* destination = nullptr;

    if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr)
        != SQLITE_OK)
    {
        sqlite3_close (destination);
        return false;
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

    if (! copied)
        error = juce::String::fromUTF8 (sqlite3_errmsg (destination));

    return sqlite3_close (destination) == SQLITE_OK && copied;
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
} // namespace

DatabaseKorvid::DatabaseKorvid (const juce::String& databasePath)
    : Database (databasePath)
{
}

void DatabaseKorvid::initialize()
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
        return;

    DbTransaction transaction (*this);

    if (! transaction.isActive())
        return;

    const auto run = [this] (const juce::String& sql, const juce::StringArray& values = {})
    {
        DbCommand command (sql.toRawUTF8(), *this, values);

        if (! command.success)
            Log::write (command.message, "DatabaseKorvid.initialize", LogEntryTyp::Error, { sql });

        return command.success;
    };

    for (const auto* table : missing)
    {
        if (! run (table->create))
            return;

        for (const auto& [name, value] : table->firstRows)
            if (! run ("insert into " + table->name + " (Name, Value) VALUES (?, ?);", { name, value }))
                return;
    }

    transaction.commit();
}

bool DatabaseKorvid::createBackup()
{
    if (! checkIntegrity())
    {
        Log::write ("checkIntegrity failed", "DatabaseKorvid.createBackup", LogEntryTyp::Error, {});

        // A lock or a broken file has SQLite's words already; a foreign or damaged content has none.
        if (getLastError().isEmpty())
            setLastError ("the database failed its integrity check");

        return false;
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

    const auto last = TextValue::leadingInteger (FileSettings::get (FileSettings::last_backup_no));

    // Starting again at or above the limit keeps the numbers within it, also after the limit was lowered.
    const auto next = last >= 1 && last < limit ? last + 1 : 1;

    if (AppPath::backupPath.getFullPathName().isEmpty() || ! AppPath::backupPath.isDirectory() || ! isOpen())
    {
        setLastError ("the backup folder is missing");
        return false;
    }

    removeLeftovers();

    const auto target = AppPath::backupPath.getChildFile (backupName (next));

    if (target.isDirectory())
    {
        setLastError ("a folder stands where the backup goes: " + target.getFullPathName());
        return false;
    }

    // Written under a hidden name and renamed only when complete and on the disk: a backup that fails or is
    // killed midway never stands at the final name, and the old backup of that number stays until then.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    juce::String error;

    if (! backupInto (getHandle(), temporary.getFile(), error))
    {
        if (error.isNotEmpty())
            Log::write (error, "DatabaseKorvid.createBackup", LogEntryTyp::Error, { target.getFullPathName() });

        setLastError (error.isNotEmpty() ? error : juce::String ("the backup copy could not be made"));
        return false;
    }

    if (! syncToDisk (temporary.getFile())
        || std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        setLastError (juce::String ("the backup could not be written: ") + juce::String (std::strerror (errno)));
        return false;
    }

    syncToDisk (AppPath::backupPath);
    FileSettings::set (FileSettings::last_backup_no, juce::String (next));

    if (stored.success)
        keepNewest (limit, next);

    return true;
}
