#include "ui/MainComponent.h"

#include "BinaryData.h"
#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/Health.h"
#include "core/Installation.h"
#include "data/DatabaseStep.h"
#include "install/InstalledRelease.h"
#include "install/Installer.h"
#include "ui/InstallHelper.h"
#include "ui/UITabEULA.h"
#include "ui/UITabFinish.h"
#include "ui/UITabOptions.h"

namespace
{
std::unique_ptr<juce::Drawable> makeDrawable (const char* svg, juce::Rectangle<float> area)
{
    std::unique_ptr<juce::Drawable> drawable;

    if (auto xml = juce::parseXML (juce::String::fromUTF8 (svg)))
        drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable != nullptr)
        drawable->setTransformToFit (area, juce::RectanglePlacement::stretchToFit);

    return drawable;
}

/** The engine the product uses. */
InstallOutcome runInstaller (const InstallRequest& request, const InstallProgress& progress)
{
    return Installer (request).install (progress);
}

juce::String megabytes (uint64_t bytes) { return juce::String ((double) bytes / 1.0e6, 1) + " MB"; }

void requestQuit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

MainComponent::MainComponent()
    : engine (runInstaller)
{
    theme = std::make_unique<Theme> ("Default");
    lookAndFeel = std::make_unique<LookAndFeelBase> (*theme);
    juce::LookAndFeel::getDefaultLookAndFeel().setUsingNativeAlertWindows (true);
    setLookAndFeel (lookAndFeel.get());
    setSize (600, 480);

    AppVar::companyName = "Tollbergworks";
    AppVar::productName = "Korvid";

    data.newVersion = Version ("1.3.29");
    data.dataLocation = 2;
    data.dataPath = AppPath::getUserDataDirectory().getFullPathName();

    const auto pluginFolder = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                                  .getChildFile ("Audio")
                                  .getChildFile ("Plug-Ins")
                                  .getChildFile ("VST3");
    // Without write access this fails quietly; the options page then shows whether the folder is usable.
    if (! pluginFolder.exists())
        pluginFolder.createDirectory();
    data.pluginPath = pluginFolder.getFullPathName();
    data.pluginPathValid = data.pluginPath.containsIgnoreCase ("vst3");

    const auto maxFolder = InstallHelper::getMax4LivePath()
                               .getChildFile ("Presets")
                               .getChildFile ("MIDI Effects")
                               .getChildFile ("Max MIDI Effect");
    data.maxPath = maxFolder.getFullPathName();
    data.maxPathValid = maxFolder.exists();

    AppPath::rootPath = AppPath::getUserDataDirectory();
    AppPath::rootPathExists = AppPath::rootPath.exists();
    if (AppPath::rootPathExists)
    {
        AppPath::setApplicationsPaths ("korvid.db");
        data.userLocationVersion = Version();
    }

    // The release already in the VST3 folder this install will use; the header shows it from the first
    // paint, and the options page asks before a newer one is overwritten.
    const auto installed = InstalledRelease::read (pluginFolder);
    (data.dataLocation == 1 ? data.commonLocationVersion : data.userLocationVersion) = installed;

    readEarlierInstallation();

    backColorHeader = juce::Colour::fromString (theme->getColorString ("THEME_BACKCOLOR_ALTERNATIVE"));
    dividerColor = juce::Colour::fromString (theme->getColorString ("THEME_DIVIDERCOLOR"));
    fontColorLight = juce::Colour::fromString (theme->getColorString ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"));
    fontColorDark = juce::Colour::fromString (theme->getColorString ("THEME_FONTCOLOR_MAIN_DARK_ENABLED"));

    headerIcon = makeDrawable (BinaryData::icon_svg, { 10.0f, 10.0f, 22.0f, 22.0f });
    leftLogo = makeDrawable (BinaryData::logoSmall_svg, { 40.0f, 11.0f, 97.0f, 20.0f });
    rightLogo = makeDrawable (BinaryData::logoWide_svg, { (float) getWidth() - 145.0f, 10.0f, 133.0f, 27.0f });

    linkButton = std::make_unique<juce::HyperlinkButton> (webAddress, juce::URL (webAddress));
    linkButton->setName ("uiLinkButton");
    addAndMakeVisible (*linkButton);
    linkButton->setBounds (8, 452, 150, 20);
    linkButton->setFont (theme->fonts["THEME_FONT_DEFAULT_CAPTION"].font, true, juce::Justification::centred);
    linkButton->setColour (juce::HyperlinkButton::textColourId,
                           juce::Colour::fromString (theme->getColorString ("THEME_FONTCOLOR_LINK")));

    const int w = getWidth();
    cancelButton = std::make_unique<UIButton> ("uiCancel", *theme, "THEME_FONT_BUTTON");
    setupButton (cancelButton.get(), "Cancel", { w - 88, 452, 80, 20 });
    nextButton = std::make_unique<UIButton> ("uiNext", *theme, "THEME_FONT_BUTTON");
    setupButton (nextButton.get(), "Next", { w - 192, 452, 80, 20 });
    backButton = std::make_unique<UIButton> ("uiBack", *theme, "THEME_FONT_BUTTON");
    setupButton (backButton.get(), "Back", { w - 280, 452, 80, 20 });
    backButton->setEnabled (false);

    tabContainer = std::make_unique<UITabContainer> ("uiTabContainer", *theme, data);
    addAndMakeVisible (*tabContainer);
    tabContainer->setBounds (0, 84, 600, 360);
    tabContainer->addTab (new UITabEULA (*theme, data), false, false);
    tabContainer->addTab (new UITabOptions ("UITabOptions", *theme, data, "Installationoptions"), true, false);
    tabContainer->addTab (new UITabFinish (*theme, data), false, true);

    if (! tabContainer->tabs.isEmpty())
        tabContainer->showTab (0);

    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setName ("uiProgress");
    progressBar->setColour (juce::ProgressBar::backgroundColourId,
                            juce::Colour::fromString (theme->getColorString ("THEME_CONTROL_BACKGROUND_ENABLED")));
    progressBar->setColour (juce::ProgressBar::foregroundColourId,
                            juce::Colour::fromString (theme->getColorString ("THEME_FONTCOLOR_TABTITLE")));
    addChildComponent (*progressBar);
    progressBar->setBounds (12, 414, 550, 18);

    // While installing, the whole window shows the wait cursor and takes no clicks; the message
    // loop keeps running, so a plain wait cursor would give way at the first mouse move.
    busyOverlay.setName ("uiBusy");
    busyOverlay.setMouseCursor (juce::MouseCursor::WaitCursor);
    busyOverlay.setInterceptsMouseClicks (true, true);
    addChildComponent (busyOverlay);
    busyOverlay.setBounds (getLocalBounds());

    tabContainer->onTabChanged = [this] { setButtons(); };
    setButtons();

    // Armed only now, so that the question comes with the location box's deferred check, over the
    // window, rather than from inside the constructor before anything is on screen.
    if (installed.isSet())
        data.overwriteAccepted = false;

    // Return and Escape reach this component whatever the mouse clicked last.
    setWantsKeyboardFocus (true);
}

MainComponent::~MainComponent()
{
    // The installing thread writes into members; it must be gone before they are.
    if (worker.joinable())
    {
        worker.join();
        Installation::isActive = false;
    }

    cancelPendingUpdate();
    stopTimer();

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    tabContainer->onTabChanged = nullptr;

    for (auto* button : { backButton.get(), nextButton.get(), cancelButton.get() })
        button->removeListener (this);

    // Every child must let go of the look-and-feel before it is deleted.
    setLookAndFeel (nullptr);
    lookAndFeel = nullptr;
}

void MainComponent::readEarlierInstallation()
{
    const auto stored = DatabaseStep::readEarlierMaxPath();

    if (stored.isNotEmpty())
        data.maxPath = stored;
}

void MainComponent::setupButton (UIButton* button, const juce::String& caption, const juce::Rectangle<int>& bounds)
{
    if (button == nullptr)
        return;

    addAndMakeVisible (button);
    button->setBounds (bounds);
    button->setWizardStyle();
    button->caption = caption;
    button->repaint();
    button->addListener (this);
    // A focused button would take Return for itself; the keys belong to the wizard as a whole.
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int footerHeight = juce::jmin (h, 36);

    g.setColour (backColorHeader);
    g.fillRect (0, 0, w, juce::jmin (h, 84));
    g.fillRect (0, h - footerHeight, w, footerHeight);

    if (w > 0)
    {
        g.setColour (dividerColor);
        g.fillRect (0, h - footerHeight + 1, w, 1);
        g.fillRect (0, 83, w, 1);
    }

    for (auto* drawable : { headerIcon.get(), leftLogo.get(), rightLogo.get() })
        if (drawable != nullptr)
            drawable->draw (g, 1.0f);

    auto& headerFont = theme->fonts["THEME_FONT_HEADER"].font;
    auto& headerBoldFont = theme->fonts["THEME_FONT_HEADER_BOLD"].font;

    g.setColour (fontColorLight);
    g.setFont (headerFont);
    g.drawText ("Current Version:", 10, 38, 95, 20, juce::Justification::centredRight, false);
    g.setFont (headerBoldFont);
    g.drawText (data.currentVersion.isSet() ? data.currentVersion.toStringEx() : juce::String ("N/A"), 110, 38, 100, 20,
                juce::Justification::centredLeft, false);

    g.setFont (headerFont);
    g.drawText ("New Version:", 10, 58, 95, 20, juce::Justification::centredRight, false);
    g.setFont (headerBoldFont);
    g.drawText (data.newVersion.toStringEx(), 110, 58, 100, 20, juce::Justification::centredLeft, false);

    static const auto badgeColour =
        juce::Colour::fromString (theme->getColorString ("THEME_COMBOBOX_BACKCOLOR_ENABLED"));
    static const auto badgeFont = headerBoldFont.withHeight (18.0f);
    const auto badge = juce::Rectangle<int> (255, 14, juce::jmax (w - 510, 0), juce::jmax (juce::jmin (h, 50) - 28, 0));
    g.setColour (badgeColour);
    g.fillRoundedRectangle (badge.toFloat(), 2.0f);
    g.setColour (fontColorDark);
    g.setFont (badgeFont);
    g.drawText ("Installer", badge, juce::Justification::centred, false);

    g.setColour (fontColorLight);
    g.setFont (headerBoldFont.withHeight (16.5f).withStyle (juce::Font::bold | juce::Font::italic));
    // The domain is squeezed rather than cut when it is wider than its place under the logo.
    g.drawFittedText (juce::URL (webAddress).getDomain(), { w - 145, 42, 140, 16 }, juce::Justification::centredLeft, 1,
                      0.5f);
}

void MainComponent::resized() {}

void MainComponent::parentHierarchyChanged()
{
    // Until something is clicked no component has the keyboard focus, and the window gets the keys.
    auto* window = getTopLevelComponent();

    if (window == this)
        window = nullptr;

    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    keyWindow = window;

    if (keyWindow != nullptr)
        keyWindow->addKeyListener (&windowKeys);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // The forward button: Next or Install, or Finish once the product is installed.
        auto* forward = nextButton->isVisible() ? nextButton.get() : cancelButton.get();

        if (forward->isEnabled() && (forward != cancelButton.get() || data.installed))
            forward->triggerClick();

        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (cancelButton->isEnabled())
            cancelButton->triggerClick();

        return true;
    }

    return false;
}

