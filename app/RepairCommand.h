#pragma once

#include "app/CommandReport.h"
#include "app/OptionParser.h"

#include <ostream>

/** repair: the embedded release back into the receipt's folders, as an install would put it. */
class RepairCommand final
{
public:
    static int run (const OptionParser::Options& options, CommandReport& report, std::ostream& out, std::ostream& err);

    RepairCommand() = delete;
};
