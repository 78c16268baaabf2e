#pragma once

#include "theme/Theme.h"
#include "ui/Data.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A wizard page: a heading, its own controls, and a validity that it reports to its listeners. */
class UITab : public juce::Component
{
public:
    /** Observes a page's validity. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called whenever the page's validity may have changed. */
        virtual void validityChanged (UITab* page) = 0;
    };

    UITab (const juce::String& name, Theme& theme, Data& data, const juce::String& title);
    ~UITab() override = default;

    /** Draws the heading; pages that paint more call this first. */
    void paint (juce::Graphics& g) override;

    /** Whether the page's inputs allow going on. */
    virtual bool isValid() = 0;

    /** Called just before the page is displayed. */
    virtual void showed();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    Theme& theme;
    Data& data;
    juce::String title;
    juce::ListenerList<Listener> listeners;
    juce::Colour titleColor;
    bool isInstallStep = false;
    bool isFinalStep = false;

protected:
    /** Tells every listener, the most recently registered first. */
    void notifyValidityChanged();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITab)
};
