// DXF export of mesh edges. One validity pass, then the LINE text is formatted in groups of
// edges (each group in parallel blocks, appended in order) and streamed to the safe writer.
#include "exchange/dxf_writer.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/math/finite.h"
#include "core/mesh/mesh.h"
#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {

namespace {

// Edges formatted per write; bounds the text held in memory.
constexpr std::uint64_t kEdgesPerWrite = 1u << 18;

// An alive edge whose half-edge, twin and both end vertices are in range and alive.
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

void write_line_entity(NumberWriter& w, Vec3 a, Vec3 b) {
    append_text(w, "0\r\nLINE\r\n8\r\n0\r\n10\r\n").write_real(a.x);
    append_text(w, "\r\n20\r\n").write_real(a.y);
    append_text(w, "\r\n30\r\n").write_real(a.z);
    append_text(w, "\r\n11\r\n").write_real(b.x);
    append_text(w, "\r\n21\r\n").write_real(b.y);
    append_text(w, "\r\n31\r\n").write_real(b.z);
    append_text(w, "\r\n");
}

}  // namespace

std::string dxf_export_refusal(const Mesh& mesh) {
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        Vec3 a, b;
        if (usable_edge(mesh, e, a, b) && !(is_finite(a) && is_finite(b))) {
            return std::string(kDxfNonFiniteMessage);
        }
    }
    return {};
}

bool export_dxf(const std::string& path, const Mesh& mesh) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // "inf" or "nan" in a coordinate makes readers refuse the whole drawing, and leaving
    // those edges out would lose them without a word: nothing is written.
    if (!dxf_export_refusal(mesh).empty()) return false;
    platform::AtomicFileWriter out{std::filesystem::path(path)};
    if (!out.good()) return false;
    out.write(std::string_view("0\r\nSECTION\r\n2\r\nENTITIES\r\n"));
    const std::uint64_t edge_count = mesh.edges().size();
    std::uint64_t written = 0;
    std::string text;
    for (std::uint64_t first = 0; first < edge_count && out.good(); first += kEdgesPerWrite) {
        const std::uint64_t n = std::min(kEdgesPerWrite, edge_count - first);
        for (std::uint64_t e = first; e < first + n; ++e) {
            Vec3 a, b;
            if (usable_edge(mesh, e, a, b)) ++written;
        }
        text.clear();
        NumberWriter w{&text};
        format_lines_chunked(w, static_cast<std::size_t>(n), [&](NumberWriter& lw, std::size_t i) {
            Vec3 a, b;
            if (usable_edge(mesh, first + i, a, b)) write_line_entity(lw, a, b);
        });
        out.write(text);
    }
    out.write(std::string_view("0\r\nENDSEC\r\n0\r\nEOF\r\n"));
    if (!out.commit()) return false;
    return written > 0;
}

}  // namespace zelkor
