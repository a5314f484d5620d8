// Finding a vertex at a point: the lowest alive vertex id within the tolerance, else a new
// vertex there. The answer is that of a scan of the vertex array in id order; on meshes of
// thousands of vertices a grid index answers instead. The index belongs to the calling thread
// and follows one mesh: it is kept in step through the vertex array's block stamps (blocks
// written since the last call are read again, appended vertices added, ids beyond a shortened
// array dropped), so a loop of look-ups costs one pass over the vertices plus a few cells per
// point, not a pass per point, and an undo between two look-ups costs no new sort.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/foundation/hash_mix.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Below this many vertices the scan is as quick as keeping an index.
constexpr std::uint64_t kIndexFrom = 4096;
// Unsorted entries taken in before they are merged into the sorted list.
constexpr std::size_t kTailLimit = 4096;
// Key of a vertex whose position is not finite: it never lies within a tolerance.
constexpr std::uint64_t kNoKey = ~std::uint64_t(0);


// Coordinates beyond the 64-bit range fall into the outermost cells.
std::int64_t cell_of(double x, double cell) {
    const double r = std::floor(x / cell);
    if (r < -9.0e18) return -9000000000000000000LL;
    if (r > 9.0e18) return 9000000000000000000LL;
    return static_cast<std::int64_t>(r);
}

// Cells are hashed to 64 bits; two cells sharing a key only add candidates, which the
// distance test then drops.
std::uint64_t cell_key(std::int64_t x, std::int64_t y, std::int64_t z) {
    std::uint64_t h = mix64(static_cast<std::uint64_t>(x) + 0x9e3779b97f4a7c15ull);
    h = mix64(h ^ static_cast<std::uint64_t>(y));
    h = mix64(h ^ static_cast<std::uint64_t>(z));
    return h == kNoKey ? 0 : h;
}

struct Entry {
    std::uint64_t key;
    std::uint32_t id;
    bool operator<(const Entry& o) const { return key != o.key ? key < o.key : id < o.id; }
};

class VertexGrid {
  public:
    // Brings the index in step with the mesh for a look-up within the tolerance.
    void sync(const Mesh& mesh, float tolerance) {
        const auto& vs = mesh.vertices();
        const bool same = serial_ == mesh.serial() && static_cast<double>(tolerance) <= cell_;
        if (same && vs.size() < keys_.size()) {
            // The array got shorter (an undo or a rollback took appended vertices back): the
            // entries of the ids beyond it go, in one pass instead of a sort of everything.
            const std::uint64_t n = vs.size();
            keys_.resize(n);
            std::erase_if(sorted_, [&](const Entry& e) { return e.id >= n; });
            std::erase_if(tail_, [&](const Entry& e) { return e.id >= n; });
        }
        if (!same) {
            rebuild(mesh, std::max(2.0 * static_cast<double>(tolerance), 1e-4));
        } else if (vs.array_stamp() >= epoch_) {
            // Blocks written since the last call: their vertices may have moved.
            const std::vector<std::uint32_t>& stamps = vs.block_stamps();
            const std::uint64_t indexed = keys_.size();
            const std::uint64_t blocks = std::min<std::uint64_t>(
                stamps.size(), (indexed + kBlockSize - 1) / kBlockSize);
            for (std::uint64_t k = 0; k < blocks; ++k) {
                if (stamps[k] < epoch_) continue;
                const std::uint64_t end = std::min(indexed, (k + 1) * kBlockSize);
                for (std::uint64_t v = k * kBlockSize; v < end; ++v) {
                    const std::uint64_t key = key_of(vs[v].position());
                    if (key == keys_[v]) continue;
                    keys_[v] = key;
                    take(key, static_cast<std::uint32_t>(v));
                }
            }
            for (std::uint64_t v = indexed; v < vs.size(); ++v) {
                keys_.push_back(key_of(vs[v].position()));
                take(keys_.back(), static_cast<std::uint32_t>(v));
            }
        }
        // Writes from here on carry a stamp of at least the new epoch.
        epoch_ = open_block_epoch();
    }

