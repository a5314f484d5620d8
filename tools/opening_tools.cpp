// Opening and Place component: wall faces, the cut, the joinery and the placement.
#include "tools/opening_tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/edit/opening.h"
#include "core/foundation/units.h"
#include "core/mesh/mesh.h"
#include "generators/opening_commands.h"
#include "generators/opening_components.h"
#include "tools/inference.h"
#include "tools/prompt_text.h"

namespace zelkor {

namespace {

// For a unit normal this accepts faces leaning up to 30 degrees from the vertical: a wall tilted
// by 30 has z = 0.5 and passes, a 45 degree roof has about 0.71 and does not. The sign of z is
// dropped, so overhanging faces count as well.
bool is_wall_normal(Vec3 n) {
    return std::fabs(n.z) <= 0.5f;
}

// Plain average of the ring's vertices, not the area centroid, so extra vertices along one edge
// pull it that way. The empty check keeps the division away from zero.
Vec3 face_centre(const Mesh& mesh, const std::vector<std::uint32_t>& ring) {
    Vec3 sum;
    for (std::uint32_t v : ring) sum += mesh.vertices()[v].position();
    return ring.empty() ? sum : sum * (1.0f / float(ring.size()));
}

// The point moved onto the face's plane through its first vertex.
Vec3 onto_face_plane(const Mesh& mesh, std::uint32_t face, const std::vector<std::uint32_t>& ring,
                     Vec3 p) {
    if (ring.empty()) return p;
    const Vec3 n = mesh.faces()[face].normal;
    // The dot product is the signed distance from the plane, which holds only for a unit normal.
    // With n = (0,-1,0), the plane at y = 0 and p at y = -0.2 it is 0.2, and taking n * 0.2 away
    // brings y back to 0.
    return p - n * dot(p - mesh.vertices()[ring.front()].position(), n);
}

// The wall face a click or a preview works on: the hovered face when it is a wall with a
// ring, else the wall face whose centre is nearest the point among those the section leaves
// shown (the preview draws the cut there first; a wall cut away would take it unseen).
std::int32_t wall_face_for(const ToolContext& context, const Mesh& mesh, Vec3 point) {
    // The hover index is checked against the sign, the range and the alive flag, in that order,
    // before the face's normal or ring is read. Any failed test falls through to the search by
    // nearest centre instead of refusing the click.
    const std::int32_t h = context.hover_face;
    if (context.has_hover && h >= 0 && std::uint32_t(h) < mesh.faces().size() &&
        mesh.face_alive(std::uint32_t(h)) && is_wall_normal(mesh.faces()[std::uint32_t(h)].normal) &&
        mesh.face_vertices(std::uint32_t(h)).size() >= 3) {
        return h;
    }
    return nearest_wall_face(mesh, point, 3, context.cut_away());
}

// New nodes go under the context's frame node when there is one, else under the document's root;
// null comes back only when both are missing.
SceneNode* parent_of(const ToolContext& context) {
    if (context.frame_node != nullptr) return context.frame_node;
    return context.document != nullptr ? context.document->root() : nullptr;
}

}  // namespace

// Distance is measured to face centres, not to the surface. A point 0.5 from the corner of a 10
// long wall is 4.5 from that wall's centre but about 2.1 from the centre of a 4 long side wall,
// which then wins. Returns -1 when nothing qualifies; min_vertices of 0 turns the vertex count
// test off, and a null cut leaves every wall in.
std::int32_t nearest_wall_face(const Mesh& mesh, Vec3 point, std::int32_t min_vertices,
                               const CutAwayPlane* cut) {
    std::int32_t best = -1;
    float best_d = 0.0f;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.face_alive(f) || !is_wall_normal(mesh.faces()[f].normal)) continue;
        mesh.face_vertices_into(f, ring);
        if (ring.empty() || (min_vertices > 0 && ring.size() < std::size_t(min_vertices))) continue;
        const Vec3 centre = face_centre(mesh, ring);
        if (cut && cut->cuts_away(centre)) continue;
        const float d = distance(centre, point);
        // best < 0 lets the first candidate in whatever best_d holds; the strict comparison keeps
        // the lowest face index on a tie.
        if (best < 0 || d < best_d) {
            best = std::int32_t(f);
            best_d = d;
        }
    }
    return best;
}

