// The defect report blocks of mesh-check: padding, the 12-id rule and its tail, the solid
// contact line, the verdict and the total over rows.
#include "cli/commands/defect_report.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

namespace zelkor {
namespace {

// Builds a run of consecutive ids, so the expected text is easy to derive: ids_from(100, 12) gives
// 100 to 111.
std::vector<std::uint32_t> ids_from(std::uint32_t first, std::size_t count) {
    std::vector<std::uint32_t> ids(count);
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// Prints one report under a fixed row name into a string. The flag is passed on as the choice
// between a shortened id list and a full one.
std::string block(const SolidInspectionReport& report, bool all_ids) {
    std::ostringstream out;
    print_inspection_row(out, "Model/Wall", report, all_ids);
    return out.str();
}

// Pins the complete block, so the column widths and the order of the classes are part of the
// contract. A class with no findings still gets its line with a 0.
TEST(DefectReport, CleanReportIsSolid) {
    SolidInspectionReport report;
    report.face_count = 6;
    report.edge_count = 12;
    report.vertex_count = 8;
    report.signed_volume = 1.0f;
    // The deviation shows up in the context line but adds no defect: the verdict stays solid.
    report.max_planarity_deviation = 2.5e-5f;
    EXPECT_EQ(block(report, false),
              "Model/Wall  faces=6 edges=12 verts=8 volume=1\n"
              "  Degenerate faces      0\n"
              "  Non-planar faces      0\n"
              "  Duplicate faces       0\n"
              "  Internal faces        0\n"
              "  Stray edges           0\n"
              "  Naked edges           0\n"
              "  Non-manifold vertices 0\n"
              "  Reversed faces        0\n"
              "  context: half-edge naked 0 (Mesh::naked_edge_count), redundant edge records 0, "
              "non-manifold edges 0, orientation conflicts 0, worst planarity 2.5e-05 m\n"
              "  => solid\n");
    EXPECT_EQ(defect_summary(report), "solid");
}

// Tests both sides of the limit in one report. Twelve naked edges are listed in full without a
// tail; thirteen reversed faces show ids 0 to 11 and then +1 for the one left out.
TEST(DefectReport, TwelveIdsThenATailUnlessAllAreAsked) {
    SolidInspectionReport report;
    report.naked_edges = ids_from(100, 12);
    report.reversed_faces = ids_from(0, 13);
    // This count belongs to the context line. The verdict adds the listed ids, 12 + 13 = 25 in two
    // classes, and leaves this number out.
    report.half_edge_naked_count = 12;
    const std::string shown = block(report, false);
    EXPECT_NE(shown.find("  Naked edges           12  edge "
                         "100,101,102,103,104,105,106,107,108,109,110,111\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("  Reversed faces        13  face 0,1,2,3,4,5,6,7,8,9,10,11,... (+1, "
                         "--ids for all)\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("  => 25 defect(s) in 2 class(es)\n"), std::string::npos);
    const std::string all = block(report, true);
    EXPECT_NE(all.find("  Reversed faces        13  face 0,1,2,3,4,5,6,7,8,9,10,11,12\n"),
              std::string::npos)
        << all;
}

// Contact between solids is reported apart from the defects, so the verdict stays solid. Edges
// alone are enough to bring the line out, even with no contact vertices.
TEST(DefectReport, SolidContactLineOnlyWithContact) {
    SolidInspectionReport report;
    report.solid_contact_edges = 4;
    std::string text = block(report, false);
    EXPECT_NE(text.find("  solid contact (two solids touching, not a defect): 0 vertex/vertices "
                        "over 4 edge(s)\n  => solid\n"),
              std::string::npos)
        << text;
    // Fourteen ids run from 7 to 20; the first twelve end at 18, which leaves +2 for the tail.
    report.solid_contact_vertices = ids_from(7, 14);
    text = block(report, false);
    EXPECT_NE(text.find("  solid contact (two solids touching, not a defect): 14 vertex/vertices "
                        "over 4 edge(s)  vertex 7,8,9,10,11,12,13,14,15,16,17,18,... (+2, --ids "
                        "for all)\n"),
              std::string::npos)
        << text;
    // With neither edges nor vertices in contact the line is left out altogether, unlike the
    // defect classes, which print a zero.
    EXPECT_EQ(block(SolidInspectionReport{}, false).find("solid contact"), std::string::npos);
}

// Two degenerate faces and one stray edge give 3 defects in 2 classes. The total adds up the rows,
// so the same report twice gives 6, and no rows give 0.
TEST(DefectReport, VerdictAndTotalCountEveryListedId) {
    SolidInspectionReport report;
    report.degenerate_faces = {1, 2};
    report.stray_edges = {9};
    EXPECT_EQ(defect_summary(report), "3 defect(s) in 2 class(es)");
    const std::vector<InspectedMesh> rows = {{"a", report}, {"b", report}};
    EXPECT_EQ(total_defects(rows), 6u);
    EXPECT_EQ(total_defects({}), 0u);
}

}  // namespace
}  // namespace zelkor
