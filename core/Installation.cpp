/*
 * Starts false, so quitting is allowed until something sets it.
 */
#include "core/Installation.h"

std::atomic<bool> Installation::isActive{ false };
