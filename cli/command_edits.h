// The one-edit rule of the commands that list a collection and edit one of its items (their
// registry entries list the edits they can make): a run asks for at most one edit, the
// values of one item given together counting as one, so no edit is dropped for another; and
// --out only with an edit, since a listing or a look-up writes nothing. The dispatcher
// refuses a run that breaks the rule before anything is read. Cost: one pass over the
// taken flags for each edit of the entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_registry.h"

namespace zelkor {

// For each edit of SPEC that OPTIONS asks for, the first of its flags given, in
// command-line order.
std::vector<std::string_view> asked_edits(const CommandSpec& spec, const CliOptions& options);

// The refusal of a run of SPEC that asks for two edits (naming both flags) or gives --out
// with none, without a line end; empty when the run keeps the rule or SPEC lists no edits.
std::string edit_rule_refusal(const CommandSpec& spec, const CliOptions& options);

// The usage line that states the rule for SPEC's entry, with its line end; empty when SPEC
// lists no edits.
std::string edit_rule_usage(const CommandSpec& spec);

}  // namespace zelkor