//==============================================================================
void MainComponent::setButtons()
{
    const int index = tabContainer->currentIndex;
    auto* page = tabContainer->tabs[index];
    const bool isFinal = page != nullptr && page->isFinalStep;
    const bool installed = data.installed;

    const bool navigationVisible = index <= 0 || ! isFinal || ! installed;
    backButton->setVisible (navigationVisible);
    backButton->setEnabled (index >= 1 && (! isFinal || ! installed));
    nextButton->setVisible (navigationVisible);
    nextButton->setEnabled (page != nullptr && page->isValid() && ! isFinal);

    const juce::String nextCaption = page != nullptr && page->isInstallStep ? "Install" : "Next";
    if (nextButton->caption != nextCaption)
    {
        nextButton->caption = nextCaption;
        nextButton->repaint();
    }

    const juce::String cancelCaption = isFinal && installed ? "Finish" : "Cancel";
    if (cancelButton->caption != cancelCaption)
    {
        cancelButton->caption = cancelCaption;
        cancelButton->repaint();
    }

    cancelButton->setEnabled (! installing);

    if (installing)
    {
        backButton->setEnabled (false);
        nextButton->setEnabled (false);
    }
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == backButton.get())
    {
        tabContainer->showTab (tabContainer->currentIndex - 1);
    }
    else if (button == nextButton.get())
    {
        auto* page = tabContainer->tabs[tabContainer->currentIndex];

        if (page != nullptr && page->isValid() && page->isInstallStep)
        {
            const bool allValid = std::all_of (tabContainer->tabs.begin(), tabContainer->tabs.end(),
                                               [] (UITab* tab) { return tab->isValid(); });

            if (allValid)
            {
                // The page moves on once the outcome is in (finishInstall).
                install();
                return;
            }
        }

        if (page != nullptr && tabContainer->currentIndex < tabContainer->tabs.size() - 1 && page->isValid())
            tabContainer->showTab (tabContainer->currentIndex + 1);
    }
    else if (button == cancelButton.get())
    {
        if (Installation::isActive)
            return;

        if (data.installed)
            requestQuit();
        else
            askToQuit();
    }
}

