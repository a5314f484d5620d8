// Orthographic sheets: classify each alive face against the view direction, project the ring
// edges of the faces that stay, drop degenerate lines and duplicates (equal quantised keys,
// the earliest line kept), then bound what is left. The four sheets, and the faces and lines
// within each, are worked in parallel chunks read back in order, so a sheet is the same on
// any thread count.
#include "cli/commands/ortho_set.h"

#include <array>
#include <bit>
#include <cmath>
#include <memory>

#include "core/document/node_mesh.h"
#include "core/foundation/concurrent_first_index.h"
#include "core/foundation/hash_mix.h"
#include "core/foundation/parallel.h"
#include "core/view/scene_pick.h"

namespace zelkor {
namespace {

struct Frame {
    Vec3 d, r, u;
};

Frame frame_of(OrthoView view) {
    switch (view) {
        case OrthoView::back:
            return {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}};
        case OrthoView::left:
            return {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
        case OrthoView::right:
            return {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        case OrthoView::top:
            return {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
        case OrthoView::front:
        default:
            return {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    }
}

bool known_view(OrthoView view) {
    return static_cast<std::uint8_t>(view) <= static_cast<std::uint8_t>(OrthoView::top);
}

using LineKey = std::array<std::int64_t, 6>;

std::int64_t quantise(float value, double tol) {
    const double q = static_cast<double>(value) / tol;
    if (!std::isfinite(q) || q > 4e18 || q < -4e18) return 0;
    return std::llround(q);
}

// A projected line as the sheet builds it, before it is kept: trivially made, so that large
// lists of them are first written (and their pages touched) by the threads that fill them.
struct CandidateLine {
    float x1, y1, x2, y2, depth1, depth2;
    std::uint32_t face;
    bool usable;  // finite and longer than the weld tolerance
};

// x1, y1, x2, y2, depth1, depth2 keys with the ends ordered by (x key, y key).
template <class Line>
LineKey line_key(const Line& line, double tol) {
    LineKey k = {quantise(line.x1, tol),     quantise(line.y1, tol), quantise(line.x2, tol),
                 quantise(line.y2, tol),     quantise(line.depth1, tol),
                 quantise(line.depth2, tol)};
    if (k[0] > k[2] || (k[0] == k[2] && k[1] > k[3])) {
        std::swap(k[0], k[2]);
        std::swap(k[1], k[3]);
        std::swap(k[4], k[5]);
    }
    return k;
}

std::uint64_t hash_key(const LineKey& k) {
    std::uint64_t h = 0;
    for (const std::int64_t v : k) h = hash_combine(h, static_cast<std::uint64_t>(v));
    // The combine alone leaves near keys in near slots; spread them over the table.
    return mix64_half(h);
}

// Keeps the non-degenerate candidate lines whose key is the first of its kind, in creation
// order, and counts the others as duplicates: equal quantised keys keep exactly the earliest
// line, as a table of the keys seen so far would. Lines are keyed in parallel; USABLE marks the
// candidates (degenerate ones are not usable); WANTED counts the usable ones.
void keep_first_of_each_key(OrthoSheet& sheet, const CandidateLine* candidates, std::size_t n,
                            std::size_t wanted, double tol) {
    sheet.lines.clear();
    if (wanted == 0) return;
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 15;
    ConcurrentFirstIndex table(wanted);
    const auto slot_of = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    parallel_chunks(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) {
            if (!candidates[i].usable) continue;
            const LineKey key = line_key(candidates[i], tol);
            slot_of[i] = static_cast<std::uint32_t>(
                table
                    .add(hash_key(key), static_cast<std::uint32_t>(i),
                         [&](std::uint32_t held) { return line_key(candidates[held], tol) == key; })
                    .first);
        }
    });
    // Kept lines counted per chunk, then copied to their places in order.
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<std::uint64_t> base(chunks + 1, 0);
    const auto kept_here = [&](std::uint64_t i) {
        return candidates[i].usable && table.first_at(slot_of[i]) == i;
    };
    parallel_chunks(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        std::uint64_t count = 0;
        for (std::uint64_t i = a; i < b; ++i) count += kept_here(i);
        base[c + 1] = count;
    });
    for (std::uint64_t c = 0; c < chunks; ++c) base[c + 1] += base[c];
    sheet.lines.resize(base[chunks]);
    parallel_chunks(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t chunk) {
        std::uint64_t at = base[chunk];
        for (std::uint64_t i = a; i < b; ++i) {
            if (!kept_here(i)) continue;
            const CandidateLine& l = candidates[i];
            sheet.lines[at++] = OrthoLine{l.x1, l.y1, l.x2, l.y2, l.depth1, l.depth2, l.face};
        }
    });
    sheet.duplicate = wanted - base[chunks];
}

void bound_lines(OrthoSheet& sheet) {
    if (sheet.lines.empty()) return;
    const OrthoLine& f = sheet.lines.front();
    sheet.min_x = sheet.max_x = f.x1;
    sheet.min_y = sheet.max_y = f.y1;
    sheet.depth_min = sheet.depth_max = f.depth1;
    for (const OrthoLine& l : sheet.lines) {
        for (const float x : {l.x1, l.x2}) {
            sheet.min_x = std::min(sheet.min_x, x);
            sheet.max_x = std::max(sheet.max_x, x);
        }
        for (const float y : {l.y1, l.y2}) {
            sheet.min_y = std::min(sheet.min_y, y);
            sheet.max_y = std::max(sheet.max_y, y);
        }
        for (const float z : {l.depth1, l.depth2}) {
            sheet.depth_min = std::min(sheet.depth_min, z);
            sheet.depth_max = std::max(sheet.depth_max, z);
        }
    }
    sheet.has_bounds = true;
}

bool finite_tolerance(float tol) {
    return std::isfinite(tol) && tol > 0.0f;
}

}  // namespace

