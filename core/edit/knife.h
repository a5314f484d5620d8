// The knife path: result record of Mesh::knife_path (core/edit/knife.cpp).
#pragma once
#include <cstdint>

namespace zelkor {

struct KnifeResult {
    std::uint8_t ok = 0;  // something was cut, spliced or added
    std::uint64_t faces_split = 0;
    std::uint64_t t_vertices = 0;
    std::uint64_t t_vertices_reused = 0;
    std::uint64_t curves_added = 0;
    std::uint64_t faces_spliced = 0;  // faces that took an existing end vertex into a side
};

}  // namespace zelkor
