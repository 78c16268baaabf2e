/* Starts a program and prints the milliseconds from its start until its window, found by title, shows a colour
   at a point: the start-up measure of bench/startup.sh. It looks every half millisecond with one small X request,
   where a screenshot tool would take tens of milliseconds a look. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms (void)
{
    struct timespec ts;
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1.0e6;
}

static int ignore_errors (Display* d, XErrorEvent* e)
{
    (void) d;
    (void) e;
    return 0;
}

/* The mapped top-level window titled title, or 0. */
static Window find_window (Display* d, const char* title)
{
    Window root, parent, *children = NULL, found = 0;
    unsigned int count = 0;

    if (! XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count))
        return 0;

    for (unsigned int i = count; i-- > 0 && found == 0;)
    {
        XTextProperty name;
        XWindowAttributes attributes;

        /* JUCE writes the title as UTF8_STRING, which XFetchName does not return. */
        if (XGetWMName (d, children[i], &name) && name.value != NULL)
        {
            if (name.format == 8 && strlen (title) == name.nitems && memcmp (name.value, title, name.nitems) == 0
                && XGetWindowAttributes (d, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];

            XFree (name.value);
        }
    }

    XFree (children);
    return found;
}

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        fprintf (stderr, "usage: %s RRGGBB x y title program [arguments]\n", argv[0]);
        return 2;
    }

    const unsigned long colour = strtoul (argv[1], NULL, 16);
    const int x = atoi (argv[2]), y = atoi (argv[3]);
    Display* d = XOpenDisplay (NULL);

    if (d == NULL)
        return 2;

    XSetErrorHandler (ignore_errors);
    const double start = now_ms();
    const pid_t pid = fork();

    if (pid == 0)
    {
        execv (argv[5], argv + 5);
        _exit (127);
    }

    double painted = -1;

    while (painted < 0 && now_ms() - start < 20000)
    {
        const Window w = find_window (d, argv[4]);
        XImage* image = w != 0 ? XGetImage (d, w, x, y, 1, 1, AllPlanes, ZPixmap) : NULL;

        if (image != NULL)
        {
            if ((XGetPixel (image, 0, 0) & 0xffffff) == colour)
                painted = now_ms() - start;

            XDestroyImage (image);
        }

        if (painted < 0)
            usleep (500);
    }

    kill (pid, SIGTERM);
    waitpid (pid, NULL, 0);
    XCloseDisplay (d);

    if (painted < 0)
        return 1;

    printf ("%.0f\n", painted);
    return 0;
}
