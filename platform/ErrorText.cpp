/*
 * Turns an errno value into the C library's strerror text for messages.
 */
#include "platform/ErrorText.h"

#include <cstring>

juce::String ErrorText::of (int error) { return juce::String (std::strerror (error)); }
