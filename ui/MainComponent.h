#pragma once

#include "core/AppVar.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/ElevatedInstall.h"
#include "install/lifecycle/InstallJob.h"
#include "platform/StopSignal.h"
#include "theme/LookAndFeelBase.h"
#include "theme/Theme.h"
#include "ui/Data.h"
#include "ui/FocusRing.h"
#include "ui/HeaderComponent.h"
#include "ui/UIButton.h"
#include "ui/UITabContainer.h"
#include "ui/WizardFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

/** The window's content: header, wizard pages, navigation buttons and footer link. It starts from what
    discovery found, and shows an installation run that works without it. */
class MainComponent final : public juce::Component,
                            public juce::Button::Listener,
                            private juce::Timer,
                            private juce::AsyncUpdater
{
public:
    /** The wizard over what discovery found: its defaults fill the pages. */
    explicit MainComponent (const Discovery::Result& found);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Return presses the page's forward button when it is enabled, unless a focused button took it for itself;
        Escape presses Cancel; Space presses the focused button. Tab with no control focused goes to the first
        control (Shift+Tab to the last); between controls JUCE moves the focus in reading order. */
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    /** Recomputes Back, Next and Cancel from the displayed page. */
    void setButtons();

    /** Shows the page at index. When the keyboard focus was on a control that the change took away (a control of
        the old page, a button disabled), it goes to the new page's first control, or to the button that goes on
        when the page has none. */
    void showPage (int index);

    void buttonClicked (juce::Button* button) override;

    /** Starts installing the product into the folders held in data, on a thread of its own. When the
        files and the database step after them are done, data holds the outcome and the finish page shows. */
    void install();

    /** True from the start of an install until its outcome has been taken over. */
    bool isInstalling() const noexcept { return installing; }

    /** The window's size in JUCE's units; the desktop's scale enlarges it on high-density screens. */
    static constexpr int windowWidth = 600;
    static constexpr int windowHeight = 480;

private:
    /** The tests press the window's buttons and read its record and its parts. */
    friend struct MainComponentTestAccess;

    static constexpr const char* declinedText =
        "Installing for all users needs an administrator's permission, which was not given. Nothing was changed.\n\n"
        "Choose \"Only for me\" to install without it.";
    static constexpr int stopQuitDelayMs = 2000;

    /** How long an install runs before its progress shows, and how often the bar follows it. */
    static constexpr int progressDelayMs = 250;
    static constexpr int progressIntervalMs = 33;

    static constexpr const char* webAddress = AppVar::productUrl;

    /** What the progress bar says once the files are in place and the product database is being updated. */
    static constexpr const char* databaseStepText = "Backing up the product database\xe2\x80\xa6";

    // The layout, fixed at the window's size. The pages fill the band between the header and the footer; the
    // footer holds the link on the left and Back, Next and Cancel on the right, Cancel set apart.
    static constexpr int pageHeight = 360;
    static constexpr int footerHeight = 36;
    static constexpr int footerRowY = 452;
    static constexpr int footerRowHeight = 20;
    static constexpr int footerEdge = 8;
    static constexpr int linkWidth = 150;
    static constexpr int buttonWidth = 80;
    static constexpr int buttonGap = 8;
    static constexpr int cancelGap = 24;
    /** Over the foot of the page, above the buttons. */
    static constexpr int progressX = 12;
    static constexpr int progressY = 414;
    static constexpr int progressWidth = 550;
    static constexpr int progressHeight = 18;

    void setupButton (UIButton* button, const juce::String& caption);
    UIButton* forwardButton() const;
    /** Fills the record from what discovery found. */
    void takeOver();
    void askToQuit();
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void finishInstall();
    /** After an install that changed nothing and may be tried again: the page as it was, and why in a box. */
    void backToPage (const juce::String& why);

    /** What discovery found: the defaults an install starts from. */
    const Discovery::Result found;

    /** The installation the window starts and follows; tests replace its steps. */
    InstallJob installRun;
    /** While an install runs, Ctrl-C, SIGTERM and SIGHUP stop it where it can still stop, or let it finish, and
        the window then shows the outcome and ends (stopQuitDelayMs later). */
    std::unique_ptr<StopSignal::Scope> stopWatch;
    /** An install for all users without an administrator's rights runs elevated, in a process of its own, which this
        thread waits for; its outcome is taken over on the message thread. */
    std::thread elevatedRun;
    ElevatedInstall::Outcome elevatedOutcome;

    // Declared so that everything a member refers to is built before it and destroyed after it.
    Data data;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<LookAndFeelBase> lookAndFeel;
    std::unique_ptr<HeaderComponent> header;
    juce::Colour backColorHeader, dividerColor;
    std::unique_ptr<UITabContainer> tabContainer;
    std::unique_ptr<UIButton> backButton, nextButton, cancelButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    double progress = 0.0; // the bar reads it, so it is declared before the bar
    std::unique_ptr<juce::ProgressBar> progressBar;
    juce::Component busyOverlay;
    std::unique_ptr<FocusRing> focusRing;
    std::unique_ptr<WizardFocus> focus;

    bool installing = false;
    juce::uint32 installStartedAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
