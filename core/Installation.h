#pragma once

/** Whether an installation is running; quit requests are refused meanwhile. */
class Installation final
{
public:
    static bool isActive;

    Installation() = delete;
};
