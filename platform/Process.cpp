/*
 * Wraps getpid, kill, isatty and setenv for the Process declarations.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

int Process::id() noexcept { return (int) ::getpid(); }

// Signal 0 only checks the id; EPERM means another user's process exists, so only ESRCH counts as
// gone.
bool Process::isGone (int pid) noexcept { return ::kill ((pid_t) pid, 0) != 0 && errno == ESRCH; }

bool Process::errorGoesToTerminal() noexcept { return ::isatty (STDERR_FILENO) != 0; }

// The last argument 0 keeps a value already set.
void Process::setEnvironmentDefault (const char* name, const char* value) { ::setenv (name, value, 0); }
