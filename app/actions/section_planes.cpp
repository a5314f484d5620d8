/*
 * Edits the selected section plane, switches the section cut, and works out what is drawn for the
 * planes and what the cursor meets. section_plane_corners fits a rectangle to the cached model
 * bounds, and the outlines, the picking on screen and the zoom all start from its corners. Three
 * static caches hold the bounds, the outlines and the visible cut pieces, each compared with a key
 * or fingerprint before it is reused. The outlines, cut pieces and plane picking clear
 * active_camera under a guard first. Moving and rotating check the selected index again after
 * their dialog closes.
 */
#include "app/actions/section_planes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "app/view/view_camera.h"
#include "app/app_state.h"
#include "app/dialogs/dialogs.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/view/scene_fingerprint.h"
#include "app/selection/screen_picking.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/document/wide_texts.h"
#include "core/commands/scene_commands.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

constexpr double kPi = 3.14159265358979;

// Returns zero for a vector shorter than 1e-12 or without a finite squared length, so callers can
// test for a missing direction instead of dividing by almost nothing. The negated comparison also
// catches NaN, for which a plain less-than test would be false.
Vec3 unit_or_zero(Vec3 v) {
    const float len2 = length_squared(v);
    if (!(len2 >= 1e-24f) || !std::isfinite(len2)) return Vec3{0.0f, 0.0f, 0.0f};
    return v * (1.0f / std::sqrt(len2));
}

// Remembers a negative answer too: valid with has_bounds false means that the model was measured
// and nothing was found, so an empty model is not measured again on each call.
struct ModelBoundsCache {
    bool valid = false;
    bool has_bounds = false;
    Aabb box;
    std::uint64_t fingerprint = 0;
    // The epoch opened at the last rebuild. It is handed to scene_fingerprint_checked, which
    // reports through its stale flag whether the stored result may still be used.
    std::uint32_t generation = 0;
};

ModelBoundsCache& model_bounds_cache() {
    static ModelBoundsCache cache;
    return cache;
}

// Projects the pixel on the line through both ends and clamps the parameter to 0..1, so a pixel
// beyond an end is measured to that end. A segment without length uses t = 0, which avoids
// dividing by zero. For the segment (0,0) to (10,0) and the pixel (13,4), t is 1.3, clamped to 1,
// and the distance is 5.
float pixel_distance_to_segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

void set_redraw(AppState& s) { s.scene_dirty = true; }

// Mixes in the bit pattern, not the value: 0.0 and -0.0 give different input, which costs at most
// a needless rebuild.
std::uint64_t mix_float(std::uint64_t h, float v) {
    return fingerprint_combine(h, std::bit_cast<std::uint32_t>(v));
}

std::uint64_t mix_vec(std::uint64_t h, Vec3 v) {
    return mix_float(mix_float(mix_float(h, v.x), v.y), v.z);
}

// Two tests guard the stored outlines: key stands for the view, the planes and the tags, while
// fingerprint and generation stand for the scene itself. Either one failing causes a rebuild.
struct OutlineCache {
    bool valid = false;
    std::uint64_t key = 0;
    std::uint64_t fingerprint = 0;
    std::uint32_t generation = 0;
    std::vector<SectionPlaneOutline> planes;
};

OutlineCache& outline_cache() {
    static OutlineCache cache;
    return cache;
}

struct CutPiecesCache {
    bool valid = false;
    std::uint64_t key = 0;
    // Start and end of each visible piece in turn, so the number of points is even.
    std::vector<Vec3> points;
};

CutPiecesCache& cut_pieces_cache() {
    static CutPiecesCache cache;
    return cache;
}

