#pragma once

#include "ui/ReadOnlyText.h"
#include "ui/UITab.h"

/** The first page: the licence agreement, shown as shipped. */
class UITabEULA final : public UITab
{
public:
    UITabEULA (Theme& theme, Data& data);
    ~UITabEULA() override = default;

    bool isValid() override { return true; }

    ReadOnlyText licenseText{ "uiLicenseText" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabEULA)
};
