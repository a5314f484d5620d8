// ASCII STL import: facets of three vertices only, the numbers of vertex lines, files that end
// inside a facet and facets that begin inside one, keywords in any case.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exchange/import_finish.h"
#include "exchange/stl.h"
#include "exchange_fixtures.h"
#include "stl_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using test::ScratchDir;
using test::write_bytes;

// Both readers refuse BYTES (written to PATH): the ASCII reader with REFUSAL, import_stl with
// it after "ASCII STL: "; nothing is kept, counted or noted.
void expect_ascii_refusal(const std::string& path, const std::string& bytes,
                          const std::string& refusal) {
    write_bytes(path, bytes);
    Mesh m;
    ImportReport report;
    EXPECT_FALSE(import_stl_ascii(path, m, &report));
    EXPECT_EQ(report.refusal, refusal);
    EXPECT_EQ(m.vertices().size(), 0u);
    EXPECT_FALSE(import_stl(path, m, &report));
    EXPECT_EQ(report.refusal, "ASCII STL: " + refusal);
    EXPECT_EQ(report.dropped(), 0u);
    EXPECT_EQ(report.notes, std::vector<std::string>{});
    EXPECT_EQ(m.vertices().size(), 0u);
}

// Facets of other than three vertices are dropped and counted in a note that names the first
// one's line; the rest are read (line ends of either kind, indented keywords, a vertex outside
// a facet passed over).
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
                "vertex 5 5 5\n"  // outside a facet: no triangle
                "facet normal 0 0 1\n"
                " vertex 2 2 0\n vertex 3 2 0\n vertex 2 3 0\n"
                "endfacet\n"
                "facet normal 0 0 1\nendfacet\n"
                "endsolid test\n");
    const std::string note =
        "3 facets dropped: other than three vertices (the first, at line 10, has 4)";
    Mesh m;
    ImportReport report;
    ASSERT_TRUE(import_stl_ascii(path, m, &report)) << report.refusal;
    EXPECT_EQ(m.count_alive_faces(), 2u);  // the first and the last of three vertices
    ASSERT_EQ(m.vertices().size(), 6u);
    EXPECT_EQ(m.vertices()[5].position(), (Vec3{2, 3, 0}));
    EXPECT_EQ(report.notes, std::vector<std::string>{note});
    ASSERT_TRUE(import_stl(path, m, &report)) << report.refusal;
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_EQ(m.count_alive_vertices(), 6u);
    EXPECT_EQ(import_notes_text(report), note + "\n");
    EXPECT_EQ(report.refusal, "");
    // One facet of four beside one of three.
    write_bytes(path,
                "facet\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendfacet\n"
                "facet\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendfacet\n");
    ASSERT_TRUE(import_stl(path, m, &report)) << report.refusal;
    EXPECT_EQ(m.count_alive_faces(), 1u);
    EXPECT_EQ(import_notes_text(report),
              "1 facet dropped: other than three vertices (the one at line 1 has 4)\n");
    // No facet left, one dropped for its corners and one for its vertices: the import fails
    // with both counted and no reason of its own, for the caller to name them.
    write_bytes(path,
                "facet\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 0\nendfacet\n"
                "facet\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendfacet\n");
    EXPECT_FALSE(import_stl(path, m, &report));
    EXPECT_EQ(report.refusal, "");
    EXPECT_EQ(report.dropped_collapsed, 1u);
    EXPECT_EQ(report.dropped(), 1u);
    EXPECT_EQ(report.notes, std::vector<std::string>{
                                "1 facet dropped: other than three vertices (the one at line 6 "
                                "has 4)"});
    EXPECT_EQ(m.count_alive_faces(), 0u);
}

