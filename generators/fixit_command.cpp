// The one-click repair command: planning (deduplicated by resolved mesh, first offer wins,
// node walks iterative), the first run over the targets, and undo/redo by block-compared
// copies that keep every element id ever handed out. Cost: the passes on each planned mesh
// once, plus two copies of every changed mesh.
#include "generators/fixit_command.h"

#include <utility>

#include "core/document/document.h"

namespace zelkor {

// The request is taken by reference and emptied: its four lists are moved into the command, then
// cleared, because a moved-from vector may hold anything. Its flag and mesh pointer are left as
// they were. Nothing is planned until the first redo.
FixIt101Command::FixIt101Command(Document* doc, Mesh* root, FixItRequest& request)
    : document(doc),
      root_mesh(root),
      whole_model(request.whole_model),
      nodes(std::move(request.nodes)),
      selection_mesh(request.selection_mesh),
      faces(std::move(request.faces)),
      edges(std::move(request.edges)),
      curves(std::move(request.curves)) {
    request.nodes.clear();
    request.faces.clear();
    request.edges.clear();
    request.curves.clear();
}

// Meshes are looked up through the target at each use instead of being kept as pointers, so plan,
// redo and undo all go through this one lookup.
Mesh* FixIt101Command::resolve_mesh(const RepairTarget& target) const {
    return target.resolve(document);
}

// Duplicates are judged by the resolved mesh, not by how the target names it. If two listed nodes
// resolve to one mesh, the second insert fails and one target remains, so the passes run on that
// mesh once.
void FixIt101Command::add_target(RepairTarget target) {
    Mesh* mesh = resolve_mesh(target);
    if (!mesh || !planned_meshes_.insert(mesh).second) return;
    targets.push_back(std::move(target));
}

// An explicit stack replaces recursion, so a deep tree can't exhaust the call stack. START must
// not be null; the callers check it.
void FixIt101Command::plan_node_walker(SceneNode* start) {
    std::vector<SceneNode*> stack{start};
    while (!stack.empty()) {
        SceneNode* node = stack.back();
        stack.pop_back();
        RepairTarget target;
        target.node = node;
        add_target(std::move(target));
        // Children are pushed last to first so that they pop in their own order. With children A
        // and B, B is pushed before A, and A's whole subtree is offered before B.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
}

// The order of the offers decides which target a mesh keeps: the selection, then the root mesh,
// the nodes under the root, the definitions, and last the listed nodes.
void FixIt101Command::plan() {
    targets.clear();
    planned_meshes_.clear();
    // The selection goes first so that its restricted target wins. Were the same mesh offered
    // earlier by a node, that unrestricted target would take its place and the repair would reach
    // beyond the selected elements.
    if (selection_mesh) {
        RepairTarget target;
        target.mesh = selection_mesh;
        target.restricted = true;
        target.faces = faces;
        target.edges = edges;
        target.curves = curves;
        add_target(std::move(target));
    }
    SceneNode* root = document ? document->root() : nullptr;
    if (whole_model) {
        RepairTarget target;
        target.mesh = root_mesh;
        add_target(std::move(target));
        if (root) {
            for (const auto& child : root->children) {
                if (child) plan_node_walker(child.get());
            }
        }
        if (document) {
            for (const ComponentDefinition& definition : document->definitions) {
                RepairTarget by_id;
                by_id.definition_id = definition.id;
                add_target(std::move(by_id));
            }
        }
    }
    for (SceneNode* node : nodes) {
        if (!node || node == root) continue;
        plan_node_walker(node);
    }
    // The set serves planning alone. Dropping it keeps no raw mesh pointers in the command between
    // runs.
    planned_meshes_.clear();
}

// The first call plans and repairs; later calls copy the stored after states back. Records refer
// to targets by position, so the target list must keep its order once this has run.
void FixIt101Command::redo() {
    if (!planned) {
        planned = true;
        plan();
        for (std::uint64_t t = 0; t < targets.size(); ++t) {
            Mesh* mesh = resolve_mesh(targets[t]);
            if (!mesh) continue;
            // The passes edit the mesh in place, so the before state is copied ahead of them. It
            // is thrown away when they report no change, and the target then gets no record.
            Mesh before(*mesh);
            bool mesh_changed = false;
            counts += fixit_repair_mesh(*mesh, FixItRestriction::of(targets[t]), &mesh_changed);
            if (!mesh_changed) continue;
            FixItMeshRecord record;
            record.target_index = t;
            record.before = std::move(before);
            record.after = *mesh;
            record.vertices = mesh->vertices().size();
            record.half_edges = mesh->half_edges().size();
            record.edges = mesh->edges().size();
            record.faces = mesh->faces().size();
            record.curves = mesh->curves().size();
            records.push_back(std::move(record));
        }
        // With planned already set, an empty record list makes is_noop true.
        changed = !records.empty();
        return;
    }
    for (FixItMeshRecord& record : records) {
        if (record.target_index >= targets.size()) continue;
        Mesh* mesh = resolve_mesh(targets[record.target_index]);
        if (!mesh) continue;
        // The present mesh is copied before it is overwritten, since the last step of the loop
        // takes from it the elements the restored state lacks.
        const Mesh old(*mesh);
        *mesh = record.after;
        // The sizes are read before the append, so they describe the after state alone. Read
        // later, they would include the appended elements, and undo could no longer tell that the
        // mesh had grown past that state.
        record.vertices = mesh->vertices().size();
        record.half_edges = mesh->half_edges().size();
        record.edges = mesh->edges().size();
        record.faces = mesh->faces().size();
        record.curves = mesh->curves().size();
        mesh->append_missing_elements(old);
    }
}

void FixIt101Command::undo() {
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        FixItMeshRecord& record = *it;
        if (record.target_index >= targets.size()) continue;
        Mesh* mesh = resolve_mesh(targets[record.target_index]);
        if (!mesh) continue;
        const Mesh old(*mesh);
        *mesh = record.before;
        const bool counted = record.vertices != 0 || record.half_edges != 0 || record.edges != 0 ||
                             record.faces != 0;
        // Growth means some array is now longer than in the recorded after state. If the record
        // says 10 faces and the mesh has 12, the missing elements are appended to the restored
        // before state; with 10, and no other array longer, the before state stands as copied.
        const bool grown = old.vertices().size() > record.vertices ||
                           old.half_edges().size() > record.half_edges ||
                           old.edges().size() > record.edges || old.faces().size() > record.faces ||
                           old.curves().size() > record.curves;
        if (counted && grown) mesh->append_missing_elements(old);
    }
}

namespace {

// "%5zu": at least five columns, right-aligned.
void append_count(std::string& out, std::uint64_t n, const char* tail) {
    const std::string digits = std::to_string(n);
    // The length test also guards the unsigned subtraction: 42 gets three spaces, while 123456
    // gets none, where 5 - 6 would wrap to a huge count.
    if (digits.size() < 5) out.append(5 - digits.size(), ' ');
    out += digits;
    out += tail;
}

}  // namespace

std::string fixit101_results_text(const FixItCounts& c) {
    std::string out = "ZodOd 101 Results\n";
    append_count(out, c.facets_added, " facets added.\n");
    append_count(out, c.duplicate_faces_removed, " duplicate faces removed.\n");
    append_count(out, c.internal_faces_removed, " internal faces removed.\n");
    append_count(out, c.faces_merged, " faces merged.\n");
    append_count(out, c.edges_removed, " edges removed.\n");
    append_count(out, c.split_edges_repaired, " split edges repaired.\n");
    append_count(out, c.split_curves_repaired, " split curves repaired.\n");
    append_count(out, c.entities_moved_to_layer0, " entities moved to Layer0.\n");
    // The total is written without padding and ends the text with no line break, unlike the count
    // lines.
    out += "Total Changes : " + std::to_string(c.total());
    return out;
}

std::string fixit_purge_question() {
    return "Would you like to purge unused definitions, materials, layers, and styles too?";
}

std::string format_purge_report(std::uint64_t definitions, std::uint64_t materials,
                                std::uint64_t layers, std::uint64_t styles) {
    std::string out = "Purge Unused Entities Results\n";
    append_count(out, definitions, " definitions removed.\n");
    append_count(out, materials, " materials removed.\n");
    append_count(out, layers, " layers removed.\n");
    append_count(out, styles, " styles removed.\n");
    // The total is summed here from the four arguments, so it agrees with the lines above it.
    out += "Total : " + std::to_string(definitions + materials + layers + styles);
    return out;
}

}  // namespace zelkor
