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

// Others may read, write, rename and remove what we hold open, as on POSIX; Windows still refuses to rename a folder
// that holds an open file.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
