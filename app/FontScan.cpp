/*
 * Runs JUCE's font enumeration once on a background thread, which finish() joins before fonts are
 * used.
 */
#include "app/FontScan.h"

#include "core/HomeOwner.h"

#include <juce_graphics/juce_graphics.h>

#include <thread>

namespace
{
std::thread scan;
}

void FontScan::start()
{
    if (! scan.joinable() && ! HomeOwner::isRootForAnotherHome())
        scan = std::thread ([] { juce::Font::findAllTypefaceNames(); });
}

void FontScan::finish()
{
    if (scan.joinable())
        scan.join();
}
