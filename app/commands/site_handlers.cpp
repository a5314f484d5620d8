// The Site menu's commands: contour checks and repairs, draping and moving vertices,
// flattening a node, cropping to a plan outline, buildings from linework, merged masses and
// roads. The engines work on the root mesh in model coordinates, so the commands that read
// selected element ids refuse while a group is open (its ids belong to its own mesh).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/actions/board_reports.h"
#include "app/actions/plan_view.h"
#include "app/actions/selection_linework.h"
#include "app/app_state.h"
#include "app/commands/site_board_commands.h"
#include "app/commands/site_board_internal.h"
#include "app/commands/site_factory.h"
#include "app/commands/handler_groups.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "core/edit/crop_boundary.h"
#include "core/mesh/mesh.h"
#include "generators/massing.h"
#include "generators/site_commands.h"
#include "generators/terrain/contour_check.h"

namespace zelkor {

namespace {

// Length limit that set_status hands to bounded_status. The reports below carry long runs of
// counts and names, so a new field added to one of them also uses up this budget.
constexpr std::size_t kSiteStatus = 640;
// Appended just when run.changed is true, that is, when the history stamp moved. A run that
// succeeds without an edit gets a "nothing ..." ending instead, so the user is not told to undo a
// step that was never recorded.
const char* const kUndoes = " \xc2\xb7 Ctrl+Z undoes";

// Brings counters and indices of differing integer types to the size_t that %zu expects. A
// negative index would wrap: with a 64-bit size_t, -1 prints as 18446744073709551615. The handlers
// therefore test an index for < 0 before they pass it here.
std::size_t z(std::uint64_t v) {
    return static_cast<std::size_t>(v);
}
// The results hold floats, while %f reads a double.
double d(float v) {
    return static_cast<double>(v);
}

// Used for the formatted reports, whose length depends on the counts and on the engine's message.
// Short fixed texts are assigned to status_text directly.
void set_status(AppState& s, const std::string& text) {
    s.status_text = bounded_status(text, kSiteStatus);
}

}  // namespace

// ---------------------------------------------------------------- contours

void do_check_contours() {
    AppState& s = app();
    // The check covers every live curve of the root mesh and ignores the selection, so an open
    // group is no reason to refuse. It reads the curves and edits nothing, which is why it runs
    // without a command and leaves no history step.
    const std::vector<Curve> curves = s.root_mesh->alive_curves();
    if (curves.empty()) {
        s.status_text =
            "Check Contours: this model has no contour lines. Open a site plan, or import a DXF "
            "whose contours are "
            "drawn as splines.";
        return;
    }
    // The grid, pair test and level figures in the reports below come from this one result. It has
    // three outcomes: passed, refused without a contour pair, and refused with a pair.
    const ContourCheckResult r = check_contours(curves, ContourCheckOptions{});
    if (r.ok) {
        set_status(
            s,
            printf_text(
                "Check contours OK | %zu closed, %zu open, %zu segment(s) | %zu pair test(s) over "
                "%zu grid cell(s), %zu entries | worst level wobble %.3f m",
                z(r.closed), z(r.open), z(r.segments), z(r.pair_tests), z(r.grid_cells),
                z(r.grid_entries), d(r.worst_elevation_spread)));
    } else if (r.contour_a < 0) {
        // A negative contour_a means the refusal names no pair. The indices, point and levels are
        // left out of the text, since there is nothing to show and the index would wrap in z().
        set_status(
            s, printf_text(
                   "Check contours REFUSED: %s | %zu closed, %zu open, %zu segment(s), %zu pair "
                   "test(s), %zu grid cell(s)",
                   r.message, z(r.closed), z(r.open), z(r.segments), z(r.pair_tests),
                   z(r.grid_cells)));
    } else {
        // Here both contours are known, so the text gives their indices, the plan position and the
        // level of each one. That lets the user find the spot to repair.
        set_status(
            s,
            printf_text(
                "Check contours REFUSED: %s | contour %zu vs %zu at (%.3f, %.3f), z %.3f / %.3f | "
                "%zu crossing(s), %zu touch(es) | %zu closed, %zu open, %zu segment(s)",
                r.message, z(r.contour_a), z(r.contour_b), d(r.point_x), d(r.point_y),
                d(r.elevation_a), d(r.elevation_b), z(r.crossings), z(r.touches), z(r.closed),
                z(r.open), z(r.segments)));
    }
}

// Repairs contour ends across the whole root mesh. It reads no selected ids and so needs no group
// check, unlike the handlers that start from a selection.
void do_join_contours() {
    AppState& s = app();
    if (s.root_mesh->count_alive_curves() == 0) {
        s.status_text = "Join contours: this model holds no contour curves to repair";
        return;
    }
    // The factory builds the command, runs it through the history and returns a copy of its
    // result. The copy stays valid whatever later happens to the command.
    const auto run = run_site_factory<JoinContourEndsCommand>(s, s.root_mesh, ContourJoinOptions{});
    const ContourJoinResult& r = run.result;
    if (r.ok) {
        // An ok result does not mean that something was joined. With no repairable end, the counts
        // still explain why ends stayed open, and run.changed picks the "nothing to repair"
        // ending.
        set_status(
            s, printf_text(
                   "Join contours \xc2\xb7 %zu joined, %zu loop(s) closed | %zu end(s) still open "
                   "(%zu no "
                   "partner, %zu contested, %zu wrong level, %zu would degenerate) | %zu ambiguous "
                   "end(s), %zu duplicate point(s) dropped, %zu rewound | widest gap %.3f m, level "
                   "step "
                   "%.3f m taken / %.3f m refused%s",
                   z(r.joined), z(r.loops_closed), z(r.left_open), z(r.no_partner), z(r.contested),
                   z(r.elevation_mismatch), z(r.degenerate_loop), z(r.ambiguous_ends),
                   z(r.duplicate_points_dropped), z(r.rewound), d(r.worst_join_gap),
                   d(r.worst_join_elevation_step), d(r.worst_rejected_elevation_step),
                   run.changed ? kUndoes : " \xc2\xb7 nothing to repair"));
        // Set after a real edit only, so a run that found nothing to repair leaves the flag as it
        // was.
        if (run.changed) s.scene_dirty = true;
    } else if (r.contour < 0) {
        // No single contour is to blame here, so the text gives totals in place of an index.
        set_status(s, printf_text("Join contours refused: %s (%zu contour(s) in, %zu open end(s))",
                                  r.message, z(r.contours_in), z(r.ends)));
    } else {
        set_status(
            s, printf_text("Join contours refused: %s \xe2\x80\x94 contour %zu (%zu contour(s) in)",
                           r.message, z(r.contour), z(r.contours_in)));
    }
}

// Takes two inputs, the selected flat faces and all live contours of the root mesh. Each has its
// own message when empty, so the user learns which one is missing before a command is built.
void do_extrude_up_to_contours() {
    AppState& s = app();
    if (refused_while_group_open(s, "Extrude up to contours")) return;
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text =
            "Extrude up to contours: select the flat site face(s) first (Edit \xe2\x96\xb8 Select "
            "All, Ctrl+Alt+A, "
            "takes the whole plan)";
        return;
    }
    // The contours are gathered from the whole model, not from the selection. Selecting the faces
    // alone is enough.
    std::vector<Curve> curves = s.root_mesh->alive_curves();
    if (curves.empty()) {
        s.status_text =
            "Extrude up to contours: this model holds no contour curves to measure against";
        return;
    }
    // Counted now because the vector is moved into the command below, and a moved-from vector's
    // size can't be relied on. The refusal text needs the number later.
    const std::size_t curve_count = curves.size();
    const auto run = run_site_factory<ExtrudeUpToContoursCommand>(
        s, s.root_mesh, std::move(faces), std::move(curves), ExtrudeUpOptions{});
    const ExtrudeUpResult& r = run.result;
    if (r.ok) {
        // Faces that were not built are split up by reason, so a partial result can be understood
        // from the status line alone. For example, a face no contour covers is counted apart from
        // one already at its level.
        set_status(
            s, printf_text(
                   "Extrude up \xc2\xb7 %zu of %zu face(s) built | skipped %zu uncovered, %zu not "
                   "level, "
                   "%zu already at level, %zu contour below, %zu degenerate, %zu off-face, %zu "
                   "invalid | "
                   "%zu level(s) %.2f\xe2\x80\x93%.2f m | %zu spanning, %zu ambiguous, %zu open "
                   "contour(s) ignored | %.1f m\xc2\xb2, %.1f m\xc2\xb3, %zu edge(s) linked%s",
                   z(r.extruded), z(r.faces_in), z(r.uncovered), z(r.not_horizontal),
                   z(r.already_at_level), z(r.contour_below), z(r.degenerate), z(r.off_face),
                   z(r.invalid), z(r.levels), d(r.lowest), d(r.highest), z(r.spanning),
                   z(r.ambiguous), z(r.open_contours_ignored), d(r.plateau_area), d(r.volume),
                   z(r.linked), run.changed ? kUndoes : " \xc2\xb7 nothing built"));
        if (run.changed) refresh_edited_view(s);
    } else if (r.gate.ok || r.gate.contour_a < 0) {
        // Two cases share this text: the contour check passed and something else refused, or the
        // check failed without naming a pair. In both there are no two contours to print.
        set_status(s, printf_text("Extrude up refused: %s (%zu face(s) in, %zu contour(s))",
                                  r.message, z(r.faces_in), curve_count));
    } else {
        // Reached only when the contour check itself failed on a known pair. The text points to
        // Check Contours, which reports the same kind of finding for the whole model and can be
        // repeated after each repair.
        set_status(
            s, printf_text("Extrude up refused: %s | contour %zu vs %zu at (%.3f, %.3f), z %.3f / "
                           "%.3f \xe2\x80\x94 "
                           "run Site \xe2\x96\xb8 Check Contours",
                           r.message, z(r.gate.contour_a), z(r.gate.contour_b), d(r.gate.point_x),
                           d(r.gate.point_y), d(r.gate.elevation_a), d(r.gate.elevation_b)));
    }
}

