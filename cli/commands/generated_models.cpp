// gen-stair, gen-townhouse, gen-villa, gen-wall, shell-townhouse and shell-villa: each builds
// a new document from parameters, reports what it built where there are numbers to report
// and hands the document to the generated-model output last, so a refusal writes nothing.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "cli/commands/generated_output.h"
#include "cli/commands/generator_handlers.h"
#include "cli/commands/generator_rows.h"
#include "cli/commands/stair_document.h"
#include "core/foundation/assets.h"
#include "generators/demo_buildings.h"
#include "generators/wall_runs.h"

namespace zelkor {
namespace {

// The library handed to the generator by address is also the one written with the document, so
// build and saved file share one set of materials.
int write_townhouse(const CliOptions& o, const TownhouseSpec& spec, std::string_view name) {
    const MaterialLibrary materials = default_material_library();
    Document doc = BuildingGenerator::make_townhouse_document(spec, &materials, true);
    return write_generated_model(o.out, o.zelkor, name, std::move(doc), materials);
}

int write_villa(const CliOptions& o, const VillaSpec& spec, std::string_view name) {
    const MaterialLibrary materials = default_material_library();
    Document doc = BuildingGenerator::make_villa_document(spec, &materials);
    return write_generated_model(o.out, o.zelkor, name, std::move(doc), materials);
}

// The wall segments of the run: consecutive points, closed back to the first when asked and
// there are at least three points.
std::vector<WallSegment> wall_segments(const std::vector<Vec3>& points, bool closed) {
    // Four points give three segments, plus a fourth back to the start when closed. Testing i + 1
    // against the size keeps an empty list from wrapping round, as size() - 1 would. With two
    // points a closing segment would only retrace the first one backwards, so closed has no effect
    // there.
    std::vector<WallSegment> segments;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        segments.push_back({points[i], points[i + 1]});
    }
    if (closed && points.size() >= 3) segments.push_back({points.back(), points.front()});
    return segments;
}

}  // namespace

// Two triangles (0,1,2) and (2,1,3) share edge 1-2, which they run once each way. Their six pairs
// fall into buckets of 1, 2, 2 and 1 for vertices 0 to 3; the shared edge balances and the four
// outer pairs do not, so the result is 4.
std::uint64_t unpaired_edge_count(const Mesh& mesh) {
    // Every directed corner pair (a, b), then the pairs bucketed by their first vertex, so
    // that counting (a, b) and (b, a) scans the few pairs that leave a and b.
    const std::vector<std::uint32_t> faces = mesh.alive_faces();
    std::size_t corners = 0;
    for (const std::uint32_t f : faces) corners += mesh.face_vertices(f).size();
    std::vector<std::uint32_t> from, to;
    from.reserve(corners);
    to.reserve(corners);
    for (const std::uint32_t f : faces) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            from.push_back(ring[i]);
            to.push_back(ring[(i + 1) % ring.size()]);
        }
    }
    // Counts go in one slot late, so the running sum turns start[v] into the first index of bucket
    // v and start[v + 1] into its end. Bucket sizes 1, 2, 2, 1 give 0, 1, 3, 5, 6. The extra slot
    // gives the last vertex an end too.
    std::vector<std::uint32_t> start(mesh.vertices().size() + 1, 0);
    for (const std::uint32_t a : from) ++start[a + 1];
    for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    // Separate write cursors: filling advances them, while start must keep the bucket bounds for
    // the sort and the look-ups.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> targets(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) targets[fill[from[i]]++] = to[i];
    // Sorted buckets keep a vertex shared by very many faces (a fan's centre) from making
    // every look-up a long scan.
    for (std::size_t v = 0; v + 1 < start.size(); ++v) {
        std::sort(targets.begin() + start[v], targets.begin() + start[v + 1]);
    }
    // A binary search, valid only once the buckets are sorted. The width of the equal range is the
    // number of uses, 0 when b never follows a.
    const auto count = [&](std::uint32_t a, std::uint32_t b) {
        const auto range =
            std::equal_range(targets.begin() + start[a], targets.begin() + start[a + 1], b);
        return range.second - range.first;
    };
    std::uint64_t unpaired = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        // An edge used twice each way balances and adds nothing, so a result of 0 alone does not
        // prove that at most two faces meet at an edge.
        if (count(from[i], to[i]) != count(to[i], from[i])) ++unpaired;
    }
    return unpaired;
}

