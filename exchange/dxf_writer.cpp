// DXF export of a model's lines. The distinct segments are gathered first (one hash lookup
// each), then the LINE text is formatted in groups of segments (each group in parallel blocks,
// appended in order) and streamed to the safe writer.
#include "exchange/dxf_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/document/document.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"
#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {

namespace {

// Segments formatted per write; bounds the text held in memory.
constexpr std::uint64_t kSegmentsPerWrite = 1u << 18;

// Takes the start from the edge's half-edge and the end from that half-edge's twin. Each index is
// checked against its array before it is used, so dangling links give false; `e` itself is not
// checked and must be below the edge count. `start` and `end` are written only when the result is
// true.
bool usable_edge(const Mesh& mesh, std::uint64_t e, Vec3& start, Vec3& end) {
    const Edge& edge = mesh.edges()[e];
    if (!edge.alive) return false;
    const std::uint64_t half_edges = mesh.half_edges().size();
    const std::uint64_t vertices = mesh.vertices().size();
    if (edge.half_edge >= half_edges) return false;
    const HalfEdge& h = mesh.half_edges()[edge.half_edge];
    if (h.twin >= half_edges) return false;
    const HalfEdge& t = mesh.half_edges()[h.twin];
    if (h.vertex >= vertices || t.vertex >= vertices) return false;
    const Vertex& a = mesh.vertices()[h.vertex];
    const Vertex& b = mesh.vertices()[t.vertex];
    if (!a.alive || !b.alive) return false;
    start = a.position();
    end = b.position();
    return true;
}

// Each group code and each value stands on its own line. Code 8 puts the line on layer 0, codes
// 10, 20, 30 carry the start and 11, 21, 31 the end.
void write_line_entity(NumberWriter& w, Vec3 a, Vec3 b) {
    append_text(w, "0\r\nLINE\r\n8\r\n0\r\n10\r\n").write_real(a.x);
    append_text(w, "\r\n20\r\n").write_real(a.y);
    append_text(w, "\r\n30\r\n").write_real(a.z);
    append_text(w, "\r\n11\r\n").write_real(b.x);
    append_text(w, "\r\n21\r\n").write_real(b.y);
    append_text(w, "\r\n31\r\n").write_real(b.z);
    append_text(w, "\r\n");
}

// A coordinate's bits with -0 read as 0, so that one point has one key.
std::uint32_t coordinate_bits(float f) {
    return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f);
}

}  // namespace

bool DxfSegments::Key::operator==(const Key& o) const {
    return std::memcmp(bits, o.bits, sizeof bits) == 0;
}

// Mixes the six words in order, so swapped ends would hash differently; `add` must order the ends
// before the lookup. The final shift folds high bits into the low ones, which the multiplications
// alone fill less well.
std::size_t DxfSegments::KeyHash::operator()(const Key& k) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint32_t b : k.bits) h = (h ^ b) * 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

// Stores a segment once whichever way it runs: (1,0,0)-(0,0,0) and (0,0,0)-(1,0,0) both get the
// key that starts with the origin. False means nothing was stored.
bool DxfSegments::add(Vec3 a, Vec3 b) {
    // "inf" or "nan" in a coordinate makes readers refuse the whole drawing.
    if (!is_finite(a) || !is_finite(b)) {
        non_finite_ = true;
        return false;
    }
    Key ka{{coordinate_bits(a.x), coordinate_bits(a.y), coordinate_bits(a.z),
            coordinate_bits(b.x), coordinate_bits(b.y), coordinate_bits(b.z)}};
    // Compares bit patterns, not numeric values, so negative coordinates sort after positive ones.
    // That is enough here, since the order only has to be the same for both directions.
    const bool a_first = std::lexicographical_compare(ka.bits, ka.bits + 3, ka.bits + 3, ka.bits + 6);
    if (std::equal(ka.bits, ka.bits + 3, ka.bits + 3)) return false;  // no length
    Key key = ka;
    if (!a_first) {
        std::copy(ka.bits + 3, ka.bits + 6, key.bits);
        std::copy(ka.bits, ka.bits + 3, key.bits + 3);
    }
    // The key decides uniqueness, while `ends_` keeps the direction and exact coordinates of the
    // first occurrence, two entries per segment.
    if (!seen_.insert(key).second) return false;
    ends_.push_back(a);
    ends_.push_back(b);
    return true;
}

