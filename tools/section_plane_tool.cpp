/*
 * Places a section plane on a clicked face or on the hovered plane of a group, and then shifts it
 * by a distance. on_click works out a point and normal, converts them to world space, adds the
 * section to the document and activates it. It keeps the index in section, which offset_by needs
 * in order to move that plane. placed and no_face carry the outcome to the prompt, while preview
 * draws from the context alone.
 */
#include "tools/section_plane_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/commands/history.h"
#include "core/commands/scene_commands.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

void SectionPlaneTool::on_click(ToolContext& context, const Vec3& c) {
    placed = false;
    no_face = false;
    if (context.mesh == nullptr || context.document == nullptr) return;
    Mesh& mesh = *context.mesh;
    Document& document = *context.document;
    // A face of a group or component under the cursor (the hover plane) wins over the
    // nearest face of the edited mesh, which is only a guess when no face of it is hovered.
    const bool hover_plane_first = !context.has_hover && context.has_hover_plane &&
                                   length_squared(context.hover_plane_normal) >= 1e-12f;
    // -1 sends the code to the hover plane branch below.
    const std::int32_t f = hover_plane_first ? -1 : context.face_at(mesh, c);
    Vec3 n;
    Vec3 p0;
    if (f >= 0 && std::uint64_t(f) < mesh.faces().size()) {
        // The normal is refreshed before it is read, since edits may have left the stored one
        // behind. A face whose normal is still near zero spans no plane, and the click ends
        // without placing anything.
        mesh.update_face_normal(std::uint32_t(f));
        const std::vector<std::uint32_t> ring = mesh.face_vertices(std::uint32_t(f));
        const Vec3 stored = mesh.faces()[f].normal;
        if (length_squared(stored) < 1e-12f || ring.empty() || ring[0] >= mesh.vertices().size()) return;
        n = normalize(stored);
        p0 = mesh.vertices()[ring[0]].position();
    } else {
        if (!context.has_hover_plane || length_squared(context.hover_plane_normal) < 1e-12f) {
            no_face = true;
            return;
        }
        n = normalize(context.hover_plane_normal);
        p0 = context.hover_plane_point;
    }
    // Drops the click onto the plane along its normal: for the plane z = 2, a click at (1,1,5)
    // becomes (1,1,2). Ctrl then reverses only the facing; the point stays.
    const Vec3 q = c - n * dot(c - p0, n);
    if (context.ctrl) n = -n;
    // The face and the click are in the coordinates of the edited frame, while the section is
    // stored in world space.
    const Vec3 pw = context.frame.point_to_world(q);
    const Vec3 nw = context.frame.direction_to_world(n);

    SectionPlane record;
    record.name = "Section " + std::to_string(document.section_count() + 1);
    record.point = pw;
    record.normal = nw;
    record.active = false;
    std::int32_t index = -1;
    if (context.history != nullptr) {
        // Adding and activating are two commands, grouped so that they belong to one step. The
        // scope closes at the end of this branch.
        CommandGroupScope group(*context.history, "Section Plane");
        auto add = std::make_unique<AddSectionCommand>(&document, record);
        // The history takes ownership, so this plain pointer is kept to read the outcome. It
        // relies on the command still existing after execute.
        AddSectionCommand* raw = add.get();
        context.history->execute(std::move(add));
        // When the section was not added there is no index to activate, and placed stays false.
        if (!raw->executed) return;
        index = raw->index;
        context.history->execute(std::make_unique<SetSectionActiveCommand>(&document, index, true));
    } else {
        index = document.add_section(record);
        if (index < 0) return;
        document.set_section_active(index, true);
    }
    placed = true;
    section = index;
    point = pw;
    normal = nw;
}

