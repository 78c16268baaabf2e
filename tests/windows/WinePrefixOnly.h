#pragma once

#include "platform/windows/Win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

/** The Windows tests use the shell's folders of the account that runs them (its profile, AppData and ProgramData, as
    the installer does): they run in a wine prefix made for the run, whose folders all lie in the run's temporary
    folder (scripts/test-windows, tests/windows/wine_prefix.sh), never on a real user's account. On a Windows machine
    that may be written to (a throwaway one), KORVID_TEST_THROWAWAY_ACCOUNT=1 lets them run. */
class WinePrefixOnly final
{
public:
    /** True when the tests may run here; otherwise says why on stderr. */
    static bool allowed()
    {
        const auto ntdll = ::GetModuleHandleW (L"ntdll.dll");

        if (ntdll != nullptr && ::GetProcAddress (ntdll, "wine_get_version") != nullptr)
            return true;

        if (const auto* throwaway = std::getenv ("KORVID_TEST_THROWAWAY_ACCOUNT");
            throwaway != nullptr && std::strcmp (throwaway, "1") == 0)
            return true;

        std::fprintf (stderr, "These tests write into the account's own folders (the shell's AppData and ProgramData): "
                              "run them under wine through scripts/test-windows, or set "
                              "KORVID_TEST_THROWAWAY_ACCOUNT=1 on a machine that may be written to.\n");
        return false;
    }

    WinePrefixOnly() = delete;
};