// Returns how many segments were new, not how many were offered. Points are placed in the world
// before `add`, so duplicates are recognised by their final position. A null `world` leaves
// coordinates as they are.
std::uint64_t DxfSegments::add_mesh(const Mesh& mesh, const Mat4* world) {
    const std::uint64_t before = size();
    auto place = [&](Vec3 p) { return world != nullptr ? world->transform_point(p) : p; };
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        Vec3 a, b;
        if (usable_edge(mesh, e, a, b)) add(place(a), place(b));
    }
    for (const Curve& curve : mesh.curves()) {
        if (!curve.alive) continue;
        const std::vector<Vec3> points = curve.polyline_points();
        // Starting at 1 makes curves with no points or a single one add nothing.
        for (std::size_t i = 1; i < points.size(); ++i) add(place(points[i - 1]), place(points[i]));
        // With two points the closing segment would only repeat the first one backwards; the size
        // test also keeps `back()` and `front()` off an empty list.
        if (curve.closed && points.size() > 2) add(place(points.back()), place(points.front()));
    }
    return size() - before;
}

// An empty string means no objection. Only usable edges are examined; non-finite curve points are
// caught later, through the flag that `add` sets.
std::string dxf_export_refusal(const Mesh& mesh) {
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        Vec3 a, b;
        if (usable_edge(mesh, e, a, b) && !(is_finite(a) && is_finite(b))) {
            return std::string(kDxfNonFiniteMessage);
        }
    }
    return {};
}

// With no segments the file is still written and committed, holding an empty ENTITIES section, but
// the result is false.
bool export_dxf_segments(const std::string& path, const DxfSegments& segments) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // One rejected coordinate refuses the whole export, before the writer is created.
    if (segments.has_non_finite()) return false;
    platform::AtomicFileWriter out{std::filesystem::path(path)};
    if (!out.good()) return false;
    out.write(std::string_view("0\r\nSECTION\r\n2\r\nENTITIES\r\n"));
    const std::vector<Vec3>& ends = segments.ends();
    const std::uint64_t count = segments.size();
    std::string text;
    // 300000 segments, for example, go out as groups of 262144 and 37856.
    for (std::uint64_t first = 0; first < count && out.good(); first += kSegmentsPerWrite) {
        const std::uint64_t n = std::min(kSegmentsPerWrite, count - first);
        text.clear();
        NumberWriter w{&text};
        format_lines_chunked(w, static_cast<std::size_t>(n), [&](NumberWriter& lw, std::size_t i) {
            // `i` counts within the group, so it is shifted by `first`: item 5 of the second group
            // is segment 262149, with its ends at 524298 and 524299.
            const std::uint64_t s = first + i;
            write_line_entity(lw, ends[2 * s], ends[2 * s + 1]);
        });
        out.write(text);
    }
    out.write(std::string_view("0\r\nENDSEC\r\n0\r\nEOF\r\n"));
    if (!out.commit()) return false;
    return count > 0;
}

// All items share one set of seen segments, so a line that two meshes place at the same position
// counts once.
std::uint64_t DxfSegments::add_shown(const Document& doc, const Mesh* root_mesh) {
    std::vector<VisibleMesh> items;
    doc.collect_line_meshes(items, root_mesh);
    std::uint64_t added = 0;
    for (const VisibleMesh& item : items) {
        if (item.mesh != nullptr) added += add_mesh(*item.mesh, &item.world);
    }
    return added;
}

bool export_dxf_document(const std::string& path, const Document& doc, const Mesh* root_mesh) {
    DxfSegments segments;
    segments.add_shown(doc, root_mesh);
    return export_dxf_segments(path, segments);
}

// Writes the mesh in its own coordinates, with no transform.
bool export_dxf(const std::string& path, const Mesh& mesh) {
    if (!dxf_export_refusal(mesh).empty()) return false;
    DxfSegments segments;
    segments.add_mesh(mesh);
    return export_dxf_segments(path, segments);
}

}  // namespace zelkor
