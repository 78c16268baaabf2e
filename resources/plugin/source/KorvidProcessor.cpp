/*
 * Implements a pass-through effect. Both processBlock overloads leave the host's buffers
 * untouched, so audio and MIDI leave just as they came, in float or in double precision. The
 * default layout is stereo in and out, and isBusesLayoutSupported also allows mono, as long as the
 * input and output match. There is a single unnamed program and no saved state. createEditor hands
 * the host a new editor on every call.
 */
#include "KorvidProcessor.h"

#include "KorvidEditor.h"

KorvidProcessor::KorvidProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

bool KorvidProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // What comes in goes out: the same channels on both sides, mono or stereo.
    const auto in = layouts.getMainInputChannelSet();
    // Example: mono in and stereo out is refused, and so is 5.1 on both sides.
    return in == layouts.getMainOutputChannelSet()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void KorvidProcessor::prepareToPlay (double, int) {}

void KorvidProcessor::releaseResources() {}

void KorvidProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // The host's buffers are processed in place: leaving them alone passes audio and MIDI through.
}

// This is the double-precision path that supportsDoublePrecisionProcessing allows; like the float
// one, it passes audio through by leaving the buffer alone.
void KorvidProcessor::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

bool KorvidProcessor::supportsDoublePrecisionProcessing() const { return true; }

juce::AudioProcessorEditor* KorvidProcessor::createEditor() { return new KorvidEditor (*this); }

bool KorvidProcessor::hasEditor() const { return true; }

const juce::String KorvidProcessor::getName() const { return JucePlugin_Name; }

bool KorvidProcessor::acceptsMidi() const { return true; }

// The MIDI that arrives stays in the buffer, so reporting MIDI output lets the host route it
// onward.
bool KorvidProcessor::producesMidi() const { return true; }

bool KorvidProcessor::isMidiEffect() const { return false; }

// Nothing is delayed or held back, so no tail follows the input.
double KorvidProcessor::getTailLengthSeconds() const { return 0.0; }

int KorvidProcessor::getNumPrograms() { return 1; }

int KorvidProcessor::getCurrentProgram() { return 0; }

void KorvidProcessor::setCurrentProgram (int) {}

const juce::String KorvidProcessor::getProgramName (int) { return {}; }

void KorvidProcessor::changeProgramName (int, const juce::String&) {}

// An empty block: the host saves no state, and setStateInformation ignores whatever it is given.
void KorvidProcessor::getStateInformation (juce::MemoryBlock&) {}

void KorvidProcessor::setStateInformation (const void*, int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KorvidProcessor(); }
