// ZodOd 101 from a script. Cost: the repair's own (once per distinct mesh) and the purge's.
#include "cli/commands/fixit_console_command.h"

#include <iostream>
#include <vector>

#include "cli/commands/document_rows.h"
#include "cli/commands/node_command_frame.h"
#include "core/commands/wex_commands.h"
#include "generators/fixit_command.h"

namespace zelkor {

// Resolves and checks every name before the repair starts, so a refused run changes no node and
// writes no file. The commands work through pointers into m, which therefore has to outlive them.
int cmd_fixit(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::string& names) {
    WorkingModel m;
    if (!m.load(in)) return 1;
    bool purge = false;
    std::vector<SceneNode*> nodes;
    for (const std::string& piece : split_name_list(names)) {
        // The word is taken before the name lookup, so a node that is itself named purge cannot be
        // picked here.
        if (piece == "purge") {
            purge = true;
            continue;
        }
        SceneNode* node = m.doc.find_node_by_name(piece);
        if (node == nullptr) {
            std::cerr << "fixit: no group or component named \"" << piece << "\"\n" << std::flush;
            return 1;
        }
        nodes.push_back(node);
    }
    // Tested after the loop, so "purge,A" and "A,purge" are refused alike.
    if (purge && !nodes.empty()) {
        std::cerr << "fixit: purge belongs to the whole-model run (the original only asks there)\n"
                  << std::flush;
        return 1;
    }
    FixItRequest request;
    // Must be read before the move below: a moved-from list can be empty, and a run on named nodes
    // would then turn into a whole-model one.
    request.whole_model = nodes.empty();
    request.nodes = std::move(nodes);
    FixIt101Command repair(&m.doc, &m.mesh, request);
    repair.redo();
    std::cout << fixit101_results_text(repair.counts) << "\n";
    if (purge) {
        WexPurgeUnusedCommand purging(&m.doc, &m.mesh, &m.materials);
        purging.redo();
        std::cout << format_purge_report(purging.definitions_removed, purging.materials_removed,
                                         purging.tags_removed, 0)
                  << "\n";
    }
    return m.save(out);
}

int run_fixit(const CliOptions& o) {
    return cmd_fixit(in_path(o), o.out, o.name);
}

}  // namespace zelkor
