// Mirror Selection from a script. Cost: the load and save and the mirror command's own cost
// (linear in the selection's faces and curves); names resolve one by one.
#include "cli/commands/mirror_selection_command.h"

#include <iostream>
#include <sstream>

#include "cli/commands/document_rows.h"
#include "cli/commands/model_files.h"
#include "cli/commands/node_command_frame.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/mirror_selection.h"
#include "tools/tool.h"

namespace zelkor {

// Plays a mirror session on the loaded model without a user: names and faces fill the tool's
// selection, activate() accepts or rejects it, and the points are then added in order. The tool
// works through a context that points at this function's document, mesh and history, so all of
// them must outlive its calls. Its done flag decides whether anything is saved, and the report is
// read afterwards from the tool's results and the newest history entry.
int cmd_mirror_selection(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::string& names, const std::vector<std::uint32_t>& faces,
                         const std::string& mirror, const std::vector<Vec3>& points, bool erase) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The kind fixes how many points are used, and 0 marks an unknown kind. Surplus points are
    // ignored: "line" with three points feeds only the first two.
    const std::size_t count = mirror == "point"   ? 1
                              : mirror == "line"  ? 2
                              : mirror == "plane" ? 3
                                                  : 0;
    if (count == 0 || points.size() < count) {
        std::cerr << "mirror-selection: --mirror point|line|plane needs --p1 (point), --p1 --p2 "
                     "(line) or --p1 --p2 --p3 (plane)\n"
                  << std::flush;
        return 1;
    }
    MirrorSelectionState tool;
    if (!resolve_named_nodes(doc, split_name_list(names), tool.selection.nodes)) return 1;
    tool.selection.faces = faces;

    CommandHistory history;
    ToolContext context;
    context.document = &doc;
    context.mesh = &mesh;
    context.history = &history;
    // Answers the tool's erase question from the flag. It is set before any point is fed, since a
    // point may already complete the mirror.
    tool.ask_erase_source = [erase] { return erase; };
    if (!tool.activate(&doc, &mesh)) {
        std::cerr << "Mirror: NO Valid Selection ! Select Something Valid BEFORE Using Mirror...\n"
                  << std::flush;
        return 2;
    }
    for (std::size_t i = 0; i < count; ++i) tool.add_point(context, points[i]);
    // A point or line needs an explicit finish, because the tool could still take more points. For
    // a plane none is sent, so the third point has to complete the mirror by itself.
    if (count < 3) tool.finish(context);
    if (!tool.done) {
        std::cerr << "mirror-selection: nothing was mirrored\n" << std::flush;
        return 2;
    }
    if (!save_model(out, doc, materials, mesh)) return 1;

    std::ostringstream report = classic_text_stream();
    // The size test guards the index: on an empty history, size() - 1 would wrap round to a huge
    // value. The label is then left empty.
    const Command* last = history.size() > 0 ? history.command_at(history.size() - 1) : nullptr;
    report << (last != nullptr ? last->label() : std::string())
           << ": nodes=" << tool.result_nodes.size() << " faces=" << tool.result_faces.size()
           << " curves=" << tool.result_curves.size() << " erased=" << (tool.last_erase ? 1 : 0)
           << "\n";
    for (const SceneNode* node : tool.result_nodes) {
        // Elements 12 to 14 hold the translation. Only the determinant's sign is printed, to show
        // handedness: a diagonal of -1, 1, 1 prints -1, while a uniform scale of 2, with
        // determinant 8, prints 1.
        const Mat4& t = node->transform;
        report << "  " << node->name << " origin=" << t.m[12] << "," << t.m[13] << "," << t.m[14]
               << " det=" << (t.det3() < 0.0f ? -1 : 1) << "\n";
    }
    report << "saved to " << quoted_path(out) << "\n";
    std::cout << report.str() << std::flush;
    return 0;
}

int run_mirror_selection(const CliOptions& o) {
    return cmd_mirror_selection(in_path(o), o.out, o.name, o.faces, o.mirror, o.mirror_points,
                                o.erase);
}

}  // namespace zelkor
