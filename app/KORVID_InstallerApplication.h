#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The installer's application object: one window, no quitting while an installation runs. */
class KORVID_InstallerApplication final : public juce::JUCEApplication
{
public:
    KORVID_InstallerApplication() = default;
    ~KORVID_InstallerApplication() override = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    //==============================================================================
    /** The installer's only window; its content is the main component. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);

        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
