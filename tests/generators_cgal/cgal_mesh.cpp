// OFF hand-over to CGAL's surface mesh and its closedness and volume measures.
#include "cgal_mesh.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <charconv>
#include <sstream>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {
// Writes a mesh as OFF text and lets CGAL read it back, so closedness and volume are measured
// independently of the mesh's own code. mesh_to_off builds the text through put, and
// cgal_check_solid parses and measures it.
void put(std::string& out, float v) {
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float,
    // whatever the locale.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}
}  // namespace

std::string mesh_to_off(const Mesh& mesh) {
    const auto faces = mesh.alive_faces();
    std::string out = "OFF\n" + std::to_string(mesh.vertices().size()) + " " +
                      std::to_string(faces.size()) + " 0\n";
    // Vertices that no alive face uses are written too, so face indices need no renumbering.
    for (std::uint64_t v = 0; v < mesh.vertices().size(); ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        put(out, p.x);
        out += ' ';
        put(out, p.y);
        out += ' ';
        put(out, p.z);
        out += '\n';
    }
    for (std::uint32_t f : faces) {
        const auto ring = mesh.face_vertices(f);
        out += std::to_string(ring.size());
        for (std::uint32_t v : ring) out += " " + std::to_string(v);
        out += '\n';
    }
    return out;
}

CgalSolidCheck cgal_check_solid(const Mesh& mesh) {
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    CgalSolidCheck check;
    SurfaceMesh sm;
    std::istringstream in(mesh_to_off(mesh));
    // A mesh without faces has no border and would otherwise count as closed.
    if (!CGAL::IO::read_OFF(in, sm) || sm.number_of_faces() == 0) return check;
    check.read = true;
    check.closed = CGAL::is_closed(sm);
    PMP::triangulate_faces(sm);
    // CGAL's volume needs a closed triangle mesh, hence the triangulation first.
    if (check.closed) check.volume = CGAL::to_double(PMP::volume(sm));
    return check;
}

}  // namespace zelkor
