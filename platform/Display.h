#pragma once

/** The graphical display a window would go to. */
class Display final
{
public:
    /** Whether the display named (as DISPLAY names it) answers now: an X server accepts a connection at its socket
        (local, or TCP for a host). One that is named but does not answer counts as none, and so does a name that
        is not a display's. */
    static bool canOpen (const char* name);

    /** Whether the session has a display for a window now: the one DISPLAY names, when it answers (canOpen). On
        Windows every interactive session has its desktop. */
    static bool isAvailable();

    Display() = delete;
};
