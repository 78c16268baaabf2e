#include "platform/ErrorText.h"

#include <cerrno>
#include <cstring>

juce::String ErrorText::of (int error)
{
    // msvcrt knows only the errno values of C89 and POSIX.1; the platform layer reports these three as well.
    switch (error)
    {
        case ELOOP:
            return "Too many levels of symbolic links";
        case EWOULDBLOCK:
            return "Resource temporarily unavailable";
        case ENOTSUP:
            return "Operation not supported";
        default:
            return juce::String (std::strerror (error));
    }
}
