// The loose-line and centre commands. Cost: the load and save, the Face Maker run (its own
// cost), one pass over the curves, and for find-centre one ring per listed face and one
// subtree walk per named node.
#include "cli/commands/centre_commands.h"

#include <iostream>
#include <sstream>

#include "cli/commands/document_rows.h"
#include "cli/commands/node_command_frame.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/annotation_commands.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/geometry/circle_from_chords.h"
#include "core/mesh/mesh.h"
#include "generators/face_maker.h"

namespace zelkor {
namespace {

// Saves, then the saved line; the exit code.
int save_and_report(const std::filesystem::path& out, Document& doc,
                    const MaterialLibrary& materials, const Mesh& mesh,
                    std::ostringstream& report) {
    // A failed save still prints the report gathered so far, without the saved line, so the user
    // sees what was computed; the exit code tells the two outcomes apart.
    if (!save_model(out, doc, materials, mesh)) {
        std::cout << report.str() << std::flush;
        return 1;
    }
    report << "  saved to " << quoted_path(out) << "\n";
    std::cout << report.str() << std::flush;
    return 0;
}

// A guide point (both ends at P) added as one step.
void add_guide_point(Mesh& mesh, Vec3 p) {
    // The command is applied directly through redo, with no undo history kept.
    AddGuideCommand guide(&mesh, p, p, 0);
    guide.redo();
}

}  // namespace

// Offers every live curve to the Face Maker as a seed. When it makes no face the command returns 2
// before saving, so no output is written.
int cmd_face_maker(const std::filesystem::path& in, const std::filesystem::path& out) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    std::vector<std::uint64_t> seeds;
    // Seeds are indices into the full curve list, not positions among the live ones: with curve 1
    // dead out of three, the seeds are 0 and 2.
    for (std::size_t i = 0; i < mesh.curves().size(); ++i) {
        if (mesh.curves()[i].alive) seeds.push_back(i);
    }
    // Read now because the vector is moved into the command below, and the refusal still needs the
    // number.
    const std::size_t seed_count = seeds.size();
    const std::uint64_t before = mesh.count_alive_faces();
    FaceMakerCommand command(&mesh, std::move(seeds));
    command.redo();
    if (command.created_faces.empty()) {
        std::cerr << "face-maker: no closed flat ring among " << seed_count << " loose line(s)\n"
                  << std::flush;
        return 2;
    }
    std::ostringstream report = classic_text_stream();
    report << "face-maker: faces " << before << "->" << mesh.count_alive_faces() << " (made "
           << command.created_faces.size() << "), naked " << mesh.naked_edge_count() << "\n";
    // Lists every live face of the mesh, those that were there before the run included.
    for (std::uint32_t f : mesh.alive_faces()) {
        const Vec3 n = mesh.faces()[f].normal;
        report << "  face " << f << ": area " << mesh.face_area(f) << " m2, normal " << n.x << ","
               << n.y << "," << n.z << "\n";
    }
    return save_and_report(out, doc, materials, mesh, report);
}

// Treats the two segments as chords of one circle and marks its centre with a guide point. The
// mesh is changed only once both refusals are passed.
int cmd_circle_centre(const std::filesystem::path& in, const std::filesystem::path& out) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    // Two are needed; counting stops at the third.
    Vec3 ends[2][2];
    std::uint64_t found = 0;
    for (const Curve& curve : mesh.curves()) {
        // Loose here means alive and not bound; other curves do not count towards the two.
        if (!curve.alive || curve.bound) continue;
        // A curve of n points counts as n-1 segments, so one curve through three points is enough
        // on its own. Starting at 1 makes an empty or single-point curve add nothing.
        for (std::size_t i = 1; i < curve.points.size(); ++i, ++found) {
            // Only the first two segments are stored, which keeps the array in bounds, while found
            // goes on rising so the refusal can print the full number.
            if (found < 2) {
                ends[found][0] = curve.points[i - 1];
                ends[found][1] = curve.points[i];
            }
        }
    }
    if (found != 2) {
        std::cerr << "circle-centre: needs exactly 2 loose straight segments, found " << found
                  << "\n"
                  << std::flush;
        return 2;
    }
    Vec3 centre;
    // The centre lies where the perpendicular bisectors of the chords meet. For (0,0)-(2,0) and
    // (2,0)-(2,2) these are x=1 and y=1, giving (1,1).
    if (!circle_center_from_chords(ends[0][0], ends[0][1], ends[1][0], ends[1][1], 1e-4f, centre)) {
        std::cerr << "circle-centre: the two segments are parallel or not in one plane\n"
                  << std::flush;
        return 2;
    }
    add_guide_point(mesh, centre);
    std::ostringstream report = classic_text_stream();
    report << "circle-centre: point " << centre.x << "," << centre.y << "," << centre.z << "\n";
    return save_and_report(out, doc, materials, mesh, report);
}

// Marks the middle of the bounding box of each listed face, then of each named node, in the order
// given. Repeats are kept, so a face listed twice gets two points. One bad face or name ends the
// run with 1 and nothing is saved.
int cmd_find_centre(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::uint32_t>& faces, const std::string& names) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    std::vector<Vec3> centres;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        // The range test must come first, since it guards the index into faces.
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) {
            std::cerr << "find-centre: face " << f << " is not a live face\n" << std::flush;
            return 1;
        }
        mesh.face_vertices_into(f, ring);
        if (ring.empty()) continue;
        Aabb box;
        for (std::uint32_t v : ring) box.include_point(mesh.vertices()[v].position());
        // The middle of the box, not the centroid: an L-shaped face spanning 0..4 by 0..2 gives
        // (2,1) wherever its notch is.
        centres.push_back((box.min + box.max) * 0.5f);
    }
    for (const std::string& piece : split_name_list(names)) {
        const SceneNode* node = doc.find_node_by_name(piece);
        Aabb box;
        // The null test must stay first because the next call uses the node. A node found but
        // without usable bounds gets the same message as a missing one.
        if (node == nullptr || !doc.node_world_bounds(node, box) || box.is_empty()) {
            std::cerr << "find-centre: no node named " << piece << "\n" << std::flush;
            return 1;
        }
        centres.push_back((box.min + box.max) * 0.5f);
    }
    // Also reached when faces were listed but each had an empty ring and was skipped.
    if (centres.empty()) {
        std::cerr << "find-centre requires --faces and/or --name\n" << std::flush;
        return 1;
    }
    std::ostringstream report = classic_text_stream();
    for (const Vec3& c : centres) {
        add_guide_point(mesh, c);
        report << "find-centre: point " << c.x << "," << c.y << "," << c.z << "\n";
    }
    return save_and_report(out, doc, materials, mesh, report);
}

// The run_ functions have the CommandHandler signature and unpack the scanned options for the cmd_
// functions.
int run_face_maker(const CliOptions& o) {
    return cmd_face_maker(in_path(o), o.out);
}
int run_circle_centre(const CliOptions& o) {
    return cmd_circle_centre(in_path(o), o.out);
}
int run_find_centre(const CliOptions& o) {
    return cmd_find_centre(in_path(o), o.out, o.faces, o.name);
}

}  // namespace zelkor
