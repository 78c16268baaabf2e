#pragma once

#include <cstdint>
#include <functional>

/** Receives the bytes written so far and the bytes the whole installation writes. Called on the
    installing thread, often; it must be cheap and must not block. */
using InstallProgress = std::function<void (uint64_t written, uint64_t total)>;
