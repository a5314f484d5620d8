// DXF export: exact bytes, the usable-edge rules, number text, replacing files, failures and
// parallel formatting that matches a serial run.
#include "exchange/dxf_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>

#include "core/document/document.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "exchange/dxf_fixtures.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor {
namespace {

using dxf_test::ScratchDir;
using dxf_test::write_file;

std::size_t count_lines(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n') ++n;
    }
    return n;
}

TEST(DxfExportTest, SquareFaceGivesFourLinesInSeventyTwoLines) {
    ScratchDir dir;
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}),
                        c = mesh.add_vertex({1, 1, 0}), d = mesh.add_vertex({0, 1, 0});
    ASSERT_TRUE(mesh.add_quad(a, b, c, d));
    const std::string path = (dir.path() / "square.dxf").string();
    ASSERT_TRUE(export_dxf(path, mesh));
    const std::string text = test::read_bytes(path);
    EXPECT_EQ(count_lines(text), 72u);
    // Every line feed follows a carriage return.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
    }
    EXPECT_EQ(text.rfind("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0"
                         "\r\n30\r\n0\r\n11\r\n1\r\n21\r\n0\r\n31\r\n0\r\n0\r\nLINE\r\n",
                         0),
              0u);
    const std::string tail = "\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(DxfExportTest, NumbersRoundTripInShortestForm) {
    ScratchDir dir;
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0.1f, -2.0f, 1000000.0f});
    const std::uint32_t b = mesh.add_vertex({1234567.0f, 0.00001f, 0.5f});
    const std::uint32_t c = mesh.add_vertex({-0.3f, 16777216.0f, 123456.7f});
    ASSERT_TRUE(mesh.add_triangle(a, b, c));
    const std::string path = (dir.path() / "n.dxf").string();
    ASSERT_TRUE(export_dxf(path, mesh));
    const std::string text = test::read_bytes(path);
    for (const char* want : {"\r\n0.1\r\n", "\r\n-2\r\n", "\r\n1e+06\r\n", "\r\n1.234567e+06\r\n",
                             "\r\n1e-05\r\n", "\r\n0.5\r\n", "\r\n1.6777216e+07\r\n",
                             "\r\n123456.7\r\n"}) {
        EXPECT_NE(text.find(want), std::string::npos) << want;
    }
    // Reading the numbers back gives the same bits.
    std::istringstream in(text);
    std::string code, value;
    std::vector<float> xs;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (code == "10\r") xs.push_back(std::stof(value));
    }
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(xs[1], 1234567.0f);
}

TEST(DxfExportTest, OnlyUsableEdgesAreWritten) {
    ScratchDir dir;
    Mesh mesh;
    std::uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = mesh.add_vertex({float(i), float(i * i), 0});
    ASSERT_TRUE(mesh.add_quad(v[0], v[1], v[2], v[3]));
    const std::string path = (dir.path() / "e.dxf").string();
    // A dead end vertex drops both edges that touch it.
    mesh.vertices().write(v[3]).alive = 0;
    ASSERT_TRUE(export_dxf(path, mesh));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u + 2u * 16u);
    // A dead edge is skipped too; soft, hidden and seam edges are written.
    mesh.edges().write(0).alive = 0;
    mesh.set_edge_soft(1, 1);
    mesh.set_edge_visible(1, 0);
    ASSERT_TRUE(export_dxf(path, mesh));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u + 1u * 16u);
    // A usable edge at an infinite or undefined coordinate refuses the export with its
    // reason: readers refuse "inf" and "nan", and leaving the edge out would lose it without
    // a word. The file written before stays as it was.
    const std::string before = test::read_bytes(path);
    EXPECT_TRUE(dxf_export_refusal(mesh).empty());
    for (float bad : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
        mesh.vertices().write(v[1]).set_position({1, bad, 0});
        EXPECT_EQ(dxf_export_refusal(mesh), kDxfNonFiniteMessage);
        EXPECT_FALSE(export_dxf(path, mesh));
        EXPECT_EQ(test::read_bytes(path), before);
        EXPECT_FALSE(export_dxf((dir.path() / "fresh.dxf").string(), mesh));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "fresh.dxf")) << "nothing is written";
    }
    // A dead vertex at such a coordinate is not written, so it refuses nothing.
    mesh.vertices().write(v[3]).set_position({std::nanf(""), 0, 0});
    mesh.vertices().write(v[1]).set_position({1, 1, 0});
    EXPECT_TRUE(dxf_export_refusal(mesh).empty());
    ASSERT_TRUE(export_dxf(path, mesh));
    // A half-edge or twin out of range.
    mesh.edges().write(1).half_edge = 99999;
    EXPECT_FALSE(export_dxf(path, mesh));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u);
}

