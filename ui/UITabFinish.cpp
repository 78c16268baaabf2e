/*
 * Builds the last page's labels once, hiding those that depend on the outcome, and fills them in
 * showed() from the shared Data. On success it shows a line, the database message and up to three
 * destination rows; on failure it shows a line and the error text in a scrolling editor. fitText
 * fits each destination path into its label by shrinking the font first and then cutting
 * characters from the middle. The label's tooltip keeps the full path, and showed() restacks the
 * rows so that only visible ones take space.
 */
#include "ui/UITabFinish.h"

#include "core/ProductLayout.h"
#include "core/TextValue.h"

#include <tuple>

UITabFinish::UITabFinish (Theme& themeToUse, Data& dataToUse)
    : UITab ("UITabFinish", themeToUse, dataToUse, "Finish")
    , successColor (themeToUse.getColour ("THEME_FONTCOLOR_WRITEACCESS"))
    , failureColor (themeToUse.getColour ("THEME_FONTCOLOR_NOWRITEACCESS"))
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

    // This overlaps the database label's area, but showed() never shows both: one belongs to
    // success and the other to failure.
    messageText.setBounds (12, 112, 576, 120);
    messageText.setFont (theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (14.0f));
    messageText.setMultiLine (true, true);
    messageText.setScrollbarsShown (true);
    messageText.setSelectAllWhenFocused (false);
    messageText.setTitle ("Why the installation failed");
    addChildComponent (messageText);

    // Below the two lines a failed database step may take: a caption over each full path.
    const auto captionColour = theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");
    const auto pathColour = theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED");
    destinationFont = theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font;
    // Rows start at rowsTop and are rowHeight apart (18 for the caption, 18 for the path, 8
    // spare), so they sit at 146, 190 and 234 until showed() moves them.
    int y = rowsTop;

    const std::pair<juce::Label*, juce::Label*> rows[]{ { &pluginCaption, &pluginDestination },
                                                        { &maxCaption, &maxDestination },
                                                        { &manualCaption, &manualDestination } };

    for (const auto& [caption, path] : rows)
    {
        caption->setBounds (12, y, 576, 18);
        caption->setFont (theme.fonts["THEME_FONT_DEFAULT"].font);
        caption->setColour (juce::Label::textColourId, captionColour);
        caption->setJustificationType (juce::Justification::centredLeft);
        // Added hidden; showed() decides which rows appear.
        addChildComponent (*caption);

        path->setBounds (12, y + 18, 576, 18);
        path->setFont (destinationFont);
        path->setColour (juce::Label::textColourId, pathColour);
        path->setJustificationType (juce::Justification::centredLeft);
        // The text is fitted here; the label must neither squeeze nor cut it again.
        path->setMinimumHorizontalScale (1.0f);
        addChildComponent (*path);

        y += rowHeight;
    }
}

UITabFinish::FittedText UITabFinish::fitText (const juce::String& text, const juce::Font& font, float width,
                                              float minimumHeight)
{
    FittedText fitted{ text, font };

    // A text that already fits is returned unchanged, in the given font.
    if (fitted.font.getStringWidthFloat (text) <= width)
        return fitted;

    // The first guess scales the height by the ratio of available width to text width. Example:
    // height 14 and text 700 wide into 560 give 11.2, never below minimumHeight.
    fitted.font =
        font.withHeight (juce::jmax (minimumHeight, font.getHeight() * width / font.getStringWidthFloat (text)));

    // Shrinking in proportion can miss by a fraction of a pixel.
    while (fitted.font.getHeight() > minimumHeight && fitted.font.getStringWidthFloat (text) > width)
        fitted.font = fitted.font.withHeight (juce::jmax (minimumHeight, fitted.font.getHeight() - 0.25f));

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    // Still too wide: characters go from the middle; the end, with the file name, keeps the larger half.
    for (int keep = text.length() - 1; fitted.font.getStringWidthFloat (fitted.text) > width && keep > 0; --keep)
    {
        // The tail takes the larger half of the kept characters. An 80-character text first keeps
        // 79: 39 from the start and 40 from the end. Each pass keeps one fewer, until the text
        // fits or a single character is left.
        const int tail = keep / 2 + keep % 2;
        fitted.text = text.substring (0, keep - tail) + ellipsis + text.substring (text.length() - tail);
    }

    return fitted;
}

void UITabFinish::showDestination (juce::Label& label, const juce::File& item)
{
    const auto path = item.getFullPathName();
    // The label's own border comes off its width, so the fitted text matches the space the label
    // can actually draw in.
    const auto border = label.getBorderSize();
    // A pixel spare for the rounding of glyph positions when the label draws.
    const auto width = (float) (label.getWidth() - border.getLeftAndRight() - 1);
    const auto fitted = fitText (path, destinationFont, width, minimumDestinationHeight);

    label.setFont (fitted.font);
    label.setText (fitted.text, juce::dontSendNotification);
    // The tooltip always carries the whole path, whether shortened or not.
    label.setTooltip (path);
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
        // The database line appears only when the database step left a message.
        databaseLabel.setVisible (data.databaseMessage.isNotEmpty());

        // Each destination is the chosen folder joined with the item's name from ProductLayout.
        showDestination (pluginDestination,
                         TextValue::toFile (data.pluginPath).getChildFile (ProductLayout::bundleName));
        showDestination (manualDestination, TextValue::toFile (data.dataPath)
                                                .getChildFile (ProductLayout::helpFolderName)
                                                .getChildFile (ProductLayout::manualName));

        // Only what was installed is listed; a device left out is named only when an earlier one went with it.
        maxCaption.setText (data.installMaxDevice ? maxInstalledCaption : maxRemovedCaption,
                            juce::dontSendNotification);

        // A left-out device row shows removedDevicePath as it stands, the earlier device that was
        // removed.
        if (data.installMaxDevice)
            showDestination (maxDestination, TextValue::toFile (data.maxPath).getChildFile (ProductLayout::deviceName));
        else
            showDestination (maxDestination, TextValue::toFile (data.removedDevicePath));
    }
    else
    {
        messageLabel.setColour (juce::Label::textColourId, failureColor);
        messageLabel.setText ("KORVID couldn't be installed due to the following error:", juce::sendNotification);
        messageText.setVisible (true);
        messageText.setText (data.errorMessage, true);
        databaseLabel.setVisible (false);
    }

    // The device row is needed when the device was installed or an earlier one was removed;
    // otherwise it stays hidden and takes no space.
    const bool deviceRow = data.installMaxDevice || data.removedDevicePath.isNotEmpty();
    int y = rowsTop;

    // Restacks in the order plugin, manual, device, unlike the constructor's order. Each shown row
    // takes the next slot from rowsTop and a hidden one takes none. On failure every row is hidden
    // but still positioned.
    for (const auto& [caption, path, shown] : { std::tuple{ &pluginCaption, &pluginDestination, true },
                                                std::tuple{ &manualCaption, &manualDestination, true },
                                                std::tuple{ &maxCaption, &maxDestination, deviceRow } })
    {
        caption->setVisible (data.installed && shown);
        path->setVisible (data.installed && shown);

        if (! shown)
            continue;

        caption->setTopLeftPosition (caption->getX(), y);
        path->setTopLeftPosition (path->getX(), y + 18);
        y += rowHeight;
    }
}
