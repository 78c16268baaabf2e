#pragma once

#include "app/CommandReport.h"
#include "app/OptionParser.h"

#include <ostream>

/** uninstall: removes what the receipt lists, all or none, after the user confirmed it. */
class UninstallCommand final
{
public:
    static int run (const OptionParser::Options& options, CommandReport& report, std::ostream& out, std::ostream& err);

    UninstallCommand() = delete;

private:
    /** Asks in a box of the desktop's whether to remove the product; false when the user says no. */
    static bool confirmRemoval();
};