// Moves the last placed section against its normal: at z = 5 with normal (0,0,1), a distance of 2
// puts it at z = 3. Zero, negative and NaN distances are refused, as is an index the document no
// longer has.
bool SectionPlaneTool::offset_by(ToolContext& context, float distance) {
    if (context.document == nullptr || section < 0 ||
        std::uint64_t(section) >= context.document->section_count() || !(distance > 0.0f)) {
        return false;
    }
    SectionPlane& plane = context.document->sections[std::size_t(section)];
    // The stored normal is normalised so that the distance is in true units; if it is near zero,
    // the normal kept from placing is used.
    const Vec3 n = length_squared(plane.normal) > 1e-12f ? normalize(plane.normal) : normal;
    const Vec3 moved = plane.point - n * distance;
    if (context.history != nullptr) {
        auto command = std::make_unique<UpdateSectionCommand>(context.document, section, moved, n);
        UpdateSectionCommand* raw = command.get();
        context.history->execute(std::move(command));
        if (!raw->applied) return false;
    } else {
        plane.point = moved;
    }
    point = moved;
    placed = true;
    return true;
}

ToolPreview SectionPlaneTool::preview(const ToolContext& context, const Vec3& c) const {
    ToolPreview out;
    if (context.mesh == nullptr) return out;
    const Mesh& mesh = *context.mesh;
    const std::int32_t f = context.face_at(mesh, c);
    const bool valid_face = f >= 0 && std::uint64_t(f) < mesh.faces().size();
    if (!valid_face && context.has_hover_plane && length_squared(context.hover_plane_normal) > 1e-12f) {
        Vec3 n = normalize(context.hover_plane_normal);
        if (context.ctrl) n = -n;
        const Vec3 p = c - n * dot(c - context.hover_plane_point, n);
        // The helper axis must not run parallel to n, or the cross product would vanish. For n =
        // (0,0,1) it switches to x, giving u = (0,1,0) and v = (-1,0,0).
        const Vec3 h = std::fabs(n.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        const Vec3 u = normalize(cross(n, h));
        const Vec3 v = normalize(cross(n, u));
        // The square grows with the pick radius but not below 0.25: a radius of 0.1 gives a half
        // side of 0.8, and 0.01 gives 0.25.
        const float half = context.pick_radius > 0.0f ? std::max(8.0f * context.pick_radius, 0.25f) : 0.5f;
        out.add_polyline({p - u * half - v * half, p + u * half - v * half, p + u * half + v * half,
                          p - u * half + v * half},
                         true);
        out.add_marker(p, 1);
        out.segments.push_back({p, p + n * half});
        out.add_marker(p + n * half, 0);
        return out;
    }
    if (!valid_face || !mesh.faces()[f].alive) return out;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(std::uint32_t(f));
    if (ring.size() < 3) return out;
    std::vector<Vec3> outline;
    for (std::uint32_t v : ring) {
        // Corners with an index outside the mesh are left out of the outline.
        if (v < mesh.vertices().size()) outline.push_back(mesh.vertices()[v].position());
    }
    out.add_polyline(outline, true);
    const Vec3 stored = mesh.faces()[f].normal;
    if (length_squared(stored) < 1e-12f) return out;
    Vec3 n = normalize(stored);
    if (context.ctrl) n = -n;
    const Vec3 centre = mesh.face_center(std::uint32_t(f));
    out.add_marker(centre, 1);
    float reach = 0.0f;
    for (const Vec3& p : outline) reach = std::max(reach, distance(centre, p));
    // The arrow is half as long as the farthest outline corner is from the centre, about 0.71 for
    // a 2 by 2 square; a face too tiny to measure gets a fixed 0.5.
    const float e = reach > 1e-4f ? reach * 0.5f : 0.5f;
    out.segments.push_back({centre, centre + n * e});
    out.add_marker(centre + n * e, 0);
    return out;
}

// placed is tested first, and it stays set after offset_by, so further distances can be typed.
std::string SectionPlaneTool::prompt() const {
    if (placed) {
        return "Section placed \xe2\x80\x94 type a distance and Enter to push the cut into the model \xc2\xb7 click "
               "another face to move it \xc2\xb7 Ctrl faces it the other way";
    }
    if (no_face) {
        return "There is no face there. Click a face \xe2\x80\x94 in a group or component too \xe2\x80\x94 to cut the "
               "model on its plane";
    }
    return "Click a face to cut the model on its plane \xc2\xb7 Ctrl flips which half is hidden";
}

}  // namespace zelkor