// ---------------------------------------------------------------- moving and cropping

void do_drape(std::int32_t direction) {
    AppState& s = app();
    // A direction of 1 means up, and any other value is treated as down. The same test sets
    // options.up below, so the label and the actual direction have to change together.
    const char* label = direction == 1 ? "Magnet up" : "Project down";
    if (refused_while_group_open(s, label)) return;
    // Gathers vertex ids from the selection, whether vertices, edges or faces were picked. An
    // empty list stops here, before a command is built.
    std::vector<std::uint32_t> vertices = selected_vertex_ids(s);
    if (vertices.empty()) {
        s.status_text =
            std::string(label) + ": select the linework to drape first (vertices, edges or faces)";
        return;
    }
    // Kept for the "moved of handed" figure, because the vector is moved away in the next step.
    const std::size_t handed = vertices.size();
    DrapeOptions options;
    options.up = direction == 1;
    // The command gets the document as well as the root mesh it edits.
    const auto run = run_site_factory<DrapeVerticesCommand>(s, s.root_mesh, std::move(vertices),
                                                            &s.document, options);
    const DrapeResult& r = run.result;
    if (r.ok) {
        // Vertices that found no ground do not make the run fail. They are counted as missed, next
        // to those that already lay on the target.
        set_status(s, printf_text("%s \xc2\xb7 %zu of %zu vertex/vertices moved | %zu already on "
                                  "the ground, %zu found "
                                  "none | largest move %.3f m | landed z %.2f\xe2\x80\x93%.2f m%s",
                                  label, z(r.moved), handed, z(r.already_on_target), z(r.missed),
                                  d(r.max_move), d(r.hit_z_min), d(r.hit_z_max),
                                  run.changed ? kUndoes : " \xc2\xb7 nothing moved"));
        if (run.changed) refresh_edited_view(s);
    } else {
        set_status(
            s, printf_text("%s refused: %s | %zu vertex/vertices considered, %zu found no ground",
                           label, r.message, z(r.considered), z(r.missed)));
    }
}