void MainComponent::askToQuit()
{
    juce::NativeMessageBox::showYesNoBox (juce::MessageBoxIconType::QuestionIcon, "KORVID Installer",
                                          "Exit setup without installation?", this,
                                          juce::ModalCallbackFunction::create (
                                              [] (int result)
                                              {
                                                  if (result == 1)
                                                      requestQuit();
                                              }));
}

void MainComponent::installDatabase() { DatabaseStep::afterInstall (data.pluginPath, data.maxPath); }

//==============================================================================
void MainComponent::install()
{
    if (installing)
        return;

    // The thread gets its own copy: the record stays the window's, on the message thread.
    InstallRequest request;
    request.dataLocation = data.dataLocation;
    request.dataPath = data.dataPath;
    request.pluginPath = data.pluginPath;
    request.maxPath = data.maxPath;

    installing = true;
    Installation::isActive = true;
    outcome = {};
    bytesWritten = 0;
    bytesTotal = 0;
    progress = 0.0;
    setButtons();
    busyOverlay.setVisible (true);
    busyOverlay.toFront (false);
    juce::MouseCursor::showWaitCursor();
    installStartedAt = juce::Time::getMillisecondCounter();
    startTimer (progressIntervalMs);

    worker = std::thread (
        [this, request, run = engine]
        {
            InstallOutcome result;

            try
            {
                if (run)
                    result = run (request,
                                  [this] (uint64_t written, uint64_t total)
                                  {
                                      bytesTotal.store (total, std::memory_order_relaxed);
                                      bytesWritten.store (written, std::memory_order_relaxed);
                                  });
            }
            catch (const std::exception& e)
            {
                result = { false, juce::String::fromUTF8 (e.what()) };
            }

            // Read by the message thread only after joining this thread.
            outcome = std::move (result);
            triggerAsyncUpdate();
        });
}