// On failure the caller still gets usable values: the point as given, a normal facing -Y, and ok
// false. On success the height of the point is ignored: z is the lowest vertex of the face plus
// the sill, so a wall starting at 3.0 with a sill of 0.85 gives 3.85.
WallPlacement wall_placement(const Mesh& mesh, std::int32_t face, Vec3 point, float sill) {
    WallPlacement out{point, Vec3{0.0f, -1.0f, 0.0f}, false};
    if (face < 0 || std::uint32_t(face) >= mesh.faces().size() || !mesh.face_alive(std::uint32_t(face))) {
        return out;
    }
    const std::uint32_t f = std::uint32_t(face);
    const Vec3 n = mesh.faces()[f].normal;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
    if (!is_wall_normal(n) || ring.empty()) return out;
    float lowest = mesh.vertices()[ring.front()].position().z;
    for (std::uint32_t v : ring) lowest = std::min(lowest, mesh.vertices()[v].position().z);
    const Vec3 on_plane = onto_face_plane(mesh, f, ring, point);
    return {Vec3{on_plane.x, on_plane.y, lowest + sill}, n, true};
}

// ---------------------------------------------------------------- opening

// A changed size belongs to the next opening: the prompt stops reporting the last cut.
void OpeningTool::set_width(float value) {
    // NaN fails the first comparison and infinity the isfinite test, so a bad value leaves both
    // the width and the prompt alone. So does an equal value, which keeps the report of the last
    // cut on screen.
    if (value > kMinSize && std::isfinite(value) && value != width) {
        width = value;
        status = 0;
    }
}

void OpeningTool::set_height(float value) {
    if (value > kMinSize && std::isfinite(value) && value != height) {
        height = value;
        status = 0;
    }
}

void OpeningTool::set_sill(float value) {
    // Unlike the width and height, zero is valid here: a door's opening starts at the bottom.
    if (value >= 0.0f && std::isfinite(value) && value != sill) {
        sill = value;
        status = 0;
    }
}

void OpeningTool::set_depth(float value) {
    // A bad or tiny depth is not ignored as in the other setters but becomes 0, which place()
    // reads as no typed depth.
    const float d = value > kMinSize && std::isfinite(value) ? value : 0.0f;
    if (d != depth) {
        depth = d;
        status = 0;
    }
}

// Shared by the click and the preview, so both work from the same centre, outline and depth. True
// means only that a centre was found; whether the opening fits is in out.fits, which callers must
// test as well.
bool OpeningTool::place(Mesh& mesh, std::int32_t face, Vec3 point, OpeningPlace& out) const {
    out = OpeningPlace{};
    if (face < 0) return false;
    const std::uint32_t f = std::uint32_t(face);
    if (!opening_center_at(mesh, f, point, height, sill, out.centre)) return false;
    OpeningFrame frame;
    out.fits = mesh.opening_frame_on_face(f, out.centre, width, height, frame);
    const std::array<Vec3, 4> corners = opening_corners(frame);
    out.outline.assign(corners.begin(), corners.end());
    // Through the wall: as deep as the wall is under the opening (a deeper typed depth stops
    // at its far face); a typed depth short of it makes a recess.
    float wall = 0.0f;
    if (far_face_behind(mesh, f, out.centre, kMaxWallThickness, &wall) != kNoId) {
        // For a wall 0.3 thick: no typed depth gives 0.3, a typed 0.1 stays 0.1, and a typed 0.5
        // is limited to 0.3.
        out.depth = depth > 1e-4f ? std::min(depth, wall) : wall;
    } else {
        // With no far face found there is nothing to limit the depth by, so the typed value
        // stands, or 0 when none was typed.
        out.depth = depth;
    }
    out.normal = mesh.faces()[f].normal;
    return true;
}

