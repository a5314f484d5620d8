// The read-only face queries of the console: filters (alive, visible, hidden,
// material, layer, area, box, facing), seed walks (adjacent, connected,
// coplanar), set operations (grow, shrink, invert) and measures (bounds, area,
// centroid, perimeter, boundary edges). Each loads the model, asks one mesh
// query and prints one or two lines; none writes a file. Cost: one load plus a
// pass over the faces.
#include <iostream>

#include "cli/commands/command_handlers.h"
#include "cli/commands/command_output.h"
#include "cli/commands/model_files.h"

namespace zelkor {
namespace {

// The working mesh of a plain load (document and library are dropped).
bool load_plain(const std::filesystem::path& in, Mesh& mesh) {
    // The loader fills three objects, so the two the queries have no use for live just for this
    // call. A query that had to check an id against the material library would need a load that
    // keeps it.
    Document doc;
    MaterialLibrary materials;
    return load_model_unlinked(in, doc, materials, mesh);
}

// Runs QUERY on the plainly loaded mesh and prints "count=C", then the list
// under "faces=".
template <typename Query>
int list_query(const std::filesystem::path& in, Query query) {
    // The query runs once, right here, so lambdas that capture the caller's arguments by reference
    // stay valid. The ids are printed in the order the mesh returns them. A failed load gives exit
    // code 1 before a count is printed; an empty result is a normal answer, "count=0" with exit
    // code 0.
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    const std::vector<std::uint32_t> ids = query(mesh);
    std::cout << "count=" << ids.size() << "\n";
    print_id_list(std::cout, "faces", ids);
    return 0;
}

// The seed walks print the seed after the count.
template <typename Query>
int seed_query(const std::filesystem::path& in, std::uint32_t seed, Query query) {
    // The seed is not checked here: the callers' lambdas pass it to the mesh as it came, and this
    // function takes it a second time just to print it. Both must be the same number, or the
    // output names the wrong start.
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    const std::vector<std::uint32_t> ids = query(mesh);
    std::cout << "count=" << ids.size() << " seed=" << seed << "\n";
    print_id_list(std::cout, "faces", ids);
    return 0;
}

// The members that load through the mesh-only counted load print the link
// count first.
template <typename Query>
int counted_query(const std::filesystem::path& in, Query query) {
    Mesh mesh;
    std::uint64_t linked = 0;
    // The load itself supplies the link count, so it has to finish before the first line can be
    // built. That line opens with "linked=", unlike the two helpers above.
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    const std::vector<std::uint32_t> ids = query(mesh);
    std::cout << "linked=" << linked << " count=" << ids.size() << "\n";
    print_id_list(std::cout, "faces", ids);
    return 0;
}

}  // namespace

// KIND picks the faces to be boxed, and ID matters for kinds 1 and 2 alone. Any other number
// outside 1 to 4, such as 0 or -1, takes the default branch and boxes all alive faces.
int cmd_faces_aabb(const std::filesystem::path& in, std::int32_t kind, std::uint32_t id) {
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    std::vector<std::uint32_t> ids;
    switch (kind) {
        case 1:
            // The mesh takes signed ids, so the cast keeps the bits: 4294967295 is looked up as
            // -1.
            ids = mesh.faces_with_material(static_cast<std::int32_t>(id));
            break;
        case 2:
            ids = mesh.faces_with_layer(static_cast<std::int32_t>(id));
            break;
        case 3:
            ids = mesh.soft_hidden_faces();
            break;
        case 4:
            ids = mesh.visible_faces();
            break;
        default:
            ids = mesh.alive_faces();
            break;
    }
    // The box starts inverted, min above max, which is the usual empty box: taking in a first
    // point with x = 2 would bring both x bounds to 2. It is printed just in the branch where the
    // mesh reports success.
    Aabb box;
    box.min = Vec3{1e30f, 1e30f, 1e30f};
    box.max = Vec3{-1e30f, -1e30f, -1e30f};
    if (mesh.compute_aabb_of_faces(ids, box)) {
        std::cout << "ok=1 count=" << ids.size() << " min=" << xyz_text(box.min)
                  << " max=" << xyz_text(box.max) << "\n";
    } else {
        std::cout << "ok=0 count=" << ids.size() << "\n";
    }
    // A selection without a box is an answer and not an error: "ok=0" still ends with exit code 0,
    // so a script has to read the line.
    return 0;
}

int cmd_faces_adjacent(const std::filesystem::path& in, std::uint32_t face) {
    return seed_query(in, face, [face](const Mesh& m) { return m.adjacent_faces(face); });
}

int cmd_faces_connected(const std::filesystem::path& in, std::uint32_t face) {
    return seed_query(in, face, [face](const Mesh& m) { return m.connected_faces(face); });
}

int cmd_faces_coplanar(const std::filesystem::path& in, std::uint32_t face, float eps) {
    return seed_query(in, face, [face, eps](const Mesh& m) { return m.coplanar_faces(face, eps); });
}

int cmd_faces_alive(const std::filesystem::path& in) {
    return list_query(in, [](const Mesh& m) { return m.alive_faces(); });
}

int cmd_faces_visible(const std::filesystem::path& in) {
    return list_query(in, [](const Mesh& m) { return m.visible_faces(); });
}

int cmd_faces_hidden(const std::filesystem::path& in) {
    return list_query(in, [](const Mesh& m) { return m.soft_hidden_faces(); });
}

int cmd_faces_shrink(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces) {
    return list_query(in, [&faces](const Mesh& m) { return m.shrink_faces(faces); });
}

// The angle is passed on in degrees; no conversion to radians happens on this side.
int cmd_faces_facing(const std::filesystem::path& in, Vec3 dir, float angle_degrees) {
    return list_query(in, [=](const Mesh& m) { return m.faces_facing(dir, angle_degrees); });
}

// MAX is read just when MAX_GIVEN is set, so its value is of no account otherwise. With min 2 and
// no maximum the mesh is asked for areas between 2 and 3.402823e38.
int cmd_faces_by_area(const std::filesystem::path& in, float min, bool max_given, float max) {
    // Without --max there is no upper bound: just below the largest float.
    const float upper = max_given ? max : 3.402823e38f;
    return list_query(in, [=](const Mesh& m) { return m.faces_with_area_between(min, upper); });
}

int cmd_faces_in_aabb(const std::filesystem::path& in, const Aabb& box) {
    return list_query(in, [&box](const Mesh& m) { return m.faces_within_aabb(box); });
}

// The lookup uses the signed id, while the printed line keeps the unsigned number the caller gave.
// The list and the area come from two separate mesh queries on the same unchanged mesh.
int cmd_faces_layer(const std::filesystem::path& in, std::uint32_t layer) {
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    const auto id = static_cast<std::int32_t>(layer);
    const std::vector<std::uint32_t> ids = mesh.faces_with_layer(id);
    std::cout << "count=" << ids.size() << " layer=" << layer
              << " area=" << format_g(mesh.layer_area(id)) << "\n";
    print_id_list(std::cout, "faces", ids);
    return 0;
}

// The id is not compared with the material library, which load_plain has dropped, so an unknown id
// is not refused here.
int cmd_faces_mat(const std::filesystem::path& in, std::uint32_t mat) {
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    const auto id = static_cast<std::int32_t>(mat);
    const std::vector<std::uint32_t> ids = mesh.faces_with_material(id);
    std::cout << "count=" << ids.size() << " mat=" << mat
              << " area=" << format_g(mesh.material_area(id)) << "\n";
    print_id_list(std::cout, "faces", ids);
    return 0;
}

// The count is the length of the list as given, not the number of faces measured: 4,4,9 prints
// "count=3" and is echoed with its repeat.
int cmd_faces_area(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces) {
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    std::cout << "count=" << faces.size() << " area=" << format_g(mesh.area_of_faces(faces))
              << "\n";
    print_id_list(std::cout, "faces", faces);
    return 0;
}

int cmd_faces_perimeter(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces) {
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    std::cout << "count=" << faces.size()
              << " perimeter=" << format_g(mesh.perimeter_of_faces(faces)) << "\n";
    print_id_list(std::cout, "faces", faces);
    return 0;
}

// The count line is out before the centroid is known, so it appears in both cases. The vector is
// read just when the mesh reports success; otherwise the word "none" takes its place and the exit
// code stays 0.
int cmd_faces_centroid(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces) {
    Mesh mesh;
    if (!load_plain(in, mesh)) return 1;
    std::cout << "count=" << faces.size() << "\n";
    Vec3 c;
    if (mesh.centroid_of_faces(faces, c)) {
        std::cout << "centroid=" << xyz_text(c) << "\n";
    } else {
        std::cout << "centroid=none\n";
    }
    return 0;
}

int cmd_faces_grow(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces) {
    return counted_query(in, [&faces](const Mesh& m) { return m.grow_faces(faces); });
}

int cmd_faces_invert(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces) {
    return counted_query(in, [&faces](const Mesh& m) { return m.invert_face_selection(faces); });
}

// The count here is of edges, not of the faces passed in, and the list is printed under "edges=".
// The perimeter is asked of the mesh with the same face list and not summed from the edges found.
int cmd_faces_boundary_edges(const std::filesystem::path& in,
                             const std::vector<std::uint32_t>& faces) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    const std::vector<std::uint32_t> edges = mesh.boundary_edges_of_faces(faces);
    std::cout << "linked=" << linked << " count=" << edges.size()
              << " perimeter=" << format_g(mesh.perimeter_of_faces(faces)) << "\n";
    print_id_list(std::cout, "edges", edges);
    return 0;
}

}  // namespace zelkor
