/* Sends WM_DELETE_WINDOW to a window, the way a window manager's close button does.
 *
 * "--nudge" sends the window a message nobody handles. A program that read a request off the socket while it waited
 * for a reply to something else holds it in Xlib's queue, and its event loop waits for the socket to wake it: on a
 * desktop the next mouse move does; under Xvfb nothing else would come.
 *
 * "--hold" stands in for a window manager's start: it creates the protocol atoms and stays connected,
 * so that the server keeps them. JUCE only announces WM_DELETE_WINDOW when the atoms already exist. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The window may be gone by the nudge: that is what a close does. */
static int ignoreErrors (Display* display, XErrorEvent* error)
{
    (void) display;
    (void) error;
    return 0;
}

static void send (Display* display, Window window, Atom type, long data)
{
    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = data;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
}

int main (int argc, char** argv)
{
    const int nudge = argc == 3 && strcmp (argv[1], "--nudge") == 0;

    if (argc != 2 && ! nudge)
    {
        fprintf (stderr, "usage: %s <window id> | --nudge <window id> | --hold\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
        return 1;

    if (strcmp (argv[1], "--hold") == 0)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
        for (;;)
            pause();
    }

    Window window = (Window) strtoul (argv[argc - 1], NULL, 0);
    XSetErrorHandler (ignoreErrors);

    if (nudge)
        send (display, window, XInternAtom (display, "KORVID_NUDGE", False), 0);
    else
        send (display, window, XInternAtom (display, "WM_PROTOCOLS", False),
              (long) XInternAtom (display, "WM_DELETE_WINDOW", False));

    XCloseDisplay (display);
    return 0;
}
