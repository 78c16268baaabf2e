#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's window: its name, its maker and its release, so that a user sees which Korvid a host loaded. */
class KorvidEditor final : public juce::AudioProcessorEditor
{
public:
    explicit KorvidEditor (juce::AudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvidEditor)
};
