// DWG import: the same model as a DXF of the same drawing for every release, the report, the
// placement rules, and the refusals of damaged files.
#include "exchange/dwg_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/dwg_drawing.h"
#include "exchange/dxf_reader.h"

namespace zelkor {
namespace {

using namespace dwg_test;

const int kReleases[] = {13, 14, 2000, 2004, 2007, 2010, 2013, 2018};

Mesh dxf_mesh(const std::string& text, Document* document = nullptr) {
    CadDrawing drawing;
    std::istringstream in(text);
    read_dxf_drawing(in, drawing);
    Mesh mesh;
    build_cad_drawing(drawing, mesh, document);
    return mesh;
}

void expect_same_geometry(const Mesh& dwg, const Mesh& dxf) {
    ASSERT_EQ(dwg.count_alive_faces(), dxf.count_alive_faces());
    ASSERT_EQ(dwg.count_alive_curves(), dxf.count_alive_curves());
    ASSERT_EQ(dwg.vertices().size(), dxf.vertices().size());
    for (std::size_t v = 0; v < dwg.vertices().size(); ++v) {
        const Vec3 a = dwg.vertices()[v].position();
        const Vec3 b = dxf.vertices()[v].position();
        const float tolerance = 1e-5f * (1.0f + std::fabs(b.x) + std::fabs(b.y) + std::fabs(b.z));
        ASSERT_NEAR(a.x, b.x, tolerance) << "vertex " << v;
        ASSERT_NEAR(a.y, b.y, tolerance) << "vertex " << v;
        ASSERT_NEAR(a.z, b.z, tolerance) << "vertex " << v;
    }
}

class DwgRelease : public ::testing::TestWithParam<int> {};

TEST_P(DwgRelease, GivesTheModelOfTheSameDrawingAsDxf) {
    const int release = GetParam();
    const std::string file = write_file(shared_drawing(release));
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(file, mesh, nullptr, &report)) << report.error;
    const Mesh reference = dxf_mesh(shared_drawing_dxf(release <= 14 ? 0 : 4));
    expect_same_geometry(mesh, reference);
    EXPECT_GT(mesh.count_alive_faces(), 0u);
    EXPECT_EQ(report.release_text, release <= 14 ? "R" + std::to_string(release) : std::to_string(release));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.insunits, release <= 14 ? 0u : 4u);
    EXPECT_FLOAT_EQ(report.unit_scale, release <= 14 ? 1.0f : 0.001f);
    EXPECT_EQ(report.blocks_defined, 2u);
    EXPECT_EQ(report.splines_imported, 2u);
    // The plain reference and the four grid copies.
    EXPECT_EQ(report.inserts_placed, 5u);
    EXPECT_EQ(report.inserts_refused, 0u);
    EXPECT_EQ(report.not_imported, "3 HATCH, 2 MTEXT");
    EXPECT_EQ(report.not_imported_count, 5u);
    EXPECT_EQ(report.unreadable, 0u);
    // 5 tables, 23 entities and vertices, 5 for the summary.
    EXPECT_EQ(report.objects, 33u);
    // LINE x5, ARC, CIRCLE, LWPOLYLINE x2, ELLIPSE, SPLINE x2, INSERT x3, POLYLINE x2.
    EXPECT_EQ(report.entities, 17u);
    ASSERT_FALSE(report.warnings.empty());
    EXPECT_EQ(report.warnings.back(),
              "DWG entities not imported (no Zelkor equivalent yet): 3 HATCH, 2 MTEXT.");
}

TEST_P(DwgRelease, BlocksBecomeDefinitionsAndInstancesWithADocument) {
    const int release = GetParam();
    Document document;
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(write_file(shared_drawing(release)), mesh, &document, &report));
    Document dxf_document;
    const Mesh reference = dxf_mesh(shared_drawing_dxf(release <= 14 ? 0 : 4), &dxf_document);
    expect_same_geometry(mesh, reference);
    ASSERT_EQ(document.definitions.size(), dxf_document.definitions.size());
    // The nested block is flattened into the one that model space references.
    ASSERT_EQ(document.definitions.size(), 1u);
    EXPECT_EQ(document.definitions[0].id, "dwg:Door");
    EXPECT_EQ(document.definitions[0].category, "dwg");
    ASSERT_EQ(document.root()->children.size(), dxf_document.root()->children.size());
    for (std::size_t i = 0; i < document.root()->children.size(); ++i) {
        const auto& a = document.root()->children[i];
        const auto& b = dxf_document.root()->children[i];
        EXPECT_EQ(a->name, b->name);
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(a->transform.m[k], b->transform.m[k], 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, DwgRelease, ::testing::ValuesIn(kReleases));

}  // namespace
}  // namespace zelkor
