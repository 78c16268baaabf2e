#pragma once

#include "ui/MainComponent.h"

/** The window's parts, for the tests that press its buttons, read its record and look at what it shows. Members
    are references to the window's own. */
struct MainComponentTestAccess
{
    explicit MainComponentTestAccess (MainComponent& window)
        : data (window.data)
        , theme (window.theme)
        , header (window.header)
        , tabContainer (window.tabContainer)
        , backButton (window.backButton)
        , nextButton (window.nextButton)
        , cancelButton (window.cancelButton)
        , linkButton (window.linkButton)
        , progress (window.progress)
        , progressBar (window.progressBar)
        , busyOverlay (window.busyOverlay)
        , focusRing (window.focusRing)
        , installRun (window.installRun)
    {
    }

    Data& data;
    std::unique_ptr<Theme>& theme;
    std::unique_ptr<HeaderComponent>& header;
    std::unique_ptr<UITabContainer>& tabContainer;
    std::unique_ptr<UIButton>& backButton;
    std::unique_ptr<UIButton>& nextButton;
    std::unique_ptr<UIButton>& cancelButton;
    std::unique_ptr<juce::HyperlinkButton>& linkButton;
    double& progress;
    std::unique_ptr<juce::ProgressBar>& progressBar;
    juce::Component& busyOverlay;
    std::unique_ptr<FocusRing>& focusRing;
    InstallJob& installRun;
};
