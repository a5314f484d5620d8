// ASCII STL import: facets of three vertices only, numbers, keywords in any case.
#include "exchange/stl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/import_finish.h"
#include "exchange_fixtures.h"
#include "stl_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using test::ScratchDir;
using test::write_bytes;

TEST(StlImport, AsciiFacetsOfThreeVerticesOnly) {
    ScratchDir dir;
    const std::string path = dir.file("a.stl");
    write_bytes(path,
                "solid test\r\n"
                "  facet normal 0 0 1\r\n    outer loop\r\n"
                "      vertex 0 0 0\r\n      vertex 1 0 0\r\n      vertex 1 1 0\r\n"
                "    endloop\r\n  endfacet\r\n"
                "\n"
                "\tfacet normal 0 0 1\n outer loop\n"
                " vertex 0 0 0\n vertex 1 1 0\n vertex 0 1 0\n vertex 0 2 0\n"
                " endloop\n endfacet\n"
                "facet\n vertex 2 0 0\n vertex 3 0 0\nendfacet\n"
                "vertexes 5 5 5\n"  // outside a facet: no triangle
                "facet normal 0 0 1\n"
                " vertex 2 2 0\n vertex 3 2 0\n vertexes 2 3 0\n"
                "endfacet\n"
                "endsolid test\n");
    Mesh m;
    ASSERT_TRUE(import_stl_ascii(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);  // the first and the last ("vertexes" is a vertex line)
    // After "vertex" comes "es 2 3 0": no readable number, so the corner is (0, 0, 0).
    ASSERT_EQ(m.vertices().size(), 6u);
    EXPECT_EQ(m.vertices()[5].position(), (Vec3{0, 0, 0}));
    ASSERT_TRUE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_EQ(m.count_alive_vertices(), 5u);
}

TEST(StlImport, AsciiUnreadableNumbersAreZero) {
    ScratchDir dir;
    const std::string path = dir.file("a.stl");
    write_bytes(path,
                "facet\n vertex 1 2\n vertex 4 nan 6\n vertex 7 8 9e99\nendfacet\n");
    Mesh m;
    ASSERT_TRUE(import_stl_ascii(path, m));
    ASSERT_EQ(m.vertices().size(), 3u);
    EXPECT_EQ(m.vertices()[0].position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(m.vertices()[1].position(), (Vec3{4, 0, 0}));
    EXPECT_EQ(m.vertices()[2].position(), (Vec3{7, 8, 0}));
}

// Upper-cases every ASCII letter of TEXT from byte FROM on.
std::string upper_from(std::string text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
    return text;
}

// ASCII keywords count in any case: a file whose last facets are in capitals, one in
// capitals throughout (its bytes 80 to 83 are spaces, a count of 538,976,288 triangles that
// the binary reader must not take) and one in mixed case give every face the binary copy of
// the same triangles gives.
TEST(StlImport, AsciiKeywordsCountInAnyCase) {
    const std::vector<Triangle> soup = grid_soup(12, kPlain);
    ASSERT_EQ(soup.size(), 288u);
    const auto text = [](float f) { return std::to_string(f); };
    const std::string lower = ascii_stl(soup, "field", text);
    // The last two facets: everything from the 287th "facet" line on.
    std::size_t from = std::string::npos;
    for (int k = 0; k < 2; ++k) from = lower.rfind("facet normal", from - 1);
    std::string capitals = "SOLID" + std::string(100, ' ') + lower.substr(lower.find('\n'));
    capitals = upper_from(capitals, 0);
    ASSERT_EQ(stl_u32_at(capitals, 80), 538976288u);
    std::string mixed = lower;
    for (const char* word : {"facet normal", "outer loop", "vertex", "endloop", "endfacet"}) {
        const std::string w = word;
        std::string title = upper_from(w.substr(0, 1), 0) + w.substr(1);
        for (std::size_t at = mixed.find(w); at != std::string::npos; at = mixed.find(w, at + 1)) {
            // "endfacet" holds "facet": only whole keywords at a line's start are changed.
            if (at > 0 && mixed[at - 1] != '\n') continue;
            mixed.replace(at, w.size(), title);
        }
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"last two facets in capitals", upper_from(lower.substr(0, lower.rfind("endsolid")), from) +
                                            "endsolid field\n"},
        {"capitals throughout", capitals},
        {"each keyword capitalised", mixed},
    };
    ScratchDir dir;
    const std::string binary = dir.file("binary.stl");
    write_bytes(binary, binary_stl(soup));
    Mesh want;
    ASSERT_TRUE(import_stl(binary, want));
    ASSERT_EQ(want.count_alive_faces(), 288u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("ascii.stl");
        write_bytes(path, c.bytes);
        Mesh loose;
        ASSERT_TRUE(import_stl_ascii(path, loose));
        EXPECT_EQ(loose.count_alive_faces(), 288u);
        Mesh m;
        ImportReport report;
        ASSERT_TRUE(import_stl(path, m, &report)) << report.refusal;
        EXPECT_EQ(m.count_alive_faces(), 288u);
        EXPECT_EQ(test::mesh_dump(m), test::mesh_dump(want));
    }
}

}  // namespace
}  // namespace zelkor
