// StampedArray: the storage of one element array of a Mesh, in blocks of 64 records that
// each carry a change stamp. Every write first preserves the block for attached snapshots,
// then logs it for attached change logs (BlockLog), then stamps it; with nothing attached a
// write costs two pointer tests and four stores. Assignment writes only blocks that differ.
// Beside the block stamps the array keeps the newest stamp of each run of 16 blocks (1,024
// records) and of each group of 64 runs (65,536 records), so the runs written since a stamp
// are found by reading the groups and runs that carry it, not every block's stamp.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "core/foundation/reserve_large.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

inline constexpr std::uint64_t kBlockSize = 64;
// Blocks per stamp run and runs per stamp group (as shifts).
inline constexpr std::uint32_t kRunBits = 4;
inline constexpr std::uint32_t kGroupBits = 6;

namespace detail {
// The process-wide block-stamp counter: read by every write, raised only by readers that
// open a new epoch.
inline std::atomic<std::uint32_t> g_block_stamp{1};
}  // namespace detail

// The current block stamp (a plain read, as writers do).
inline std::uint32_t current_block_stamp() {
    return detail::g_block_stamp.load(std::memory_order_relaxed);
}

// Opens a new epoch E (old value + 1): every write after this stores a stamp of at least E.
inline std::uint32_t open_block_epoch() {
    return detail::g_block_stamp.fetch_add(1, std::memory_order_acq_rel) + 1;
}

// ceil(n / 64).
inline constexpr std::uint64_t block_count_for(std::uint64_t n) {
    return (n + kBlockSize - 1) / kBlockSize;
}

template <class T>
class StampedArray;

// Room for `extra` more elements, grown geometrically so that appends stay amortised
// linear; after it, appending that many cannot fail.
template <class V>
void reserve_more(V& list, std::uint64_t extra) {
    const std::uint64_t need = list.size() + extra;
    if (need <= list.capacity()) return;
    reserve_large(list, std::max<std::uint64_t>(need, 2 * list.capacity()));
}

// The before log of one element array, owned by an edit journal and linked into the
// array's chain while attached. Block i of the list owns saved[offsets[i], offsets[i + 1]).
template <class T>
struct BlockLog {
    std::uint64_t count = 0;  // element count when the log was attached
    std::vector<std::uint32_t> block_ids;
    std::vector<std::uint32_t> offsets{0};
    std::vector<T> saved;
    std::vector<std::uint8_t> logged;  // one byte per block of count
    BlockLog* next = nullptr;
    // Clear for a watcher that wants only the ids of the blocks written (saved and offsets
    // stay empty).
    bool keep_records = true;

    // Empty lists again: no blocks, offsets {0}, no saved records, no bitmap.
    void reset() {
        block_ids.clear();
        offsets.assign(1, 0);
        saved.clear();
        logged.clear();
    }
};

// Chunk states of an ArraySnapshot.
enum : std::uint8_t {
    kChunkUntouched = 0,
    kChunkReading = 1,
    kChunkCopied = 2,
    kChunkSaving = 3,
    kChunkPreserved = 4,
    kChunkSealed = 5,
};

// A lazy copy of one array as it was at attach, completed by a background reader while
// the writer preserves (or, in sealing mode, seals) the chunks it is about to change.
template <class T>
struct ArraySnapshot {
    const T* source = nullptr;
    std::uint64_t count = 0;
    std::uint64_t reserve = 0;
    std::uint64_t chunk_count = 0;
    std::unique_ptr<std::atomic<std::uint8_t>[]> chunk_states;
    std::unique_ptr<std::unique_ptr<T[]>[]> preserved;
    std::atomic<std::uint64_t> preserved_count{0};
    RecordVector<T> copy;
    std::uint8_t sealing = 0;
    std::atomic<std::uint8_t> sealed{0};
    StampedArray<T>* owner = nullptr;
    ArraySnapshot* next = nullptr;

    // Marks the copy stale: every untouched chunk becomes sealed; waits only for chunks a
    // reader is copying right now.
    void seal() {
        if (sealed.load(std::memory_order_acquire)) return;
        sealed.store(1, std::memory_order_release);
        for (std::uint64_t k = 0; k < chunk_count; ++k) {
            std::uint8_t expected = kChunkUntouched;
            if (chunk_states[k].compare_exchange_strong(expected, kChunkSealed,
                                                        std::memory_order_acq_rel)) {
                continue;
            }
            while (expected == kChunkReading) {
                std::this_thread::yield();
                expected = chunk_states[k].load(std::memory_order_acquire);
            }
        }
    }
    bool is_sealed() const { return sealed.load(std::memory_order_acquire) != 0; }

