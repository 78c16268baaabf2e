#pragma once

#include <juce_core/juce_core.h>

/** The product's identity strings, shared by the whole process. */
class AppVar final
{
public:
    static juce::String companyName;
    static juce::String productName;
    static juce::String version;
    static juce::String buildNo;

    AppVar() = delete;
};
