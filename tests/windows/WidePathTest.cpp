#include "platform/windows/WidePath.h"

#include <gtest/gtest.h>

TEST (WidePathTest, PathsBecomeWholeLongFormPaths)
{
    struct Case
    {
        const char* path;
        const wchar_t* system;
    };

    // Traced on the third case: '.' is dropped, 'b\..' cancels out, the doubled separator
    // collapses and the trailing one goes, leaving ...\a\c\d. A '..' above a root stays at the
    // root, and a bare share gets a separator as a drive root has. Input that is no whole path
    // gives an empty string.
    const Case cases[] = {
        { "C:\\Users\\a\\file.txt", L"\\\\?\\C:\\Users\\a\\file.txt" },
        { "c:/Users/a/file.txt", L"\\\\?\\C:\\Users\\a\\file.txt" },
        { "C:\\Users\\a\\.\\b\\..\\c\\\\d\\", L"\\\\?\\C:\\Users\\a\\c\\d" },
        { "C:\\..\\..\\x", L"\\\\?\\C:\\x" },
        { "C:\\", L"\\\\?\\C:\\" },
        { "\\\\server\\share\\folder\\x", L"\\\\?\\UNC\\server\\share\\folder\\x" },
        { "\\\\server\\share", L"\\\\?\\UNC\\server\\share\\" },
        { "\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\b" },
        { "\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a" },
        // UTF-8 in, UTF-16 out, outside the Basic Multilingual Plane too.
        { "C:\\M\xc3\xbcsik\\\xe5\x90\x8d\xe5\x89\x8d\\\xf0\x9f\x8e\xb9",
          L"\\\\?\\C:\\M\u00fcsik\\\u540d\u524d\\\U0001F3B9" },
        { "", L"" },
        { "\\\\lonely", L"" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WidePath::forSystem (c.path), std::wstring (c.system)) << c.path;
}

TEST (WidePathTest, NamesBelowAFolderAndBack)
{
    const std::wstring folder = L"\\\\?\\C:\\data\\korvid";

    struct Case
    {
        const char* name;
        const wchar_t* below;
    };

    // A relative name, forward slashes and '..' included, is joined under the folder and
    // normalised; a name with its own drive replaces the folder.
    const Case cases[] = {
        { "receipt.json", L"\\\\?\\C:\\data\\korvid\\receipt.json" },
        { "Contents/x86_64-win/Korvid.vst3", L"\\\\?\\C:\\data\\korvid\\Contents\\x86_64-win\\Korvid.vst3" },
        { "../other", L"\\\\?\\C:\\data\\other" },
        { "D:\\elsewhere", L"\\\\?\\D:\\elsewhere" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WidePath::below (folder, c.name), std::wstring (c.below)) << c.name;

    EXPECT_EQ (WidePath::shown (L"\\\\?\\C:\\data"), L"C:\\data");
    EXPECT_EQ (WidePath::shown (L"\\\\?\\UNC\\server\\share\\x"), L"\\\\server\\share\\x");
    EXPECT_EQ (WidePath::parentOf (folder), L"\\\\?\\C:\\data");
    // A root is its own parent.
    EXPECT_EQ (WidePath::parentOf (L"\\\\?\\C:\\"), L"\\\\?\\C:\\");
    EXPECT_EQ (WidePath::toUtf8 (WidePath::forSystem ("C:\\M\xc3\xbcsik")), "\\\\?\\C:\\M\xc3\xbcsik");
}

TEST (WidePathTest, ADotNameIsAHiddenName)
{
    // Only a leading dot on the last name counts. A dotted folder above it or a trailing dot does
    // not, and a root has no name.
    const std::pair<const wchar_t*, bool> cases[] = {
        { L"\\\\?\\C:\\a\\.receipt.json-12", true },
        { L"\\\\?\\C:\\.a\\b", false },
        { L"\\\\?\\C:\\a\\b.", false },
        { L".x", true },
        { L"\\\\?\\C:\\", false },
    };

    for (const auto& [path, hidden] : cases)
        EXPECT_EQ (WidePath::isHiddenName (path), hidden) << WidePath::toUtf8 (path);
}
