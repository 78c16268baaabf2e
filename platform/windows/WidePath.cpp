#include "platform/windows/WidePath.h"

#include "platform/windows/Win32.h"

#include <cwctype>
#include <vector>

namespace
{
// uncPrefix replaces the two leading backslashes of a server path, so \\srv\share becomes
// \\?\UNC\srv\share.
const std::wstring longPrefix = L"\\\\?\\";
const std::wstring uncPrefix = L"\\\\?\\UNC\\";

bool isSeparator (wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveAbsolute (const std::wstring& p)
{
    // Only a letter, a colon and a separator count: "C:" alone or "C:name" is drive-relative and
    // is left to GetFullPathNameW.
    return p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':'
           && isSeparator (p[2]);
}

bool isUnc (const std::wstring& p) { return p.size() > 2 && isSeparator (p[0]) && isSeparator (p[1]); }

bool startsWith (const std::wstring& text, const std::wstring& start)
{
    return text.compare (0, start.size(), start) == 0;
}

/** Splits the rest of a path into its names, dropping "." and resolving ".." against what came before it. */
void addNames (std::vector<std::wstring>& names, const std::wstring& rest)
{
    std::wstring name;

    // The loop runs one step past the end so that a last name with no separator after it is
    // flushed like the others. Example: "\a\.\b\..\c" leaves the names a and c.
    for (size_t i = 0; i <= rest.size(); ++i)
    {
        if (i < rest.size() && ! isSeparator (rest[i]))
        {
            name += rest[i];
            continue;
        }

        if (name == L"..")
        {
            // A ".." with nothing before it is dropped, so no path climbs above its root. Doubled
            // separators give empty names, which are skipped below.
            if (! names.empty())
                names.pop_back();
        }
        else if (! name.empty() && name != L".")
        {
            names.push_back (name);
        }

        name.clear();
    }
}

std::wstring join (const std::wstring& root, const std::vector<std::wstring>& names)
{
    // A root with no names gets a trailing backslash (\\?\C:\), while a deeper path ends with its
    // last name.
    if (names.empty())
        return root + L"\\";

    auto path = root;

    for (const auto& name : names)
        path += L"\\" + name;

    return path;
}

/** Splits a path of the \\?\ form into its root (\\?\C: or \\?\UNC\server\share) and its names. */
bool splitLong (const std::wstring& path, std::wstring& root, std::vector<std::wstring>& names)
{
    // The UNC root runs through the first two backslash-separated parts after the prefix. Example:
    // \\?\UNC\srv\share\a\b gives the root \\?\UNC\srv\share and the names a and b.
    if (startsWith (path, uncPrefix))
    {
        size_t end = uncPrefix.size();

        for (int part = 0; part < 2; ++part)
        {
            // The first search starts at the server name, and the second starts one past the
            // backslash that ended it. If either part has no backslash after it, the whole path
            // becomes the root.
            end = path.find (L'\\', end + (part == 0 ? 0 : 1));

            if (end == std::wstring::npos)
            {
                end = path.size();
                break;
            }
        }

        root = path.substr (0, end);
        addNames (names, path.substr (end));
        return true;
    }

    // The drive form only needs a colon right after one character following the prefix; the letter
    // itself isn't checked.
    if (startsWith (path, longPrefix) && path.size() >= longPrefix.size() + 2 && path[longPrefix.size() + 1] == L':')
    {
        root = path.substr (0, longPrefix.size() + 2);
        addNames (names, path.substr (longPrefix.size() + 2));
        return true;
    }

    return false;
}
} // namespace

std::wstring WidePath::fromUtf8 (const char* text)
{
    // A null or empty text gives an empty string, which forSystem and its callers read as "no
    // path".
    if (text == nullptr || *text == 0)
        return {};

    // Passing -1 makes the count include the terminating null, which is why the string is cut to
    // length - 1 after converting.
    const auto length = ::MultiByteToWideChar (CP_UTF8, 0, text, -1, nullptr, 0);

    if (length <= 0)
        return {};

    std::wstring wide ((size_t) length, L'\0');
    ::MultiByteToWideChar (CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize ((size_t) length - 1);
    return wide;
}

std::string WidePath::toUtf8 (const wchar_t* text, size_t length)
{
    // With an explicit length no null is counted, so unlike fromUtf8 there is nothing to trim.
    if (length == 0)
        return {};

    const auto size = ::WideCharToMultiByte (CP_UTF8, 0, text, (int) length, nullptr, 0, nullptr, nullptr);

    if (size <= 0)
        return {};

    std::string narrow ((size_t) size, '\0');
    ::WideCharToMultiByte (CP_UTF8, 0, text, (int) length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

// The JUCE path goes through its UTF-8 form so that both overloads share the one normalisation.
std::wstring WidePath::forSystem (const juce::File& path) { return forSystem (path.getFullPathName().toRawUTF8()); }

std::wstring WidePath::forSystem (const char* utf8)
{
    auto path = fromUtf8 (utf8);

    if (path.empty())
        return {};

    std::wstring root;
    std::vector<std::wstring> names;

    // A path with the prefix is already the system's; a device (\\.\) is left alone.
    if (startsWith (path, L"\\\\.\\"))
        return path;

    // A path that already has the prefix is still rebuilt, so "." and ".." inside it are resolved
    // as well.
    if (splitLong (path, root, names))
        return join (root, names);

    if (isDriveAbsolute (path))
    {
        // Upper-casing the letter makes c:\x and C:\x give the same string. substr(2) keeps the
        // separator, which addNames skips.
        root = longPrefix + (wchar_t)::towupper (path[0]) + L":";
        addNames (names, path.substr (2));
        return join (root, names);
    }

    if (isUnc (path))
    {
        std::vector<std::wstring> parts;
        // The first two names are the server and the share; with fewer than two, no path is
        // returned. Example: //srv/share/./a becomes \\?\UNC\srv\share\a.
        addNames (parts, path.substr (2));

        if (parts.size() < 2)
            return {};

        root = uncPrefix + parts[0] + L"\\" + parts[1];
        names.assign (parts.begin() + 2, parts.end());
        return join (root, names);
    }

    // Relative, drive-relative (C:name) or rooted (\name): the system completes it from the current folder.
    const auto size = ::GetFullPathNameW (path.c_str(), 0, nullptr, nullptr);

    // Asked with no buffer, the call returns the size needed, including the null.
    if (size == 0)
        return {};

    std::wstring full (size, L'\0');
    const auto written = ::GetFullPathNameW (path.c_str(), size, full.data(), nullptr);

    // A result that no longer fits (written >= size) counts as a failure and is not retried.
    if (written == 0 || written >= size)
        return {};

    full.resize (written);

    // Only a drive or UNC result is accepted. The recursive call then takes one of the branches
    // above and does not come back here.
    if (! isDriveAbsolute (full) && ! isUnc (full))
        return {};

    return forSystem (toUtf8 (full).c_str());
}

std::wstring WidePath::below (const std::wstring& folder, const char* name)
{
    const auto relative = fromUtf8 (name);

    // An absolute name replaces the folder, so "D:\x" below any folder gives \\?\D:\x.
    if (isDriveAbsolute (relative) || isUnc (relative))
        return forSystem (name);

    std::wstring root;
    std::vector<std::wstring> names;

    // The folder must be in forSystem's form; any other folder gives an empty result.
    if (! splitLong (folder, root, names))
        return {};

    // A ".." in the name can remove names of the folder itself. Example: folder \\?\C:\a\b with
    // name "../c" gives \\?\C:\a\c.
    addNames (names, relative);
    return join (root, names);
}

std::wstring WidePath::shown (const std::wstring& systemPath)
{
    // Example: \\?\UNC\srv\share\a is shown as \\srv\share\a.
    if (startsWith (systemPath, uncPrefix))
        return L"\\\\" + systemPath.substr (uncPrefix.size());

    if (startsWith (systemPath, longPrefix))
        return systemPath.substr (longPrefix.size());

    return systemPath;
}

std::wstring WidePath::parentOf (const std::wstring& systemPath)
{
    std::wstring root;
    std::vector<std::wstring> names;

    // A path without the long prefix is returned unchanged, as for a root.
    if (! splitLong (systemPath, root, names))
        return systemPath;

    if (! names.empty())
        names.pop_back();

    return join (root, names);
}

bool WidePath::isHiddenName (const std::wstring& systemPath)
{
    // Both separators are accepted, so this also works on paths that are not yet normalised. A
    // path ending in a separator has no last name and gives false; "." and ".." count as hidden.
    const auto slash = systemPath.find_last_of (L"\\/");
    const auto start = slash == std::wstring::npos ? 0 : slash + 1;
    return start < systemPath.size() && systemPath[start] == L'.';
}