    // The lowest alive id within the tolerance of p, or kNoId.
    std::uint32_t find(const Mesh& mesh, Vec3 p, float tolerance) const {
        const auto& vs = mesh.vertices();
        std::uint32_t best = kNoId;
        auto consider = [&](const Entry& e) {
            // An entry whose vertex has since moved to another cell is stale.
            if (e.id >= best || keys_[e.id] != e.key) return;
            const Vertex& rec = vs[e.id];
            if (rec.alive && length(rec.position() - p) <= tolerance) best = e.id;
        };
        const double t = tolerance;
        // One cell more on every side than the box of the tolerance: float differences near
        // the tolerance then never fall outside the cells looked at.
        const std::int64_t x0 = cell_of(p.x - t, cell_) - 1, x1 = cell_of(p.x + t, cell_) + 1;
        const std::int64_t y0 = cell_of(p.y - t, cell_) - 1, y1 = cell_of(p.y + t, cell_) + 1;
        const std::int64_t z0 = cell_of(p.z - t, cell_) - 1, z1 = cell_of(p.z + t, cell_) + 1;
        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t y = y0; y <= y1; ++y) {
                for (std::int64_t z = z0; z <= z1; ++z) {
                    const std::uint64_t key = cell_key(x, y, z);
                    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), Entry{key, 0});
                    for (; it != sorted_.end() && it->key == key; ++it) consider(*it);
                }
            }
        }
        for (const Entry& e : tail_) consider(e);
        return best;
    }

    // A vertex the caller just added at p.
    void added(const Mesh& mesh, std::uint32_t id) {
        if (id != keys_.size()) return;  // out of step: the next sync rebuilds the tail
        keys_.push_back(key_of(mesh.vertices()[id].position()));
        take(keys_.back(), id);
    }

  private:
    std::uint64_t key_of(Vec3 p) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return kNoKey;
        return cell_key(cell_of(p.x, cell_), cell_of(p.y, cell_), cell_of(p.z, cell_));
    }

    void take(std::uint64_t key, std::uint32_t id) {
        if (key == kNoKey) return;
        tail_.push_back({key, id});
        if (tail_.size() < kTailLimit) return;
        std::sort(tail_.begin(), tail_.end());
        const std::size_t middle = sorted_.size();
        sorted_.insert(sorted_.end(), tail_.begin(), tail_.end());
        std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(middle),
                           sorted_.end());
        tail_.clear();
        // Stale entries pile up when vertices move; drop them once they are half the list.
        if (sorted_.size() > 2 * keys_.size() + kTailLimit) {
            std::erase_if(sorted_, [&](const Entry& e) { return keys_[e.id] != e.key; });
        }
    }

    void rebuild(const Mesh& mesh, double cell) {
        const auto& vs = mesh.vertices();
        serial_ = mesh.serial();
        cell_ = cell;
        keys_.resize(vs.size());
        sorted_.clear();
        tail_.clear();
        sorted_.reserve(vs.size());
        for (std::uint64_t v = 0; v < vs.size(); ++v) {
            keys_[v] = key_of(vs[v].position());
            if (keys_[v] != kNoKey) sorted_.push_back({keys_[v], static_cast<std::uint32_t>(v)});
        }
        std::sort(sorted_.begin(), sorted_.end());
    }

    std::uint64_t serial_ = 0;
    double cell_ = 0.0;
    std::uint32_t epoch_ = 0;
    std::vector<std::uint64_t> keys_;  // per vertex id: the key it is filed under
    std::vector<Entry> sorted_;
    std::vector<Entry> tail_;
};

thread_local VertexGrid t_grid;

}  // namespace

std::uint32_t Mesh::find_or_add_vertex(Vec3 point, float tolerance) {
    // A tolerance that is not a number (or below 0) never matches.
    if (!(tolerance >= 0.0f)) return add_vertex(point);
    if (vertices_.size() < kIndexFrom || !std::isfinite(tolerance) ||
        !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
        for (std::uint64_t v = 0; v < vertices_.size(); ++v) {
            const Vertex& rec = vertices_[v];
            if (rec.alive && length(rec.position() - point) <= tolerance) {
                return static_cast<std::uint32_t>(v);
            }
        }
        return add_vertex(point);
    }
    t_grid.sync(*this, tolerance);
    const std::uint32_t found = t_grid.find(*this, point, tolerance);
    if (found != kNoId) return found;
    const std::uint32_t id = add_vertex(point);
    t_grid.added(*this, id);
    return id;
}

}  // namespace zelkor
