#pragma once

#include "install/engine/InstallRequest.h"
#include "install/lifecycle/InstallJob.h"

#include <ostream>

/** The command line's progress: while an install runs, its share of the files, then the database step, on one line
    of stderr that each step overwrites; only when stderr is a terminal, so that a log or a pipe gets none of it. */
class ProgressDisplay final
{
public:
    /** Runs the install, showing its progress on err as it goes. */
    static InstallJob::Result run (const InstallRequest& request, std::ostream& err);

    ProgressDisplay() = delete;
};
