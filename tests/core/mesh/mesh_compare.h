// Byte-for-byte comparison of two meshes' element arrays (records are padded
// with zeros, so memcmp is exact).
#pragma once

#include <cstring>

#include "core/mesh/mesh.h"

namespace zelkor::testing_fixtures {

template <class T>
bool same_records(const StampedArray<T>& a, const StampedArray<T>& b) {
    return a.size() == b.size() &&
           (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool same_elements(const Mesh& a, const Mesh& b) {
    return same_records(a.vertices(), b.vertices()) &&
           same_records(a.half_edges(), b.half_edges()) && same_records(a.edges(), b.edges()) &&
           same_records(a.faces(), b.faces()) && same_records(a.corner_uvs(), b.corner_uvs());
}

}  // namespace zelkor::testing_fixtures
