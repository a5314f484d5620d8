// Plan DXF: the LINE text of each kind pass is formatted in groups (each group in parallel
// blocks, appended in order, so the bytes equal a serial run) and streamed to the safe
// writer; the labels follow.
#include "cli/commands/plan_dxf.h"

#include <algorithm>
#include <filesystem>

#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {
namespace io {
namespace {

// Lines formatted per write; bounds the text held in memory.
constexpr std::size_t kLinesPerWrite = std::size_t(1) << 18;

constexpr std::string_view kLayers[3] = {"ZELKOR-CUT", "ZELKOR-BEYOND", "ZELKOR-HIDDEN"};

void write_line_entity(NumberWriter& w, const PlanLine& line) {
    append_text(w, "0\nLINE\n8\n");
    append_text(w, kLayers[line.kind]);
    append_text(w, "\n10\n").write_real(line.x0);
    append_text(w, "\n20\n").write_real(line.y0);
    append_text(w, "\n30\n0\n11\n").write_real(line.x1);
    append_text(w, "\n21\n").write_real(line.y1);
    append_text(w, "\n31\n0\n");
}

}  // namespace

bool export_plan_dxf(const std::string& path, const std::vector<PlanLine>& lines,
                     const std::vector<TextLabel>& labels) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    platform::AtomicFileWriter out{std::filesystem::path(path)};
    if (!out.good()) return false;
    out.write(std::string_view("0\nSECTION\n2\nENTITIES\n"));
    std::uint64_t written = 0;
    std::string text;
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        for (std::size_t first = 0; first < lines.size() && out.good(); first += kLinesPerWrite) {
            const std::size_t n = std::min(kLinesPerWrite, lines.size() - first);
            for (std::size_t i = first; i < first + n; ++i) written += lines[i].kind == kind;
            text.clear();
            NumberWriter w{&text};
            format_lines_chunked(w, n, [&](NumberWriter& lw, std::size_t i) {
                const PlanLine& line = lines[first + i];
                if (line.kind == kind) write_line_entity(lw, line);
            });
            out.write(text);
        }
    }
    text.clear();
    NumberWriter w{&text};
    for (const TextLabel& label : labels) {
        if (label.text.empty()) continue;
        std::string one_line = label.text;
        std::replace(one_line.begin(), one_line.end(), '\n', ' ');
        std::replace(one_line.begin(), one_line.end(), '\r', ' ');
        append_text(w, "0\nTEXT\n8\nZELKOR-TEXT\n10\n").write_real(label.position.x);
        append_text(w, "\n20\n").write_real(label.position.y);
        append_text(w, "\n30\n0\n40\n").write_real(label.height);
        append_text(w, "\n1\n");
        append_text(w, one_line);
        append_text(w, "\n");
        ++written;
    }
    text.append("0\nENDSEC\n0\nEOF\n");
    out.write(text);
    if (!out.commit()) return false;
    return written > 0;
}

}  // namespace io

std::string_view plan_line_kind_name(std::uint8_t kind) {
    switch (kind) {
        case kPlanLineBeyond:
            return "beyond";
        case kPlanLineHidden:
            return "hidden";
        default:
            return "cut";
    }
}

std::string_view plan_snap_name(std::uint8_t kind) {
    switch (kind) {
        case 1:
            return "Endpoint";
        case 2:
            return "Intersection";
        case 3:
            return "Midpoint";
        case 4:
            return "OnLine";
        default:
            return "None";
    }
}

std::int64_t pick_face_along_ray(Mesh& mesh, Vec3 origin, Vec3 direction, float* distance,
                                 Vec3* point) {
    // The pick runs along the unit direction, so its ray parameter is the distance that the
    // point is measured by, whatever length the caller's direction has.
    const Vec3 unit = normalize(direction);
    float t = 0.0f;
    const std::uint32_t face = mesh.pick_face(origin, unit, &t);
    if (face == kNoId) return -1;
    if (distance != nullptr) *distance = t;
    if (point != nullptr) *point = origin + unit * t;
    return face;
}

}  // namespace zelkor
