// What every importer shares about hostile input: the budgets of one import (placements and
// placed faces, checked before anything is built, with one sentence when a file asks for
// more), the check that drops a face with a corner that is not finite or collapses, and the
// report of what was dropped and why an import was refused. Cost: constant per check, linear
// in a ring's corners.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/finite.h"
#include "core/math/vec.h"

namespace zelkor {

// The most placements (a node, instance or block copy placed once more) one import may make,
// and the most faces it may place.
inline constexpr std::uint64_t kMaxImportPlacements = 4000000;
inline constexpr std::uint64_t kMaxImportPlacedFaces = std::uint64_t(1) << 25;

// "9,000,000": the number with a comma between groups of three digits.
std::string grouped_number(std::uint64_t n);

// SUBJECT + " asks for 9,000,000 placements, more than the 4,000,000 an import may place"
// (WHAT names the counted things: "placements", "placed faces"); with AT_LEAST ("asks for at
// least ...") when the count stopped growing at a cap before it was complete.
std::string import_budget_refusal(std::string_view subject, std::uint64_t asked,
                                  std::uint64_t limit, std::string_view what = "placements",
                                  bool at_least = false);

// Why a face ring may not be built: a corner whose coordinates are not finite numbers, a
// corner beyond the largest model coordinate, or corners that collapse (fewer than three
// distinct positions).
enum class RingFault : std::uint8_t { kNone, kNonFinite, kOutOfRange, kCollapsed };

// The fault of a ring of N corners, point(i) giving corner i's position in ring order. Only
// corners at the very same position count as one: the import's weld is scaled to the model
// (a small part keeps faces whose sides are below 1e-4 m), and faces the weld does collapse
// are erased and counted after it.
template <class PointAt>
RingFault import_ring_fault(std::uint32_t n, PointAt&& point);

// The collapse check of import_ring_fault alone, for a ring whose corners are known to be
// finite and within range: true when it has fewer than three distinct positions.
template <class PointAt>
bool import_ring_collapses(std::uint32_t n, PointAt&& point);

// import_ring_fault of the triangle P, for readers that check millions of them: the common
// case, every coordinate within range (so finite), is told by one test of all nine, and
// only then are its corners compared (for such coordinates, a difference of zero is
// equality).
inline RingFault import_triangle_fault(const Vec3 (&p)[3]);

// What an import dropped and, when it failed, why.
struct ImportReport {
    std::string refusal;  // a sentence when the import was refused; else empty
    std::uint64_t dropped_non_finite = 0;
    std::uint64_t dropped_out_of_range = 0;
    std::uint64_t dropped_collapsed = 0;
    // Faces kept without texture coordinates, one of theirs not being a finite number within
    // kMaxTextureCoordinate (the rest of the file's coordinates are kept).
    std::uint64_t dropped_uv_faces = 0;
    // Bytes of a binary STL past its last triangle, left unread.
    std::uint64_t trailing_bytes = 0;
    // What else the import passed over, one sentence each without a full stop (such as an
    // extension of the file that the reader does not build, and what of it was not placed).
    std::vector<std::string> notes;

    void drop(RingFault fault, std::uint64_t count = 1);
    std::uint64_t dropped() const {
        return dropped_non_finite + dropped_out_of_range + dropped_collapsed;
    }
    // Adds the drop counts of OTHER (a chunk's report) to these.
    void add_drops(const ImportReport& other);
};

// One line per reason, "N faces dropped: non-finite coordinates" (or "coordinates beyond 1e12
// m", "collapsed corners"), each ending in "\n"; empty when nothing was dropped.
std::string dropped_faces_text(const ImportReport& report);

// "N faces kept without texture coordinates: a coordinate that is not a finite number or lies
// beyond 1e12" (no full stop).
std::string uv_dropped_faces_text(std::uint64_t faces);

// What an import kept with less than the file held, one line each ending in "\n": "N faces
// kept without texture coordinates: ...", "N bytes past the last triangle were not read" and
// the report's notes; empty when there is nothing to say.
std::string import_notes_text(const ImportReport& report);

// Why a failed import kept nothing, as one sentence for both programs' failure messages: the
// importer's refusal, or, when it refused nothing but dropped every face, "no face could be
// kept (" + the drop counts and the report's notes, parted by "; " + ")"; empty when the
// report says neither.
std::string import_failure_text(const ImportReport& report);

// ---------------------------------------------------------------------------------------
template <class PointAt>
RingFault import_ring_fault(std::uint32_t n, PointAt&& point) {
    bool out_of_range = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vec3 p = point(i);
        if (!is_finite(p)) return RingFault::kNonFinite;
        if (!is_model_point(p)) out_of_range = true;
    }
    if (out_of_range) return RingFault::kOutOfRange;
    return import_ring_collapses(n, point) ? RingFault::kCollapsed : RingFault::kNone;
}

[[gnu::always_inline]] inline RingFault import_triangle_fault(const Vec3 (&p)[3]) {
    // |v| <= kMaxModelCoordinate read on the bits, as the largest magnitude of the nine: the
    // bit patterns of non-negative floats are in their order, and a NaN's or an infinity's
    // lies above every finite one's.
    constexpr std::uint32_t kMagnitude = 0x7FFFFFFFu;
    constexpr std::uint32_t kLimit = std::bit_cast<std::uint32_t>(kMaxModelCoordinate);
    const auto magnitude = [](float v) { return std::bit_cast<std::uint32_t>(v) & kMagnitude; };
    std::uint32_t top = 0;
    for (const Vec3& c : p) {
        top = std::max(top, std::max(magnitude(c.x), std::max(magnitude(c.y), magnitude(c.z))));
    }
    if (top > kLimit) return import_ring_fault(3, [&](std::uint32_t j) { return p[j]; });
    // Two corners are one position when every difference is zero (+0 or -0), as the
    // collapse check has it; the differences are those the side lengths are made of.
    const auto same = [&](Vec3 a, Vec3 b) {
        const Vec3 d = a - b;
        return (magnitude(d.x) | magnitude(d.y) | magnitude(d.z)) == 0;
    };
    return same(p[2], p[0]) | same(p[0], p[1]) | same(p[1], p[2]) ? RingFault::kCollapsed
                                                                  : RingFault::kNone;
}

// Always inlined: the readers call it on every triangle with N known, and a copy of their
// own with the loop unrolled costs a quarter of a call to the shared one.
template <class PointAt>
[[gnu::always_inline]] inline bool import_ring_collapses(std::uint32_t n, PointAt&& point) {
    constexpr float kWeld = 0.0f;
    if (n < 3) return true;
    // Distinct positions along the ring: a corner within the weld of the last one kept, or of
    // the first, is no new position.
    auto same = [&](Vec3 a, Vec3 b) {
        return std::fabs(a.x - b.x) <= kWeld && std::fabs(a.y - b.y) <= kWeld &&
               std::fabs(a.z - b.z) <= kWeld;
    };
    std::uint32_t distinct = 0;
    const Vec3 first = point(0);
    Vec3 last = first;
    for (std::uint32_t i = 0; i < n && distinct < 3; ++i) {
        const Vec3 a = point(i);
        if (i == 0 || (!same(a, last) && !same(a, first))) {
            ++distinct;
            last = a;
        }
    }
    return distinct < 3;
}

}  // namespace zelkor
