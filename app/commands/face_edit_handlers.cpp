// The keyboard commands that act on the target faces at once, without a tool: turn, scale
// and move them by fixed steps, mirror and flatten them across the view plane, duplicate,
// extrude along the view direction, inset, triangulate or split one face; and the join of
// coplanar faces' edges. They edit the mesh whose ids the selection holds (the open group's,
// else the model's). Each runs one command through the history (a failed trial run never
// reaches it) and writes one status line. Cost: the command's.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/app_state.h"
#include "app/commands/commands_internal.h"
#include "app/input/input_internal.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/document/wide_texts.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/modelling_commands.h"
#include "core/commands/repair_commands.h"

namespace zelkor {

namespace {

using command_detail::finish_mesh_edit;
using command_detail::status_format;

using input_detail::active_mesh_of;
using input_detail::refresh_inference;

// The centre the turns, scales and mirror work about: the faces' centroid, else the centre of
// their box, else the origin.
Vec3 faces_pivot(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    Vec3 p;
    if (mesh.centroid_of_faces(faces, p)) return p;
    Aabb box;
    if (mesh.compute_aabb_of_faces(faces, box) && !box.is_empty()) return (box.min + box.max) * 0.5f;
    return {};
}

// From the eye into the scene; zero when the eye sits on the target.
Vec3 view_direction(const AppState& s) {
    const Vec3 d = s.view_camera.target - s.view_camera.eye;
    if (length(d) < 1e-12f) return {};
    return normalize(d);
}

// The command's first run happens here, outside the history; only a run that made something
// is handed to the history, whose redo then replays it.
template <typename C>
C* run_after_trial(std::unique_ptr<C> command, bool (*made)(const C&)) {
    command->redo();
    if (!made(*command)) return nullptr;
    return static_cast<C*>(run_command(std::move(command)));
}

// A merge that owns the copy it appends, so the history never points at a freed mesh.
class MergeOwnedCopyCommand : public MergeMeshCommand {
  public:
    MergeOwnedCopyCommand(Mesh* target, std::unique_ptr<Mesh> copy, const Mat4& transform)
        : MergeMeshCommand(target, copy.get(), transform), copy_(std::move(copy)) {}

  private:
    std::unique_ptr<Mesh> copy_;
};

void rotate_faces(float angle) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Rotate Faces: select at least 1 face";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    auto* c = static_cast<RotateFacesCommand*>(run_command(
        std::make_unique<RotateFacesCommand>(&mesh, faces, faces_pivot(mesh, faces), Vec3{0, 0, 1}, angle)));
    finish_mesh_edit(s, status_format("Rotated %llu vertices", static_cast<unsigned long long>(c ? c->moved : 0)));
}

void scale_faces(float factor) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Scale Faces: select at least 1 face";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    auto* c = static_cast<ScaleFacesCommand*>(run_command(std::make_unique<ScaleFacesCommand>(
        &mesh, faces, faces_pivot(mesh, faces), Vec3{factor, factor, factor})));
    const unsigned long long n = c ? c->moved : 0;
    const char* change = factor >= 1.0f ? "grown" : "shrunk";
    const double percent = std::fabs(1.0 - static_cast<double>(factor)) * 100.0;
    finish_mesh_edit(s, n == 0   ? std::string("Scaled 0 vertices (selection unchanged)")
                   : n == 1 ? status_format("Scaled 1 vertex (selection %s %.1f%%)", change, percent)
                            : status_format("Scaled %llu vertices (selection %s %.1f%%)", n, change, percent));
}

void translate_faces(Vec3 offset) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Translate Faces: select at least 1 face";
        return;
    }
    auto* c = static_cast<TranslateFacesCommand*>(
        run_command(std::make_unique<TranslateFacesCommand>(&active_mesh_of(s), faces, offset)));
    finish_mesh_edit(s, status_format("Translated %llu vertices", static_cast<unsigned long long>(c ? c->moved : 0)));
}

void mirror_faces_by_view() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Mirror: no faces selected";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    auto* c = run_after_trial(
        std::make_unique<MirrorFacesCommand>(&mesh, faces, faces_pivot(mesh, faces), view_direction(s), &mesh),
        +[](const MirrorFacesCommand& m) { return !m.new_faces.empty(); });
    if (!c) {
        s.status_text = "Mirror: nothing mirrored (degenerate view direction or invalid selection)";
        return;
    }
    select_after_edit(s, EditSelection::of_faces(c->new_faces));
    finish_mesh_edit(s, status_format("Mirrored %zu face(s)", c->new_faces.size()));
}

