// Finishing an OBJ or glTF import: weld, link, then the collected corner UVs.
#include "exchange/import_finish.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/parallel_ranges.h"
#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kCornersPerChunk = std::uint64_t(1) << 18;

// Corners a vertex from which a build's rings are taken to share their corners.
constexpr std::uint64_t kSharedCornersPerVertex = 2;

// The squared length of the side from vertex U to vertex W, or infinity when it is zero or
// not a number (ids past the vertices are no side).
float side_or_none(const StampedArray<Vertex>& vs, std::uint32_t u, std::uint32_t w) {
    if (u >= vs.size() || w >= vs.size()) return std::numeric_limits<float>::infinity();
    return side_squared_or_none(vs[u].position(), vs[w].position());
}

// The squared length of the side from vertex U to vertex W when it is shorter than BEST and
// not zero, else BEST.
float shorter_side(const StampedArray<Vertex>& vs, std::uint32_t u, std::uint32_t w, float best) {
    return std::min(best, side_or_none(vs, u, w));
}

// The weld reach for the shortest squared side found in each of SHORTEST.
float tolerance_for_sides(const std::vector<float>& shortest) {
    float best = kImportWeldTolerance * kImportWeldTolerance * 16.0f;
    for (const float v : shortest) best = std::min(best, v);
    return std::min(kImportWeldTolerance, 0.25f * std::sqrt(best));
}

// import_weld_tolerance of MESH once RINGS are its faces (MESH holding no face before).
float ring_weld_tolerance(const Mesh& mesh, const std::vector<RingPart>& rings) {
    std::vector<float> shortest(rings.size(), kImportWeldTolerance * kImportWeldTolerance * 16.0f);
    const StampedArray<Vertex>& vs = mesh.vertices();
    parallel_chunks(rings.size(), 1, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t p = a; p < b; ++p) {
            const RingPart& part = rings[p];
            float best = shortest[p];
            std::uint64_t at = 0;
            for (const std::uint32_t n : part.sizes) {
                // A part whose sizes pass its ids is refused by the builder: its rings are
                // not read.
                if (n > part.ids.size() - at) break;
                if (n == 0) continue;
                // The sides of a ring are measured apart and only then compared, so that
                // they do not wait on one another; a triangle's with its count fixed.
                const std::uint32_t* r = part.ids.data() + at;
                const auto shortest_side = [&](std::uint32_t corners) {
                    float ring_best = side_or_none(vs, r[corners - 1], r[0]);
                    for (std::uint32_t k = 0; k + 1 < corners; ++k) {
                        ring_best = std::min(ring_best, side_or_none(vs, r[k], r[k + 1]));
                    }
                    return ring_best;
                };
                best = std::min(best, n == 3 ? shortest_side(3) : shortest_side(n));
                at += n;
            }
            shortest[p] = best;
        }
    });
    return tolerance_for_sides(shortest);
}

}  // namespace

float import_weld_tolerance(const Mesh& mesh) {
    const StampedArray<HalfEdge>& halves = mesh.half_edges();
    const StampedArray<Vertex>& vs = mesh.vertices();
    const std::uint64_t hc = halves.size();
    const std::uint64_t chunks = (hc + kCornersPerChunk - 1) / kCornersPerChunk;
    std::vector<float> shortest(chunks, kImportWeldTolerance * kImportWeldTolerance * 16.0f);
    parallel_chunks(hc, kCornersPerChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t k) {
        float best = shortest[k];
        for (std::uint64_t h = a; h < b; ++h) {
            const HalfEdge& he = halves[h];
            if (!he.alive || he.face == kNoId || he.next >= hc) continue;
            best = shorter_side(vs, he.vertex, halves[he.next].vertex, best);
        }
        shortest[k] = best;
    });
    return tolerance_for_sides(shortest);
}

std::uint64_t erase_collapsed_faces(Mesh& mesh) {
    const StampedArray<HalfEdge>& halves = mesh.half_edges();
    const StampedArray<Face>& faces = mesh.faces();
    const std::uint64_t hc = halves.size();
    const std::uint64_t fc = faces.size();
    const std::uint64_t chunks = (fc + kCornersPerChunk - 1) / kCornersPerChunk;
    std::vector<std::vector<std::uint32_t>> found(chunks);
    parallel_chunks(fc, kCornersPerChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t k) {
        std::vector<std::uint32_t> ring, scratch;
        for (std::uint64_t f = a; f < b; ++f) {
            if (!faces[f].alive) continue;
            ring.clear();
            std::uint32_t h = faces[f].first_half_edge;
            for (std::uint64_t steps = 0; h < hc && steps <= hc; ++steps) {
                ring.push_back(halves[h].vertex);
                h = halves[h].next;
                if (h == faces[f].first_half_edge) break;
            }
            if (ring_names_a_vertex_twice(ring.data(), ring.size(), scratch)) {
                found[k].push_back(static_cast<std::uint32_t>(f));
            }
        }
    });
    std::vector<std::uint32_t> collapsed;
    for (const auto& list : found) collapsed.insert(collapsed.end(), list.begin(), list.end());
    if (collapsed.empty()) return 0;
    return mesh.erase_faces(collapsed);
}

// store_face_uvs, leaving out the records holding a number that is no texture coordinate.
void store_import_uvs(Mesh& mesh, std::span<const PendingUvList> parts,
                      std::uint64_t* dropped_uv_faces) {
    std::uint64_t unusable = 0;
    store_face_uvs(mesh, parts, &unusable);
    if (dropped_uv_faces != nullptr) *dropped_uv_faces += unusable;
}

