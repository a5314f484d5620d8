// Welding coincident vertices: each alive vertex, in ascending id order, joins the lowest
// surviving earlier vertex within the tolerance (the result of the all-pairs scan in id
// order), found through a grid of tolerance-sized cells: serially, filing the survivors as
// they are settled, or, for millions of vertices with threads to spare, through cells of
// every vertex queried in parallel. On large meshes the vertices with no other vertex within
// reach (most of a model whose file shares its corners) are first set aside in parallel and
// only the rest are searched; on large meshes of loose pieces (a file of triangles listing
// every corner) the exact copies of each position are joined first, in parallel, and only
// the distinct positions are searched. O(V + H) for ordinary models, and the same result on
// every way and for any number of threads.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "core/edit/collapsed_rings.h"
#include "core/edit/reach_grid.h"
#include "core/edit/weld_search.h"
#include "core/foundation/background.h"
#include "core/foundation/exact_float_keys.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/record_storage.h"
#include "platform/memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelkor {
namespace {

constexpr std::uint64_t kChunk = 65536;

// The vertex records a search reads: a mesh's, or the distinct positions among them.
using Points = std::span<const Vertex>;

// Lists of millions of ids are left unfilled when made and first written by the parallel
// loops, so that their pages are committed on every thread rather than zeroed on one, and
// they lie on whole huge pages: committed a 4 KiB page at a time, a list of tens of
// megabytes cost more than the pass that fills it.
using IdList = platform::HugeArray<std::uint32_t>;
IdList id_list(std::uint64_t n) {
    return platform::huge_array_for_overwrite<std::uint32_t>(n);
}

// A usable vertex as the cells hold it: its id and position side by side, so that a cell's
// vertices are read from one stretch of memory.
struct CellItem {
    std::uint32_t id;
    float x, y, z;
};

// The weld's distance test: squared distance in 32-bit floats, at most the squared tolerance.
// A is the later vertex, B the earlier one.
template <class A, class B>
bool within_weld_reach(const A& a, const B& b, float limit_sq) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= limit_sq;
}

