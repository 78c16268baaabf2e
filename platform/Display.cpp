#include "platform/Display.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

bool Display::canOpen (const char* name)
{
#if defined(__linux__)
    // The library JUCE itself loads for its windows: a display that is named but does not answer counts as none.
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return false;

    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    const auto open = reinterpret_cast<Open> (::dlsym (x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close> (::dlsym (x11, "XCloseDisplay"));
    bool answered = false;

    if (open != nullptr && close != nullptr)
        if (auto* display = open (name))
        {
            answered = true;
            close (display);
        }

    ::dlclose (x11);
    return answered;
#else
    // Elsewhere a desktop session always has its display.
    (void) name;
    return true;
#endif
}
