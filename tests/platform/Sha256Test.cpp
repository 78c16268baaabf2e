/*
 * Checks Sha256::hash over an open descriptor against fixed hexadecimal digests, for an empty
 * file, a short text and one large enough to need several reads.
 */
#include "platform/Sha256.h"
#include "platform/FileDescriptor.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

TEST (Sha256Test, MatchesKnownDigests)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        // Longer than the hasher's buffer: the digest runs over several reads.
        { std::string (3 * 1024 * 1024 + 7, 'a'), "7d8aedf62548b6943c912ca5192d7a2c13322cd689d7a47d4b3944b4bb2e30c6" },
    };

    TempFolder tmp;
    // One hasher serves every case, so each hash call must start from a fresh state.
    Sha256 hasher;

    for (const auto& [text, expected] : cases)
    {
        // JUCE removes a file it is to fill with nothing.
        const auto file = tmp / ("data-" + juce::String ((juce::int64) text.size()));
        ASSERT_TRUE (text.empty() ? file.create().wasOk() : file.replaceWithData (text.data(), text.size()));
        const auto fd = FileDescriptor::open (file, FileDescriptor::readOnly);
        ASSERT_GE (fd, 0);
        const auto digest = hasher.hash (fd);
        FileDescriptor::close (fd);

        EXPECT_EQ (digest, expected) << text.size() << " bytes";
    }
}
