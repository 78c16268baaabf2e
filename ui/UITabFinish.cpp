#include "ui/UITabFinish.h"

UITabFinish::UITabFinish (Theme& themeToUse, Data& dataToUse)
    : UITab ("UITabFinish", themeToUse, dataToUse, "Finish")
    , successColor (juce::Colour::fromString (themeToUse.getColorString ("THEME_FONTCOLOR_WRITEACCESS")))
    , failureColor (juce::Colour::fromString (themeToUse.getColorString ("THEME_FONTCOLOR_NOWRITEACCESS")))
{
    messageLabel.setBounds (12, 70, 576, 22);
    messageLabel.setFont (theme.fonts["THEME_FONT_DEFAULT"].font);
    messageLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (messageLabel);

    // Two lines of the page's font, so that a long cause still fits.
    databaseLabel.setBounds (12, 96, 576, 40);
    databaseLabel.setFont (theme.fonts["THEME_FONT_DEFAULT"].font);
    databaseLabel.setJustificationType (juce::Justification::centredTop);
    databaseLabel.setColour (juce::Label::textColourId, failureColor);
    databaseLabel.setMinimumHorizontalScale (1.0f);
    addChildComponent (databaseLabel);

    messageText.setBounds (12, 112, 576, 120);
    messageText.setFont (theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (14.0f));
    messageText.setMultiLine (true, true);
    messageText.setScrollbarsShown (true);
    messageText.setWantsKeyboardFocus (false);
    messageText.setReadOnly (true);
    messageText.setCaretVisible (false);
    addChildComponent (messageText);
}

void UITabFinish::showed()
{
    if (data.installed)
    {
        messageLabel.setColour (juce::Label::textColourId, successColor);
        messageLabel.setText ("KORVID was successfully installed on this  computer!", juce::sendNotification);
        messageText.setVisible (false);
        messageText.setText ({}, true);
        databaseLabel.setText (data.databaseMessage, juce::dontSendNotification);
        databaseLabel.setVisible (data.databaseMessage.isNotEmpty());
    }
    else
    {
        messageLabel.setColour (juce::Label::textColourId, failureColor);
        messageLabel.setText ("KORVID couldn't be installed due to the following error:", juce::sendNotification);
        messageText.setVisible (true);
        messageText.setText (data.errorMessage, true);
        databaseLabel.setVisible (false);
    }
}
