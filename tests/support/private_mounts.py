"""Runs the calling test script again, once, in a private mount namespace with empty tmpfs over the system
folders the installer writes (/opt, /usr/local/lib): nothing of the machine's is touched, and the script may
mount small file systems of its own. Needs root."""
import os
import sys


def enter():
    if os.environ.get("KORVID_PRIVATE_MOUNTS") == "1":
        return
    os.environ["KORVID_PRIVATE_MOUNTS"] = "1"
    script = "mount -t tmpfs none /opt && mount -t tmpfs none /usr/local/lib && exec \"$0\" \"$@\""
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private", "sh", "-c", script, sys.executable]
              + sys.argv)
