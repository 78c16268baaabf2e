#include "platform/Display.h"

#include <cstdlib>

#if defined(__linux__)
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** Keeps the probe's connection until the process ends. An X server whose last client leaves resets itself (Xvfb
    compiles its keymap again), and the window's own connection, made right after, would wait for that. */
void keepOpen (int fd)
{
    static int kept = -1;

    if (kept >= 0)
        ::close (kept);

    kept = fd;
}

/** Whether something accepts a connection at a local X server's socket: its abstract name first, as Xlib tries
    it, then the file. */
bool answersLocally (const std::string& number)
{
    const auto path = "/tmp/.X11-unix/X" + number;

    for (const std::size_t offset : { 1u, 0u })
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;

        if (offset + path.size() > sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path + offset, path.data(), path.size());
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + offset + path.size());
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return false;

        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0)
        {
            keepOpen (fd);
            return true;
        }

        ::close (fd);
    }

    return false;
}

/** Whether an X server on host accepts a connection at its port for the display's number. */
bool answersOverTcp (const std::string& host, const std::string& number)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;

    if (::getaddrinfo (host.c_str(), std::to_string (6000 + std::stoi (number)).c_str(), &hints, &found) != 0)
        return false;

    bool connected = false;

    for (auto* candidate = found; candidate != nullptr && ! connected; candidate = candidate->ai_next)
    {
        const auto fd = ::socket (candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);

        if (fd < 0)
            continue;

        connected = ::connect (fd, candidate->ai_addr, candidate->ai_addrlen) == 0;

        if (connected)
            keepOpen (fd);
        else
            ::close (fd);
    }

    ::freeaddrinfo (found);
    return connected;
}
} // namespace
#endif

bool Display::canOpen (const char* name)
{
#if defined(__linux__)
    if (name == nullptr)
        return false;

    // DISPLAY is [protocol/][host]:number[.screen]. Asking the server's socket whether it answers costs far less
    // than loading Xlib and opening a whole connection, only for JUCE to open its own right after.
    std::string text (name);

    if (const auto slash = text.find ('/'); slash != std::string::npos)
        text.erase (0, slash + 1);

    const auto colon = text.rfind (':');

    if (colon == std::string::npos)
        return false;

    const auto host = text.substr (0, colon);
    const auto number = text.substr (colon + 1, text.find ('.', colon) - colon - 1);

    if (number.empty() || number.size() > 4 || number.find_first_not_of ("0123456789") != std::string::npos)
        return false;

    if (host.empty() || host == "unix")
        return answersLocally (number);

    return answersOverTcp (host, number);
#else
    // Elsewhere a desktop session always has its display.
    (void) name;
    return true;
#endif
}

bool Display::isAvailable()
{
    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return false;

    return canOpen (name);
}
