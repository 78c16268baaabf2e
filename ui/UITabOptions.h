#pragma once

#include "ui/ReadOnlyText.h"
#include "ui/UIButton.h"
#include "ui/UITab.h"

#include <functional>

/** The second page: the three destinations of the installation, with a folder chooser for the
    Max for Live device and the choice whether to install that device at all. */
class UITabOptions : public UITab
{
public:
    UITabOptions (const juce::String& name, Theme& theme, Data& data, const juce::String& title);
    ~UITabOptions() override;

    bool isValid() override;
    void paint (juce::Graphics& g) override;

    juce::String introText{ "KORVID consists of two components - a MaxForLive midi effect device and a VST3 plugin. "
                            "Please choose the correspondings paths if they havn't already been correctly "
                            "assigned." };
    juce::TextLayout introLayout;

    juce::Label captionPlugin{ "uiCaptionPlugin", {} };
    /** For all users (the shared VST3 folder) or only for this user (the user's own): chosen, never swapped. */
    juce::ComboBox scope{ "uiScope" };
    static constexpr const char* onlyForMeHint =
        "Only for you. Hosts that scan only the shared folder need this one added (in Live: VST3 Custom Folder).";
    ReadOnlyText pluginPath{ "uiPluginPath" };
    juce::Label writeAccessPluginPath{ "uiWriteAccessPluginPath", {} };
    juce::Label pluginInfo{ "uiPluginInfo", {} };
    juce::Label captionMax{ "uiCaptionMax", {} };
    /** The device is a choice: without Ableton Live, the plug-in and the manual still go in. */
    juce::ToggleButton installMax{ "Install the Max for Live device" };
    static constexpr const char* notFoundHint =
        "Ableton Live's User Library was not found. Install the device later by choosing its folder.";
    ReadOnlyText maxPath{ "uiMaxPath" };
    UIButton maxPathChooser;
    juce::Label writeAccessMaxPath{ "uiWriteAccessMaxPath", {} };
    juce::Label maxInfo{ "uiMaxInfo", {} };
    juce::Label captionData{ "uiCaptionData", {} };
    juce::ComboBox dataLocation{ "uiDataLocation" };
    ReadOnlyText dataPath{ "uiDataPath" };
    juce::Label writeAccessDataPath{ "uiWriteAccessDataPath", {} };
    std::unique_ptr<juce::FileChooser> chooser;

protected:
    /** Opens the chooser; calls done with the result (empty when cancelled) on the message thread. */
    virtual void launchChooser (juce::FileChooser& fileChooser, std::function<void (const juce::URL&)> done);

private:
    void setupCaptionLabel (juce::Label& label, const juce::Rectangle<int>& bounds, const juce::String& text);
    void setupTextEditor (ReadOnlyText& editor, const juce::Rectangle<int>& bounds, const juce::String& text);
    void setupWriteAccessLabel (juce::Label& label, const juce::Rectangle<int>& bounds);
    void setupInfoLabel (juce::Label& label, const juce::Rectangle<int>& bounds);
    void nameControls();

    void chooseScope (InstallScope chosen);
    /** Under the VST3 folder: why it is not valid, or what only for me means for hosts. */
    void showScopeHint();
    void validateMaxPath();
    void validateDataPath();
    /** onChosen hears whether a folder was chosen (false when the chooser was cancelled). */
    void chooseDirectory (const juce::String& title, juce::TextEditor& editor, const juce::String& currentPath,
                          const juce::String& defaultPath, std::function<void (bool chosen)> onChosen);

    bool askingToOverwrite = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabOptions)
};
