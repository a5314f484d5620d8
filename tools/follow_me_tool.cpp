/*
 * Collects a profile face and a path over one or more clicks and turns them into a single mesh
 * edit. The first click picks the profile; the path then comes from the preset, from another
 * face's outline, from a guide or from clicked points, and each of these ends in sweep. That
 * method tries a straight push or pull, then a carve round a closed loop, and last a general
 * sweep. It leaves the profile and the stored paths to its callers, which clear them on success
 * and decide what to keep on failure. The prompt is worked out from the same fields, including the
 * message of a refused sweep.
 */
#include "tools/follow_me_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/commands/modelling_commands.h"
#include "core/foundation/units.h"
#include "core/mesh/mesh.h"
#include "generators/sweep_commands.h"
#include "tools/follow_paths.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

// The stored id can outlive its face when the mesh is edited between clicks, so it is tested again
// before each use; -1 fails here too.
bool FollowMeTool::profile_valid(const Mesh& mesh) const {
    return profile >= 0 && std::uint64_t(profile) < mesh.faces().size() && mesh.faces()[profile].alive;
}

// Dereferences the mesh whenever there is inference data, so callers must have checked the mesh
// first.
void FollowMeTool::anchor_on_profile(ToolContext& context) const {
    if (context.inference != nullptr && profile_valid(*context.mesh)) {
        context.inference->anchor = context.mesh->face_center(std::uint32_t(profile));
    }
}

// preset_closed keeps its value: it is read only when preset_path has points, and set_path writes
// the two together.
void FollowMeTool::reset() {
    profile = -1;
    clicked_path.clear();
    preset_path.clear();
    message.clear();
    swept_length = 0.0f;
    folded_corners = 0;
    swept = false;
}

void FollowMeTool::done(ToolContext& context) {
    if (context.inference != nullptr) {
        rebuild_inference_with_index(*context.inference, *context.mesh);
        // The anchor belonged to the finished gesture; left in place, it would carry over to the
        // next one.
        context.inference->anchor.reset();
    }
}

void FollowMeTool::on_click(ToolContext& context, const Vec3& c) {
    if (context.mesh == nullptr || context.history == nullptr) return;
    Mesh& mesh = *context.mesh;
    // Also taken when an earlier profile has died: this click then picks a new one, and points
    // clicked for the old one are dropped.
    if (!profile_valid(mesh)) {
        profile = context.face_at(mesh, c);
        clicked_path.clear();
        if (profile == -1) return;
        if (preset_path.size() >= 2) {
            // The normal is refreshed first because orient_closed_path uses it to choose where the
            // loop starts.
            mesh.update_face_normal(std::uint32_t(profile));
            const Vec3 centre = mesh.face_center(std::uint32_t(profile));
            std::vector<Vec3> path;
            if (preset_closed) {
                // The loop comes back with its first point repeated at the end, which is how the
                // carve in sweep recognises a closed path.
                path = orient_closed_path(preset_path, normalize(mesh.faces()[profile].normal), centre);
            } else {
                path = preset_path;
                // An open path must set out from the profile. It is reversed only when the face
                // holds the last point, within 0.001, and not the first; if it holds both or
                // neither, the given order stays.
                if (!mesh.face_contains_point(std::uint32_t(profile), path.front(), 0.001f) &&
                    mesh.face_contains_point(std::uint32_t(profile), path.back(), 0.001f)) {
                    std::reverse(path.begin(), path.end());
                }
            }
            message.clear();
            // On failure the preset path is kept, so the next click can try another profile on it;
            // the profile itself is dropped either way.
            if (sweep(context, path)) {
                preset_path.clear();
                clicked_path.clear();
            }
            profile = -1;
            return;
        }
        anchor_on_profile(context);
        return;
    }
    if (context.alt) {
        clicked_path.clear();
        const std::int32_t f = context.face_at(mesh, c);
        // A miss or the profile itself gives an empty ring, which the size test below turns away
        // while the profile stays picked.
        const std::vector<std::uint32_t> ring =
            f >= 0 && f != profile ? mesh.face_vertices(std::uint32_t(f)) : std::vector<std::uint32_t>{};
        if (ring.size() < 3) {
            anchor_on_profile(context);
            return;
        }
        std::vector<Vec3> outline;
        for (std::uint32_t v : ring) outline.push_back(mesh.vertices()[v].position());
        mesh.update_face_normal(std::uint32_t(profile));
        // With no centre given, the loop starts at an outline corner, the one whose next segment
        // runs most nearly along the profile's normal.
        const std::vector<Vec3> path =
            orient_closed_path(outline, normalize(mesh.faces()[profile].normal), std::nullopt);
        if (sweep(context, path)) {
            profile = -1;
            clicked_path.clear();
        } else {
            anchor_on_profile(context);
        }
        return;
    }
    const Vec3 p = snap_cursor(context, c, true);
    if (clicked_path.empty()) {
        for (const Guide& guide : mesh.guides()) {
            // A guide counts when either end is within 0.15 of the snapped point, and the first in
            // list order wins. Whichever end was clicked, the path runs from a to b, moved to the
            // face centre: a guide from (0, 0, 0) to (0, 0, 2) and a centre of (5, 5, 0) give (5,
            // 5, 0) to (5, 5, 2).
            if (distance(p, guide.a) > 0.15f && distance(p, guide.b) > 0.15f) continue;
            const Vec3 centre = mesh.face_center(std::uint32_t(profile));
            if (sweep(context, {centre, centre + (guide.b - guide.a)})) {
                profile = -1;
                clicked_path.clear();
            }
            // Returns even if the sweep was refused, so a click on a guide end never becomes the
            // first point of a clicked path.
            return;
        }
        clicked_path.push_back(p);
        if (context.inference != nullptr) context.inference->anchor = p;
        return;
    }
    clicked_path.push_back(p);
    if (context.ctrl) {
        if (context.inference != nullptr) context.inference->anchor = p;
        return;
    }
    // After a refusal the points go but the profile stays, so the user can draw another path at
    // once.
    if (!finish_path(context)) {
        clicked_path.clear();
        anchor_on_profile(context);
    }
}

