#pragma once

#include <juce_core/juce_core.h>

/** The product's identity strings, shared by the whole process. They start empty and are filled once,
    by discovery at start-up, before any path is derived from them. */
class AppVar final
{
public:
    static const juce::String& companyName;
    static const juce::String& productName;
    static const juce::String& version;
    static const juce::String& buildNo;

    /** The identity and the installer's own release, as the build defines them. */
    static constexpr const char* builtCompanyName = KORVID_COMPANY_NAME;
    static constexpr const char* builtProductName = KORVID_PRODUCT_NAME;
    static constexpr const char* installerVersion = KORVID_VERSION;
    static constexpr const char* productUrl = KORVID_PRODUCT_URL;

    /** The one writer of the identity strings. */
    static void set (const juce::String& company, const juce::String& product, const juce::String& productVersion = {},
                     const juce::String& build = {});

    AppVar() = delete;

private:
    struct Values
    {
        juce::String company, product, version, buildNo;
    };

    static Values values;
};
