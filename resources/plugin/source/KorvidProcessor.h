/*
 * Declares the processor that a host loads for the pass-through effect, overriding
 * juce::AudioProcessor. The bus and processing overrides decide the accepted channel layouts and
 * let the host's buffers through unchanged. The remaining overrides report fixed properties to the
 * host, offer a single program and keep no state. The editor made by createEditor is a separate
 * window class.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Korvid as a host sees it: an effect that hands its audio and its MIDI on unchanged. */
class KorvidProcessor final : public juce::AudioProcessor
{
public:
    KorvidProcessor();

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // Both parameters go unused, since nothing is allocated or buffered.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    // Returning true lets a host call the double overload instead of converting to float.
    bool supportsDoublePrecisionProcessing() const override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    // acceptsMidi and producesMidi together let MIDI pass through. isMidiEffect stays false
    // because the effect also has audio buses.
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    //==============================================================================
    int getNumPrograms() override;
    // Always 0, the only index that getNumPrograms allows.
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvidProcessor)
};
