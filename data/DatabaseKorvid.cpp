#include "data/DatabaseKorvid.h"

#include "core/AppPath.h"
#include "core/TextValue.h"
#include "data/DbCommand.h"
#include "data/DbSettings.h"
#include "data/DbSingleResult.h"
#include "data/DbTable.h"
#include "data/FileSettings.h"
#include "data/Log.h"

juce::CriticalSection DatabaseKorvid::lock;

namespace
{
juce::String backupName (long long number) { return "Korvid_" + juce::String (number) + ".bak"; }

/** Copies source over target without ever leaving a partial target: the copy is made under a hidden
    name beside the target and moved over it only once it is complete. */
bool copyFileSafely (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto size = source.getSize();

    {
        juce::FileInputStream in (source);
        juce::FileOutputStream out (temporary.getFile());

        if (! in.openedOk() || ! out.openedOk())
            return false;

        juce::HeapBlock<char> buffer (65536);
        juce::int64 copied = 0;

        for (;;)
        {
            const auto numRead = in.read (buffer, 65536);

            if (numRead <= 0)
                break;

            if (! out.write (buffer, (size_t) numRead))
                return false;

            copied += numRead;
        }

        out.flush();

        if (copied != size || ! out.getStatus().wasOk())
            return false;
    }

    // A short write leaves the stream's status clean; only the size tells.
    if (temporary.getFile().getSize() != size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

/** Removes the backups of the series whose numbers lie above the limit (left by a higher limit). */
void removeBackupsAbove (long long limit)
{
    for (const auto& file : AppPath::backupPath.findChildFiles (juce::File::findFiles, false, "Korvid_*.bak"))
    {
        const auto name = file.getFileName();

        if (! name.startsWith ("Korvid_") || ! name.endsWith (".bak"))
            continue;

        const auto digits = name.substring (7, name.length() - 4);

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.startsWith ("0"))
            continue;

        if (digits.length() > 10 || digits.getLargeIntValue() > limit)
            file.deleteFile();
    }
}
} // namespace

DatabaseKorvid::DatabaseKorvid (const juce::String& databasePath)
    : Database (databasePath)
{
}

void DatabaseKorvid::initialize()
{
    const auto run = [this] (const juce::String& sql)
    {
        DbCommand command (sql.toRawUTF8(), *this);

        if (command.success)
            return true;

        rollbackTransaction();
        Log::write (command.message, "DatabaseKorvid.initialize", LogEntryTyp::Error, { sql });
        return false;
    };

    bool leftOpen = false;

    if (! tableExists (DbTable::settings))
    {
        if (! beginTransaction())
            return;

        if (! run ("create table if not exists " + DbTable::settings
                   + " (Name varchar(50) primary key, Value text null);"))
            return;

        const std::pair<juce::String, juce::String> rows[] = {
            { DbSettings::db_version, DbSettings::getDefault (DbSettings::db_version, {}) },
            { DbSettings::current_theme, DbSettings::getDefault (DbSettings::current_theme, {}) },
            { DbSettings::last_window_bounds, DbSettings::getDefault (DbSettings::last_window_bounds, {}) },
            { DbSettings::last_window_scalefactor, DbSettings::getDefault (DbSettings::last_window_scalefactor, {}) },
            { DbSettings::max_backups, DbSettings::getDefault (DbSettings::max_backups, {}) },
            { DbSettings::instant_pattern_save, "1" },
            { DbSettings::release_info, "1.3.0" },
        };

        for (const auto& [name, value] : rows)
            if (! run ("insert into " + DbTable::settings + " (Name, Value) VALUES ('" + name + "', '" + value + "');"))
                return;

        leftOpen = true;
    }

    if (! tableExists (DbTable::midiTargetDevices))
    {
        if (! beginTransaction())
            return;

        if (! run ("create table if not exists " + DbTable::midiTargetDevices
                   + " (DeviceId int primary key, DeviceName varchar(50) not null, DeviceType int not null, "
                     "ParameterType int not null);"))
            return;

        leftOpen = true;
    }

    if (! tableExists (DbTable::midiTargetParameters))
    {
        if (! beginTransaction())
            return;

        if (! run ("create table if not exists " + DbTable::midiTargetParameters
                   + " (DeviceId int , ParameterId int not null, ParameterName varchar(50) null, ParameterType int "
                     "not null, primary key (DeviceId, ParameterId));"))
            return;

        commitTransaction();
        return;
    }

    if (leftOpen)
        commitTransaction();
}

bool DatabaseKorvid::createBackup()
{
    if (! checkIntegrity())
    {
        Log::write ("checkIntegrity failed", "DatabaseKorvid.createBackup", LogEntryTyp::Error, {});
        return false;
    }

    // The read of DbSettings::get, keeping whether it worked: old backups are removed only on the strength
    // of a limit that was really read, never of the default standing in for a failed query.
    const auto limitQuery =
        "SELECT Value FROM " + DbTable::settings + " WHERE Name = '" + DbSettings::max_backups + "'";
    DbSingleResult stored (limitQuery.toRawUTF8(), *this);
    auto limit = TextValue::leadingInteger (
        DbSettings::getDefault (DbSettings::max_backups, stored.success ? stored.result : juce::String()));

    // A limit below one would let the numbers rise without end.
    if (limit < 1)
        limit = TextValue::leadingInteger (DbSettings::getDefault (DbSettings::max_backups, {}));

    const auto last = TextValue::leadingInteger (FileSettings::get (FileSettings::last_backup_no));

    // Starting again at or above the limit keeps the series within it, also after the limit was lowered.
    const auto next = last >= 1 && last < limit ? last + 1 : 1;

    const auto target = AppPath::backupPath.getFullPathName().isEmpty()
                            ? juce::File()
                            : AppPath::backupPath.getChildFile (backupName (next));

    const bool wasOpen = isOpen;
    close();

    const bool copied = copyFileSafely (juce::File (path), target);

    if (copied)
    {
        FileSettings::set (FileSettings::last_backup_no, juce::String (next));

        if (stored.success)
            removeBackupsAbove (limit);
    }

    if (wasOpen)
        open();

    return copied;
}
