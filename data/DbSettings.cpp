/*
 * Reads and writes single text values by name in the Settings table, with the name and value bound
 * as parameters through DbSingleResult and DbCommand. get() falls back to a built-in default
 * whenever the stored text is empty or cannot be read. set() first counts the rows under the name,
 * then updates or inserts. The keys are static strings, and getDefault() finds a default by
 * comparing the key against a table that points at them.
 */
#include "data/DbSettings.h"

#include "data/Database.h"
#include "data/DbCommand.h"
#include "data/DbSingleResult.h"
#include "data/DbTable.h"

#include <utility>

// The text of each key is the Name stored in the Settings table.
const juce::String DbSettings::db_version ("db_version");
const juce::String DbSettings::current_theme ("current_theme");
const juce::String DbSettings::last_window_bounds ("last_window_bounds");
const juce::String DbSettings::last_window_scalefactor ("last_window_scalefactor");
const juce::String DbSettings::max_backups ("max_backups");
const juce::String DbSettings::swing_fader_interval ("swing_fader_interval");
const juce::String DbSettings::octave_random_min ("octave_random_min");
const juce::String DbSettings::octave_random_max ("octave_random_max");
const juce::String DbSettings::duration_random_min ("duration_random_min");
const juce::String DbSettings::duration_random_max ("duration_random_max");
const juce::String DbSettings::duration_default ("duration_default");
const juce::String DbSettings::velocity_random_min ("velocity_random_min");
const juce::String DbSettings::velocity_random_max ("velocity_random_max");
const juce::String DbSettings::velocity_default ("velocity_default");
const juce::String DbSettings::swing_random_min ("swing_random_min");
const juce::String DbSettings::swing_random_max ("swing_random_max");
const juce::String DbSettings::divider_random_min ("divider_random_min");
const juce::String DbSettings::divider_random_max ("divider_random_max");
const juce::String DbSettings::noterepeat_random_min ("noterepeat_random_min");
const juce::String DbSettings::noterepeat_random_max ("noterepeat_random_max");
const juce::String DbSettings::automation_value_option ("automation_value_option");
const juce::String DbSettings::automation_compensation ("automation_compensation");
const juce::String DbSettings::automation_compensation_version ("automation_compensation_version");
const juce::String DbSettings::steplength_section_may_exceed_master ("steplength_section_may_exceed_master");
const juce::String DbSettings::instant_pattern_save ("instant_pattern_save");
const juce::String DbSettings::show_info_text ("show_info_text");
const juce::String DbSettings::show_track_info ("show_track_info");
const juce::String DbSettings::show_opengl_reset_message ("show_opengl_reset_message");
const juce::String DbSettings::gui_render_mode ("gui_render_mode");
const juce::String DbSettings::check_for_update ("check_for_update");
const juce::String DbSettings::asked_for_check_for_update ("asked_for_check_for_update");
const juce::String DbSettings::update_version ("update_version");
const juce::String DbSettings::app_version ("app_version");
const juce::String DbSettings::release_info ("release_info");
const juce::String DbSettings::plugin_path ("plugin_path");
const juce::String DbSettings::max_path ("max_path");
const juce::String DbSettings::install_path_plugin ("install_path_plugin");
const juce::String DbSettings::install_path_max ("install_path_max");

juce::String DbSettings::get (const juce::String& key, Database& database)
{
    const auto sql = "SELECT Value FROM " + DbTable::settings + " WHERE Name = ?";
    DbSingleResult query (sql.toRawUTF8(), database, { key });
    // An empty result stands for no row, NULL, empty text or a failed query, and each of these
    // becomes the default. With no max_backups row, get returns "10".
    return getDefault (key, query.success ? query.result : juce::String());
}

juce::Result DbSettings::set (const juce::String& key, const juce::String& value, Database& database)
{
    const auto countSql = "SELECT COUNT(Name) FROM " + DbTable::settings + " WHERE Name = ?";
    DbSingleResult count (countSql.toRawUTF8(), database, { key });
    // A failed count reads as -1, which takes the UPDATE path. A row is inserted only when the
    // count is exactly zero, so an unknown count never adds a second row under the name.
    const auto rows = count.success ? count.result.getIntValue() : -1;

    if (rows != 0)
    {
        // The bound values follow the placeholders in order: value for SET, then key for WHERE.
        // The insert below needs key first.
        const auto sql = "UPDATE " + DbTable::settings + " SET Value = ? WHERE Name = ?;";
        return DbCommand (sql.toRawUTF8(), database, { value, key }).getResult();
    }

    const auto sql = "INSERT INTO " + DbTable::settings + " (Name, Value) VALUES (?, ?);";
    return DbCommand (sql.toRawUTF8(), database, { key, value }).getResult();
}

juce::String DbSettings::getDefault (const juce::String& key, const juce::String& value)
{
    // A stored empty string counts as unset, so setting "" makes the next get return the default
    // again.
    if (value.isNotEmpty())
        return value;

    // Built once, on the first call that reaches it. It holds pointers to the key strings defined
    // above in this file. Keys without an entry, such as plugin_path, have no default.
    static const std::pair<const juce::String*, const char*> defaults[] = {
        { &db_version, "1" },
        { &current_theme, "Default" },
        { &last_window_bounds, "0 0 0 0" },
        { &last_window_scalefactor, "1" },
        { &max_backups, "10" },
        { &swing_fader_interval, "25" },
        { &octave_random_min, "-2" },
        { &octave_random_max, "2" },
        { &duration_random_min, "0" },
        { &duration_random_max, "100" },
        { &duration_default, "100" },
        { &velocity_random_min, "0" },
        { &velocity_random_max, "100" },
        { &velocity_default, "100" },
        { &swing_random_min, "0" },
        { &swing_random_max, "75" },
        { &divider_random_min, "1" },
        { &divider_random_max, "4" },
        { &noterepeat_random_max, "7" },
        { &automation_value_option, "2" },
        { &steplength_section_may_exceed_master, "1" },
        { &instant_pattern_save, "0" },
        { &show_info_text, "1" },
        { &show_track_info, "1" },
        { &gui_render_mode, "1" },
        { &check_for_update, "0" },
        { &asked_for_check_for_update, "1" },
    };

    // A linear search by text, in which the first matching entry wins.
    for (const auto& [name, defaultValue] : defaults)
        if (*name == key)
            return defaultValue;

    // A key without a default gives empty text, so get() returns empty for it when nothing usable
    // is stored.
    return {};
}