TEST(DxfExportTest, EachDistinctSegmentIsOneLineLooseEdgesAndCurvesIncluded) {
    ScratchDir dir;
    Mesh mesh;
    // Two unit squares side by side, each with its own vertices (as a flattened copy holds
    // them): the shared side is one LINE, seven in all.
    for (int k = 0; k < 2; ++k) {
        const float x = float(k);
        ASSERT_TRUE(mesh.add_quad(mesh.add_vertex({x, 0, 0}), mesh.add_vertex({x + 1, 0, 0}),
                                  mesh.add_vertex({x + 1, 1, 0}), mesh.add_vertex({x, 1, 0})));
    }
    const std::string path = (dir.path() / "s.dxf").string();
    ASSERT_TRUE(export_dxf(path, mesh));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u + 7u * 16u);
    // A closed three-point curve adds its three sides; one of them runs over a square's side
    // the other way round and is not written again.
    Curve curve;
    curve.points = {{0, 1, 0}, {0, 0, 0}, {0, 0, 5}};
    curve.closed = 1;
    mesh.curves().push_back(curve);
    DxfSegments segments;
    EXPECT_EQ(segments.add_mesh(mesh), 9u);
    // Placed by a transform, the same segments are new.
    const Mat4 up = Mat4::translation({0, 0, 10});
    EXPECT_EQ(segments.add_mesh(mesh, &up), 9u);
    EXPECT_EQ(segments.size(), 18u);
    EXPECT_EQ(segments.ends()[18].z, 10.0f);
    ASSERT_TRUE(export_dxf_segments(path, segments));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u + 18u * 16u);
}

// The shown model's lines: a group holding loose edges alone is taken at its place (the
// visible walk passes over such a mesh), a hidden group is not.
TEST(DxfExportTest, ShownLinesTakeGroupsOfLooseEdgesAtTheirPlace) {
    Document doc;
    SceneNode* lines = doc.create_group(doc.root(), "Lines");
    lines->transform = Mat4::translation({0, 0, 5});
    test::add_loose_square(doc.mutable_node_mesh(lines), 0);
    SceneNode* hidden = doc.create_group(doc.root(), "Hidden");
    test::add_loose_square(doc.mutable_node_mesh(hidden), 2);
    hidden->visible = false;
    // The root's own mesh stands in through the override, as the console's working mesh does.
    Mesh root;
    test::add_loose_square(root, 1);

    DxfSegments segments;
    EXPECT_EQ(segments.add_shown(doc, &root), 8u);
    std::vector<float> heights;
    for (const Vec3& p : segments.ends()) heights.push_back(p.z);
    // The root's square first (tree order), then the group's, raised by its placement.
    EXPECT_EQ(heights, (std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5}));
    ScratchDir dir;
    const std::string path = (dir.path() / "shown.dxf").string();
    ASSERT_TRUE(export_dxf_document(path, doc, &root));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u + 8u * 16u);
    // Without loose edges anywhere there is nothing to write.
    Document empty;
    EXPECT_FALSE(export_dxf_document((dir.path() / "none.dxf").string(), empty));
}

TEST(DxfExportTest, EmptyMeshWritesTheEmptySectionAndFails) {
    ScratchDir dir;
    const std::string path = (dir.path() / "empty.dxf").string();
    Mesh mesh;
    EXPECT_FALSE(export_dxf(path, mesh));
    EXPECT_EQ(test::read_bytes(path), "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

TEST(DxfExportTest, SecondExportReplacesTheFile) {
    ScratchDir dir;
    const std::string path = write_file(dir, "r.dxf", std::string(10000, 'x'));
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}),
                        c = mesh.add_vertex({1, 1, 0});
    ASSERT_TRUE(mesh.add_triangle(a, b, c));
    ASSERT_TRUE(export_dxf(path, mesh));
    EXPECT_EQ(count_lines(test::read_bytes(path)), 8u + 3u * 16u);
    EXPECT_EQ(test::read_bytes(path).find('x'), std::string::npos);
}

TEST(DxfExportTest, WriteFailuresReturnFalseAndKeepTheOldFile) {
    ScratchDir dir;
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}),
                        c = mesh.add_vertex({1, 1, 0});
    ASSERT_TRUE(mesh.add_triangle(a, b, c));
    EXPECT_FALSE(export_dxf((dir.path() / "no" / "such" / "folder.dxf").string(), mesh));
    EXPECT_FALSE(export_dxf("", mesh));
    EXPECT_FALSE(export_dxf(dir.path().string() + "/", mesh));
    if (::geteuid() != 0) {
        const std::string path = write_file(dir, "locked.dxf", "old");
        ::chmod(path.c_str(), 0444);
        EXPECT_FALSE(export_dxf(path, mesh));
        EXPECT_EQ(test::read_bytes(path), "old");
    }
}

TEST(DxfExportTest, ParallelFormattingMatchesASerialRun) {
    ScratchDir dir;
    Mesh mesh;
    // 130 x 130 quads, unlinked: 67,600 edges over 34,060 distinct sides, three formatting
    // blocks of 16,384 (two or fewer run serially).
    const int n = 130;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) mesh.add_vertex({x * 0.1f, y * 0.37f, float(x ^ y) * 1e-3f});
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::uint32_t i = y * (n + 1) + x;
            mesh.add_quad(i, i + 1, i + n + 2, i + n + 1);
        }
    }
    const std::string many = (dir.path() / "many.dxf").string();
    const std::string one = (dir.path() / "one.dxf").string();
    ASSERT_TRUE(export_dxf(many, mesh));
    {
        ParallelThreadLimit limit(1);
        ASSERT_TRUE(export_dxf(one, mesh));
    }
    const std::string a = test::read_bytes(many);
    EXPECT_EQ(a, test::read_bytes(one));
    EXPECT_EQ(count_lines(a), 8u + 16u * 34060u);
}

}  // namespace
}  // namespace zelkor
