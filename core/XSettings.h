#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/** Reads the XSETTINGS wire format: the bytes of the _XSETTINGS_SETTINGS property that a desktop's settings
    manager (GNOME's, Xfce's, xsettingsd) publishes on the owner of the _XSETTINGS_S<screen> selection. Another
    program wrote them, so every length is checked against the bytes there are. */
class XSettings final
{
public:
    /** The setting's value, when the bytes hold an integer setting of exactly that name before anything
        malformed; nothing otherwise. */
    static std::optional<int> findInteger (const void* data, size_t size, const char* name);

    XSettings() = delete;
};