    // Reader side (implemented with the mesh snapshots).
    void attach(StampedArray<T>& live, bool sealing_mode);
    void complete();
};

template <class T>
class StampedArray {
  public:
    StampedArray() = default;
    // Copies records, stamps and the array stamp; logs and snapshots belong to one object.
    StampedArray(const StampedArray& o)
        : records_(o.records_),
          stamps_(o.stamps_),
          run_stamps_(o.run_stamps_),
          group_stamps_(o.group_stamps_),
          runs_stale_(o.runs_stale_),
          array_stamp_(o.array_stamp_) {}
    StampedArray& operator=(const StampedArray&) = delete;  // use assign()
    StampedArray(StampedArray&&) = delete;                  // moves are the Mesh's
    StampedArray& operator=(StampedArray&&) = delete;

    // Settles every attached snapshot (all chunks preserved, or sealed) and unlinks it.
    ~StampedArray() {
        ArraySnapshot<T>* s = snapshots_;
        while (s != nullptr) {
            ArraySnapshot<T>* next = s->next;
            if (s->sealing) {
                s->seal();
            } else {
                for (std::uint64_t k = 0; k < s->chunk_count; ++k) preserve_chunk(*s, k);
            }
            s->owner = nullptr;
            s->next = nullptr;
            s = next;
        }
        snapshots_ = nullptr;
    }

    // ---- read access (no hooks) ----
    std::uint64_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    std::uint64_t capacity() const { return records_.capacity(); }
    const T& operator[](std::uint64_t i) const { return records_[i]; }
    const T* data() const { return records_.data(); }
    const T& back() const { return records_.back(); }
    typename RecordVector<T>::const_iterator begin() const { return records_.begin(); }
    typename RecordVector<T>::const_iterator end() const { return records_.end(); }
    const RecordVector<T>& records() const { return records_; }
    const std::vector<std::uint32_t>& block_stamps() const { return stamps_; }
    // Visits, ascending, every block whose stamp is at or above `threshold`: visit(block).
    // Only the runs the run and group stamps name are read.
    template <class Visit>
    void for_each_block_stamped_since(std::uint32_t threshold, Visit&& visit) const {
        for_each_run_stamped_since(threshold, [&](std::uint64_t run) {
            const std::uint64_t end = std::min<std::uint64_t>((run + 1) << kRunBits, stamps_.size());
            for (std::uint64_t b = run << kRunBits; b < end; ++b)
                if (stamps_[b] >= threshold) visit(b);
        });
    }
    // Visits, ascending, every run of 16 blocks with a block stamp at or above `threshold`:
    // visit(run). Reads the groups and the runs of the groups that carry such a stamp (every
    // block stamp after writes through raw_stamps() until refresh_stamp_runs()).
    template <class Visit>
    void for_each_run_stamped_since(std::uint32_t threshold, Visit&& visit) const {
        const std::uint64_t runs = runs_for(stamps_.size());
        if (runs_stale_) {
            for (std::uint64_t r = 0; r < runs; ++r) {
                const std::uint64_t end =
                    std::min<std::uint64_t>((r + 1) << kRunBits, stamps_.size());
                for (std::uint64_t k = r << kRunBits; k < end; ++k) {
                    if (stamps_[k] >= threshold) {
                        visit(r);
                        break;
                    }
                }
            }
            return;
        }
        for (std::uint64_t g = 0; g < group_stamps_.size(); ++g) {
            if (group_stamps_[g] < threshold) continue;
            const std::uint64_t end = std::min<std::uint64_t>((g + 1) << kGroupBits, runs);
            for (std::uint64_t r = g << kGroupBits; r < end; ++r) {
                if (run_stamps_[r] >= threshold) visit(r);
            }
        }
    }
    std::uint32_t array_stamp() const { return array_stamp_; }
    bool has_logs() const { return logs_ != nullptr; }
    bool has_snapshots() const { return snapshots_ != nullptr; }

