#pragma once

#include "ui/UITab.h"

#include <functional>

/** Owns the wizard's pages and shows one of them at a time. */
class UITabContainer final : public juce::Component, public UITab::Listener
{
public:
    UITabContainer (const juce::String& name, Theme& theme, Data& data);
    ~UITabContainer() override;

    /** Takes ownership of the page; it becomes a child only when shown. */
    void addTab (UITab* tab, bool isInstallStep, bool isFinalStep);

    /** Shows the page at index; showing the page already shown does nothing. */
    void showTab (int index);

    void validityChanged (UITab* page) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onTabChanged;
    Data* data;
    juce::Colour backColor;
    juce::OwnedArray<UITab> tabs;
    int currentIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabContainer)
};
