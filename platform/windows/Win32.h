#pragma once

// The Windows API for the platform layer's Windows files, without the parts of <windows.h> that clash with JUCE and
// the standard library (min and max, winsock).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
