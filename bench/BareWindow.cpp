// The smallest JUCE window: the same size and background as the installer, nothing else.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The content sets the size; setContentOwned with resizing then gives the window that size, which
// centreWithSize reads back.
class Content final : public juce::Component
{
public:
    Content() { setSize (600, 480); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff303030)); }
};

class Window final : public juce::DocumentWindow
{
public:
    Window()
        : DocumentWindow ("Bare Window", juce::Colours::black, DocumentWindow::closeButton)
    {
        // With the native title bar, the system draws the frame, as it does for the installer's
        // window.
        setUsingNativeTitleBar (true);
        setContentOwned (new Content(), true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    // Closing the only window quits, and shutdown then releases it.
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};
} // namespace

class BareWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare Window"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    // With no single-instance check, a second launch opens a second window.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override { window = std::make_unique<Window>(); }
    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (BareWindowApplication)
