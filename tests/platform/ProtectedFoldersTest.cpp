#include "platform/ProtectedFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

// Another person's home, named by an account database of the test's own: mounted over /etc/passwd in the test's
// private mount namespace (see the test main), and gone when the test ends.
TEST (ProtectedFolders, NothingOfTheSystemOrOfAnotherPersonsHome)
{
    TempFolder tmp;
    const auto passwd = tmp / "passwd";
    ASSERT_TRUE (passwd.replaceWithText ("root:x:0:0:root:/root:/bin/sh\n"
                                         "alice:x:1234:1234:Alice:/home/alice:/bin/sh\n"
                                         "svc:x:999:999:service:/var/lib/svc:/usr/sbin/nologin\n"));
    ASSERT_EQ (::mount (passwd.getFullPathName().toRawUTF8(), "/etc/passwd", nullptr, MS_BIND, nullptr), 0)
        << "the test needs root in its own mount namespace";

    struct Case
    {
        const char* path;
        const char* why;
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const Case cases[] = {
        { "/home/alice/.vst3/Korvid.vst3", "another user's home" },
        { "/home/alice", "another user's home" },
        { "/home/alicexyz/.vst3", "" },
        { "/var/lib/svc/Korvid.vst3", "" }, // a service's folder is no person's home
        { "/etc/Korvid.vst3", "a folder of the operating system" },
        { "/usr/lib/vst3/Korvid.vst3", "a folder of the operating system" },
        { "/usr/local/lib/vst3/Korvid.vst3", "" },
        { "/tmp/vst3/Korvid.vst3", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProtectedFolders::whyProtected (juce::File (c.path)), juce::String (c.why)) << c.path;

    EXPECT_EQ (ProtectedFolders::whyProtected (home.getChildFile (".vst3/Korvid.vst3")), juce::String());
    ::umount ("/etc/passwd");
}