// Camera values go in as exact bits, so the smallest camera move gives new input and leads to a
// rebuild. Anything new that changes how an outline looks has to be mixed in here, unless the
// scene fingerprint already covers it.
std::uint64_t outline_key(const AppState& s) {
    const Camera& cam = s.view_camera;
    std::uint64_t h = 0;
    h = fingerprint_combine(h, s.history.size());
    h = fingerprint_combine(h, s.history.index());
    h = fingerprint_combine(h, s.section_cut_on ? 1 : 0);
    h = fingerprint_combine(h, static_cast<std::uint32_t>(s.view_width));
    h = fingerprint_combine(h, static_cast<std::uint32_t>(s.view_height));
    h = mix_float(mix_vec(mix_vec(h, cam.eye), cam.target), cam.fov);
    h = fingerprint_combine(h, cam.ortho ? 1 : 0);
    // The length goes in ahead of the elements, so the key also reflects how many planes follow.
    h = fingerprint_combine(h, s.document.sections.size());
    for (const SectionPlane& p : s.document.sections)
        h = fingerprint_combine(mix_vec(mix_vec(h, p.point), p.normal), p.active ? 1 : 0);
    h = fingerprint_combine(h, s.document.tags.size());
    for (const Tag& tag : s.document.tags) h = fingerprint_combine(h, tag.visible ? 1 : 0);
    return h;
}

}  // namespace

// The answer is -1 or an index that fits the list at this moment. It has to be asked for again
// after anything that may change the planes, such as a dialog.
std::int32_t valid_selected_section() {
    AppState& s = app();
    if (s.selected_section < 0 || static_cast<std::size_t>(s.selected_section) >= s.document.sections.size())
        s.selected_section = -1;
    return s.selected_section;
}

float model_mid_y() {
    const AppState& s = app();
    if (!s.root_mesh) return 6.0f;
    // The starting values are swapped extremes, so the first live vertex sets both. If no vertex
    // is alive they stay that way, which is why the result depends on the any flag. Live vertices
    // at Y 1 and Y 5 give 3.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    bool any = false;
    for (const Vertex& v : s.root_mesh->vertices()) {
        if (!v.alive) continue;
        lo = std::min(lo, v.position().y);
        hi = std::max(hi, v.position().y);
        any = true;
    }
    return any ? (lo + hi) * 0.5f : 6.0f;
}

// Writes to out only when the answer is true, so a caller's box keeps its contents when there is
// no geometry.
bool cached_model_bounds(Aabb& out) {
    AppState& s = app();
    ModelBoundsCache& c = model_bounds_cache();
    bool stale = false;
    const std::uint64_t fingerprint = scene_fingerprint_checked(s, stale, c.generation);
    if (c.valid && !stale && fingerprint == c.fingerprint) {
        if (c.has_bounds) out = c.box;
        return c.has_bounds;
    }
    // Opened before the measuring starts, so the stored generation belongs to the state that the
    // bounds are taken from.
    c.generation = open_block_epoch();
    c.fingerprint = fingerprint;
    Aabb box;
    bool has = s.root_mesh && s.root_mesh->compute_aabb(box);
    if (const SceneNode* root = s.document.root()) {
        std::vector<SceneNode*> children;
        for (const SceneNodePtr& child : root->children)
            if (child) children.push_back(child.get());
        Aabb nodes;
        if (!children.empty() && s.document.nodes_world_bounds(children, nodes)) {
            // Without a box from the root mesh, the nodes' box is taken over whole and the two
            // includes change nothing. Otherwise they grow the mesh's box into the union of both.
            if (!has) box = nodes;
            box.include_point(nodes.min);
            box.include_point(nodes.max);
            has = true;
        }
    }
    c.box = box;
    c.has_bounds = has;
    c.valid = true;
    if (has) out = box;
    return has;
}

