// The Follow Me, profile sweep and loft commands over linked append logs.
#include "generators/sweep_commands.h"

#include <algorithm>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Projects p onto the line through a and b and clamps the parameter to 0..1, so points beyond an
// end measure to that end. With a at the origin, b at (10, 0, 0) and p at (12, 3, 0), t is 120 /
// 100 = 1.2, clamped to 1, and the distance is about 3.6. Ends closer than about 1e-6 count as one
// point, which avoids dividing by nearly zero.
float segment_distance(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    const float len2 = dot(d, d);
    if (len2 < 1e-12f) return distance(p, a);
    const float t = std::clamp(dot(p - a, d) / len2, 0.0f, 1.0f);
    return distance(p, a + d * t);
}

// The shared redo of the builders that fail before they append: a later run replays the log,
// the first one (final whatever its outcome) builds under it.
template <class Build>
void redo_linked_build(Mesh* mesh, bool& executed, LinkedAppendLog& log, Build&& build) {
    if (!mesh) return;
    if (executed) {
        log.replay(*mesh);
        return;
    }
    executed = true;
    log.first_run(*mesh, build);
}

}  // namespace

// ---------------------------------------------------------------- Follow Me

SweepAlongPathCommand::SweepAlongPathCommand(Mesh* m, std::uint32_t face, std::vector<Vec3> p,
                                             SweepOptions o, bool use_ring)
    : mesh(m),
      profile_face(face),
      path(std::move(p)),
      options(std::move(o)),
      use_profile_ring(use_ring) {}

// The path must not be empty, since its first point is read at once; redo checks that before
// calling. An open path passes only if it starts on the profile face, while a closed one may also
// pass near a corner of the ring.
bool SweepAlongPathCommand::profile_meets_path(const std::vector<Vec3>& ring) const {
    if (mesh->face_contains_point(profile_face, path.front(), 0.001f)) return true;
    const bool closed = path.size() >= 3 && distance(path.front(), path.back()) <= 1e-4f;
    if (!closed) return false;
    // A loop through the profile: some corner of it near some segment of the path.
    Aabb box;
    for (const Vec3& p : ring) box.include_point(p);
    // The reach grows with the profile: a flat 3 by 4 ring has a diagonal of 5, so a corner may
    // lie up to 1.25 from the path. The floor keeps tiny profiles from needing an exact hit.
    const float reach = std::max(0.25f * distance(box.min, box.max), 0.001f);
    for (const Vec3& p : ring) {
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            if (segment_distance(p, path[i], path[i + 1]) <= reach) return true;
        }
    }
    return false;
}

// The first run settles the outcome: a refusal or failed sweep leaves result.ok false, and later
// calls return without touching the mesh. After a success, later calls replay the log and then
// erase the profile face separately, matching undo, which restores it separately.
void SweepAlongPathCommand::redo() {
    if (!mesh) return;
    if (executed) {
        if (!result.ok) return;
        log.replay(*mesh);
        if (profile_erased) mesh->erase_face(profile_face);
        return;
    }
    executed = true;
    if (profile_face >= mesh->faces().size() || !mesh->faces()[profile_face].alive) {
        result.message = "source face is invalid or already dead";
        return;
    }
    // Ids and positions are copied while the face is alive, because the build may erase it before
    // the sweep reads the ring.
    const std::vector<std::uint32_t> ids = mesh->face_vertices(profile_face);
    std::vector<Vec3> ring;
    for (std::uint32_t v : ids) {
        if (v >= mesh->vertices().size()) {
            result.message = "source face ring references a missing vertex";
            return;
        }
        ring.push_back(mesh->vertices()[v].position());
    }
    if (!path.empty() && !profile_meets_path(ring)) {
        result.message = "the profile and the path do not meet";
        return;
    }
    bool erased_first = false;
    log.first_run(*mesh, [&] {
        SweepOptions copy = options;
        if (copy.profile_vertices.empty() && !copy.closed && use_profile_ring) {
            // Counts the sides with a living face across them. For a square, 0 means the face
            // stands alone and 4 means it is surrounded; in both cases its own vertices start the
            // sweep. With 1 to 3 the options stay as given and the face is erased only after a
            // successful sweep.
            std::size_t beside = 0;
            const std::vector<std::uint32_t> sides = mesh->face_half_edges(profile_face);
            for (std::uint32_t h : sides) {
                const std::uint32_t twin = mesh->half_edges()[h].twin;
                if (twin >= mesh->half_edges().size()) continue;
                const std::uint32_t f = mesh->half_edges()[twin].face;
                if (f != kNoId && f != profile_face && f < mesh->faces().size() &&
                    mesh->faces()[f].alive)
                    ++beside;
            }
            const bool lone = beside == 0;
            if (lone || beside == sides.size()) {
                copy.profile_vertices = ids;
                copy.cap_reused_start = lone;
                // Edge ids are gathered before the face is erased, and edges already dead by then
                // are skipped.
                std::vector<std::uint32_t> ring_edges;
                for (std::uint32_t h : sides) ring_edges.push_back(mesh->half_edges()[h].edge);
                profile_erased = mesh->erase_face(profile_face);
                erased_first = profile_erased;
                if (lone) {
                    for (std::uint32_t e : ring_edges) {
                        if (e < mesh->edges().size() && mesh->edges()[e].alive) mesh->erase_edge(e);
                    }
                }
            }
        }
        result = sweep_ring_along_polyline(*mesh, ring, path, copy);
        if (result.ok && !erased_first) profile_erased = mesh->erase_face(profile_face);
        return result.ok;
    });
    // A sweep that fails after the early erase must give the face back here, since undo does
    // nothing when result.ok is false.
    if (!result.ok && erased_first) {
        mesh->restore_face(profile_face);
        profile_erased = false;
    }
}

// Reverses redo's order: the log is undone first, then the profile face returns.
void SweepAlongPathCommand::undo() {
    if (!mesh || !executed || !result.ok) return;
    log.undo(*mesh);
    if (profile_erased) mesh->restore_face(profile_face);
}

// ---------------------------------------------------------------- profile sweeps and lofts

SweepProfileCommand::SweepProfileCommand(Mesh* m, Profile p, std::vector<Vec3> route,
                                         ProfilePlacement place, SweepOptions o)
    : mesh(m),
      profile(std::move(p)),
      path(std::move(route)),
      placement(place),
      options(std::move(o)) {}

// The result is written only by the first run; later calls replay the log, so changing the
// profile, path or options afterwards has no effect.
void SweepProfileCommand::redo() {
    redo_linked_build(mesh, executed, log, [&] {
        result = sweep_profile_along_path(*mesh, profile, path, placement, options);
        return result.ok;
    });
}

void SweepProfileCommand::undo() {
    if (mesh && executed) log.undo(*mesh);
}

LoftSectionsCommand::LoftSectionsCommand(Mesh* m, std::vector<LoftSection> s, LoftOptions o)
    : mesh(m), sections(std::move(s)), options(o) {}

void LoftSectionsCommand::redo() {
    redo_linked_build(mesh, executed, log, [&] {
        result = loft_polylines(*mesh, sections, options);
        return result.ok;
    });
}

void LoftSectionsCommand::undo() {
    if (mesh && executed) log.undo(*mesh);
}

}  // namespace zelkor
