#pragma once

/** The graphical display a window would go to. */
class Display final
{
public:
    /** Whether the display named (as DISPLAY names it) can be opened now: one that is named but does not answer
        counts as none. */
    static bool canOpen (const char* name);

    Display() = delete;
};