bool section_plane_corners(const SectionPlane& plane, std::array<Vec3, 4>& corners) {
    const Vec3 n = unit_or_zero(plane.normal);
    if (length_squared(n) < 1e-12f) return false;
    // The helper axis must not be parallel to the normal, or the cross product would have no
    // length. Z serves until the normal leans to it by 0.9 or more, then X takes over. For a
    // normal of +Y, u becomes +X and v becomes -Z.
    const Vec3 k = std::fabs(n.z) < 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 u = normalize(cross(n, k));
    const Vec3 v = normalize(cross(n, u));
    float u0 = -4.0f, u1 = 4.0f, v0 = -4.0f, v1 = 4.0f;
    Aabb box;
    if (cached_model_bounds(box)) {
        u0 = v0 = std::numeric_limits<float>::max();
        u1 = v1 = std::numeric_limits<float>::lowest();
        // The three low bits of i choose min or max for X, Y and Z: 0 is the lowest corner, 7 the
        // highest, and 5 takes max X, min Y and max Z.
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                              (i & 4) ? box.max.z : box.min.z};
            // Measured from the plane's point because the final corners are built from that same
            // point. The part of d along the normal drops out, as only the u and v components are
            // used.
            const Vec3 d = corner - plane.point;
            u0 = std::min(u0, dot(d, u));
            u1 = std::max(u1, dot(d, u));
            v0 = std::min(v0, dot(d, v));
            v1 = std::max(v1, dot(d, v));
        }
        // A model 20 wide along u gains 1 on each side. One 2 wide gains 0.25, since 5 % would be
        // only 0.1. The minimum also gives a rectangle with some area when the bounds are flat in
        // one direction.
        const float wu = std::max((u1 - u0) * 0.05f, 0.25f), wv = std::max((v1 - v0) * 0.05f, 0.25f);
        u0 -= wu;
        u1 += wu;
        v0 -= wv;
        v1 += wv;
    }
    // The corners run round the rectangle, so i and (i + 1) % 4 always share a border. The
    // outlines and the picking on screen rely on this order.
    corners[0] = plane.point + u * u0 + v * v0;
    corners[1] = plane.point + u * u1 + v * v0;
    corners[2] = plane.point + u * u1 + v * v1;
    corners[3] = plane.point + u * u0 + v * v1;
    return true;
}

// The result refers to the cache itself: entry i belongs to plane i, and the next rebuild
// overwrites it.
const std::vector<SectionPlaneOutline>& section_plane_outlines() {
    AppState& s = app();
    OutlineCache& c = outline_cache();
    // The planes live in world coordinates: the view camera, never a group's override.
    const ActiveCameraGuard guard;
    active_camera = nullptr;
    const std::uint64_t key = outline_key(s);
    bool stale = false;
    const std::uint64_t fingerprint = scene_fingerprint_checked(s, stale, c.generation);
    if (c.valid && key == c.key && !stale && fingerprint == c.fingerprint) return c.planes;
    c.generation = open_block_epoch();
    c.fingerprint = fingerprint;
    c.key = key;
    c.valid = true;
    // Entries that stay keep their old contents here, so the loop below has to clear or refill
    // each one, including those of planes without corners.
    c.planes.resize(s.document.sections.size());

    std::vector<VisibleMesh> meshes;
    s.document.collect_visible_meshes(meshes, s.root_mesh);
    CutAwayPlane occluder;
    // Stays null while the cut is off or no plane is active, and then nothing is cut away. It
    // points at occluder, which is declared outside the block so that it outlives the search.
    const CutAwayPlane* cut = nullptr;
    if (s.section_cut_on) {
        for (const SectionPlane& p : s.document.sections) {
            if (!p.active) continue;
            occluder = {p.point, unit_or_zero(p.normal)};
            cut = &occluder;
            break;
        }
    }
    const Vec3 view_dir = ViewFrame().forward;
    // Shared by the whole loop and not reset per plane, so planes early in the list draw on it
    // before later ones.
    std::uint64_t budget = 2400;
    for (std::size_t i = 0; i < s.document.sections.size(); ++i) {
        SectionPlaneOutline& entry = c.planes[i];
        std::array<Vec3, 4> corners;
        if (!section_plane_corners(s.document.sections[i], corners)) {
            entry.clear();
            continue;
        }
        entry.resize(8);
        // Clears the runs but keeps the eight lists, so their memory can be used again at the next
        // rebuild.
        for (std::vector<SectionRun>& list : entry) list.clear();
        const Vec3 n = unit_or_zero(s.document.sections[i].normal);
        // A first border 10 long gives ticks of 0.6. Below a length of 2.5 the minimum of 0.15
        // applies.
        const float tick = std::max(0.06f * length(corners[1] - corners[0]), 0.15f);
        for (std::size_t k = 0; k < 4; ++k) {
            split_segment_by_visibility(corners[k], corners[(k + 1) % 4], view_dir, meshes, cut, budget, entry[k]);
            split_segment_by_visibility(corners[k], corners[k] + n * tick, view_dir, meshes, cut, budget, entry[4 + k]);
        }
    }
    return c.planes;
}