void duplicate_faces() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Duplicate faces: select at least 1 face first";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    auto copy = std::make_unique<Mesh>();
    mesh.duplicate_faces(faces, *copy);
    bool any = false;
    for (const Face& f : copy->faces()) any = any || f.alive;
    if (!any) {
        s.status_text = "Duplicate faces: nothing to duplicate";
        return;
    }
    auto* c = run_after_trial(
        std::make_unique<MergeOwnedCopyCommand>(&mesh, std::move(copy), Mat4::translation({0.1f, 0.1f, 0.0f})),
        +[](const MergeOwnedCopyCommand& m) { return m.applied; });
    if (!c) {
        s.status_text = "Duplicate faces: merge failed";
        return;
    }
    replace_face_selection(s, c->new_faces);
    finish_mesh_edit(s, status_format("Duplicated %zu face(s)", c->new_faces.size()));
}

void extrude_along_view() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Extrude: select at least 1 face";
        return;
    }
    auto* c = run_after_trial(std::make_unique<ExtrudeFacesAlongVectorCommand>(&active_mesh_of(s), faces, view_direction(s)),
                              +[](const ExtrudeFacesAlongVectorCommand& e) { return e.applied; });
    if (!c) {
        s.status_text = "Extrude: could not extrude any selected face";
        return;
    }
    finish_mesh_edit(s, status_format("Extruded %zu face(s) into %zu new face(s) along view direction", faces.size(),
                        c->new_faces.size()));
}

constexpr float kInsetMetres = 0.1f;

void inset_face() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Inset Face: select exactly 1 face";
        return;
    }
    auto* c = static_cast<InsetFaceCommand*>(
        run_command(std::make_unique<InsetFaceCommand>(&active_mesh_of(s), faces[0], kInsetMetres)));
    if (!c || !c->ok) {
        finish_mesh_edit(s, "Inset Face: failed (degenerate bisector or collapsed result)");
        return;
    }
    finish_mesh_edit(s, status_format("Inset Face: created new face F%u (%s default)", c->new_face,
                        wide_length_text(kInsetMetres).c_str()));
}

void split_face() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Split face: select exactly 1 face first";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    auto* c = run_after_trial(
        std::make_unique<SplitFaceByPlaneCommand>(&mesh, faces[0], mesh.face_center(faces[0]), view_direction(s)),
        +[](const SplitFaceByPlaneCommand& sp) { return sp.applied; });
    if (!c) {
        s.status_text = "Split face: plane does not cross the selected face";
        return;
    }
    select_after_edit(s);
    finish_mesh_edit(s, "Split face into 2 faces");
}

void triangulate_face() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Triangulate face: select exactly 1 face first";
        return;
    }
    auto* c = static_cast<TriangulateFaceCommand*>(
        run_command(std::make_unique<TriangulateFaceCommand>(&active_mesh_of(s), faces[0])));
    if (!c || !c->executed || c->new_faces.empty()) {
        s.status_text = "Triangulate face: already a triangle (or invalid/dead face)";
        return;
    }
    select_after_edit(s);
    finish_mesh_edit(s, status_format("Triangulated face into %zu triangles", c->new_faces.size()));
}

// The target faces pressed onto the plane through their pivot square to the view direction.
void flatten_selection() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Flatten: no faces selected";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    const Vec3 pivot = faces_pivot(mesh, faces);
    auto* c = static_cast<FlattenFacesToPlaneCommand*>(run_command(
        std::make_unique<FlattenFacesToPlaneCommand>(&mesh, std::move(faces), pivot, view_direction(s))));
    const unsigned long long n = c ? c->moved : 0;
    finish_mesh_edit(s, n == 0   ? std::string("Flattened 0 vertices (already coplanar)")
                   : n == 1 ? std::string("Flattened 1 vertex")
                            : status_format("Flattened %llu vertices", n));
}

// The edges between coplanar neighbours made soft (faces within a cosine of 0.999): among
// two or more target faces, else over the whole edited mesh; one undo step.
void join_coplanar_edges() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    Mesh& mesh = active_mesh_of(s);
    auto command = faces.size() >= 2 ? std::make_unique<JoinFacesCommand>(&mesh, std::move(faces), 0.999f)
                                     : std::make_unique<JoinFacesCommand>(&mesh, 0.999f);
    auto* c = static_cast<JoinFacesCommand*>(run_command(std::move(command)));
    finish_mesh_edit(s, status_format("Joined %d coplanar edge(s) (soft)", c ? static_cast<int>(c->count) : 0));
}

}  // namespace

namespace command_detail {

void finish_mesh_edit(AppState& s, std::string status) {
    s.status_text = std::move(status);
    refresh_inference();
    s.scene_dirty = true;
}

void rotate_faces_command(float angle) { rotate_faces(angle); }
void scale_faces_command(float factor) { scale_faces(factor); }
void translate_faces_command(Vec3 offset) { translate_faces(offset); }
void mirror_faces_by_view_command() { mirror_faces_by_view(); }
void duplicate_faces_command() { duplicate_faces(); }
void extrude_along_view_command() { extrude_along_view(); }
void inset_face_command() { inset_face(); }
void split_face_command() { split_face(); }
void join_coplanar_edges_command() { join_coplanar_edges(); }
void triangulate_face_command() { triangulate_face(); }
void flatten_selection_command() { flatten_selection(); }

}  // namespace command_detail

}  // namespace zelkor