bool has_finite_position(const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A vertex the grid holds: alive, every coordinate finite (such a vertex is never within a
// finite reach of anything).
bool is_usable(const Vertex& v) {
    return v.alive && has_finite_position(v);
}

// The cell hash with every bit stirred: its high bits pick a bucket and its low bits a slot,
// and regular lattices of cells must spread over both.
std::uint64_t stirred_hash(const ReachCells::Key& key) {
    std::uint64_t h = ReachCells::hash_of(key);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// target[k] = the vertex that k joins (k itself when it survives), by the pairwise scan;
// used where the squared tolerance is infinite and a grid has no cell size.
void weld_targets_by_scan(Points vs, float limit_sq, std::uint32_t* target) {
    const std::uint64_t n = vs.size();
    std::vector<std::uint32_t> survivors;
    for (std::uint64_t k = 0; k < n; ++k) {
        if (!vs[k].alive) continue;
        for (std::uint32_t i : survivors) {
            if (within_weld_reach(vs[k], vs[i], limit_sq)) {
                target[k] = i;
                break;
            }
        }
        if (target[k] == k) survivors.push_back(static_cast<std::uint32_t>(k));
    }
}

// The extent of the alive vertices' finite coordinates (the grids' cell floor).
double alive_extent(Points vs) {
    const std::uint64_t n = vs.size();
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<double> extents(chunks, 0.0);
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        double e = 0.0;
        for (std::uint64_t k = a; k < b; ++k) {
            if (vs[k].alive) e = finite_extent(e, vs[k].position());
        }
        extents[c] = e;
    });
    double extent = 0.0;
    for (double e : extents) extent = std::max(extent, e);
    return extent;
}

// The survivors filed by cell for the serial search: inserted in ascending id order, each
// cell a list in that order, their positions kept beside their ids so that a query touches
// no vertex record. A table slot holds a cell's first and last survivor; the cell's key is
// that of its first survivor.
class SurvivorCells {
  public:
    SurvivorCells(double reach, double extent, std::uint64_t vertices) : cells_(reach, extent) {
        std::uint64_t size = 1024;
        while (size < vertices / 2) size *= 2;
        table_.assign(size, Slot{});
        mask_ = size - 1;
    }

    // visit(item) for the survivors of each cell that can hold a point within reach of P, in
    // ascending id order per cell; visit returns true to stop that cell.
    template <class Visit>
    void for_each_near(Vec3 p, Visit&& visit) const {
        cells_.for_each_key_near(p, [&](const ReachCells::Key& key) {
            for (std::uint32_t i = table_[find(key)].head; i != kNoId; i = next_[i]) {
                if (visit(items_[i])) break;
            }
        });
    }

    // Files ITEM last in its cell.
    void insert(const CellItem& item) {
        const auto at = static_cast<std::uint32_t>(items_.size());
        items_.push_back(item);
        next_.push_back(kNoId);
        Slot& s = table_[find(key_of(item))];
        if (s.head != kNoId) {
            next_[s.tail] = at;
            s.tail = at;
            return;
        }
        s.head = s.tail = at;
        if (++cells_used_ * 2 > table_.size()) grow();
    }

  private:
    struct Slot {
        std::uint32_t head = kNoId;
        std::uint32_t tail = kNoId;
    };

    ReachCells::Key key_of(const CellItem& c) const { return cells_.key_of({c.x, c.y, c.z}); }
    // The slot of KEY's cell, or the empty slot where it would go.
    std::uint64_t find(const ReachCells::Key& key) const {
        for (std::uint64_t i = stirred_hash(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = table_[i];
            if (s.head == kNoId || key_of(items_[s.head]) == key) return i;
        }
    }
    void grow() {
        std::vector<Slot> old(table_.size() * 2, Slot{});
        old.swap(table_);
        mask_ = table_.size() - 1;
        for (const Slot& s : old) {
            if (s.head != kNoId) table_[find(key_of(items_[s.head]))] = s;
        }
    }

    ReachCells cells_;
    std::vector<Slot> table_;
    std::uint64_t mask_ = 0;
    std::uint64_t cells_used_ = 0;
    std::vector<CellItem> items_;
    std::vector<std::uint32_t> next_;
};

// The serial search: vertices in ascending id order, each looking among the survivors so far
// (filed in id order, so a cell's first match is its lowest) and filed itself if it
// survives.
// ONLY, when given, lists in ascending order the vertices to search for; the others keep
// themselves.
void weld_targets_serially(Points vs, float limit_sq, double extent, std::uint32_t* target,
                           const std::vector<std::uint32_t>* only) {
    const std::uint64_t n = only != nullptr ? only->size() : vs.size();
    SurvivorCells survivors(reach_for_squared_limit(limit_sq), extent, n);
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t k = only != nullptr ? (*only)[j] : j;
        const Vertex& v = vs[k];
        if (!is_usable(v)) continue;
        std::uint32_t best = kNoId;
        survivors.for_each_near(v.position(), [&](const CellItem& i) {
            if (i.id >= best) return true;
            if (!within_weld_reach(v, i, limit_sq)) return false;
            best = i.id;
            return true;
        });
        if (best != kNoId) {
            target[k] = best;
        } else {
            survivors.insert({static_cast<std::uint32_t>(k), v.x, v.y, v.z});
        }
    }
}

// The vertices a weld can change: every usable vertex with another usable vertex within
// reach, and perhaps a few more. Each usable vertex is filed in every cell that can hold a
// point within reach of it (its box of cells, its own cell among them); a vertex within reach
// of another lies in a cell of the other's box, so the own cell of each of them is filed
// twice. Listed: the vertices whose own cell was filed twice. Any other vertex has nothing
// within reach, so it survives and no vertex joins it: the weld of the listed vertices alone,
// in ascending id order, is the whole weld's result. When no cell is filed twice (a model
// whose file shares its corners) nothing is listed and the second pass is skipped. One table
// of occupied cells, filled and then queried in parallel; a cell is known by a tag of its
// stirred hash, and two cells sharing a tag only list more vertices than needed. Ascending ids.
std::vector<std::uint32_t> vertices_near_others(Points vs, std::uint64_t usable, double reach,
                                                double extent) {
    // Cells start half a cell off 0, so that points of a plane or lattice through 0 (a
    // floor at z = 0, round coordinates) lie inside cells rather than on their borders,
    // where each would be filed in two cells on that axis.
    const ReachCells cells(reach, extent, 0.5);
    // Slot words: 0 empty, else the tag with bit 0 set, and bit 1 once the cell is filed again.
    constexpr std::uint32_t kTaken = 1;
    constexpr std::uint32_t kShared = 2;
    const auto tag_of = [](std::uint64_t h) {
        return (static_cast<std::uint32_t>(h) & ~std::uint32_t{3}) | kTaken;
    };
    // A box is at most 8 cells and most are one or two: a table of four slots a vertex runs
    // well below full; where clustered boxes fill a stretch of it, the table is made larger
    // and filled again, and at 16 slots a vertex (never half full) the probes are unbounded.
    constexpr std::uint64_t kProbes = 64;
    unsigned bits = 10;
    while ((std::uint64_t{1} << bits) < usable * 4) ++bits;
    constexpr std::uint64_t kBatch = 16;
    // Chunks of the vertices much smaller than the other passes' kChunk: a mesh of half a
    // million vertices would otherwise be as many chunks as threads, and a thread woken late
    // finds the others' chunks taken and one runs two back to back while the rest wait.
    constexpr std::uint64_t kNearChunk = 8192;
    const std::uint64_t n = vs.size();
    for (;; ++bits) {
        const std::uint64_t size = std::uint64_t{1} << bits;
        const std::uint64_t mask = size - 1;
        const std::uint64_t probes = size >= usable * 16 ? size : kProbes;
        const auto slot_of = [bits](std::uint64_t h) { return h >> (64 - bits); };
        const IdList table = id_list(size);
        parallel_chunks_yielding(size, kChunk,
                                 [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                     std::fill(table.get() + a, table.get() + b, std::uint32_t{0});
                                 });
        std::atomic<bool> shared{false};
        std::atomic<bool> crowded{false};
        // On one thread the slots are claimed and marked by plain compares and stores: a
        // locked instruction a vertex held back the fetches the batches start.
        const bool alone = chunks_run_alone();
        // The vertices a batch at a time: the hashes of their boxes first, with the slots they
        // land on fetched ahead, then the table work, so that the fetches overlap.
        parallel_chunks_yielding(n, kNearChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            std::uint64_t hashes[kBatch * 8];
            bool any = false;
            for (std::uint64_t start = a; start < b; start += kBatch) {
                if (crowded.load(std::memory_order_relaxed)) return;
                std::uint32_t count = 0;
                for (std::uint64_t k = start; k < std::min(b, start + kBatch); ++k) {
                    if (!is_usable(vs[k])) continue;
                    cells.for_each_key_near(vs[k].position(), [&](const ReachCells::Key& key) {
                        hashes[count] = stirred_hash(key);
                        __builtin_prefetch(table.get() + slot_of(hashes[count]), 1);
                        ++count;
                    });
                }
                for (std::uint32_t j = 0; j < count; ++j) {
                    const std::uint64_t h = hashes[j];
                    const std::uint32_t tag = tag_of(h);
                    std::uint64_t i = slot_of(h);
                    std::uint64_t left = probes;
                    for (;; i = (i + 1) & mask) {
                        if (left-- == 0) {
                            crowded.store(true, std::memory_order_relaxed);
                            return;
                        }
                        std::uint32_t seen = 0;
                        if (claim_word(table[i], seen, tag, alone)) break;
                        // Taken (a failed claim left its word in SEEN): this cell's, or
                        // another's.
                        if ((seen & ~kShared) != tag) continue;
                        if ((seen & kShared) == 0) {
                            if (alone) {
                                table[i] |= kShared;
                            } else {
                                std::atomic_ref<std::uint32_t>(table[i]).fetch_or(
                                    kShared, std::memory_order_relaxed);
                            }
                        }
                        any = true;
                        break;
                    }
                }
            }
            if (any) shared.store(true, std::memory_order_relaxed);
        });
        if (crowded.load()) continue;
        if (!shared.load()) return {};
        // The slot word of the cell with hash H (every own cell was filed, so never 0).
        const auto word_of = [&](std::uint64_t h) {
            const std::uint32_t tag = tag_of(h);
            for (std::uint64_t i = slot_of(h);; i = (i + 1) & mask) {
                const std::uint32_t seen = table[i];
                if (seen == 0 || (seen & ~kShared) == tag) return seen;
            }
        };
        const std::uint64_t chunks = (n + kNearChunk - 1) / kNearChunk;
        std::vector<std::vector<std::uint32_t>> found(chunks);
        parallel_chunks_yielding(n, kNearChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
            std::uint64_t hashes[kBatch];
            std::uint32_t ids[kBatch];
            for (std::uint64_t start = a; start < b; start += kBatch) {
                std::uint32_t count = 0;
                for (std::uint64_t k = start; k < std::min(b, start + kBatch); ++k) {
                    if (!is_usable(vs[k])) continue;
                    ids[count] = static_cast<std::uint32_t>(k);
                    hashes[count] = stirred_hash(cells.key_of(vs[k].position()));
                    __builtin_prefetch(table.get() + slot_of(hashes[count]), 0);
                    ++count;
                }
                for (std::uint32_t j = 0; j < count; ++j) {
                    if ((word_of(hashes[j]) & kShared) != 0) found[c].push_back(ids[j]);
                }
            }
        });
        std::uint64_t total = 0;
        for (const std::vector<std::uint32_t>& list : found) total += list.size();
        std::vector<std::uint32_t> near;
        near.reserve(total);
        for (const std::vector<std::uint32_t>& list : found)
            near.insert(near.end(), list.begin(), list.end());
        return near;
    }
}

