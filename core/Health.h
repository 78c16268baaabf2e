#pragma once

#include "core/Error.h"

/** The most recent failure recorded by a check. */
class Health final
{
public:
    static Error lastError;

    Health() = delete;
};