// Moves the selected vertices to one height, given in metres in model coordinates. It shares
// MoveVerticesToLevelCommand and MoveResult with Move to Plane, which calls a constructor taking a
// point and a normal instead of a level.
void apply_move_to_z(float level) {
    AppState& s = app();
    if (refused_while_group_open(s, "Move to Z")) return;
    std::vector<std::uint32_t> vertices = selected_vertex_ids(s);
    if (vertices.empty()) {
        s.status_text = "Move to Z: select the geometry to lift first (vertices, edges or faces)";
        return;
    }
    const std::size_t handed = vertices.size();
    // The last argument, 1e-6f, is the same figure that Flatten passes as its move_epsilon.
    const auto run = run_site_factory<MoveVerticesToLevelCommand>(
        s, s.root_mesh, std::move(vertices), level, 1e-6f);
    const MoveResult& r = run.result;
    if (r.ok) {
        set_status(
            s,
            printf_text(
                "Move to Z %.3f m \xc2\xb7 %zu of %zu vertex/vertices moved | %zu already there | "
                "largest move %.3f m%s",
                d(level), z(r.moved), handed, z(r.already_there), d(r.max_move),
                run.changed ? kUndoes : " \xc2\xb7 nothing moved"));
        if (run.changed) refresh_edited_view(s);
    } else {
        set_status(s, printf_text("Move to Z refused: %s (%zu vertex/vertices considered)",
                                  r.message, z(r.considered)));
    }
}

