#pragma once

#include <atomic>

/** Whether an installation is running; quit requests are refused meanwhile. Atomic because the
    install runs on a thread of its own while the message thread reads it. */
class Installation final
{
public:
    static std::atomic<bool> isActive;

    Installation() = delete;
};
