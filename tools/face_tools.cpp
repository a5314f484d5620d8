// Push/Pull and Offset on a single click.
#include "tools/face_tools.h"

#include <memory>

#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/modelling_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {

void PushPullTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr || context.history == nullptr) return;
    Mesh& mesh = *context.mesh;
    face = context.face_at(mesh, point);
    if (face < 0) return;
    if (context.alt) {
        // The face slides along its normal; no side faces are made.
        const Vec3 delta = mesh.faces()[std::uint32_t(face)].normal * distance;
        context.history->execute(std::make_unique<TranslateFacesCommand>(
            &mesh, std::vector<std::uint32_t>{std::uint32_t(face)}, delta));
    } else {
        context.history->execute(
            std::make_unique<PushPullCommand>(&mesh, std::uint32_t(face), distance, false));
    }
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
}

void OffsetTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::int32_t f = context.face_at(mesh, point);
    if (f < 0) return;
    if (context.history != nullptr) {
        context.history->execute(
            std::make_unique<OffsetFaceCommand>(&mesh, std::uint32_t(f), distance));
    } else {
        mesh.offset_face(std::uint32_t(f), distance);
    }
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
}

}  // namespace zelkor
