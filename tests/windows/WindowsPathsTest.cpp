/*
 * Checks how typed text becomes a Windows path and when such text counts as absolute. Also checks
 * that the error numbers the engine reports each get readable text. Each test runs a table of
 * cases and prints the failing input beside the mismatch.
 */
#include "core/TextValue.h"
#include "platform/ErrorText.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (WindowsPaths, TypedPathsAreNormalisedAsWindowsReadsThem)
{
    // Relative and rooted cases resolve against the working folder. drive is its first two
    // characters, the letter and the colon, for example C:.
    const auto cwd = juce::File::getCurrentWorkingDirectory().getFullPathName();
    const auto drive = cwd.substring (0, 2);
    // JUCE names a drive's root without its separator.
    const auto root = juce::File ("C:\\").getFullPathName();

    struct Case
    {
        const char* typed;
        juce::String expected;
    };

    // Some cases: a leading backslash keeps the current drive, so \x\y becomes C:\x\y when the
    // working folder is on C:. A .. above a root stops at the root. A tilde is a plain folder
    // name, not the home.
    for (const auto& [typed, expected] : std::initializer_list<Case>{
             { "C:\\a\\b", "C:\\a\\b" },
             { "c:/a/./b//c/", "C:\\a\\b\\c" },
             { "C:\\a\\..\\..\\x", "C:\\x" },
             { "C:\\..", root },
             { "C:/", root },
             { "D:\\a\\..b\\c", "D:\\a\\..b\\c" },
             { "\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b" },
             { "//server/share/a", "\\\\server\\share\\a" },
             { "\\x\\y", drive + "\\x\\y" },
             { "x\\..\\y", cwd + "\\y" },
             { "x/y", cwd + "\\x\\y" },
             { "~\\x", cwd + "\\~\\x" },
             { ".", cwd },
         })
        EXPECT_EQ (TextValue::toFile (typed).getFullPathName(), expected) << typed;

    // Empty text gives the default File rather than the working folder.
    EXPECT_EQ (TextValue::toFile (""), juce::File());
}

TEST (WindowsPaths, AbsoluteMeansADrivesRootOrAShare)
{
    struct Case
    {
        const char* path;
        bool absolute;
    };

    // Only a drive letter followed by a separator, or a server and share, counts as absolute. A
    // drive letter without a separator names that drive's working folder and is relative.
    for (const auto& [path, absolute] : std::initializer_list<Case>{
             { "C:\\Users", true },
             { "c:/Users", true },
             { "\\\\server\\share", true },
             { "//server/share", true },
             { "/usr/local/lib/vst3", false },
             { "\\Users", false },
             { "C:Users", false },
             { "C:", false },
             { "Users\\x", false },
             { "\\\\\\x", false },
             { "", false },
         })
        EXPECT_EQ (TextValue::isAbsolutePath (path), absolute) << path;
}

// Each error number must map to exactly the text given in its case.
TEST (WindowsPaths, EveryErrorTheEngineReportsHasWords)
{
    struct Case
    {
        int error;
        const char* text;
    };

    // msvcrt says "Unknown error" for the last three.
    for (const auto& [error, text] : std::initializer_list<Case>{
             { ENOENT, "No such file or directory" },
             { ELOOP, "Too many levels of symbolic links" },
             { EWOULDBLOCK, "Resource temporarily unavailable" },
             { ENOTSUP, "Operation not supported" },
         })
        EXPECT_EQ (ErrorText::of (error), text) << error;
}