    // ---- element write access: preserve, log, stamp, then hand out the record ----
    // The caller guarantees i < size().
    T& write(std::uint64_t i) {
        const std::uint64_t k = i / kBlockSize;
        if (snapshots_ != nullptr) preserve_block(k);
        if (logs_ != nullptr) log_before_write(k);
        const std::uint32_t s = current_block_stamp();
        array_stamp_ = s;
        stamps_[k] = s;
        // The current stamp is the newest there is: it is the runs' and groups' newest too.
        run_stamps_[k >> kRunBits] = s;
        group_stamps_[k >> (kRunBits + kGroupBits)] = s;
        return records_[i];
    }
    T& back_for_write() { return write(records_.size() - 1); }

    // Every block preserved, logged and stamped; the records for direct writing.
    std::span<T> write_all() {
        prepare_tail_write(0);
        restamp_all();
        return std::span<T>(records_.data(), records_.size());
    }

    // ---- hooks ----
    void preserve_block(std::uint64_t k) {
        for (ArraySnapshot<T>* s = snapshots_; s != nullptr; s = s->next) {
            if (s->sealing) {
                s->seal();
                continue;
            }
            if (k < s->chunk_count) preserve_chunk(*s, k);
        }
    }

    void preserve_blocks_from(std::uint64_t k) {
        for (ArraySnapshot<T>* s = snapshots_; s != nullptr; s = s->next) {
            if (s->sealing) {
                s->seal();
                continue;
            }
            for (std::uint64_t c = k; c < s->chunk_count; ++c) preserve_chunk(*s, c);
        }
    }

    // Saves block k into every log that has not saved it yet. The three lists get their room
    // first and the block is marked last, so a failed allocation leaves each log as it was
    // (the block unmarked, no id without its records) and the write has not happened yet.
    void log_before_write(std::uint64_t k) {
        const std::uint64_t first = k * kBlockSize;
        for (BlockLog<T>* log = logs_; log != nullptr; log = log->next) {
            if (first >= log->count || log->logged[k]) continue;
            const std::uint64_t end =
                std::min({first + kBlockSize, log->count, std::uint64_t(records_.size())});
            const std::uint64_t n = end > first ? end - first : 0;
            reserve_more(log->block_ids, 1);
            if (log->keep_records) {
                reserve_more(log->offsets, 1);
                reserve_more(log->saved, n);
            }
            log->block_ids.push_back(static_cast<std::uint32_t>(k));
            if (log->keep_records) {
                log->saved.insert(log->saved.end(), records_.begin() + first,
                                  records_.begin() + first + n);
                log->offsets.push_back(static_cast<std::uint32_t>(log->saved.size()));
            }
            log->logged[k] = 1;
        }
    }

    // Before every element from i to the end may change or go away. Stamps nothing.
    void prepare_tail_write(std::uint64_t i) {
        if (snapshots_ != nullptr) preserve_blocks_from(i / kBlockSize);
        if (logs_ != nullptr && i < records_.size()) {
            const std::uint64_t last = (records_.size() - 1) / kBlockSize;
            for (std::uint64_t k = i / kBlockSize; k <= last; ++k) log_before_write(k);
        }
    }

    // Before appending n records: the storage may move, so snapshots get every chunk.
    void prepare_append(std::uint64_t n) {
        if (snapshots_ != nullptr && records_.size() + n > records_.capacity()) {
            preserve_blocks_from(0);
        }
    }

    // Room for n records and their stamps: growing to n afterwards cannot fail.
    void reserve(std::uint64_t n) {
        if (snapshots_ != nullptr && records_.capacity() < n) preserve_blocks_from(0);
        if (stamps_.capacity() < block_count_for(n)) stamps_.reserve(block_count_for(n));
        reserve_runs(block_count_for(n));
        reserve_large(records_, n);
    }

    // ---- appending and resizing ----
    // Everything that can fail comes first (snapshots, the log of the block that the new
    // record joins, room for its stamp), so a failed allocation leaves the array as it was.
    void push_back(const T& rec) {
        const std::uint64_t n = records_.size() + 1;
        const std::uint64_t k = (n - 1) / kBlockSize;
        // A record that joins a block the stamps already cover, in room the records already
        // have: every reservation and resize below would do nothing, so only the log, the
        // append and the stamp are left (builds append element by element).
        if (n <= records_.capacity() && block_count_for(n) == stamps_.size() &&
            run_stamps_.size() == runs_for(stamps_.size()) &&
            group_stamps_.size() == groups_for(stamps_.size())) {
            if (logs_ != nullptr) log_before_write(k);
            records_.push_back(rec);
            const std::uint32_t s = current_block_stamp();
            array_stamp_ = s;
            stamp_block(k, s);
            return;
        }
        prepare_append(1);
        reserve_more(stamps_, block_count_for(n) - stamps_.size());
        reserve_runs(block_count_for(n));
        if (logs_ != nullptr) log_before_write(k);
        // Grown through reserve_more: a plain push_back on a full array of millions of
        // records would move them into storage committed a 4 KiB page at a time.
        reserve_more(records_, 1);
        records_.push_back(rec);
        stamps_.resize(block_count_for(n), 0);
        fit_runs(0);
        const std::uint32_t s = current_block_stamp();
        array_stamp_ = s;
        stamp_block(k, s);
    }

