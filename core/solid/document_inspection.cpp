// Document-wide inspection, verdict texts and flat-sheet naked edges. Cost: one inspection
// per mesh; the sheet grouping is linear in the total ring length (one hash map of pairs).
#include "core/solid/document_inspection.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::string node_display_name(const SceneNode& node) {
    return node.name.empty() ? std::string("<unnamed>") : node.name;
}

void inspect_subtree(const SceneNode& node, const std::string& path,
                     const SolidInspectionOptions& options, std::vector<InspectedMesh>& out) {
    // Depth-first, parent before children, children in list order. Each visited node keeps
    // the index of its parent's record; a path is spelled out only for a node that gets an
    // entry, so a deep chain of empty groups costs no text per level.
    struct Visit {
        // Visits are linked by index and not by pointer because the vector reallocates as it
        // grows. Records are never removed during the walk, so a deep node can still climb to its
        // ancestors after they have left the stack.
        const SceneNode* node;
        std::size_t parent;  // index into visits; the start node has none
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<Visit> visits;
    std::vector<std::size_t> stack{0};
    visits.push_back({&node, kNone});
    std::vector<const SceneNode*> chain;
    while (!stack.empty()) {
        const std::size_t index = stack.back();
        stack.pop_back();
        const SceneNode* current = visits[index].node;
        // A node without alive faces gets no entry, but its children are still pushed below, so
        // meshes under empty groups are found.
        if (current->mesh.count_alive_faces() > 0) {
            chain.clear();
            // Climbs from the current node and stops before the start node, whose name the
            // caller's path already supplies. For path "Root" with B under A, the chain is {B, A},
            // and reading it backwards gives "Root/A/B".
            for (std::size_t k = index; visits[k].parent != kNone; k = visits[k].parent) {
                chain.push_back(visits[k].node);
            }
            std::string full = path;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                full += "/";
                full += node_display_name(**it);
            }
            out.push_back({std::move(full), inspect_solid(current->mesh, options)});
        }
        // Pushing in reverse makes the first child the next one popped, so its whole subtree is
        // reported before its sibling. Null children are skipped.
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
            if (!*it) continue;
            visits.push_back({it->get(), index});
            stack.push_back(visits.size() - 1);
        }
    }
}

void inspect_node_tree(std::vector<InspectedMesh>& out, const SceneNode& root,
                       const SolidInspectionOptions& options, const std::string& prefix) {
    inspect_subtree(root, prefix.empty() ? node_display_name(root) : prefix, options, out);
}

std::vector<InspectedMesh> inspect_document(const Document& document,
                                            const SolidInspectionOptions& options) {
    std::vector<InspectedMesh> out;
    // A document without a root still has its definitions inspected.
    if (document.root()) inspect_node_tree(out, *document.root(), options, "");
    for (const ComponentDefinition& def : document.definitions) {
        if (def.mesh.count_alive_faces() == 0) continue;
        out.push_back({"definition:" + def.id, inspect_solid(def.mesh, options)});
    }
    return out;
}

std::uint64_t inspection_class_total(const std::vector<InspectedMesh>& entries, DefectClass c) {
    std::uint64_t t = 0;
    for (const InspectedMesh& e : entries) t += e.report.count(c);
    return t;
}

std::string inspection_summary(const SolidInspectionReport& report, std::uint64_t allowance) {
    const std::uint64_t total = report.total();
    if (total == 0) return "solid";
    if (total <= allowance) return "open surface -- not a solid, no defects";
    std::uint64_t classes = 0;
    for (DefectClass c : all_defect_classes()) {
        const std::uint64_t k = report.count(c);
        // Only naked edges have an allowance; one defect of another class is enough to count that
        // class. With allowance 4, 6 naked edges and 3 defects of one other class, the text reads
        // 5 defects in 2 classes.
        if (c == DefectClass::naked_edges ? k > allowance : k != 0) ++classes;
    }
    return std::to_string(total - allowance) + " defect(s) in " + std::to_string(classes) +
           " class(es)";
}

