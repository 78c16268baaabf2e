#include "ui/MainComponent.h"

MainComponent::MainComponent() { setSize (600, 480); }

void MainComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff303030)); }

void MainComponent::resized() {}