    void resize(std::uint64_t n) {
        const std::uint64_t old = records_.size();
        if (n < old) {
            if (snapshots_ != nullptr) preserve_blocks_from(n / kBlockSize);
            if (logs_ != nullptr) {
                for (std::uint64_t k = n / kBlockSize; k <= (old - 1) / kBlockSize; ++k) {
                    log_before_write(k);
                }
            }
        } else if (n > old && n > records_.capacity() && snapshots_ != nullptr) {
            preserve_blocks_from(0);
        }
        // The stamp list's room first: records and stamps change together or not at all.
        // Grown geometrically: arrays that grow one record at a time through resize (corner
        // UVs set face by face) would otherwise copy the whole stamp list every 64 records.
        if (block_count_for(n) > stamps_.size()) {
            reserve_more(stamps_, block_count_for(n) - stamps_.size());
        }
        reserve_runs(block_count_for(n));
        if (n > records_.capacity()) reserve_more(records_, n - old);
        records_.resize(n);
        const std::uint64_t old_blocks = stamps_.size();
        stamps_.resize(block_count_for(n), 0);
        fit_runs(old_blocks);
        if (n != old) {
            const std::uint32_t s = current_block_stamp();
            array_stamp_ = s;
            const std::uint64_t lo = std::min(n, old) / kBlockSize;
            const std::uint64_t hi = (std::max(n, old) - 1) / kBlockSize;
            for (std::uint64_t k = lo; k <= hi && k < stamps_.size(); ++k) stamp_block(k, s);
        }
    }

    // After a bulk append from old_count: stamp list grown, the new blocks logged and
    // stamped together with the array.
    void stamp_tail(std::uint64_t old_count) {
        const std::uint64_t n = records_.size();
        reserve_runs(block_count_for(n));
        const std::uint64_t old_blocks = stamps_.size();
        stamps_.resize(block_count_for(n), 0);
        fit_runs(old_blocks);
        if (n <= old_count) return;
        const std::uint64_t first = old_count / kBlockSize;
        const std::uint64_t last = (n - 1) / kBlockSize;
        if (logs_ != nullptr) {
            for (std::uint64_t k = first; k <= last; ++k) log_before_write(k);
        }
        const std::uint32_t s = current_block_stamp();
        array_stamp_ = s;
        stamp_blocks(first, last, s);
    }

    // ---- whole-array assignment: only blocks that differ are written ----
    void assign(const StampedArray& b) {
        if (&b == this) return;
        const std::uint64_t n = records_.size();
        const std::uint64_t m = b.records_.size();
        if (m < n) {
            prepare_tail_write(m);
            records_.resize(m);
        } else if (m > n) {
            if (snapshots_ != nullptr && records_.capacity() < m) preserve_blocks_from(0);
            records_.insert(records_.end(), b.records_.begin() + n, b.records_.end());
        }
        reserve_runs(block_count_for(m));
        const std::uint64_t old_blocks = stamps_.size();
        stamps_.resize(block_count_for(m), 0);
        fit_runs(old_blocks);
        const std::uint32_t s = current_block_stamp();
        const std::uint64_t common = std::min(m, n);
        for (std::uint64_t k = 0; k < stamps_.size(); ++k) {
            const std::uint64_t first = k * kBlockSize;
            const std::uint64_t len = std::min<std::uint64_t>(kBlockSize, m - first);
            if (first + len <= n && std::memcmp(records_.data() + first, b.records_.data() + first,
                                                len * sizeof(T)) == 0) {
                continue;
            }
            if (snapshots_ != nullptr) preserve_block(k);
            if (logs_ != nullptr) log_before_write(k);
            const std::uint64_t copy_end = std::min(first + len, common);
            if (copy_end > first) {
                std::memcpy(static_cast<void*>(records_.data() + first), b.records_.data() + first,
                            (copy_end - first) * sizeof(T));
            }
            stamp_block(k, s);
            array_stamp_ = s;
        }
        if (m < n) {
            if (!stamps_.empty()) stamp_block(stamps_.size() - 1, s);
            array_stamp_ = s;
        } else if (m > n) {
            array_stamp_ = s;
        }
    }

