// Push/Pull and Offset on a single click.
#include "tools/face_tools.h"

#include <memory>

#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/modelling_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {

namespace {
// The range is tested before the flag, so a negative id or one past the end never indexes the face
// list.
bool alive_face(const Mesh& mesh, std::int32_t f) {
    return f >= 0 && std::uint32_t(f) < mesh.faces().size() && mesh.faces()[std::uint32_t(f)].alive;
}
}  // namespace

void PushPullTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr || context.history == nullptr) return;
    face = context.face_at(*context.mesh, point);
    push_face(context, face);
}

// Needs a history as well as a mesh, because both edits run as commands; `face` changes only once
// the id has passed the test.
bool PushPullTool::push_face(ToolContext& context, std::int32_t f) {
    if (context.mesh == nullptr || context.history == nullptr) return false;
    Mesh& mesh = *context.mesh;
    if (!alive_face(mesh, f)) return false;
    face = f;
    if (context.alt) {
        // The face slides along its normal; no side faces are made.
        const Vec3 delta = mesh.faces()[std::uint32_t(face)].normal * distance;
        // With a normal of (0, 0, 1) and the default distance of 3, delta is (0, 0, 3).
        context.history->execute(std::make_unique<TranslateFacesCommand>(
            &mesh, std::vector<std::uint32_t>{std::uint32_t(face)}, delta));
    } else {
        context.history->execute(
            std::make_unique<PushPullCommand>(&mesh, std::uint32_t(face), distance, false));
    }
    // The edit has changed the mesh the inference data describes, so it is rebuilt after the
    // command and not before.
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
    return true;
}

void OffsetTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    offset_face(context, context.face_at(*context.mesh, point));
}

bool OffsetTool::offset_face(ToolContext& context, std::int32_t f) {
    if (context.mesh == nullptr) return false;
    Mesh& mesh = *context.mesh;
    if (!alive_face(mesh, f)) return false;
    face = f;
    // The count taken before the edit is the only evidence of success: an offset that leaves the
    // number of live faces as it was is reported as false.
    const std::uint64_t before = mesh.count_alive_faces();
    // Unlike push_face, this works without a history; the mesh is then edited directly and no
    // command is recorded for undo.
    if (context.history != nullptr) {
        context.history->execute(
            std::make_unique<OffsetFaceCommand>(&mesh, std::uint32_t(f), distance));
    } else {
        mesh.offset_face(std::uint32_t(f), distance);
    }
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
    return mesh.count_alive_faces() != before;
}

}  // namespace zelkor
