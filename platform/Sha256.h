#pragma once

#include "platform/Sha256Digest.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** SHA-256 of open files, with one digest and one buffer for all of them. */
class Sha256 final
{
public:
    Sha256();

    /** The lower-case hex digest of what remains to be read from fd; empty on a read error. */
    std::string hash (int fd);

private:
    Sha256Digest digest;
    std::vector<unsigned char> buffer;

    JUCE_DECLARE_NON_COPYABLE (Sha256)
};
