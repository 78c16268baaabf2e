/*
 * Checks two installer pages against the text and layout they are expected to show. The licence
 * page is checked right after construction. The finish page is driven the way the installer drives
 * it: a test sets fields of the shared Data, then calls showed(), and only after that looks at
 * labels, colours, visibility and bounds. The finish page's destination rows are fitted to their
 * labels by shrinking the font and then shortening the middle of the path. The last test calls
 * that fitting routine, fitText, on its own.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "ui/UITabEULA.h"
#include "ui/UITabFinish.h"

namespace
{
// Each test builds its page from these two members, so every page in a test reads the same Data
// the test changes.
struct PageFixture : ::testing::Test
{
    // Tests compare caption fonts against this theme's "THEME_FONT_DEFAULT_CAPTION" entry.
    Theme theme{ "Default" };
    Data data;
};
} // namespace

TEST_F (PageFixture, LicencePageShowsTheWholeAgreementFromTheTop)
{
    UITabEULA page (theme, data);

    const auto shipped =
        juce::String::fromUTF8 (BinaryData::licenseAgreement_txt, BinaryData::licenseAgreement_txtSize);
    EXPECT_EQ (page.licenseText.getText(), shipped);
    EXPECT_EQ (page.getName(), juce::String ("UITabEULA"));
    EXPECT_EQ (page.title, juce::String ("End User License Agrement"));
    EXPECT_EQ (page.licenseText.getName(), juce::String ("uiLicenseText"));
    EXPECT_EQ (page.licenseText.getCaretPosition(), 0);
    // The character under the top-left point is index 0, so the view has not been scrolled down.
    EXPECT_EQ (page.licenseText.getTextIndexAt (1, 1), 0) << "the view must start at the first line";
    EXPECT_TRUE (page.licenseText.getWantsKeyboardFocus()) << "reached by Tab, to scroll it by keys";
    EXPECT_TRUE (page.licenseText.isReadOnly());
    EXPECT_TRUE (page.licenseText.isMultiLine());
    EXPECT_TRUE (page.isValid());

    // Typing a character into the read-only editor must leave the agreement unchanged.
    page.licenseText.keyPressed (juce::KeyPress ('x', 0, 'x'));
    EXPECT_EQ (page.licenseText.getText(), shipped);
}

TEST_F (PageFixture, FinishPageShowsFailureThenSuccess)
{
    UITabFinish page (theme, data);
    // Before the first showed() call the page shows nothing about the outcome, so no outcome state
    // is set at construction.
    EXPECT_FALSE (page.messageText.isVisible());
    EXPECT_EQ (page.messageLabel.getText(), juce::String());

    // On failure the label turns to error text and colour, and the error itself shows in
    // messageText.
    data.installed = false;
    data.errorMessage = "Couldn't delete existing file:\n/x/y";
    page.showed();
    EXPECT_EQ (page.messageLabel.getText(), juce::String ("KORVID couldn't be installed due to the following error:"));
    EXPECT_EQ (page.messageLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff5252));
    EXPECT_TRUE (page.messageText.isVisible());
    EXPECT_EQ (page.messageText.getText(), data.errorMessage);

    // Calling showed() again on the same page must undo the failure state: hide messageText and
    // clear its text.
    data.installed = true;
    page.showed();
    EXPECT_EQ (page.messageLabel.getText(), juce::String ("KORVID was successfully installed on this  computer!"));
    EXPECT_EQ (page.messageLabel.findColour (juce::Label::textColourId), juce::Colour (0xff52ff67));
    EXPECT_FALSE (page.messageText.isVisible());
    EXPECT_TRUE (page.messageText.getText().isEmpty());
    EXPECT_TRUE (page.isValid());
}

TEST_F (PageFixture, FinishPageSaysWhereEachItemWentBelowTheOutcome)
{
    UITabFinish page (theme, data);
    // Layout runs against this size, so the "it fits" and "inside the page" checks below depend on
    // it.
    page.setBounds (0, 0, 600, 360);

    struct Case
    {
        const char* name;
        juce::String pluginPath, maxPath, dataPath, databaseMessage;
        bool device = true;
        /** A device an earlier install put in, removed since this one left it out. */
        juce::String removed = {};
    };

    const juce::String deep = "/home/a-user-with-a-long-name/Music/Ableton/User Library/Presets/MIDI Effects/"
                              "Max MIDI Effect/and/some/more/folders/below/it/to/make/it/really/long";
    // Fields fill in Case's order: name, plugin, device folder, data folder, database message,
    // then device and removed, which default to true and empty.
    const std::vector<Case> cases{
        { "short paths", "/usr/local/lib/vst3", "/m", "/d", {} },
        { "long paths and a failed database step", "/home/korvid/.vst3", deep,
          "/home/korvid/.config/Application Support/Tollbergworks/Korvid",
          "The product's settings could not be updated (the database failed its integrity check). Details are in "
          "korvid.log." },
        // Only what was installed is listed.
        { "the device left out", "/usr/local/lib/vst3", "/m", "/d", {}, false },
        { "the device switched off", "/usr/local/lib/vst3", "/m", "/d", {}, false, "/old/max/=(Korvid)=.amxd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        data.installed = true;
        data.pluginPath = c.pluginPath;
        data.maxPath = c.maxPath;
        data.dataPath = c.dataPath;
        data.databaseMessage = c.databaseMessage;
        data.installMaxDevice = c.device;
        data.removedDevicePath = c.removed;
        // The page reads the new Data fields only here, so every field is set before this call.
        page.showed();

        std::vector<std::pair<juce::Label*, juce::String>> destinations{
            { &page.pluginDestination, c.pluginPath + "/Korvid.vst3" },
            { &page.manualDestination, c.dataPath + "/help/Korvid_User_Manual_en.pdf" },
        };

        // A third row appears either for the installed device path or for the path of a device
        // that was removed. With no device and nothing removed, only the plugin and manual rows
        // remain.
        if (c.device)
            destinations.push_back ({ &page.maxDestination, c.maxPath + "/=(Korvid)=.amxd" });
        else if (c.removed.isNotEmpty())
            destinations.push_back ({ &page.maxDestination, c.removed });

        // The device row exists exactly when a third destination was added above.
        const bool deviceRow = destinations.size() == 3;
        EXPECT_EQ (page.maxCaption.isVisible(), deviceRow);
        EXPECT_EQ (page.maxDestination.isVisible(), deviceRow);

        if (deviceRow)
        {
            EXPECT_EQ (page.maxCaption.getText(),
                       juce::String (c.device ? UITabFinish::maxInstalledCaption : UITabFinish::maxRemovedCaption));
        }

        for (const auto& [label, path] : destinations)
        {
            SCOPED_TRACE (label->getName());
            EXPECT_TRUE (label->isVisible());
            EXPECT_EQ (label->getTooltip(), path) << "the whole path";
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            // The text actually shown, in the font actually chosen, must fit inside the label's
            // bounds minus its border.
            EXPECT_LE (label->getFont().getStringWidthFloat (label->getText()), (float) area.getWidth()) << "it fits";
            EXPECT_GE (label->getFont().getHeight(), UITabFinish::minimumDestinationHeight);
            // Only the long-path case carries a database message. There the deep path may shrink
            // the font, so the page-font check runs only in the other cases.
            if (c.databaseMessage.isEmpty())
            {
                EXPECT_EQ (label->getFont().getHeight(), theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.getHeight())
                    << "short paths keep the page's font";
            }

            // For "/home/korvid/.vst3/Korvid.vst3", a shortened label must still start with
            // "/home/" and end with "/Korvid.vst3".
            if (label->getText() != path)
            {
                // Shortened in the middle: the start and the item's own name stay.
                EXPECT_TRUE (label->getText().startsWith (path.substring (0, 6)));
                EXPECT_TRUE (label->getText().endsWith (path.fromLastOccurrenceOf ("/", true, false)));
            }
        }

        // Everything shown lies inside the page, below the heading, and over nothing else.
        juce::Array<juce::Component*> shown;
        for (auto* child : page.getChildren())
            if (child->isVisible())
                shown.add (child);
        // One outcome label, an optional database message, and a caption plus a destination per
        // row. For example, short paths with the device give 1 + 0 + 2×3 = 7.
        EXPECT_EQ (shown.size(), 1 + (c.databaseMessage.isNotEmpty() ? 1 : 0) + 2 * (int) destinations.size());

        for (int i = 0; i < shown.size(); ++i)
        {
            EXPECT_TRUE (page.getLocalBounds().contains (shown[i]->getBounds())) << shown[i]->getName();
            EXPECT_GE (shown[i]->getY(), 32) << shown[i]->getName();
            // Every pair of visible children is compared, so no two shown components may overlap.
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    << shown[i]->getName() << " / " << shown[j]->getName();
        }
    }

    // After a failure no destination shows.
    data.installed = false;
    page.showed();
    // All six caption and destination labels must hide after a failure, including those made
    // visible by the last success case.
    for (auto* label : { &page.pluginCaption, &page.pluginDestination, &page.maxCaption, &page.maxDestination,
                         &page.manualCaption, &page.manualDestination })
        EXPECT_FALSE (label->isVisible()) << label->getName();
}

