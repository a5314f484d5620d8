// Edge flag commands.
#include "core/commands/edge_flag_commands.h"

#include <algorithm>

namespace zelkor {

// Changes the soft and visible flags of edges and puts them back on undo. The one-edge command
// keeps a single old value, while the soften, harden and join commands save the whole mesh's soft
// flags, let the mesh do its own pass and compare the result with the saved flags to learn whether
// anything changed. Each redo saves state only while applied is false, so a second redo without an
// undo keeps the flags from before the first. Undo clears applied, and the next redo saves afresh.
void SoftFlagSnapshot::take(const Mesh& mesh) {
    const auto& edges = mesh.edges();
    bits.assign(edges.size(), false);
    for (std::uint64_t i = 0; i < edges.size(); ++i) bits[i] = edges[i].soft != 0;
}

void SoftFlagSnapshot::restore(Mesh& mesh) const {
    mesh.touch(kDirtyEdges);
    auto& edges = mesh.edges();
    // With 10 saved bits and 12 edges, edges 10 and 11 keep the flags they have.
    const std::uint64_t n = std::min<std::uint64_t>(edges.size(), bits.size());
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t want = bits[i] ? 1 : 0;
        if (edges[i].soft != want) edges.write(i).soft = want;
    }
}

bool SoftFlagSnapshot::matches(const Mesh& mesh) const {
    const auto& edges = mesh.edges();
    if (edges.size() != bits.size()) return false;
    for (std::uint64_t i = 0; i < edges.size(); ++i) {
        if ((edges[i].soft != 0) != bits[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------- one edge

bool SingleEdgeFlagCommand::read_flag() const {
    const Edge& e = mesh->edges()[edge];
    return (soft_flag_ ? e.soft : e.visible) != 0;
}

void SingleEdgeFlagCommand::write_flag(bool on) {
    if (soft_flag_) {
        mesh->set_edge_soft(edge, on ? 1 : 0);
    } else {
        mesh->set_edge_visible(edge, on ? 1 : 0);
    }
}

void SingleEdgeFlagCommand::redo() {
    if (mesh == nullptr || edge >= mesh->edges().size()) return;
    if (!applied) {
        old_value = read_flag();
        // Returning with applied still false makes undo skip this command, as there is nothing to
        // put back.
        if (old_value == value) return;
    }
    write_flag(value);
    applied = true;
}

void SingleEdgeFlagCommand::undo() {
    if (mesh == nullptr || !applied) return;
    write_flag(old_value);
    applied = false;
}

// ---------------------------------------------------------------- whole mesh

void SoftenEdgesCommand::redo() {
    if (mesh == nullptr) return;
    if (!applied) snapshot.take(*mesh);
    count = static_cast<std::uint32_t>(mesh->soften_edges_by_angle(angle));
    // The pass above covers the whole mesh, so the edges not listed are set back from the
    // snapshot. With edges = {2} and a pass that softens 1, 2 and 3, edges 1 and 3 return to their
    // saved flags and count is 1.
    if (!edges.empty()) {
        auto& all = mesh->edges();
        std::vector<bool> listed(all.size(), false);
        for (std::uint32_t e : edges) {
            if (e < all.size()) listed[e] = true;
        }
        mesh->touch(kDirtyEdges);
        count = 0;
        for (std::uint64_t i = 0; i < all.size(); ++i) {
            if (listed[i]) {
                // A listed edge that was soft before the command counts too.
                if (all[i].alive && all[i].soft) ++count;
            } else if (i < snapshot.bits.size()) {
                const std::uint8_t want = snapshot.bits[i] ? 1 : 0;
                if (all[i].soft != want) all.write(i).soft = want;
            }
        }
    }
    if (!applied) changed = !snapshot.matches(*mesh);
    applied = true;
}

void SoftenEdgesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    snapshot.restore(*mesh);
    applied = false;
}

void HardenEdgesCommand::redo() {
    if (mesh == nullptr) return;
    if (!applied) snapshot.take(*mesh);
    mesh->touch(kDirtyEdges);
    count = mesh->harden_all_edges();
    if (!applied) changed = !snapshot.matches(*mesh);
    applied = true;
}

void HardenEdgesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    snapshot.restore(*mesh);
    applied = false;
}

void JoinFacesCommand::redo() {
    if (mesh == nullptr) return;
    if (!applied) snapshot.take(*mesh);
    mesh->touch(kDirtyEdges);
    // A redo after an undo runs the merge again instead of replaying stored flags, so it relies on
    // the mesh being as the undo left it.
    count = faces.empty() ? mesh->merge_coplanar_faces(eps) : mesh->merge_coplanar_faces(faces, eps);
    if (!applied) changed = !snapshot.matches(*mesh);
    applied = true;
}

void JoinFacesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    snapshot.restore(*mesh);
    applied = false;
}

}  // namespace zelkor
