"""Failures a test script collects as it goes, and its one verdict at the end."""
import sys

failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text, flush=True)


def verdict():
    """Exits 1 after any failure, else prints ok."""
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("ok")
