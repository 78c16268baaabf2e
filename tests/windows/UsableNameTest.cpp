#include "platform/FileSystem.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* path;
    /** Empty when the path is usable; otherwise what the message must name (the part) and say (why). */
    const char* part;
    const char* why;
};
} // namespace

TEST (UsableNameTest, WindowsNamesThatWindowsWouldRefuseOrChangeAreRefusedByPart)
{
    const Case cases[] = {
        // Usable: whole paths as a user gives them and as the program makes them.
        { "C:\\Program Files\\Common Files\\VST3", "", "" },
        { "c:/Users/ann/Music/VST3", "", "" },
        { "D:\\", "", "" },
        { "\\\\server\\share\\Plug-Ins\\VST3", "", "" },
        { "\\\\?\\C:\\Users\\ann\\AppData\\Local\\Programs\\Common\\VST3", "", "" },
        { "\\\\?\\UNC\\server\\share\\VST3", "", "" },
        { "\\\\?\\Volume{0b1e2f3a-0000-0000-0000-100000000000}\\VST3", "", "" },
        { "\\\\.\\C:\\VST3", "", "" },
        { "C:\\Users\\ann\\..\\bob\\.\\VST3", "", "" },
        { "C:\\Users\\ann\\.vst3", "", "" },
        { "C:\\Music\\console\\CONSOLE.txt\\nul-files\\COM10\\LPT\\AUXILIARY", "", "" },
        { "C:\\Music\\v1.2\\Mein Ordner\\Ünïcödé", "", "" },
        { "", "", "" },

        // A name that ends in a dot or a space: Windows drops them.
        { "C:\\Plug-Ins\\VST3.", "\"VST3.\"", "ends in a dot" },
        { "C:\\Plug-Ins\\VST3 \\sub", "\"VST3 \"", "ends in a space" },
        { "C:\\Plug-Ins\\...\\VST3", "\"...\"", "ends in a dot" },
        { "\\\\?\\C:\\Plug-Ins\\VST3.", "\"VST3.\"", "ends in a dot" },
        { "\\\\server\\share\\VST3 ", "\"VST3 \"", "ends in a space" },

        // Device names, in any case and with an extension.
        { "C:\\Plug-Ins\\CON", "\"CON\"", "device CON" },
        { "C:\\Plug-Ins\\aux\\VST3", "\"aux\"", "device AUX" },
        { "C:\\Plug-Ins\\Com1", "\"Com1\"", "device COM1" },
        { "C:\\Plug-Ins\\nul.txt", "\"nul.txt\"", "device NUL" },
        { "C:\\PRN.tar.gz\\VST3", "\"PRN.tar.gz\"", "device PRN" },
        { "C:\\lpt9", "\"lpt9\"", "device LPT9" },
        { "C:\\COM0", "\"COM0\"", "device COM0" },
        { "C:\\LPT\xc2\xb9", "\"LPT\xc2\xb9\"", "device LPT\xc2\xb9" },
        { "C:\\con .log", "\"con .log\"", "device CON" },
        { "C:\\CONOUT$", "\"CONOUT$\"", "device CONOUT$" },
        { "\\\\?\\C:\\VST3\\nul", "\"nul\"", "device NUL" },

        // Drive-relative: the current folder of that drive, wherever that is.
        { "C:name", "\"C:name\"", "relative to the current folder of drive C:" },
        { "d:VST3\\sub", "\"d:VST3\\sub\"", "relative to the current folder of drive D:" },
        { "C:", "\"C:\"", "current folder of drive C:" },

        // A ':' past the drive: an alternate data stream.
        { "C:\\VST3:stream", "\"VST3:stream\"", "alternate data stream" },
        { "C:\\a\\b:c:$DATA", "\"b:c:$DATA\"", "alternate data stream" },
        { "\\\\?\\C:\\VST3:x", "\"VST3:x\"", "alternate data stream" },
        { "\\\\?\\C:name", "\"C:name\"", "alternate data stream" },

        // Characters no Windows name holds, and paths that are no folder on a drive or share.
        { "C:\\VST3?\\x", "\"VST3?\"", "does not allow" },
        { "C:\\a|b", "\"a|b\"", "does not allow" },
        { "C:\\tab\there", "\"tab\there\"", "control character" },
        { "\\\\server", "\"\\\\server\"", "not a whole network path" },
        { "\\\\.\\pipe\\VST3", "\"\\\\.\\pipe\"", "device" },
    };

    for (const auto& c : cases)
    {
        const auto result = FileSystem::checkUsableName (juce::String::fromUTF8 (c.path));
        const auto message = result.getErrorMessage();

        if (*c.part == 0)
        {
            EXPECT_TRUE (result.wasOk()) << c.path << ": " << message;
            continue;
        }

        ASSERT_TRUE (result.failed()) << c.path;
        // The whole path as given, the part at fault, and why.
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.path))) << message;
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.part))) << c.path << ": " << message;
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.why))) << c.path << ": " << message;
    }
}