// The selection plays two parts here: a face supplies the plane, while the picked vertices and
// edges are what moves. Each part is checked separately and has its own message.
void do_move_to_plane() {
    AppState& s = app();
    if (refused_while_group_open(s, "Move to Plane")) return;
    const Mesh& mesh = *s.root_mesh;
    // Signed and 64 bits wide, so that -1 can stand for "no face found" while every 32-bit face id
    // still fits.
    std::int64_t plane_face = -1;
    // The loop does not stop at the first hit, so the last live face in the list wins. With live
    // faces 4 and 9 in that order, the plane comes from 9. Ids out of range or of dead faces are
    // skipped.
    for (std::uint32_t f : target_faces())
        if (f < mesh.faces().size() && mesh.faces()[f].alive) plane_face = f;
    if (plane_face < 0) {
        s.status_text =
            "Move to Plane: select the target FACE as well \xe2\x80\x94 it is what supplies the "
            "plane";
        return;
    }
    // A copy, so the additions below leave the user's selection alone. Corners of selected faces
    // are not added, because the face is the target and not the thing to move.
    std::vector<std::uint32_t> vertices = s.selected_vertices;
    for (std::uint32_t e : s.selected_edges) {
        std::uint32_t a = 0, b = 0;
        // An edge whose end points can't be read is passed over, and the rest of the selection
        // still moves.
        if (!mesh.edge_endpoints(e, a, b)) continue;
        vertices.push_back(a);
        vertices.push_back(b);
    }
    // Edges that meet share a vertex, and std::unique drops only neighbouring repeats, hence the
    // sort first. Edges 3-7 and 7-9 give 3, 7, 7, 9 and end as 3, 7, 9, so the status counts three
    // vertices and not four.
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    if (vertices.empty()) {
        s.status_text =
            "Move to Plane: select the vertices or edges to move as well as the target face";
        return;
    }
    const std::size_t handed = vertices.size();
    // Held by value and read before the run, so the command gets the plane as it was before any
    // vertex moved.
    const Plane plane = mesh.face_normal(static_cast<std::uint32_t>(plane_face));
    const auto run = run_site_factory<MoveVerticesToLevelCommand>(
        s, s.root_mesh, std::move(vertices), plane.point, plane.normal, true, 1e-6f);
    const MoveResult& r = run.result;
    if (r.ok) {
        set_status(s, printf_text("Move to Plane of face %zu \xc2\xb7 %zu of %zu vertex/vertices "
                                  "moved | %zu already on "
                                  "it | largest move %.3f m%s",
                                  static_cast<std::size_t>(plane_face), z(r.moved), handed,
                                  z(r.already_there), d(r.max_move),
                                  run.changed ? kUndoes : " \xc2\xb7 nothing moved"));
        if (run.changed) refresh_edited_view(s);
    } else {
        set_status(s, printf_text("Move to Plane refused: %s (%zu vertex/vertices considered)",
                                  r.message, z(r.considered)));
    }
}

