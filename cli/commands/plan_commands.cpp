// The console's read-only drawing commands: plan cuts the model with a level section plane
// and reports the drawing (optionally written as DXF), ortho-set reports four elevations and
// the plan of the loose geometry or one named node, plan-draft drives the plan view's click
// path headless (plan cache, snap engine, work-plane pick) and shows beside it what a pick on
// the mesh would have given. plan and plan-draft prove the model untouched by its content
// fingerprint. Cost: one load, the drawing builders (linear in faces and lines).
#include <cmath>
#include <iostream>

#include "cli/commands/ortho_set.h"
#include "cli/commands/plan_dxf.h"
#include "cli/commands/site_handlers.h"
#include "cli/commands/site_model.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "tools/plan.h"

namespace zelkor {
namespace {

// The net poche area: holes wind the other way and subtract.
float hatch_area(const PlanDrawing& plan) {
    // The sum runs in double, so many small rings don't lose digits before the one rounding to
    // float at the end.
    double sum = 0.0;
    std::vector<Vec2> ring;
    for (const PocheRing& r : plan.poche_rings) {
        // One scratch vector serves every ring. Without the clear, the points of earlier rings
        // would run into the next one and spoil its area.
        ring.clear();
        for (const PlanPoint& p : r.points) ring.push_back({p.x, p.y});
        // The sign has to survive here: an outer ring of 4 x 3 and a hole of 1 x 1 give 12 - 1 =
        // 11, while summing absolute values would give 13.
        sum += signed_area_2d(ring);
    }
    return static_cast<float>(sum);
}

std::string_view plan_yes_no(bool b) {
    return b ? "yes" : "no";
}

std::string pair_text(float x, float y) {
    // Built by appending: a sum that opens with a literal inserts at the front of the next
    // string, which GCC 12's -O2 bounds analysis takes for an overflowing copy.
    std::string text = "(";
    text += format_g(x);
    text += ", ";
    text += format_g(y);
    text += ")";
    return text;
}

void print_ortho_view(const OrthoSheet& s, std::ostream& out) {
    out << "  " << ortho_view_name(s.view) << ": lines=" << s.lines.size()
        << " faces_considered=" << s.faces_considered << " front=" << s.front << " back=" << s.back
        << " edge_on=" << s.edge_on << "\n";
    out << "    raw_lines=" << s.raw_lines << " degenerate=" << s.degenerate
        << " duplicate=" << s.duplicate << "\n";
    // The bounds and depth range are printed only when the view set them; an empty view stops
    // here, after its counters, so the reader still sees how many faces were considered or
    // dropped.
    if (!s.has_bounds) {
        out << "    no bounds: this view drew nothing\n";
        return;
    }
    // The size is derived here from the corners: min_x = -2 and max_x = 3 print a width of 5.
    out << "    bounds " << format_g(s.min_x) << "," << format_g(s.min_y) << " .. "
        << format_g(s.max_x) << "," << format_g(s.max_y) << "  size " << format_g(s.max_x - s.min_x)
        << "x" << format_g(s.max_y - s.min_y) << "  depth " << format_g(s.depth_min) << ".."
        << format_g(s.depth_max) << " (larger is further away)\n";
}

// "    line_a=none" or the cache line the snap used, with its plan length.
void print_snap_line(std::string_view name, std::int32_t index, const std::vector<PlanLine>& lines,
                     std::ostream& out) {
    out << "    " << name;
    // With 10 lines, indices 0 to 9 name a line; -1 and 10 both print "none". The sign is tested
    // before the cast, because a negative index turned into size_t becomes a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) {
        out << "=none\n";
        return;
    }
    const PlanLine& l = lines[static_cast<std::size_t>(index)];
    // Plan length from the end points, so a line from (0, 0) to (3, 4) prints len=5.
    const float len = std::hypot(l.x1 - l.x0, l.y1 - l.y0);
    out << "=" << index << " " << plan_line_kind_name(l.kind) << " " << pair_text(l.x0, l.y0) << "-"
        << pair_text(l.x1, l.y1) << " len=" << format_g(len) << " face=" << l.face << "\n";
}

}  // namespace