// Only the shape of the clicked path matters, not where it was drawn: it is shifted so that its
// first point lands on the face centre. Clicks at (1, 0, 0) and (4, 0, 0) with a centre of (0, 2,
// 5) sweep from (0, 2, 5) to (3, 2, 5). On failure the state is left for the caller to tidy.
bool FollowMeTool::finish_path(ToolContext& context) {
    if (context.mesh == nullptr || clicked_path.size() < 2 || !profile_valid(*context.mesh)) return false;
    const Vec3 centre = context.mesh->face_center(std::uint32_t(profile));
    const Vec3 f0 = clicked_path.front();
    std::vector<Vec3> path;
    for (const Vec3& q : clicked_path) path.push_back(q - f0 + centre);
    if (!sweep(context, path)) return false;
    profile = -1;
    clicked_path.clear();
    return true;
}

bool FollowMeTool::sweep(ToolContext& context, const std::vector<Vec3>& path) {
    if (context.mesh == nullptr || context.history == nullptr || path.size() < 2) return false;
    Mesh& mesh = *context.mesh;
    if (!profile_valid(mesh)) return false;
    const std::uint32_t face = std::uint32_t(profile);
    mesh.update_face_normal(face);
    const Vec3 n = normalize(mesh.faces()[face].normal);
    const Vec3 d = path[1] - path[0];
    const float l = length(d);
    // The first segment sets the direction and is divided by its length below, so one that is too
    // short is refused.
    if (l < 1e-4f) return false;
    // 0.9999 allows about 0.8 degrees between the path and the normal. The sign comes from the
    // side the path leaves on: with normal (0, 0, 1) and d = (0, 0, -2) the distance is -2, a push
    // inwards.
    if (path.size() == 2 && std::fabs(dot(d * (1.0f / l), n)) > 0.9999f) {
        const float signed_distance = dot(n, d) >= 0.0f ? l : -l;
        if (std::fabs(signed_distance) < 1e-4f) return false;
        swept_length = signed_distance;
        context.history->execute(std::make_unique<PushPullCommand>(&mesh, face, signed_distance, false));
        done(context);
        folded_corners = 0;
        swept = false;
        return true;
    }
    // Tried before the general sweep. An open path is refused there because its ends lie apart,
    // and a refused carve falls through to the sweep below.
    if (carve_along_closed_path(context, face, path)) {
        float total = 0.0f;
        for (std::size_t i = 1; i < path.size(); ++i) total += distance(path[i - 1], path[i]);
        swept_length = total;
        folded_corners = 0;
        swept = true;
        done(context);
        return true;
    }
    SweepOptions options;
    options.closed = false;
    options.caps = true;
    options.link = true;
    auto command = std::make_unique<SweepAlongPathCommand>(&mesh, face, path, options);
    // The history takes ownership of the command, so this pointer is kept to read the result and
    // holds good only while the history keeps the command.
    SweepAlongPathCommand* raw = command.get();
    context.history->execute(std::move(command));
    if (!raw->result.ok) {
        // Kept for the prompt, which turns this text into advice for the user.
        message = raw->result.message;
        return false;
    }
    swept_length = raw->result.path_length;
    folded_corners = raw->result.pinched;
    swept = true;
    done(context);
    return true;
}

