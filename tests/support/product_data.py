"""What an install left in the product's data root, read the way the product reads it."""
import os
import sqlite3

# Where an install for all users keeps its receipt on Linux: the machine's, not the user's (the tests isolate /opt).
MACHINE_DATA = "/opt/Application Support/Tollbergworks/Korvid"


def settings(data):
    """The two install keys of the Settings table in data's product database; none when there is no table yet."""
    con = sqlite3.connect(os.path.join(data, "data", "korvid.db"))
    try:
        return dict(con.execute("select Name, Value from Settings where Name like 'install_path_%'").fetchall())
    except sqlite3.OperationalError:
        return {}
    finally:
        con.close()
