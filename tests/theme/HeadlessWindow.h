#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A top-level component on the desktop without a native window, so that tests can hold the mouse button
    down over its children with no display. Presses and releases go through JUCE's own mouse-source
    bookkeeping (isMouseButtonDown works); asking for the pointer's live position, as isMouseOver does,
    would still query the X server, so tests leave that alone. */
class HeadlessWindow final : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        release();
        removeFromDesktop();
    }

    /** Holds a pointer down at the given position (right button, so no popup opens). */
    void press (juce::Point<int> position)
    {
        send (position, juce::ModifierKeys::rightButtonModifier);
        pressedAt = position;
        pressed = true;
    }

    void release()
    {
        if (pressed)
            send (pressedAt, {});

        pressed = false;
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    class Peer final : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& owner, int styleFlags)
            : juce::ComponentPeer (owner, styleFlags)
        {
        }

        using juce::ComponentPeer::globalToLocal;
        using juce::ComponentPeer::localToGlobal;

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        juce::Rectangle<int> bounds;
    };

    void send (juce::Point<int> position, juce::ModifierKeys mods)
    {
        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods, 1.0f,
                                    0.0f, juce::Time::currentTimeMillis(), {}, 0);
    }

    juce::Point<int> pressedAt;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadlessWindow)
};
