"""Plays the product beside the installer in tests: keeps its own connection to the product database open
and obeys one command per line on stdin, answering one line on stdout: "ok<TAB>result" or "err<TAB>text".

  open <TAB> path <TAB> wal|delete|ro   opens the connection (wal: last commits stay in the -wal file)
  sql <TAB> statement                   runs it; the result is the rows, columns joined by "|", rows by ";"
  writer <TAB> start|stop               a second connection commits all the time; stop answers how often
  crash <TAB> path                      dies in the middle of a large transaction, leaving a hot journal
  quit
"""
import os
import sqlite3
import sys
import threading
import time

connection = None
path = None
mode = None
writer = None


def connect(target, how):
    if how == "ro":
        db = sqlite3.connect("file:" + target + "?mode=ro", uri=True, isolation_level=None, timeout=20)
    else:
        db = sqlite3.connect(target, isolation_level=None, timeout=20)
    if how == "wal":
        db.execute("pragma journal_mode=wal")
        db.execute("pragma wal_autocheckpoint=0")
    return db


class Writer(threading.Thread):
    """Each commit adds one note and sets the tally to the number of notes, in one transaction."""

    def __init__(self):
        super().__init__(daemon=True)
        self.stop = threading.Event()
        self.commits = 0
        self.error = None

    def run(self):
        db = connect(path, mode)
        try:
            while not self.stop.is_set():
                db.execute("begin immediate")
                db.execute("insert into Notes (Text) values ('note')")
                db.execute("update Tally set Count = (select count(*) from Notes)")
                db.execute("commit")
                self.commits += 1
                time.sleep(0.001)
        except Exception as e:  # noqa: BLE001 - reported to the test
            self.error = str(e)
        db.close()


def crash(target):
    db = sqlite3.connect(target, isolation_level=None)
    db.execute("pragma cache_size=2")
    db.execute("begin")
    db.execute("update Settings set Value = 'uncommitted'")
    db.execute("update Notes set Text = Text || ' changed'")
    os._exit(0)


def answer(line):
    global connection, path, mode, writer
    command, _, argument = line.partition("\t")
    if command == "open":
        path, _, mode = argument.partition("\t")
        connection = connect(path, mode)
        return ""
    if command == "sql":
        rows = connection.execute(argument).fetchall()
        return ";".join("|".join("" if v is None else str(v) for v in row) for row in rows)
    if command == "writer" and argument == "start":
        writer = Writer()
        writer.start()
        return ""
    if command == "writer" and argument == "stop":
        writer.stop.set()
        writer.join()
        if writer.error:
            raise RuntimeError(writer.error)
        return str(writer.commits)
    if command == "commits":
        return str(writer.commits if writer else 0)
    if command == "crash":
        crash(argument)
    raise RuntimeError("unknown command " + command)


for raw in sys.stdin:
    line = raw.rstrip("\n")
    if line == "quit":
        break
    try:
        result = answer(line)
        print("ok\t" + result, flush=True)
    except Exception as e:  # noqa: BLE001 - reported to the test
        print("err\t" + str(e).replace("\n", " "), flush=True)
if connection is not None:
    connection.close()