std::string_view ortho_view_name(OrthoView view) {
    switch (view) {
        case OrthoView::back:
            return "back";
        case OrthoView::left:
            return "left";
        case OrthoView::right:
            return "right";
        case OrthoView::top:
            return "top";
        case OrthoView::front:
        default:
            return "front";
    }
}

OrthoSet::OrthoSet() = default;

OrthoSheet build_ortho_sheet(const Mesh& mesh, OrthoView view, const OrthoSetOptions& options) {
    OrthoSheet sheet;
    sheet.view = known_view(view) ? view : OrthoView::front;
    const Frame frame = frame_of(sheet.view);
    sheet.d = frame.d;
    sheet.r = frame.r;
    sheet.u = frame.u;
    const float tol = finite_tolerance(options.weld_tol) ? options.weld_tol : 0.0001f;
    const float tol2 = tol * tol;
    const auto& vertices = mesh.vertices();
    const auto& faces = mesh.faces();
    // Faces are classified in parallel chunks, each keeping its counts and the faces it
    // draws (ascending) with their corner counts; the chunks are then read in order.
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 14;
    struct FaceRun {
        std::uint64_t considered = 0, front = 0, back = 0, edge_on = 0;
        std::vector<std::uint32_t> drawn;
        std::vector<std::uint32_t> corners;
    };
    std::vector<FaceRun> runs((faces.size() + kChunk - 1) / kChunk);
    parallel_chunks(faces.size(), kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        FaceRun& run = runs[c];
        std::vector<std::uint32_t> ring;
        std::vector<Vec3> points;
        for (auto f = static_cast<std::uint32_t>(first); f < last; ++f) {
            if (!faces[f].alive) continue;
            ++run.considered;
            // Mesh::face_normal's plane, from the one ring fetch this face needs.
            mesh.face_vertices_into(f, ring);
            points.clear();
            for (const std::uint32_t v : ring) {
                if (v < vertices.size()) points.push_back(vertices[v].position());
            }
            Vec3 n = newell_plane(points.data(), points.size()).normal;
            if (!(dot(n, n) > 0.5f)) n = faces[f].normal;
            const float nd = dot(n, frame.d);
            const bool front = nd < -1e-6f;
            if (front) {
                ++run.front;
            } else if (nd > 1e-6f) {
                ++run.back;
            } else {
                ++run.edge_on;
            }
            if (options.cull_backfaces && !front) continue;
            if (ring.size() < 2) continue;
            bool usable = true;
            for (const std::uint32_t v : ring) {
                if (v >= vertices.size() || !vertices[v].alive) {
                    usable = false;
                    break;
                }
            }
            if (!usable) continue;
            run.drawn.push_back(f);
            run.corners.push_back(static_cast<std::uint32_t>(ring.size()));
        }
    });
    // Every drawn face's ring edges become candidate lines at the place its corners start, in
    // a list sized once; degenerate ones are marked and left out by the duplicate pass.
    std::vector<std::uint64_t> run_start(runs.size() + 1, 0);
    for (std::size_t c = 0; c < runs.size(); ++c) {
        FaceRun& run = runs[c];
        sheet.faces_considered += run.considered;
        sheet.front += run.front;
        sheet.back += run.back;
        sheet.edge_on += run.edge_on;
        std::uint64_t corners = 0;
        for (const std::uint32_t k : run.corners) corners += k;
        run_start[c + 1] = run_start[c] + corners;
    }
    const std::uint64_t total = run_start[runs.size()];
    const auto candidates = std::make_unique_for_overwrite<CandidateLine[]>(total);
    std::vector<std::uint64_t> degenerate(runs.size(), 0);
    parallel_chunks(runs.size(), 1, [&](std::uint64_t c, std::uint64_t, std::uint64_t) {
        const FaceRun& run = runs[c];
        std::vector<std::uint32_t> ring;
        std::uint64_t at = run_start[c];
        for (const std::uint32_t f : run.drawn) {
            mesh.face_vertices_into(f, ring);
            for (std::size_t i = 0; i < ring.size(); ++i, ++at) {
                const Vec3 a = vertices[ring[i]].position();
                const Vec3 b = vertices[ring[(i + 1) % ring.size()]].position();
                CandidateLine line{dot(a, frame.r), dot(a, frame.u), dot(b, frame.r),
                                   dot(b, frame.u), dot(a, frame.d), dot(b, frame.d), f, true};
                const float dx = line.x2 - line.x1;
                const float dy = line.y2 - line.y1;
                if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) ||
                    !std::isfinite(line.y2) || !std::isfinite(line.depth1) ||
                    !std::isfinite(line.depth2) || dx * dx + dy * dy <= tol2) {
                    ++degenerate[c];
                    line.usable = false;
                }
                candidates[at] = line;
            }
        }
    });
    sheet.raw_lines = total;
    for (const std::uint64_t d : degenerate) sheet.degenerate += d;
    keep_first_of_each_key(sheet, candidates.get(), total, total - sheet.degenerate,
                           static_cast<double>(tol));
    bound_lines(sheet);
    return sheet;
}

