// The defect report blocks of mesh-check.
#include "cli/commands/defect_report.h"

#include <algorithm>
#include <ostream>

#include "cli/console_text.h"

namespace zelkor {
namespace {

// Longest id list printed whole when all_ids is off. A list of 12 ids prints with no tail; one of
// 15 prints 12 and then ",... (+3, --ids for all)".
constexpr std::size_t kListedIds = 12;
// Labels are padded with spaces to this width so the counts line up; a 15-character label gets 7
// spaces. A label already this wide gets no padding, and its count follows it at once.
constexpr std::size_t kNameWidth = 22;

void print_ids(std::ostream& out, const std::vector<std::uint32_t>& ids, bool all_ids) {
    const std::size_t shown = all_ids ? ids.size() : std::min(ids.size(), kListedIds);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) out << ",";
        out << ids[i];
    }
    if (shown < ids.size()) out << ",... (+" << ids.size() - shown << ", --ids for all)";
}

}  // namespace

std::uint64_t total_defects(const std::vector<InspectedMesh>& rows) {
    std::uint64_t total = 0;
    for (const InspectedMesh& row : rows) total += row.report.total();
    return total;
}

// The total decides between the two forms, then the classes with a nonzero count are counted.
// Three ids in one class and two in another give "5 defect(s) in 2 class(es)".
std::string defect_summary(const SolidInspectionReport& report) {
    const std::uint64_t total = report.total();
    if (total == 0) return "solid";
    std::uint64_t classes = 0;
    for (const DefectClass c : all_defect_classes()) classes += report.count(c) != 0 ? 1 : 0;
    return std::to_string(total) + " defect(s) in " + std::to_string(classes) + " class(es)";
}

void print_inspection_row(std::ostream& out, std::string_view name,
                          const SolidInspectionReport& report, bool all_ids) {
    out << name << "  faces=" << report.face_count << " edges=" << report.edge_count
        << " verts=" << report.vertex_count << " volume=" << format_g(report.signed_volume) << "\n";
    // A class with no ids still gets its line with a 0, so the blocks of different meshes have the
    // same rows and can be compared line by line.
    for (const DefectClass c : all_defect_classes()) {
        const std::string_view label = defect_class_name(c);
        out << "  " << label;
        for (std::size_t pad = label.size(); pad < kNameWidth; ++pad) out << ' ';
        const std::vector<std::uint32_t>& ids = report.ids(c);
        out << ids.size();
        if (!ids.empty()) {
            out << "  " << defect_element_kind(c) << " ";
            print_ids(out, ids, all_ids);
        }
        out << "\n";
    }
    out << "  context: half-edge naked " << report.half_edge_naked_count
        << " (Mesh::naked_edge_count), redundant edge records " << report.redundant_edge_records
        << ", non-manifold edges " << report.non_manifold_edges << ", orientation conflicts "
        << report.orientation_conflicts << ", worst planarity "
        << format_g(report.max_planarity_deviation) << " m\n";
    // Either figure alone is enough to print the line. The vertex ids follow only if there are
    // some, so contact known by edges alone ends after the edge count.
    if (report.solid_contact_edges != 0 || !report.solid_contact_vertices.empty()) {
        out << "  solid contact (two solids touching, not a defect): "
            << report.solid_contact_vertices.size() << " vertex/vertices over "
            << report.solid_contact_edges << " edge(s)";
        if (!report.solid_contact_vertices.empty()) {
            out << "  vertex ";
            print_ids(out, report.solid_contact_vertices, all_ids);
        }
        out << "\n";
    }
    out << "  => " << defect_summary(report) << "\n";
}

}  // namespace zelkor
