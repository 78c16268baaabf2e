/*
 * Tests the settings store, which keeps Name/Value rows in a Settings table. It checks the
 * built-in default for each key, reads that fall back on that default, writes that insert and then
 * update, and how text that is not UTF-8 is read. Each case gets a database through the fixture's
 * emptySettings, which initializes the schema and then empties the table, so nothing stored hides
 * a default. Stored rows are checked again through a separate RawDb connection, opened only after
 * the product connection is released. The shared log shows which paths write to it and which stay
 * silent.
 */
#include "data/DbSettings.h"
#include "data/DatabaseKorvid.h"
#include "data/DbCommand.h"
#include "tests/data/DataTestSupport.h"

using namespace datatest;

namespace
{
// Adds to DataFixture a way to reach the product database file and to open it with an empty
// Settings table.
class DbSettingsTest : public DataFixture
{
protected:
    // Deleting this file between cases gives the next case a database built from scratch, which
    // matters after a case has dropped the Settings table.
    juce::File dbFile() const { return AppPath::dbPath; }

    /** A product database with a Settings table and none of its rows. */
    std::unique_ptr<DatabaseKorvid> emptySettings()
    {
        // initialize runs before the delete so the Settings table exists; any rows it puts there
        // are then removed, so every read starts with no stored value.
        auto db = std::make_unique<DatabaseKorvid> (dbFile().getFullPathName());
        db->initialize();
        DbCommand clear ("delete from Settings;", *db);
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // returning void; a failed delete is still reported.
        EXPECT_TRUE (clear.success);
        return db;
    }
};
} // namespace

TEST_F (DbSettingsTest, Defaults)
{
    // Pairs of a key constant and the text getDefault should give for it; an empty expected text
    // means the key has no default of its own.
    const std::pair<const juce::String*, const char*> cases[] = {
        { &DbSettings::db_version, "1" },
        { &DbSettings::current_theme, "Default" },
        { &DbSettings::last_window_bounds, "0 0 0 0" },
        { &DbSettings::last_window_scalefactor, "1" },
        { &DbSettings::max_backups, "10" },
        { &DbSettings::swing_fader_interval, "25" },
        { &DbSettings::octave_random_min, "-2" },
        { &DbSettings::octave_random_max, "2" },
        { &DbSettings::duration_random_min, "0" },
        { &DbSettings::duration_random_max, "100" },
        { &DbSettings::duration_default, "100" },
        { &DbSettings::velocity_random_min, "0" },
        { &DbSettings::velocity_random_max, "100" },
        { &DbSettings::velocity_default, "100" },
        { &DbSettings::swing_random_min, "0" },
        { &DbSettings::swing_random_max, "75" },
        { &DbSettings::divider_random_min, "1" },
        { &DbSettings::divider_random_max, "4" },
        { &DbSettings::noterepeat_random_min, "" },
        { &DbSettings::noterepeat_random_max, "7" },
        { &DbSettings::automation_value_option, "2" },
        { &DbSettings::automation_compensation, "" },
        { &DbSettings::automation_compensation_version, "" },
        { &DbSettings::steplength_section_may_exceed_master, "1" },
        { &DbSettings::instant_pattern_save, "0" },
        { &DbSettings::show_info_text, "1" },
        { &DbSettings::show_track_info, "1" },
        { &DbSettings::show_opengl_reset_message, "" },
        { &DbSettings::gui_render_mode, "1" },
        { &DbSettings::check_for_update, "0" },
        { &DbSettings::asked_for_check_for_update, "1" },
        { &DbSettings::update_version, "" },
        { &DbSettings::app_version, "" },
        { &DbSettings::release_info, "" },
        { &DbSettings::plugin_path, "" },
        { &DbSettings::max_path, "" },
        { &DbSettings::install_path_plugin, "" },
        { &DbSettings::install_path_max, "" },
    };

    for (const auto& [key, expected] : cases)
    {
        // An empty given value asks for the built-in default, so max_backups gives "10". A
        // non-empty given value is returned unchanged instead, so "given" comes back rather than
        // "10".
        EXPECT_EQ (DbSettings::getDefault (*key, {}), expected) << *key;
        EXPECT_EQ (DbSettings::getDefault (*key, "given"), "given") << *key;
    }

    // Each key constant is the very text written to the Name column.
    EXPECT_EQ (DbSettings::max_backups, "max_backups");
    EXPECT_EQ (DbSettings::install_path_max, "install_path_max");
    EXPECT_EQ (DbSettings::getDefault ("Max_Backups", {}), "") << "keys compare case-sensitively";
    // An unknown name gets the empty string, not an error.
    EXPECT_EQ (DbSettings::getDefault ("unknown", {}), "");
}