TEST_F (PageFixture, TextIsFittedByShrinkingThenByShorteningItsMiddle)
{
    const auto font = theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font;
    const juce::String path =
        "/home/korvid/Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect/=(Korvid)=.amxd";
    const auto full = font.getStringWidthFloat (path);

    struct Case
    {
        const char* name;
        float width;
        bool shrunk, shortened;
    };

    const std::vector<Case> cases{
        { "fits", full + 1.0f, false, false },
        { "a little too wide", full * 0.9f, true, false },
        { "far too wide", full * 0.4f, true, true },
        { "no room", 0.0f, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Arguments are the text, the starting font, the width available and the smallest font
        // height allowed. The result carries both the chosen font and the possibly shortened text.
        const auto fitted = UITabFinish::fitText (path, font, c.width, 11.0f);
        // "A little too wide" at 90% width is met by shrinking alone. At 40% the font stops at the
        // 11-point floor, so the middle must also be cut.
        EXPECT_EQ (fitted.font.getHeight() < font.getHeight(), c.shrunk);
        EXPECT_GE (fitted.font.getHeight(), 11.0f);
        EXPECT_EQ (fitted.text != path, c.shortened);
        EXPECT_EQ (fitted.font.getTypefaceName(), font.getTypefaceName());

        // With zero width nothing can fit, so only the floor and the shortening are checked.
        if (c.width > 0.0f)
        {
            EXPECT_LE (fitted.font.getStringWidthFloat (fitted.text), c.width);
        }

        if (c.shortened && c.width > 0.0f)
        {
            EXPECT_TRUE (fitted.text.startsWith ("/home"));
            EXPECT_TRUE (fitted.text.endsWith (".amxd"));
            EXPECT_TRUE (fitted.text.contains (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))));
        }
    }
}