// Finds the face, measures the opening, cuts, then places the joinery on the cut. Each way out
// leaves a status for prompt(): 4 no wall face, 2 the size does not fit, 3 it fits but the cut
// failed, 1 cut. Without a mesh nothing changes, not even the status.
void OpeningTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::int32_t face = wall_face_for(context, mesh, point);
    if (face < 0) {
        status = 4;
        return;
    }
    const std::uint32_t f = std::uint32_t(face);
    OpeningPlace at;
    if (!place(mesh, face, point, at)) {
        status = 2;
        return;
    }
    // The joinery stands on the opening's sill, in the middle of its width.
    const Vec3 insertion = at.centre - Vec3{0.0f, 0.0f, height * 0.5f};
    // Copied before the cut, because the cut rebuilds the wall and f may no longer name this face
    // when the joinery is placed.
    const Vec3 facing = mesh.faces()[f].normal;

    const bool joinery_on = with_joinery && context.document != nullptr;
    // Opened before the cut so that the cut and the joinery land in one history group. It is
    // needed only when both a document and a history exist.
    std::unique_ptr<CommandGroupScope> group;
    if (joinery_on && context.history != nullptr) {
        group = std::make_unique<CommandGroupScope>(
            *context.history, opening_kind == 1 ? "Window + joinery" : "Door + joinery");
    }
    const std::uint64_t faces_before = mesh.faces().size();
    bool cut = false;
    if (at.fits) {
        if (context.history != nullptr) {
            auto command = std::make_unique<CutOpeningCommand>(
                mesh, f, opening_kind == 1 ? 3 : 2, width, height, at.centre, at.depth);
            // Ownership moves to the history on the next line; this borrowed pointer is kept just
            // to ask whether the command ran and succeeded.
            auto* raw = command.get();
            context.history->execute(std::move(command));
            cut = raw->executed() && !raw->failed();
        } else {
            cut = mesh.cut_opening_through(f, at.centre, width, height, at.depth);
        }
    }
    // Cleared first, so a failed click leaves the preview visible. The outline of an earlier cut
    // may remain, but preview() looks at it only while this flag is set.
    hide_preview_near_cut = false;
    if (cut) {
        status = 1;
        hide_preview_near_cut = true;
        last_outline = at.outline;
        last_face = face;
        face_count_before = faces_before;
    } else {
        status = at.fits ? 3 : 2;
    }
    if (joinery_on) {
        // Emptied before the attempt, so a failed cut cannot leave the id of an earlier joinery
        // behind.
        definition_id.clear();
        if (cut) {
            definition_id = ensure_joinery_definition(*context.document,
                                                      opening_kind == 1 ? "window" : "door",
                                                      width, height, joinery, &last_fit);
        }
        if (cut && !definition_id.empty()) {
            SceneNode* parent = parent_of(context);
            if (context.history != nullptr) {
                context.history->execute(std::make_unique<PlaceOpeningCommand>(
                    *context.document, parent, 2, width, height, insertion, facing,
                    definition_id, context.tag));
            } else {
                ComponentPlacer::place_panel(*context.document, parent, definition_id, "",
                                             insertion, facing);
            }
        } else if (!cut) {
            // Replaces the fit result of an earlier click. When the cut worked but no definition
            // came back, last_fit is left as ensure_joinery_definition set it.
            last_fit = WindowJoineryResult{};
            last_fit.message = "the opening did not fit the wall face";
        }
    }
    // Closes the history group here, once both commands are in and before the inference data is
    // rebuilt. The rebuild runs after a failed cut too.
    group.reset();
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
}