// A vertex line holds three numbers, each a whole word: a word that is no number (a NaN or an
// infinity is none, nor a number with more after it), too few numbers or more words than three
// refuse the file, naming the line and the word or the count, inside a facet or not; nothing is
// kept or counted. A longer keyword than "vertex" makes a vertex line whose first word is what
// follows the keyword.
TEST(StlImport, AsciiVertexLinesOfAnythingButThreeNumbersAreRefused) {
    const std::string facet =
        "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n";
    const std::string close = "endloop\nendfacet\nendsolid s\n";
    const struct {
        const char* line;
        const char* refusal;
    } cases[] = {
        {"vertex nan 1 0", "the vertex's x \"nan\" is not a number"},
        {"vertex 2 x 5", "the vertex's y \"x\" is not a number"},
        {"vertex 4 inf 6", "the vertex's y \"inf\" is not a number"},
        {"vertex 7 8 -infinity", "the vertex's z \"-infinity\" is not a number"},
        {"vertex 2 5", "the vertex has 2 numbers, not 3"},
        {"vertex 2\r", "the vertex has 1 number, not 3"},
        {"  vertex", "the vertex has no numbers"},
        {"vertex 1,5 2 3", "the vertex's x \"1,5\" is not a number"},
        {"vertex 12abc 0 0", "the vertex's x \"12abc\" is not a number"},
        {"vertex 1 1e 0", "the vertex's y \"1e\" is not a number"},
        {"vertex 1 1 +-1", "the vertex's z \"+-1\" is not a number"},
        {"vertex 0x10 1 1", "the vertex's x \"0x10\" is not a number"},
        {"VERTEX 1 1 \x01", "the vertex's z \"\\x01\" is not a number"},
        {"vertexes 2 3 0", "the vertex's x \"es\" is not a number"},
        {"vertex 1 2 3 4", "the vertex has 4 numbers, not 3"},
        {"vertex 1 2 3 1e99 -5\r", "the vertex has 5 numbers, not 3"},
        {"vertex 0.1 0.2 0.3 and more", "the vertex has 5 words, not 3"},
        {"vertex 1 2 3 nan", "the vertex has 4 words, not 3"},
        {"vertex 1 2 3\t4", "the vertex has 4 numbers, not 3"},
    };
    ScratchDir dir;
    const std::string path = dir.file("v.stl");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // In the third place of a facet, and on a line of its own before any facet.
        for (const bool outside : {false, true}) {
            expect_ascii_refusal(path,
                                 outside
                                     ? std::string(c.line) + "\n" + facet + "vertex 1 1 0\n" + close
                                     : facet + c.line + "\n" + close,
                                 (outside ? "line 1: " : "line 6: ") + std::string(c.refusal));
        }
    }
}

// Numbers are read as a stream writes them: a plus sign, no digits before or after the point,
// capital exponents, a negative zero, blanks of any kind between them and after the third.
// One past the float range counts as beyond the model's range (its facet dropped and
// counted); one too small for a float reads as its nearest, which may be zero.
TEST(StlImport, AsciiNumbersReadAsTheyAreWritten) {
    const std::string many(300, '0');
    const struct {
        std::string vertex;
        Vec3 want;
        std::uint64_t beyond;  // facets dropped for a coordinate beyond the model's range
    } cases[] = {
        {"+1 .5 5.", {1, 0.5f, 5}, 0},
        {"1E2\t-0 2.5e-1", {100, -0.0f, 0.25f}, 0},
        {"1e-50 -1e-400 7", {0, -0.0f, 7}, 0},
        {"1.5e-45 0 0", {std::numeric_limits<float>::denorm_min(), 0, 0}, 0},
        {"0.1 0.2 0.3 \t\v\f\r", {0.1f, 0.2f, 0.3f}, 0},
        {"0 0 0." + many + many + "1", {0, 0, 0}, 0},
        {"1e39 0 0", {}, 1},
        {"0 -1e400 0", {}, 1},
        {"0 0 1" + many + many, {}, 1},
        {"7 8 9e99", {}, 1},
    };
    ScratchDir dir;
    const std::string path = dir.file("n.stl");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertex.substr(0, 40));
        write_bytes(path,
                    "facet\nvertex " + c.vertex + "\nvertex 10 10 10\nvertex 10 11 10\nendfacet\n");
        Mesh m;
        ImportReport report;
        const bool ok = import_stl_ascii(path, m, &report);
        EXPECT_EQ(report.dropped_out_of_range, c.beyond);
        if (c.beyond > 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(report.refusal, "");
            continue;
        }
        ASSERT_TRUE(ok) << report.refusal;
        ASSERT_EQ(m.vertices().size(), 3u);
        const Vec3 p = m.vertices()[0].position();
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(c.want.x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(c.want.y));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.z), std::bit_cast<std::uint32_t>(c.want.z));
    }
}