std::uint64_t finish_import(Mesh& mesh, std::span<const PendingUvList> parts, std::string* why,
                            std::uint64_t* dropped_uv_faces) {
    const std::uint64_t faces_before = mesh.count_alive_faces();
    std::uint64_t collapsed = 0;
    if (mesh.weld_vertices(import_weld_tolerance(mesh)) > 0) collapsed = erase_collapsed_faces(mesh);
    mesh.link_shared_edges();
    store_import_uvs(mesh, parts, dropped_uv_faces);
    if (faces_before > 0 && collapsed == faces_before) {
        note_refusal(why, "every face has two corners at one point");
    }
    return collapsed;
}

namespace {

// True when some ring of RINGS, read through VERTEX_OF, names one vertex twice.
bool some_ring_collapses(const std::vector<RingPart>& rings, const std::uint32_t* vertex_of) {
    std::atomic<bool> found{false};
    parallel_chunks(rings.size(), 1, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::vector<std::uint32_t> ring, scratch;
        for (std::uint64_t p = a; p < b && !found.load(std::memory_order_relaxed); ++p) {
            const RingPart& part = rings[p];
            std::uint64_t at = 0;
            for (const std::uint32_t n : part.sizes) {
                if (n > part.ids.size() - at) return;  // the builder refuses such parts
                ring.resize(n);
                for (std::uint32_t k = 0; k < n; ++k) ring[k] = vertex_of[part.ids[at + k]];
                at += n;
                if (ring_names_a_vertex_twice(ring.data(), n, scratch)) {
                    found.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        }
    });
    return found.load();
}

}  // namespace

bool build_and_finish_import(Mesh& mesh, const std::vector<RingPart>& rings,
                             std::span<const PendingUvList> parts, std::uint32_t& first_face,
                             std::string* why, const float* shortest_side_sq,
                             std::uint64_t* dropped_uv_faces) {
    std::uint64_t corners = 0;
    for (const RingPart& part : rings) corners += part.ids.size();
    // On a mesh that holds only vertices the weld is planned before any face exists and the
    // faces are built on the survivors, already linked: the records the faces, the weld of
    // their corners and the link would leave, each written once. A ring the weld would leave
    // naming one vertex twice is built and then erased by the plain steps, which run then
    // (the linked build finds such a ring as it copies the rings; its plain fallback asks).
    if (mesh.half_edges().size() == 0 && mesh.edges().size() == 0 && mesh.faces().size() == 0) {
        const float tolerance = shortest_side_sq != nullptr
                                    ? tolerance_for_sides({*shortest_side_sq})
                                    : ring_weld_tolerance(mesh, rings);
        // Where the rings share their corners (two or more a vertex, as an indexed file
        // gives), nearly every vertex stands apart from the others, and showing that none is
        // within reach of another (one pass, on one thread) is quicker than the weld's search
        // on one or two threads; on more it runs beside the pairing of the rings, the two
        // sharing the threads, and the search (whose passes pay on many threads) only where
        // it fails.
        const bool shared = corners >= kSharedCornersPerVertex * mesh.vertices().size();
        const bool few_threads = chunks_run_alone() || parallel_thread_count() <= 2;
        WeldPlan weld;
        const auto plan = [&] {
            weld = plan_weld(mesh, tolerance, 2 * corners);
            return weld.joins > 0 ? weld.target.get() : nullptr;
        };
        const std::uint32_t* vertex_of = nullptr;
        LinkedBuild outcome = LinkedBuild::not_linked;
        if (shared && !few_threads) {
            outcome = add_linked_faces_beside_weld(
                mesh, rings, first_face,
                [&]() -> const std::uint32_t* {
                    return weld_joins_nothing(mesh, tolerance) ? nullptr : plan();
                },
                vertex_of);
        } else {
            if (!(shared && weld_joins_nothing(mesh, tolerance))) vertex_of = plan();
            outcome = add_linked_faces_from_ring_parts(mesh, rings, first_face, vertex_of);
        }
        bool built = false;
        switch (outcome) {
            case LinkedBuild::refused:
                return false;
            case LinkedBuild::linked:
                built = true;
                break;
            case LinkedBuild::collapsed:
                break;
            case LinkedBuild::not_linked:
                if (vertex_of != nullptr && some_ring_collapses(rings, vertex_of)) break;
                if (!add_faces_from_ring_parts(mesh, rings, first_face, vertex_of)) return false;
                mesh.link_shared_edges();
                built = true;
                break;
        }
        if (built) {
            retire_joined_vertices(mesh, weld);
            // No ring names a vertex twice, so no face is erased.
            store_import_uvs(mesh, parts, dropped_uv_faces);
            return true;
        }
    }
    if (!add_faces_from_ring_parts(mesh, rings, first_face)) return false;
    finish_import(mesh, parts, why, dropped_uv_faces);
    return true;
}

bool holds_alive_face(const Mesh& mesh) {
    const StampedArray<Face>& faces = mesh.faces();
    return std::any_of(faces.begin(), faces.end(), [](const Face& f) { return f.alive != 0; });
}

bool read_file_bytes(const std::filesystem::path& path, std::string& out, std::string* why) {
    out.clear();
    // A zero byte would end the name early and open another file. Folders, devices and
    // pipes are refused by the reader before it opens anything.
    if (path.empty() || path.native().find('\0') != std::string::npos) {
        note_refusal(why, "the path is empty or holds a zero byte");
        return false;
    }
    std::string error;
    if (!platform::read_file(path, out, kMaxImportFileBytes, &error)) {
        out.clear();
        note_refusal(why, error.empty() ? "the file cannot be read" : error);
        return false;
    }
    return true;
}

void note_refusal(std::string* why, std::string text) {
    if (why != nullptr && why->empty()) *why = std::move(text);
}

std::string quote_clip(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    const std::size_t n = std::min(text.size(), kRefusalClipBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '"';
    if (text.size() > n) out += "...";
    return out;
}

}  // namespace zelkor
