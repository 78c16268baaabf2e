/*
 * Draws a fixed 360 by 160 window: a dark background, then, inside a 24-pixel margin, the
 * plug-in's name in bold, followed by its release and its maker. Each line takes its height off
 * the top of what is left of the area.
 */
#include "KorvidEditor.h"

KorvidEditor::KorvidEditor (juce::AudioProcessor& processor)
    : AudioProcessorEditor (processor)
{
    setSize (360, 160);
}

void KorvidEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e2227));
    auto area = getLocalBounds().reduced (24);

    g.setColour (juce::Colour (0xffe8742c));
    g.setFont (juce::Font (34.0f, juce::Font::bold));
    g.drawText (JucePlugin_Name, area.removeFromTop (52), juce::Justification::centredLeft);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f));
    g.drawText (juce::String ("Release ") + JucePlugin_VersionString, area.removeFromTop (26),
                juce::Justification::centredLeft);
    g.drawText (juce::String ("by ") + JucePlugin_Manufacturer, area.removeFromTop (26),
                juce::Justification::centredLeft);
}
