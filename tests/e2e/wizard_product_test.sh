#!/usr/bin/env bash
# The installer's database step through the real window while the product (tests/data/product.py, a second
# process) uses its database: the backup holds every committed row of one moment, the product's connection
# keeps working, and nothing of the product's data changes but the two install keys. Opening the window and
# cancelling leaves a foreign SQLite file byte-identical.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
db="$E2E_DATA/data/korvid.db"
backups="$E2E_DATA/data/backup"
code='abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?=;:#$%&()*+-/,.[]{}_~@<>|'
script="$E2E_ROOT/tests/data/product.py"

product_start()
{
    coproc PRODUCT { exec python3 -u "$script"; }
    E2E_PIDS+=("$PRODUCT_PID")
}

# Sends one command to the product; prints its result, fails the test on an error.
product()
{
    local line
    printf '%s\n' "$1" >&"${PRODUCT[1]}"
    IFS= read -r line <&"${PRODUCT[0]}" || e2e_fail "the product ended at: $1"
    case "$line" in
        ok$'\t'*) printf '%s' "${line#ok$'\t'}" ;;
        *) e2e_fail "product: $1: $line" ;;
    esac
}

product_stop()
{
    printf 'quit\n' >&"${PRODUCT[1]}"
    wait "$PRODUCT_PID" 2>/dev/null || true
}

# What a file holds, read without creating or changing any file (or, with "live", as the product sees it).
dump()
{
    if [ "${2:-}" = live ]; then sqlite3 "file:$1?mode=ro" .dump; else sqlite3 "file:$1?immutable=1" .dump; fi
}

fresh_product_database()
{
    rm -rf "$E2E_DATA" "$E2E_MAX"
    mkdir -p "$E2E_MAX" "$backups" "$E2E_DATA"/{log,asset,theme,help,download}
    e2e_sql "$db" "create table _health_check (_selector integer primary key, _code CHARACTER(90) not null);
        insert into _health_check values (1, '$code');
        create table Settings (Name varchar(50) primary key, Value text null);
        insert into Settings values ('current_theme', 'Dark'), ('max_backups', '10'),
            ('install_path_max', '$E2E_MAX'), ('install_path_plugin', '/earlier/vst3');
        create table MidiTargetDevices (DeviceId int primary key, DeviceName varchar(50) not null,
            DeviceType int not null, ParameterType int not null);
        create table MidiTargetParameters (DeviceId int , ParameterId int not null, ParameterName varchar(50) null,
            ParameterType int not null, primary key (DeviceId, ParameterId));
        insert into MidiTargetDevices values (1, 'Pad', 2, 3);
        create table Notes (Text text); create table Tally (Count int); insert into Tally values (0);"
}

install_through_the_window()
{
    local shot
    echo "[e2e] $1: $(date +%T)" >&2
    e2e_start
    e2e_click $E2E_NEXT
    e2e_install
    shot="$(mktemp --suffix=.png)"
    e2e_shot "$shot"
    e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "$1: the installation itself must succeed"
    rm -f "$shot"
    e2e_click_to_exit $E2E_CANCEL
}

expect_only_backups()
{
    local name
    for name in $(ls -A "$backups"); do
        [[ "$name" =~ ^Korvid_[1-9][0-9]*\.bak$ ]] || e2e_fail "$1: $name beside the backups"
    done
}

# Checks after a recorded step: the newest backup holds $2 (a dump), the product's data is $3 but the keys.
expect_recorded()
{
    local bak="$backups/Korvid_$(cat "$E2E_DATA/data/last_backup_no.val").bak"
    e2e_expect_eq "$(sqlite3 "file:$bak?immutable=1" "pragma integrity_check")" ok "$1: backup integrity"
    [ -z "$2" ] || e2e_expect_eq "$(dump "$bak")" "$2" "$1: backup holds every committed row"
    expect_only_backups "$1"
    e2e_expect_eq "$(dump "$db" live | grep -v install_path_)" "$(grep -v install_path_ <<<"$3")" \
        "$1: nothing but the two install keys changed"
    e2e_expect_eq "$(product "sql	select Value from Settings where Name = 'install_path_max'")" "$E2E_MAX" \
        "$1: the product's connection sees the record"
    e2e_expect_eq "$(product "sql	select Value from Settings where Name = 'install_path_plugin'")" "$E2E_VST3" "$1"
}

