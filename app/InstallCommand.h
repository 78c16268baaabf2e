#pragma once

#include "app/CommandReport.h"
#include "app/OptionParser.h"

#include <ostream>

/** install: the embedded release into the folders chosen, or nothing when the same release is installed intact
    there already; refuses to replace a newer release unless told to. */
class InstallCommand final
{
public:
    static int run (const OptionParser::Options& options, CommandReport& report, std::ostream& out, std::ostream& err);

    InstallCommand() = delete;
};
