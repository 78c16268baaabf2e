#pragma once

#include "app/CommandReport.h"
#include "app/OptionParser.h"

#include <ostream>

/** verify: every installed file of the receipt's installation against the receipt, each differing path reported. */
class VerifyCommand final
{
public:
    static int run (const OptionParser::Options& options, CommandReport& report, std::ostream& out, std::ostream& err);

    VerifyCommand() = delete;
};