int cmd_plan(const std::filesystem::path& in, const std::filesystem::path& dxf, bool out_given,
             const PlanSettings& settings) {
    // Refused before the load, so a mistaken --out costs no work and leaves nothing written.
    if (out_given) {
        std::cerr << "plan is read-only; use --dxf to write the drawing\n";
        return 1;
    }
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    Document& doc = model.doc;
    // Fingerprint and counts must be taken before build_plan, which gets the mesh by a mutable
    // reference. Taken later, they would compare the mesh with itself and prove nothing.
    const std::uint64_t hash_before = mesh.content_fingerprint();
    const std::uint64_t faces_before = mesh.count_alive_faces();
    const std::uint64_t verts_before = mesh.count_alive_vertices();
    const PlanDrawing drawing = build_plan(mesh, settings);
    const std::uint64_t hash_after = mesh.content_fingerprint();
    std::cout << "Plan at z=" << format_g(settings.section_z)
              << ": cut_lines=" << count_plan_lines_of_kind(drawing.lines, kPlanLineCut)
              << " beyond_lines=" << count_plan_lines_of_kind(drawing.lines, kPlanLineBeyond)
              << " hidden_lines=" << count_plan_lines_of_kind(drawing.lines, kPlanLineHidden)
              << " hatch_rings=" << drawing.poche_rings.size()
              << " hatch_area=" << format_g(hatch_area(drawing)) << " m2\n";
    std::cout << "  faces cut=" << drawing.faces_cut << " beyond=" << drawing.faces_beyond
              << " above=" << drawing.faces_above << " in_plane=" << drawing.faces_in_plane << "\n";
    std::cout << "  raw_cut_segments=" << drawing.raw_cut_segments
              << " duplicates_dropped=" << drawing.duplicates_dropped
              << " buried_overlaps=" << drawing.buried_overlaps
              << " junction_nodes=" << drawing.junction_nodes
              << " open_chains=" << drawing.open_chains << "\n";
    // Both counters must be zero for EXACT. A single junction node or a single open chain is
    // enough to turn the verdict into BEST EFFORT, but it doesn't change the exit code.
    std::cout << "  poche is "
              << (drawing.junction_nodes == 0 && drawing.open_chains == 0
                      ? "EXACT (every node valence 2)"
                      : "BEST EFFORT (traced through a junction)")
              << "\n";
    // Only the fingerprint decides the exit code here; the face and vertex counts are printed to
    // help find what changed.
    const bool same = hash_before == hash_after;
    std::cout << "  mesh unchanged: faces " << faces_before << " -> " << mesh.count_alive_faces()
              << ", verts " << verts_before << " -> " << mesh.count_alive_vertices() << ", hash "
              << (same ? "MATCH" : "CHANGED") << "\n";
    // The drawing is still written when the fingerprint changed; the final return then reports 1
    // although the file exists.
    if (!dxf.empty()) {
        std::string why;
        // The lambda borrows the drawing and the labels by reference, so both have to live until
        // run_write returns. The exporter also returns false when it wrote no entity, not just
        // when the disk refused.
        if (!run_write(dxf, [&] { return io::export_plan_dxf(dxf.string(), drawing.lines, doc.labels); },
                       why)) {
            // Standard output is flushed before the error is printed, so the report above comes
            // first when both streams go to the same terminal or log.
            std::cout.flush();
            std::cerr << "Failed to write " << dxf.string() << reason_tail(why) << "\n";
            return 1;
        }
        std::cout << "  wrote " << drawing.lines.size() << " lines and " << doc.labels.size()
                  << " labels to " << dxf.string() << "\n";
    }
    return same ? 0 : 1;
}