// The cells of the usable vertices, for parallel queries: the vertices (id and position)
// are spread over buckets by the high bits of their cell hash, each chunk of ids in turn so
// that each bucket lists ascending ids; then each bucket is grouped by cell in place, each
// cell a run in ascending id order, and gets a small hash table of its runs (a slot holds
// the run's index; the run's key is that of its first vertex).
class WeldCells {
  public:
    // USABLE: the number of usable vertices in VS.
    WeldCells(Points vs, std::uint64_t usable, double reach, double extent)
        : cells_(reach, extent) {
        const std::uint64_t n = vs.size();
        const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
        const std::uint64_t m = usable;
        // Buckets of about 4096 vertices: a bucket's grouping stays in the core's cache.
        while (bits_ < 16 && (std::uint64_t{4096} << bits_) < m) ++bits_;
        const std::uint64_t buckets = std::uint64_t{1} << bits_;

        // Counts per chunk and bucket (each chunk's own row), then their running sum in
        // bucket order: each chunk writes its vertices to its own slice of every bucket.
        std::vector<std::uint64_t> at(buckets * chunks, 0);
        parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
            std::uint64_t* row = at.data() + c * buckets;
            for (std::uint64_t k = a; k < b; ++k) {
                if (is_usable(vs[k])) ++row[bucket_of(cells_.key_of(vs[k].position()))];
            }
        });
        buckets_.resize(buckets);
        std::uint64_t sum = 0;
        for (std::uint64_t b = 0; b < buckets; ++b) {
            buckets_[b].first = sum;
            for (std::uint64_t c = 0; c < chunks; ++c) {
                const std::uint64_t count = at[c * buckets + b];
                at[c * buckets + b] = sum;
                sum += count;
            }
            buckets_[b].last = sum;
        }
        items_ = std::make_unique_for_overwrite<CellItem[]>(m);
        parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
            std::uint64_t* row = at.data() + c * buckets;
            for (std::uint64_t k = a; k < b; ++k) {
                const Vertex& v = vs[k];
                if (!is_usable(v)) continue;
                items_[row[bucket_of(cells_.key_of(v.position()))]++] = {
                    static_cast<std::uint32_t>(k), v.x, v.y, v.z};
            }
        });

        // Each bucket grouped by cell in place (scratch per chunk of buckets); then, with its
        // number of cells known, its table: a power of two at least 1.5 times its cells, all
        // in one list, and its run starts (one more entry than its cells).
        constexpr std::uint64_t kBucketsPerTask = 16;
        parallel_chunks_yielding(buckets, kBucketsPerTask,
                                 [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                     GroupScratch scratch;
                                     for (std::uint64_t k = a; k < b; ++k)
                                         group_bucket(buckets_[k], scratch);
                                 });
        std::uint64_t table_total = 0;
        std::uint64_t run_total = 0;
        for (Bucket& k : buckets_) {
            std::uint64_t size = 4;
            while (size < k.run_count * 3 / 2) size *= 2;
            k.table = table_total;
            k.mask = size - 1;
            k.runs = run_total;
            table_total += size;
            run_total += k.run_count + 1;
        }
        table_ = id_list(table_total);
        run_start_ = id_list(run_total);
        parallel_chunks_yielding(buckets, kBucketsPerTask,
                                 [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                     for (std::uint64_t k = a; k < b; ++k)
                                         index_bucket(buckets_[k]);
                                 });
    }

    std::uint64_t bucket_count() const { return buckets_.size(); }

    // visit(item) for the vertices of each cell that can hold a point within reach of P, in
    // ascending id order per cell, skipping the cell OWN; visit returns true to stop that cell.
    template <class Visit>
    void for_each_near(Vec3 p, const ReachCells::Key* own, Visit&& visit) const {
        cells_.for_each_key_near(p, [&](const ReachCells::Key& key) {
            if (own != nullptr && key == *own) return;
            const std::uint64_t h = stirred_hash(key);
            const Bucket& b = buckets_[bucket_of_hash(h)];
            for (std::uint64_t i = h & b.mask;; i = (i + 1) & b.mask) {
                const std::uint32_t r = table_[b.table + i];
                if (r == kNoId) return;
                const CellItem* run = items_.get() + run_start_[b.runs + r];
                const CellItem* end = items_.get() + run_start_[b.runs + r + 1];
                if (!(key_of(*run) == key)) continue;
                for (; run != end; ++run) {
                    if (visit(*run)) break;
                }
                return;
            }
        });
    }

    // each(item, cell_begin, own_key) for every vertex of bucket B, cell by cell: the
    // vertices of its cell before it (lower ids) lie in [cell_begin, &item).
    template <class Each>
    void for_each_in_bucket(std::uint64_t b, Each&& each) const {
        const Bucket& k = buckets_[b];
        for (std::uint64_t r = 0; r < k.run_count; ++r) {
            const CellItem* begin = items_.get() + run_start_[k.runs + r];
            const CellItem* end = items_.get() + run_start_[k.runs + r + 1];
            const ReachCells::Key own = key_of(*begin);
            for (const CellItem* it = begin; it != end; ++it) each(*it, begin, own);
        }
    }

  private:
    struct Bucket {
        std::uint64_t first = 0, last = 0;  // its vertices in `items_`
        std::uint64_t table = 0, mask = 0;  // its table slots
        std::uint64_t runs = 0;             // its first entry in `run_start_`
        std::uint64_t run_count = 0;        // its cells
    };

    // What grouping one bucket needs, kept for the next bucket of the same task.
    struct GroupScratch {
        std::vector<std::uint32_t> table;   // run index per slot
        std::vector<std::uint32_t> run_of;  // run index per vertex
        std::vector<std::uint32_t> start;   // per run: its length, then its next free place
        std::vector<CellItem> copy;         // the bucket as it came
    };

    ReachCells::Key key_of(const CellItem& c) const { return cells_.key_of({c.x, c.y, c.z}); }
    std::uint64_t bucket_of_hash(std::uint64_t h) const {
        return bits_ == 0 ? 0 : h >> (64 - bits_);
    }
    std::uint64_t bucket_of(const ReachCells::Key& key) const {
        return bucket_of_hash(stirred_hash(key));
    }

    // Reorders the bucket's vertices so that each cell is one run, the runs in the order of
    // their first vertices and each keeping ascending ids; counts the runs.
    void group_bucket(Bucket& b, GroupScratch& s) const {
        const std::uint64_t count = b.last - b.first;
        std::uint64_t size = 4;
        while (size < count * 3 / 2) size *= 2;
        s.table.assign(size, kNoId);
        s.run_of.resize(count);
        s.start.clear();
        CellItem* items = items_.get() + b.first;
        s.copy.assign(items, items + count);
        for (std::uint64_t j = 0; j < count; ++j) {
            const ReachCells::Key key = key_of(s.copy[j]);
            for (std::uint64_t i = stirred_hash(key) & (size - 1);; i = (i + 1) & (size - 1)) {
                std::uint32_t& slot = s.table[i];
                if (slot == kNoId) {
                    // A run's first vertex stays at its own place until the scatter below.
                    slot = static_cast<std::uint32_t>(s.start.size());
                    s.start.push_back(static_cast<std::uint32_t>(j));
                } else if (!(key_of(s.copy[s.start[slot]]) == key)) {
                    continue;
                }
                s.run_of[j] = slot;
                break;
            }
        }
        // Run lengths, then their starts, then a forward scatter in ascending ids.
        const std::uint64_t runs = s.start.size();
        std::vector<std::uint32_t>& place = s.start;
        std::fill(place.begin(), place.end(), 0u);
        for (std::uint64_t j = 0; j < count; ++j) ++place[s.run_of[j]];
        std::uint32_t at = 0;
        for (std::uint64_t r = 0; r < runs; ++r) {
            const std::uint32_t length = place[r];
            place[r] = at;
            at += length;
        }
        for (std::uint64_t j = 0; j < count; ++j) items[place[s.run_of[j]]++] = s.copy[j];
        b.run_count = runs;
    }

    // Fills the bucket's table and run starts from its grouped vertices: a new run begins
    // wherever the cell changes.
    void index_bucket(const Bucket& b) {
        std::uint32_t* table = table_.get() + b.table;
        std::fill(table, table + b.mask + 1, kNoId);
        std::uint32_t* start = run_start_.get() + b.runs;
        std::uint32_t r = 0;
        ReachCells::Key previous{};
        for (std::uint64_t j = b.first; j < b.last; ++j) {
            const ReachCells::Key key = key_of(items_[j]);
            if (j != b.first && key == previous) continue;
            previous = key;
            start[r] = static_cast<std::uint32_t>(j);
            std::uint64_t i = stirred_hash(key) & b.mask;
            while (table[i] != kNoId) i = (i + 1) & b.mask;
            table[i] = r++;
        }
        start[r] = static_cast<std::uint32_t>(b.last);
    }

    ReachCells cells_;
    unsigned bits_ = 0;
    std::vector<Bucket> buckets_;
    std::unique_ptr<CellItem[]> items_;
    IdList table_;
    IdList run_start_;
};