bool OpeningTool::is_over_last_opening(const Mesh&, Vec3 c, std::int32_t) const {
    // Only the cursor's distance from the opening counts: the cut rebuilt the whole wall, so
    // every face of it is new and would hide the preview anywhere on it.
    if (last_outline.size() < 4) return false;
    // Corner 0 is the origin and its neighbours 1 and 3 give the two edges. The cursor is
    // expressed as fractions t1 and t2 along them, so its distance in front of or behind the wall
    // plays no part.
    const Vec3 o = last_outline[0];
    const Vec3 e1 = last_outline[1] - o;
    const Vec3 e2 = last_outline[3] - o;
    const float l1 = length_squared(e1);
    const float l2 = length_squared(e2);
    // Edges shorter than 1e-4 (squared here) would make the divisions below blow up.
    if (l1 < 1e-8f || l2 < 1e-8f) return false;
    const float t1 = dot(c - o, e1) / l1;
    const float t2 = dot(c - o, e2) / l2;
    // A margin of 0.3 in length turned into a fraction of the edge: for a width of 1.2 it is 0.25,
    // so t1 may run from -0.25 to 1.25.
    const float m1 = 0.3f / std::sqrt(l1);
    const float m2 = 0.3f / std::sqrt(l2);
    return t1 >= -m1 && t1 <= 1.0f + m1 && t2 >= -m2 && t2 <= 1.0f + m2;
}

ToolPreview OpeningTool::preview(const ToolContext& context, const Vec3& cursor) const {
    ToolPreview out;
    if (context.mesh == nullptr) return out;
    Mesh& mesh = *context.mesh;
    const std::int32_t face = wall_face_for(context, mesh, cursor);
    if (face < 0) return out;
    if (hide_preview_near_cut) {
        if (is_over_last_opening(mesh, cursor, face)) return out;
        // Once the cursor has left the last opening the hiding ends for good: coming back over it
        // shows the preview again, until the next successful cut.
        hide_preview_near_cut = false;
    }
    OpeningPlace at;
    if (place(mesh, face, cursor, at) && at.fits && at.outline.size() == 4) {
        out.add_polyline(at.outline, true);
        // Corners 0 and 2 lie diagonally, so their midpoint is the centre of the opening.
        out.add_marker((at.outline[0] + at.outline[2]) * 0.5f, 1);
        // The depth it will cut: the far outline and the four jamb edges.
        if (at.depth > 1e-4f) {
            std::vector<Vec3> back;
            // The normal points out of the wall, so subtracting it goes inwards.
            for (Vec3 p : at.outline) back.push_back(p - at.normal * at.depth);
            out.add_polyline(back, true);
            for (std::size_t k = 0; k < 4; ++k) out.add_polyline({at.outline[k], back[k]}, false);
        }
    } else {
        // Reached both when place() finds no centre and when the opening does not fit; having no
        // wall face at all returned earlier with an empty preview.
        out.set_failed(opening_kind == 1
                           ? "Window: it does not fit that wall face \xe2\x80\x94 try a smaller size or sill"
                           : "Door: it does not fit that wall face \xe2\x80\x94 try a smaller size or sill");
    }
    return out;
}

// Status 1 to 4 report the last click; any other value, such as the 0 the size setters write,
// gives the instruction for the next one.
std::string OpeningTool::prompt() const {
    const std::string w = format_length_approx(width, unit);
    const std::string h = format_length_approx(height, unit);
    const std::string k = kind_word();
    std::string text;
    switch (status) {
        case 1:
            text = "Cut a " + w + " x " + h + " " + k +
                   " \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
            break;
        case 4:
            text = "No " + k + " cut \xe2\x80\x94 that click was not on a wall face";
            break;
        case 3:
            text = "No " + k + " cut \xe2\x80\x94 this face fits the " + w + " x " + h +
                   " opening, the FAR side of the wall does not \xc2\xb7 raise the sill above " +
                   format_length_approx(sill, unit) +
                   " (a floor slab starts the inner face higher)";
            break;
        case 2:
            text = "No " + k + " cut \xe2\x80\x94 that is not a wall face the " + w + " x " + h +
                   " opening fits";
            break;
        default:
            if (with_joinery) {
                text = "Click the wall face to cut a " + w + " x " + h + " " + k + " and fit " +
                       std::to_string(joinery.rows) + " x " + std::to_string(joinery.cols) + " " +
                       (joinery.glazed ? "glazing" : "leaves");
            } else {
                text = "Click the wall face to cut a " + w + " x " + h + " " + k +
                       (depth > 1e-4f ? " through it" : "");
            }
            break;
    }
    return cut_prompt(std::move(text), 255);
}