TEST_F (DbSettingsTest, GetFallsBackOnTheDefault)
{
    struct Case
    {
        const char* name;
        const char* prepare;
        const char* expected;
    };

    // Each case prepares the table in its own way; "select 1;" changes nothing, so that row stays
    // missing. Only a stored non-empty value replaces the default. An empty string, NULL or a
    // missing table all give max_backups' default of 10.
    const Case cases[] = {
        { "missing row", "select 1;", "10" },
        { "empty value", "insert into Settings values ('max_backups', '');", "10" },
        { "NULL value", "insert into Settings values ('max_backups', NULL);", "10" },
        { "stored value", "insert into Settings values ('max_backups', '3');", "3" },
        { "no Settings table", "drop table Settings;", "10" },
    };

    for (const auto& c : cases)
    {
        // A fresh file for every case, so the case that drops the table leaves nothing behind for
        // the next one.
        dbFile().deleteFile();
        auto db = emptySettings();
        DbCommand prepare (c.prepare, *db);
        ASSERT_TRUE (prepare.success) << c.name;
        EXPECT_EQ (DbSettings::get (DbSettings::max_backups, *db), c.expected) << c.name;
        // install_path_max has an empty default, so it reads empty in every case, including when
        // the table is gone.
        EXPECT_EQ (DbSettings::get (DbSettings::install_path_max, *db), "") << c.name;
    }

    // Checked once after all cases, so the read from a missing table must also go unlogged.
    EXPECT_TRUE (logEntries().empty()) << "reading logs nothing";
}

TEST_F (DbSettingsTest, DatabaseThatFailedToOpenGivesDefaults)
{
    // The folder "nowhere" is not created, so the database cannot open.
    DatabaseKorvid db ((tmp / "nowhere").getChildFile ("korvid.db").getFullPathName());
    ASSERT_FALSE (db.isOpen());
    EXPECT_EQ (DbSettings::get (DbSettings::max_backups, db), "10");
    EXPECT_EQ (DbSettings::get (DbSettings::current_theme, db), "Default");
    // On a closed database, set reports failure and reads give the defaults; none of these calls
    // logs anything.
    EXPECT_FALSE (DbSettings::set (DbSettings::install_path_max, "/x", db));
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DbSettingsTest, SetInsertsThenUpdates)
{
    auto db = emptySettings();

    // The second set on the same key must replace the row. The raw query below expects exactly one
    // row, so a second inserted row would fail it.
    EXPECT_TRUE (DbSettings::set (DbSettings::max_backups, "5", *db));
    EXPECT_EQ (DbSettings::get (DbSettings::max_backups, *db), "5");
    EXPECT_TRUE (DbSettings::set (DbSettings::max_backups, "6", *db));
    EXPECT_EQ (DbSettings::get (DbSettings::max_backups, *db), "6");

    // Closes the product connection first, so RawDb reads the file on its own.
    db.reset();
    RawDb raw (dbFile());
    EXPECT_EQ (raw.rows ("select Name, Value from Settings"),
               (std::vector<juce::StringArray>{ { "max_backups", "6" } }));
}

TEST_F (DbSettingsTest, SetWithoutSettingsTableFails)
{
    auto db = emptySettings();
    // The drop is not checked here; the error message below shows that it took effect.
    DbCommand drop ("drop table Settings;", *db);

    const auto stored = DbSettings::set (DbSettings::install_path_max, "/x", *db);
    EXPECT_TRUE (stored.failed());
    // The message is SQLite's own text for a missing table, passed through unchanged.
    EXPECT_EQ (stored.getErrorMessage(), "no such table: Settings");
    // The database keeps the text of the last failing statement.
    EXPECT_TRUE (db->getLastErrorStatement().isNotEmpty());
    EXPECT_FALSE (db->getLastErrorStatement().contains ("/x")) << "the value is bound, not part of the statement";
    EXPECT_TRUE (logEntries().empty()) << "storing logs nothing";
}