// The parallel search. Each vertex first finds the lowest earlier vertex within
// reach, survivor or not (a read-only query, in parallel, cell by cell). A vertex with none
// survives; one whose lowest earlier vertex has none itself joins it, as that one surely
// survives. The rest, in ascending id order, join their lowest earlier vertex if it
// survived, else search again among the survivors, whose fate is settled by then.
void weld_targets_in_parallel(Points vs, std::uint64_t usable, float limit_sq, double extent,
                              std::uint32_t* target) {
    const std::uint64_t n = vs.size();
    const WeldCells cells(vs, usable, reach_for_squared_limit(limit_sq), extent);

    // Unusable vertices keep themselves; the cells give every usable one its entry.
    const IdList first = id_list(n);
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t k = a; k < b; ++k) first[k] = static_cast<std::uint32_t>(k);
    });
    // The lowest vertex below K within reach of it in the cells other than OWN, among those
    // for which `counts` holds (BEST when none is lower).
    auto lowest_near = [&](const CellItem& v, const ReachCells::Key* own, std::uint32_t best,
                           auto&& counts) {
        cells.for_each_near({v.x, v.y, v.z}, own, [&](const CellItem& i) {
            if (i.id >= best) return true;
            if (!counts(i.id) || !within_weld_reach(v, i, limit_sq)) return false;
            best = i.id;
            return true;
        });
        return best;
    };
    parallel_chunks_yielding(
        cells.bucket_count(), 4, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            for (std::uint64_t k = a; k < b; ++k) {
                cells.for_each_in_bucket(k, [&](const CellItem& v, const CellItem* cell_begin,
                                                const ReachCells::Key& own) {
                    const CellItem* i = cell_begin;
                    while (i != &v && !within_weld_reach(v, *i, limit_sq)) ++i;
                    // An exact copy of an earlier vertex of its cell has that vertex's
                    // answer (or that vertex, when it has none): the same points are in
                    // reach of both, and none lies between the two ids. This thread has
                    // settled the copy already, as it walks the cell in id order.
                    if (i != &v && i->x == v.x && i->y == v.y && i->z == v.z) {
                        first[v.id] = first[i->id];
                        return;
                    }
                    const std::uint32_t best = i != &v ? i->id : v.id;
                    first[v.id] = lowest_near(v, &own, best, [](std::uint32_t) { return true; });
                });
            }
        });
    // Settled here: no earlier vertex in reach, or one with none itself. kNoId marks the
    // rest, settled in order below.
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t k = a; k < b; ++k) {
            const std::uint32_t f = first[k];
            target[k] = f == k || first[f] == f ? f : kNoId;
        }
    });
    for (std::uint64_t k = 0; k < n; ++k) {
        if (target[k] != kNoId) continue;
        const std::uint32_t f = first[k];
        const Vertex& v = vs[k];
        target[k] = target[f] == f ? f
                                   : lowest_near({static_cast<std::uint32_t>(k), v.x, v.y, v.z},
                                                 nullptr, static_cast<std::uint32_t>(k),
                                                 [&](std::uint32_t i) { return target[i] == i; });
    }
}

