#include "app/KORVID_InstallerApplication.h"

#include "app/FontScan.h"

#include "core/AppVar.h"
#include "core/HomeOwner.h"
#include "core/Installation.h"
#include "install/lifecycle/Discovery.h"
#include "platform/Process.h"
#include "ui/DesktopScale.h"
#include "ui/MainComponent.h"

#include <iostream>

const juce::String KORVID_InstallerApplication::getApplicationName() { return "KORVID Installer"; }

const juce::String KORVID_InstallerApplication::getApplicationVersion() { return AppVar::installerVersion; }

bool KORVID_InstallerApplication::moreThanOneInstanceAllowed() { return true; }

void KORVID_InstallerApplication::initialise (const juce::String&)
{
    // The display is opened while the process still has the rights it was started with: its authority
    // file is the starter's, not the home owner's. The desktop settings it reads through a helper program
    // would otherwise leave a cache of root's in the home.
    if (HomeOwner::isRootForAnotherHome())
        Process::setEnvironmentDefault ("GSETTINGS_BACKEND", "memory");

    // The desktop's scaling factor is read on a display connection of its own, here for the same reason. On a
    // high-density screen the window is then drawn at that factor; JUCE alone would stay at 1x on Linux.
    DesktopScale::apply ({ MainComponent::windowWidth, MainComponent::windowHeight });

    FontScan::finish();

    // Before any file is touched: run by root for another user's home, act as that user there.
    if (const auto acting = HomeOwner::actAsHomeOwner(); acting.failed())
    {
        std::cerr << acting.getErrorMessage() << std::endl;
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                                     acting.getErrorMessage(), nullptr,
                                                     juce::ModalCallbackFunction::create ([] (int) { quit(); }));
        return;
    }

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void KORVID_InstallerApplication::shutdown() { mainWindow = nullptr; }

void KORVID_InstallerApplication::anotherInstanceStarted (const juce::String&) {}

void KORVID_InstallerApplication::systemRequestedQuit()
{
    // Stopping half-way would leave a half-installed product behind.
    if (Installation::isActive)
        return;

    quit();
}

//==============================================================================
KORVID_InstallerApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (
        name,
        juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        DocumentWindow::minimiseButton | DocumentWindow::closeButton)
{
    // Sized and placed before the native title bar is asked for. With one, every change to the window's bounds asks
    // the display for the window manager's frame and waits for the answer, and turning off resizing builds the
    // native window again: together about 10 ms before the first paint.
    setResizable (false, false);
    // Discovery settles the defaults and finishes an install a power cut left, before anything is shown.
    setContentOwned (new MainComponent (Discovery::discover()), false);
    centreWithSize (MainComponent::windowWidth, MainComponent::windowHeight);
    setUsingNativeTitleBar (true);
    setVisible (true);
}

void KORVID_InstallerApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