const std::vector<Vec3>& visible_cut_segments(const SectionPlane& active, const std::vector<Vec3>& segments) {
    AppState& s = app();
    CutPiecesCache& c = cut_pieces_cache();
    const ActiveCameraGuard guard;
    active_camera = nullptr;
    const Camera& cam = s.view_camera;
    std::uint64_t key = fingerprint_combine(mix_vec(mix_vec(0, cam.eye), cam.target), cam.ortho ? 1 : 0);
    key = fingerprint_combine(mix_vec(mix_vec(key, active.point), active.normal), segments.size());
    // Each point is mixed in, so a cache hit still costs time linear in the segments, though it
    // spares the visibility tests.
    for (const Vec3& p : segments) key = mix_vec(key, p);
    if (c.valid && key == c.key) return c.points;
    c.valid = true;
    c.key = key;
    c.points.clear();

    std::vector<VisibleMesh> meshes;
    s.document.collect_visible_meshes(meshes, s.root_mesh);
    const CutAwayPlane cut{active.point, unit_or_zero(active.normal)};
    const Vec3 view_dir = ViewFrame().forward;
    std::uint64_t budget = 6000;
    std::vector<SectionRun> runs;
    // Comparing i + 1 with the size skips a lone last point and does not wrap round on an empty
    // list, as size() - 1 would.
    for (std::size_t i = 0; i + 1 < segments.size(); i += 2) {
        float screen = 0.0f;
        // When the length on screen cannot be found, 8 pixels are assumed, which comes to a single
        // piece.
        const float pixels = segment_screen_length(segments[i], segments[i + 1], screen) ? screen : 8.0f;
        const float pieces = std::trunc(pixels / 6.0f);
        // 100 pixels give 16 pieces, while 400 would give 66 and are held to 64. The negated test
        // sends NaN to one piece, and the upper test catches huge lengths before the cast, which
        // is undefined for values that do not fit.
        std::uint32_t n = !(pieces >= 1.0f) ? 1u : pieces >= 64.0f ? 64u : static_cast<std::uint32_t>(pieces);
        // A segment of n pieces is charged n + 1. When the rest does not cover that, the segment
        // is still tested, but as one piece, so long cut lines get coarser instead of vanishing.
        // The min keeps the unsigned budget from wrapping below zero.
        if (budget >= n + 1u) {
            budget -= n + 1u;
        } else {
            n = 1;
            budget -= std::min<std::uint64_t>(2, budget);
        }
        runs.clear();
        split_segment_into_runs(segments[i], segments[i + 1], n, view_dir, meshes, &cut, runs);
        for (const SectionRun& run : runs) {
            if (!run.visible) continue;
            c.points.push_back(run.start);
            c.points.push_back(run.end);
        }
    }
    return c.points;
}

