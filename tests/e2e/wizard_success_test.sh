#!/usr/bin/env bash
# The whole wizard: Next, Install, Finish; what lands on disk and in the product database; a second
# run over the first; the colours the theme fixes. Also saves the README's screenshots.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shots="$(mktemp -d)"
mkdir -p "$E2E_MAX"
db="$E2E_DATA/data/korvid.db"

e2e_start
e2e_shot "$shots/licence.png"
e2e_doc_shot 1-licence.png
e2e_expect_pixel 230 70 "$shots/licence.png" 262626 "header band"
e2e_expect_pixel 300 83 "$shots/licence.png" 8F8F8F "header divider"
e2e_expect_pixel 300 445 "$shots/licence.png" 8F8F8F "footer divider"
e2e_expect_pixel 5 200 "$shots/licence.png" 303030 "page background"
e2e_expect_pixel 320 460 "$shots/licence.png" 676767 "disabled Back border"
e2e_expect_pixel 408 460 "$shots/licence.png" A6A6A6 "enabled Next border"
e2e_has_colour "$shots/licence.png" E28515 576x20+12+96 || e2e_fail "page title is not in #E28515"
[ -d "$E2E_VST3" ] || e2e_fail "the default VST3 folder was not created at start"

e2e_click $E2E_NEXT
e2e_doc_shot 2-options.png
e2e_install
e2e_shot "$shots/finish.png"
e2e_doc_shot 3-finish-success.png
e2e_has_colour "$shots/finish.png" 52FF67 576x22+12+154 || e2e_fail "no success line"
e2e_expect_pixel 360 462 "$shots/finish.png" 262626 "Back is hidden"
e2e_expect_pixel 448 462 "$shots/finish.png" 262626 "Next is hidden"
e2e_click_to_exit $E2E_CANCEL

e2e_expect_installed
for sub in log asset theme help download data data/backup; do
    [ -d "$E2E_DATA/$sub" ] || e2e_fail "data folder $sub is missing"
done
e2e_expect_eq "$(e2e_sql "$db" "select group_concat(name, ',') from (select name from sqlite_master where type='table' order by name)")" \
    "MidiTargetDevices,MidiTargetParameters,Settings,_health_check" "tables"
e2e_expect_eq "$(e2e_sql "$db" "pragma integrity_check")" ok "integrity"
e2e_expect_eq "$(e2e_sql "$db" "select count(*) from Settings")" 9 "settings rows"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='instant_pattern_save'")" 1 "initial row"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='release_info'")" 1.3.0 "initial row"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='install_path_plugin'")" "$E2E_VST3" "plug-in folder"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='install_path_max'")" "$E2E_MAX" "Max folder"
[ -f "$E2E_DATA/data/backup/Korvid_1.bak" ] || e2e_fail "no first backup"
e2e_expect_eq "$(cat "$E2E_DATA/data/last_backup_no.val")" 1 "last backup number"
[ "$(wc -c <"$E2E_DATA/data/last_backup_no.val")" -eq 1 ] || e2e_fail "value file holds more than the number"

# A second run over the first, with a setting of the product's own in between.
e2e_sql "$db" "update Settings set Value='Dark' where Name='current_theme'"
others_before="$(e2e_sql "$db" "select Name, Value from Settings where Name not like 'install_path_%' order by Name")"
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed
[ -f "$E2E_DATA/data/backup/Korvid_2.bak" ] || e2e_fail "no second backup"
e2e_expect_eq "$(cat "$E2E_DATA/data/last_backup_no.val")" 2 "last backup number"
e2e_expect_eq "$(e2e_sql "$db" "select count(*) from Settings where Name like 'install_path_%'")" 2 "folder rows"
e2e_expect_eq "$(e2e_sql "$db" "select Name, Value from Settings where Name not like 'install_path_%' order by Name")" \
    "$others_before" "the product's own settings"
e2e_expect_eq "$(e2e_sql "$E2E_DATA/data/backup/Korvid_2.bak" "select Value from Settings where Name='current_theme'")" \
    Dark "second backup holds the database as it was"
rm -rf "$shots"
echo "wizard success: ok"
