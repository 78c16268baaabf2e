#include "ui/DesktopScale.h"

#include "core/XSettings.h"

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace
{
const char* const scalingFactorName = "Gdk/WindowScalingFactor";

/** The XSETTINGS bytes of the display's default screen; empty when there is no display, no settings manager or no
    libX11. The library is loaded the way JUCE loads it, so the installer does not depend on it to start without a
    display. */
std::vector<unsigned char> readXSettingsProperty()
{
    using Display = void;
    using Atom = unsigned long;
    using Window = unsigned long;
    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using DefaultScreen = int (*) (Display*);
    using InternAtom = Atom (*) (Display*, const char*, int);
    using GetSelectionOwner = Window (*) (Display*, Atom);
    using GetWindowProperty = int (*) (Display*, Window, Atom, long, long, int, Atom, Atom*, int*, unsigned long*,
                                       unsigned long*, unsigned char**);
    using Free = int (*) (void*);

    std::vector<unsigned char> bytes;
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return bytes;

    const auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
    const auto defaultScreen = reinterpret_cast<DefaultScreen> (::dlsym (x11, "XDefaultScreen"));
    const auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
    const auto getSelectionOwner = reinterpret_cast<GetSelectionOwner> (::dlsym (x11, "XGetSelectionOwner"));
    const auto getWindowProperty = reinterpret_cast<GetWindowProperty> (::dlsym (x11, "XGetWindowProperty"));
    const auto xFree = reinterpret_cast<Free> (::dlsym (x11, "XFree"));

    if (openDisplay == nullptr || closeDisplay == nullptr || defaultScreen == nullptr || internAtom == nullptr
        || getSelectionOwner == nullptr || getWindowProperty == nullptr || xFree == nullptr)
    {
        ::dlclose (x11);
        return bytes;
    }

    if (auto* display = openDisplay (nullptr))
    {
        const auto selectionName = "_XSETTINGS_S" + juce::String (defaultScreen (display));
        constexpr int onlyIfExists = 1;
        const auto selection = internAtom (display, selectionName.toRawUTF8(), onlyIfExists);
        const auto property = internAtom (display, "_XSETTINGS_SETTINGS", onlyIfExists);
        const auto owner = selection != 0 ? getSelectionOwner (display, selection) : 0;

        if (owner != 0 && property != 0)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            constexpr long allOfIt = 0x7fffffff;
            constexpr int success = 0;

            // The owner may vanish between the two calls; X then reports an error, which leaves data empty.
            if (getWindowProperty (display, owner, property, 0, allOfIt, 0, property, &type, &format, &items,
                                   &remaining, &data)
                    == success
                && data != nullptr)
            {
                if (type == property && format == 8)
                    bytes.assign (data, data + items);

                xFree (data);
            }
        }

        closeDisplay (display);
    }

    ::dlclose (x11);
    return bytes;
}
} // namespace

std::optional<int> DesktopScale::factorFromText (const char* text)
{
    if (text == nullptr)
        return std::nullopt;

    const auto value = juce::String (text).trim();

    if (value.isEmpty() || ! value.containsOnly ("0123456789") || value.length() > 3)
        return std::nullopt;

    const auto factor = value.getIntValue();
    return factor >= 1 ? std::optional<int> (factor) : std::nullopt;
}

int DesktopScale::readDesktopFactor()
{
    if (const auto fromEnvironment = factorFromText (std::getenv ("GDK_SCALE")))
        return *fromEnvironment;

    const auto bytes = readXSettingsProperty();
    const auto published = XSettings::findInteger (bytes.data(), bytes.size(), scalingFactorName);
    return published && *published >= 1 ? *published : 1;
}

double DesktopScale::globalScaleFor (int desktopFactor, double screenScale, juce::Rectangle<int> screenArea,
                                     juce::Point<int> windowSize)
{
    if (desktopFactor <= 1 || screenScale <= 0.0 || windowSize.x <= 0 || windowSize.y <= 0)
        return 1.0;

    const auto wanted = (double) desktopFactor / screenScale;

    if (wanted <= 1.0)
        return 1.0;

    const auto fits =
        juce::jmin ((double) screenArea.getWidth() / windowSize.x, (double) screenArea.getHeight() / windowSize.y);

    if (wanted <= fits)
        return wanted;

    // A window larger than the screen cannot be used; a whole factor keeps lines on whole pixels.
    return juce::jmax (1.0, std::floor (fits));
}

double DesktopScale::apply (juce::Point<int> windowSize)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto factor = readDesktopFactor();
    const auto* screen = desktop.getDisplays().getPrimaryDisplay();
    const auto scale = screen == nullptr ? 1.0 : globalScaleFor (factor, screen->scale, screen->userArea, windowSize);

    if (scale != desktop.getGlobalScaleFactor())
        desktop.setGlobalScaleFactor ((float) scale);

    return scale;
}
