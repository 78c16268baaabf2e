/*
 * Builds the options page from top to bottom by cutting rows off one fixed rectangle below the
 * wrapped introduction. The rows hold the install scope, the plug-in folder, the device tick box
 * with its folder and chooser button, and the data location with its folder. Each control writes
 * its value into the shared Data and re-runs the matching check (chooseScope, validateMaxPath or
 * validateDataPath). That check records its result in Data, updates the hint under the row and
 * calls notifyValidityChanged, and isValid combines the flags. The folder chooser and the
 * overwrite question both answer through asynchronous callbacks that check whether the page still
 * exists.
 */
#include "ui/UITabOptions.h"

#include "core/TextValue.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallHelper.h"
#include "install/lifecycle/InstallPlan.h"

namespace
{
// An empty path counts as missing without asking the file system.
bool existsAt (const juce::String& path) { return path.isNotEmpty() && TextValue::toFile (path).exists(); }
} // namespace

UITabOptions::UITabOptions (const juce::String& name, Theme& themeToUse, Data& dataToUse, const juce::String& pageTitle)
    : UITab (name, themeToUse, dataToUse, pageTitle)
    , maxPathChooser ("uiMaxPathChooser", themeToUse, "THEME_FONT_DEFAULT")
{
    juce::AttributedString intro;
    intro.append (introText, theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font,
                  theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
    intro.setJustification (juce::Justification::topLeft);
    intro.setWordWrap (juce::AttributedString::byWord);
    // Lays the introduction out once for the 576-pixel width; its height decides where the rows
    // start.
    introLayout.createLayout (intro, 576.0f);

    auto area = juce::Rectangle<int> (12, 50, 576, 298);
    // The rows start 20 pixels below the introduction, but never below the bottom of the 298-pixel
    // area.
    area.removeFromTop (juce::jmin ((int) (introLayout.getHeight() + 20.0f), 298));

    {
        auto row = area.removeFromTop (22);
        // On the caption's row, as the device's choice is on its own.
        // Three pixels clear above and below, like the device's choice: the VST3 folder's focus ring passes there.
        scope.setBounds (row.removeFromRight (130).withSizeKeepingCentre (130, 16));
        scope.addItem ("For all users", 1);
        scope.addItem ("Only for me", 2);
        // Without an administrator's rights, all users can be chosen only where the installer can ask for them.
        scope.setItemEnabled (1, data.elevated || data.canAskForRights);
        // Data's scope picks the initial item without firing onChange, so construction does not
        // reset the plug-in folder.
        scope.setSelectedId (data.scope == InstallScope::allUsers ? 1 : 2, juce::dontSendNotification);
        // Picking an item replaces the plug-in folder with the one for that scope.
        scope.onChange = [this]
        { chooseScope (scope.getSelectedId() == 1 ? InstallScope::allUsers : InstallScope::currentUser); };
        addAndMakeVisible (scope);
        setupCaptionLabel (captionPlugin, row,
                           "VST3 Folder (leave as is to make sure Korvid can find/load its editor):");
    }
    {
        auto row = area.removeFromTop (22);
        setupTextEditor (pluginPath, row.removeFromLeft (520), data.pluginPath);
        // These 5, 24 and 10 pixels match the chooser button and its gaps on the device row, so
        // the two write-access labels line up.
        row.removeFromLeft (5);
        row.removeFromLeft (24);
        row.removeFromLeft (10);
        setupWriteAccessLabel (writeAccessPluginPath, row.removeFromLeft (84));
    }
    setupInfoLabel (pluginInfo, area.removeFromTop (18));
    area.removeFromTop (8);

    {
        auto row = area.removeFromTop (22);
        installMax.setComponentID ("uiInstallMax");
        // Like the wizard's buttons: a click leaves the keyboard focus where it was.
        installMax.setMouseClickGrabsKeyboardFocus (false);
        // Lower than its row: the focus ring around it stays clear of the Max folder's field just below.
        installMax.setBounds (row.removeFromRight (250).withSizeKeepingCentre (250, 16));
        installMax.setColour (juce::ToggleButton::textColourId, theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
        installMax.setColour (juce::ToggleButton::tickColourId, theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
        installMax.setColour (juce::ToggleButton::tickDisabledColourId,
                              theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"));
        installMax.setToggleState (data.installMaxDevice, juce::dontSendNotification);
        // Ticking or unticking stores the choice and re-checks the device folder, whose hint
        // depends on it.
        installMax.onClick = [this]
        {
            data.installMaxDevice = installMax.getToggleState();
            validateMaxPath();
        };
        addAndMakeVisible (installMax);
        setupCaptionLabel (captionMax, row, "Path to Max for Live Midi Effects:");
    }
    {
        auto row = area.removeFromTop (22);
        setupTextEditor (maxPath, row.removeFromLeft (520), data.maxPath);
        row.removeFromLeft (5);
        maxPathChooser.setBounds (row.removeFromLeft (24));
        row.removeFromLeft (10);
        setupWriteAccessLabel (writeAccessMaxPath, row.removeFromLeft (84));
    }
    maxPathChooser.setWizardStyle();
    // Tab reaches it and Space or Return open the chooser; a click leaves the focus where it was, so that Return
    // still means the wizard's forward button after it.
    maxPathChooser.setWantsKeyboardFocus (true);
    maxPathChooser.setMouseClickGrabsKeyboardFocus (false);
    maxPathChooser.caption = "...";
    maxPathChooser.repaint();
    addAndMakeVisible (maxPathChooser);
    // The chooser starts in the current folder when it exists, else in the helper's default device
    // folder.
    maxPathChooser.onClick = [this]
    {
        chooseDirectory ("Max Midi Effect Folder", maxPath, maxPath.getText(),
                         InstallHelper::getMax4LivePath().getFullPathName(),
                         [this] (bool chosen)
                         {
                             // Choosing a folder is choosing the device.
                             if (chosen)
                             {
                                 // Set without notification, so installMax's onClick does not run;
                                 // Data is updated by hand instead.
                                 installMax.setToggleState (true, juce::dontSendNotification);
                                 data.installMaxDevice = true;
                             }

                             // Also runs after a cancel, so the hint and validity are refreshed
                             // either way.
                             validateMaxPath();
                         });
    };
    setupInfoLabel (maxInfo, area.removeFromTop (18));
    area.removeFromTop (8);

    setupCaptionLabel (captionData, area.removeFromTop (22), "Data Location:");
    {
        auto row = area.removeFromTop (22);
        addAndMakeVisible (dataLocation);
        dataLocation.setBounds (row.removeFromLeft (80));
        row.removeFromLeft (10);
        setupTextEditor (dataPath, row.removeFromLeft (460), data.dataPath);
        row.removeFromLeft (10);
        setupWriteAccessLabel (writeAccessDataPath, row.removeFromLeft (84));
    }
    dataLocation.addItem ("Common", (int) DataLocation::common);
    dataLocation.addItem ("User", (int) DataLocation::user);
    // The change notification is asynchronous and arrives from the message loop after onChange
    // below is set. validateDataPath is also called directly at the end of the constructor.
    dataLocation.setSelectedId ((int) data.dataLocation, juce::sendNotificationAsync);
    dataLocation.onChange = [this] { validateDataPath(); };
    // Shown for information only; the data location cannot be switched on this page.
    dataLocation.setEnabled (false);

    nameControls();

    // The plug-in folder is valid only when it is set and its full path contains the plug-in
    // format's name, in any case.
    data.pluginPath = pluginPath.getText();
    data.pluginPathValid = data.pluginPath.isNotEmpty()
                           && TextValue::toFile (data.pluginPath).getFullPathName().containsIgnoreCase ("vst3");
    // The plug-in row's write-access label stays empty and hidden.
    writeAccessPluginPath.setText ({}, juce::dontSendNotification);
    writeAccessPluginPath.setVisible (false);
    pluginInfo.setText (data.pluginPathValid ? juce::String() : juce::String ("No valid VST3 path!"),
                        juce::dontSendNotification);
    pluginInfo.setVisible (! data.pluginPathValid);
    notifyValidityChanged();

    // Replaces the hint just set with the scope-aware one.
    showScopeHint();

    // Both checks run once, so the hints and Data match the controls before the page is first
    // shown.
    validateMaxPath();
    validateDataPath();
}

// Drops any pending chooser before the page's members are destroyed.
UITabOptions::~UITabOptions() { chooser = nullptr; }

// The device folder matters only when the device is to be installed. Example: an invalid device
// folder with the box unticked still lets the wizard go on.
bool UITabOptions::isValid() { return data.pluginPathValid && (! data.installMaxDevice || data.maxPathValid); }

void UITabOptions::paint (juce::Graphics& g)
{
    UITab::paint (g);
    // Drawn into the same height the constructor reserved, capped at 298 pixels.
    introLayout.draw (
        g, juce::Rectangle<float> (12.0f, 50.0f, 576.0f, (float) juce::jmin ((int) introLayout.getHeight(), 298)));
}

void UITabOptions::setupCaptionLabel (juce::Label& label, const juce::Rectangle<int>& bounds, const juce::String& text)
{
    label.setBounds (bounds);
    label.setColour (juce::Label::textColourId, theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
    label.setFont (theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
}

void UITabOptions::nameControls()
{
    // What assistive technology says for each control, in reading order; the captions above the rows are not
    // enough, since a screen reader announces the control the focus lands on, not the label over it.
    struct Name
    {
        juce::Component& control;
        const char* title;
        const char* description;
    };

    const Name names[]{
        { scope, "Install for", "For all users, into the shared VST3 folder, or only for you, into your own" },
        { pluginPath, "VST3 folder", "Read-only: the folder the VST3 plug-in is installed into" },
        { installMax, "Install the Max for Live device",
          "Unticked, only the VST3 plug-in and the manual are installed, and an earlier device is removed" },
        { maxPath, "Max for Live folder",
          "Read-only: the folder the Max for Live device is installed into; choose another with the button beside "
          "it" },
        { maxPathChooser, "Choose the Max for Live folder", "Opens a folder chooser" },
        { dataLocation, "Data location", "Whether the product keeps its data for this user or for everyone" },
        { dataPath, "Data folder", "Read-only: the product's data folder, which holds its settings and the manual" },
    };

    // Each entry sets its control's accessibility title and description.
    for (const auto& name : names)
    {
        name.control.setTitle (name.title);
        name.control.setDescription (name.description);
    }
}

void UITabOptions::setupTextEditor (ReadOnlyText& editor, const juce::Rectangle<int>& bounds, const juce::String& text)
{
    // The folders are only chosen through the chooser; the editor shows them to read, select and copy.
    editor.setColour (juce::TextEditor::backgroundColourId, theme.getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    editor.setColour (juce::TextEditor::outlineColourId, theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    editor.setColour (juce::TextEditor::textColourId, theme.getColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    editor.setFont (theme.fonts["THEME_FONT_DEFAULT"].font);
    editor.setBounds (bounds);
    // Filled from Data; afterwards only the chooser and chooseScope change it.
    editor.setText (text, true);
    addAndMakeVisible (editor);
}

void UITabOptions::setupWriteAccessLabel (juce::Label& label, const juce::Rectangle<int>& bounds)
{
    label.setBounds (bounds);
    label.setFont (theme.fonts["THEME_FONT_DEFAULT"].font);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setText ({}, juce::dontSendNotification);
    addAndMakeVisible (label);
}

// Info labels sit bottom-left in the 18-pixel strip under a row, in the error colour unless a
// check recolours them.
void UITabOptions::setupInfoLabel (juce::Label& label, const juce::Rectangle<int>& bounds)
{
    label.setBounds (bounds);
    label.setColour (juce::Label::textColourId, theme.getColour ("THEME_FONTCOLOR_NOWRITEACCESS"));
    label.setFont (theme.fonts["THEME_FONT_DEFAULT"].font);
    label.setJustificationType (juce::Justification::bottomLeft);
    label.setText ({}, juce::dontSendNotification);
    addAndMakeVisible (label);
}

void UITabOptions::chooseScope (InstallScope chosen)
{
    data.scope = chosen;
    // The plug-in folder follows the scope as Discovery reports it, replacing any earlier value,
    // and is re-checked at once.
    pluginPath.setText (Discovery::getPluginFolder (chosen).getFullPathName(), true);
    data.pluginPath = pluginPath.getText();
    // The same name test as in the constructor.
    data.pluginPathValid = TextValue::toFile (data.pluginPath).getFullPathName().containsIgnoreCase ("vst3");
    showScopeHint();
    notifyValidityChanged();
}

void UITabOptions::showScopeHint()
{
    // Not a fault: said in the page's own colour, as the device's hint is.
    pluginInfo.setColour (juce::Label::textColourId,
                          theme.getColour (data.pluginPathValid ? "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"
                                                                : "THEME_FONTCOLOR_NOWRITEACCESS"));
    // Three cases: an invalid folder shows an error in the error colour; a valid per-user folder
    // shows onlyForMeHint in the page colour; a valid shared folder leaves the text empty, which
    // hides the label.
    pluginInfo.setText (! data.pluginPathValid                    ? juce::String ("No valid VST3 path!")
                        : data.scope == InstallScope::currentUser ? juce::String (onlyForMeHint)
                                                                  : juce::String(),
                        juce::dontSendNotification);
    pluginInfo.setVisible (pluginInfo.getText().isNotEmpty());
}

void UITabOptions::validateMaxPath()
{
    data.maxPath = maxPath.getText();
    // Valid means only that the folder exists; write access is not tested, and the write-access
    // label is just cleared.
    data.maxPathValid = existsAt (data.maxPath);

    writeAccessMaxPath.setText ({}, juce::dontSendNotification);
    writeAccessMaxPath.setVisible (false);

    // The hint has three states: hidden for an existing folder, an error when the device is
    // wanted, and notFoundHint otherwise.
    if (data.maxPathValid)
    {
        maxInfo.setVisible (false);
    }
    else if (data.installMaxDevice)
    {
        maxInfo.setColour (juce::Label::textColourId, theme.getColour ("THEME_FONTCOLOR_NOWRITEACCESS"));
        maxInfo.setText ("Invalid Max for Live Midi Effect path!", juce::dontSendNotification);
        maxInfo.setVisible (true);
    }
    else
    {
        // Not a fault: most hosts need no device. Said in the page's own colour.
        maxInfo.setColour (juce::Label::textColourId, theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
        maxInfo.setText (notFoundHint, juce::dontSendNotification);
        maxInfo.setVisible (true);
    }

    // Listeners hear of every re-check, since isValid depends on both maxPathValid and
    // installMaxDevice.
    notifyValidityChanged();
}

void UITabOptions::validateDataPath()
{
    data.dataPath = dataPath.getText();
    // The version to compare against is the one found at the selected data location.
    data.currentVersion = dataLocation.getSelectedId() == (int) DataLocation::common ? data.commonLocationVersion
                                                                                     : data.userLocationVersion;

    if (InstallPlan::isNewer (data.currentVersion, data.newVersion))
    {
        // Asks at most once at a time: an accepted overwrite, or a box already open, skips the
        // question.
        if (! data.overwriteAccepted && ! askingToOverwrite)
        {
            const auto message = "The Version you want to install is older than the existing one.\n\nCurrent Version:\t"
                                 + data.currentVersion.toStringEx() + "\nNew Version:\t" + data.newVersion.toStringEx()
                                 + "\n\nDo you want to overwrite the existing version, anyway?";

            // The box is modal but answered through a callback: a nested modal loop here, inside the
            // location box's notification, loses the quit request that No makes (JUCE's Linux run loop).
            askingToOverwrite = true;
            // Held through a safe pointer so the callback can tell whether the page still exists.
            juce::Component::SafePointer<UITabOptions> page (this);
            juce::NativeMessageBox::showYesNoBox (juce::MessageBoxIconType::QuestionIcon, "Overwrite Newer Version?",
                                                  message, nullptr,
                                                  juce::ModalCallbackFunction::create (
                                                      [page] (int result)
                                                      {
                                                          // The page may be gone by the time the box is
                                                          // answered; in that case its state is left alone.
                                                          if (page != nullptr)
                                                          {
                                                              page->askingToOverwrite = false;
                                                              page->data.overwriteAccepted = result == 1;
                                                          }

                                                          // Any answer but Yes asks the application to quit,
                                                          // whether or not the page still exists.
                                                          if (result != 1)
                                                              if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                                  app->systemRequestedQuit();
                                                      }));
        }
    }
    else
    {
        // isNewer does not hold here, so there is nothing to accept.
        data.overwriteAccepted = true;
    }
}

void UITabOptions::chooseDirectory (const juce::String& chooserTitle, juce::TextEditor& editor,
                                    const juce::String& currentPath, const juce::String& defaultPath,
                                    std::function<void (bool chosen)> onChosen)
{
    // Example: when the current path is empty or missing, the chooser starts in defaultPath.
    const auto start = existsAt (currentPath) ? currentPath : defaultPath;
    TextValue::toFile (start).setAsCurrentWorkingDirectory();

    // Kept in a member so it outlives this call until the asynchronous result arrives; a new
    // launch replaces the previous chooser.
    chooser = std::make_unique<juce::FileChooser> (chooserTitle, juce::File::getCurrentWorkingDirectory(), "*", true,
                                                   false, nullptr);

    juce::Component::SafePointer<juce::TextEditor> safeEditor (&editor);
    launchChooser (*chooser,
                   [safeEditor, onChosen] (const juce::URL& result)
                   {
                       // A non-local result is kept as its URL text, which existsAt then treats as
                       // a path.
                       const auto path =
                           result.isLocalFile() ? result.getLocalFile().getFullPathName() : result.toString (false);

                       // A cancel yields an empty result, so chosen is false and the editor keeps
                       // its text; onChosen still runs.
                       const bool chosen = safeEditor != nullptr && existsAt (path);

                       if (chosen)
                           safeEditor->setText (path, true);

                       if (onChosen)
                           onChosen (chosen);
                   });
}

void UITabOptions::launchChooser (juce::FileChooser& fileChooser, std::function<void (const juce::URL&)> done)
{
    // Directories only, in open mode; the callback passes on just the first result URL.
    fileChooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                             [done] (const juce::FileChooser& fc) { done (fc.getURLResult()); });
}