// Exit codes tell the causes apart: 1 for a refused --out or a failed load, 2 for an unknown node
// or a set that could not be built, 0 otherwise, even when the elevations are empty.
int cmd_ortho_set(const std::filesystem::path& in, bool out_given, const std::string& name,
                  const OrthoSetRequest& request) {
    if (out_given) {
        std::cerr << "ortho-set is read-only; four elevations and a plan are a drawing, not "
                     "geometry (--dxf on `plan` is how a drawing gets written)\n";
        return 1;
    }
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    Document& doc = model.doc;
    OrthoSetOptions options;
    options.cull_backfaces = request.cull;
    options.weld_tol = request.weld_tolerance;
    options.include_plan = request.plan;
    options.plan = request.plan_settings;
    OrthoSet set;
    // A name selects one node of the document; without a name the loose mesh is drawn. Both
    // branches leave the output line open, and the options printed after them finish it.
    if (!name.empty()) {
        // The node belongs to the document inside model, so model must outlive the build. A
        // misspelt name ends with 2 instead of falling back to the loose geometry.
        const SceneNode* node = doc.find_node_by_name(name);
        if (node == nullptr) {
            std::cerr << "ortho-set: no node named \"" << name << "\"\n";
            return 2;
        }
        set = build_ortho_set_for_node(doc, node, options);
        std::cout << "ortho-set node=\"" << name << "\"";
    } else {
        set = build_ortho_set(mesh, options);
        std::cout << "ortho-set node=(the model's loose geometry)";
    }
    std::cout << " cull_backfaces=" << plan_yes_no(options.cull_backfaces)
              << " weld_tol=" << format_g(options.weld_tol)
              << " include_plan=" << plan_yes_no(options.include_plan) << "\n";
    // This check comes before bounds, sheets and plan are read. The heading is already out by
    // then, so the error follows the options that led to it.
    if (!set.ok) {
        std::cout.flush();
        std::cerr << "ortho-set: " << set.error << "\n";
        return 2;
    }
    const Aabb& b = set.bounds;
    std::cout << "  source_faces=" << set.source_faces << " bounds " << format_g(b.min.x) << ","
              << format_g(b.min.y) << "," << format_g(b.min.z) << " .. " << format_g(b.max.x) << ","
              << format_g(b.max.y) << "," << format_g(b.max.z) << "\n";
    // Counts the lines of the sheets alone. The plan's lines are not added, so the hint about
    // empty elevations can appear even though the plan drew something.
    std::size_t lines = 0;
    for (const OrthoSheet& sheet : set.sheets) {
        print_ortho_view(sheet, std::cout);
        lines += sheet.lines.size();
    }
    if (set.has_plan) {
        const PlanDrawing& p = set.plan;
        std::cout << "  plan (build_plan() verbatim -- the Top frame IS plan coordinates): height="
                  << format_g(p.section_z) << " lines=" << p.lines.size()
                  << " hatch=" << p.poche_rings.size() << " cut_faces=" << p.faces_cut
                  << " beyond=" << p.faces_beyond << " above=" << p.faces_above
                  << " in_plane=" << p.faces_in_plane << " open_chains=" << p.open_chains << "\n";
    } else {
        std::cout << "  plan: not built (--ortho-no-plan)\n";
    }
    // Drawing nothing is a valid answer, so this prints advice and the command still succeeds.
    if (lines == 0) {
        std::cout << "  every elevation is EMPTY. Culling is strict and an edge-on face is "
                     "culled, so a model of single-sided vertical panels draws nothing -- try "
                     "--ortho-no-cull\n";
    }
    return 0;
}