// ---------------------------------------------------------------- place component

bool PlaceComponentTool::placement(const ToolContext& context, Vec3 point,
                                   WallPlacement& out) const {
    // Used by both the click and the preview, so the ghost stands where the component will land.
    // Callers must have checked context.mesh, which is dereferenced here.
    const float sill = place_kind == 1 ? 0.85f : 0.0f;
    if (context.has_hover) {
        out = wall_placement(*context.mesh, context.hover_face, point, sill);
        // True even when out.ok is false: over a floor the component goes to the point itself,
        // facing -Y. Only without a hover is a wall required.
        return true;
    }
    const std::int32_t face = nearest_wall_face(*context.mesh, point, 0, context.cut_away());
    if (face < 0) return false;
    out = wall_placement(*context.mesh, face, point, sill);
    return out.ok;
}

void PlaceComponentTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.document == nullptr || context.mesh == nullptr) return;
    WallPlacement at;
    if (!placement(context, point, at)) return;
    const bool window = place_kind == 1;
    // These sizes are repeated in preview(), as half widths, and in prompt(); a change must be
    // made in all three, or the ghost and the text will differ from what is placed.
    const float w = window ? 1.2f : 0.9f;
    const float h = window ? 1.4f : 2.1f;
    SceneNode* parent = parent_of(context);
    if (context.history != nullptr) {
        context.history->execute(std::make_unique<PlaceOpeningCommand>(
            *context.document, parent, window ? 1 : 0, w, h, at.point, at.normal, std::string(),
            context.tag));
    } else if (window) {
        ComponentPlacer::ensure_and_place_window(*context.document, parent, w, h, at.point,
                                                 at.normal, PlaceOpeningCommand::kDefaultWindowId);
    } else {
        ComponentPlacer::ensure_and_place_door(*context.document, parent, w, h, at.point,
                                               at.normal, PlaceOpeningCommand::kDefaultDoorId);
    }
}

ToolPreview PlaceComponentTool::preview(const ToolContext& context, const Vec3& cursor) const {
    ToolPreview out;
    if (context.mesh == nullptr) return out;
    WallPlacement at;
    if (!placement(context, cursor, at)) return out;
    // World up with its part along the normal removed, so the outline leans with the wall. For a
    // vertical normal nothing would remain to normalise, hence the marker alone below.
    Vec3 up = Vec3{0, 0, 1} - at.normal * dot(Vec3{0, 0, 1}, at.normal);
    if (length_squared(up) < 1e-6f) {
        out.add_marker(at.point, 1);
        return out;
    }
    up = normalize(up);
    // For a wall facing -Y this gives +X, the right-hand side for someone looking at the wall.
    const Vec3 r = normalize(cross(up, at.normal));
    const bool window = place_kind == 1;
    const float hw = window ? 0.6f : 0.45f;
    const float h = window ? 1.4f : 2.1f;
    const Vec3 p = at.point;
    // The placement point is the middle of the bottom edge, not the centre: a window spans 0.6 to
    // each side and rises 1.4 from it.
    out.add_polyline({p - r * hw, p + r * hw, p + r * hw + up * h, p - r * hw + up * h}, true);
    out.add_marker(p, 1);
    return out;
}

std::string PlaceComponentTool::prompt() const {
    const bool window = place_kind == 1;
    return std::string("Place: ") + (window ? "Window" : "Door") + " " +
           format_length_approx(window ? 1.2f : 0.9f, unit) + " x " +
           format_length_approx(window ? 1.4f : 2.1f, unit);
}

}  // namespace zelkor