ToolPreview FollowMeTool::preview(const ToolContext& context, const Vec3& c) const {
    ToolPreview out;
    if (context.mesh == nullptr || !profile_valid(*context.mesh)) return out;
    const Mesh& mesh = *context.mesh;
    std::vector<Vec3> outline;
    for (std::uint32_t v : mesh.face_vertices(std::uint32_t(profile))) {
        if (v < mesh.vertices().size()) outline.push_back(mesh.vertices()[v].position());
    }
    out.add_polyline(outline, true);
    const Vec3 centre = mesh.face_center(std::uint32_t(profile));
    out.add_marker(centre, 1);
    if (clicked_path.empty()) return out;
    const Vec3 f0 = clicked_path.front();
    std::vector<Vec3> moved;
    for (const Vec3& q : clicked_path) {
        // The same shift as in finish_path, so the preview lies where the sweep will run and not
        // where the points were clicked.
        moved.push_back(q - f0 + centre);
        out.add_marker(moved.back(), 1);
    }
    moved.push_back(c - f0 + centre);
    out.add_polyline(moved, false);
    out.add_marker(moved.back(), 0);
    return out;
}

std::string FollowMeTool::prompt() const {
    if (profile != -1 && clicked_path.empty()) {
        return "Click a Tape guide end, or the start of the path \xe2\x80\x94 Alt+click a face to sweep round its "
               "outline";
    }
    if (profile != -1 && clicked_path.size() == 1) {
        return "Click the end of the path \xe2\x80\x94 Ctrl+click to keep adding corners, Alt+click a face to "
               "sweep round its outline";
    }
    if (profile != -1) {
        return "Path: " + std::to_string(clicked_path.size()) +
               " points \xe2\x80\x94 Ctrl+click for another corner, Alt+click a face to sweep round its outline, "
               "click or Enter to sweep";
    }
    if (preset_path.size() < 2) {
        // The magnitude is tested because an inward push stores a negative length. A successful
        // preset sweep also ends up here, as its path has been cleared.
        if (std::fabs(swept_length) > 1e-4f) {
            const std::string len = format_length_approx(swept_length, unit);
            if (swept && folded_corners != 0) {
                return "Swept " + len + " \xe2\x80\x94 " + std::to_string(folded_corners) +
                       " corner(s) turn tighter than the profile is wide and fold through themselves";
            }
            return "Swept " + len + " \xe2\x80\x94 click another face to sweep again";
        }
        return "Click the face to sweep";
    }
    if (message.empty()) return "Click the profile face \xe2\x80\x94 it sweeps along the selected path";
    // These texts are compared whole with the message sweep stored, so both sides must be changed
    // together; a reworded one drops to the general sentence at the end.
    if (message == "the profile and the path do not meet") {
        return "Follow Me \xe2\x80\x94 the profile has to touch the selected path: it must start (or end) on that "
               "face. Click the profile again";
    }
    if (message == "profile plane is parallel to the first path segment") {
        return "Follow Me \xe2\x80\x94 the profile lies along the path, so there is nothing to sweep. Click another "
               "profile";
    }
    return "Follow Me \xe2\x80\x94 could not sweep: " + message + ". Click another profile";
}

}  // namespace zelkor
