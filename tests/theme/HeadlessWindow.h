#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A top-level component on the desktop without a native window, so that tests can hold the mouse button
    down over its children with no display. Presses and releases go through JUCE's own mouse-source
    bookkeeping (isMouseButtonDown works); asking for the pointer's live position, as isMouseOver does,
    would still query the X server, so tests leave that alone. A window made with takesKeyboard takes the
    keyboard focus as a focused window would, presents itself to assistive technology (JUCE builds accessibility
    handlers only for components with a window handle), and hands keys to the focused component through JUCE's
    own dispatch (press). */
class HeadlessWindow final : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Rectangle<int> bounds, bool takesKeyboard = false)
        : keyboard (takesKeyboard)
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

    /** A key as the window system delivers it: to the focused component and up through its parents, then Tab
        moving the focus when nobody used it. Returns whether something used it. */
    bool pressKey (const juce::KeyPress& key)
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    void release()
    {
        if (pressed)
            send (pressedAt, {});

        pressed = false;
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new Peer (*this, styleFlags, keyboard);
    }

private:
    class Peer final : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& owner, int styleFlags, bool takesKeyboard)
            : juce::ComponentPeer (owner, styleFlags)
            , keyboard (takesKeyboard)
        {
        }

        using juce::ComponentPeer::globalToLocal;
        using juce::ComponentPeer::localToGlobal;

        void* getNativeHandle() const override { return keyboard ? (void*) this : nullptr; }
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
        bool isFocused() const override { return keyboard; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        juce::Rectangle<int> bounds;
        bool keyboard;
    };

    void send (juce::Point<int> position, juce::ModifierKeys mods)
    {
        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods, 1.0f,
                                    0.0f, juce::Time::currentTimeMillis(), {}, 0);
    }

    juce::Point<int> pressedAt;
    bool pressed = false;
    bool keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadlessWindow)
};