void MainComponent::timerCallback()
{
    if (! installing)
        return stopTimer();

    const auto total = bytesTotal.load (std::memory_order_relaxed);
    const auto written = juce::jmin (bytesWritten.load (std::memory_order_relaxed), total);
    progress = total > 0 ? (double) written / (double) total : 0.0;
    progressBar->setTextToDisplay (megabytes (written) + " of " + megabytes (total));

    if (! progressBar->isVisible()
        && juce::Time::getMillisecondCounter() - installStartedAt >= (juce::uint32) progressDelayMs)
        progressBar->setVisible (true);
}

void MainComponent::handleAsyncUpdate() { finishInstall(); }

void MainComponent::finishInstall()
{
    if (! installing)
        return;

    worker.join();
    stopTimer();
    progressBar->setVisible (false);
    busyOverlay.setVisible (false);
    juce::MouseCursor::hideWaitCursor();

    data.installed = outcome.success;

    if (! outcome.success)
        data.errorMessage = outcome.message;

    // Quitting stays refused until the database step is done too.
    if (data.installed)
        installDatabase();

    installing = false;
    Installation::isActive = false;
    setButtons();

    auto* page = tabContainer->tabs[tabContainer->currentIndex];

    if (page != nullptr && tabContainer->currentIndex < tabContainer->tabs.size() - 1 && page->isValid())
        tabContainer->showTab (tabContainer->currentIndex + 1);
}
