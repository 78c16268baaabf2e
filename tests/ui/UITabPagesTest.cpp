#include <gtest/gtest.h>

#include "BinaryData.h"
#include "ui/UITabEULA.h"
#include "ui/UITabFinish.h"

namespace
{
struct PageFixture : ::testing::Test
{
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
    EXPECT_EQ (page.licenseText.getTextIndexAt (1, 1), 0) << "the view must start at the first line";
    EXPECT_FALSE (page.licenseText.getWantsKeyboardFocus());
    EXPECT_TRUE (page.licenseText.isMultiLine());
    EXPECT_TRUE (page.isValid());

    page.licenseText.keyPressed (juce::KeyPress ('x', 0, 'x'));
    EXPECT_EQ (page.licenseText.getText(), shipped);
}

TEST_F (PageFixture, FinishPageShowsFailureThenSuccess)
{
    UITabFinish page (theme, data);
    EXPECT_FALSE (page.messageText.isVisible());
    EXPECT_EQ (page.messageLabel.getText(), juce::String());

    data.installed = false;
    data.errorMessage = "Couldn't delete existing file:\n/x/y";
    page.showed();
    EXPECT_EQ (page.messageLabel.getText(), juce::String ("KORVID couldn't be installed due to the following error:"));
    EXPECT_EQ (page.messageLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff5252));
    EXPECT_TRUE (page.messageText.isVisible());
    EXPECT_EQ (page.messageText.getText(), data.errorMessage);

    data.installed = true;
    page.showed();
    EXPECT_EQ (page.messageLabel.getText(), juce::String ("KORVID was successfully installed on this  computer!"));
    EXPECT_EQ (page.messageLabel.findColour (juce::Label::textColourId), juce::Colour (0xff52ff67));
    EXPECT_FALSE (page.messageText.isVisible());
    EXPECT_TRUE (page.messageText.getText().isEmpty());
    EXPECT_TRUE (page.isValid());
}
