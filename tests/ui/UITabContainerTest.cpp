/*
 * Checks that UITabContainer keeps its pages out of the component tree until one is shown. showTab
 * swaps that single child page, and repeated or out-of-range indices are ignored. A page's
 * validity change reaches onTabChanged even when the page is hidden, and each page keeps its step
 * flags. CountingTab counts showed calls and lets a test flip its validity. The fixture adds three
 * such pages, a, b and c. The last test snapshots a blank UITab to check where the heading is
 * painted.
 */
#include <gtest/gtest.h>

#include "ui/UITabContainer.h"

namespace
{
class CountingTab final : public UITab
{
public:
    CountingTab (Theme& t, Data& d, const juce::String& name)
        : UITab (name, t, d, name)
    {
    }

    bool isValid() override { return valid; }
    void showed() override { ++showedCalls; }

    void setValid (bool v)
    {
        valid = v;
        // The container counts this notification as a change even when the page is hidden, as the
        // validity test below relies on.
        notifyValidityChanged();
    }

    bool valid = true;
    int showedCalls = 0;
};

struct ContainerFixture : ::testing::Test
{
    ContainerFixture()
    {
        container.setSize (600, 360);
        for (auto name : { "a", "b", "c" })
        {
            // The pointers kept in pages are used only to inspect each page's parent and counters.
            auto* tab = new CountingTab (theme, data, name);
            pages.push_back (tab);
            container.addTab (tab, false, false);
        }
        // The callback is set after the pages are added, so changes starts at zero with no page
        // shown.
        container.onTabChanged = [this] { ++changes; };
    }

    // Counts how many of the fixture's pages currently have the container as parent. After showTab
    // this should be exactly one.
    int childPages() const
    {
        int n = 0;
        for (auto* p : pages)
            n += p->getParentComponent() == &container ? 1 : 0;
        return n;
    }

    Theme theme{ "Default" };
    Data data;
    UITabContainer container{ "uiTabContainer", theme, data };
    std::vector<CountingTab*> pages;
    int changes = 0;
};
} // namespace

TEST_F (ContainerFixture, PagesBecomeChildrenOnlyWhenShown)
{
    EXPECT_EQ (container.currentIndex, -1);
    EXPECT_EQ (childPages(), 0);

    container.showTab (0);
    EXPECT_EQ (container.currentIndex, 0);
    EXPECT_EQ (childPages(), 1);
    EXPECT_EQ (pages[0]->getParentComponent(), &container);
    EXPECT_EQ (pages[0]->getBounds(), juce::Rectangle<int> (0, 0, 600, 360));
    EXPECT_TRUE (pages[0]->isVisible());

    container.showTab (2);
    EXPECT_EQ (childPages(), 1);
    EXPECT_EQ (pages[2]->getParentComponent(), &container);
    EXPECT_EQ (pages[0]->getParentComponent(), nullptr);
    // Two showTab calls with different indices give two change notifications.
    EXPECT_EQ (changes, 2);
}

TEST_F (ContainerFixture, ShowingTheShownPageDoesNothing)
{
    container.showTab (1);
    ASSERT_EQ (pages[1]->showedCalls, 1);
    ASSERT_EQ (changes, 1);

    container.showTab (1);
    EXPECT_EQ (pages[1]->showedCalls, 1);
    EXPECT_EQ (changes, 1);
}

TEST_F (ContainerFixture, ValidityOfAHiddenPageStillReachesTheCallback)
{
    container.showTab (0);
    changes = 0;
    pages[2]->setValid (false);
    EXPECT_EQ (changes, 1);
}

TEST_F (ContainerFixture, IndexWithoutPageKeepsTheShownPage)
{
    container.showTab (1);
    container.showTab (7);
    // Index 7 is past the last page, and -1 names no page. Both are ignored: currentIndex stays 1
    // and no further change is reported.
    container.showTab (-1);
    EXPECT_EQ (container.currentIndex, 1);
    EXPECT_EQ (changes, 1);
}

TEST_F (ContainerFixture, StepFlagsAreStoredInThePage)
{
    auto* tab = new CountingTab (theme, data, "d");
    container.addTab (tab, true, true);
    EXPECT_TRUE (tab->isInstallStep);
    EXPECT_TRUE (tab->isFinalStep);
    EXPECT_FALSE (pages[0]->isInstallStep);
}

TEST (UITab, HeadingIsDrawnInTheSamePlaceOnEveryPage)
{
    Theme theme{ "Default" };
    Data data;

    class Blank final : public UITab
    {
    public:
        using UITab::UITab;
        bool isValid() override { return true; }
    };

    for (auto title : { "Finish", "Installationoptions" })
    {
        Blank page ("p", theme, data, title);
        page.setSize (600, 360);
        const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);

        int minY = 1000, maxY = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    minY = juce::jmin (minY, y);
                    maxY = juce::jmax (maxY, y);
                    // All ink must stay at least 12 pixels from each side of the 600-pixel page
                    // and within rows 12 to 31, whatever the title's length.
                    EXPECT_TRUE (x >= 12 && x < 588) << x;
                }

        EXPECT_GE (minY, 12) << title;
        EXPECT_LT (maxY, 32) << title;
    }
}
