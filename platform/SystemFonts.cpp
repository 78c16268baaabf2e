#include "platform/SystemFonts.h"

juce::String SystemFonts::standInFor (const juce::String& family)
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE matches installed family names exactly and ignores fontconfig's aliases, so a missing
    // Arial would fall back to the default face without its bold style. Liberation Sans has the
    // same metrics.
    if (family.equalsIgnoreCase ("Arial"))
        return "Liberation Sans";
#else
    juce::ignoreUnused (family);
#endif

    return {};
}