// The usable vertices numbered by the first appearance of their position (coordinates equal
// as numbers, so -0 meets 0), every other vertex a number of its own, with the records of the
// first ones in ascending id order. Every vertex at a position reaches exactly what the
// lowest one there reaches, and none of them lies between that one and its survivor, so each
// joins what the lowest one joins (or joins that one, when it survives): the weld of the
// first ones alone, in ascending id order, decides the whole weld.
struct DistinctPositions {
    std::vector<std::uint32_t> number;    // per vertex
    std::vector<std::uint32_t> firsts;    // per number: the vertex where it first appears
    platform::HugeArray<Vertex> records;  // per number: that vertex's record
};

DistinctPositions distinct_positions(Points vs) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    DistinctPositions d;
    // A dead vertex's key is NaN; a live one's is its position, which matches only when
    // finite. Most vertices meet a copy seen shortly before, and then need no finiteness test.
    number_by_first_appearance<3>(
        vs.size(),
        [&](std::uint64_t k) {
            const Vertex& v = vs[k];
            return v.alive ? std::array<float, 3>{v.x, v.y, v.z}
                           : std::array<float, 3>{kNaN, kNaN, kNaN};
        },
        d.number, d.firsts, kParallelNumberingKeys,
        [](const std::array<float, 3>& p) {
            return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        });
    d.records = platform::huge_array_for_overwrite<Vertex>(d.firsts.size());
    parallel_chunks_yielding(d.firsts.size(), kChunk,
                             [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                 for (std::uint64_t i = a; i < b; ++i)
                                     d.records[i] = vs[d.firsts[i]];
                             });
    return d;
}

std::atomic<WeldSearch> g_weld_search{WeldSearch::by_size};

// The parallel search does about three times the serial one's work (several passes over
// tables of every vertex); it pays only for millions of vertices with several threads free.
// A background worker runs every loop on its own thread, so it always searches serially.
constexpr std::uint64_t kParallelSearchVertices = std::uint64_t{1} << 21;
constexpr std::size_t kParallelSearchThreads = 4;
// From this many usable vertices, on a mesh whose corners already share their vertices (at
// least two corners a vertex, as a model read from an indexed file has), the vertices with
// nothing within reach are set aside first: that takes a few parallel passes where the
// search files and looks up each vertex in turn. A mesh of loose pieces (one corner a
// vertex) has nearly every vertex near another, so setting aside would only add its passes.
// A corner is two half-edge records (its own and its twin's), whether linked or naked.
constexpr std::uint64_t kSieveVertices = std::uint64_t{1} << 16;
constexpr std::uint64_t kSieveHalfEdgesPerVertex = 4;
// A mesh of loose pieces from as many vertices (fewer half-edge records a vertex) holds its
// shared corners as exact copies, one per piece: those are joined first, in a few parallel
// passes, and only the distinct positions are searched (sieved, as their half-edges are then
// many a vertex).

bool parallel_search_pays(std::uint64_t usable) {
    return usable >= kParallelSearchVertices && !background::is_worker() &&
           parallel_thread_count() >= kParallelSearchThreads;
}

// What weld_targets returns when it did not count the vertices that join another.
constexpr std::uint64_t kJoinsUncounted = ~std::uint64_t{0};

// True when the exact copies of each position are joined first under SEARCH, for a mesh of
// HALF_EDGES records on VS with USABLE usable vertices (USABLE_AT_LEAST: only known to be at
// least that many, which is all the choice asks).
bool copies_first_chosen(WeldSearch search, Points vs, std::uint64_t half_edges,
                         std::uint64_t usable_at_least) {
    return search == WeldSearch::copies_first ||
           (search == WeldSearch::by_size && usable_at_least >= kSieveVertices &&
            half_edges < kSieveHalfEdgesPerVertex * vs.size() && !background::is_worker());
}

// Whether VS holds at least kSieveVertices usable vertices, or how many it holds when fewer:
// a look at the first vertices of a large mesh, enough to make the copies-first choice.
std::uint64_t usable_up_to_sieve_size(Points vs) {
    std::uint64_t u = 0;
    for (std::uint64_t k = 0; k < vs.size() && u < kSieveVertices; ++k) u += is_usable(vs[k]);
    return u;
}

// The weld with the exact copies of each position joined first: target[k] for every vertex,
// every one written, and how many join another; kJoinsUncounted, with nothing written, when
// no two usable vertices share a position.
std::uint64_t weld_targets_by_copies(Points vs, std::uint64_t half_edges, float limit_sq,
                                     std::uint32_t* target);

// target[k] for every vertex, by the search the override or the mesh's size (its vertices
// and its HALF_EDGES records) picks; TARGET holds each vertex's own id on entry. Returns how
// many vertices join another where that is known without a pass of its own (nothing was
// within reach), else kJoinsUncounted. The exact copies of a position are not looked for
// here (weld_targets_by_copies does that first where it is chosen).
std::uint64_t weld_targets(Points vs, std::uint64_t half_edges, std::uint64_t usable,
                           float limit_sq, std::uint32_t* target) {
    const WeldSearch search = g_weld_search.load(std::memory_order_relaxed);
    const double extent = alive_extent(vs);
    const bool sieve = search == WeldSearch::sieved ||
                       (search == WeldSearch::by_size && usable >= kSieveVertices &&
                        half_edges >= kSieveHalfEdgesPerVertex * vs.size());
    if (sieve) {
        const std::vector<std::uint32_t> near =
            vertices_near_others(vs, usable, reach_for_squared_limit(limit_sq), extent);
        if (near.size() < 2) return 0;
        // Models welded from loose pieces keep nearly every vertex: the parallel search
        // of them all then beats the serial one of the listed ones.
        if (search == WeldSearch::sieved || !parallel_search_pays(near.size())) {
            weld_targets_serially(vs, limit_sq, extent, target, &near);
            return kJoinsUncounted;
        }
    }
    if (search == WeldSearch::parallel ||
        (search != WeldSearch::serial && parallel_search_pays(usable))) {
        weld_targets_in_parallel(vs, usable, limit_sq, extent, target);
    } else {
        weld_targets_serially(vs, limit_sq, extent, target, nullptr);
    }
    return kJoinsUncounted;
}

