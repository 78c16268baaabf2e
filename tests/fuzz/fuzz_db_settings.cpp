// A Settings value stored in the product database as any bytes, read as the installer reads it; and whatever such
// a value turns into must reach the log as one line.
#include "core/TextValue.h"
#include "data/Database.h"
#include "data/DbSettings.h"
#include "data/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sqlite3.h>

namespace
{
Database& database()
{
    static Database db (":memory:");
    static const bool ready = []
    {
        char* error = nullptr;
        const auto rc =
            sqlite3_exec (db.getHandle(), "create table Settings (Name varchar(50) primary key, Value text null);",
                          nullptr, nullptr, &error);
        sqlite3_free (error);
        return rc == SQLITE_OK;
    }();

    if (! ready)
        std::abort();

    return db;
}

void store (const char* key, const uint8_t* data, size_t size)
{
    sqlite3_stmt* statement = nullptr;

    if (sqlite3_prepare_v2 (database().getHandle(), "insert or replace into Settings values (?, ?);", -1, &statement,
                            nullptr)
        != SQLITE_OK)
        std::abort();

    sqlite3_bind_text (statement, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text (statement, 2, reinterpret_cast<const char*> (data), (int) size, SQLITE_STATIC);

    if (sqlite3_step (statement) != SQLITE_DONE)
        std::abort();

    sqlite3_finalize (statement);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    store ("max_backups", data, size);
    store ("install_path_max", data, size);

    // As the backup and the window read them.
    (void) TextValue::leadingInteger (DbSettings::get (DbSettings::max_backups, database()));
    (void) TextValue::toFile (DbSettings::get (DbSettings::install_path_max, database()));

    // The log's escaping of any text: one line, nothing but printable text and the escapes.
    const auto escaped = Log::escape (TextValue::fromUtf8Lenient (data, size));

    for (auto p = escaped.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f || (*p >= 0x80 && *p < 0xa0) || *p == 0x2028 || *p == 0x2029)
            std::abort();

    return 0;
}