    // ---- storage handling for the Mesh's clear, moves and the journal ----
    // Drops every record (after settling snapshots and logs); the array takes the current
    // stamp and an empty stamp list.
    void clear_records() {
        prepare_tail_write(0);
        records_.clear();
        stamps_.clear();
        clear_runs();
        array_stamp_ = current_block_stamp();
    }

    // Takes over src's records (src keeps none and an empty stamp list); both sides settle
    // their snapshots and logs first. Every block then carries the current stamp. A self
    // move only restamps.
    void take_storage(StampedArray& src) {
        if (&src != this) {
            prepare_tail_write(0);
            src.prepare_tail_write(0);
            records_ = std::move(src.records_);
            src.records_ = RecordVector<T>();
            src.stamps_.clear();
            src.clear_runs();
            // The source lost its records: stamp-keyed caches must see it as changed.
            src.array_stamp_ = current_block_stamp();
        }
        restamp_all();
    }

    // Replaces the records wholesale (snapshot completion); every block gets the current
    // stamp. The caller settles attached snapshots and logs first.
    void adopt_records(RecordVector<T>&& recs) {
        records_ = std::move(recs);
        restamp_all();
    }

    // Every block and the array get the current stamp.
    void restamp_all() {
        const std::uint32_t s = current_block_stamp();
        array_stamp_ = s;
        const std::uint64_t blocks = block_count_for(records_.size());
        stamps_.assign(blocks, s);
        run_stamps_.assign(runs_for(blocks), s);
        group_stamps_.assign(groups_for(blocks), s);
        runs_stale_ = false;
    }

    // stamp_block for every block from FIRST to LAST (below the stamp list's size): the
    // block stamps filled, then each run and group they fall in raised once, instead of a
    // run's and a group's stamp read and written again at every block (a bulk growth of
    // millions of records stamps a hundred thousand blocks while every other thread waits).
    void stamp_blocks(std::uint64_t first, std::uint64_t last, std::uint32_t s) {
        std::fill(stamps_.begin() + static_cast<std::ptrdiff_t>(first),
                  stamps_.begin() + static_cast<std::ptrdiff_t>(last + 1), s);
        for (std::uint64_t r = first >> kRunBits; r <= last >> kRunBits; ++r) {
            run_stamps_[r] = std::max(run_stamps_[r], s);
        }
        const std::uint32_t group_bits = kRunBits + kGroupBits;
        for (std::uint64_t g = first >> group_bits; g <= last >> group_bits; ++g) {
            group_stamps_[g] = std::max(group_stamps_[g], s);
        }
    }

    // Stamps block k (below the stamp list's size) with s, keeping its run's and group's
    // newest stamps; the array stamp is the caller's.
    void stamp_block(std::uint64_t k, std::uint32_t s) {
        stamps_[k] = s;
        std::uint32_t& run = run_stamps_[k >> kRunBits];
        run = std::max(run, s);
        std::uint32_t& group = group_stamps_[k >> (kRunBits + kGroupBits)];
        group = std::max(group, s);
    }

    // After writes through raw_stamps(): the run and group stamps taken from the block stamps
    // again (one pass); nothing to do otherwise.
    void refresh_stamp_runs() {
        if (!runs_stale_) return;
        const std::uint64_t blocks = stamps_.size();
        run_stamps_.assign(runs_for(blocks), 0);
        group_stamps_.assign(groups_for(blocks), 0);
        for (std::uint64_t k = 0; k < blocks; ++k) {
            std::uint32_t& run = run_stamps_[k >> kRunBits];
            run = std::max(run, stamps_[k]);
        }
        for (std::uint64_t r = 0; r < run_stamps_.size(); ++r) {
            std::uint32_t& group = group_stamps_[r >> kGroupBits];
            group = std::max(group, run_stamps_[r]);
        }
        runs_stale_ = false;
    }