TEST_F (DbSettingsTest, AwkwardTextRoundTripsExactly)
{
    juce::String long1000;

    // 100 copies of a 10-character piece, holding quotes, a semicolon and a comment marker, give
    // exactly 1000 characters.
    for (int i = 0; i < 100; ++i)
        long1000 << "ab'c\"d;-- ";

    ASSERT_EQ (long1000.length(), 1000);

    // Texts that would break a statement built by splicing: quotes, statement and comment
    // separators, injected SQL, parameter markers, control characters, leading and trailing
    // blanks, non-ASCII text and a long value.
    const juce::String values[] = {
        "/Users/o'brien/Music/Ableton/User Library",
        "it''s",
        "'",
        "''",
        "\"double\" quotes",
        "a;b; select 1;",
        "value -- with a comment marker",
        "/* block */",
        "'); DROP TABLE Settings; --",
        "x' OR '1'='1",
        juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9"),
        "back\\slash %s %d ?1 :name @p $v",
        "tab\there\nline two\r\n",
        "  padded  ",
        long1000,
    };

    auto db = emptySettings();

    for (const auto& value : values)
    {
        // The key carries the same awkward text, cut to 40 characters. No two values here share
        // their first 40 characters, so each gets its own key.
        const auto key = "key " + value.substring (0, 40);
        // Each key is written twice, first "first" and then the value, so the value must replace
        // an existing row.
        for (const auto& text : { juce::String ("first"), value })
        {
            const auto stored = DbSettings::set (key, text, *db);
            EXPECT_TRUE (stored.wasOk()) << value << ": " << stored.getErrorMessage();
        }
        EXPECT_EQ (DbSettings::get (key, *db), value);

        // install_path_max is overwritten on every pass, so after the loop it holds long1000,
        // which the last check reads back.
        EXPECT_TRUE (DbSettings::set (DbSettings::install_path_max, value, *db));
        EXPECT_EQ (DbSettings::get (DbSettings::install_path_max, *db), value);
    }

    db.reset();
    RawDb raw (dbFile());
    // Exactly these four tables remain, so no value was run as SQL: the text with "DROP TABLE
    // Settings" dropped nothing and created nothing.
    EXPECT_EQ (raw.tables(),
               juce::StringArray ("MidiTargetDevices", "MidiTargetParameters", "Settings", "_health_check"));

    for (const auto& value : values)
    {
        const auto key = "key " + value.substring (0, 40);
        // The key is spliced into this raw query, so its single quotes are doubled, as an SQL
        // string literal needs.
        const auto stored = raw.rows ("select Value from Settings where Name = '" + key.replace ("'", "''") + "'");
        ASSERT_EQ (stored.size(), 1u) << "one row per key: " << key;
        EXPECT_EQ (stored[0][0], value) << "stored exactly as given";
    }

    EXPECT_EQ (raw.value ("select Value from Settings where Name = 'install_path_max'"), long1000);
}

TEST_F (DbSettingsTest, TextThatIsNotUtf8IsAMissingValueAndLoggedOnce)
{
    struct Case
    {
        const char* name;
        const char* bytes; // hex of the stored text
        const char* expectedMax;
    };

    // SQLite keeps text as it was given; a lone 0xff or a cut sequence is no UTF-8.
    const Case cases[] = {
        { "lone 0xff bytes", "31ff30ff", "10" },
        { "sequence cut at the end", "3132e282", "10" },
        { "continuation byte first", "803132", "10" },
        { "zero byte inside", "310032", "10" },
        { "line break and valid non-ASCII text are a value", "0a33c3bc", "\n3\xc3\xbc" },
    };

    for (const auto& c : cases)
    {
        dbFile().deleteFile();
        logFile().deleteFile();
        auto db = emptySettings();
        // cast(X'..' as text) stores the given bytes as text unchanged. Both keys get the same
        // bytes, so each case covers a key with a default and a key without one.
        const auto insert = juce::String ("insert into Settings values ('max_backups', cast(X'") + c.bytes
                            + "' as text)), ('install_path_max', cast(X'" + c.bytes + "' as text));";
        ASSERT_TRUE (DbCommand (insert.toRawUTF8(), *db).success) << c.name;

        const auto max = DbSettings::get (DbSettings::max_backups, *db);
        const auto path = DbSettings::get (DbSettings::install_path_max, *db);
        const auto entries = logLines();

        // Only the last case holds valid text; every other case expects the default "10".
        if (juce::String (c.expectedMax) == "10")
        {
            EXPECT_EQ (max, "10") << c.name << ": the default stands in";
            EXPECT_EQ (path, "") << c.name << ": missing";
            // Both reads meet invalid text and each logs three lines, so there are six. The value
            // is not returned, so max_backups falls back to 10 and install_path_max, which has no
            // default, to empty.
            ASSERT_EQ (entries.size(), 6u) << c.name << ": one entry (message, statement, value) per read";
            EXPECT_EQ (entries[0].context, "DbStatement.columnText") << c.name;
            EXPECT_TRUE (entries[0].text.contains ("not UTF-8")) << c.name << ": " << entries[0].text;
            EXPECT_TRUE (entries[1].text.contains ("Settings")) << c.name << ": the statement";
        }
        else
        {
            EXPECT_EQ (max, juce::String::fromUTF8 (c.expectedMax)) << c.name;
            // Both keys hold the same bytes, so both reads must agree.
            EXPECT_EQ (path, max) << c.name;
            EXPECT_TRUE (entries.empty()) << c.name;
        }
    }
}
