// Welded statistics in three parallel walks: the faces that count (with the vertices they use
// and the bounds), the weld key of each used vertex, numbered by its slot in a shared table of
// the distinct keys, and the welded pairs of consecutive corners, counted once each through a
// second table. The counts equal those of one walk in face order on any thread count.
#include "cli/commands/weld_stats.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

#include "core/foundation/concurrent_first_index.h"
#include "core/foundation/hash_mix.h"
#include "core/foundation/parallel.h"
#include "core/view/scene_pick.h"

namespace zelkor {
namespace {

std::uint64_t hash_weld_key(const WeldKey& k) {
    std::uint64_t h = 0;
    for (const std::int64_t v : k) h = hash_combine(h, static_cast<std::uint64_t>(v));
    return mix64_half(h);
}

// The bound of one coordinate as a fold over the points in order would leave it: the first
// value starts it (a NaN there stays), later NaNs change nothing, and of equal values (0 and
// -0) the earlier stays. Folded per chunk, skipping NaNs, then chunk by chunk in order.
struct BoundFold {
    float low = 0.0f, high = 0.0f;
    bool any = false;
    void add(float v) {
        if (std::isnan(v)) return;
        if (!any) {
            low = high = v;
            any = true;
            return;
        }
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void add(const BoundFold& later) {
        if (!later.any) return;
        if (!any) {
            *this = later;
            return;
        }
        low = std::min(low, later.low);
        high = std::max(high, later.high);
    }
};

}  // namespace

WeldKey weld_key(Vec3 p) {
    return {std::llround(static_cast<double>(p.x) * 100000.0),
            std::llround(static_cast<double>(p.y) * 100000.0),
            std::llround(static_cast<double>(p.z) * 100000.0)};
}

bool weld_key_less(const WeldKey& a, const WeldKey& b) {
    return a < b;
}

MeshWeldStats mesh_weld_stats(const Mesh& mesh) {
    MeshWeldStats stats;
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 14;
    const std::uint64_t chunks = (faces.size() + kChunk - 1) / kChunk;

    // 1. Faces with three or more ring vertices, the vertices they use, their corners and
    //    the bounds, per chunk of faces.
    struct FaceRun {
        std::uint64_t faces = 0;
        std::uint64_t corners = 0;
        BoundFold axis[3];
        bool first_seen = false;
        Vec3 first;  // the run's first corner, which starts the whole fold when no run before has one
    };
    std::vector<FaceRun> runs(chunks);
    std::vector<std::uint8_t> used(vertices.size(), 0);
    const auto counted = [&](std::uint32_t f, std::vector<std::uint32_t>& ring) {
        if (!faces[f].alive) return false;
        mesh.face_vertices_into(f, ring);
        return ring.size() >= 3;
    };
    parallel_chunks(faces.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        FaceRun& run = runs[c];
        std::vector<std::uint32_t> ring;
        for (auto f = static_cast<std::uint32_t>(a); f < b; ++f) {
            if (!counted(f, ring)) continue;
            ++run.faces;
            for (const std::uint32_t v : ring) {
                if (v >= vertices.size()) continue;  // a broken ring reads nothing out of range
                const Vec3 p = vertices[v].position();
                if (!run.first_seen) {
                    run.first = p;
                    run.first_seen = true;
                }
                run.axis[0].add(p.x);
                run.axis[1].add(p.y);
                run.axis[2].add(p.z);
                ++run.corners;
                std::atomic_ref<std::uint8_t>(used[v]).store(1, std::memory_order_relaxed);
            }
        }
    });
    std::vector<std::uint64_t> corner_start(chunks + 1, 0);
    BoundFold axis[3];
    bool first_seen = false;
    Vec3 first;
    for (std::uint64_t c = 0; c < chunks; ++c) {
        const FaceRun& run = runs[c];
        stats.faces += run.faces;
        corner_start[c + 1] = corner_start[c] + run.corners;
        for (int k = 0; k < 3; ++k) axis[k].add(run.axis[k]);
        if (!first_seen && run.first_seen) {
            first = run.first;
            first_seen = true;
        }
    }
    if (first_seen) {
        // A NaN first corner holds its coordinate's bounds, as in a fold from it.
        const float firsts[3] = {first.x, first.y, first.z};
        float low[3], high[3];
        for (int k = 0; k < 3; ++k) {
            low[k] = std::isnan(firsts[k]) ? firsts[k] : axis[k].low;
            high[k] = std::isnan(firsts[k]) ? firsts[k] : axis[k].high;
        }
        stats.bounds_min = {low[0], low[1], low[2]};
        stats.bounds_max = {high[0], high[1], high[2]};
    }

    // 2. Each used vertex's weld key, numbered by its slot in a table of the distinct keys.
    ConcurrentFirstIndex keys(vertices.size());
    std::vector<std::uint32_t> welded_of(vertices.size(), 0);
    std::atomic<std::uint64_t> distinct{0};
    parallel_chunks(vertices.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::uint64_t made = 0;
        for (std::uint64_t v = a; v < b; ++v) {
            if (!used[v]) continue;
            const WeldKey key = weld_key(vertices[v].position());
            const auto [slot, fresh] =
                keys.add(hash_weld_key(key), static_cast<std::uint32_t>(v), [&](std::uint32_t held) {
                    return weld_key(vertices[held].position()) == key;
                });
            welded_of[v] = static_cast<std::uint32_t>(slot);
            made += fresh;
        }
        distinct.fetch_add(made, std::memory_order_relaxed);
    });
    stats.vertices = distinct.load();

    // 3. The welded pairs of consecutive corners, each written at its corner's place and
    //    counted once through a table of the distinct pairs.
    constexpr std::uint64_t kNoPair = ~std::uint64_t{0};
    std::vector<std::uint64_t> pairs(corner_start[chunks], kNoPair);
    ConcurrentFirstIndex edges(pairs.size());
    std::atomic<std::uint64_t> edge_count{0};
    parallel_chunks(faces.size(), kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::vector<std::uint32_t> ring;
        std::vector<std::uint64_t> welded;
        std::uint64_t at = corner_start[c];
        std::uint64_t made = 0;
        for (auto f = static_cast<std::uint32_t>(a); f < b; ++f) {
            if (!counted(f, ring)) continue;
            welded.clear();
            for (const std::uint32_t v : ring) {
                if (v < vertices.size()) welded.push_back(welded_of[v]);
            }
            for (std::size_t i = 0; i < welded.size(); ++i, ++at) {
                const std::uint64_t p = welded[i];
                const std::uint64_t q = welded[(i + 1) % welded.size()];
                if (p == q) continue;
                const std::uint64_t pair = (std::min(p, q) << 32) | std::max(p, q);
                pairs[at] = pair;
                made += edges
                            .add(mix64_half(pair), static_cast<std::uint32_t>(at),
                                 [&](std::uint32_t held) { return pairs[held] == pair; })
                            .second;
            }
        }
        edge_count.fetch_add(made, std::memory_order_relaxed);
    });
    stats.edges = edge_count.load();
    return stats;
}

}  // namespace zelkor
