// Whole-mesh face operations that change no geometry: retiring coincident face pairs of
// opposite winding (n log n through a sorted ring-key grouping) and moving every alive face
// from one layer or material id to another (one pass over the face array).
#include <algorithm>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Both rings hold the same vertices in opposite cyclic order.
bool opposite_rings(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    const std::size_t n = a.size();
    if (b.size() != n) return false;
    const auto found = std::find(b.begin(), b.end(), a[0]);
    if (found == b.end()) return false;
    const std::size_t i = static_cast<std::size_t>(found - b.begin());
    for (std::size_t j = 0; j < n; ++j) {
        if (a[j] != b[(i + n - j) % n]) return false;
    }
    return true;
}

}  // namespace

std::uint64_t Mesh::remove_coincident_face_pairs() {
    // Each face's sorted ring as a run of one list, the faces then sorted stably by their
    // runs: the groups come in key order, each group's faces in face order.
    struct Keyed {
        std::uint32_t first;  // the key's ids are keys[first .. first + size)
        std::uint32_t size;
        std::uint32_t face;
    };
    std::vector<std::uint32_t> keys;
    std::vector<Keyed> keyed;
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        if (!faces_[f].alive) continue;
        face_vertices_into(static_cast<std::uint32_t>(f), ring);
        if (ring.size() < 3) continue;
        const std::size_t first = keys.size();
        keys.insert(keys.end(), ring.begin(), ring.end());
        std::sort(keys.begin() + first, keys.end());
        if (std::adjacent_find(keys.begin() + first, keys.end()) != keys.end()) {
            keys.resize(first);
            continue;
        }
        keyed.push_back(Keyed{static_cast<std::uint32_t>(first),
                              static_cast<std::uint32_t>(ring.size()),
                              static_cast<std::uint32_t>(f)});
    }
    const auto key_less = [&](const Keyed& x, const Keyed& y) {
        return std::lexicographical_compare(keys.begin() + x.first, keys.begin() + x.first + x.size,
                                            keys.begin() + y.first,
                                            keys.begin() + y.first + y.size);
    };
    std::stable_sort(keyed.begin(), keyed.end(), key_less);
    std::vector<std::vector<std::uint32_t>> groups;
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i + 1;
        while (j < keyed.size() && !key_less(keyed[i], keyed[j])) ++j;
        if (j - i >= 2) {
            groups.emplace_back();
            for (std::size_t k = i; k < j; ++k) groups.back().push_back(keyed[k].face);
        }
        i = j;
    }
    std::uint64_t count = 0;
    std::vector<std::uint32_t> other;
    for (const std::vector<std::uint32_t>& members : groups) {
        std::vector<char> used(members.size(), 0);
        for (std::size_t a = 0; a < members.size(); ++a) {
            if (used[a] || !faces_[members[a]].alive) continue;
            face_vertices_into(members[a], ring);
            for (std::size_t b = a + 1; b < members.size(); ++b) {
                if (used[b] || !faces_[members[b]].alive) continue;
                face_vertices_into(members[b], other);
                if (!opposite_rings(ring, other)) continue;
                faces_.write(members[a]).alive = 0;
                faces_.write(members[b]).alive = 0;
                used[a] = used[b] = 1;
                count += 2;
                break;
            }
        }
    }
    if (count > 0) touch(kDirtyFaces);
    return count;
}

namespace {

// Moves every alive face whose field equals from to to, after taking write access to the
// whole face array (every block preserved, logged and stamped).
template <class Field>
std::uint32_t replace_face_field(StampedArray<Face>& faces, std::int32_t from, std::int32_t to,
                                 Field field) {
    std::uint32_t count = 0;
    for (Face& f : faces.write_all()) {
        if (f.alive && field(f) == from) {
            field(f) = to;
            ++count;
        }
    }
    return count;
}

}  // namespace

std::uint32_t Mesh::replace_layer_id(std::int32_t from, std::int32_t to) {
    if (from == to) return 0;
    grow_layer_bits(to);
    return replace_face_field(faces_, from, to, [](Face& f) -> std::int32_t& { return f.layer; });
}

std::uint32_t Mesh::replace_material_id(std::int32_t from, std::int32_t to) {
    if (from == to) return 0;
    return replace_face_field(faces_, from, to,
                              [](Face& f) -> std::int32_t& { return f.material; });
}

}  // namespace zelkor
