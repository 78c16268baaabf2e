/*
 * Checks that Display::canOpen reports true only for display names whose server accepts a
 * connection. Two listeners serve display 4243 on a local socket and display 4244 over TCP on
 * loopback. Names with a screen suffix or an explicit unix form reach the local one; unused
 * numbers, malformed names, an empty name and a null pointer do not.
 */
#include "platform/Display.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** A socket that accepts connections as an X server's would, for as long as it lives. */
struct Listener
{
    /** Local display number: its abstract socket name. */
    explicit Listener (int number)
        : fd (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // Zero-filled, so sun_path starts with a NUL byte and the name is abstract.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
        std::memcpy (address.sun_path + 1, path.data(), path.size());
        // The length counts the leading NUL and the name but no terminator, since an abstract name
        // is exactly as long as the length passed.
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size());
        listening = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0 && ::listen (fd, 4) == 0;
    }

    /** A display over TCP on the loopback address. */
    Listener (int number, bool)
        : fd (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // X displays over TCP use port 6000 plus the display number, so 4244 listens on 10244.
        address.sin_port = htons ((uint16_t) (6000 + number));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        listening =
            ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 4) == 0;
    }

    ~Listener() { ::close (fd); }

    const int fd;
    // Stays false when bind or listen failed, for example when the name or port is taken.
    bool listening = false;
};
} // namespace

TEST (DisplayTest, ADisplayCountsOnlyWhenItsServerAnswers)
{
    const Listener local (4243);
    const Listener remote (4244, true);
    ASSERT_TRUE (local.listening);
    ASSERT_TRUE (remote.listening);

    struct Case
    {
        const char* name;
        bool answers;
    };

    const Case cases[] = {
        { ":4243", true },
        { ":4243.0", true },
        { "unix:4243", true },
        { "unix/:4243", true },
        { "127.0.0.1:4244", true },
        { "127.0.0.1:4244.1", true },
        { ":4245", false },
        { "127.0.0.1:4245", false },
        { "", false },
        { "nonsense", false },
        { ":", false },
        { ":x", false },
        { ":-1", false },
        { ":99999", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Display::canOpen (c.name), c.answers) << "'" << c.name << "'";

    EXPECT_FALSE (Display::canOpen (nullptr));
}
