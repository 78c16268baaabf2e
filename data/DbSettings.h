#pragma once

#include <juce_core/juce_core.h>

class Database;

/** The keys of the Settings table, and reading and writing single values with built-in defaults. */
class DbSettings final
{
public:
    /** The stored value, or the key's default when the row is missing, empty, NULL or unreadable. */
    static juce::String get (const juce::String& key, Database& database);

    /** Stores the value under the key, updating its row or adding one; fails with SQLite's words. */
    static juce::Result set (const juce::String& key, const juce::String& value, Database& database);

    /** The value itself unless it is empty, else the key's default (empty for a key without one). */
    static juce::String getDefault (const juce::String& key, const juce::String& value);

    //==============================================================================
    static const juce::String db_version;
    static const juce::String current_theme;
    static const juce::String last_window_bounds;
    static const juce::String last_window_scalefactor;
    static const juce::String max_backups;
    static const juce::String swing_fader_interval;
    static const juce::String octave_random_min;
    static const juce::String octave_random_max;
    static const juce::String duration_random_min;
    static const juce::String duration_random_max;
    static const juce::String duration_default;
    static const juce::String velocity_random_min;
    static const juce::String velocity_random_max;
    static const juce::String velocity_default;
    static const juce::String swing_random_min;
    static const juce::String swing_random_max;
    static const juce::String divider_random_min;
    static const juce::String divider_random_max;
    static const juce::String noterepeat_random_min;
    static const juce::String noterepeat_random_max;
    static const juce::String automation_value_option;
    static const juce::String automation_compensation;
    static const juce::String automation_compensation_version;
    static const juce::String steplength_section_may_exceed_master;
    static const juce::String instant_pattern_save;
    static const juce::String show_info_text;
    static const juce::String show_track_info;
    static const juce::String show_opengl_reset_message;
    static const juce::String gui_render_mode;
    static const juce::String check_for_update;
    static const juce::String asked_for_check_for_update;
    static const juce::String update_version;
    static const juce::String app_version;
    static const juce::String release_info;
    static const juce::String plugin_path;
    static const juce::String max_path;
    static const juce::String install_path_plugin;
    static const juce::String install_path_max;

    DbSettings() = delete;
};