# 1. WAL database whose last commits are only in the -wal file, the product's connection open.
fresh_product_database
product_start
product "open	$db	wal" >/dev/null
product "sql	insert into Notes values ('in the wal only')" >/dev/null
product "sql	update Tally set Count = 1" >/dev/null
[ -s "$db-wal" ] || e2e_fail "the product's commits are not in the -wal file"
committed="$(dump "$db" live)"
install_through_the_window wal
expect_recorded "WAL" "$committed" "$committed"
product "sql	insert into Notes values ('after')" >/dev/null
product_stop

# 2. The product committing all the time.
fresh_product_database
product_start
product "open	$db	wal" >/dev/null
product "writer	start" >/dev/null
install_through_the_window writer
commits="$(product "writer	stop")"
[ "$commits" -gt 0 ] || e2e_fail "the product's writer made no commit"
bak="$backups/Korvid_1.bak"
notes="$(sqlite3 "file:$bak?immutable=1" "select count(*) from Notes")"
e2e_expect_eq "$(sqlite3 "file:$bak?immutable=1" "select Count from Tally")" "$notes" "writer: one committed moment"
expect_only_backups writer
e2e_expect_eq "$(product "sql	select Value from Settings where Name = 'install_path_max'")" "$E2E_MAX" "writer"
product_stop

# 3. An exclusive lock held past the busy timeout: no backup, nothing written, the product goes on.
fresh_product_database
committed="$(dump "$db")"
product_start
product "open	$db	delete" >/dev/null
product "sql	begin exclusive" >/dev/null
install_through_the_window lock
product "sql	commit" >/dev/null
[ -z "$(ls -A "$backups")" ] || e2e_fail "lock: something stands in the backup folder"
[ ! -e "$E2E_DATA/data/last_backup_no.val" ] || e2e_fail "lock: a backup number was written"
e2e_expect_eq "$(dump "$db")" "$committed" "lock: the product's data"
grep -q "(DatabaseKorvid.createBackup)" "$E2E_DATA/log/korvid.log" || e2e_fail "lock: no log entry"
product_stop

# 4. The product has its database open read-only.
fresh_product_database
product_start
product "open	$db	ro" >/dev/null
product "sql	select count(*) from Notes" >/dev/null
committed="$(dump "$db" live)"
install_through_the_window read-only
expect_recorded "read-only product" "$committed" "$committed"
product_stop

# 5. A hot rollback journal left by a crashed product.
fresh_product_database
e2e_sql "$db" "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)
    insert into Notes select hex (randomblob (100)) from n;"
committed="$(dump "$db")"
printf 'crash\t%s\n' "$db" | python3 -u "$script" >/dev/null || true
[ -s "$db-journal" ] || e2e_fail "no hot journal"
install_through_the_window crash
product_start
product "open	$db	delete" >/dev/null
expect_recorded "hot journal" "$committed" "$committed"
[ ! -e "$db-journal" ] || e2e_fail "crash: the journal is still there"
product_stop

# 6. A lowered max_backups over an existing series keeps the newest backups.
fresh_product_database
e2e_sql "$db" "update Settings set Value = '5' where Name = 'max_backups'"
for n in 1 2 3 4 5 6 7; do
    echo "earlier state $n" >"$backups/Korvid_$n.bak"
    touch -d "-$((60 - n)) minutes" "$backups/Korvid_$n.bak"
done
printf 7 >"$E2E_DATA/data/last_backup_no.val"
committed="$(dump "$db")"
product_start
product "open	$db	delete" >/dev/null
install_through_the_window lowered
expect_recorded "lowered max_backups" "$committed" "$committed"
e2e_expect_eq "$(ls "$backups" | sort | tr '\n' ' ')" "Korvid_1.bak Korvid_4.bak Korvid_5.bak Korvid_6.bak Korvid_7.bak " \
    "lowered max_backups: the newest five"
product_stop

# 7. The window opened and cancelled over a foreign SQLite file (a WAL file, so a reader would add files).
rm -rf "$E2E_DATA"
mkdir -p "$E2E_DATA/data"
e2e_sql "$db" "pragma journal_mode = wal; create table Notes (Text text); insert into Notes values ('keep me');" >/dev/null
cp "$db" "$E2E_HOME/foreign.db"
e2e_start
e2e_click $E2E_NEXT
box="$(e2e_click_for_window $E2E_CANCEL "KORVID Installer")"
e2e_click_to_exit 163 161 "$box" # Yes
cmp -s "$db" "$E2E_HOME/foreign.db" || e2e_fail "the foreign database was changed"
e2e_expect_eq "$(ls -A "$E2E_DATA/data")" korvid.db "files beside the foreign database"
echo "wizard product: ok"