// Works on a scene node and not on element ids, so it does not refuse while a group is open. Only
// the first node of the selection is flattened, and any others are ignored.
void apply_flatten_to_z(float level) {
    AppState& s = app();
    SceneNode* node = s.node_selection.empty() ? nullptr : s.node_selection.front();
    if (!node) {
        s.status_text =
            "Flatten: pick a group or component first (Outliner, or click one in the viewport) "
            "\xe2\x80\x94 for the "
            "model's own loose geometry use Site \xe2\x96\xb8 Move to Z";
        return;
    }
    // The root passes the null test above but has to be turned away: its loose geometry is in
    // root_mesh, while this command is given the document. Move to Z is the tool that edits that
    // mesh.
    if (node == s.document.root()) {
        s.status_text =
            "Flatten: the root's loose geometry lives in this shell's own mesh buffer, not in the "
            "Document \xe2\x80\x94 "
            "use Site \xe2\x96\xb8 Move Selection to Z after Edit \xe2\x96\xb8 Select All";
        return;
    }
    FlattenOptions options;
    options.target_z = level;
    // Hidden nodes below the chosen one are flattened too. The status reports how many there were,
    // since the user can't see that change in the view.
    options.include_hidden = true;
    options.move_epsilon = 1e-6f;
    // The command accepts a list of nodes, and this handler always gives it a list of one.
    const auto run = run_site_factory<FlattenSelectionCommand>(
        s, &s.document, std::vector<SceneNode*>{node}, options);
    const FlattenResult& r = run.result;
    if (r.ok) {
        set_status(s, printf_text("Flatten to z %.3f m \xc2\xb7 %zu node(s), %zu with geometry, "
                                  "depth %zu | %zu of %zu "
                                  "vertex/vertices moved, %zu already there | %zu hidden node(s), "
                                  "%zu instance(s) now "
                                  "detached from their definition | largest drop %.3f m%s",
                                  d(level), z(r.nodes_visited), z(r.meshes_touched), z(r.max_depth),
                                  z(r.moved), z(r.considered), z(r.already_there),
                                  z(r.hidden_nodes), z(r.instances), d(r.max_drop),
                                  run.changed ? kUndoes : " \xc2\xb7 nothing moved"));
        if (run.changed) s.scene_dirty = true;
    } else {
        set_status(s, std::string("Flatten refused: ") + r.message);
    }
}

