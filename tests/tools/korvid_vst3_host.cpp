// korvid_vst3_host: a small VST3 host, on JUCE's own VST3 hosting, that looks for KORVID where a host looks for it:
// in the host's default VST3 folders (on Linux ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3; on Windows the
// common and the user's Programs\Common\VST3 folders), never in a folder it is handed.
//
//   korvid_vst3_host [--release X.Y.Z]
//
// It scans those folders, keeps what calls itself KORVID, and when there is exactly one, creates an instance and
// processes one block of audio and MIDI through it. One line of JSON on stdout says what it found:
//   {"found": N, "plugins": [{"name", "vendor", "version", "file", "category", "isInstrument"}],
//    "loaded": bool, "audioPassedThrough": bool, "midiPassedThrough": bool, "error": "..."}
// Exit: 0 exactly one KORVID by Tollbergworks (of release X.Y.Z when given) loaded and passed a block through;
// 1 none found; 2 more than one; 3 found, but the vendor or the release is not the expected one; 4 it did not load
// or did not pass its input through.
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

juce::var describe (const juce::PluginDescription& d)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("name", d.name);
    o->setProperty ("vendor", d.manufacturerName);
    o->setProperty ("version", d.version);
    o->setProperty ("file", d.fileOrIdentifier);
    o->setProperty ("category", d.category);
    o->setProperty ("isInstrument", d.isInstrument);
    return juce::var (o);
}

/** Runs one block through the instance: a ramp on every channel and two MIDI events in, then what came out. */
void processOneBlock (juce::AudioPluginInstance& instance, juce::DynamicObject& report)
{
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (channels, blockSize);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample (c, i, (float) ((i % 64) - 32) / 64.0f * (float) (c + 1) * 0.5f);

    juce::AudioBuffer<float> sent (audio);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

    instance.processBlock (audio, midi);
    instance.releaseResources();

    bool audioSame = instance.getTotalNumInputChannels() > 0;

    for (int c = 0; c < instance.getTotalNumInputChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            audioSame = audioSame && audio.getSample (c, i) == sent.getSample (c, i);

    int notes = 0;

    for (const auto m : midi)
    {
        const auto message = m.getMessage();

        if ((message.isNoteOn() && m.samplePosition == 10) || (message.isNoteOff() && m.samplePosition == 300))
            if (message.getNoteNumber() == 60)
                ++notes;
    }

    report.setProperty ("channels", channels);
    report.setProperty ("audioPassedThrough", audioSame);
    report.setProperty ("midiPassedThrough", notes == 2);
}

int finish (juce::DynamicObject* report, int exitCode)
{
    report->setProperty ("exit", exitCode);
    std::cout << juce::JSON::toString (juce::var (report), true).toStdString() << std::endl;
    return exitCode;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String release;

    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--release" && i + 1 < argc)
            release = argv[++i];
        else
        {
            std::cerr << "usage: korvid_vst3_host [--release X.Y.Z]\n";
            return 64;
        }
    }

    // VST3 modules are loaded and their editors' run loops live on the message thread: this one.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    auto* report = new juce::DynamicObject();
    juce::var keep (report);

    const auto folders = format.getDefaultLocationsToSearch();
    report->setProperty ("folders", folders.toString());

    juce::OwnedArray<juce::PluginDescription> korvids;
    juce::Array<juce::var> listed;

    for (const auto& file : format.searchPathsForPlugins (folders, true, false))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, file);

        for (auto* d : found)
        {
            if (! d->name.equalsIgnoreCase ("Korvid"))
                continue;

            listed.add (describe (*d));
            korvids.add (new juce::PluginDescription (*d));
        }
    }

    report->setProperty ("found", korvids.size());
    report->setProperty ("plugins", listed);
    report->setProperty ("loaded", false);

    if (korvids.isEmpty())
        return finish (report, 1);

    if (korvids.size() > 1)
        return finish (report, 2);

    const auto& korvid = *korvids.getFirst();

    if (korvid.manufacturerName != "Tollbergworks" || (release.isNotEmpty() && korvid.version != release))
        return finish (report, 3);

    juce::String error;
    const auto instance = format.createInstanceFromDescription (korvid, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        report->setProperty ("error", error);
        return finish (report, 4);
    }

    report->setProperty ("loaded", true);
    report->setProperty ("instanceName", instance->getName());
    processOneBlock (*instance, *report);

    const bool passed = report->getProperty ("audioPassedThrough") && report->getProperty ("midiPassedThrough");
    return finish (report, passed ? 0 : 4);
}
