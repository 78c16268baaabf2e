#!/usr/bin/env bash
# Windows' folders (tests/windows/WindowsFoldersTest.cpp) in a wine prefix of their own: the tests move the
# prefix's folders through the shell's settings in its registry (User Shell Folders, ProfileList, the Program Files
# values), which every other process in the same prefix would see meanwhile.
#
#     bash tests/windows/folders_wine_test.sh build-windows/tests/windows/korvid_windows_tests.exe
set -euo pipefail

tests="$(realpath "$1")"

source "$(dirname "$0")/wine_prefix.sh"
wine_prefix_up folders

KORVID_PREFIX_OF_ITS_OWN=1 wine "$tests" --gtest_filter='WindowsFolders.*'
