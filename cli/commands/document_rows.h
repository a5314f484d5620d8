// What the registry rows of the document commands need: the checks each branch
// makes before its handler (in order, each with its refusal text) and the
// entries that hand the typed options to cmd_<name>. Each entry is a pure
// function of the option record; the preparation it makes is exposed so that
// tests can check it against the option record directly.
#pragma once

#include "cli/command_registry.h"
#include "core/document/node_batch.h"

namespace zelkor {

#define ZELKOR_REQUIRE(field, text)                                                     \
    CommandCheck {                                                                      \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.field; }, text \
    }
inline constexpr CommandCheck kAddGuideChecks[] = {
    ZELKOR_REQUIRE(a_given, "add-guide requires --a"),
    ZELKOR_REQUIRE(b_given, "add-guide requires --b"),
    ZELKOR_REQUIRE(out_given, "add-guide requires --out")};
#define ZELKOR_NODE_GATE(word)                                                              \
    ZELKOR_REQUIRE(nodes_given,                                                             \
                   word " requires --nodes TEXT (the node set it acts on; find-nodes with " \
                        "the same flags shows you exactly that set first). An EMPTY query " \
                        "matches EVERY node under --node-match contains, so pass --nodes "  \
                        "\"\" if that is really what you mean")
inline constexpr CommandCheck kAlignNodesChecks[] = {ZELKOR_NODE_GATE("align-nodes")};
inline constexpr CommandCheck kBatchRenameChecks[] = {ZELKOR_NODE_GATE("batch-rename")};
inline constexpr CommandCheck kIsolateChecks[] = {ZELKOR_NODE_GATE("isolate")};
#undef ZELKOR_NODE_GATE
#undef ZELKOR_REQUIRE

// The preparations the rows make: the output path only when --out was given
// (an empty path otherwise), and the rename rule from the rename options.
std::filesystem::path optional_out(const CliOptions& o);
RenameRule rename_rule_of(const CliOptions& o);

int run_groups(const CliOptions& o);
int run_instances(const CliOptions& o);
int run_defs(const CliOptions& o);
int run_tags(const CliOptions& o);
int run_find_nodes(const CliOptions& o);
int run_isolate(const CliOptions& o);
int run_align_nodes(const CliOptions& o);
int run_batch_rename(const CliOptions& o);
int run_add_guide(const CliOptions& o);
int run_guides(const CliOptions& o);
int run_clear_guides(const CliOptions& o);
int run_clear_doc(const CliOptions& o);
int run_purge_report(const CliOptions& o);

}  // namespace zelkor
