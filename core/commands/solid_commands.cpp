// The solid boolean and imprint push-pull commands.
#include "core/commands/solid_commands.h"

#include "core/solid/csg.h"

namespace zelkor {

SolidBooleanCommand::SolidBooleanCommand(Mesh* t, Mesh o, std::int32_t op)
    : target(t), other(std::move(o)), operation(op) {}

std::string SolidBooleanCommand::label() const {
    switch (operation) {
        case 0:
            return "Union";
        case 1:
            return "Subtract";
        case 2:
            return "Intersect";
        default:
            return "Solid";
    }
}

void SolidBooleanCommand::redo() {
    if (!target || is_noop()) return;
    // Copied until a run succeeds, then kept: later redos compute from this copy and undo restores
    // it.
    if (!executed) before = *target;
    // With no alive face on either side the target stays untouched and executed stays false, so
    // undo has nothing to restore.
    if (before.count_alive_faces() == 0 || other.count_alive_faces() == 0) return;
    // Operand order matters for subtract, which takes other away from before.
    Mesh result = operation == 0   ? csg_union(before, other)
                  : operation == 1 ? csg_subtract(before, other)
                                   : csg_intersect(before, other);
    // The boolean leaves loose edges and coplanar pieces behind: tidy them up.
    std::vector<std::uint32_t> edges;
    // Only alive edges are offered to the erase step, which runs before the coplanar merges.
    for (std::uint32_t e = 0; e < result.edges().size(); ++e) {
        if (result.edges()[e].alive) edges.push_back(e);
    }
    std::vector<std::uint32_t> erased;
    erase_isolated_edges(result, edges, erased);
    result.merge_coplanar_faces(0.999f);
    result.merge_coplanar_regions();
    // Constructed while the target still holds its old mesh, and alive until after the assignment.
    MeshBackup guard(*target, &after_counts, false);
    *target = std::move(result);
    executed = true;
}

void SolidBooleanCommand::undo() {
    if (!target || !executed) return;
    // Same guard as in redo with the flag reversed. The assignment copies, so before remains
    // available for the next redo.
    MeshBackup guard(*target, &after_counts, true);
    *target = before;
}

ImprintPushPullCommand::ImprintPushPullCommand(Mesh* m, std::vector<std::uint32_t> f, float d)
    : mesh(m), faces(std::move(f)), distance(d) {}

void ImprintPushPullCommand::redo() {
    // The callback's return value reports whether the edit succeeded; result is also kept for
    // is_noop. An empty face list takes the multi-face call, so front() is never used on it.
    journal_final_redo(mesh, executed, journal, [&] {
        result = faces.size() == 1 ? imprint_push_pull_face(*mesh, faces.front(), distance)
                                   : imprint_push_pull_faces(*mesh, faces, distance);
        return result.ok;
    });
}

void ImprintPushPullCommand::undo() {
    journal_final_undo(mesh, executed, journal);
}

}  // namespace zelkor