std::int32_t section_plane_at_screen(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    if (!s.section_planes_shown) return -1;
    // The planes are drawn in world coordinates: the view camera, never a group's override.
    const ActiveCameraGuard guard;
    active_camera = nullptr;
    const float tolerance = 6.0f * g_ui_scale;
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    // Starting at the tolerance lets one strict comparison do two jobs: borders at that distance
    // or farther are ignored, and a later plane has to be strictly nearer to win.
    float best = tolerance;
    std::int32_t answer = -1;
    for (std::size_t i = 0; i < s.document.sections.size(); ++i) {
        std::array<Vec3, 4> corners;
        if (!section_plane_corners(s.document.sections[i], corners)) continue;
        float sx[4], sy[4];
        bool all = true;
        // Stops at the first corner that cannot be projected, and the plane is then skipped whole,
        // because the remaining screen coordinates were not filled in.
        for (int c = 0; c < 4 && all; ++c) all = world_to_screen(corners[c], sx[c], sy[c]);
        if (!all) continue;
        for (int c = 0; c < 4; ++c) {
            const int d = (c + 1) % 4;
            const float dist = pixel_distance_to_segment(px, py, sx[c], sy[c], sx[d], sy[d]);
            if (dist < best) {
                best = dist;
                answer = static_cast<std::int32_t>(i);
            }
        }
    }
    return answer;
}

// Looks first for a face on the mesh of a node, then, with nothing under the pixel in an
// orthographic view, falls back to an axis-aligned plane that faces the viewer. The flag is
// cleared before anything else, so each early return leaves the tools without a hover plane.
void update_hover_plane(std::int32_t x, std::int32_t y, std::int32_t face) {
    AppState& s = app();
    ToolContext& c = s.tool_context;
    c.has_hover_plane = false;
    if (face >= 0) return;
    const Ray ray = view_screen_ray(x, y);
    const DocumentFaceHit hit = scene_pick_cache().pick(s.document, ray, s.root_mesh);
    if (hit.found) {
        // A hit on the root mesh sets no plane, nor does a face that has died since. The sign test
        // has to precede the cast to an unsigned index.
        if (hit.in_root || !hit.mesh || hit.face < 0 || !hit.mesh->face_alive(static_cast<std::uint32_t>(hit.face)))
            return;
        Mat4 world;
        if (!s.document.node_world_transform(hit.node, world)) world = Mat4{};
        const Vec3 n = world.transform_vector(hit.mesh->faces()[static_cast<std::size_t>(hit.face)].normal);
        // A transform that flattens the normal, such as a scale of zero, leaves no direction to
        // normalize.
        if (length(n) < 1e-6f) return;
        Vec3 normal = normalize(n);
        // The normal was taken to world space above. While active_camera is set it has to go on
        // into the edited context's frame, to match the point, which to_context_space converts.
        if (active_camera) normal = edit_context_frame(s).direction_to_local(normal);
        c.has_hover_plane = true;
        c.hover_plane_normal = normal;
        c.hover_plane_point = to_context_space(hit.point);
        return;
    }
    if (!s.view_camera.ortho) return;
    Vec3 d = normalize(screen_ray(x, y).direction);
    // A ray without direction is treated as looking straight down, which the next test then
    // rejects.
    if (length_squared(d) == 0.0f) d = Vec3{0.0f, 0.0f, -1.0f};
    // Goes on only when the view is within about 3 degrees of horizontal, where a vertical plane
    // is seen nearly face on.
    if (std::fabs(d.z) >= 0.05f) return;
    Vec3 normal;
    // The axis with the larger share of the view direction wins, X on a tie, and the sign is
    // turned against the view. For d = (0.6, -0.8, 0) the result is +Y.
    if (std::fabs(d.x) >= std::fabs(d.y))
        normal = d.x < 0.0f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{-1.0f, 0.0f, 0.0f};
    else
        normal = d.y < 0.0f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, -1.0f, 0.0f};
    c.has_hover_plane = true;
    c.hover_plane_normal = normal;
    c.hover_plane_point = pick_at_screen(x, y).point;
}

