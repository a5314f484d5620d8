// The option record a command line scans to, for tests of the rows' preparations and checks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/flag_scan.h"

namespace zelkor::test {

// ARGS (the arguments after the command word COMMAND) scanned as the dispatcher scans them;
// a refused value fails the test. TAKES_POSITIONAL applies the positional input rule.
inline CliOptions scanned(const std::string& command, const std::vector<std::string>& args,
                          bool takes_positional = true) {
    CliOptions options;
    options.command = command;
    std::string refusal;
    EXPECT_TRUE(scan_flags(args, ScanContext{command, false}, takes_positional, options, refusal)) << refusal;
    return options;
}

}  // namespace zelkor::test