void do_crop_to_boundary() {
    AppState& s = app();
    if (refused_while_group_open(s, "Crop to boundary")) return;
    const std::vector<std::uint32_t> faces = target_faces();
    // The face is the cutting shape and not the thing to be cut. With two faces there would be no
    // telling which outline is the boundary, so any count but one is refused.
    if (faces.size() != 1) {
        s.status_text =
            "Crop to boundary: select exactly ONE face \xe2\x80\x94 its plan outline is the site "
            "boundary, and the "
            "vertical prism through it is what the model is trimmed to";
        return;
    }
    const Mesh& mesh = *s.root_mesh;
    // Range first, then alive: the index has to be valid before the face is read, and
    // face_vertices below relies on both.
    if (faces[0] >= mesh.faces().size() || !mesh.faces()[faces[0]].alive) {
        s.status_text = "Crop to boundary: the selected face is gone";
        return;
    }
    // The plan outline keeps the face's corner order and drops the height, so a corner at (2, 3,
    // 5) becomes (2, 3). The crop thus depends on the face's plan shape and not on its level.
    std::vector<Vec2> outline;
    for (std::uint32_t v : mesh.face_vertices(faces[0])) {
        const Vec3 p = mesh.vertices()[v].position();
        outline.push_back({p.x, p.y});
    }
    // Taken before the outline is moved into the command. Both the success and the refusal text
    // print it.
    const std::size_t points = outline.size();
    CropOptions options;
    // With this off, a concave outline is refused, and the refusal text below explains why.
    // Turning it on means changing that text as well.
    options.decompose_concave = false;
    options.cap = false;
    options.weld_tolerance = 1e-4f;
    options.epsilon = 1e-6f;
    const auto run =
        run_site_factory<CropToBoundaryCommand>(s, s.root_mesh, std::move(outline), options);
    const CropResult& r = run.result;
    if (r.ok) {
        // Removing every face still counts as success, so r.emptied adds a loud warning. Without
        // it the user would see an empty view beside an ordinary report.
        set_status(
            s,
            printf_text(
                "Crop to boundary \xc2\xb7 %zu-point %s outline, %zu piece(s), %zu plane(s) "
                "applied | "
                "faces %zu \xe2\x86\x92 %zu (%zu split, %zu removed, %zu capped) | %zu welded, %zu "
                "linked, %zu duplicate face(s)%s%s",
                points, r.convex ? "convex" : "concave", z(r.pieces), z(r.planes_applied),
                z(r.faces_before), z(r.faces_after), z(r.split), z(r.removed), z(r.cap_faces),
                z(r.welded_vertices), z(r.linked_pairs), z(r.duplicate_faces),
                r.emptied ? " | THE CROP REMOVED EVERY FACE" : "",
                run.changed ? kUndoes : " \xc2\xb7 the model was already inside"));
        if (run.changed) {
            // A crop splits and removes faces, so ids selected before it may no longer name the
            // same geometry. The selection is dealt with first and the view is refreshed after it.
            select_after_edit(s);
            refresh_edited_view(s);
        }
    } else {
        set_status(
            s,
            printf_text(
                "Crop to boundary refused: %s | %zu-point outline, %s in plan (the concave path is "
                "off by default \xe2\x80\x94 it welds the whole merged mesh and can leave "
                "coincident "
                "faces)",
                r.message, points, r.convex ? "convex" : "concave or undecided"));
    }
}

// ---------------------------------------------------------------- buildings and roads

