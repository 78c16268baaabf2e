/*
 * Splits the version at dots: "1.4.2" gives 1, 4, 2.
 */
#include "core/AppVersion.h"

#include "core/AppVar.h"

juce::StringArray AppVersion::getArray()
{
    if (AppVar::version.isEmpty())
        return {};

    return juce::StringArray::fromTokens (AppVar::version, ".", "");
}
