#pragma once

#include "ui/UITab.h"

/** The last page: the outcome of the installation. */
class UITabFinish final : public UITab
{
public:
    UITabFinish (Theme& theme, Data& data);
    ~UITabFinish() override = default;

    bool isValid() override { return true; }

    /** Shows the success line (and beneath it a failed database step), or the failure line with the error text. */
    void showed() override;

    juce::Label messageLabel{ "uiMessage", {} };
    /** Beneath the success line: the product database step's failure, when there was one. */
    juce::Label databaseLabel{ "uiDatabaseMessage", {} };
    juce::TextEditor messageText{ "uiInstallMessage" };
    juce::Colour successColor;
    juce::Colour failureColor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabFinish)
};
