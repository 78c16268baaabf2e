#pragma once

#include "theme/LookAndFeelBase.h"
#include "theme/Theme.h"
#include "ui/Data.h"
#include "ui/UIButton.h"
#include "ui/UITabContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's content: header, wizard pages, navigation buttons and footer link. */
class MainComponent final : public juce::Component, public juce::Button::Listener
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Return presses the page's forward button when it is enabled; Escape presses Cancel. */
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    /** Recomputes Back, Next and Cancel from the displayed page. */
    void setButtons();

    void buttonClicked (juce::Button* button) override;

    /** Installs the product's files into the folders held in data; false with data.errorMessage on failure. */
    bool install();

    static constexpr const char* webAddress = "https://tollberg.example";

    // Declared so that everything a member refers to is built before it and destroyed after it.
    Data data;
    std::unique_ptr<Theme> theme;
    std::unique_ptr<LookAndFeelBase> lookAndFeel;
    std::unique_ptr<juce::Drawable> headerIcon, leftLogo, rightLogo;
    juce::Colour backColorHeader, dividerColor, fontColorLight, fontColorDark;
    std::unique_ptr<UITabContainer> tabContainer;
    std::unique_ptr<UIButton> backButton, nextButton, cancelButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;

private:
    /** Hands the window's keys to the wizard while no component has the keyboard focus. */
    struct WindowKeys final : juce::KeyListener
    {
        explicit WindowKeys (MainComponent& o)
            : owner (o)
        {
        }
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return owner.keyPressed (key); }
        MainComponent& owner;
    };

    WindowKeys windowKeys{ *this };
    juce::Component::SafePointer<juce::Component> keyWindow;

    void setupButton (UIButton* button, const juce::String& caption, const juce::Rectangle<int>& bounds);
    void readEarlierInstallation();
    void installDatabase();
    void askToQuit();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
