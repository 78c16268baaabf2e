#include "platform/Display.h"

bool Display::canOpen (const char*)
{
    // A desktop session always has its display.
    return true;
}

bool Display::isAvailable()
{
    // Every interactive Windows session has a desktop; DISPLAY means nothing there.
    return true;
}