std::uint64_t weld_targets_by_copies(Points vs, std::uint64_t half_edges, float limit_sq,
                                     std::uint32_t* target) {
    const DistinctPositions d = distinct_positions(vs);
    const std::uint64_t count = d.firsts.size();
    if (count == vs.size()) return kJoinsUncounted;
    const IdList joins = id_list(count);
    // Each unusable vertex is a number of its own, with its own record: the usable distinct
    // positions are the rest.
    std::atomic<std::uint64_t> usable{0};
    parallel_chunks_yielding(count, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::uint64_t u = 0;
        for (std::uint64_t j = a; j < b; ++j) {
            joins[j] = static_cast<std::uint32_t>(j);
            u += is_usable(d.records[j]) ? 1 : 0;
        }
        usable.fetch_add(u, std::memory_order_relaxed);
    });
    const Points firsts(d.records.get(), count);
    if (usable.load() > 1) weld_targets(firsts, half_edges, usable.load(), limit_sq, joins.get());
    std::atomic<std::uint64_t> joined{0};
    parallel_chunks_yielding(vs.size(), kChunk,
                             [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                 std::uint64_t j = 0;
                                 for (std::uint64_t k = a; k < b; ++k) {
                                     const std::uint32_t t = d.firsts[joins[d.number[k]]];
                                     target[k] = t;
                                     j += t != k ? 1 : 0;
                                 }
                                 joined.fetch_add(j, std::memory_order_relaxed);
                             });
    return joined.load();
}

// For every record i below the array's size for which wants(i) holds: the record's block
// is preserved, logged and stamped as write(i) does, one block after another, then
// change(i, record) runs on the records in parallel.
template <class T, class Wants, class Change>
void write_where(StampedArray<T>& array, Wants&& wants, Change&& change) {
    const std::uint64_t n = array.size();
    constexpr std::uint64_t kStep = 16 * kChunk;  // whole blocks
    std::vector<std::uint8_t> hit(block_count_for(n), 0);
    parallel_chunks_yielding(n, kStep, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) {
            if (wants(i)) {
                hit[i / kBlockSize] = 1;
                i = std::min(b, (i / kBlockSize + 1) * kBlockSize) - 1;
            }
        }
    });
    for (std::uint64_t k = 0; k < hit.size(); ++k) {
        if (hit[k]) array.write(k * kBlockSize);
    }
    T* records = array.raw_data();
    parallel_chunks_yielding(n, kStep, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) {
            if (wants(i)) change(i, records[i]);
        }
    });
}

// target[k] for every vertex of VS under the squared reach LIMIT_SQ (not NaN), the search
// picked as for a mesh of HALF_EDGES records; returns how many vertices join another.
std::uint64_t weld_targets_of(Points vs, std::uint64_t half_edges, float limit_sq,
                              std::uint32_t* target) {
    const std::uint64_t n = vs.size();
    // A mesh of loose pieces is welded through its exact copies, which write every target
    // and count the usable vertices themselves: the pass below would be one more over every
    // vertex record.
    if (!std::isinf(limit_sq) && copies_first_chosen(g_weld_search.load(std::memory_order_relaxed),
                                                     vs, half_edges, usable_up_to_sieve_size(vs))) {
        const std::uint64_t joined = weld_targets_by_copies(vs, half_edges, limit_sq, target);
        if (joined != kJoinsUncounted) return joined;
    }
    std::atomic<std::uint64_t> usable{0};
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::uint64_t u = 0;
        for (std::uint64_t k = a; k < b; ++k) {
            target[k] = static_cast<std::uint32_t>(k);
            u += is_usable(vs[k]) ? 1 : 0;
        }
        usable.fetch_add(u, std::memory_order_relaxed);
    });
    std::uint64_t counted = 0;
    if (std::isinf(limit_sq)) {
        weld_targets_by_scan(vs, limit_sq, target);
        counted = kJoinsUncounted;
    } else if (usable.load() > 1) {
        counted = weld_targets(vs, half_edges, usable.load(), limit_sq, target);
    }
    if (counted != kJoinsUncounted) return counted;
    std::atomic<std::uint64_t> joined{0};
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::uint64_t j = 0;
        for (std::uint64_t k = a; k < b; ++k) j += target[k] != k ? 1 : 0;
        joined.fetch_add(j, std::memory_order_relaxed);
    });
    return joined.load();
}

// The proof that no two usable vertices lie within reach of each other, which an import whose
// file shares its corners asks for before it plans a weld. The vertices are filed in id order
// into a dense grid of cells many reaches wide, each cell holding up to kProofSlots of them,
// and each is tested with the weld's own test against those filed before it in its cell and
// in the neighbouring cells whose sides it lies within reach of. A pair within reach in two
// cells has each of them within reach of the side between, so the later one meets the
// earlier. Vertices near each other in id order lie near each other in the grid, so the
// passes read memory nearly in order where the weld's hashed cells would not.
constexpr double kProofCellReaches = 32.0;
constexpr std::uint32_t kProofSlots = 4;

// The dense cells of the proof over a box: a point's cell on each axis is
// floor((p - low) / size + 1/2).
struct ProofCells {
    double low[3] = {0, 0, 0};
    double inverse = 1.0;
    std::uint64_t dims[3] = {1, 1, 1};
    double near = 0.0;  // within this many cells of a side, a point may reach across it

    std::uint64_t count() const { return dims[0] * dims[1] * dims[2]; }
};

// The cells for USABLE points in the box LOW-HIGH under REACH: about one a point, at least
// kProofCellReaches reaches wide; false when they cannot be had (then the proof is not tried).
bool proof_cells(const double low[3], const double high[3], double reach, std::uint64_t usable,
                 ProofCells& cells) {
    const double target = double(std::max<std::uint64_t>(1024, usable));
    double extent[3];
    for (int a = 0; a < 3; ++a) extent[a] = high[a] - low[a];
    const auto cells_at = [&](double size) {
        double total = 1.0;
        for (int a = 0; a < 3; ++a) total *= std::floor(extent[a] / size) + 2.0;
        return total;
    };
    double size = reach * kProofCellReaches;
    if (!(size > 0.0) || !std::isfinite(size)) return false;
    if (!(cells_at(size) <= target)) {
        // Close to the least size that gives at most TARGET cells.
        double small = size;
        double large = std::max({extent[0], extent[1], extent[2]}) + size;
        if (!std::isfinite(large)) return false;
        for (int i = 0; i < 64 && large > small * (1.0 + 1e-9); ++i) {
            const double middle = 0.5 * (small + large);
            (cells_at(middle) <= target ? large : small) = middle;
        }
        size = large;
    }
    for (int a = 0; a < 3; ++a) {
        cells.low[a] = low[a];
        cells.dims[a] = static_cast<std::uint64_t>(std::floor(extent[a] / size)) + 2;
    }
    cells.inverse = 1.0 / size;
    // With room for the rounding of cell units (far below a millionth of a cell while cells
    // number in the millions).
    cells.near = 2.0 * reach * cells.inverse + 1e-6;
    return cells.count() <= 2 * std::uint64_t(target) + 64;
}