int cmd_plan_draft(const std::filesystem::path& in, bool out_given, const PlanSettings& settings,
                   float base_z, float cursor_x, float cursor_y, bool snap_radius_given,
                   float snap_radius) {
    if (out_given) {
        std::cerr << "plan-draft is read-only; it resolves a cursor, it does not edit\n";
        return 1;
    }
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    // The plan height is measured from the storey floor.
    const float plan_height = settings.section_z;
    // The cut needs an absolute height: a storey floor at 3 with a plan height of 1.2 is cut at
    // 4.2. The settings are copied because the caller's are const, and plan_height keeps the
    // relative value for the report.
    const float section_z = base_z + plan_height;
    PlanSettings cache_settings = settings;
    cache_settings.section_z = section_z;
    PlanCache cache;
    // The settings go in before the first sync, so the cache works with the absolute height and
    // not with its defaults.
    cache.set_settings(cache_settings);
    PlanSnapEngine engine;
    // Taken before the syncs and both picks, so the comparison at the end covers all of them.
    const std::uint64_t hash_before = mesh.content_fingerprint();
    const std::uint64_t faces_before = mesh.count_alive_faces();
    cache.sync(engine, mesh);
    // The second sync sees the same mesh and settings. The refreshes and rebuilds printed below
    // therefore show whether the cache reused its plan or built it again.
    cache.sync(engine, mesh);
    // Without the flag: 12 pixels at the window's default view of 20 m over 720 pixels.
    const float radius = snap_radius_given ? plan_snap_radius(snap_radius, 1.0f)
                                           : plan_snap_radius(1.0f / 36.0f, 12.0f);
    // Marks a radius from the command line that plan_snap_radius did not return unchanged; NaN on
    // either side counts as well. The default radius is never marked, as the user gave no value to
    // compare it with.
    const bool clamped = snap_radius_given &&
                         (std::isnan(radius) || std::isnan(snap_radius) || radius != snap_radius);
    Aabb box;
    // The ray starts 10 above the highest point, so a model with its top at 7.5 is probed from
    // 17.5 and nothing lies above the start. The condition runs first and fills box; with no box
    // to read, 1000 is used.
    const float start_z = mesh.compute_aabb(box) ? box.max.z + 10.0f : 1000.0f;
    const Vec3 origin{cursor_x, cursor_y, start_z};
    const Vec3 down{0.0f, 0.0f, -1.0f};
    Vec3 hit_point;
    // No distance is wanted, hence the null. hit_point is written only on a hit, so it may be read
    // only after face has been tested for a negative value.
    const std::int64_t face = pick_face_along_ray(mesh, origin, down, nullptr, &hit_point);
    std::cout << "Plan draft: storey base_z=" << format_g(base_z)
              << " section z=" << format_g(section_z) << " (" << format_g(plan_height)
              << " above the floor)\n";
    std::cout << "  cache: refreshes=" << cache.refreshes << " rebuilds=" << cache.rebuilds
              << " lines=" << cache.plan.lines.size() << " segments=" << engine.segments.size()
              << " point_samples=" << engine.samples.size()
              << " degenerate_lines=" << engine.degenerate_lines << "\n";
    std::cout << "  cursor=" << pair_text(cursor_x, cursor_y) << " snap_radius=" << format_g(radius)
              << " m" << (clamped ? " (CLAMPED)" : "") << "\n";
    if (face < 0) {
        std::cout << "  mesh pick straight down: MISS (nothing under the cursor)\n";
    } else {
        std::cout << "  mesh pick straight down: face=" << face << " at z=" << format_g(hit_point.z)
                  << "   <-- what screen_to_world would have committed\n";
    }
    // Uses the same ray as the mesh pick but meets the plane at base_z, not the section height.
    // With a roof at 7.5 over a floor at 3, the mesh pick reports 7.5 and this one stays on 3.
    const PlanPickHit pick = plan_pick(engine, base_z, origin, down, radius);
    // The snap and the world point are reported only if the ray met the plane, so this test must
    // stay ahead of them.
    if (!pick.on_plane) {
        std::cout.flush();
        std::cerr << "plan-draft: the ray never met the work plane (parallel or not finite)\n";
        return 1;
    }
    const PlanSnap& snap = pick.snap;
    std::cout << "  work plane pick: plan=" << pair_text(pick.plane_x, pick.plane_y) << " world=("
              << format_g(pick.plane_x) << ", " << format_g(pick.plane_y) << ", "
              << format_g(base_z) << ")   <-- the storey, whatever is in the way\n";
    std::cout << "  snap: kind=" << plan_snap_name(snap.kind) << " label=\"" << snap.label
              << "\" point=" << pair_text(snap.x, snap.y) << " distance=" << format_g(snap.distance)
              << " t=" << format_g(snap.parameter) << " held=" << (snap.held ? 1 : 0)
              << " extended=" << (snap.extended ? 1 : 0) << "\n";
    // The snap stores indices, not lines. They are looked up in the cache's current plan, so no
    // sync may come between the pick and these two calls.
    print_snap_line("line_a", snap.line_a, cache.plan.lines, std::cout);
    print_snap_line("line_b", snap.line_b, cache.plan.lines, std::cout);
    std::cout << "  pairs tested this query=" << engine.pairs_tested << "\n";
    std::cout << "  COMMIT: plan=" << pair_text(pick.plan_x, pick.plan_y) << " world=("
              << format_g(pick.world.x) << ", " << format_g(pick.world.y) << ", "
              << format_g(pick.world.z) << ")   <-- the snapped point, not the raw cursor\n";
    const bool same = hash_before == mesh.content_fingerprint();
    const std::uint64_t faces_after = mesh.count_alive_faces();
    std::cout << "  mesh unchanged: faces " << faces_before << " -> " << faces_after << ", hash "
              << (same ? "MATCH" : "CHANGED") << "\n";
    // Stricter than cmd_plan: the fingerprint and the face count must both agree for exit code 0.
    return same && faces_after == faces_before ? 0 : 1;
}

}  // namespace zelkor
