/*
 * Defines the table names that the SQL text here is built from.
 */
#include "data/DbTable.h"

const juce::String DbTable::settings ("Settings");
const juce::String DbTable::midiTargetDevices ("MidiTargetDevices");
const juce::String DbTable::midiTargetParameters ("MidiTargetParameters");