// True when no two usable vertices of VS lie within LIMIT_SQ (finite) of each other by the
// weld's test; false when two do, or when more than kProofSlots share a cell.
bool no_vertex_within_reach_of_another(Points vs, float limit_sq) {
    const std::uint64_t n = vs.size();
    const double reach = reach_for_squared_limit(limit_sq);
    // The box of the usable vertices.
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<std::array<float, 6>> boxes(chunks);
    std::vector<std::uint64_t> usable_in(chunks, 0);
    parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t k) {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        float lo[3] = {kInf, kInf, kInf};
        float hi[3] = {-kInf, -kInf, -kInf};
        std::uint64_t u = 0;
#if defined(__SSE2__)
        // A record's three coordinates in the lanes of one register: the finite test and the
        // six comparisons as four instructions (the fourth lane, the flags, is never read
        // back). _mm_min_ps(c, lo) is c < lo ? c : lo, which is std::min(lo, c), and
        // _mm_max_ps likewise std::max, so the box is the same.
        static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, x) == 0 &&
                      offsetof(Vertex, y) == 4 && offsetof(Vertex, z) == 8);
        const __m128 inf = _mm_set1_ps(kInf);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128 low = inf;
        __m128 high = _mm_set1_ps(-kInf);
        for (std::uint64_t i = a; i < b; ++i) {
            const Vertex& v = vs[i];
            const __m128 c = _mm_loadu_ps(&v.x);
            // As is_usable: alive, and each coordinate below infinity in size (NaN is not).
            const int finite = _mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(c, magnitude), inf));
            if (!v.alive || (finite & 7) != 7) continue;
            ++u;
            low = _mm_min_ps(c, low);
            high = _mm_max_ps(c, high);
        }
        alignas(16) float lows[4], highs[4];
        _mm_store_ps(lows, low);
        _mm_store_ps(highs, high);
        for (int d = 0; d < 3; ++d) {
            lo[d] = lows[d];
            hi[d] = highs[d];
        }
#else
        for (std::uint64_t i = a; i < b; ++i) {
            const Vertex& v = vs[i];
            if (!is_usable(v)) continue;
            ++u;
            const float c[3] = {v.x, v.y, v.z};
            for (int d = 0; d < 3; ++d) {
                lo[d] = std::min(lo[d], c[d]);
                hi[d] = std::max(hi[d], c[d]);
            }
        }
#endif
        boxes[k] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
        usable_in[k] = u;
    });
    std::uint64_t usable = 0;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double low[3] = {kInf, kInf, kInf};
    double high[3] = {-kInf, -kInf, -kInf};
    for (std::uint64_t k = 0; k < chunks; ++k) {
        usable += usable_in[k];
        for (int d = 0; d < 3; ++d) {
            low[d] = std::min(low[d], double(boxes[k][d]));
            high[d] = std::max(high[d], double(boxes[k][3 + d]));
        }
    }
    if (usable < 2) return true;
    ProofCells cells;
    if (!proof_cells(low, high, reach, usable, cells)) return false;
    const std::uint64_t cell_count = cells.count();
    // From the record blocks: an import after another of its size takes the pages the last
    // proof committed instead of having the system fault in and clear tens of megabytes.
    RecordVector<std::uint32_t> cell_slots;
    {
        const OverwriteGrowth unwritten;
        cell_slots.resize(cell_count * kProofSlots);
    }
    std::uint32_t* const slots = cell_slots.data();
    parallel_chunks_yielding(cell_count * kProofSlots, kChunk,
                             [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                 std::fill(slots + a, slots + b, kNoId);
                             });
    // A vertex's place in the cells: its own cell (and its coordinates, and where in it the
    // vertex lies, per axis, in cell units), and whether it lies within reach of a side.
    struct Place {
        std::uint64_t cell;
        std::uint64_t axis[3];
        double part[3];
        bool near_side;
    };
    const auto place_of = [&](const Vertex& v) {
        Place at;
        const float p[3] = {v.x, v.y, v.z};
        at.near_side = false;
        for (int a = 0; a < 3; ++a) {
            // T is at least a half (the box holds P) and below the cell count, so the signed
            // conversions give what unsigned ones would, at a few instructions instead of a
            // branch and a dozen.
            const double t = (double(p[a]) - cells.low[a]) * cells.inverse + 0.5;
            const std::int64_t whole = std::min(static_cast<std::int64_t>(t),
                                                static_cast<std::int64_t>(cells.dims[a] - 1));
            at.axis[a] = static_cast<std::uint64_t>(whole);
            at.part[a] = t - double(whole);
            at.near_side |= (at.part[a] < cells.near) | (at.part[a] > 1.0 - cells.near);
        }
        at.cell = at.axis[0] + cells.dims[0] * (at.axis[1] + cells.dims[1] * at.axis[2]);
        return at;
    };
    // True when seen(o) holds for a neighbouring cell O of AT across a side that AT lies
    // within reach of. Most vertices lie within reach of no side of their cell: their
    // neighbours are not looked at, and the sides to look across are worked out only for the
    // others.
    const auto any_neighbour = [&](const Place& at, auto&& seen) {
        if (!at.near_side) return false;
        int from[3], to[3];
        for (int a = 0; a < 3; ++a) {
            from[a] = at.axis[a] > 0 && at.part[a] < cells.near ? -1 : 0;
            to[a] = at.axis[a] + 1 < cells.dims[a] && at.part[a] > 1.0 - cells.near ? 1 : 0;
        }
        if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2]) return false;
        for (int dz = from[2]; dz <= to[2]; ++dz) {
            for (int dy = from[1]; dy <= to[1]; ++dy) {
                for (int dx = from[0]; dx <= to[0]; ++dx) {
                    if (dx == 0 && dy == 0 && dz == 0) continue;
                    const std::uint64_t o =
                        (at.axis[0] + dx) +
                        cells.dims[0] * ((at.axis[1] + dy) + cells.dims[1] * (at.axis[2] + dz));
                    if (seen(o)) return true;
                }
            }
        }
        return false;
    };
    if (!chunks_run_alone()) {
        // On several threads each vertex is filed first and then tested against every other
        // vertex filed in its cells, earlier or later: of two vertices within reach of each
        // other, the one filed second finds the first (the claims and the reads are sequentially
        // consistent), so the answer is the one the filing in id order gives. The test is the
        // same either way round (the differences only change sign).
        std::atomic<bool> met{false};
        const auto slot = [&](std::uint64_t i) { return std::atomic_ref<std::uint32_t>(slots[i]); };
        // True when a vertex other than K filed in cell C is within reach of V.
        const auto meets_other = [&](std::uint64_t c, std::uint64_t k, const Vertex& v) {
            for (std::uint32_t j = 0; j < kProofSlots; ++j) {
                const std::uint32_t s = slot(c * kProofSlots + j).load();
                if (s == kNoId) return false;
                if (s != k && within_weld_reach(v, vs[s], limit_sq)) return true;
            }
            return false;
        };
        constexpr std::uint64_t kProofChunk = 8192;
        parallel_chunks_yielding(
            n, kProofChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                for (std::uint64_t k = a; k < b; ++k) {
                    if ((k & 1023) == 0 && met.load(std::memory_order_relaxed)) return;
                    const Vertex& v = vs[k];
                    if (!is_usable(v)) continue;
                    const Place at = place_of(v);
                    std::uint32_t j = 0;
                    for (; j < kProofSlots; ++j) {
                        std::uint32_t none = kNoId;
                        if (slot(at.cell * kProofSlots + j)
                                .compare_exchange_strong(none, static_cast<std::uint32_t>(k))) {
                            break;
                        }
                    }
                    if (j == kProofSlots || meets_other(at.cell, k, v) ||
                        any_neighbour(at, [&](std::uint64_t o) { return meets_other(o, k, v); })) {
                        met.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
            });
        return !met.load();
    }
    // True when a vertex filed in cell C is within reach of V.
    const auto meets = [&](std::uint64_t c, const Vertex& v) {
        const std::uint32_t* s = slots + c * kProofSlots;
        for (std::uint32_t j = 0; j < kProofSlots && s[j] != kNoId; ++j) {
            if (within_weld_reach(v, vs[s[j]], limit_sq)) return true;
        }
        return false;
    };
    for (std::uint64_t k = 0; k < n; ++k) {
        const Vertex& v = vs[k];
        if (!is_usable(v)) continue;
        const Place at = place_of(v);
        std::uint32_t* own = slots + at.cell * kProofSlots;
        std::uint32_t j = 0;
        for (; j < kProofSlots && own[j] != kNoId; ++j) {
            if (within_weld_reach(v, vs[own[j]], limit_sq)) return false;
        }
        if (j == kProofSlots) return false;  // crowded
        own[j] = static_cast<std::uint32_t>(k);
        if (any_neighbour(at, [&](std::uint64_t o) { return meets(o, v); })) return false;
    }
    return true;
}

}  // namespace