std::int64_t largest_upright_face(const Mesh& mesh, float max_abs_z) {
    std::int64_t best = -1;
    float best_area = 0.0f;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        // Written as a negated <= so that a NaN normal is skipped too. With unit normals a limit
        // of 0.5 admits faces leaning up to 30 degrees from vertical, 0.1 about 5.7 degrees.
        if (!mesh.face_alive(f) || !(std::fabs(mesh.faces()[f].normal.z) <= max_abs_z)) continue;
        const float area = mesh.face_area(f);
        // The first candidate gets in even with zero area; after that the strict > leaves the
        // lower id in place on a tie.
        if (best < 0 || area > best_area) {
            best = f;
            best_area = area;
        }
    }
    return best;
}

std::int64_t chosen_wall_face(const Mesh& mesh, const CliOptions& o, const char* command,
                              const char* none_text) {
    if (o.face_given) {
        // The range test comes first because it guards the look-up by id. A given face is not
        // tested for tilt, so --face may name a sloping or level one.
        if (o.face < mesh.faces().size() && mesh.face_alive(o.face)) return o.face;
        std::cerr << command << ": face " << o.face << " is not alive\n";
        return -1;
    }
    const std::int64_t best = largest_upright_face(mesh, 0.5f);
    if (best < 0) std::cerr << command << ": " << none_text << "\n";
    return best;
}

int cmd_gen_stair(const CliOptions& o) {
    const StairSpec spec = gen_stair_spec(o);
    const StairSolution s = solve_stair(spec);
    if (!s.ok) {
        std::cerr << "gen-stair: no code-legal stair for this spec: " << s.message << "\n";
        return 2;
    }
    {
        const FixedNotation fixed(std::cout, 4);
        std::cout << "risers " << s.risers << " x " << s.riser_height << " m, goings " << s.goings
                  << " x " << s.going << " m\n"
                  << "2R+G " << s.blondel << " m, developed run " << s.developed_run
                  << " m, footprint " << s.footprint_x << " x " << s.footprint_y << " m\n";
        if (s.landing_after > 0) {
            std::cout << "landing after riser " << s.landing_after << ", depth "
                      << s.landing_depth << " m\n";
        }
    }
    const MaterialLibrary materials = default_material_library();
    Document doc = StairGenerator::make_stair_document(spec, materials);
    // A reference into doc, so it is read only before doc is moved into the output step.
    const Mesh& mesh = doc.root()->mesh;
    std::cout << mesh.count_alive_faces() << " faces, " << mesh.naked_edge_count()
              << " naked edges\n";
    // Solve-only still builds the stair, because the face and naked-edge counts come from its
    // mesh; only the write is left out.
    if (o.solve_only) return 0;
    return write_generated_model(o.out, o.zelkor, "gen_stair", std::move(doc), materials);
}

int cmd_gen_townhouse(const CliOptions& o) {
    return write_townhouse(o, gen_townhouse_spec(o), "gen_townhouse");
}

int cmd_gen_villa(const CliOptions& o) {
    return write_villa(o, gen_villa_spec(o), "gen_villa");
}

// Of the options only out and zelkor are read, both in write_townhouse, so size flags have no
// effect here.
int cmd_shell_townhouse(const CliOptions& o) {
    TownhouseSpec spec;  // 5 x 12 m, two storeys of 3.3 m, door and windows
    spec.hollow = true;
    return write_townhouse(o, spec, "shell_townhouse");
}

int cmd_shell_villa(const CliOptions& o) {
    VillaSpec spec;  // 12 x 16 m, two storeys of 3.5 m, a 6 m wing, no pool
    spec.pool = false;
    spec.hollow = true;
    return write_villa(o, spec, "shell_villa");
}

