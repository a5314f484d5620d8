// The face transform, make planar, mirror copy, intersect and plane cut commands.
#include "core/commands/face_transform_commands.h"

namespace zelkor {

// ---------------------------------------------------------------- face transforms

FaceTransformCommand::FaceTransformCommand(Mesh* m, std::vector<std::uint32_t> f)
    : mesh(m), faces(std::move(f)) {}

void FaceTransformCommand::redo() {
    if (!mesh) return;
    // A recorded journal marks the first run as done. Later redos replay it without calling
    // transform(), so moved keeps the count from the first run.
    if (journal.recorded()) {
        journal.redo(*mesh);
    } else {
        // Moving nothing still records a journal of no change: the transform never refuses.
        journal_first_run(journal, *mesh, [&] {
            moved = transform();
            return true;
        });
    }
    // Set even when no vertex moved; whether the command counts as a no-op is decided by the
    // journal, not by this flag.
    applied = true;
}

void FaceTransformCommand::undo() {
    if (!mesh || !applied) return;
    journal.undo(*mesh);
    applied = false;
}

TranslateFacesCommand::TranslateFacesCommand(Mesh* m, std::vector<std::uint32_t> f, Vec3 d,
                                             std::string label_text)
    : FaceTransformCommand(m, std::move(f)), text(std::move(label_text)), delta(d) {}

std::uint64_t TranslateFacesCommand::transform() {
    return mesh->translate_faces(faces, delta);
}

RotateFacesCommand::RotateFacesCommand(Mesh* m, std::vector<std::uint32_t> f, Vec3 p, Vec3 a,
                                       float angle_radians)
    : FaceTransformCommand(m, std::move(f)), pivot(p), axis(a), angle(angle_radians) {}

// The angle is in radians. As in the other transforms, the returned count ends up in moved.
std::uint64_t RotateFacesCommand::transform() {
    return mesh->rotate_faces(faces, pivot, axis, angle);
}

ScaleFacesCommand::ScaleFacesCommand(Mesh* m, std::vector<std::uint32_t> f, Vec3 p, Vec3 k)
    : FaceTransformCommand(m, std::move(f)), pivot(p), factors(k) {}

std::uint64_t ScaleFacesCommand::transform() {
    return mesh->scale_faces(faces, pivot, factors);
}

ScaleFacesInFrameCommand::ScaleFacesInFrameCommand(Mesh* m, std::vector<std::uint32_t> f,
                                                   const OrientedBox& box, Vec3 k)
    : FaceTransformCommand(m, std::move(f)), frame(box), factors(k) {}

std::uint64_t ScaleFacesInFrameCommand::transform() {
    return mesh->scale_faces_in_frame(faces, frame, factors);
}

std::unique_ptr<ScaleFacesInFrameCommand> make_scale_faces_in_frame_command(
    Mesh* mesh, std::vector<std::uint32_t> faces, const OrientedBox& frame, Vec3 size) {
    // The constructor is private and this function is its friend, so plain new is used;
    // std::make_unique could not reach it. A frame 2 long on an axis with a wanted size of 6 gets
    // factor 3 there, while a wanted size of 0 gives factor 1.
    return std::unique_ptr<ScaleFacesInFrameCommand>(new ScaleFacesInFrameCommand(
        mesh, std::move(faces), frame, frame.scale_to_size(size, 1e-6f)));
}

FlattenFacesToPlaneCommand::FlattenFacesToPlaneCommand(Mesh* m, std::vector<std::uint32_t> f,
                                                       Vec3 p, Vec3 n)
    : FaceTransformCommand(m, std::move(f)), point(p), normal(n) {}

std::uint64_t FlattenFacesToPlaneCommand::transform() {
    return mesh->flatten_faces_to_plane(faces, point, normal);
}

// ---------------------------------------------------------------- make planar

MakePlanarCommand::MakePlanarCommand(Mesh* m, std::vector<std::uint32_t> f, float t)
    : mesh(m), faces(std::move(f)), tolerance(t) {}

// Puts one stored set of positions back, matched to ids by index. Redo passes revive to mark the
// vertices alive again, while undo leaves their alive flags as they are.
void MakePlanarCommand::write(const std::vector<Vec3>& positions, bool revive) {
    mesh->touch(kDirtyVertices);
    const std::size_t n = std::min(ids.size(), positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (ids[i] >= mesh->vertices().size()) continue;
        Vertex& v = mesh->vertices().write(ids[i]);
        v.set_position(positions[i]);
        if (revive) v.alive = 1;
    }
    // Normals are recomputed only after the whole position loop, since a face's normal depends on
    // several vertices and would otherwise mix old and new positions. Dead and out-of-range faces
    // are skipped.
    for (std::uint32_t f : faces) {
        if (f < mesh->faces().size() && mesh->faces()[f].alive) mesh->update_face_normal(f);
    }
}

void MakePlanarCommand::redo() {
    if (!mesh) return;
    if (executed) {
        write(after, true);
        return;
    }
    // The id list is fixed once, before the operation, and both snapshots follow its order, so
    // before[i] and after[i] belong to ids[i].
    ids = unique_face_vertex_ids(*mesh, faces);
    before.clear();
    // Has to run before make_planar, which overwrites these positions.
    for (std::uint32_t v : ids) before.push_back(mesh->vertices()[v].position());
    result = make_planar(*mesh, faces, tolerance);
    // On refusal executed stays false, so the next redo collects ids and positions again from the
    // mesh as it is then.
    if (!result.ok) return;
    after.clear();
    for (std::uint32_t v : ids) after.push_back(mesh->vertices()[v].position());
    executed = true;
}

void MakePlanarCommand::undo() {
    // Tests result.ok, so a refused run has nothing to put back.
    if (!mesh || !result.ok) return;
    write(before, false);
}

// ---------------------------------------------------------------- mirror copies

MirrorFacesCommand::MirrorFacesCommand(Mesh* s, std::vector<std::uint32_t> f, Vec3 p, Vec3 n,
                                       Mesh* d)
    : source(s), faces(std::move(f)), point(p), normal(n), destination(d) {}

void MirrorFacesCommand::redo() {
    if (!source || !destination) return;
    // An empty list means no run has made a face yet. Undo does not clear it, so a redo after an
    // undo takes the replay branch.
    if (new_faces.empty()) {
        // Read before mirroring, which matters when source and destination are the same mesh. With
        // 20 faces there and three copies made, new_faces becomes 20, 21, 22.
        const std::uint64_t first = destination->faces().size();
        // The log is open only around the mirroring, so that what it appends is what replay and
        // kill later act on.
        log.open(*destination);
        std::vector<std::uint32_t> made;
        source->mirror_faces(made, faces, point, normal, *destination);
        log.close(*destination);
        for (std::uint64_t f = first; f < destination->faces().size(); ++f) {
            new_faces.push_back(static_cast<std::uint32_t>(f));
        }
        // Nothing was made, so applied stays false, undo does nothing and the next redo mirrors
        // again.
        if (new_faces.empty()) return;
    } else {
        log.replay(*destination);
    }
    applied = true;
}

void MirrorFacesCommand::undo() {
    if (!destination || !applied) return;
    log.kill(*destination);
    applied = false;
}

// ---------------------------------------------------------------- intersect

IntersectFacesCommand::IntersectFacesCommand(Mesh* m, std::vector<std::uint32_t> f)
    : mesh(m), faces(std::move(f)) {}

void IntersectFacesCommand::redo() {
    // The lambda's return value reports whether the intersection succeeded. The full result is
    // stored as well because is_noop reads its ok field.
    journal_final_redo(mesh, executed, journal, [&] {
        result = mesh->intersect_faces(faces);
        return result.ok != 0;
    });
}

void IntersectFacesCommand::undo() {
    journal_final_undo(mesh, executed, journal);
}

// ---------------------------------------------------------------- plane cuts

PlaneCutCommand::PlaneCutCommand(Mesh* m, Vec3 p, Vec3 n) : mesh(m), point(p), normal(n) {}

void PlaneCutCommand::redo() {
    // Calls the subclass's cut(), whose return value reports success, so the three plane cuts
    // differ only in that override.
    journal_final_redo(mesh, executed, journal, [&] { return cut(); });
}

void PlaneCutCommand::undo() {
    journal_final_undo(mesh, executed, journal);
}

SliceByPlaneCommand::SliceByPlaneCommand(Mesh* m, Vec3 p, Vec3 n, bool positive, bool with_cap)
    : PlaneCutCommand(m, p, n), keep_positive(positive), cap(with_cap) {}

bool SliceByPlaneCommand::cut() {
    // The slice result is a member, so callers can still read it after the run.
    result = mesh->slice_by_plane(point, normal, keep_positive, cap);
    return result.ok != 0;
}

SplitMeshByPlaneCommand::SplitMeshByPlaneCommand(Mesh* m, Vec3 p, Vec3 n)
    : PlaneCutCommand(m, p, n) {}

bool SplitMeshByPlaneCommand::cut() {
    result = mesh->split_by_plane(point, normal);
    return result.ok != 0;
}

SliceCapCommand::SliceCapCommand(Mesh* m, Vec3 p, Vec3 n, Vec3 out)
    : PlaneCutCommand(m, p, n), outward(out) {}

bool SliceCapCommand::cut() {
    // Returns true even when no loop was capped, so an empty run is not reported as a refusal;
    // is_noop then relies on the journal having no change. The loop count and the reversed flag
    // are filled through the pointers.
    capped = mesh->cap_boundary_on_plane(point, normal, outward, &loops, &reversed);
    return true;
}

}  // namespace zelkor
