// The read-only topology walks of the console: edge loops and rings, face and
// quad loops, the quad reading of one face and the fan of one vertex. Each run
// loads the mesh alone, links its shared edges first (so an unwelded mesh walks
// like a welded one), asks one query and prints key=value tokens and id lists.
// Cost: one load and linking pass plus the walk.
#include <iostream>

#include "cli/commands/command_handlers.h"
#include "cli/commands/command_output.h"
#include "cli/commands/model_files.h"
#include "core/mesh/quad_queries.h"

namespace zelkor {
namespace {

// "linked=N seed=E count=K" and the list under KEY.
int print_seeded(std::uint64_t linked, std::uint32_t seed, const char* key,
                 const std::vector<std::uint32_t>& ids) {
    // The count is printed before the list, so an empty walk still reports count=0 and returns 0;
    // a caller tells "nothing found" from the count, not from the exit code.
    std::cout << "linked=" << linked << " seed=" << seed << " count=" << ids.size() << "\n";
    print_id_list(std::cout, key, ids);
    return 0;
}

}  // namespace

// The edge id goes to the walk as typed, with no range check here. Exit code 1 therefore means
// only that the load failed, and an id that gives an empty loop prints count=0 with exit code 0.
int cmd_edge_loop(const std::filesystem::path& in, std::uint32_t edge) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    return print_seeded(linked, edge, "edges", mesh.edge_loop(edge));
}

int cmd_edge_ring(const std::filesystem::path& in, std::uint32_t edge) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    return print_seeded(linked, edge, "edges", mesh.edge_ring(edge));
}

// The seed is an edge but the result is faces, so the list goes out under "faces", unlike the two
// edge walks above.
int cmd_quad_loop(const std::filesystem::path& in, std::uint32_t edge) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    return print_seeded(linked, edge, "faces", quad_loop_faces(mesh, edge));
}

// An edge alone does not settle where a face loop starts, because several faces can share it. The
// caller may name the face; otherwise the first face listed on the edge is taken, so an edge with
// faces 4 and 9, in that order, starts from 4.
int cmd_face_loop(const std::filesystem::path& in, bool face_given, std::uint32_t face,
                  std::uint32_t edge) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    if (!face_given) {
        const std::vector<std::uint32_t> sides = mesh.edge_faces(edge);
        // With no face on the edge there is nothing to start from, and front() on an empty vector
        // is undefined. The run ends here with the seed= form of the line, not the face= edge=
        // form below.
        if (sides.empty()) return print_seeded(linked, edge, "faces", {});
        face = sides.front();
    }
    const std::vector<std::uint32_t> ids = mesh.face_loop(face, edge);
    // Prints the face used, which may be the one picked above and not one the caller typed.
    std::cout << "linked=" << linked << " face=" << face << " edge=" << edge
              << " count=" << ids.size() << "\n";
    print_id_list(std::cout, "faces", ids);
    return 0;
}

int cmd_quad_info(const std::filesystem::path& in, std::uint32_t face) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    // The range test must come first, since it guards the index into faces(). An id past the end
    // and a dead face both report sides=0.
    const bool live = face < mesh.faces().size() && mesh.faces()[face].alive;
    const std::size_t sides = live ? mesh.face_vertices(face).size() : 0;
    std::cout << "linked=" << linked << " face=" << face << " sides=" << sides
              << " is_quad=" << (is_quad(mesh, face) ? 1 : 0) << "\n";
    const QuadDiagonals d = quad_diagonal(mesh, face);
    // A tie counts as the first diagonal being shorter: lengths 2 and 2 print shorter=0, and only
    // a strictly longer first diagonal prints shorter=1.
    if (d.valid) {
        std::cout << "diagonal0=" << d.diagonal0_first << "-" << d.diagonal0_second
                  << " len=" << format_g(d.length0) << " diagonal1=" << d.diagonal1_first << "-"
                  << d.diagonal1_second << " len=" << format_g(d.length1)
                  << " shorter=" << (d.first_not_longer ? 0 : 1) << "\n";
    }
    const QuadInfo q = quad_at(mesh, face);
    // A face with no quad reading is an answer, not an error, so the exit code stays 0.
    if (!q.valid) {
        std::cout << "quad none (not 4-sided, and not a triangle with exactly one soft "
                     "diagonal)\n";
        return 0;
    }
    std::cout << "quad native=" << (q.native ? 1 : 0) << " faces=" << q.face0;
    // kNoId marks a quad made of one face; without this test the marker would be printed as if it
    // were a face id.
    if (q.face1 != kNoId) std::cout << "," << q.face1;
    std::cout << " diagonal_edge=";
    if (q.diagonal_edge == kNoId) {
        std::cout << "none";
    } else {
        std::cout << q.diagonal_edge;
    }
    std::cout << " corners=" << q.corners[0] << "," << q.corners[1] << "," << q.corners[2] << ","
              << q.corners[3] << "\n";
    return 0;
}

// Half-edges are only counted and edges are only listed, while the valence comes from its own
// query and is not taken from the size of either list.
int cmd_vertex_adjacency(const std::filesystem::path& in, std::uint32_t vertex) {
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_mesh_or_default_counted(in, mesh, linked)) return 1;
    const std::vector<std::uint32_t> faces = mesh.vertex_faces(vertex);
    const std::vector<std::uint32_t> edges = mesh.vertex_edges(vertex);
    const std::vector<std::uint32_t> half_edges = mesh.vertex_half_edges(vertex);
    std::cout << "linked=" << linked << " vertex=" << vertex
              << " valence=" << mesh.vertex_valence(vertex) << " faces=" << faces.size()
              << " half_edges=" << half_edges.size() << "\n";
    print_id_list(std::cout, "face_ids", faces);
    print_id_list(std::cout, "edge_ids", edges);
    return 0;
}

}  // namespace zelkor