    // Raw members, for the journal's block restore and the snapshots; writes through them
    // bypass the hooks, so their users preserve, log and stamp themselves (stamp_block keeps
    // the run stamps; after raw_stamps() they are read from the block stamps until
    // refresh_stamp_runs()).
    RecordVector<T>& raw_records() { return records_; }
    T* raw_data() { return records_.data(); }
    std::vector<std::uint32_t>& raw_stamps() {
        runs_stale_ = true;
        return stamps_;
    }
    void set_array_stamp(std::uint32_t s) { array_stamp_ = s; }
    BlockLog<T>*& log_chain() { return logs_; }
    ArraySnapshot<T>*& snapshot_chain() { return snapshots_; }

  private:
    static constexpr std::uint64_t runs_for(std::uint64_t blocks) {
        return (blocks + (std::uint64_t(1) << kRunBits) - 1) >> kRunBits;
    }
    static constexpr std::uint64_t groups_for(std::uint64_t blocks) {
        return (runs_for(blocks) + (std::uint64_t(1) << kGroupBits) - 1) >> kGroupBits;
    }
    // Room for the run and group stamps of `blocks` blocks: fit_runs then cannot fail.
    void reserve_runs(std::uint64_t blocks) {
        if (runs_for(blocks) > run_stamps_.size()) {
            reserve_more(run_stamps_, runs_for(blocks) - run_stamps_.size());
        }
        if (groups_for(blocks) > group_stamps_.size()) {
            reserve_more(group_stamps_, groups_for(blocks) - group_stamps_.size());
        }
    }
    // The run and group lists sized for the stamp list (`old_blocks` long before): new entries
    // 0, as new block stamps are; a last run and group that lost blocks take the newest stamp
    // of those left.
    void fit_runs(std::uint64_t old_blocks) {
        run_stamps_.resize(runs_for(stamps_.size()), 0);
        group_stamps_.resize(groups_for(stamps_.size()), 0);
        if (stamps_.size() >= old_blocks || stamps_.empty()) return;
        const std::uint64_t r = run_stamps_.size() - 1;
        std::uint32_t newest = 0;
        for (std::uint64_t k = r << kRunBits; k < stamps_.size(); ++k) {
            newest = std::max(newest, stamps_[k]);
        }
        run_stamps_[r] = newest;
        const std::uint64_t g = group_stamps_.size() - 1;
        newest = 0;
        for (std::uint64_t q = g << kGroupBits; q < run_stamps_.size(); ++q) {
            newest = std::max(newest, run_stamps_[q]);
        }
        group_stamps_[g] = newest;
    }
    void clear_runs() {
        run_stamps_.clear();
        group_stamps_.clear();
        runs_stale_ = false;
    }

    // Step 3 of preserving one block for one non-sealing snapshot.
    void preserve_chunk(ArraySnapshot<T>& s, std::uint64_t k) {
        std::atomic<std::uint8_t>& state = s.chunk_states[k];
        std::uint8_t cur = state.load(std::memory_order_acquire);
        std::unique_ptr<T[]> buf;
        for (;;) {
            if (cur == kChunkCopied || cur == kChunkPreserved || cur == kChunkSealed) return;
            if (cur == kChunkUntouched) {
                // The buffer comes before the chunk is claimed: a failed allocation must not
                // leave it "saving", which the reader and every later write would wait on.
                const std::uint64_t first = k * kBlockSize;
                const std::uint64_t n = std::min(first + kBlockSize, s.count) - first;
                if (!buf) buf.reset(new T[n]);
                if (state.compare_exchange_weak(cur, kChunkSaving, std::memory_order_acq_rel)) {
                    std::memcpy(static_cast<void*>(buf.get()), records_.data() + first,
                                n * sizeof(T));
                    s.preserved[k] = std::move(buf);
                    s.preserved_count.fetch_add(1, std::memory_order_relaxed);
                    state.store(kChunkPreserved, std::memory_order_release);
                    return;
                }
                continue;
            }
            // A reader copies the chunk in place (or another writer saves it): wait.
            std::this_thread::yield();
            cur = state.load(std::memory_order_acquire);
        }
    }

    RecordVector<T> records_;
    std::vector<std::uint32_t> stamps_;
    std::vector<std::uint32_t> run_stamps_;
    std::vector<std::uint32_t> group_stamps_;
    bool runs_stale_ = false;
    std::uint32_t array_stamp_ = 0;
    BlockLog<T>* logs_ = nullptr;
    ArraySnapshot<T>* snapshots_ = nullptr;
};

}  // namespace zelkor
