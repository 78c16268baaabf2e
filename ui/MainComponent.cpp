#include "ui/MainComponent.h"

#include "core/AppVar.h"
#include "core/Installation.h"
#include "install/lifecycle/InstallPlan.h"
#include "platform/Elevation.h"
#include "ui/UITabEULA.h"
#include "ui/UITabFinish.h"
#include "ui/UITabOptions.h"

namespace
{
juce::String megabytes (uint64_t bytes) { return juce::String ((double) bytes / 1.0e6, 1) + " MB"; }

void requestQuit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

MainComponent::MainComponent (const Discovery::Result& discovered)
    : found (discovered)
{
    theme = std::make_unique<Theme> ("Default");
    lookAndFeel = std::make_unique<LookAndFeelBase> (*theme);
    juce::LookAndFeel::getDefaultLookAndFeel().setUsingNativeAlertWindows (true);
    setLookAndFeel (lookAndFeel.get());
    setSize (windowWidth, windowHeight);

    takeOver();

    backColorHeader = theme->getColour ("THEME_BACKCOLOR_ALTERNATIVE");
    dividerColor = theme->getColour ("THEME_DIVIDERCOLOR");

    header = std::make_unique<HeaderComponent> (*theme, data, webAddress);
    addAndMakeVisible (*header);

    linkButton = std::make_unique<juce::HyperlinkButton> (webAddress, juce::URL (webAddress));
    linkButton->setName ("uiLinkButton");
    addAndMakeVisible (*linkButton);
    linkButton->setFont (theme->fonts["THEME_FONT_DEFAULT_CAPTION"].font, true, juce::Justification::centred);
    linkButton->setColour (juce::HyperlinkButton::textColourId, theme->getColour ("THEME_FONTCOLOR_LINK"));
    linkButton->setTitle (juce::String (AppVar::builtCompanyName) + " web site");
    linkButton->setDescription (juce::String ("Opens ") + webAddress + " in the web browser");
    linkButton->setMouseClickGrabsKeyboardFocus (false);

    cancelButton = std::make_unique<UIButton> ("uiCancel", *theme, "THEME_FONT_BUTTON");
    setupButton (cancelButton.get(), "Cancel");
    cancelButton->setDescription ("Leaves the installer; before an installation it asks first");
    nextButton = std::make_unique<UIButton> ("uiNext", *theme, "THEME_FONT_BUTTON");
    setupButton (nextButton.get(), "Next");
    backButton = std::make_unique<UIButton> ("uiBack", *theme, "THEME_FONT_BUTTON");
    setupButton (backButton.get(), "Back");
    backButton->setEnabled (false);

    tabContainer = std::make_unique<UITabContainer> ("uiTabContainer", *theme, data);
    addAndMakeVisible (*tabContainer);
    // The container gives each page its own size as the page is added.
    tabContainer->setBounds (0, HeaderComponent::height, windowWidth, pageHeight);
    tabContainer->addTab (new UITabEULA (*theme, data), false, false);
    tabContainer->addTab (new UITabOptions ("UITabOptions", *theme, data, "Installationoptions"), true, false);
    tabContainer->addTab (new UITabFinish (*theme, data), false, true);

    if (! tabContainer->tabs.isEmpty())
        tabContainer->showTab (0);

    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setName ("uiProgress");
    progressBar->setColour (juce::ProgressBar::backgroundColourId,
                            theme->getColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    progressBar->setColour (juce::ProgressBar::foregroundColourId, theme->getColour ("THEME_FONTCOLOR_TABTITLE"));
    addChildComponent (*progressBar);

    // While installing, the whole window shows the wait cursor and takes no clicks; the message
    // loop keeps running, so a plain wait cursor would give way at the first mouse move.
    busyOverlay.setName ("uiBusy");
    busyOverlay.setInterceptsMouseClicks (true, true);
    addChildComponent (busyOverlay);

    focusRing = std::make_unique<FocusRing> (theme->getColour ("THEME_FOCUSCOLOR"));
    addAndMakeVisible (*focusRing);

    resized();

    tabContainer->onTabChanged = [this] { setButtons(); };
    setButtons();

    // Armed only now, so that the question comes with the location box's deferred check, over the
    // window, rather than from inside the constructor before anything is on screen.
    if (data.userLocationVersion.isSet() || data.commonLocationVersion.isSet())
        data.overwriteAccepted = false;

    WizardFocus::Wizard wizard;
    wizard.page = [this] { return tabContainer->tabs[tabContainer->currentIndex]; };
    wizard.forward = [this] { return forwardButton(); };
    wizard.keys = [this] (const juce::KeyPress& key) { return keyPressed (key); };
    focus = std::make_unique<WizardFocus> (*this, *focusRing, std::move (wizard));
}

MainComponent::~MainComponent()
{
    // The run's thread must be gone before the window's record is; its outcome is no longer shown.
    if (elevatedRun.joinable())
    {
        elevatedRun.join();
        Installation::isActive = false;
    }

    if (installRun.isRunning())
    {
        installRun.finish();
        Installation::isActive = false;
    }

    cancelPendingUpdate();
    stopTimer();
    focus = nullptr;

    tabContainer->onTabChanged = nullptr;

    for (auto* button : { backButton.get(), nextButton.get(), cancelButton.get() })
        button->removeListener (this);

    // Every child must let go of the look-and-feel before it is deleted.
    setLookAndFeel (nullptr);
    lookAndFeel = nullptr;
}

void MainComponent::takeOver()
{
    data.newVersion = found.newVersion;
    data.scope = found.scope;
    data.elevated = Elevation::isElevated();
    data.canAskForRights = Elevation::canAsk();
    data.dataLocation = found.dataLocation;
    data.dataPath = found.dataPath;
    data.pluginPath = found.pluginPath;
    data.pluginPathValid = found.pluginPathValid;
    data.maxPath = found.maxPath;
    data.maxPathValid = found.maxPathValid;
    // Ticked where Live's User Library is found; everybody else can still install the plug-in.
    data.installMaxDevice = found.withMaxDevice;
    // The release where the options page first puts the plug-in: the page asks before a newer one is replaced.
    (data.dataLocation == DataLocation::common ? data.commonLocationVersion : data.userLocationVersion) =
        InstallPlan (found, InstallPlan::Choices()).findInstalled().release;
}

void MainComponent::setupButton (UIButton* button, const juce::String& caption)
{
    if (button == nullptr)
        return;

    addAndMakeVisible (button);
    button->setWizardStyle();
    button->caption = caption;
    button->repaint();
    button->addListener (this);
    // Tab reaches the buttons, and a button it reached takes Return for itself. A click leaves the focus where it
    // was, so that after a click Return still means the page's forward button.
    button->setWantsKeyboardFocus (true);
    button->setMouseClickGrabsKeyboardFocus (false);
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    // The footer band; the header paints its own.
    const int w = getWidth(), h = getHeight();
    const int footer = juce::jmin (h, footerHeight);

    g.setColour (backColorHeader);
    g.fillRect (0, h - footer, w, footer);

    if (w > 0)
    {
        g.setColour (dividerColor);
        g.fillRect (0, h - footer + 1, w, 1);
    }
}

void MainComponent::resized()
{
    if (header != nullptr)
        header->setBounds (0, 0, getWidth(), HeaderComponent::height);

    if (tabContainer == nullptr || progressBar == nullptr)
        return;

    // The layout is fixed at the window's size.
    const int cancelX = windowWidth - footerEdge - buttonWidth;
    const int nextX = cancelX - cancelGap - buttonWidth;
    const int backX = nextX - buttonGap - buttonWidth;

    linkButton->setBounds (footerEdge, footerRowY, linkWidth, footerRowHeight);
    cancelButton->setBounds (cancelX, footerRowY, buttonWidth, footerRowHeight);
    nextButton->setBounds (nextX, footerRowY, buttonWidth, footerRowHeight);
    backButton->setBounds (backX, footerRowY, buttonWidth, footerRowHeight);
    tabContainer->setBounds (0, HeaderComponent::height, windowWidth, pageHeight);
    progressBar->setBounds (progressX, progressY, progressWidth, progressHeight);
    busyOverlay.setBounds (getLocalBounds());

    if (focusRing != nullptr)
        focusRing->setBounds (getLocalBounds());
}

void MainComponent::parentHierarchyChanged()
{
    if (focus != nullptr)
        focus->ownerHierarchyChanged();
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    // Tab and Space are the focus's.
    if (focus->keyPressed (key))
        return true;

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

UIButton* MainComponent::forwardButton() const
{
    return nextButton->isVisible() && nextButton->isEnabled() ? nextButton.get() : cancelButton.get();
}

void MainComponent::showPage (int index)
{
    focus->change ([this, index] { tabContainer->showTab (index); });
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
    // Install asks for an administrator's rights first: Windows' shield says so.
    const bool shield = page != nullptr && page->isInstallStep && data.scope == InstallScope::allUsers
                        && ! data.elevated && data.canAskForRights;
    if (nextButton->caption != nextCaption || nextButton->shield != shield)
    {
        nextButton->caption = nextCaption;
        nextButton->shield = shield;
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
        showPage (tabContainer->currentIndex - 1);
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
            showPage (tabContainer->currentIndex + 1);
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

//==============================================================================
void MainComponent::install()
{
    if (installing)
        return;

    // The user's choices on the options page, over what discovery found. The run gets its own copy of the request:
    // the record stays the window's, on the message thread.
    InstallPlan::Choices choices;
    choices.scope = data.scope;
    choices.vst3Folder = data.pluginPath;
    choices.maxFolder = data.maxPath;
    choices.maxDevice = data.installMaxDevice;
    const auto request = InstallPlan (found, choices).getRequest();

    focus->installStarting();
    installing = true;
    Installation::isActive = true;
    progress = 0.0;
    setButtons();
    // Set only now: making an X cursor costs a round trip and a cursor theme look-up, which the start-up
    // would otherwise wait for.
    busyOverlay.setMouseCursor (juce::MouseCursor::WaitCursor);
    busyOverlay.setVisible (true);
    busyOverlay.toFront (false);
    juce::MouseCursor::showWaitCursor();
    installStartedAt = juce::Time::getMillisecondCounter();
    startTimer (progressIntervalMs);

    stopWatch = std::make_unique<StopSignal::Scope>();

    if (request.scope == InstallScope::allUsers && ! data.elevated)
    {
        elevatedRun = std::thread (
            [this, request]
            {
                elevatedOutcome = ElevatedInstall::run (request);
                triggerAsyncUpdate();
            });
        return;
    }

    installRun.start (request, [this] { triggerAsyncUpdate(); });
}

void MainComponent::timerCallback()
{
    if (! installing)
        return stopTimer();

    if (elevatedRun.joinable())
    {
        // The elevated process tells nothing while it runs.
        progress = -1.0;
        progressBar->setTextToDisplay ("Installing for all users...");
    }
    else if (installRun.getStage() == InstallJob::Stage::files)
    {
        const auto total = installRun.getBytesTotal();
        const auto written = juce::jmin (installRun.getBytesWritten(), total);
        progress = total > 0 ? (double) written / (double) total : 0.0;
        progressBar->setTextToDisplay (megabytes (written) + " of " + megabytes (total));
    }
    else
    {
        // The files are in place; the backup and the database can take seconds when the product holds a lock.
        progress = 1.0;
        progressBar->setTextToDisplay (juce::String (juce::CharPointer_UTF8 (databaseStepText)));
    }

    if (! progressBar->isVisible()
        && juce::Time::getMillisecondCounter() - installStartedAt >= (juce::uint32) progressDelayMs)
        progressBar->setVisible (true);
}

void MainComponent::handleAsyncUpdate() { finishInstall(); }

void MainComponent::backToPage (const juce::String& why)
{
    installing = false;
    Installation::isActive = false;
    setButtons();
    focus->installReturned();
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "KORVID Installer", why, this);
}

void MainComponent::finishInstall()
{
    if (! installing)
        return;

    auto result = InstallJob::Result{};

    if (elevatedRun.joinable())
    {
        elevatedRun.join();
        result = elevatedOutcome.result;

        if (elevatedOutcome.answer == ElevatedInstall::Answer::declined)
        {
            stopWatch.reset();
            stopTimer();
            progressBar->setVisible (false);
            busyOverlay.setVisible (false);
            juce::MouseCursor::hideWaitCursor();
            return backToPage (declinedText);
        }
    }
    else
    {
        result = installRun.finish();
    }

    const auto stopSignal = StopSignal::received();
    stopWatch.reset();
    stopTimer();
    progressBar->setVisible (false);
    busyOverlay.setVisible (false);
    juce::MouseCursor::hideWaitCursor();

    // Asked to stop while it ran: the change was undone or finished, the finish page says which, and the window
    // ends as asked, with the code a shell gives a process that the signal ended.
    if (stopSignal != 0)
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (StopSignal::exitCodeFor (stopSignal));

        juce::Timer::callAfterDelay (stopQuitDelayMs, [] { requestQuit(); });
    }

    // Nothing was changed: the user may try again once the other installation is done.
    if (result.busy)
        return backToPage (result.files.message);

    data.installed = result.files.success;
    data.removedDevicePath =
        result.files.removedDevice != juce::File() ? result.files.removedDevice.getFullPathName() : juce::String();

    if (! result.files.success)
        data.errorMessage = result.files.message;

    data.databaseMessage = result.database.has_value() ? result.database->userMessage() : juce::String();

    installing = false;
    Installation::isActive = false;
    setButtons();

    auto* page = tabContainer->tabs[tabContainer->currentIndex];

    if (page != nullptr && tabContainer->currentIndex < tabContainer->tabs.size() - 1 && page->isValid())
        tabContainer->showTab (tabContainer->currentIndex + 1);

    // A keyboard user goes on from the outcome: its first control, or the button that goes on.
    focus->installEnded();
}