void apply_generate_buildings(float height) {
    AppState& s = app();
    // Written as a negated test so that NaN is refused along with zero and negative heights. A
    // plain height <= 0 would let NaN through.
    if (!(height > 0.0f)) {
        s.status_text = "Generate buildings: the height has to be positive";
        return;
    }
    if (refused_while_group_open(s, "Generate buildings")) return;
    // Filled by site_linework with the number of segments from guides, curves and face rings. The
    // chaining error prints them, which shows the source of unwanted lines.
    SiteLineworkCounts counts;
    const std::vector<LineworkSegment> segments = site_linework(s, counts);
    if (segments.empty()) {
        s.status_text =
            "Generate buildings: no site linework \xe2\x80\x94 no guides, no curves, and no face "
            "selected to take a "
            "plan outline from";
        return;
    }
    // The two lengths are 0.1 mm in metres, and max_segments bounds the size of the job.
    // T-junctions are noded and spurs pruned, so linework that overshoots or ends on another line
    // can still form rings.
    ChainOptions chain;
    chain.weld_tolerance = 1e-4f;
    chain.min_segment_length = 1e-4f;
    chain.node_t_junctions = true;
    chain.prune_spurs = true;
    chain.max_segments = 20000;
    // Chaining happens before any command exists. A failure here therefore ends the handler with
    // no history step and an unchanged model.
    const LineworkChainResult linework = chain_linework_to_rings(segments, chain);
    if (!linework.ok) {
        set_status(
            s,
            printf_text(
                "Generate buildings: the linework will not chain \xe2\x80\x94 %s | %zu segment(s) "
                "(%zu "
                "guide, %zu curve, %zu face-ring) | %zu crossing(s), %zu collinear overlap(s), %zu "
                "node(s), %zu arc(s)",
                linework.message, segments.size(), z(counts.guides), z(counts.curves),
                z(counts.face_rings), z(linework.crossings), z(linework.collinear_overlaps),
                z(linework.nodes), z(linework.arcs)));
        return;
    }
    // The buildings start at the base height of the current plan storey, not always at zero. The
    // success text repeats it as "at z".
    const float base = plan_state().storey_base;
    std::vector<BuildingFootprint> footprints = footprints_from_rings(linework.rings, base, height);
    // Rings alone are not enough, since some enclose courtyards and not building material. If no
    // ring gives a footprint, the chaining counts are shown in place of an empty result.
    if (footprints.empty()) {
        set_status(s, printf_text("Generate buildings: %zu region(s) chained but none is material "
                                  "\xe2\x80\x94 every one "
                                  "is a courtyard | %zu pinched, %zu degenerate, %zu outer, %zu "
                                  "spur segment(s) pruned",
                                  linework.rings.size(), z(linework.pinched_regions),
                                  z(linework.degenerate_regions), z(linework.outer_regions),
                                  z(linework.pruned_segments)));
        return;
    }
    const std::size_t offered = footprints.size();
    MassingOptions options;
    // A bad footprint refuses the whole batch instead of being left out, which is why the refusal
    // below can name the footprint that failed.
    options.skip_invalid = false;
    options.convex_ngon_caps = true;
    options.audit = true;
    options.link_shared_edges = true;
    const auto run =
        run_site_factory<GenerateBuildingsCommand>(s, s.root_mesh, std::move(footprints), options);
    const MassingResult& r = run.result;
    if (r.ok) {
        set_status(
            s,
            printf_text(
                "Generate buildings \xc2\xb7 %zu built of %zu, %zu skipped | %zu face(s), %.1f "
                "m\xc2\xb2, %.1f m\xc2\xb3 at z %.2f | %zu unsound | linework: %zu ring(s), %zu "
                "pinched, "
                "%zu T-junction(s) noded, %zu spur segment(s) pruned, %zu nesting fallback(s)%s",
                r.buildings.size(), offered, r.skipped.size(), z(r.faces), d(r.area), d(r.volume),
                d(base), z(r.unsound), linework.rings.size(), z(linework.pinched_regions),
                z(linework.t_junctions_noded), z(linework.pruned_segments),
                z(linework.nesting_fallbacks), run.changed ? kUndoes : " \xc2\xb7 nothing built"));
        if (run.changed) refresh_edited_view(s);
    } else if (r.failed_footprint < 0) {
        // No footprint is to blame, so only the number offered is given.
        set_status(s, printf_text("Generate buildings refused: %s (%zu footprint(s) offered)",
                                  r.message, offered));
    } else {
        // A nonzero issue means the footprint itself was rejected and the model was not touched.
        // With issue 0 the failure came while building, and the faces already made were rolled
        // back. Either way no partial batch remains.
        set_status(
            s, printf_text(
                   "Generate buildings refused: %s \xe2\x80\x94 footprint %zu of %zu (%s)%s",
                   r.message, z(r.failed_footprint), offered, footprint_issue_name(r.issue),
                   r.issue != 0
                       ? " | the model was not touched"
                       : " | the partial batch was rolled back; nothing was left in the model"));
    }
}