OrthoSet build_ortho_set(const Mesh& mesh, const OrthoSetOptions& options) {
    OrthoSet set;
    if (mesh.count_alive_faces() == 0) {
        set.error = "the mesh has no alive faces";
        return set;
    }
    Aabb box;
    if (!mesh.compute_aabb(box) || box.is_empty()) {
        set.bounds = Aabb{};
        set.error = "the mesh has no alive vertices to bound";
        return set;
    }
    set.bounds = box;
    if (!finite_tolerance(options.weld_tol)) {
        set.error = "weld tolerance must be finite and positive";
        return set;
    }
    if (options.include_plan && !std::isfinite(options.plan.section_z)) {
        set.error = "the plan cut height must be finite";
        return set;
    }
    const OrthoView views[4] = {OrthoView::front, OrthoView::back, OrthoView::left,
                                OrthoView::right};
    parallel_chunks(4, 1, [&](std::uint64_t i, std::uint64_t, std::uint64_t) {
        set.sheets[i] = build_ortho_sheet(mesh, views[i], options);
    });
    if (options.include_plan) {
        set.plan = build_plan(mesh, options.plan);
        set.has_plan = true;
    }
    set.source_faces = mesh.count_alive_faces();
    set.ok = true;
    return set;
}

OrthoSet build_ortho_set_for_node(const Document& document, const SceneNode* node,
                                  const OrthoSetOptions& options) {
    if (!document.contains_node(node)) {
        OrthoSet set;
        set.error = "the node is not in this document";
        return set;
    }
    const Mesh world = node_world_mesh(document, *node);
    if (world.count_alive_faces() == 0) {
        OrthoSet set;
        set.error = "the node contributes no visible geometry";
        return set;
    }
    return build_ortho_set(world, options);
}

}  // namespace zelkor
