// The window's import road: what an importer noted reaches the import's summary, whose " · "
// items the window's import report shows one per line.
#include "exchange/import_into_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exchange/dwg_drawing.h"
#include "exchange_fixtures.h"

namespace zelkor {
namespace {

TEST(ImportIntoMesh, TheSummaryCarriesTheImportersNotes) {
    const struct {
        const char* name;
        std::string bytes;
        std::string summary;
    } cases[] = {
        {"r14.dwg", dwg_test::write_file(dwg_test::shared_drawing(14)),
         " · the drawing names no unit; read as metres (1 unit = 1 m)"},
        {"plain.dxf", dwg_test::shared_drawing_dxf(0),
         " · the drawing names no unit; read as metres (1 unit = 1 m)"},
        {"mm.dxf", dwg_test::shared_drawing_dxf(4), ""},
        {"trailing.stl", test::binary_stl_triangle() + "xyz",
         " · 3 bytes past the last triangle were not read"},
        {"exact.stl", test::binary_stl_triangle(), ""},
        {"nan.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt nan 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n",
         " · 1 face kept without texture coordinates: a coordinate that is not a finite number "
         "or lies beyond 1e12"},
    };
    test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        test::write_bytes(path, c.bytes);
        Mesh mesh;
        std::string summary;
        ASSERT_TRUE(import_into_mesh(path, mesh, &summary)) << summary;
        // The DXF and DWG summaries begin with their counts; the notes come last.
        EXPECT_TRUE(summary.ends_with(c.summary)) << summary;
        if (c.summary.empty()) {
            EXPECT_EQ(summary.find("names no unit"), std::string::npos) << summary;
            EXPECT_EQ(summary.find("not read"), std::string::npos) << summary;
        }
    }
}

}  // namespace
}  // namespace zelkor
