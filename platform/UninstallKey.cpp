/*
 * This platform has no uninstall entries: write and remove succeed without doing anything, and
 * read finds none.
 */
#include "platform/UninstallKey.h"

bool UninstallKey::isSupported() noexcept { return false; }

juce::Result UninstallKey::write (bool, const juce::String&, const Values&) { return juce::Result::ok(); }

juce::Result UninstallKey::remove (bool, const juce::String&) { return juce::Result::ok(); }

std::optional<UninstallKey::Values> UninstallKey::read (bool, const juce::String&) { return std::nullopt; }
