// find-nodes, isolate, align-nodes and batch-rename: one node query selects a
// set, which is listed or acted on all-or-nothing. The acting commands save
// (only with --out) before they print their result lines. Cost: one load, one
// pre-order walk for the selection and the batch engine's own cost.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands/document_handlers.h"
#include "cli/console_text.h"
#include "cli/commands/model_files.h"
#include "cli/commands/option_words.h"
#include "cli/model_io.h"
#include "core/commands/align_rename.h"
#include "core/commands/visibility.h"
#include "core/document/align_names.h"
#include "core/document/name_search.h"

namespace zelkor {
namespace {

const char* node_kind_word(std::uint32_t kind) {
    switch (kind) {
        case 0: return "group";
        case 1: return "definition";
        case 2: return "instance";
        default: return "?";
    }
}

const char* yes_no(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

// Exit code 2 marks a search without a match, so a script can branch on it; find-nodes answers the
// same case with 0 and a hint.
int cmd_find_name(const std::filesystem::path& in, const std::string& terms) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const std::vector<SceneNode*> found = find_nodes_by_query(*doc.root(), terms, false);
    std::cout << "find-name: " << found.size() << " match(es)\n";
    for (const SceneNode* n : found) std::cout << "  " << n->name << "\n";
    return found.empty() ? 2 : 0;
}

int cmd_find_nodes(const std::filesystem::path& in, bool out_given, const NodeQuery& query) {
    // Refused ahead of the load, so a wrong --out costs no file access.
    if (out_given) {
        std::cerr << "find-nodes is read-only; it searches the scene graph, it does not edit it\n";
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    const std::vector<SceneNode*> nodes = find_nodes(doc, query);
    std::cout << "find-nodes text=\"" << query.text << "\" match="
              << node_match_mode_name(query.mode)
              << " case_sensitive=" << yes_no(query.case_sensitive) << " matched=" << nodes.size()
              << "\n";
    // The number in front is the position in the query's result, not an id stored in the node.
    // faces counts the node's own mesh, so a group whose geometry sits in its children can show 0.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const SceneNode& n = *nodes[i];
        std::cout << "  " << i << ": \"" << n.name << "\" " << node_kind_word(n.kind)
                  << " visible=" << (n.visible ? 1 : 0) << " children=" << n.children.size()
                  << " faces=" << n.mesh.count_alive_faces() << "\n";
    }
    if (nodes.empty()) {
        std::cout << "  nothing matched. An EMPTY --nodes matches everything under contains, "
                     "prefix and suffix, and only the empty name under exact; the document root "
                     "is never returned\n";
    }
    return 0;
}

// The exit code separates two kinds of failure: 1 when the model cannot be loaded or saved, 2 when
// the command refuses the selection. With OUT empty the isolate still runs on the loaded document
// and is reported, and nothing is written.
int cmd_isolate(const std::filesystem::path& in, const std::filesystem::path& out,
                const NodeQuery& query, bool hide_loose) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    std::vector<SceneNode*> nodes = find_nodes(doc, query);
    // Printed before the command is built because nodes is moved into it; its size must be read
    // here.
    std::cout << "isolate keep=" << nodes.size() << " text=\"" << query.text
              << "\" hide_loose_geometry=" << yes_no(hide_loose) << "\n";
    IsolateOptions options;
    options.hide_loose_geometry = hide_loose;
    // The options point at the local mesh, the same object that save_model is given, so loose
    // faces hidden by the command reach the file. The mesh has to outlive the command, which the
    // order of the declarations ensures.
    options.loose_mesh = &mesh;
    IsolateSelectionCommand command(&doc, std::move(nodes), options);
    command.redo();
    const IsolateResult& r = command.result;
    if (!r.ok) {
        std::cerr << "isolate refused: " << r.message << "\n";
        if (r.blame_keep_entry != -1) {
            std::cerr << "  blame keep entry " << r.blame_keep_entry << "\n";
        }
        std::cerr << "  nothing was hidden\n";
        return 2;
    }
    // The save does not depend on the counts: with --out given a file is written even if nothing
    // ended up hidden.
    if (!out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    std::cout << "  kept: reached=" << r.reached << " ancestors_kept=" << r.ancestors_kept
              << " kept_under_hidden=" << r.kept_under_hidden << "\n";
    std::cout << "  hid: nodes=" << r.hid_nodes << " faces=" << r.hid_faces
              << " (SceneNode::visible and Face::visible -- never Face::alive)\n";
    std::cout << "  left alone, already hidden before this isolate and NOT revealed by a restore: "
                 "nodes="
              << r.already_hidden_nodes << " faces=" << r.already_hidden_faces << "\n";
    // Visibility runs down the tree: keeping a part inside a group that was hidden beforehand
    // leaves the part unseen, and this note says why.
    if (r.kept_under_hidden > 0) {
        std::cout << "  " << r.kept_under_hidden
                  << " kept node(s) are invisible anyway because an ancestor was already hidden. "
                     "isolate only ever HIDES; un-hiding that ancestor is a thing you do yourself\n";
    }
    if (r.hid_nodes == 0 && r.hid_faces == 0) {
        std::cout << "  nothing was hidden, so no undo slot was taken\n";
    }
    if (!out.empty()) std::cout << "  saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_align_nodes(const std::filesystem::path& in, const std::filesystem::path& out,
                    const NodeQuery& query, std::uint8_t axis, std::uint8_t mode) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    std::vector<SceneNode*> nodes = find_nodes(doc, query);
    std::cout << "align-nodes axis=" << axis_name(axis) << " mode=" << align_mode_name(mode)
              << " matched=" << nodes.size() << "\n";
    // Copied before the move: blame_node is used as an index into the selection as it was given,
    // and nodes cannot be relied on once its contents have gone to the command. Just the pointers
    // are copied; the nodes stay in the document.
    const std::vector<SceneNode*> selection = nodes;
    AlignNodesCommand command(&doc, std::move(nodes), axis, mode);
    command.redo();
    const AlignResult& r = command.result;
    if (!r.ok) {
        std::cerr << "align-nodes refused: " << r.message << "\n";
        if (r.blame_node != -1) {
            std::cerr << "  blame node " << r.blame_node;
            // The sign is tested before the cast, since a negative index would turn into a huge
            // unsigned one. An index outside the list leaves the number without a name.
            if (r.blame_node >= 0 && static_cast<std::uint64_t>(r.blame_node) < selection.size()) {
                std::cerr << " \"" << selection[r.blame_node]->name << "\"";
            }
            std::cerr << "\n";
        }
        std::cerr << "  nothing moved; align is all-or-nothing\n";
        return 2;
    }
    if (!out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    const bool distribute = mode == 3;
    std::cout << "  " << command.label() << ": considered=" << r.considered
              << " duplicates_dropped=" << r.duplicates_dropped << " moved=" << r.moved
              << " max_move=" << format_g(r.max_move) << "\n";
    // Distribute, mode 3, is described by its step, the other modes by their target. With four
    // nodes whose outer centres lie at 0 and 6 m, the spacing is 6 / 3 = 2 m, whatever the widths
    // of the nodes.
    if (distribute) {
        std::cout << "  spacing=" << format_g(r.step)
                  << " metres, CENTRE to centre (even gaps is a different reading and a different "
                     "feature)\n";
    } else {
        std::cout << "  target=" << format_g(r.target) << " world metres\n";
    }
    std::cout << "  span on the axis: " << format_g(r.span_before) << " -> "
              << format_g(r.span_after);
    if (distribute) {
        std::cout << "  (unchanged is CORRECT here: the two outermost nodes do not move)";
    }
    std::cout << "\n";
    if (r.moved == 0) std::cout << "  no node's transform changed, so no undo slot was taken\n";
    if (!out.empty()) std::cout << "  saved to " << quoted_path(out) << "\n";
    return 0;
}

int cmd_batch_rename(const std::filesystem::path& in, const std::filesystem::path& out,
                     const NodeQuery& query, const RenameRule& rule) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    std::vector<SceneNode*> nodes = find_nodes(doc, query);
    // An empty pattern is shown as {name} in this line alone; the rule goes to the command as it
    // came.
    std::cout << "batch-rename matched=" << nodes.size() << " find=\"" << rule.find
              << "\" replace=\"" << rule.replace << "\" pattern=\""
              << (rule.pattern.empty() ? std::string("{name}") : rule.pattern)
              << "\" start=" << rule.start << " step=" << rule.step << " pad=" << rule.pad
              << " strict=" << yes_no(rule.strict) << " dry_run=" << yes_no(rule.dry_run) << "\n";
    // The names are copied as text before the redo can write new ones into the nodes, or both
    // sides of the arrow would show the new name. Entry i belongs to nodes[i], the order in which
    // print_names pairs them with r.names.
    std::vector<std::string> old_names;
    old_names.reserve(nodes.size());
    for (const SceneNode* n : nodes) old_names.push_back(n ? n->name : std::string());
    BatchRenameCommand command(&doc, std::move(nodes), rule);
    command.redo();
    const RenameResult& r = command.result;
    // Serves refusal and success alike. It walks r.names, so a refusal that computed no names
    // prints no rows, and the index into old_names is checked on its own.
    const auto print_names = [&](std::ostream& stream, bool dry_run) {
        for (std::size_t i = 0; i < r.names.size(); ++i) {
            stream << "  " << i << ": \"" << (i < old_names.size() ? old_names[i] : "")
                   << "\" -> \"" << r.names[i] << "\"";
            if (dry_run) stream << "   (dry run: not written)";
            stream << "\n";
        }
    };
    if (!r.ok) {
        std::cerr << "batch-rename refused: " << r.message << "\n";
        if (r.blame_node != -1) std::cerr << "  blame node " << r.blame_node << "\n";
        // Lists whatever names the result holds on standard error; false keeps the dry-run suffix
        // out, since this is a refusal and not a preview.
        print_names(std::cerr, false);
        std::cerr << "  nothing was renamed; batch-rename is all-or-nothing\n";
        return 2;
    }
    // A dry run wins over --out: nothing is saved even with a path given, and the branch at the
    // end prints the DRY RUN line in place of the saved path.
    if (!rule.dry_run && !out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    std::cout << "  considered=" << r.considered << " renamed=" << r.renamed
              << " unchanged=" << r.unchanged << " collisions=" << r.collisions << "\n";
    print_names(std::cout, rule.dry_run);
    if (r.collisions > 0) {
        std::cout << "  " << r.collisions
                  << " computed name(s) are shared -- with another node in this batch, or with a "
                     "node elsewhere in the document. --rename-strict refuses the batch instead of "
                     "producing them\n";
    }
    // Two cases end without a change. A dry run may report renamed=5 with no name written, so the
    // flag is tested beside the count.
    if (rule.dry_run || r.renamed == 0) {
        std::cout << "  no undo slot was taken -- a dry run is a preview, and so is a batch that "
                     "changed no name. `renamed` alone is the WRONG test for this: a dry run "
                     "reports what WOULD change, so the command reads RenameRule::dry_run too\n";
    }
    if (rule.dry_run) {
        std::cout << "  DRY RUN -- nothing was written and nothing was saved. Drop "
                     "--rename-dry-run to apply exactly the list above\n";
    } else if (!out.empty()) {
        std::cout << "  saved to " << quoted_path(out) << "\n";
    }
    return 0;
}

}  // namespace zelkor