// Exit code 1 covers a refused path or a failed write; an unknown style, a failed wall build or a
// refused door gives 2. The path's refusal already names its flag, so it is printed without a
// command prefix.
int cmd_gen_wall(const CliOptions& o) {
    const PlanRun path = gen_wall_run(o);
    if (!path.ok()) {
        std::cerr << path.refusal << "\n";
        return 1;
    }
    const std::vector<WallSegment> segments = wall_segments(path.points, path.closed);

    const MaterialLibrary materials = default_material_library();
    Document doc;
    Mesh& mesh = doc.root()->mesh;
    WallRunOptions settings;  // material 0, layer 0, relinked, mitre limit 8
    WallRunResult run;
    // A named style replaces the single-thickness wall: its layers set the build-up and
    // wall_thickness is not passed on.
    if (!o.wall_style.empty()) {
        const std::string file = assets_dir() + "/presets/wall_styles.json";
        std::vector<WallStyle> styles;
        std::string error;
        if (!WallStyleLibrary::load_file(file, styles, &error)) {
            std::cerr << "gen-wall: " << error << "\n";
            return 2;
        }
        // Will point into styles, so that list must stay unchanged until the layered build has
        // used it. The first matching id wins.
        const WallStyle* style = nullptr;
        for (const WallStyle& s : styles) {
            if (s.id == o.wall_style) {
                style = &s;
                break;
            }
        }
        if (style == nullptr) {
            std::cerr << "gen-wall: no wall style \"" << o.wall_style << "\" in " << file << "\n";
            return 2;
        }
        {
            const FixedNotation fixed(std::cout, 4);
            std::cout << style->id << ": " << style->layers.size() << " layers, "
                      << style->total_thickness() << " m total\n";
        }
        run = build_layered_wall_run(mesh, segments, *style, o.wall_height, o.wall_justify,
                                     &materials, settings);
    } else {
        run = build_wall_run(mesh, segments, o.wall_height, o.wall_thickness, o.wall_justify,
                             settings);
    }
    if (!run.ok) {
        std::cerr << "gen-wall: " << run.message << "\n";
        return 2;
    }
    {
        const FixedNotation fixed(std::cout, 4);
        std::cout << segments.size() << " segments, " << run.bands.node_count << " nodes, max degree "
                  << run.bands.max_degree << ", " << run.bands.outlines.size()
                  << " boundary loop(s)\n"
                  << run.bands.straight_through << " straight-through, " << run.bands.steps
                  << " step, " << run.bands.bevelled << " bevelled, "
                  << run.bands.pinched_segments << " pinched segment(s)\n"
                  << run.bands_built << " band(s), " << mesh.count_alive_faces() << " faces, "
                  << mesh.naked_edge_count() << " naked edges, " << unpaired_edge_count(mesh)
                  << " unpaired, footprint " << run.footprint_area << " m2, volume " << run.volume
                  << " m3\n";
    }
    if (o.wall_door) {
        // A tighter limit than the 0.5 in chosen_wall_face, so clearly leaning faces are not
        // considered for the door.
        const std::int64_t face = largest_upright_face(mesh, 0.1f);
        if (face < 0) {
            std::cerr << "gen-wall: no vertical wall face to cut a door into\n";
            return 2;
        }
        const std::uint32_t f = std::uint32_t(face);
        // Read before the cut, so the report gives the area of the face as it was chosen.
        const float area = mesh.face_area(f);
        const bool cut = mesh.cut_door_opening_through(f, 0.9f, 2.1f, 0.0f, 0.0f);
        if (cut) mesh.link_shared_edges();
        {
            const FixedNotation fixed(std::cout, 4);
            std::cout << "door into face " << f << " (" << area
                      << " m2): " << (cut ? "cut" : "REFUSED") << ", now "
                      << mesh.count_alive_faces() << " faces, " << mesh.naked_edge_count()
                      << " naked edges, " << unpaired_edge_count(mesh) << " unpaired\n";
        }
        // A refused cut is still reported, then ends the command before anything is written.
        if (!cut) return 2;
    }
    if (o.solve_only) return 0;
    return write_generated_model(o.out, o.zelkor, "gen_wall", std::move(doc), materials);
}

}  // namespace zelkor
