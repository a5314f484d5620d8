// Stamped element arrays: the order of the write hooks (preserve for snapshots, log for
// change logs, stamp), appends and resizes, block-wise assignment, and the settling of
// attached snapshots when the array dies.
#include "core/mesh/stamped_array.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/mesh/records.h"

namespace zelkor {
namespace {

using Arr = StampedArray<Edge>;

// The half-edge id serves as a tag, so a test can tell which record a saved copy came from.
Edge edge_with(std::uint32_t h) {
    Edge e;
    e.half_edge = h;
    return e;
}

// Tags restart at 0 with each call. After a single fill of an empty array a record's tag equals
// its index, which the checks on preserved chunks rely on.
void fill(Arr& a, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) a.push_back(edge_with(i));
}

// Links a log the way a journal does: count = current size, one byte per block.
void attach_log(Arr& a, BlockLog<Edge>& log) {
    // The count is frozen here and bounds what the log can save: records appended later have no
    // earlier contents to go back to.
    log.count = a.size();
    log.logged.assign(block_count_for(log.count), 0);
    log.next = a.log_chain();
    a.log_chain() = &log;
}

// Links a snapshot the way the mesh snapshots do (reader side not involved).
void attach_snapshot(Arr& a, ArraySnapshot<Edge>& s, bool sealing) {
    s.sealing = sealing ? 1 : 0;
    // The snapshot points into the live storage and copies nothing yet. Chunks must therefore be
    // saved before that storage is moved or freed.
    s.source = a.data();
    s.count = a.size();
    s.chunk_count = block_count_for(s.count);
    s.chunk_states = std::make_unique<std::atomic<std::uint8_t>[]>(s.chunk_count);
    for (std::uint64_t k = 0; k < s.chunk_count; ++k) s.chunk_states[k] = kChunkUntouched;
    // This makes one empty pointer per chunk. A chunk's copy is allocated when a write has to
    // preserve it, so an unwritten chunk costs no more than its pointer.
    s.preserved = std::make_unique<std::unique_ptr<Edge[]>[]>(s.chunk_count);
    s.owner = &a;
    // Linking comes last, since a write reaches the snapshot through the chain and then needs its
    // states and chunk list to be ready.
    s.next = a.snapshot_chain();
    a.snapshot_chain() = &s;
}

// Call this before the snapshot dies if the array lives longer, because the array's destructor
// still visits the snapshots in its chain.
void detach_snapshot(Arr& a, ArraySnapshot<Edge>& s) {
    // The walk holds the address of the link and not the snapshot itself, so the head and later
    // entries are unlinked alike. If the snapshot is not in the chain it ends on null and no link
    // changes.
    ArraySnapshot<Edge>** link = &a.snapshot_chain();
    while (*link != nullptr && *link != &s) link = &(*link)->next;
    if (*link == &s) *link = s.next;
    s.owner = nullptr;
    s.next = nullptr;
}

TEST(StampedArrayTest, WriteWithNothingAttachedStampsBlockAndArray) {
    Arr a;
    // Blocks hold 64 records, so 130 records make three blocks: 0 to 63, 64 to 127, and 128 to
    // 129. Record 70 lies in block 1.
    fill(a, 130);
    // The epoch is opened after the fill, so stamps left by the fill are lower and a block stamped
    // by the write stands out.
    const std::uint32_t epoch = open_block_epoch();
    a.write(70).soft = 1;
    EXPECT_EQ(a.block_stamps()[1], epoch);
    EXPECT_EQ(a.array_stamp(), epoch);
    EXPECT_EQ(a.block_stamps()[1], current_block_stamp());
    EXPECT_LT(a.block_stamps()[0], epoch);
    EXPECT_LT(a.block_stamps()[2], epoch);
    EXPECT_EQ(a[70].soft, 1);
}

TEST(StampedArrayTest, LogSavesEachBlockOnceWithContentsBeforeFirstWrite) {
    Arr a;
    fill(a, 100);
    BlockLog<Edge> log;
    attach_log(a, log);
    a.write(3).soft = 1;
    a.write(5).soft = 1;  // same block: nothing more saved
    a.write(70).seam = 1;
    ASSERT_EQ(log.block_ids, (std::vector<std::uint32_t>{0, 1}));
    // Block 1 is partial: only elements 64..99 are saved.
    EXPECT_EQ(log.offsets, (std::vector<std::uint32_t>{0, 64, 100}));
    EXPECT_EQ(log.saved[3].soft, 0);
    // Saved records are packed one block after another. Block 1 starts at offset 64, so its
    // seventh record, number 70, is at 64 + 6.
    EXPECT_EQ(log.saved[64 + 6].seam, 0);
    // A block appended after the log was attached is never logged.
    for (int i = 0; i < 100; ++i) a.push_back(edge_with(7));
    // The array now has 200 records and 190 falls in block 2, while the log was attached at 100
    // records and covers blocks 0 and 1.
    a.write(190).soft = 1;
    EXPECT_EQ(log.block_ids.size(), 2u);
    log.reset();
    EXPECT_TRUE(log.block_ids.empty());
    // The offsets list is one longer than the block list, as it also holds the end of the last
    // block. An empty log thus keeps a single 0.
    EXPECT_EQ(log.offsets, std::vector<std::uint32_t>{0});
}

TEST(StampedArrayTest, LogOfPartialBlockStopsAtTheLeastOfCounts) {
    Arr a;
    fill(a, 70);
    BlockLog<Edge> log;
    attach_log(a, log);          // count 70
    a.push_back(edge_with(99));  // element 70, block 1: logs 64..69 only
    ASSERT_EQ(log.block_ids, std::vector<std::uint32_t>{1});
    // Record 70 did not exist when the log was attached, so the six records 64 to 69 are the whole
    // of what is saved.
    EXPECT_EQ(log.offsets.back(), 6u);
}

TEST(StampedArrayTest, PreservingSnapshotCopiesOldBlockOnceOnly) {
    Arr a;
    a.reserve(400);  // later appends must not move the storage
    fill(a, 100);
    ArraySnapshot<Edge> s;
    attach_snapshot(a, s, false);
    a.write(65).soft = 1;
    EXPECT_EQ(s.chunk_states[1].load(), kChunkPreserved);
    EXPECT_EQ(s.chunk_states[0].load(), kChunkUntouched);
    ASSERT_TRUE(s.preserved[1] != nullptr);
    // Chunk 1 begins at record 64, so its entry 1 is record 65, held as it was before the write.
    EXPECT_EQ(s.preserved[1][1].soft, 0);
    EXPECT_EQ(s.preserved[1][1].half_edge, 65u);
    a.write(66).soft = 1;
    EXPECT_EQ(s.preserved_count.load(), 1u);
    // A block beyond the snapshot's chunks touches no chunk.
    fill(a, 100);
    // Record 180 is in block 2, but the snapshot was attached at 100 records and has chunks 0 and
    // 1.
    a.write(180).soft = 1;
    EXPECT_EQ(s.preserved_count.load(), 1u);
    detach_snapshot(a, s);
}

TEST(StampedArrayTest, ChunkAlreadyCopiedByReaderIsNotPreserved) {
    Arr a;
    fill(a, 64);
    ArraySnapshot<Edge> s;
    attach_snapshot(a, s, false);
    // Setting the state by hand plays the part of a reader that has finished this chunk. The
    // writer must then leave the state alone and save no second copy.
    s.chunk_states[0] = kChunkCopied;
    a.write(1).soft = 1;
    EXPECT_EQ(s.preserved_count.load(), 0u);
    EXPECT_EQ(s.chunk_states[0].load(), kChunkCopied);
    detach_snapshot(a, s);
}

TEST(StampedArrayTest, SealingSnapshotIsSealedByAnyWrite) {
    Arr a;
    fill(a, 200);
    ArraySnapshot<Edge> s;
    attach_snapshot(a, s, true);
    fill(a, 1);  // a push_back to a block beyond the snapshot: only a log/stamp
    // push_back only preserves when it must reallocate; a write through the write access
    // always seals, whatever the block.
    a.write(199).soft = 1;
    EXPECT_TRUE(s.is_sealed());
    // Record 199 lies in block 3, yet all four chunks must be sealed: one changed record makes the
    // whole copy stale.
    for (std::uint64_t k = 0; k < s.chunk_count; ++k) {
        EXPECT_EQ(s.chunk_states[k].load(), kChunkSealed) << k;
    }
    EXPECT_EQ(s.preserved_count.load(), 0u);
    detach_snapshot(a, s);
}

TEST(StampedArrayTest, GrowthThatReallocatesPreservesEverySnapshotChunk) {
    Arr a;
    fill(a, 130);
    a.raw_records().shrink_to_fit();
    ArraySnapshot<Edge> s;
    attach_snapshot(a, s, false);
    // The standard lets shrink_to_fit do nothing, so this confirms the array is full. With spare
    // capacity the next append would not move the storage and the test would prove nothing.
    ASSERT_EQ(a.capacity(), a.size());
    a.push_back(edge_with(1));
    EXPECT_EQ(s.preserved_count.load(), 3u);
    // Chunk 2 starts at 128 and holds two records, so its entry 1 is record 129, the last one
    // before the append.
    EXPECT_EQ(s.preserved[2][1].half_edge, 129u);
    detach_snapshot(a, s);
}

TEST(StampedArrayTest, DestructorSettlesPreservingSnapshots) {
    // The snapshot is declared outside the inner scope so that it outlives the array and can be
    // inspected after the destructor has run.
    ArraySnapshot<Edge> s;
    {
        Arr a;
        fill(a, 150);
        attach_snapshot(a, s, false);
        s.chunk_states[0] = kChunkCopied;  // the reader got this one already
    }
    EXPECT_EQ(s.owner, nullptr);
    EXPECT_EQ(s.chunk_states[0].load(), kChunkCopied);
    EXPECT_EQ(s.chunk_states[1].load(), kChunkPreserved);
    EXPECT_EQ(s.chunk_states[2].load(), kChunkPreserved);
    // Entry 21 of chunk 2 is record 2 * 64 + 21 = 149, the last one, so the partial chunk was
    // saved to its end.
    EXPECT_EQ(s.preserved[2][21].half_edge, 149u);
}

TEST(StampedArrayTest, AssignEqualArraysChangesNoStamp) {
    Arr a;
    fill(a, 200);
    Arr b(a);
    BlockLog<Edge> log;
    attach_log(a, log);
    const auto stamps = a.block_stamps();
    const auto arr_stamp = a.array_stamp();
    // A new epoch is opened before the assignment. Without it, a block stamped again could receive
    // the stamp it already had and go unnoticed.
    open_block_epoch();
    a.assign(b);
    EXPECT_EQ(a.block_stamps(), stamps);
    EXPECT_EQ(a.array_stamp(), arr_stamp);
    EXPECT_TRUE(log.block_ids.empty());
}

TEST(StampedArrayTest, AssignWritesOnlyDifferingBlocks) {
    Arr a;
    fill(a, 200);
    Arr b(a);
    // Record 130 is in block 2 (130 / 64 = 2), so that is the one block where the two arrays
    // differ.
    b.write(130).soft = 1;
    BlockLog<Edge> log;
    attach_log(a, log);
    const auto before = a.block_stamps();
    const std::uint32_t epoch = open_block_epoch();
    a.assign(b);
    EXPECT_EQ(a[130].soft, 1);
    EXPECT_EQ(a.block_stamps()[0], before[0]);
    EXPECT_EQ(a.block_stamps()[1], before[1]);
    EXPECT_EQ(a.block_stamps()[2], epoch);
    EXPECT_EQ(a.block_stamps()[3], before[3]);
    EXPECT_EQ(log.block_ids, std::vector<std::uint32_t>{2});
}

TEST(StampedArrayTest, AssignShorterLogsAndPreservesTailAndStampsLastBlock) {
    Arr a;
    fill(a, 200);
    Arr b;
    fill(b, 100);
    BlockLog<Edge> log;
    attach_log(a, log);
    ArraySnapshot<Edge> s;
    attach_snapshot(a, s, false);
    const std::uint32_t epoch = open_block_epoch();
    a.assign(b);
    EXPECT_EQ(a.size(), 100u);
    EXPECT_EQ(a.block_stamps().size(), 2u);
    EXPECT_EQ(a.block_stamps()[1], epoch);
    EXPECT_EQ(a.array_stamp(), epoch);
    // The first 100 records are equal, so block 0 is left out. Block 1 loses records 100 to 127,
    // and blocks 2 and 3 vanish whole; their old contents must be saved before the cut.
    EXPECT_EQ(log.block_ids, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(s.preserved_count.load(), 3u);  // chunks 1, 2, 3
    detach_snapshot(a, s);
}

TEST(StampedArrayTest, AssignIntoEmptyStampsEveryBlock) {
    Arr a;
    Arr b;
    fill(b, 130);
    const std::uint32_t epoch = open_block_epoch();
    a.assign(b);
    ASSERT_EQ(a.size(), 130u);
    EXPECT_EQ(a.block_stamps(), std::vector<std::uint32_t>(3, epoch));
    EXPECT_EQ(a.array_stamp(), epoch);
    EXPECT_EQ(a[129].half_edge, 129u);
}

TEST(StampedArrayTest, ResizeShrinkLogsTailAndStampsHoldingBlock) {
    Arr a;
    fill(a, 130);
    BlockLog<Edge> log;
    attach_log(a, log);
    const auto before = a.block_stamps();
    const std::uint32_t epoch = open_block_epoch();
    a.resize(100);
    // Block 1 loses records 100 to 127 and block 2 loses 128 and 129, so both are logged. Only
    // block 1 survives to be stamped.
    EXPECT_EQ(log.block_ids, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(a.block_stamps().size(), 2u);
    EXPECT_EQ(a.block_stamps()[0], before[0]);
    EXPECT_EQ(a.block_stamps()[1], epoch);
}

TEST(StampedArrayTest, ResizeGrowAndSameLength) {
    StampedArray<Face> f;
    const std::uint32_t epoch = open_block_epoch();
    f.resize(3);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[2].first_half_edge, kNoId);
    EXPECT_EQ(f[2].alive, 1);
    EXPECT_EQ(f.block_stamps(), std::vector<std::uint32_t>{epoch});
    // The second resize runs in a newer epoch, so a stamp given for an unchanged length would show
    // up as a difference.
    open_block_epoch();
    f.resize(3);
    EXPECT_EQ(f.block_stamps(), std::vector<std::uint32_t>{epoch});
    EXPECT_EQ(f.array_stamp(), epoch);
}

// Growing one record at a time through resize (corner UVs are set face by face this way)
// must grow the stamp list geometrically, not copy it whole every 64 records.
TEST(StampedArrayTest, ResizeOneAtATimeGrowsTheStampListGeometrically) {
    Arr a;
    const std::uint32_t* last = nullptr;
    int moves = 0;
    for (std::uint64_t n = 1; n <= 64 * 4096; ++n) {
        a.resize(n);
        if (a.block_stamps().data() != last) {
            ++moves;
            last = a.block_stamps().data();
        }
    }
    EXPECT_EQ(a.block_stamps().size(), 4096u);
    // The loop ends with 4096 stamps. Doubling from one stamp gets there in 13 moves, while
    // reallocating for each new block would take about 4096.
    EXPECT_LE(moves, 20);
}

TEST(StampedArrayTest, WriteAllStampsEverythingAndCopyLeavesChainsEmpty) {
    Arr a;
    fill(a, 100);
    BlockLog<Edge> log;
    attach_log(a, log);
    const std::uint32_t epoch = open_block_epoch();
    auto all = a.write_all();
    all[99].soft = 1;
    EXPECT_EQ(a.block_stamps(), std::vector<std::uint32_t>(2, epoch));
    // Both blocks are logged although just record 99 is changed, because write_all hands out the
    // whole array and cannot know what will be written.
    EXPECT_EQ(log.block_ids.size(), 2u);
    const Arr copy(a);
    EXPECT_FALSE(copy.has_logs());
    // The copy takes over the records with their stamps but not the log, which keeps following the
    // array it was attached to.
    EXPECT_EQ(copy.block_stamps(), a.block_stamps());
    EXPECT_EQ(copy[99].soft, 1);
}

TEST(StampedArrayTest, PushBackStampsLastBlock) {
    Arr a;
    // Exactly 64 records fill block 0, so the next append opens block 1 and has no reason to touch
    // the stamp of block 0.
    fill(a, 64);
    const std::uint32_t epoch = open_block_epoch();
    a.push_back(edge_with(5));
    ASSERT_EQ(a.block_stamps().size(), 2u);
    EXPECT_EQ(a.block_stamps()[1], epoch);
    EXPECT_LT(a.block_stamps()[0], epoch);
}

// The runs of 16 blocks with a block stamp at or above the threshold, read from every block.
std::vector<std::uint64_t> runs_stamped_by_blocks(const Arr& a, std::uint32_t threshold) {
    std::vector<std::uint64_t> out;
    const auto& stamps = a.block_stamps();
    for (std::uint64_t k = 0; k < stamps.size(); ++k) {
        // Blocks are visited in rising order, so comparing with the last run found is enough to
        // avoid duplicates. Stamped blocks 3, 9 and 20 give runs 0 and 1.
        if (stamps[k] >= threshold && (out.empty() || out.back() != k >> kRunBits)) {
            out.push_back(k >> kRunBits);
        }
    }
    return out;
}

std::vector<std::uint64_t> runs_stamped_since(const Arr& a, std::uint32_t threshold) {
    std::vector<std::uint64_t> out;
    a.for_each_run_stamped_since(threshold, [&](std::uint64_t r) { out.push_back(r); });
    return out;
}

// Every way of writing and stamping, at random over arrays crossing whole stamp groups
// (65,536 records): the runs found through the run and group stamps are those the block
// stamps give, for thresholds of every age.
TEST(StampedArrayTest, RunsStampedSinceAThresholdAreThoseOfTheBlockStamps) {
    // The fixed seed repeats the same sequence of steps, so a failing step can be reproduced from
    // its number in the trace.
    std::mt19937 random(3);
    Arr a;
    fill(a, 70000);
    Arr other(a);
    // Threshold 0 matches every run, as stamps are unsigned. The list then grows by one epoch per
    // step, so later thresholds can be old or new.
    std::vector<std::uint32_t> epochs{0, current_block_stamp()};
    const char* names[] = {"write",        "push_back",  "resize up",  "resize down",
                           "assign",       "stamp_tail", "stamp_block", "raw stamps",
                           "refresh runs", "write_all",  "take_storage", "clear"};
    for (int step = 0; step < 300; ++step) {
        const int op = int(random() % 12);
        SCOPED_TRACE(names[op]);
        SCOPED_TRACE(step);
        epochs.push_back(open_block_epoch());
        const std::uint64_t n = a.size();
        switch (op) {
            case 0:
                for (int i = 0, w = int(random() % 4); n > 0 && i <= w; ++i) {
                    a.write(random() % n).soft = 1;
                }
                break;
            case 1:
                a.push_back(edge_with(1));
                break;
            case 2:
                a.resize(n + random() % 3000);
                break;
            case 3:
                // The cut is less than both n and 5000, so a filled array keeps at least one
                // record and the subtraction cannot wrap below zero.
                a.resize(n - (n > 0 ? random() % std::min<std::uint64_t>(n, 5000) : 0));
                break;
            case 4: {
                // Equal to the array but for a few records and its length.
                Arr b(a);
                // For a long array the new length lies between n - 199 and n + 200, so the
                // assignment meets both shorter and longer sources. The limit of n + 1 keeps short
                // arrays from wrapping below zero.
                b.resize(n + 200 - random() % std::min<std::uint64_t>(n + 1, 400));
                for (int i = 0; i < 3 && !b.empty(); ++i) b.write(random() % b.size()).half_edge = 7;
                a.assign(b);
                break;
            }
            case 5: {
                const std::uint64_t add = random() % 2000;
                a.raw_records().resize(n + add);
                // Resizing the raw records bypasses the stamps, so the tail has to be stamped from
                // the old length before the runs are compared.
                a.stamp_tail(n);
                break;
            }
            case 6:
                if (n > 0) a.stamp_block(random() % a.block_stamps().size(), current_block_stamp());
                break;
            case 7:
                // This writes a block stamp directly, and no refresh follows in this step. The
                // comparison below therefore requires the run and group stamps to catch up without
                // one.
                if (n > 0) a.raw_stamps()[random() % a.block_stamps().size()] = current_block_stamp();
                break;
            case 8:
                a.refresh_stamp_runs();
                break;
            case 9:
                if (random() % 4 == 0) a.write_all();
                break;
            case 10:
                if (random() % 4 == 0) {
                    other.take_storage(a);
                    // With its storage handed over, the array must report no runs even at
                    // threshold 0. Stale run or group stamps left behind would show here, before
                    // the storage is taken back.
                    EXPECT_TRUE(runs_stamped_since(a, 0).empty());
                    a.take_storage(other);
                }
                break;
            default:
                if (random() % 8 == 0) {
                    a.clear_records();
                    // The refill stays above 65,536 records, so the array crosses a stamp group
                    // boundary again after being cleared.
                    fill(a, 66000 + random() % 5000);
                }
                break;
        }
        const std::uint32_t threshold = epochs[random() % epochs.size()];
        ASSERT_EQ(runs_stamped_since(a, threshold), runs_stamped_by_blocks(a, threshold));
        // The newest epoch was opened at the start of this step, so this second check narrows the
        // result to blocks stamped by the step itself.
        ASSERT_EQ(runs_stamped_since(a, epochs.back()), runs_stamped_by_blocks(a, epochs.back()));
        // A copy finds the same runs.
        if (step % 50 == 0) {
            const Arr copy(a);
            EXPECT_EQ(runs_stamped_since(copy, threshold), runs_stamped_by_blocks(a, threshold));
        }
    }
}

}  // namespace
}  // namespace zelkor