// A facet that does not end (no "endfacet" after its "facet" line) is refused: a file that ends
// inside it names where it ends and where the facet begins, whether it is cut at a line end or
// inside a line, and a facet line inside it names both lines, whatever the earlier facet holds.
// Nothing of the file is kept or counted, the facets read and dropped before it included. A
// file that ends after a facet's end, without "endsolid", is read whole.
TEST(StlImport, AsciiFacetThatDoesNotEndIsRefused) {
    const std::string whole = ascii_stl(grid_soup(12, kPlain), "cut", test::real_text);
    // Line n begins at starts[n - 1]; facet k (from 0) begins at line 2 + 7 k, with its outer
    // loop, three vertices, endloop and endfacet on the six lines after.
    std::vector<std::size_t> starts{0};
    for (std::size_t at = whole.find('\n'); at != std::string::npos;
         at = whole.find('\n', at + 1)) {
        starts.push_back(at + 1);
    }
    const auto lines = [&](std::size_t n) { return whole.substr(0, starts[n]); };
    // A field whose facets 7, 9, 72 and 98 are dropped for their corners, the 101st (from line
    // 702) without its endloop and endfacet lines: the 102nd begins at line 707.
    std::string field = ascii_stl(grid_soup(12, kFarAndCollapsed), "field", test::real_text);
    std::size_t endloop = 0;  // where line 707 begins
    for (int line = 1; line < 707; ++line) endloop = field.find('\n', endloop) + 1;
    field.erase(endloop, field.find("facet normal", endloop) - endloop);
    const std::string facet = "facet normal 0 0 1\nouter loop\n";
    const std::string corners = "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\n";
    const std::string close = "endloop\nendfacet\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {"after the first vertex of the 173rd facet", lines(2 + 7 * 172 + 2),
         "the file ends at line 1208, inside the facet that begins at line 1206"},
        {"inside its second vertex's line", whole.substr(0, starts[1208] + 9),
         "the file ends at line 1209, inside the facet that begins at line 1206"},
        {"after the last facet's loop", lines(2 + 7 * 287 + 5),
         "the file ends at line 2016, inside the facet that begins at line 2011"},
        {"after its first line", lines(2),
         "the file ends at line 2, inside the facet that begins at line 2"},
        {"a facet after three vertices, no endloop or endfacet",
         "solid s\n" + facet + corners + facet + corners + close + "endsolid s\n",
         "line 7: a facet begins inside the facet that begins at line 2, before its \"endfacet\""},
        {"a facet after an endloop but no endfacet",
         "solid s\n" + facet + corners + "endloop\n" + facet + corners + close + "endsolid s\n",
         "line 8: a facet begins inside the facet that begins at line 2, before its \"endfacet\""},
        {"a facet line after a facet line", "FACET\nFACET NORMAL 0 0 1\n" + corners + "ENDFACET\n",
         "line 2: a facet begins inside the facet that begins at line 1, before its \"endfacet\""},
        {"a facet after a facet of four vertices",
         facet + corners + "vertex 0 1 0\n" + close + facet + corners + facet + corners + close,
         "line 14: a facet begins inside the facet that begins at line 9, before its "
         "\"endfacet\""},
        {"a facet after facets dropped for their corners", field,
         "line 707: a facet begins inside the facet that begins at line 702, before its "
         "\"endfacet\""},
    };
    ScratchDir dir;
    const std::string path = dir.file("cut.stl");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_ascii_refusal(path, c.bytes, c.refusal);
    }
    write_bytes(path, lines(1 + 7 * 172));
    Mesh m;
    ImportReport report;
    ASSERT_TRUE(import_stl(path, m, &report)) << report.refusal;
    EXPECT_EQ(m.count_alive_faces(), 172u);
    EXPECT_EQ(import_notes_text(report), "");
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
