// The paste command and its two point indexes.
#include "core/commands/paste_faces.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/parallel.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

constexpr double kCellsPerUnit = 1024.0;
constexpr float kWeldDistance = 1e-5f;
constexpr float kCellReach = 4e-5f;
constexpr std::uint64_t kParallelLookups = 8192;
constexpr std::uint64_t kLookupChunk = 4096;
constexpr std::uint64_t kParallelKeying = 32768;
constexpr std::uint64_t kKeyingChunk = 8192;

// A cell number from an already floored double: saturated at the ends of the 64-bit range
// (the plain conversion is undefined there), 0 for not a number.
std::int64_t saturated_cell(double floored) {
    if (std::isnan(floored)) return 0;
    if (floored >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (floored <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(floored);
}

std::uint64_t mix(std::int64_t gx, std::int64_t gy, std::int64_t gz) {
    return static_cast<std::uint64_t>(gx) * 0x9E3779B97F4A7C15ull ^
           static_cast<std::uint64_t>(gy) * 0xC2B2AE3D27D4EB4Full ^
           static_cast<std::uint64_t>(gz) * 0x165667B19E3779F9ull;
}

// The cells within the reach of one coordinate; empty (false) when the upper cell lies below
// the lower one, as for a coordinate that is not a number.
bool cell_range(float c, std::int64_t& lo, std::int64_t& hi) {
    const double a = std::floor(static_cast<double>(c - kCellReach) * kCellsPerUnit);
    const double b = std::floor(static_cast<double>(c + kCellReach) * kCellsPerUnit);
    if (!(b >= a)) return false;
    lo = saturated_cell(a);
    hi = saturated_cell(b);
    return true;
}

// Calls visit(key) for every cell around the point, x outermost; false for an empty x range.
template <class Visit>
bool for_each_cell(Vec3 p, Visit&& visit) {
    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    if (!cell_range(p.x, x0, x1)) return false;
    const bool y = cell_range(p.y, y0, y1);
    const bool z = cell_range(p.z, z0, z1);
    if (!y || !z) return true;
    // Neighbouring cells only: a saturated range is a single cell, so these loops stay short.
    for (std::int64_t gx = x0;; ++gx) {
        for (std::int64_t gy = y0;; ++gy) {
            for (std::int64_t gz = z0;; ++gz) {
                visit(mix(gx, gy, gz));
                if (gz == z1) break;
            }
            if (gy == y1) break;
        }
        if (gx == x1) break;
    }
    return true;
}

// Whether the vertex may be welded to and improves on the best id so far.
bool better_weld(const Mesh& mesh, std::uint32_t id, Vec3 p, std::uint32_t best) {
    if (id >= best || id >= mesh.vertices().size()) return false;
    const Vertex& v = mesh.vertices()[id];
    return v.alive && distance(v.position(), p) <= kWeldDistance;
}

// With few points against a mesh that keeps a spatial index, each point asks the index for
// the vertices in the box of the cells' reach round it, which holds every vertex within the
// weld distance, instead of keying and sorting every vertex of the mesh: the lowest alive id
// within the distance wins, as in VertexWeldIndex::find. False (WELD untouched) when the mesh
// keeps no index or the points are too many for one query each to be the cheaper way.
constexpr std::uint64_t kVerticesPerIndexedPoint = 8;

bool weld_through_kept_index(Mesh& mesh, const std::vector<Vec3>& points, Vec3 offset,
                             std::vector<std::int32_t>& weld) {
    if (mesh.caches().spatial_index == nullptr ||
        points.size() * kVerticesPerIndexedPoint > mesh.vertices().size())
        return false;
    const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    if (index == nullptr) return false;
    const Vec3 reach{kCellReach, kCellReach, kCellReach};
    // Only the vertices are asked for, as a set: the edge and face chunks are not walked, and
    // a vertex chunk that few points reach is read rather than given a hierarchy.
    std::vector<std::uint32_t> near;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 p = points[i] + offset;
        Aabb box;
        box.min = p - reach;
        box.max = p + reach;
        near.clear();
        index->vertices_in_box_ascending(box, near);
        std::uint32_t best = kNoId;
        for (const std::uint32_t id : near) {
            if (better_weld(mesh, id, p, best)) best = id;
        }
        weld[i] = best == kNoId ? -1 : static_cast<std::int32_t>(best);
    }
    return true;
}

}  // namespace

