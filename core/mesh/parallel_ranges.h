// Loop drivers of the mesh core's bulk loops: chunked loops over element ranges and id
// lists that run on the system thread pool, or serially with a safe point before every
// chunk on a registered background worker; and the two-pass ascending id gather.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/foundation/background.h"
#include "core/foundation/parallel.h"

namespace zelkor {

// body(first, last, chunk) over 0..n-1 in chunks of c.
template <class Body>
void parallel_chunks_yielding(std::uint64_t n, std::uint64_t c, Body&& body) {
    const std::uint64_t chunks = n == 0 ? 0 : (n + c - 1) / c;
    if (background::is_worker()) {
        if (chunks <= 1) {
            background::checkpoint();
            if (n > 0) body(std::uint64_t{0}, n, std::uint64_t{0});
            return;
        }
        for (std::uint64_t k = 0; k < chunks; ++k) {
            background::checkpoint();
            body(k * c, std::min((k + 1) * c, n), k);
        }
        return;
    }
    parallel_chunks(n, c, body);
}

// body(start) once per listed start; the body covers its own step.
template <class Body>
void parallel_ranges_yielding(const std::vector<std::uint64_t>& starts, Body&& body) {
    if (background::is_worker()) {
        for (std::uint64_t s : starts) {
            background::checkpoint();
            body(s);
        }
        return;
    }
    parallel_for_each(starts.begin(), starts.end(), [&](std::uint64_t s) { body(s); });
}

// True when the loops of parallel_chunks_yielding run every chunk on the calling thread, one
// after another (a background worker, or one thread allowed): a table the chunks fill together
// then needs no locked instructions (a third of the corner pairing's cost on one core).
inline bool chunks_run_alone() {
    return background::is_worker() || parallel_thread_count() <= 1;
}

// Compare-and-set of WORD for the tables the chunked loops fill together: as
// std::atomic_ref's compare_exchange_strong (relaxed) does, or, when ALONE (chunks_run_alone()
// at the loop's start), by a plain compare and store with the same outcome. On failure
// EXPECTED takes the word's value. A word already seen to differ is not asked for again by
// a locked instruction: most probes of a table meet taken words, and each locked attempt
// takes the word's cache line away from the other threads.
// Always inline: in the probe loops a call would cost more than the claim.
template <class T>
[[gnu::always_inline]] inline bool claim_word(T& word, T& expected, T desired, bool alone) {
    if (alone) {
        if (word != expected) {
            expected = word;
            return false;
        }
        word = desired;
        return true;
    }
    std::atomic_ref<T> ref(word);
    const T seen = ref.load(std::memory_order_relaxed);
    if (seen != expected) {
        expected = seen;
        return false;
    }
    return ref.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
}

// The starts 0, step, 2 step, ... below n.
inline std::vector<std::uint64_t> range_starts(std::uint64_t n, std::uint64_t step) {
    std::vector<std::uint64_t> starts;
    starts.reserve(n / step + 1);
    for (std::uint64_t s = 0; s < n; s += step) starts.push_back(s);
    return starts;
}

// The ids 0..n-1 that pass test(id), ascending, in two passes of 65,536-item chunks.
template <class Test>
void gather_ids_parallel(std::uint64_t n, std::vector<std::uint32_t>& out, Test&& test) {
    constexpr std::uint64_t kChunk = 65536;
    const std::uint64_t k = (n + kChunk - 1) / kChunk;
    std::vector<std::uint64_t> counts(k + 1, 0);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t j) {
                                 std::uint64_t c = 0;
                                 for (std::uint64_t i = first; i < last; ++i) {
                                     if (test(static_cast<std::uint32_t>(i))) ++c;
                                 }
                                 counts[j + 1] = c;
                             });
    for (std::uint64_t j = 0; j < k; ++j) counts[j + 1] += counts[j];
    out.resize(counts[k]);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t j) {
                                 std::uint64_t pos = counts[j];
                                 for (std::uint64_t i = first; i < last; ++i) {
                                     if (test(static_cast<std::uint32_t>(i)))
                                         out[pos++] = static_cast<std::uint32_t>(i);
                                 }
                             });
}

}  // namespace zelkor
