/*
 * Keeps every page in an owning array but makes only the current one a child, sized to the
 * container. A page switch and any page's validity report both reach the owner through the single
 * onTabChanged callback.
 */
#include "ui/UITabContainer.h"

UITabContainer::UITabContainer (const juce::String& name, Theme& theme, Data& dataToUse)
    : data (&dataToUse)
    , backColor (theme.getColour ("THEME_BACKCOLOR_MAIN"))
{
    setName (name);
}

UITabContainer::~UITabContainer()
{
    // Detaches from each page before the array deletes it.
    for (auto* tab : tabs)
        tab->removeListener (this);

    tabs.clear (true);
}

void UITabContainer::addTab (UITab* tab, bool isInstallStep, bool isFinalStep)
{
    if (tab == nullptr)
        return;

    tab->isInstallStep = isInstallStep;
    tab->isFinalStep = isFinalStep;
    tab->addListener (this);
    tabs.add (tab);
}

void UITabContainer::showTab (int index)
{
    // No caller passes an index without a page; ignoring one keeps the shown page intact.
    if (index == currentIndex || ! juce::isPositiveAndBelow (index, tabs.size()))
        return;

    // With no page shown yet (index -1) the array returns nullptr, so nothing is removed.
    if (auto* current = tabs[currentIndex])
        if (current->getParentComponent() == this)
            removeChildComponent (current);

    auto* tab = tabs.getUnchecked (index);
    tab->setBounds (0, 0, getWidth(), getHeight());
    // The page refreshes its contents before it becomes a visible child.
    tab->showed();
    addAndMakeVisible (tab);
    currentIndex = index;

    if (onTabChanged)
        onTabChanged();
}

void UITabContainer::validityChanged (UITab*)
{
    if (onTabChanged)
        onTabChanged();
}

void UITabContainer::paint (juce::Graphics& g) { g.fillAll (backColor); }
