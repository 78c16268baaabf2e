#pragma once

#include <juce_core/juce_core.h>

/** A version of three or four signed numbers with a beta flag. */
class Version final
{
public:
    Version() = default;

    /** Parses "a.b.c" or "a.b.c.d"; fewer than three parts give an all-zero version. */
    explicit Version (const juce::String& text);

    /** "a.b.c[.d][ (Beta)]", or the empty text when no number is positive. */
    juce::String toStringEx() const;

    /** True when any of the four numbers is greater than zero. */
    bool isSet() const noexcept;

    /** Compares major, minor, patch and build; beta takes no part. */
    int compare (const Version& other) const noexcept;

    bool operator<(const Version& other) const noexcept { return compare (other) < 0; }
    bool operator> (const Version& other) const noexcept { return compare (other) > 0; }
    bool operator== (const Version& other) const noexcept { return compare (other) == 0; }
    bool operator!= (const Version& other) const noexcept { return compare (other) != 0; }

    int major = 0;
    int minor = 0;
    int patch = 0;
    int build = 0;
    bool beta = false;
};