WeldSearchOverride::WeldSearchOverride(WeldSearch search)
    : previous_(g_weld_search.exchange(search)) {}

WeldSearchOverride::~WeldSearchOverride() {
    g_weld_search.store(previous_);
}

WeldPlan plan_weld(const Mesh& mesh, float tolerance, std::uint64_t half_edges) {
    WeldPlan plan;
    const std::uint64_t n = mesh.vertices().size();
    plan.target = id_list(n);
    const float limit_sq = tolerance * tolerance;
    if (std::isnan(limit_sq)) {
        parallel_chunks_yielding(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            for (std::uint64_t k = a; k < b; ++k) plan.target[k] = static_cast<std::uint32_t>(k);
        });
        return plan;
    }
    const Points vs(mesh.vertices().data(), n);
    plan.joins = weld_targets_of(vs, half_edges, limit_sq, plan.target.get());
    return plan;
}

void retire_joined_vertices(Mesh& mesh, const WeldPlan& plan) {
    if (plan.joins == 0) return;
    const std::uint32_t* target = plan.target.get();
    write_where(
        mesh.vertices(), [&](std::uint64_t k) { return target[k] != k; },
        [](std::uint64_t, Vertex& v) { v.alive = 0; });
}

bool weld_joins_nothing(const Mesh& mesh, float tolerance) {
    const float limit_sq = tolerance * tolerance;
    if (!std::isfinite(limit_sq)) return false;
    return no_vertex_within_reach_of_another(Points(mesh.vertices().data(), mesh.vertices().size()),
                                             limit_sq);
}

std::uint64_t Mesh::weld_vertices(float tolerance, std::vector<std::uint32_t>* collapsed) {
    if (collapsed != nullptr) collapsed->clear();
    const std::uint64_t n = vertices_.size();
    const WeldPlan plan = plan_weld(*this, tolerance, half_edges_.size());
    if (plan.joins == 0) return 0;
    const std::uint32_t* target = plan.target.get();
    const std::uint64_t count = plan.joins;
    retire_joined_vertices(*this, plan);

    // Faces beyond the array are touched too, but have no block to stamp. A touched face
    // whose ring now repeats a vertex is marked 2.
    const std::uint64_t fc = faces_.size();
    std::vector<std::uint8_t> touched(fc, 0);
    write_where(
        half_edges_,
        [&](std::uint64_t h) {
            const HalfEdge& he = half_edges_[h];
            return he.alive && he.vertex < n && target[he.vertex] != he.vertex;
        },
        [&](std::uint64_t, HalfEdge& he) {
            if (he.face < fc) {
                std::atomic_ref<std::uint8_t>(touched[he.face]).store(1, std::memory_order_relaxed);
            }
            he.vertex = target[he.vertex];
        });
    touch(kDirtyAll);
    write_where(
        faces_, [&](std::uint64_t f) { return touched[f] != 0; },
        [&](std::uint64_t f, Face& face) {
            if (!face.alive) return;
            thread_local std::vector<std::uint32_t> ring;
            face_vertices_into(static_cast<std::uint32_t>(f), ring);
            face.normal = ring_normal(ring.data(), ring.size());
            if (collapsed != nullptr && ring_repeats_a_vertex(ring)) touched[f] = 2;
        });
    if (collapsed != nullptr) {
        gather_ids_parallel(fc, *collapsed, [&](std::uint32_t f) { return touched[f] == 2; });
    }
    return count;
}

}  // namespace zelkor