std::uint64_t cell_key(Vec3 p) {
    return mix(saturated_cell(std::floor(static_cast<double>(p.x) * kCellsPerUnit)),
               saturated_cell(std::floor(static_cast<double>(p.y) * kCellsPerUnit)),
               saturated_cell(std::floor(static_cast<double>(p.z) * kCellsPerUnit)));
}

// ---------------------------------------------------------------- VertexWeldIndex

void VertexWeldIndex::build(const Mesh& m) {
    mesh = &m;
    const std::uint64_t v = m.vertices().size();
    std::vector<Record> keyed(v);
    std::vector<std::uint8_t> flags(v, 0);
    auto key_range = [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t i = first; i < last; ++i) {
            if (!m.vertices()[i].alive) continue;
            keyed[i] = {cell_key(m.vertices()[i].position()), static_cast<std::uint32_t>(i)};
            flags[i] = 1;
        }
    };
    if (v < kParallelKeying) {
        key_range(0, v, 0);
    } else {
        parallel_chunks(v, kKeyingChunk, key_range);
    }
    records.clear();
    records.reserve(v);
    for (std::uint64_t i = 0; i < v; ++i) {
        if (flags[i]) records.push_back(keyed[i]);
    }
    auto less = [](const Record& a, const Record& b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    };
    if (records.size() < kParallelKeying) {
        std::sort(records.begin(), records.end(), less);
    } else {
        parallel_sort(records.begin(), records.end(), less);
    }
}

std::int32_t VertexWeldIndex::find(Vec3 p) const {
    if (!mesh) return -1;
    std::uint32_t best = kNoId;
    for_each_cell(p, [&](std::uint64_t key) {
        auto it = std::lower_bound(records.begin(), records.end(), key,
                                   [](const Record& r, std::uint64_t k) { return r.key < k; });
        for (; it != records.end() && it->key == key; ++it) {
            if (better_weld(*mesh, it->id, p, best)) best = it->id;
        }
    });
    return best == kNoId ? -1 : static_cast<std::int32_t>(best);
}

// ---------------------------------------------------------------- NewVertexHash

NewVertexHash::NewVertexHash(const Mesh& m, std::uint64_t points) : mesh(&m) {
    std::uint64_t count = 64;
    while (count < 2 * points + 64) count *= 2;
    slots.assign(count, Slot{});
    next.reserve(points + 1024);
}

std::uint64_t NewVertexHash::first_slot(std::uint64_t k) const {
    const std::uint64_t f = (k ^ (k >> 33)) * 0xFF51AFD7ED558CCDull;
    return (f ^ (f >> 29)) & (slots.size() - 1);
}

void NewVertexHash::insert(std::uint32_t id) {
    if (next.empty()) base = id;
    const std::uint64_t k = cell_key(mesh->vertices()[id].position());
    if (slots.size() < 2 * used + 2) {
        std::vector<Slot> old = std::move(slots);
        slots.assign(old.size() * 2, Slot{});
        for (const Slot& s : old) {
            if (s.head == -1) continue;
            std::uint64_t i = first_slot(s.key);
            while (slots[i].head != -1) i = (i + 1) & (slots.size() - 1);
            slots[i] = s;
        }
    }
    std::uint64_t i = first_slot(k);
    while (slots[i].head != -1 && slots[i].key != k) i = (i + 1) & (slots.size() - 1);
    if (next.size() < std::uint64_t(id - base) + 1) next.resize(std::uint64_t(id - base) + 1, -1);
    if (slots[i].head == -1) {
        slots[i].key = k;
        ++used;
    }
    next[id - base] = slots[i].head;
    slots[i].head = static_cast<std::int32_t>(id);
}

