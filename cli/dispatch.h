// The frame of one zelkor_cli run after start-up: early commands, the option
// record, the flag scan with the positional rule, and exactly one command
// branch (or the usage text). Returns the process exit code.
#pragma once

#include <span>

#include "cli/command_registry.h"

namespace zelkor {

// Runs the command line ARGV[0..ARGC) against REGISTRY. Refusals of the frame
// go to standard error as one line and give 1; the usage text goes to standard
// output when the command word is missing or unknown (also 1).
int run_cli(int argc, char** argv, std::span<const CommandSpec> registry = command_registry());

// run_cli with every exception turned into one line on standard error and 1.
int run_cli_guarded(int argc, char** argv,
                    std::span<const CommandSpec> registry = command_registry());

}  // namespace zelkor