std::string section_cut_state_text() {
    const AppState& s = app();
    if (!s.section_cut_on) return "OFF";
    const SectionPlane* plane = s.document.active_section();
    if (!plane) return "ON";
    const Vec3 n = unit_or_zero(plane->normal);
    // The signed distance of the plane from the origin along its unit normal: the point (0, 3, 0)
    // with a normal of -Y gives -3, so reversing a plane changes the sign shown.
    const std::string offset = wide_length_text(dot(n, plane->point));
    if (plane->name.empty()) return "ON · offset " + offset;
    return "ON · " + plane->name + " · offset " + offset;
}

void do_toggle_section_cut() {
    AppState& s = app();
    Document& doc = s.document;
    const bool was_on = s.section_cut_on;
    if (was_on) {
        // Noted before the command below clears the flags, because afterwards no flag tells which
        // plane was cutting. The first active plane is taken, as in the outlines.
        for (std::size_t i = 0; i < doc.sections.size(); ++i)
            if (doc.sections[i].active) {
                s.last_active_section = static_cast<std::int32_t>(i);
                break;
            }
    }
    // The switch changes ahead of the command, so each failure path below has to set it back
    // before it returns.
    s.section_cut_on = !was_on;
    // When the cut goes on and a plane is already active, no command is needed and only the switch
    // changes.
    const bool any_active = doc.active_section() != nullptr;
    if (was_on) {
        if (any_active) {
            auto* cmd = static_cast<SetSectionActiveCommand*>(
                run_command(s, std::make_unique<SetSectionActiveCommand>(&doc, -1, false)));
            if (!cmd || !cmd->applied) {
                s.section_cut_on = true;
                s.status_text = "Clear section active failed";
                set_redraw(s);
                return;
            }
        }
    } else if (doc.sections.empty()) {
        // Created active, so adding the plane and cutting with it form a single command.
        SectionPlane plane;
        plane.name = "Section 1";
        plane.point = Vec3{0.0f, model_mid_y(), 0.0f};
        plane.normal = Vec3{0.0f, 1.0f, 0.0f};
        plane.active = true;
        auto* cmd = static_cast<AddSectionCommand*>(run_command(s, std::make_unique<AddSectionCommand>(&doc, plane)));
        if (!cmd || !cmd->executed) {
            s.section_cut_on = false;
            s.status_text = "Add section failed";
            set_redraw(s);
            return;
        }
    } else if (!any_active) {
        std::int32_t index = s.last_active_section;
        // The remembered plane may have been deleted since, or never set, so the first plane
        // stands in for an index that does not fit.
        if (index < 0 || static_cast<std::size_t>(index) >= doc.sections.size()) index = 0;
        auto* cmd = static_cast<SetSectionActiveCommand*>(
            run_command(s, std::make_unique<SetSectionActiveCommand>(&doc, index, true)));
        if (!cmd || !cmd->applied) {
            s.section_cut_on = false;
            s.status_text = "Set section active failed";
            set_redraw(s);
            return;
        }
    }
    s.status_text = s.section_cut_on ? "Section " + section_cut_state_text() : "Section OFF";
    set_redraw(s);
}

