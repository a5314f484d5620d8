// The handlers of the console's model, statistics, face-query and topology-walk
// commands, one cmd_<name> per command word, each taking its typed options and
// returning the process exit code (0 success, 1 failure). The bodies live in
// model_commands.cpp, face_queries.cpp and topology_walks.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// ---- Document start and statistics (model_commands.cpp) ---------------------
int cmd_new(const std::filesystem::path& out, bool out_given);
int cmd_load(const std::filesystem::path& in);
int cmd_stats(const std::filesystem::path& in);

// ---- Face queries (face_queries.cpp) -----------------------------------------
// faces-aabb filter kinds: 0 alive, 1 material, 2 layer, 3 hidden, 4 visible.
int cmd_faces_aabb(const std::filesystem::path& in, std::int32_t kind, std::uint32_t id);
int cmd_faces_adjacent(const std::filesystem::path& in, std::uint32_t face);
int cmd_faces_alive(const std::filesystem::path& in);
int cmd_faces_area(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces);
int cmd_faces_boundary_edges(const std::filesystem::path& in,
                             const std::vector<std::uint32_t>& faces);
int cmd_faces_by_area(const std::filesystem::path& in, float min, bool max_given, float max);
int cmd_faces_centroid(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces);
int cmd_faces_connected(const std::filesystem::path& in, std::uint32_t face);
int cmd_faces_coplanar(const std::filesystem::path& in, std::uint32_t face, float eps);
int cmd_faces_facing(const std::filesystem::path& in, Vec3 dir, float angle_degrees);
int cmd_faces_grow(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces);
int cmd_faces_hidden(const std::filesystem::path& in);
int cmd_faces_in_aabb(const std::filesystem::path& in, const Aabb& box);
int cmd_faces_invert(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces);
int cmd_faces_layer(const std::filesystem::path& in, std::uint32_t layer);
int cmd_faces_mat(const std::filesystem::path& in, std::uint32_t mat);
int cmd_faces_perimeter(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces);
int cmd_faces_shrink(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces);
int cmd_faces_visible(const std::filesystem::path& in);

// ---- Topology walks (topology_walks.cpp) ---------------------------------------
int cmd_edge_loop(const std::filesystem::path& in, std::uint32_t edge);
int cmd_edge_ring(const std::filesystem::path& in, std::uint32_t edge);
int cmd_face_loop(const std::filesystem::path& in, bool face_given, std::uint32_t face,
                  std::uint32_t edge);
int cmd_quad_loop(const std::filesystem::path& in, std::uint32_t edge);
int cmd_quad_info(const std::filesystem::path& in, std::uint32_t face);
int cmd_vertex_adjacency(const std::filesystem::path& in, std::uint32_t vertex);

}  // namespace zelkor
