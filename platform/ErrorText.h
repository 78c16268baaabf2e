#pragma once

#include <juce_core/juce_core.h>

/** What an errno value means, in words for a message. */
class ErrorText final
{
public:
    /** The C library's text for error; on Windows, where msvcrt has none for ELOOP, EWOULDBLOCK and ENOTSUP
        ("Unknown error"), the platform layer's own. */
    static juce::String of (int error);

    ErrorText() = delete;
};