// Takes the whole root mesh and reads no selection, so there is neither a group check nor an
// empty-selection message. The tolerances below are in metres, 1e-4f being 0.1 mm.
void do_merge_buildings() {
    AppState& s = app();
    MergeBuildingsOptions options;
    options.weld_tolerance = 1e-4f;
    options.weld = true;
    options.report_overlaps = true;
    options.coplanar_tolerance = 1e-4f;
    options.top_face_angle = 1.0f;
    const auto run = run_site_factory<MergeSolidBuildingsCommand>(s, s.root_mesh, options);
    const MergeBuildingsResult& r = run.result;
    if (!r.ok) {
        set_status(s, std::string("Merge buildings refused: ") + r.message);
        return;
    }
    // Partial overlaps do not stop the merge. They are counted, and any number above zero adds the
    // explanation that material stays buried inside the solid.
    set_status(
        s,
        printf_text(
            "Merge buildings \xc2\xb7 %zu vertex/vertices welded, %zu party-wall face(s) retired, "
            "%zu "
            "pair(s) linked | top faces %zu \xe2\x86\x92 %zu | volume %.1f \xe2\x86\x92 %.1f "
            "m\xc2\xb3 | %zu partial overlap(s)%s%s",
            z(r.welded_vertices), z(r.retired_faces), z(r.linked_pairs), z(r.top_faces_before),
            z(r.top_faces_after), d(r.volume_before), d(r.volume_after), z(r.partial_overlaps),
            r.partial_overlaps > 0
                ? " \xe2\x80\x94 material is buried inside the merged solid (masses of different "
                  "heights; retiring those needs a polygon boolean, and there is none here)"
                : "",
            run.changed ? kUndoes : " \xc2\xb7 nothing to merge"));
    if (run.changed) {
        // Welding and retiring party walls changes which vertices and faces exist, so the old
        // selection can't simply be kept. As after a crop, this comes before the refresh.
        select_after_edit(s);
        refresh_edited_view(s);
    }
}

void apply_road_profile(float drop) {
    AppState& s = app();
    if (refused_while_group_open(s, "Road profile")) return;
    std::vector<Vec3> points;
    std::string error;
    // On failure the helper fills error with the reason, which goes straight into the status. The
    // points are used only after it returns true.
    if (!road_centerline_from_selection(s, points, error)) {
        s.status_text = "Road profile: " + error;
        return;
    }
    const std::size_t count = points.size();
    RoadProfileOptions options;
    // Half of the carriageway in metres, so 2 x 3.5 gives 7.0. The success text has "7.0 m wide"
    // written out, and a change here has to be made there too.
    options.half_width = 3.5f;
    options.drop = drop;
    options.slope = 2.0f;
    options.carriageway = true;
    options.left_batter = true;
    options.right_batter = true;
    options.mitre_limit = 8.0f;
    options.material = 0;
    options.layer = 0;
    const auto run =
        run_site_factory<MakeRoadProfileCommand>(s, s.root_mesh, std::move(points), options);
    const RoadProfileResult& r = run.result;
    if (r.ok) {
        set_status(
            s,
            printf_text(
                "Road profile \xc2\xb7 %zu face(s) (%zu carriageway, %zu embankment) | 7.0 m wide, "
                "drop %.2f m, batter run %.2f m | centerline %.2f m over %zu point(s), %zu "
                "coincident "
                "dropped | %.1f m\xc2\xb2 carriageway, %.1f m\xc2\xb2 batter | %zu sharp "
                "corner(s)%s",
                r.faces.size(), z(r.carriageway), z(r.embankment), d(drop), d(r.run),
                d(r.centreline_length), count, z(r.coincident_points), d(r.carriageway_area),
                d(r.embankment_area), z(r.sharp_corners),
                run.changed ? kUndoes : " \xc2\xb7 nothing built"));
        if (run.changed) refresh_edited_view(s);
    } else if (r.first_bad_vertex < 0) {
        // The refusal concerns the centerline as a whole, so no vertex number is printed.
        set_status(
            s, printf_text(
                   "Road profile refused: %s (%zu centerline point(s)) | the model was not touched",
                   r.message, count));
    } else {
        // One centerline vertex is known to be the cause. The counts of reversed toe edges and
        // sharp corners hint at a bend too tight for the profile.
        set_status(s, printf_text("Road profile refused: %s \xe2\x80\x94 centerline vertex %zu of "
                                  "%zu | %zu reversed toe "
                                  "edge(s), %zu sharp corner(s) | the model was not touched",
                                  r.message, z(r.first_bad_vertex), count, z(r.reversed_toe_edges),
                                  z(r.sharp_corners)));
    }
}

}  // namespace zelkor
