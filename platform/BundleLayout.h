#pragma once

/** How a VST3 bundle of this platform describes itself, which decides where the installed release is read. */
class BundleLayout final
{
public:
    enum class Description
    {
        /** Contents/Resources/moduleinfo.json, as on Linux and Windows. */
        moduleInfo,
        /** Contents/Info.plist, as on macOS. */
        propertyList
    };

    /** This platform's description. */
    static Description description();

    /** Where a description lies inside the bundle folder, with "/" between the names. */
    static constexpr const char* descriptionPath (Description description)
    {
        return description == Description::propertyList ? "Contents/Info.plist" : "Contents/Resources/moduleinfo.json";
    }

    BundleLayout() = delete;
};
