#!/usr/bin/env bash
# What the installer does with a product database it finds: an earlier installation's Max folder is
# offered again, and a database that is not of this system is left exactly as it was.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
db="$E2E_DATA/data/korvid.db"
code='abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?=;:#$%&()*+-/,.[]{}_~@<>|'

# An earlier installation chose a folder whose name holds a quote and non-ASCII letters.
earlier="$HOME/Music/Dan's Gerät für Max"
mkdir -p "$earlier" "$E2E_DATA/data"
sql_earlier="${earlier//\'/\'\'}"
e2e_sql "$db" "create table _health_check (_selector integer primary key, _code CHARACTER(90) not null);
               insert into _health_check values (1, '$code');
               create table Settings (Name varchar(50) primary key, Value text null);
               insert into Settings values ('install_path_max', '$sql_earlier');
               insert into Settings values ('current_theme', 'Dark');"
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed "$earlier"
[ ! -e "$E2E_MAX/=(Korvid)=.amxd" ] || e2e_fail "device went to the default folder"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='install_path_max'")" "$earlier" "stored Max folder"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='current_theme'")" Dark "the product's own setting"
e2e_expect_eq "$(e2e_sql "$db" "select count(*) from Settings")" 3 "no initial rows added to an existing table"
e2e_expect_eq "$(e2e_sql "$db" "select count(*) from sqlite_master where name like 'MidiTarget%'")" 2 "missing tables"
[ -f "$E2E_DATA/data/backup/Korvid_1.bak" ] || e2e_fail "no backup"

# A database of another system (wrong health code) is neither backed up nor changed.
rm -rf "$E2E_DATA" "$E2E_MAX" "$earlier"
mkdir -p "$E2E_DATA/data" "$E2E_MAX"
e2e_sql "$db" "create table _health_check (_selector integer primary key, _code text);
               insert into _health_check values (1, 'somebody else');
               create table Notes (Text text); insert into Notes values ('keep me');"
cp "$db" "$E2E_HOME/foreign.db"
e2e_start
e2e_click $E2E_NEXT
e2e_install
shot="$(mktemp --suffix=.png)"
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "the installation itself must still succeed"
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed
cmp -s "$db" "$E2E_HOME/foreign.db" || e2e_fail "the foreign database was changed"
[ -z "$(ls -A "$E2E_DATA/data/backup")" ] || e2e_fail "a foreign database was backed up"
[ ! -e "$E2E_DATA/data/last_backup_no.val" ] || e2e_fail "a backup number was written"
grep -q "|++|checkIntegrity failed (DatabaseKorvid.createBackup)" "$E2E_DATA/log/korvid.log" || e2e_fail "no log entry"
grep -q "(Database.checkIntegrity)" "$E2E_DATA/log/korvid.log" || e2e_fail "no integrity entry"
rm -f "$shot"
echo "wizard database: ok"