void do_move_section_plane() {
    AppState& s = app();
    const std::int32_t index = valid_selected_section();
    if (index < 0) return;
    std::string text = format_length(0.5f, s.document.length_unit);
    if (!prompt_text("Move Section Plane", "Distance along the arrows (negative moves back):", text, "Move")) return;
    const std::optional<double> value = parse_length_text(text, s.document.length_unit);
    // The text is parsed as a double but stored as a float, so a finite value beyond the float
    // range has to be refused here, before the conversion below.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > std::numeric_limits<float>::max()) {
        s.status_text = "Move Section Plane: not a length";
        return;
    }
    const float distance = static_cast<float>(*value);
    // Re-read: the dialog ran a loop in which the model may have changed.
    if (valid_selected_section() != index) return;
    // Copied instead of referenced, so the values do not depend on the list while the command
    // changes it.
    const SectionPlane plane = s.document.sections[static_cast<std::size_t>(index)];
    // The normal is brought to unit length first, so the distance typed is the distance moved: 2
    // along a stored normal of (0, 3, 0) moves the plane by 2, not 6.
    const Vec3 point = plane.point + unit_or_zero(plane.normal) * distance;
    run_command(s, std::make_unique<UpdateSectionCommand>(&s.document, index, point, plane.normal));
    s.selected_section = index;
    s.status_text = "Section plane moved " + wide_length_text(distance) + ".";
    set_redraw(s);
}

void do_rotate_section_plane() {
    AppState& s = app();
    const std::int32_t index = valid_selected_section();
    if (index < 0) return;
    std::string text = "90";
    if (!prompt_text("Rotate Section Plane", "Angle in degrees:", text, "Rotate")) return;
    const std::optional<double> value = parse_display_number(text);
    if (!value || !std::isfinite(*value)) {
        s.status_text = "Rotate Section Plane: not an angle";
        return;
    }
    if (valid_selected_section() != index) return;
    const SectionPlane plane = s.document.sections[static_cast<std::size_t>(index)];
    const Vec3 n = unit_or_zero(plane.normal);
    // The turn is about Z. A normal within about 8 degrees of Z would hardly change under that, so
    // X becomes the axis instead.
    const Vec3 k = std::fabs(n.z) > 0.99f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    const double a = *value * kPi / 180.0;
    // Both feed Rodrigues' rotation formula below, which starts from the unit normal n, so a
    // turned plane is stored with a normal of about unit length. A normal of +X turned by 90
    // degrees about Z becomes +Y.
    const float ca = static_cast<float>(std::cos(a)), sa = static_cast<float>(std::sin(a));
    // A plane without a normal keeps it (it has no direction to turn).
    const Vec3 rotated =
        length_squared(n) == 0.0f ? plane.normal : n * ca + cross(k, n) * sa + k * (dot(k, n) * (1.0f - ca));
    run_command(s, std::make_unique<UpdateSectionCommand>(&s.document, index, plane.point, rotated));
    s.selected_section = index;
    s.status_text = "Section plane rotated " + format_degrees(*value) + ".";
    set_redraw(s);
}

void do_reverse_section_plane() {
    AppState& s = app();
    const std::int32_t index = valid_selected_section();
    if (index < 0) return;
    const SectionPlane& plane = s.document.sections[static_cast<std::size_t>(index)];
    // The point stays the same, so the plane keeps its place and only faces the other way.
    run_command(s, std::make_unique<UpdateSectionCommand>(&s.document, index, plane.point, plane.normal * -1.0f));
    s.status_text = "Section plane reversed.";
    set_redraw(s);
}

void do_zoom_section_plane() {
    AppState& s = app();
    // Has to come before the fit, so that the view recorded is the one the user is leaving.
    push_view_history();
    const std::int32_t index = valid_selected_section();
    if (index >= 0) {
        std::array<Vec3, 4> corners;
        if (!section_plane_corners(s.document.sections[static_cast<std::size_t>(index)], corners)) return;
        Aabb box;
        for (const Vec3& c : corners) box.include_point(c);
        fit_view_to_box(box);
        s.status_text = "Zoomed to the section plane.";
        set_redraw(s);
        return;
    }
    // With neither a plane nor nodes selected, do_zoom_selection takes over the whole task, status
    // text included.
    if (s.node_selection.empty()) {
        do_zoom_selection();
        return;
    }
    Aabb box;
    if (s.document.nodes_world_bounds(s.node_selection, box)) fit_view_to_box(box);
    s.status_text = "Zoom Selection";
    set_redraw(s);
}

}  // namespace zelkor
