# The Windows build, included by the top-level CMakeLists.txt when it cross-builds with cmake/mingw-w64-x86_64.cmake.
# What it shares with the Linux build is defined there before this file is read: JUCE's settings, the installer's
# identity, JUCE's core module (korvid_juce_core) and the embedded resources.
# Here: SQLite and zlib for mingw, the engine with the platform layer's Windows files, and the tests under wine;
# cmake/KorvidWindowsGui.cmake adds the window, the program and its console twin.

include("${CMAKE_SOURCE_DIR}/cmake/KorvidLibraries.cmake")

#==============================================================================
# SQLite, compiled from the amalgamation that scripts/setup-windows makes from Debian's source package.
set(KORVID_SQLITE_AMALGAMATION "/var/cache/korvid-windows/sqlite" CACHE PATH
    "Folder with sqlite3.c and sqlite3.h made from Debian's source package (scripts/setup-windows)")
if(NOT EXISTS "${KORVID_SQLITE_AMALGAMATION}/sqlite3.c")
    message(FATAL_ERROR "No sqlite3.c in ${KORVID_SQLITE_AMALGAMATION}: run scripts/setup-windows first")
endif()

add_library(korvid_sqlite STATIC "${KORVID_SQLITE_AMALGAMATION}/sqlite3.c")
target_include_directories(korvid_sqlite SYSTEM PUBLIC "${KORVID_SQLITE_AMALGAMATION}")
# Serialized threading, as Debian builds it; the engine needs none of SQLite's optional parts.
target_compile_definitions(korvid_sqlite PRIVATE SQLITE_THREADSAFE=1)
target_compile_options(korvid_sqlite PRIVATE -O2 -w)
add_library(SQLite::SQLite3 ALIAS korvid_sqlite)

find_package(ZLIB REQUIRED)

#==============================================================================
# The install engine, as on Linux, with the platform layer's Windows files and Windows' own SHA-256 (BCrypt).
korvid_add_engine()
target_link_libraries(korvid_engine PUBLIC SQLite::SQLite3 ZLIB::ZLIB bcrypt userenv advapi32 shell32 ole32 ntdll)

#==============================================================================
# The install benchmark under wine, built by bench/wine-install.sh and not by every build.
add_executable(korvid_wine_install_bench EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/bench/WineInstallBench.cpp")
target_link_libraries(korvid_wine_install_bench PRIVATE korvid_engine korvid_warnings)

#==============================================================================
enable_testing()
add_subdirectory(tests/windows)

#==============================================================================
# The installer's window and "KORVID Installer.exe" (JUCE's GUI modules for mingw, the pages, the theme, the app).
include("${CMAKE_SOURCE_DIR}/cmake/KorvidWindowsGui.cmake")

#==============================================================================
