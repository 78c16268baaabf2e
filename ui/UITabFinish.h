#pragma once

#include "ui/ReadOnlyText.h"
#include "ui/UITab.h"

/** The last page: the outcome of the installation. */
class UITabFinish final : public UITab
{
public:
    UITabFinish (Theme& theme, Data& data);
    ~UITabFinish() override = default;

    bool isValid() override { return true; }

    /** Shows the success line (beneath it a failed database step and where the installed items went: the plug-in,
        the manual and, when chosen, the device, or the earlier device that went because it was left out), or the
        failure line with the error text. */
    void showed() override;

    /** A line of text fitted into width: the font shrinks down to minimumHeight, then the text loses characters from
        its middle (a path keeps its start and its file name). */
    struct FittedText
    {
        juce::String text;
        juce::Font font;
    };
    static FittedText fitText (const juce::String& text, const juce::Font& font, float width, float minimumHeight);

    /** The smallest font height a destination is shrunk to before it is shortened. */
    static constexpr float minimumDestinationHeight = 11.0f;

    juce::Label messageLabel{ "uiMessage", {} };
    /** Beneath the success line: the product database step's failure, when there was one. */
    juce::Label databaseLabel{ "uiDatabaseMessage", {} };
    ReadOnlyText messageText{ "uiInstallMessage" };
    /** After a success: the plug-in bundle, the device and the manual, each a caption over its full path (the
        label's tooltip keeps the whole path when the text had to be shortened). */
    juce::Label pluginCaption{ "uiCaptionPluginDestination", "VST3 plug-in:" };
    juce::Label pluginDestination{ "uiPluginDestination", {} };
    juce::Label maxCaption{ "uiCaptionMaxDestination", "Max for Live device:" };
    static constexpr const char* maxInstalledCaption = "Max for Live device:";
    static constexpr const char* maxRemovedCaption = "Max for Live device left out; the earlier one was removed:";
    juce::Label maxDestination{ "uiMaxDestination", {} };
    juce::Label manualCaption{ "uiCaptionManualDestination", "User manual:" };
    juce::Label manualDestination{ "uiManualDestination", {} };
    juce::Colour successColor;
    juce::Colour failureColor;

private:
    void showDestination (juce::Label& label, const juce::File& item);

    /** Below the two lines a failed database step may take: a caption over each full path. */
    static constexpr int rowsTop = 146;
    static constexpr int rowHeight = 44;

    juce::Font destinationFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabFinish)
};
