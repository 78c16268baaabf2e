#include "platform/WindowsConsole.h"

// A program here starts with its terminal's streams and its arguments in main: nothing to attach or to read.

WindowsConsole::WindowsConsole() { juce::ignoreUnused (attached, previousOutputCodePage); }

WindowsConsole::~WindowsConsole() = default;

juce::StringArray WindowsConsole::arguments() { return {}; }
