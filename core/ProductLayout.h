#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The items an install puts on the machine. */
enum class ProductItem
{
    /** The VST3 plug-in bundle, a folder in the VST3 folder. */
    bundle,
    /** The Max for Live device, a file in the Max folder; only when chosen. */
    device,
    /** The user manual, a file in the data root's help folder. */
    manual,
    /** The copy of the installer that stays where the system lists installed programs (Windows). */
    uninstaller
};

/** The product's layout on disk, stated once: the items' names and the words for them that stored files and callers
    read. */
struct ProductLayout final
{
    static constexpr const char* bundleName = "Korvid.vst3";
    static constexpr const char* deviceName = "=(Korvid)=.amxd";
    /** The device's name before it was renamed: an install or an uninstall takes it out. */
    static constexpr const char* formerDeviceName = "-=(KORVID)=-.amxd";
    static constexpr const char* helpFolderName = "help";
    static constexpr const char* manualName = "Korvid_User_Manual_en.pdf";
    static constexpr const char* uninstallerName = "Uninstall KORVID.exe";

    /** Max's cached descriptions of the plug-in, in its settings below each application-data root: stale once the
        bundle changes or goes. */
    static constexpr const char* maxCacheNames[] = { "Korvid.vst3info", "Korvid_Fx.vst3info" };

    /** The word a receipt and a record store for an item: "bundle", "device", "manual", "uninstaller". */
    static const char* keyOf (ProductItem item)
    {
        switch (item)
        {
            case ProductItem::bundle:
                return "bundle";
            case ProductItem::device:
                return "device";
            case ProductItem::manual:
                return "manual";
            case ProductItem::uninstaller:
                return "uninstaller";
        }

        return "";
    }

    /** The item a stored word names; none for any other word. */
    static std::optional<ProductItem> itemOf (const juce::String& key)
    {
        for (const auto item :
             { ProductItem::bundle, ProductItem::device, ProductItem::manual, ProductItem::uninstaller })
            if (key == keyOf (item))
                return item;

        return std::nullopt;
    }

    /** The word the command line and its JSON use for an installed component: "vst3", "max", "manual"; none for the
        uninstaller, which is no component. */
    static const char* componentOf (ProductItem item)
    {
        switch (item)
        {
            case ProductItem::bundle:
                return "vst3";
            case ProductItem::device:
                return "max";
            case ProductItem::manual:
                return "manual";
            case ProductItem::uninstaller:
                return "";
        }

        return "";
    }

    /** What an install puts in, by the command line's words: the plug-in and the manual, and the device when chosen. */
    static juce::StringArray componentsOf (bool withDevice)
    {
        juce::StringArray names{ componentOf (ProductItem::bundle), componentOf (ProductItem::manual) };

        if (withDevice)
            names.add (componentOf (ProductItem::device));

        return names;
    }

    ProductLayout() = delete;
};