std::int32_t NewVertexHash::find(Vec3 p) const {
    std::uint32_t best = kNoId;
    for_each_cell(p, [&](std::uint64_t key) {
        for (std::uint64_t i = first_slot(key); slots[i].head != -1;
             i = (i + 1) & (slots.size() - 1)) {
            if (slots[i].key != key) continue;
            for (std::int32_t id = slots[i].head; id != -1; id = next[std::uint32_t(id) - base]) {
                if (better_weld(*mesh, std::uint32_t(id), p, best)) best = std::uint32_t(id);
            }
            break;
        }
    });
    return best == kNoId ? -1 : static_cast<std::int32_t>(best);
}

// ---------------------------------------------------------------- the command

PasteFacesCommand::PasteFacesCommand(Mesh* m, std::shared_ptr<const FaceClipboard> c, Vec3 o)
    : mesh(m), clipboard(c ? std::move(c) : std::make_shared<const FaceClipboard>()), offset(o) {}

void PasteFacesCommand::redo() {
    if (!mesh) return;
    if (applied) {
        mesh->set_alive_since_marks(ranges, true);
        return;
    }
    if (clipboard->faces.empty()) return;
    paste();
}

void PasteFacesCommand::undo() {
    if (mesh && applied) mesh->set_alive_since_marks(ranges, false);
}

void PasteFacesCommand::paste() {
    const FaceClipboard& board = *clipboard;
    const std::uint64_t n = board.points.size();
    new_faces.clear();
    mesh->take_marks(ranges);
    mesh->reserve_more(n, 0, 0, 0);

    std::vector<std::int32_t> weld(n, -1);
    if (!weld_through_kept_index(*mesh, board.points, offset, weld)) {
        VertexWeldIndex index;
        index.build(*mesh);
        auto look_up = [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t i = first; i < last; ++i) {
                weld[i] = index.find(board.points[i] + offset);
            }
        };
        if (n < kParallelLookups) {
            look_up(0, n, 0);
        } else {
            parallel_chunks(n, kLookupChunk, look_up);
        }
    }

    NewVertexHash fresh(*mesh, n);
    std::vector<std::uint32_t> ids(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        if (weld[i] >= 0) {
            ids[i] = static_cast<std::uint32_t>(weld[i]);
            continue;
        }
        const Vec3 p = board.points[i] + offset;
        const std::int32_t found = fresh.find(p);
        if (found >= 0) {
            ids[i] = static_cast<std::uint32_t>(found);
            continue;
        }
        ids[i] = mesh->add_vertex(p);
        fresh.insert(ids[i]);
    }

    std::vector<std::uint32_t> rings;
    rings.reserve(board.faces.size() * 4);
    std::vector<std::uint32_t> offsets{0};
    offsets.reserve(board.faces.size() + 1);
    std::vector<FaceAttributes> attributes;
    attributes.reserve(board.faces.size());
    for (const ClipboardFace& face : board.faces) {
        if (face.indices.size() < 3) continue;
        const std::size_t start = rings.size();
        bool usable = true;
        for (std::uint32_t index : face.indices) {
            if (index >= n) {
                usable = false;
                break;
            }
            rings.push_back(ids[index]);
        }
        if (usable) {
            // Every ring is tested: a corner equal to the next one would make a side of no
            // length. A quad that loses one repeated corner is still a triangle.
            const std::size_t count = rings.size() - start;
            std::vector<std::uint32_t> kept;
            for (std::size_t i = 0; i < count; ++i) {
                if (rings[start + i] != rings[start + (i + 1) % count]) {
                    kept.push_back(rings[start + i]);
                }
            }
            if (kept.size() != count) {
                usable = count == 4 && kept.size() == 3 && kept[0] != kept[2];
                rings.resize(start);
                if (usable) rings.insert(rings.end(), kept.begin(), kept.end());
            }
        }
        if (!usable) {
            rings.resize(start);
            continue;
        }
        offsets.push_back(static_cast<std::uint32_t>(rings.size()));
        FaceAttributes a;
        a.material = face.material;
        a.layer = face.layer;
        a.visible = face.visible;
        attributes.push_back(a);
    }
    mesh->reserve_more(0, 2 * rings.size(), rings.size(), attributes.size());
    mesh->add_faces_from_rings(rings, offsets, new_faces, &attributes);
    mesh->close_marks(ranges);
    applied = !new_faces.empty();
    if (!applied) mesh->set_alive_since_marks(ranges, false);
}

}  // namespace zelkor