// Groups alive faces into sheets connected through shared vertex pairs, marks each sheet flat or
// not against its first face, then keeps the naked edges lying on flat sheets, in report order.
std::vector<std::uint32_t> flat_sheet_naked_edges(const Mesh& mesh,
                                                  const SolidInspectionReport& report) {
    std::vector<std::uint32_t> kept;
    if (report.naked_edges.empty()) return kept;
    const std::vector<std::uint32_t> F = mesh.alive_faces();
    const auto& verts = mesh.vertices();
    PackedRings rings;
    // The lists hold positions in F, not face ids. The same positions index rings, sheet_of and
    // the queue, so F[...] is needed before asking the mesh for a face.
    std::unordered_map<EdgeKey, std::vector<std::uint32_t>, EdgeKeyHash> uses;
    {
        std::vector<std::uint32_t> ring;
        for (std::size_t i = 0; i < F.size(); ++i) {
            mesh.face_vertices_into(F[i], ring);
            rings.push(ring);
            for (std::size_t j = 0; j < ring.size(); ++j) {
                const EdgeKey key = make_edge_key(ring[j], ring[(j + 1) % ring.size()]);
                auto& list = uses[key];
                // A ring may run over the same edge twice. Faces are entered in ascending
                // position, so comparing with the last entry is enough to list each one once.
                if (list.empty() || list.back() != i) list.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    constexpr std::uint32_t kNone = kNoId;
    std::vector<std::uint32_t> sheet_of(F.size(), kNone);
    std::vector<std::uint8_t> sheet_flat;
    std::vector<std::uint32_t> queue;
    for (std::size_t seed = 0; seed < F.size(); ++seed) {
        if (sheet_of[seed] != kNone) continue;
        const std::uint32_t sheet = static_cast<std::uint32_t>(sheet_flat.size());
        sheet_flat.push_back(1);
        // The whole sheet is measured against the seed's plane and not from neighbour to
        // neighbour; otherwise a gently curving strip would pass, since each step bends only a
        // little.
        const Vec3 N = mesh.faces()[F[seed]].normal;
        const auto seed_ring = rings[seed];
        const Vec3 P = (!seed_ring.empty() && seed_ring[0] < verts.size())
                           ? verts[seed_ring[0]].position()
                           : Vec3{};
        sheet_of[seed] = sheet;
        queue.assign(1, static_cast<std::uint32_t>(seed));
        // The queue grows while it is being read, hence the index loop.
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const std::uint32_t f = queue[q];
            const Vec3 nf = mesh.faces()[F[f]].normal;
            // The absolute value accepts faces wound the other way; the negated comparison makes a
            // NaN count as not flat. The flood goes on after a failure so that the remaining faces
            // get this sheet's label and do not seed a smaller sheet that could look flat.
            if (!(std::fabs(dot(N, nf)) >= 0.999f)) sheet_flat[sheet] = 0;
            const auto ring = rings[f];
            for (std::size_t j = 0; j < ring.size(); ++j) {
                if (ring[j] < verts.size()) {
                    const Vec3 p = verts[ring[j]].position();
                    // Parallel normals alone would accept a step between two levels, so every
                    // corner must also lie within 0.0001 of the seed's plane.
                    if (!(std::fabs(dot(p - P, N)) <= 1e-4f)) sheet_flat[sheet] = 0;
                }
                const auto it = uses.find(make_edge_key(ring[j], ring[(j + 1) % ring.size()]));
                if (it == uses.end()) continue;
                for (std::uint32_t g : it->second) {
                    if (sheet_of[g] != kNone) continue;
                    // Labelled when queued, not when read, so a face reached over several edges
                    // enters the queue once.
                    sheet_of[g] = sheet;
                    queue.push_back(g);
                }
            }
        }
    }
    for (std::uint32_t e : report.naked_edges) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        const auto it = uses.find(make_edge_key(a, b));
        if (it == uses.end() || it->second.empty()) continue;
        // Every position in F has a sheet by now, so the lookup cannot meet kNone.
        if (sheet_flat[sheet_of[it->second.front()]]) kept.push_back(e);
    }
    return kept;
}

}  // namespace zelkor
