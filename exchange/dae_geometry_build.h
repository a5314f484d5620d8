// The working state of one COLLADA geometry build, shared by its reading half (sources and
// primitives into polygon records, dae_geometry.cpp) and its building half (records into
// faces, edge flags and curves, dae_faces.cpp), with the flat hash tables both use.
// Internal to the importer.
#pragma once
#include <bit>
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "exchange/dae_import.h"

namespace zelkor {

// Open-addressing map from a 64-bit key to a 32-bit value; the all-ones key is reserved.
class DaeKeyMap {
  public:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);

    bool empty() const { return used_ == 0; }
    std::size_t size() const { return used_; }
    void clear() {
        keys_.clear();
        values_.clear();
        used_ = 0;
        mask_ = 0;
    }
    void reserve(std::size_t n) {
        std::size_t c = 16;
        while (c < 2 * n) c *= 2;
        if (c > keys_.size()) rehash(c);
    }
    // The value held for KEY, or null.
    const std::uint32_t* find(std::uint64_t key) const {
        if (used_ == 0) return nullptr;
        for (std::size_t s = slot(key);; s = (s + 1) & mask_) {
            if (keys_[s] == key) return &values_[s];
            if (keys_[s] == kEmpty) return nullptr;
        }
    }
    bool contains(std::uint64_t key) const { return find(key) != nullptr; }
    // Inserts KEY with VALUE unless present; true when inserted.
    bool insert(std::uint64_t key, std::uint32_t value) {
        if (2 * (used_ + 1) > keys_.size()) rehash(keys_.empty() ? 16 : keys_.size() * 2);
        for (std::size_t s = slot(key);; s = (s + 1) & mask_) {
            if (keys_[s] == key) return false;
            if (keys_[s] == kEmpty) {
                keys_[s] = key;
                values_[s] = value;
                ++used_;
                return true;
            }
        }
    }
    // Removes KEY when present (backward-shift deletion keeps probes short).
    void erase(std::uint64_t key) {
        if (used_ == 0) return;
        std::size_t s = slot(key);
        for (;; s = (s + 1) & mask_) {
            if (keys_[s] == kEmpty) return;
            if (keys_[s] == key) break;
        }
        std::size_t hole = s;
        for (std::size_t j = (hole + 1) & mask_; keys_[j] != kEmpty; j = (j + 1) & mask_) {
            const std::size_t home = slot(keys_[j]);
            // Move the entry back when its home is not within (hole, j].
            const bool between =
                hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!between) {
                keys_[hole] = keys_[j];
                values_[hole] = values_[j];
                hole = j;
            }
        }
        keys_[hole] = kEmpty;
        --used_;
    }

  private:
    std::size_t slot(std::uint64_t key) const {
        std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & mask_;
    }
    void rehash(std::size_t capacity) {
        std::vector<std::uint64_t> old_keys(capacity, kEmpty);
        std::vector<std::uint32_t> old_values(capacity, 0);
        old_keys.swap(keys_);
        old_values.swap(values_);
        mask_ = capacity - 1;
        used_ = 0;
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
            if (old_keys[i] != kEmpty) insert(old_keys[i], old_values[i]);
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t used_ = 0;
    std::size_t mask_ = 0;
};

// One parsed source: the reference it was read for, its values and stride.
struct DaeSourceCache {
    bool valid = false;
    std::string_view reference;
    std::vector<double> values;
    std::uint64_t stride = 0;
    std::uint64_t tuples() const { return stride == 0 ? 0 : values.size() / stride; }
    void reset() {
        valid = false;
        reference = {};
        values.clear();
        stride = 0;
    }
};

struct DaeGeometryBuild {
    DaeImporter& importer;
    DaeLeafPlan& plan;
    Mesh& mesh;
    DaeImportReport& report;
    DaeProfileTimes& times;

    // Welding: exact bits of the transformed position (-0 as +0) to a vertex id.
    std::vector<std::uint32_t> weld_slots;  // indices into weld_keys, all ones when empty
    std::vector<std::array<std::uint32_t, 3>> weld_keys;
    std::vector<std::uint32_t> weld_vertex;
    std::vector<std::uint32_t> vertex_of;  // per tuple of the current position source

    // Polygon records.
    std::vector<std::uint32_t> corner_vertices;
    std::vector<Uv> corner_uvs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inner_rings;
    std::vector<DaePolygon> polygons;

    // Lines.
    DaeKeyMap segment_keys;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;

    DaeGeometryBuild(DaeImporter& im, DaeLeafPlan& p, Mesh& m)
        : importer(im), plan(p), mesh(m), report(im.report), times(dae_profile_times()) {}

    // The vertex of a position tuple of the current position source, the tuple taken through M
    // (the bind shape and the import's unit and axes).
    std::uint32_t vertex_for(std::uint32_t tuple, const DaeSourceCache& positions, const Mat4d& m);
};

// The building half: cleaning, rewinding, back faces, faces, linking, edge flags, curves.
void build_dae_faces(DaeGeometryBuild& b);

// Hash of a ring's vertex cycle, equal for every rotation; BACKWARDS walks it reversed.
std::uint64_t dae_ring_key(const DaeGeometryBuild& b, const DaePolygon& p, bool backwards);
bool dae_is_reversed_ring(const DaeGeometryBuild& b, const DaePolygon& a, const DaePolygon& p);

// Reassembles a triangulation (index triples into IDS) into simple rings of indices.
std::vector<std::vector<std::uint32_t>> merge_triangles_into_rings(
    const std::vector<TriangleIndices>& triangles, const std::vector<std::uint32_t>& ids);

}  // namespace zelkor
