/*
 * Keeps an entry under the registry's Uninstall key, the list Apps & features shows: write creates
 * the key and sets its values, read gives them back, and remove deletes it. allUsers picks the
 * machine's hive over the user's. Every call uses the 64-bit view, so a 32-bit build reaches the
 * same key. Text is stored as REG_SZ and numbers as REG_DWORD, the only types read accepts.
 */
#include "platform/UninstallKey.h"

#include "platform/windows/Win32.h"

#include <string>

namespace
{
std::wstring keyPath (const juce::String& name)
{
    // name is appended as it stands and becomes the key's last name below Uninstall.
    return std::wstring (L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + name.toWideCharPointer();
}

HKEY hive (bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

juce::Result failure (const juce::String& what, LSTATUS status)
{
    // The status is the registry call's own code, shown as a number: for example 5 for access
    // denied.
    return juce::Result::fail (what + " (Windows error " + juce::String ((int) status) + ")");
}

LSTATUS setText (HKEY key, const wchar_t* name, const juce::String& value)
{
    const std::wstring text (value.toWideCharPointer());
    // The byte count includes the terminating null: "1.0" is 4 characters, or 8 bytes.
    return ::RegSetValueExW (key, name, 0, REG_SZ, reinterpret_cast<const BYTE*> (text.c_str()),
                             (DWORD) ((text.size() + 1) * sizeof (wchar_t)));
}

LSTATUS setNumber (HKEY key, const wchar_t* name, DWORD value)
{
    return ::RegSetValueExW (key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*> (&value), sizeof (value));
}

juce::String readText (HKEY key, const wchar_t* name)
{
    DWORD type = 0, size = 0;

    // The first query, with no buffer, asks only for the size and type. A value of another type,
    // such as REG_EXPAND_SZ, reads as empty.
    if (::RegQueryValueExW (key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return {};

    // The buffer has one character more than the size holds, all zeroed, so the text ends in a
    // null even when the stored value has none. A value that grew between the two queries fails
    // the second query and reads as empty.
    std::wstring text (size / sizeof (wchar_t) + 1, L'\0');

    if (::RegQueryValueExW (key, name, nullptr, nullptr, reinterpret_cast<BYTE*> (text.data()), &size) != ERROR_SUCCESS)
        return {};

    return juce::String (text.c_str());
}
} // namespace

bool UninstallKey::isSupported() noexcept { return true; }

juce::Result UninstallKey::write (bool allUsers, const juce::String& name, const Values& values)
{
    HKEY key = nullptr;
    const auto path = keyPath (name);

    if (const auto status = ::RegCreateKeyExW (hive (allUsers), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
        status != ERROR_SUCCESS)
        return failure ("Couldn't write the entry of Apps & features", status);

    LSTATUS status = ERROR_SUCCESS;

    // Once a write fails, the remaining writes are skipped and status keeps that first failure;
    // the key is still closed below.
    for (const auto& [valueName, value] :
         { std::pair{ L"DisplayName", &values.displayName }, std::pair{ L"DisplayVersion", &values.displayVersion },
           std::pair{ L"Publisher", &values.publisher }, std::pair{ L"InstallLocation", &values.installLocation },
           std::pair{ L"DisplayIcon", &values.displayIcon }, std::pair{ L"URLInfoAbout", &values.urlInfoAbout },
           std::pair{ L"UninstallString", &values.uninstallString },
           std::pair{ L"QuietUninstallString", &values.quietUninstallString } })
        if (status == ERROR_SUCCESS)
            status = setText (key, valueName, *value);

    // NoModify and NoRepair set to 1 leave only removal offered for the entry.
    for (const auto& [valueName, value] : { std::pair{ L"EstimatedSize", (DWORD) values.estimatedSize },
                                            std::pair{ L"NoModify", (DWORD) 1 }, std::pair{ L"NoRepair", (DWORD) 1 } })
        if (status == ERROR_SUCCESS)
            status = setNumber (key, valueName, value);

    // Written through to the hive's file, so that an entry that is reported stays after a power cut.
    if (status == ERROR_SUCCESS)
        status = ::RegFlushKey (key);

    ::RegCloseKey (key);
    return status == ERROR_SUCCESS ? juce::Result::ok()
                                   : failure ("Couldn't write the entry of Apps & features", status);
}

juce::Result UninstallKey::remove (bool allUsers, const juce::String& name)
{
    const auto path = keyPath (name);
    const auto status = ::RegDeleteKeyExW (hive (allUsers), path.c_str(), KEY_WOW64_64KEY, 0);

    // A key that is already gone counts as removed, so removing twice succeeds.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return failure ("Couldn't remove the entry of Apps & features", status);

    return juce::Result::ok();
}

std::optional<UninstallKey::Values> UninstallKey::read (bool allUsers, const juce::String& name)
{
    HKEY key = nullptr;
    const auto path = keyPath (name);

    // A missing entry, or one this account may not read, gives nullopt.
    if (::RegOpenKeyExW (hive (allUsers), path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;

    Values values;
    values.displayName = readText (key, L"DisplayName");
    values.displayVersion = readText (key, L"DisplayVersion");
    values.publisher = readText (key, L"Publisher");
    values.installLocation = readText (key, L"InstallLocation");
    values.displayIcon = readText (key, L"DisplayIcon");
    values.urlInfoAbout = readText (key, L"URLInfoAbout");
    values.uninstallString = readText (key, L"UninstallString");
    values.quietUninstallString = readText (key, L"QuietUninstallString");

    DWORD size = 0, type = 0, number = 0;
    // size is both in and out: the buffer's bytes going in and the value's bytes coming back.
    // EstimatedSize keeps the value Values starts with when the registry value is absent or of
    // another type.
    size = sizeof (number);

    if (::RegQueryValueExW (key, L"EstimatedSize", nullptr, &type, reinterpret_cast<BYTE*> (&number), &size)
            == ERROR_SUCCESS
        && type == REG_DWORD)
        values.estimatedSize = number;

    ::RegCloseKey (key);
    return values;
}
