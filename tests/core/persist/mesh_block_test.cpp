#include "core/persist/mesh_block.h"
#include "core/persist/line_fields.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "core/foundation/background.h"
#include "core/foundation/parallel.h"
#include "core/mesh/record_blocks.h"
#include "core/persist/line_fields.h"
#include "persist_fixtures.h"
#include "support/edge_signatures.h"
#include "tests/core/mesh/mesh_compare.h"

using namespace zelkor;
using zelkor::test::expect_meshes_equal;
using zelkor::test::mesh_text;
using zelkor::test::read_block_text;

namespace {

// The lines of WANT against the lines of GOT from the start, one by one, so that a failure
// names the first wrong line rather than two long texts.
::testing::AssertionResult same_lines(const std::string& got, const std::string& want) {
    std::istringstream want_lines(want);
    std::istringstream got_lines(got);
    std::string a;
    std::string b;
    for (std::size_t line = 1; std::getline(want_lines, a); ++line) {
        if (!std::getline(got_lines, b)) return ::testing::AssertionFailure() << "no line " << line;
        if (b != a) {
            return ::testing::AssertionFailure() << "line " << line << ": \"" << b << "\", not \"" << a << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(MeshBlock, EmptyMeshIsSixLines) {
    EXPECT_EQ(mesh_text(Mesh()), "MESH\nVERTICES 0\nFACES 0\nLAYER_VIS 1\n0 1\nENDMESH\n");
}

TEST(MeshBlock, LinesOfVerticesFacesAndSections) {
    Mesh m;
    m.add_vertex({2.5f, 0, -1.25f});
    m.add_vertex({1, 0, 0});
    m.add_vertex({1, 1, 0});
    m.add_vertex({0, 1, 0});
    const auto f = *m.add_quad(0, 1, 2, 3);
    m.set_face_extras(f, FaceExtras{-1, 1, 0});
    const std::string t = mesh_text(m);
    EXPECT_NE(t.find("VERTICES 4\n1 2.5 0 -1.25\n"), std::string::npos) << t;
    EXPECT_NE(t.find("FACES 1\n4 0 0 1 0 1 2 3\n"), std::string::npos) << t;
    EXPECT_NE(t.find("FACE_EXTRAS 1\n0 -1 1 0\n"), std::string::npos) << t;
}

// Save and load give back every field, every coordinate bit for bit, and a
// second save writes the same text.
TEST(MeshBlock, RoundTripKeepsEveryFieldAndTheText) {
    const Mesh original = test::sample_mesh();
    const std::string text = mesh_text(original);
    for (bool stream_path : {false, true}) {
        Mesh back;
        std::string last;
        ASSERT_TRUE(read_block_text(text, back, stream_path, &last)) << read_failure_message();
        EXPECT_EQ(last, "ENDMESH");
        expect_meshes_equal(original, back);
        EXPECT_EQ(mesh_text(back), text);
    }
    EXPECT_NE(text.find("\n1 123456.7 0 0\n"), std::string::npos) << "no digits dropped";
    EXPECT_NE(text.find("\n0 -0 4 0.1\n"), std::string::npos) << "dead vertex written";
}

TEST(MeshBlock, DeadElementsKeepIdsAndFaceIndicesCountAliveFacesOnly) {
    const Mesh original = test::sample_mesh();
    const std::string text = mesh_text(original);
    EXPECT_NE(text.find("FACES 3\n"), std::string::npos);
    Mesh back;
    ASSERT_TRUE(read_block_text(text, back));
    EXPECT_EQ(back.vertices()[5].alive, 0);
    EXPECT_EQ(back.vertices()[6].alive, 1);
    // The dimension fastened to a face still names the triangle (3, 2, 4).
    const Dimension& d = back.dimensions()[1];
    ASSERT_EQ(d.anchor_b.kind, kAnchorFace);
    EXPECT_EQ(back.face_vertices(d.anchor_b.element), (std::vector<std::uint32_t>{3, 2, 4}));
    EXPECT_EQ(d.anchor_a.kind, kAnchorVertex);
    EXPECT_EQ(d.anchor_a.element, 0u);
}

// A grid of more than two line blocks and several chunks of edges, with a long ring, loose
// edges and soft, hidden and seam edges (some where two faces meet, some on one face only).
static Mesh flagged_grid() {
    Mesh m;
    const std::uint32_t n = 200;  // 40000 vertices, 39601 quads: more than two blocks each
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) m.add_vertex({x * 0.1f, y * 0.37f, x * 1e-3f});
    }
    for (std::uint32_t y = 0; y + 1 < n; ++y) {
        for (std::uint32_t x = 0; x + 1 < n; ++x) {
            m.add_quad(y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x);
        }
    }
    std::vector<std::uint32_t> ring;
    for (std::uint32_t k = 0; k < 25; ++k) ring.push_back(m.add_vertex({float(k), 90.0f + float(k % 3), 5}));
    EXPECT_TRUE(m.add_ngon(ring));
    for (std::uint32_t y = 0; y < n / 2; ++y) m.link_face_boundary_edges({y * (n - 1) + 3, y * (n - 1) + 4});
    for (std::uint32_t e = 0; e < m.edges().size(); e += 7) m.edges().write(e).soft = 1;
    for (std::uint32_t e = 3; e < m.edges().size(); e += 11) m.edges().write(e).visible = 0;
    for (std::uint32_t e = 5; e < m.edges().size(); e += 13) m.edges().write(e).seam = 1;
    for (std::uint32_t k = 0; k < 1000; ++k) EXPECT_TRUE(add_loose_edge(m, 7 * k, 7 * k + 3));
    return m;
}

// Lines, sections and their order do not depend on the threads that write them; the text
// read back writes the same text again.
TEST(MeshBlock, OutputIsTheSameForAnyThreadCount) {
    const Mesh m = flagged_grid();
    const std::string parallel = mesh_text(m);
    for (const char* word : {"\n25 0 0 1 40000 40001 ", "\nLOOSE_EDGES 1000\n0 3 0 1 0\n",
                             "\nSOFT_EDGES ", "\nHIDDEN_EDGES ", "\nSEAM_EDGES "}) {
        EXPECT_NE(parallel.find(word), std::string::npos) << word;
    }
    Mesh back;
    ASSERT_TRUE(read_block_text(parallel, back)) << read_failure_message();
    EXPECT_EQ(mesh_text(back), parallel);
    ParallelThreadLimit one(1);
    EXPECT_EQ(mesh_text(m), parallel);
}

// On an ordinary thread a large mesh lists its faces beside its vertex lines and, without
// UVs, makes the sections after the face lines beside the vertex and face lines; a background
// worker does all in its turn. The same text either way, whole or handed to a sink, with the
// same count of numbers that are not finite (a guide's end here), so a model is refused
// alike; with dead faces, face extras and UVs too, whose lines name faces by block index.
TEST(MeshBlock, SectionsMadeBesideTheFaceLinesAreTheSectionsMadeInTheirTurn) {
    for (const bool uvs : {false, true}) {
        SCOPED_TRACE(uvs ? "dead faces, extras and UVs" : "flagged grid");
        Mesh m = flagged_grid();
        m.add_guide({0.0f, 0.0f, 0.0f}, {std::nanf(""), 1.0f, 2.0f}, 0);
        m.add_guide({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0);
        if (uvs) {
            const std::uint32_t faces = static_cast<std::uint32_t>(m.faces().size());
            for (std::uint32_t f = 17; f < faces; f += 3001) ASSERT_TRUE(m.erase_face(f));
            for (std::uint32_t f = 2; f < faces; f += 9) {
                if (!m.faces()[f].alive || m.face_vertices(f).size() != 4) continue;
                const float s = float(f) * 1e-3f;
                ASSERT_TRUE(m.set_face_uvs(f, {{s, 0.0f}, {1.0f, s}, {0.5f, 0.5f}, {0.0f, 1.0f}}));
            }
            for (std::uint32_t f = 5; f < faces; f += 4099) {
                if (!m.faces()[f].alive) continue;
                FaceExtras x;
                x.back_material = 2;
                m.set_face_extras(f, x);
            }
        }
        struct Made {
            std::string text;
            std::string sunk;  // what a sink took, then what the output kept
            std::uint64_t non_finite = 0;
        };
        const auto make = [&m] {
            Made made;
            NumberWriter whole{&made.text, &made.non_finite};
            write_mesh_block(whole, m);
            std::string rest;
            const std::function<void(std::string_view)> sink = [&](std::string_view p) {
                made.sunk.append(p);
            };
            NumberWriter piecewise{&rest, nullptr, &sink};
            write_mesh_block(piecewise, m);
            made.sunk += rest;
            return made;
        };
        const Made beside = make();
        Made in_turn;
        std::thread worker([&] {
            background::enter_worker(false, nullptr, nullptr);
            in_turn = make();
            background::leave_worker();
        });
        worker.join();
        for (const char* word :
             {"\nLOOSE_EDGES ", "\nGUIDES 2\n", "\nSOFT_EDGES ", "\nSEAM_EDGES "}) {
            EXPECT_NE(beside.text.find(word), std::string::npos) << word;
        }
        for (const char* word : {"\nFACE_UV ", "\nFACE_EXTRAS "}) {
            EXPECT_EQ(beside.text.find(word) != std::string::npos, uvs) << word;
        }
        EXPECT_TRUE(beside.text == in_turn.text);
        EXPECT_TRUE(beside.sunk == beside.text);
        EXPECT_TRUE(in_turn.sunk == in_turn.text);
        EXPECT_EQ(beside.non_finite, 1u);
        EXPECT_EQ(in_turn.non_finite, 1u);
    }
}

// Vertex lines whose reals repeat (a grid's columns and rows, a corner shared by loose
// triangles, -0 beside 0) are the text put_real gives number by number, in every block of a
// list long enough to be written in parallel.
TEST(MeshBlock, VertexLinesOfRepeatedCoordinatesAreTheirNumbersText) {
    Mesh m;
    std::uint32_t seed = 5;
    for (std::uint32_t k = 0; k < 70000; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const float z = k % 3 == 0 ? float(seed >> 8) / float(1u << 23) : (k % 2 ? -0.0f : 0.0f);
        const std::uint32_t id = m.add_vertex({float(k % 301) * 0.1f, float(k / 301) * -0.37f, z});
        if (k % 5 == 0) m.vertices().write(id).alive = 0;
    }
    std::string expected = "MESH\nVERTICES 70000\n";
    for (const Vertex& v : m.vertices()) {
        char line[80];
        char* p = line;
        *p++ = v.alive ? '1' : '0';
        for (const float c : {v.x, v.y, v.z}) {
            *p++ = ' ';
            p = put_real(p, c);
        }
        *p++ = '\n';
        expected.append(line, p);
    }
    expected += "FACES 0\n";
    const std::string text = mesh_text(m);
    ASSERT_TRUE(same_lines(text, expected));
    ParallelThreadLimit one(1);
    EXPECT_TRUE(mesh_text(m) == text);
}

// Face lines hold each ring as the mesh walks it: short rings, rings just past the short
// form, and rings so long that one line outgrows the writer's line buffer, together with
// broken rings (no first half-edge, a next link past the half-edges, a walk that never comes
// back), in a list long enough to be written in parallel blocks.
TEST(MeshBlock, FaceLinesHoldTheRingsTheMeshWalks) {
    Mesh m;
    for (std::uint32_t k = 0; k < 4000; ++k) {
        const float a = float(k) * 0.0015707963f;
        m.add_vertex({std::cos(a) * 100.0f, std::sin(a) * 100.0f, float(k % 7)});
    }
    std::vector<std::uint32_t> ring;
    const std::uint32_t sizes[] = {3, 4, 5, 15, 16, 17, 18, 40, 1500};
    for (std::uint32_t f = 0; f < 34000; ++f) {
        const std::uint32_t n = f % 9 == 8 && f % 500 != 8 ? 3 : sizes[f % 9];
        ring.clear();
        const std::uint32_t start = (f * 37) % 4000;
        for (std::uint32_t i = 0; i < n; ++i) ring.push_back((start + i * 2) % 4000);
        const std::optional<std::uint32_t> made =
            n == 3   ? m.add_triangle(ring[0], ring[1], ring[2])
            : n == 4 ? m.add_quad(ring[0], ring[1], ring[2], ring[3])
                     : m.add_ngon(ring);
        ASSERT_TRUE(made.has_value()) << f;
    }
    const std::uint64_t hc = m.half_edges().size();
    for (std::uint64_t f = 5; f < m.faces().size(); f += 97) {
        const std::uint32_t h = m.faces()[f].first_half_edge;
        const std::uint32_t next = m.half_edges()[h].next;
        switch (f % 3) {
            case 0: m.faces().write(f).first_half_edge = static_cast<std::uint32_t>(hc + 5); break;
            case 1: m.half_edges().write(next).next = static_cast<std::uint32_t>(hc); break;
            default: m.half_edges().write(next).next = next; break;  // never back to the first
        }
    }
    std::string expected;
    std::vector<std::uint32_t> walked;
    for (std::uint64_t f = 0; f < m.faces().size(); ++f) {
        const Face& face = m.faces()[f];
        m.face_vertices_into(static_cast<std::uint32_t>(f), walked);
        expected += std::to_string(walked.size()) + " " + std::to_string(face.material) + " " +
                    std::to_string(face.layer) + (face.visible ? " 1" : " 0");
        for (const std::uint32_t v : walked) expected += " " + std::to_string(v);
        expected += "\n";
    }
    const std::string text = mesh_text(m);
    const std::size_t from = text.find("FACES ");
    ASSERT_NE(from, std::string::npos);
    const std::size_t first = text.find('\n', from) + 1;
    ASSERT_TRUE(same_lines(text.substr(first), expected));
    ParallelThreadLimit one(1);
    EXPECT_TRUE(mesh_text(m) == text);
}

// A face line makes a triangle, a quad, an n-gon, or a fan when the n-gon is
// refused; a line that does not add up makes nothing but keeps its face index.
TEST(MeshBlock, FaceLinesAndTheFanFallback) {
    const char* base = "MESH\nVERTICES 6\n1 0 0 0\n1 1 0 0\n1 1 1 0\n1 0 1 0\n1 0.5 2 0\n1 9 9 9\n";
    const struct {
        const char* face;
        std::size_t faces_made;
        bool indexed;  // the line's face index names a face
    } cases[] = {
        {"3 0 0 1 2", 1, true},           // short form
        {"3 7 2 1 0 1 2", 1, true},       // layer 2, visible
        {"4 0 0 1 0 1 2 3", 1, true},     // quad
        {"5 1 0 1 0 1 2 2 3", 2, true},   // refused n-gon: fan (0,1,2) (0,2,3); (0,2,2) fails
        {"0 0 0 1", 0, false},            // k = 0
        {"2 0 0 1", 0, false},            // fewer than three
        {"3 0 0 0 1", 0, false},          // neither form either
        {"4 0 0 1 0 0 2 3", 1, true},   // quad with a repeated corner: three distinct
    };
    for (const auto& c : cases) {
        const std::string text = std::string(base) + "FACES 2\n" + c.face +
                                 "\n3 0 0 1 3 4 5\nFACE_EXTRAS 2\n0 4 1 1\n1 5 1 1\nENDMESH\n";
        for (bool stream_path : {false, true}) {
            Mesh m;
            ASSERT_TRUE(read_block_text(text, m, stream_path)) << c.face;
            EXPECT_EQ(m.count_alive_faces(), c.faces_made + 1) << c.face;
            // The second line's face always gets back material 5.
            const auto faces = m.alive_faces();
            EXPECT_EQ(m.faces()[faces.back()].extras.back_material, 5) << c.face;
            if (c.indexed) {
                EXPECT_EQ(m.faces()[faces.front()].extras.back_material, 4) << c.face;
            }
        }
    }
    Mesh fan;
    ASSERT_TRUE(read_block_text(std::string(base) + "FACES 1\n5 1 3 0 0 1 2 3 4\nENDMESH\n", fan));
    ASSERT_EQ(fan.count_alive_faces(), 1u) << "a valid pentagon stays one face";
    Mesh tri;
    ASSERT_TRUE(read_block_text(std::string(base) + "FACES 1\n5 2 3 0 0 1 1 2 3\nENDMESH\n", tri));
    ASSERT_EQ(tri.count_alive_faces(), 2u);
    for (std::uint32_t f : tri.alive_faces()) {
        EXPECT_EQ(tri.faces()[f].material, 2);
        EXPECT_EQ(tri.faces()[f].layer, 3);
        EXPECT_EQ(tri.faces()[f].visible, 0);
    }
}

// Long vertex and face lists of the memory text are parsed in parallel chunks; the result
// is the line-by-line reader's (the stream path), record for record, with every line's
// face index naming the same face, whatever the thread count. The lists mix the line
// forms on which both paths' field rules agree, so that chunk borders fall on all of them.
TEST(MeshBlock, LongListsGiveTheLineByLineResult) {
    const char* vertex_lines[] = {"1 0 0 0",       "1 1 0 0.5",        "1 1 1 0",       "0 0 1 -0",
                                  "1 0.5 2 1e-05", "1 -350 2 3",       "1 0.1 3e+11 0", "1 2.5 0 0",
                                  "7 3 4 5",       "1 123456.7 -2 3\r"};
    const char* face_lines[] = {
        "3 0 0 1 2",           "3 7 2 1 0 1 2",       "4 0 0 1 0 1 2 3",   "5 1 0 1 0 1 2 2 3",
        "0 0 0 1",             "2 0 0 1",             "3 0 0 1 2",
        "4 0 0 1 0 0 2 3",   "5 1 3 0 0 1 2 3 4",   "5 2 3 0 0 1 1 2 3", "3 4 4294967295 1 4 5 6",
        "6 3 1 1 0 1 2 3 4 5", "3 0 0 1 2\r",         "0 0",               "4 9 0 1 3 2 1 0"};
    const std::uint64_t vertices = 40000;
    const std::uint64_t faces = 50000;
    std::string text = "MESH\nVERTICES " + std::to_string(vertices) + "\n";
    for (std::uint64_t i = 0; i < vertices; ++i) {
        if (i % 7 == 3) {
            text += vertex_lines[(i / 7) % std::size(vertex_lines)];
        } else {
            text += "1 " + std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " 0.25";
        }
        text += '\n';
    }
    text += "FACES " + std::to_string(faces) + "\n";
    std::string extras = "FACE_EXTRAS " + std::to_string(faces / 9 + 1) + "\n";
    for (std::uint64_t i = 0; i < faces; ++i) {
        const std::uint32_t a = static_cast<std::uint32_t>((i * 37) % (vertices - 1001));
        if (i % 5 == 2) {
            text += face_lines[(i / 5) % std::size(face_lines)];
        } else {
            text += "4 " + std::to_string(i % 3) + " " + std::to_string(i % 4) + " 1 " +
                    std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + 1001) + " " + std::to_string(a + 1000);
        }
        text += '\n';
        if (i % 9 == 0) extras += std::to_string(i) + " " + std::to_string(i % 11) + " 1 0\n";
    }
    text += extras + "ENDMESH\n";

    Mesh reference;
    std::string last_reference;
    ASSERT_TRUE(read_block_text(text, reference, true, &last_reference)) << read_failure_message();
    ASSERT_GT(reference.count_alive_faces(), faces / 2);
    for (std::size_t threads : {std::size_t{8}, std::size_t{1}}) {
        ParallelThreadLimit limit(threads);
        Mesh chunked;
        std::string last;
        ASSERT_TRUE(read_block_text(text, chunked, false, &last)) << read_failure_message();
        EXPECT_EQ(last, last_reference);
        EXPECT_TRUE(testing_fixtures::same_elements(reference, chunked)) << threads;
        EXPECT_TRUE(mesh_text(chunked) == mesh_text(reference)) << threads;
    }

    // A list of lines that do not hold a vertex is refused in chunks as line by line, at its
    // first line.
    std::string rules = "MESH\nVERTICES 40000\n";
    for (int i = 0; i < 20000; ++i) rules += "\n1\n";
    rules += "FACES 0\nENDMESH\n";
    Mesh ruled;
    EXPECT_FALSE(read_block_text(rules, ruled, false));
    EXPECT_EQ(read_failure_message(),
              "The file is damaged: line 3, entry 1 of its VERTICES block, holds 0 numbers where a "
              "vertex line holds 4 (its alive flag, x, y and z).");

    // The same lists cut short: both paths refuse with the same message, also when the
    // text ends inside the last line (the stream path, which does not know the file's lines,
    // names the entry alone).
    const auto without_line = [](std::string m) {
        const std::size_t at = m.find("line ");
        if (at != std::string::npos && m.find(", entry") != std::string::npos) {
            m.erase(at, m.find(", ", at) + 2 - at);
        }
        return m;
    };
    const std::size_t cuts[] = {text.find("FACES ") - 1, text.find("FACE_EXTRAS") - 30,
                                text.find("FACE_EXTRAS") - 1};
    for (std::size_t cut : cuts) {
        const std::string part = text.substr(0, cut);
        Mesh by_lines, by_chunks;
        const bool ok_lines = read_block_text(part, by_lines, true);
        const std::string message_lines = read_failure_message();
        const bool ok_chunks = read_block_text(part, by_chunks, false);
        EXPECT_EQ(ok_chunks, ok_lines) << cut;
        EXPECT_EQ(without_line(read_failure_message()), message_lines) << cut;
        if (ok_lines && ok_chunks) {
            EXPECT_TRUE(testing_fixtures::same_elements(by_lines, by_chunks)) << cut;
        }
    }
}

// A clean grid read in chunks is linked from the candidates its rings give (the parallel
// direct-write pairing), a grid whose faces repeat an edge direction through the serial
// pass: both as the line-by-line reader links them after gathering the naked edges.
// An N x N grid of quads added one by one, in rows.
static Mesh quad_grid(std::uint32_t n) {
    Mesh m;
    for (std::uint32_t y = 0; y <= n; ++y) {
        for (std::uint32_t x = 0; x <= n; ++x) m.add_vertex({x * 0.5f, y * 0.25f, 0});
    }
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t a = y * (n + 1) + x;
            m.add_quad(a, a + 1, a + n + 2, a + n + 1);
        }
    }
    return m;
}

TEST(MeshBlock, ChunkedGridsLinkAsTheLineByLineReaderLinks) {
    const std::uint32_t n = 140;  // 19600 quads: chunked faces, 78400 listed edges
    for (bool repeated_direction : {false, true}) {
        Mesh m = quad_grid(n);
        // A second copy of one quad: its four directions now appear twice.
        if (repeated_direction) m.add_quad(0, 1, n + 2, n + 1);
        const std::string text = mesh_text(m);
        Mesh by_lines;
        ASSERT_TRUE(read_block_text(text, by_lines, true)) << read_failure_message();
        for (std::size_t threads : {std::size_t{8}, std::size_t{1}}) {
            ParallelThreadLimit limit(threads);
            Mesh by_chunks;
            ASSERT_TRUE(read_block_text(text, by_chunks, false)) << read_failure_message();
            EXPECT_TRUE(testing_fixtures::same_elements(by_lines, by_chunks))
                << repeated_direction << " " << threads;
            if (!repeated_direction) {
                EXPECT_EQ(by_chunks.count_naked_edges(), 4u * n);
            }
        }
    }
}

// A grid read in chunks (quads, whose islands take two half-edges and an edge a corner)
// holds the headroom for later edits that an opened model is given: asking for it again
// (reserve_like with itself) moves no array.
TEST(MeshBlock, ChunkedReadsHoldTheHeadroomOfLaterEdits) {
    const std::string text = mesh_text(quad_grid(140));
    Mesh read;
    ASSERT_TRUE(read_block_text(text, read, false)) << read_failure_message();
    const void* vertices = read.vertices().data();
    const void* half_edges = read.half_edges().data();
    const void* edges = read.edges().data();
    const void* faces = read.faces().data();
    read.reserve_like(read);
    EXPECT_EQ(read.vertices().data(), vertices);
    EXPECT_EQ(read.half_edges().data(), half_edges);
    EXPECT_EQ(read.edges().data(), edges);
    EXPECT_EQ(read.faces().data(), faces);
    EXPECT_EQ(read.faces().size(), 140u * 140u);
}

// The step clock of the load benchmarks: an attached record receives the steps of every
// block read on its thread, chunked or line by line, and changes nothing that is read; a
// detached one receives nothing.
TEST(MeshBlock, StepTimesAreAddedOnlyWhileAttached) {
    const std::string large = mesh_text(quad_grid(140));  // chunked lists
    const std::string small = mesh_text(quad_grid(3));    // line by line
    for (const std::string* text : {&large, &small}) {
        Mesh plain;
        ASSERT_TRUE(read_block_text(*text, plain, false)) << read_failure_message();
        MeshBlockReadTimes times;
        attach_mesh_block_read_times(&times);
        Mesh timed;
        const bool ok = read_block_text(*text, timed, false);
        attach_mesh_block_read_times(nullptr);
        ASSERT_TRUE(ok) << read_failure_message();
        EXPECT_TRUE(testing_fixtures::same_elements(plain, timed));
        const double steps[] = {times.vertices, times.face_lines, times.build, times.link,
                                times.sections};
        for (double t : steps) EXPECT_GE(t, 0.0);
        EXPECT_GT(times.vertices + times.face_lines + times.build + times.link + times.sections,
                  0.0);
        const MeshBlockReadTimes taken = times;
        Mesh after;
        ASSERT_TRUE(read_block_text(*text, after, false));
        EXPECT_EQ(times.build, taken.build);
        EXPECT_EQ(times.link, taken.link);
    }
}

// A second load lands on the blocks a discarded mesh gave back (soiled first): its records
// are those of a load over fresh memory.
TEST(MeshBlock, LoadsOverReusedBlocksGiveTheRecordsOfAFreshLoad) {
    const std::uint64_t budget = record_block_budget();
    set_record_block_budget(std::uint64_t(256) << 20);
    trim_record_blocks(0);
    Mesh m = quad_grid(250);  // 62,500 quads: every element array passes 1 MiB
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        m.set_face_material(f, static_cast<std::int32_t>(f % 3));
    }
    const std::string text = mesh_text(m);
    trim_record_blocks(0);
    Mesh fresh;
    ASSERT_TRUE(read_block_text(text, fresh, false)) << read_failure_message();
    {
        Mesh junk;
        ASSERT_TRUE(read_block_text(text, junk, false)) << read_failure_message();
        auto soil = [](auto& array) {
            std::memset(static_cast<void*>(array.raw_data()), 0xA5,
                        array.size() * sizeof(array[0]));
        };
        soil(junk.vertices());
        soil(junk.half_edges());
        soil(junk.edges());
        soil(junk.faces());
    }
    const std::uint64_t cached = cached_record_block_bytes();
    Mesh reused;
    ASSERT_TRUE(read_block_text(text, reused, false)) << read_failure_message();
    EXPECT_LT(cached_record_block_bytes() + 4 * (std::uint64_t(1) << 20), cached);
    EXPECT_TRUE(testing_fixtures::same_elements(fresh, reused));
    EXPECT_EQ(mesh_text(reused), mesh_text(fresh));
    trim_record_blocks(0);
    set_record_block_budget(budget);
}

// A vertex line holds its alive flag and three coordinates: one with fewer (a coordinate
// lost) or more (a word too many) refuses the read on both paths, naming the line on the
// memory path, where the whole lines read alike.
TEST(MeshBlock, VertexLinesOfOtherThanFourNumbersAreRefused) {
    const struct {
        const char* line;
        Vec3 point;
        int alive;
        std::uint64_t numbers;  // 0: the line reads
    } cases[] = {
        {"", {}, 0, 0},
        {"1 2.5", {}, 0, 2},
        {"1 10 8 3", {10, 8, 3}, 1, 0},
        {"1 10 8 3 7", {}, 0, 5},
        {"1 10 8", {}, 0, 3},
        {"0 1 2 3", {1, 2, 3}, 0, 0},
        {"1 1e-3 -2 3e+2\r", {1e-3f, -2, 300}, 1, 0},
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string("MESH\nVERTICES 1\n") + c.line + "\nFACES 0\nENDMESH\n";
        for (bool stream_path : {false, true}) {
            Mesh m;
            const bool read = read_block_text(text, m, stream_path);
            const bool refused = c.numbers != 0 || std::string_view(c.line).empty();
            EXPECT_EQ(read, !refused) << c.line << ": " << read_failure_message();
            if (!refused) {
                test::expect_same_point(m.vertices()[0].position(), c.point, c.line);
                EXPECT_EQ(m.vertices()[0].alive, c.alive) << c.line;
                continue;
            }
            EXPECT_EQ(read_failure_message(),
                      std::string("The file is damaged: ") + (stream_path ? "" : "line 3, ") +
                          "entry 1 of its VERTICES block, holds " + std::to_string(c.numbers) +
                          " numbers where a vertex line holds 4 (its alive flag, x, y and z).")
                << c.line;
        }
    }
}

// A vertex field that is there but is not a number the writer could have written, or a
// section count that is not a whole number, refuses the read on both paths (and on the
// chunked path of a long block) instead of reading as 0 and being saved so.
TEST(MeshBlock, NumbersThatAreNotNumbersRefuseTheRead) {
    const std::string tail = ", which is not a finite decimal number.";
    // "@" stands for where the memory path names the line: "line 4, " there.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"MESH\nVERTICES 2\n1 0 0 0\n1 nan 0 0\nFACES 0\n",
         "The file is damaged: @entry 2 of its VERTICES block, holds \"nan\"" + tail},
        {"MESH\nVERTICES 1\n1 0 1e39 0\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"1e39\"" + tail},
        {"MESH\nVERTICES 1\n1 0x10 0 0\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"0x10\"" + tail},
        {"MESH\nVERTICES 1\n1 0 0 0x10\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"0x10\"" + tail},
        {"MESH\nVERTICES 1\n1 1,5 2 3\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"1,5\"" + tail},
        {"MESH\nVERTICES 1\n1 inf 2 3\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"inf\"" + tail},
        {"MESH\nVERTICES 1\n1 +1.5 2 3\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"+1.5\"" + tail},
        {"MESH\nVERTICES 1\n1.0 1 2 3\nFACES 0\n",
         "The file is damaged: @entry 1 of its VERTICES block, holds \"1.0\", which is not a "
         "whole number."},
        {"MESH\nVERTICES 0x4\n1 0 0 0\n1 1 0 0\n1 1 1 0\n1 0 1 0\nFACES 0\n",
         "The file is damaged: its VERTICES line gives the count \"0x4\", which is not a whole "
         "number."},
        {"MESH\nVERTICES 0\nFACES 1.5\n3 0 0 1 2\n",
         "The file is damaged: its FACES line gives the count \"1.5\", which is not a whole "
         "number."},
        {"MESH\nVERTICES 0\nFACES 0\nSEAM_EDGES 1k\n0 1\nENDMESH\n",
         "The file is damaged: its SEAM_EDGES line gives the count \"1k\", which is not a whole "
         "number."},
    };
    for (const auto& c : cases) {
        for (bool stream_path : {false, true}) {
            Mesh m;
            EXPECT_FALSE(read_block_text(c.text, m, stream_path)) << c.text;
            std::string message = c.message;
            if (const std::size_t at = message.find('@'); at != std::string::npos) {
                // The entry's line: the header is line 2.
                const std::size_t entry = static_cast<std::size_t>(message[at + 7] - '0');
                message.replace(at, 1,
                                stream_path ? "" : "line " + std::to_string(2 + entry) + ", ");
            }
            EXPECT_EQ(read_failure_message(), message) << c.text;
        }
    }
    // A block long enough to be read in parallel chunks names its first bad line.
    std::string text = "MESH\nVERTICES 40000\n";
    for (int i = 0; i < 40000; ++i) {
        text += i == 23456 ? "1 0 1e39 0\n" : i == 31000 ? "1 nan 0 0\n" : "1 1 2 3\n";
    }
    text += "FACES 0\nENDMESH\n";
    Mesh m;
    EXPECT_FALSE(read_block_text(text, m, false));
    EXPECT_EQ(read_failure_message(),
              "The file is damaged: line 23459, entry 23457 of its VERTICES block, holds \"1e39\"" +
                  tail);
}

TEST(MeshBlock, RefusalsNameTheirBlock) {
    const std::string trunc_tail =
        " block. It was probably cut off while it was being copied or saved.";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"MESH\nFACES 0\n", "The file is damaged: a MESH block has no VERTICES line."},
        {"MESH\nVERTICES 1000000\n1 0 0 0\n",
         "The file is damaged: its VERTICES block declares 1000000 entries, but only 8 bytes of "
         "the file follow."},
        {"MESH\nVERTICES 3\n1 0 0 0\n1 0 0 0\n",
         "The file is truncated: it ends inside the VERTICES" + trunc_tail},
        {"MESH\nVERTICES 1\n1 0 0 0\n",
         "The file is truncated: it ends inside the VERTICES" + trunc_tail},
        {"MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 2\n3 0 0 1 2\n",
         "The file is truncated: it ends inside the FACES" + trunc_tail},
        {"MESH\nVERTICES 0\nFACES 5\n\n",
         "The file is damaged: its FACES block declares 5 entries, but only 1 bytes of the file "
         "follow."},
        {"MESH\nVERTICES 0\nFACES 0\nGUIDES 2\n1 0 0 0 1 1 1 0\n",
         "The file is truncated: it ends inside the GUIDES" + trunc_tail},
        // Notes and seam lists are checked like every other section.
        {"MESH\nVERTICES 0\nFACES 0\nNOTES 2\n1 0 0 0 0 0 0 0 0 0\tx\n",
         "The file is truncated: it ends inside the NOTES" + trunc_tail},
        {"MESH\nVERTICES 2\n1 0 0 0\n1 1 0 0\nFACES 0\nSEAM_EDGES 2\n0 1\n",
         "The file is truncated: it ends inside the SEAM_EDGES" + trunc_tail},
        {"MESH\nVERTICES 0\nFACES 0\nSEAM_EDGES 99\n0 1\n",
         "The file is damaged: its SEAM_EDGES block declares 99 entries, but only 4 bytes of the "
         "file follow."},
        {"MESH\nVERTICES 0\nFACES 0\nNOTES 99\n",
         "The file is damaged: its NOTES block declares 99 entries, but only 0 bytes of the file "
         "follow."},
        // A negative count wraps when it is read, but is reported as written.
        {"MESH\nVERTICES -1\n1 0 0 0\n",
         "The file is damaged: its VERTICES block declares -1 entries, but only 8 bytes of the "
         "file follow."},
        {"MESH\nVERTICES 0\nFACES  -20\n\n",
         "The file is damaged: its FACES block declares -20 entries, but only 1 bytes of the file "
         "follow."},
        {"MESH\nVERTICES 0\nFACES 0\nGUIDES\t-3x\n",
         "The file is damaged: its GUIDES block declares -3 entries, but only 0 bytes of the file "
         "follow."},
    };
    for (const auto& c : cases) {
        Mesh m;
        EXPECT_FALSE(read_block_text(c.text, m)) << c.text;
        EXPECT_EQ(read_failure_message(), c.message) << c.text;
    }
}

TEST(MeshBlock, ClosingLines) {
    const std::string head = "MESH\nVERTICES 0\nFACES 0\n";
    const struct {
        std::string rest;
        bool guide_read;
        std::string last;
    } cases[] = {
        {"", false, ""},  // end of input
        {"ENDZELKOR\nGUIDES 1\n1 0 0 0 1 1 1 0\n", false, "ENDZELKOR"},
        {"ENDVARNE\n", false, "ENDVARNE"},
        {"ENDMESH \nGUIDES 1\n1 0 0 0 1 1 1 0\nENDMESH\n", true, "ENDMESH"},
        {"junk line\nGUIDES 1\n1 0 0 0 1 1 1 0\n", true, ""},
    };
    for (const auto& c : cases) {
        Mesh m;
        std::string last = "x";
        ASSERT_TRUE(read_block_text(head + c.rest, m, false, &last)) << c.rest;
        EXPECT_EQ(m.guides().size(), c.guide_read ? 1u : 0u) << c.rest;
        EXPECT_EQ(last, c.last) << c.rest;
    }
}

// A block whose lines do not match its header, and a face or edge line that names a vertex
// past the block or does not add up, refuse the file naming the block, the count and what
// stands there, on the memory path and the stream path alike (which does not know lines).
TEST(MeshBlock, ListsThatDisagreeWithTheirHeadersAreRefused) {
    const std::string three = "MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\n";
    const struct {
        std::string text;
        const char* message;  // after "The file is damaged: " and the line, when known
    } cases[] = {
        {"MESH\nVERTICES 2\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 1\n3 0 0 1 2\nENDMESH\n",
         "its VERTICES block declares 2 entries, but line 5, \"1 0 1 0\", follows them where the "
         "next section should begin."},
        {three + "GUIDES 2\n3 0 0 1 2\n3 0 0 2 1\nENDMESH\n",
         "its VERTICES block declares 3 entries, but line 6, \"GUIDES 2\", follows them where the "
         "next section should begin."},
        {three + "FACES 1\n3 0 0 1 2\n3 0 0 2 1\nENDMESH\n",
         "its FACES block declares 1 entry, but line 8, \"3 0 0 2 1\", follows them where the next "
         "section should begin."},
        {three + "FACES 0\nGUIDES 1\n1 0 0 0 1 0 0 0\n1 0 0 0 0 1 0 0\nENDMESH\n",
         "its GUIDES block declares 1 entry, but line 9, \"1 0 0 0 0 1 0 0\", follows them where "
         "the next section should begin."},
        {three + "FACES 1\n3 0 0 1 3\nENDMESH\n",
         "line 7, entry 1 of its FACES block, names vertex 3, but its VERTICES block holds 3 "
         "entries."},
        {three + "FACES 1\n3 0 1 1 0 1 9\nENDMESH\n",
         "line 7, entry 1 of its FACES block, names vertex 9, but its VERTICES block holds 3 "
         "entries."},
        {three + "FACES 1\n3 0 0 1 2 1\nENDMESH\n",
         "line 7, entry 1 of its FACES block, declares 3 corners, but 4 numbers follow its "
         "material."},
        {three + "FACES 1\n3 0 0 1 x\nENDMESH\n",
         "line 7, entry 1 of its FACES block, holds \"x\", which is not a whole number."},
        {three + "FACES 1\n3 0 0 1 2.5\nENDMESH\n",
         "line 7, entry 1 of its FACES block, holds \"2.5\", which is not a whole number."},
        {three + "FACES 1\n3 0 0 1 4294967296 1\nENDMESH\n",
         "line 7, entry 1 of its FACES block, holds \"4294967296\", which is not a whole number."},
        {three + "FACES 0\nSOFT_EDGES 1\n0 3\nENDMESH\n",
         "line 8, entry 1 of its SOFT_EDGES block, names vertex 3, but its VERTICES block holds 3 "
         "entries."},
        {three + "FACES 0\nLOOSE_EDGES 1\n7 0 0 1 0\nENDMESH\n",
         "line 8, entry 1 of its LOOSE_EDGES block, names vertex 7, but its VERTICES block holds "
         "3 entries."},
        {three + "FACES 1\n3 0 0 1 2\nFACE_EXTRAS 1\n1 4 1 1\nENDMESH\n",
         "line 9, entry 1 of its FACE_EXTRAS block, names face 1, but its FACES block holds 1 "
         "entry."},
        {three + "FACES 1\n3 0 0 1 2\nFACE_UV 1\n2 3 0 0 1 0 0 1\nENDMESH\n",
         "line 9, entry 1 of its FACE_UV block, names face 2, but its FACES block holds 1 entry."},
        {three + "FACES 1\n3 0 0 1 2\nFACE_UV 1\n0 3 0 0 1 0 0 inf\nENDMESH\n",
         "line 9, entry 1 of its FACE_UV block, holds \"inf\", which is not a finite decimal "
         "number."},
        {three + "FACES 0\nLAYER_VIS 1\n0 1\n1 1\nENDMESH\n",
         "its LAYER_VIS block declares 1 entry, but line 9, \"1 1\", follows them where the next "
         "section should begin."},
    };
    for (const auto& c : cases) {
        Mesh m;
        EXPECT_FALSE(read_block_text(c.text, m)) << c.text;
        EXPECT_EQ(read_failure_message(), std::string("The file is damaged: ") + c.message)
            << c.text;
        Mesh streamed;
        EXPECT_FALSE(read_block_text(c.text, streamed, true)) << c.text;
    }
    // A face line of k = 0 (a ring the writer could not walk) and one of fewer than three
    // corners are the writer's own and make nothing, as before.
    Mesh m;
    ASSERT_TRUE(read_block_text(three + "FACES 3\n0 0 0 1\n2 0 0 1 0 1\n3 0 0 1 2\nENDMESH\n", m))
        << read_failure_message();
    EXPECT_EQ(m.count_alive_faces(), 1u);
}

TEST(MeshBlock, AnnotationLines) {
    const std::string text =
        "MESH\nVERTICES 0\nFACES 0\n"
        "GUIDES 2\n1 0 0 0 1 2 3 5\n0 9 9 9 9 9 9 0\n"
        "CURVES 3\n1 0 2 0 0 0 1 1 1 bound\n0 1 1 5 5 5\n1 1 2 1 2 3 4 5 6 arc\n"
        "NOTES 2\n1 1 0.5 0.25 1 2 3 4 5 6\tsee\tthis\r\nno tab here\n"
        "DIMENSIONS 2\n0 0 0 3 4 0 5\tplain\n0 0 0 1 0 0 1 7 0.5 0 0 4 0 0 0 0 0 0 0 0 0 0 0 0\t\n"
        "ENDMESH\n";
    Mesh m;
    ASSERT_TRUE(read_block_text(text, m)) << read_failure_message();
    ASSERT_EQ(m.guides().size(), 1u) << "a guide with alive 0 adds nothing";
    EXPECT_EQ(m.guides()[0].infinite, 1);
    ASSERT_EQ(m.curves().size(), 3u) << "a dead curve keeps its record, so later ids stay";
    EXPECT_EQ(m.curves()[0].bound, 1);
    EXPECT_EQ(m.curves()[1].alive, 0);
    EXPECT_EQ(m.curves()[1].points.size(), 1u);
    EXPECT_EQ(m.count_alive_curves(), 2u);
    EXPECT_EQ(m.curves()[2].points.size(), 2u);
    EXPECT_EQ(m.curves()[2].arc, 1);
    EXPECT_EQ(m.curves()[2].closed, 1);
    ASSERT_EQ(m.notes().size(), 1u);
    EXPECT_EQ(m.notes()[0].text, "see\tthis") << "text after the first tab, less one CR";
    EXPECT_EQ(m.notes()[0].screen_text, 1);
    ASSERT_EQ(m.dimensions().size(), 2u);
    EXPECT_EQ(m.dimensions()[0].text, "plain");
    EXPECT_EQ(m.dimensions()[1].kind, 0) << "kind 7 reads as 0";
    EXPECT_EQ(m.dimensions()[1].end_mark, 0) << "style 4 reads as 0";
    EXPECT_EQ(m.dimensions()[1].offset, 0.5f);

    // A curve whose count its points do not fill, or pass, and a note cut short are damaged
    // lines: read on, their numbers would stand in the wrong fields.
    const struct {
        const char* lines;
        const char* message;
    } cases[] = {
        {"CURVES 1\n1 1 99 1 2 3 4 5 6 arc\n",
         "line 5, entry 1 of its CURVES block, holds 9 numbers where an entry of that block "
         "holds 3 and 3 for each point it counts."},
        {"CURVES 1\n1 0 4.0 1 2 3 4 5 6\n",
         "line 5, entry 1 of its CURVES block, holds \"4.0\", which is not a whole number."},
        {"CURVES 1\n1 0 1e12 1 2 3\n",
         "line 5, entry 1 of its CURVES block, holds \"1e12\", which is not a whole number."},
        {"CURVES 1\n1 0 -0 1 2 3\n",
         "line 5, entry 1 of its CURVES block, holds 6 numbers where an entry of that block "
         "holds 3 (3, and 3 for each of its 0 points)."},
        {"CURVES 1\n1 0 2 1 2 3 4 5\n",
         "line 5, entry 1 of its CURVES block, holds 8 numbers where an entry of that block "
         "holds 9 (3, and 3 for each of its 2 points)."},
        {"GUIDES 1\n1.5 0 0 0 3 4 5 0\n",
         "line 5, entry 1 of its GUIDES block, holds \"1.5\", which is not a whole number."},
        {"GUIDES 1\n1 0 0 0 3 4 5\n",
         "line 5, entry 1 of its GUIDES block, holds 7 numbers where an entry of that block "
         "holds 8."},
        {"NOTES 1\n1 0 0 0 0 0 0 0 0\tshort\n",
         "line 5, entry 1 of its NOTES block, holds 9 numbers where an entry of that block "
         "holds 10."},
        {"DIMENSIONS 1\n0 0 0 1 0 0 1 0 0.5\t\n",
         "line 5, entry 1 of its DIMENSIONS block, holds 9 numbers where an entry of that block "
         "holds 7, 24 or 27."},
    };
    for (const auto& c : cases) {
        Mesh bad;
        EXPECT_FALSE(read_block_text(
            std::string("MESH\nVERTICES 0\nFACES 0\n") + c.lines + "ENDMESH\n", bad))
            << c.lines;
        EXPECT_EQ(read_failure_message(), std::string("The file is damaged: ") + c.message)
            << c.lines;
    }
}

// Curve ids are positions in the curve list, as face ids are positions in the face list: an
// erased curve stays a dead record through a save and load, and the text comes back the same.
TEST(MeshBlock, CurveIdsSurviveARoundTripPastDeadCurves) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    m.add_curve({{0, 1, 0}, {1, 1, 0}}, false);
    m.add_curve({{0, 2, 0}, {1, 2, 0}, {1, 3, 0}}, true);
    m.curves()[1].alive = 0;
    const std::string first = mesh_text(m);
    Mesh back;
    ASSERT_TRUE(read_block_text(first, back));
    ASSERT_EQ(back.curves().size(), 3u);
    EXPECT_EQ(back.curves()[1].alive, 0);
    EXPECT_EQ(back.curves()[2].alive, 1);
    EXPECT_EQ(back.curves()[2].points.size(), 3u) << "the curve after the dead one keeps its id";
    EXPECT_EQ(back.curves()[2].closed, 1);
    EXPECT_EQ(mesh_text(back), first);
}

TEST(MeshBlock, EdgeAnchorsAreFoundAgainByPosition) {
    Mesh m;
    m.add_vertex({0, 0, 0});
    m.add_vertex({2, 0, 0});
    m.add_vertex({0, 2, 0});
    m.add_triangle(0, 1, 2);
    m.link_shared_edges();
    Dimension* d = m.dimensions().add({0.5f, 0, 0}, {5, 5, 5}, "");
    d->anchor_a = {kAnchorEdge, 12345, 0.0f, {0.5f, 0, 0}};
    d->anchor_b = {kAnchorEdge, 0, 0.0f, {5, 5, 5}};  // no edge near b: cleared
    Mesh back;
    ASSERT_TRUE(read_block_text(mesh_text(m), back));
    const Dimension& r = back.dimensions()[0];
    ASSERT_EQ(r.anchor_a.kind, kAnchorEdge);
    std::uint32_t a = 0, b = 0;
    ASSERT_TRUE(back.edge_endpoints(r.anchor_a.element, a, b));
    EXPECT_EQ(std::minmax(a, b), std::minmax(0u, 1u));
    EXPECT_FLOAT_EQ(a == 0 ? r.anchor_a.t : 1 - r.anchor_a.t, 0.25f);
    EXPECT_EQ(r.anchor_b.kind, kAnchorFree);
    EXPECT_EQ(r.anchor_b.element, kNoId);
}

TEST(MeshBlock, AttributeLines) {
    const std::string verts = "MESH\nVERTICES 4\n1 0 0 0\n1 1 0 0\n1 1 1 0\n1 0 1 0\n";
    const std::string text = verts +
                             "FACES 2\n3 0 0 1 2\n3 0 0 2 3\n"
                             "FACE_UV 2\n0 3 0 0 1 0 0 1\n1 4 0 0 1 0 1 1 0 1\n"
                             "SOFT_EDGES 2\n2 0\n1 3\n"
                             "HIDDEN_EDGES 1\n0 1\n"
                             "SEAM_EDGES 1\n2 3\n"
                             "LAYER_VIS 2\n40 0\n0 1\n"
                             "ENDMESH\n";
    Mesh m;
    ASSERT_TRUE(read_block_text(text, m)) << read_failure_message();
    const auto faces = m.alive_faces();
    std::vector<Uv> uv;
    EXPECT_TRUE(m.face_corner_uvs(faces[0], uv));
    EXPECT_FALSE(m.face_corner_uvs(faces[1], uv)) << "four pairs for a triangle store nothing";
    const auto v = test::view_of(m);
    EXPECT_EQ(v.edge_flags.at({0, 2}), "s");
    EXPECT_EQ(v.edge_flags.at({0, 1}), "h");
    EXPECT_EQ(v.edge_flags.at({2, 3}), "m");
    EXPECT_EQ(v.edge_flags.count({1, 3}), 0u) << "a pair with no edge changes nothing";
    EXPECT_EQ(m.layer_bits().size(), 41u);
    EXPECT_FALSE(m.is_layer_visible(40));
    EXPECT_TRUE(m.is_layer_visible(39));
}

namespace {

// Lines in the writer's forms and hand-edited ones: signs, exponents, many digits, words,
// numbers cut short, overflow, odd blanks, too few or too many fields.
const char* const kOddFieldLines[] = {
    "0 1 0 1",
    "3 -1 1 0",
    "+3 4 1 1",
    "-3 4 0 0",
    "-0 0 0 0",
    "00007 1 1 1",
    "7 2147483648 0 0",
    "7 -2147483649 0 0",
    "4294967295 1 1 1",
    "4294967296 1 1 1",
    "99999999999999999999 0 0 0",
    "1.5 0 0 0",
    "1 0x1 0 0",
    "1 2 3",
    "1 2",
    "1",
    "",
    " ",
    " 1 2 3 4",
    "1  2\t3\v4",
    "1 2 3 4\r",
    "1 2 3 4junk",
    "1 2 3junk 4",
    "1 2 3 4 5 6",
    "x 1 1 1",
    "1 2 3 -",
    "1e2 0 0 0",
    "1 2,3 4 5",
    "1\x7f 2 3 4",
};

// The fields the stream gives for LINE, from the same starting values.
template <class... T>
bool stream_fields(std::string_view line, T&... targets) {
    LineFields fields;
    return static_cast<bool>((fields.reset(line) >> ... >> targets));
}

}  // namespace

TEST(LineFields, EveryLineReadsAsFormattedExtractionReadsIt) {
    for (const char* line : kOddFieldLines) {
        LineFields fields;
        std::uint32_t a = 5, b = 6, ea = 5, eb = 6;
        EXPECT_EQ(read_line_fields(fields, line, a, b), stream_fields(line, ea, eb)) << line;
        EXPECT_EQ(std::tie(a, b), std::tie(ea, eb)) << line;
        std::uint32_t face = 0, eface = 0;
        std::int32_t back = -1, casts = 1, receives = 1, eback = -1, ecasts = 1, ereceives = 1;
        EXPECT_EQ(read_line_fields(fields, line, face, back, casts, receives),
                  stream_fields(line, eface, eback, ecasts, ereceives))
            << line;
        EXPECT_EQ(std::tie(face, back, casts, receives), std::tie(eface, eback, ecasts, ereceives))
            << line;
    }
}

// A FACE_UV line holds its face, its count and a pair for each corner, whatever the forms of
// its numbers: the reference below reads them word by word and stores them with the mesh's own
// setter, and every corner record must match bit for bit; a line of any other count of numbers,
// or one whose face or count is no whole number, is refused naming it.
TEST(MeshBlock, FaceUvLinesReadAsTheirWordsSay) {
    const std::string model =
        "MESH\nVERTICES 4\n1 0 0 0\n1 1 0 0\n1 1 1 0\n1 0 1 0\n"
        "FACES 1\n4 0 0 1 0 1 2 3\n";
    const std::string pairs[] = {
        "0 0 1 0 1 1 0 1",
        "0.5 -0 1e-05 1e+06 123456.7 -2.25 3.4028235e+38 1.4e-45",
        "+0.5 0 1 0 1 1 0 1",
        "1e-50 0 1 0 1 1 0 1",
        "7e-46 1e-39 1.1754942e-38 0 1 1 0 1",
        "0.1000000000000000055511151231257827 1.00000005960464477539062500000001 16777217 0 1 1 0 "
        "1",
        "3.5e+38 0 1 0 1 1 0 1",
        "-3.5e+38 0 1 0 1 1 0 1",
        "nan 0 1 0 1 1 0 1",
        "0 inf 1 0 1 1 0 1",
        "0 0 1 0 1 1 0x1 1",
        "0 0 1 0 1 1 0 1e",
        "0 0 1 0 1 1 0 1e+",
        "0 0 1 0 1 1 0 .5",
        "0 0 1 0 1 1 0 5.",
        "0 0 1 0 1 1 0 1junk",
        "0 0 1 0 1 1 0 1 junk",
        "0 0 1 0 1 1 0 1 2 3",
        "0 0 1 0 1 1 0",
        "0 0 1 0 1 1",
        "0 0 1 0 1 1 0 1\r",
        "0\t0  1 0\v1 1 0 1",
        "0 0 1 0 1 1 0 1,5",
        "1,5 0 1 0 1 1 0 1",
    };
    const std::string heads[] = {"0 4 ",
                                 "0 3 ",
                                 "0 5 ",
                                 "0 99999 ",
                                 "+0 4 ",
                                 "-0 4 ",
                                 "0 -4 ",
                                 "0 +4 ",
                                 "0 4.0 ",
                                 "00 4 ",
                                 "1 4 ",
                                 "4294967296 4 ",
                                 "0 18446744073709551616 "};
    for (const std::string& head : heads) {
        for (const std::string& tail : pairs) {
            const std::string line = head + tail;
            Mesh read;
            const bool ok = read_block_text(model + "FACE_UV 1\n" + line + "\nENDMESH\n", read);
            // A word that is not a number the model keeps refuses the file, naming it; so does
            // a face or a count that is not a whole number.
            std::uint64_t numbers = 0;
            auto bad = scan_record_numbers(line, {}, whole_bits(0, 1), numbers);
            if (!bad) bad = first_bad_number(line, true);
            if (bad) {
                EXPECT_FALSE(ok) << line;
                EXPECT_NE(read_failure_message().find("holds \"" + std::string(bad->word) + "\""),
                          std::string::npos)
                    << line << "\n"
                    << read_failure_message();
                continue;
            }
            NumberWords words(line);
            const std::int64_t face = words.whole();
            const std::int64_t k = words.whole();
            // A line of other than its face, its count and a pair for each corner it counts.
            if (k < 0 || numbers != 2 + 2 * static_cast<std::uint64_t>(k)) {
                EXPECT_FALSE(ok) << line;
                EXPECT_NE(
                    read_failure_message().find("holds " + std::to_string(numbers) +
                                                " numbers where an entry of that block holds"),
                    std::string::npos)
                    << line << "\n"
                    << read_failure_message();
                continue;
            }
            if (face != 0) {
                EXPECT_FALSE(ok) << line;
                EXPECT_NE(read_failure_message().find("but its FACES block holds 1 entry."),
                          std::string::npos)
                    << line << "\n"
                    << read_failure_message();
                continue;
            }
            ASSERT_TRUE(ok) << line << "\n" << read_failure_message();
            Mesh expected;
            ASSERT_TRUE(read_block_text(model + "ENDMESH\n", expected));
            std::vector<Uv> uvs;
            for (std::int64_t i = 0; i < k; ++i) {
                Uv uv;
                uv.u = words.real();
                uv.v = words.real();
                uvs.push_back(uv);
            }
            expected.set_face_uvs(0, uvs);
            ASSERT_EQ(read.corner_uvs().size(), expected.corner_uvs().size()) << line;
            EXPECT_EQ(read.valid_uv_count(), expected.valid_uv_count()) << line;
            for (std::uint64_t h = 0; h < read.corner_uvs().size(); ++h) {
                const CornerUv& x = read.corner_uvs()[h];
                const CornerUv& y = expected.corner_uvs()[h];
                EXPECT_EQ(std::tuple(x.valid, std::bit_cast<std::uint32_t>(x.u),
                                     std::bit_cast<std::uint32_t>(x.v)),
                          std::tuple(y.valid, std::bit_cast<std::uint32_t>(y.u),
                                     std::bit_cast<std::uint32_t>(y.v)))
                    << line << " corner " << h;
            }
        }
    }
}

// A FACE_UV list long enough to be read in parallel chunks gives the records the line-by-line
// read of a plain stream gives, hand-edited lines included (each chunk reads the lines the
// cursor cannot take with a stream of its own), and so does one that ends early.
TEST(MeshBlock, LongFaceUvListsReadInChunksAsLineByLine) {
    const std::uint32_t side = 150;  // 22,500 quads: more lines than a list read line by line
    std::string text = "MESH\nVERTICES " + std::to_string((side + 1) * (side + 1)) + "\n";
    for (std::uint32_t y = 0; y <= side; ++y) {
        for (std::uint32_t x = 0; x <= side; ++x) {
            text += "1 " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
        }
    }
    text += "FACES " + std::to_string(side * side) + "\n";
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t a = y * (side + 1) + x;
            text += "4 0 0 1 " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + side + 2) + " " + std::to_string(a + side + 1) + "\n";
        }
    }
    // Odd forms of numbers the model keeps, and, late in the list, one it does not.
    const char* const odd[] = {"0.5000", "1e-50", "-0", "1E0", "00.25", "7e-46", "-0.0", "1.5e+3"};
    std::string uv_lines;
    for (std::uint32_t f = 0; f < side * side; ++f) {
        std::string pairs = " 0.25 0 1 0 1 1.5 0 1";
        if (f % 101 == 0) pairs = " 0.25 0 1 " + std::string(odd[f / 101 % 8]) + " 1 1.5 0 1";
        const std::string k = " 4";
        uv_lines += std::to_string(f % 997 == 0 ? f + 1 : f) + k + pairs + "\n";
    }
    std::string refused = uv_lines;
    const std::size_t late = refused.find("\n", refused.size() * 3 / 4) + 1;
    refused.insert(refused.find(' ', late), " 0 nan");
    const std::string lines = std::to_string(side * side);
    // The streamed read does not know the file's lines: its message names the entry only.
    const auto without_line = [](std::string m) {
        const std::size_t at = m.find("line ");
        if (at != std::string::npos) m.erase(at, m.find(", ", at) + 2 - at);
        return m;
    };
    {
        Mesh chunked, streamed;
        EXPECT_FALSE(read_block_text(text + "FACE_UV " + lines + "\n" + refused, chunked));
        const std::string why = read_failure_message();
        EXPECT_NE(why.find("holds \"nan\", which is not a finite decimal number."),
                  std::string::npos)
            << why;
        EXPECT_FALSE(read_block_text(text + "FACE_UV " + lines + "\n" + refused, streamed, true));
        EXPECT_EQ(without_line(why), read_failure_message());
    }
    for (const std::string& tail :
         {"FACE_UV " + lines + "\n" + uv_lines + "ENDMESH\n",
          "FACE_UV " + lines + "\n" + uv_lines.substr(0, uv_lines.size() / 2)}) {
        Mesh chunked, streamed;
        const bool a = read_block_text(text + tail, chunked);
        const std::string why = read_failure_message();
        ASSERT_EQ(a, read_block_text(text + tail, streamed, true));
        EXPECT_EQ(without_line(why), read_failure_message());
        if (!a) continue;
        EXPECT_GT(chunked.valid_uv_count(), 0u);
        EXPECT_EQ(chunked.valid_uv_count(), streamed.valid_uv_count());
        ASSERT_EQ(chunked.corner_uvs().size(), streamed.corner_uvs().size());
        EXPECT_EQ(std::memcmp(chunked.corner_uvs().data(), streamed.corner_uvs().data(),
                              chunked.corner_uvs().size() * sizeof(CornerUv)),
                  0);
    }
}

// FACE_UV over more than two blocks of faces: one line for each alive face whose corners all
// carry a coordinate, in face order, naming the face by its block index (past erased faces);
// a face with one corner cleared makes none. The lines are those of a loop over the faces,
// on any thread count and when the text is handed on in pieces as it is made.
TEST(MeshBlock, FaceUvLinesOfManyBlocksFollowTheFaces) {
    Mesh m;
    const std::uint32_t n = 200;  // 39601 quads: three blocks of lines
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) m.add_vertex({x * 0.5f, y * 0.25f, 0});
    }
    for (std::uint32_t y = 0; y + 1 < n; ++y) {
        for (std::uint32_t x = 0; x + 1 < n; ++x) {
            m.add_quad(y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x);
        }
    }
    const std::uint32_t faces = static_cast<std::uint32_t>(m.faces().size());
    for (std::uint32_t f = 0; f < faces; ++f) {
        if (f % 5 == 4) continue;  // no coordinates
        const float s = float(f) * 1e-3f;
        ASSERT_TRUE(m.set_face_uvs(f, {{s, -s}, {0.5f, s}, {1e-7f, 2.5f}, {-0.0f, float(f)}}));
        if (f % 7 == 3) {
            ASSERT_TRUE(m.clear_corner_uv(m.face_half_edges(f)[2]));
        }
    }
    for (std::uint32_t f = 11; f < faces; f += 4000) ASSERT_TRUE(m.erase_face(f));

    std::string expected;
    std::uint64_t lines = 0;
    {
        NumberWriter w{&expected};
        std::vector<Uv> uvs;
        std::uint32_t index = 0;
        for (std::uint32_t f = 0; f < faces; ++f) {
            if (!m.faces()[f].alive) continue;
            if (m.face_corner_uvs(f, uvs)) {
                w.write_uint(index).output->push_back(' ');
                w.write_size(uvs.size());
                for (const Uv& uv : uvs) {
                    w.output->push_back(' ');
                    w.write_real(uv.u).output->push_back(' ');
                    w.write_real(uv.v);
                }
                w.output->push_back('\n');
                ++lines;
            }
            ++index;
        }
    }
    ASSERT_GT(faces, 2 * kLineBlock);
    ASSERT_GT(lines, kLineBlock);
    expected = "\nFACE_UV " + std::to_string(lines) + "\n" + expected;

    for (std::size_t threads : {std::size_t{8}, std::size_t{1}}) {
        ParallelThreadLimit limit(threads);
        const std::string text = mesh_text(m);
        const std::size_t at = text.find("\nFACE_UV ");
        ASSERT_NE(at, std::string::npos) << threads;
        EXPECT_TRUE(text.compare(at, expected.size(), expected) == 0) << threads;
        EXPECT_EQ(text[at + expected.size()], 'L') << "LAYER_VIS follows: " << threads;

        std::string pieces;
        std::string rest;
        const std::function<void(std::string_view)> sink = [&](std::string_view p) {
            pieces.append(p);
        };
        NumberWriter w{&rest, nullptr, &sink};
        write_mesh_block(w, m);
        EXPECT_TRUE(pieces + rest == text) << threads;

        Mesh back;
        ASSERT_TRUE(read_block_text(text, back)) << read_failure_message();
        EXPECT_EQ(back.valid_uv_count(), 4 * lines) << threads;
        EXPECT_EQ(mesh_text(back), text) << threads;
    }
}

TEST(MeshBlock, EdgeFlagsOfTwoEdgesOnOnePairAreOneLineAndSetBoth) {
    Mesh m;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}}) m.add_vertex(p);
    m.add_triangle(0, 1, 2);
    m.add_triangle(1, 0, 3);  // left unlinked: two edges join 0 and 1
    std::size_t soft = 0;
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        m.edge_endpoints(static_cast<std::uint32_t>(e), a, b);
        if (std::minmax(a, b) == std::minmax(0u, 1u)) {
            m.set_edge_soft(static_cast<std::uint32_t>(e), 1);
            ++soft;
        }
    }
    ASSERT_GE(soft, 1u);
    EXPECT_EQ(collect_soft_edge_pairs(m), (std::vector<EdgePair>{{0, 1}}));
    Mesh back;
    ASSERT_TRUE(read_block_text(mesh_text(m), back));
    for (std::uint64_t e = 0; e < back.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!back.edges()[e].alive || !back.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) {
            continue;
        }
        EXPECT_EQ(back.edges()[e].soft, std::minmax(a, b) == std::minmax(0u, 1u) ? 1 : 0);
    }
}

// Four faces round one vertex pair (two solids meeting along an edge) make two edges on the
// same two vertices. When their flags differ, the pair lines alone would give both edges
// the flags of either; SHARED_PAIR_EDGES names each edge by its two faces, so a load gives
// back exactly the soft, hidden and hard edges that were saved, and the same text again.
TEST(MeshBlock, TwoEdgesOnOnePairKeepTheirOwnFlags) {
    Mesh m;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0, 0, 1}}) m.add_vertex(p);
    const Vec3 out[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t b = m.add_vertex(out[k]);
        const std::uint32_t t = m.add_vertex(out[k] + Vec3{0, 0, 1});
        if (k % 2 == 0) {
            m.add_quad(0, 1, t, b);
        } else {
            m.add_quad(1, 0, b, t);
        }
    }
    m.link_shared_edges();
    std::vector<std::uint32_t> on_pair;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (m.edges()[e].alive && m.edge_endpoints(e, a, b) && std::minmax(a, b) == std::minmax(0u, 1u))
            on_pair.push_back(e);
    }
    ASSERT_EQ(on_pair.size(), 2u);
    m.set_edge_soft(on_pair[0], 1);
    m.set_edge_visible(on_pair[1], 0);
    auto flags_on_pair = [](const Mesh& mesh) {
        std::multiset<std::string> out;
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            std::uint32_t a = 0, b = 0;
            if (!mesh.edges()[e].alive || !mesh.edge_endpoints(e, a, b) ||
                std::minmax(a, b) != std::minmax(0u, 1u))
                continue;
            const auto [f, g] = std::minmax(mesh.half_edges()[mesh.edges()[e].half_edge].face,
                                            mesh.half_edges()[mesh.half_edges()[mesh.edges()[e].half_edge].twin].face);
            out.insert(std::to_string(f) + "/" + std::to_string(g) +
                       (mesh.edges()[e].soft ? " soft" : "") +
                       (mesh.edges()[e].visible ? "" : " hidden"));
        }
        return out;
    };
    const std::string text = mesh_text(m);
    EXPECT_NE(text.find("SHARED_PAIR_EDGES 2\n"), std::string::npos) << text;
    for (bool stream_path : {false, true}) {
        Mesh back;
        ASSERT_TRUE(read_block_text(text, back, stream_path)) << read_failure_message();
        EXPECT_EQ(flags_on_pair(back), flags_on_pair(m));
        EXPECT_EQ(back.soft_edge_count(), 1u);
        EXPECT_EQ(mesh_text(back), text);
    }

    // A file from before the section (or a reader that skips it) keeps the pair rule: both
    // edges soft and hidden, as before.
    const std::size_t from = text.find("SHARED_PAIR_EDGES");
    const std::size_t to = text.find("LAYER_VIS");
    std::string older = text;
    older.erase(from, to - from);
    Mesh old_read;
    ASSERT_TRUE(read_block_text(older, old_read));
    EXPECT_EQ(old_read.soft_edge_count(), 2u);

    // Lines that name no edge of the pair, or an unknown face, change nothing.
    std::string stray = older;
    stray.insert(from, "SHARED_PAIR_EDGES 2\n0 1 0 2 0 1 0\n0 1 0 77 0 1 0\n");
    Mesh stray_read;
    ASSERT_TRUE(read_block_text(stray, stray_read));
    EXPECT_EQ(flags_on_pair(stray_read), flags_on_pair(old_read));
}

// Three faces along one pair of vertices, two of them one way and the third the other: the
// model pairs the second with the third, where a load's linking would pair the first with it.
// The shared-pair lines name each edge by its faces (the open one by its face alone), so the
// load makes the saved pairing again, every line finds its edge, and a second save writes the
// same text.
TEST(MeshBlock, EdgesOfAPairOfThreeFacesComeBackPairedAsSaved) {
    Mesh m;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{-1, 0, 0}})
        m.add_vertex(p);
    m.add_triangle(0, 1, 2);  // runs 0 -> 1
    m.add_triangle(0, 1, 3);  // runs 0 -> 1
    m.add_triangle(1, 0, 4);  // runs 1 -> 0
    const auto along = [&m](std::uint32_t f) {
        for (std::uint32_t e : m.face_edges(f)) {
            std::uint32_t a = 0, b = 0;
            if (m.edge_endpoints(e, a, b) && std::minmax(a, b) == std::minmax(0u, 1u)) return e;
        }
        return kNoId;
    };
    ASSERT_NE(m.link_naked_edges({along(1), along(2)}), 0u);
    const std::uint32_t paired = along(1);
    ASSERT_EQ(paired, along(2));
    m.set_edge_soft(paired, 1);
    m.set_edge_seam(along(0), 1);
    const std::string text = mesh_text(m);
    EXPECT_NE(text.find("SHARED_PAIR_EDGES 2\n0 1 0 4294967295 0 1 1\n0 1 1 2 1 1 0\n"),
              std::string::npos)
        << text;
    for (bool stream_path : {false, true}) {
        Mesh back;
        ASSERT_TRUE(read_block_text(text, back, stream_path)) << read_failure_message();
        EXPECT_EQ(test::edge_signatures(back), test::edge_signatures(m)) << stream_path;
        EXPECT_EQ(mesh_text(back), text);
    }
    // Without the lines the load pairs the faces its own way, and the flags of the pair go to
    // every edge of it.
    std::string older = text;
    older.erase(text.find("SHARED_PAIR_EDGES"),
                text.find("LAYER_VIS") - text.find("SHARED_PAIR_EDGES"));
    Mesh linked_otherwise;
    ASSERT_TRUE(read_block_text(older, linked_otherwise));
    EXPECT_NE(test::edge_signatures(linked_otherwise), test::edge_signatures(m));
}

// A loose edge (one whose faces were erased) comes back with its own flags, and they do not
// land on a face edge on the same two vertices: the pair lines of the face edges name only
// face edges, and a load applies them to face edges only.
TEST(MeshBlock, LooseEdgesLendNoFlagsToFaceEdgesOnTheSamePair) {
    Mesh m;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}}) m.add_vertex(p);
    m.add_triangle(0, 1, 2);
    const std::uint32_t gone = *m.add_triangle(1, 0, 3);  // unlinked: its own edge joins 0 and 1
    for (std::uint32_t e : m.face_edges(gone)) {
        m.set_edge_soft(e, 1);
        m.set_edge_visible(e, 0);
        m.edges().write(e).seam = 1;
    }
    ASSERT_TRUE(m.erase_face(gone));
    EXPECT_TRUE(collect_soft_edge_pairs(m).empty());
    EXPECT_TRUE(collect_hidden_edge_pairs(m).empty());
    EXPECT_TRUE(collect_seam_edge_pairs(m).empty());
    for (bool stream_path : {false, true}) {
        Mesh back;
        ASSERT_TRUE(read_block_text(mesh_text(m), back, stream_path));
        EXPECT_EQ(test::edge_signatures(back), test::edge_signatures(m));
        for (std::uint64_t e = 0; e < back.edges().size(); ++e) {
            const std::uint32_t h = back.edges()[e].half_edge;
            if (!back.edges()[e].alive || (!back.half_edge_has_face(h) &&
                                           !back.half_edge_has_face(back.half_edges()[h].twin))) {
                continue;
            }
            EXPECT_EQ(back.edges()[e].soft, 0);
            EXPECT_EQ(back.edges()[e].visible, 1);
            EXPECT_EQ(back.edges()[e].seam, 0);
        }
    }
}

// Edges with no face travel in LOOSE_EDGES by their two vertices and flags: a rectangle whose
// face was erased, a soft loose edge, a hidden seam, and a loose edge on the pair of a face
// edge come back as the same edges, and a second save writes the same text.
TEST(MeshBlock, LooseEdgesComeBackWithTheirFlags) {
    Mesh m;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 3, 0}, Vec3{0, 3, 0}, Vec3{5, 0, 0},
                   Vec3{6, 0, 0}, Vec3{6, 1, 0}}) {
        m.add_vertex(p);
    }
    const std::uint32_t rect = *m.add_quad(0, 1, 2, 3);
    ASSERT_TRUE(m.erase_face(rect));
    ASSERT_TRUE(m.add_triangle(4, 5, 6).has_value());
    const std::uint32_t soft = *add_loose_edge(m, 4, 0);
    m.set_edge_soft(soft, 1);
    const std::uint32_t hidden = *add_loose_edge(m, 1, 5);
    m.set_edge_visible(hidden, 0);
    m.set_edge_seam(hidden, 1);
    ASSERT_TRUE(add_loose_edge(m, 5, 4).has_value());  // beside the triangle's edge 4-5
    EXPECT_FALSE(add_loose_edge(m, 2, 2).has_value());
    EXPECT_FALSE(add_loose_edge(m, 2, 99).has_value());
    ASSERT_TRUE(has_loose_edge(m));

    const std::string text = mesh_text(m);
    EXPECT_NE(text.find("FACES 1\n3 0 0 1 4 5 6\nLOOSE_EDGES 7\n0 1 0 1 0\n1 2 0 1 0\n2 3 0 1 0\n"
                        "3 0 0 1 0\n4 0 1 1 0\n1 5 0 0 1\n5 4 0 1 0\n"),
              std::string::npos)
        << text;
    for (bool stream_path : {false, true}) {
        Mesh back;
        ASSERT_TRUE(read_block_text(text, back, stream_path)) << read_failure_message();
        EXPECT_EQ(test::edge_signatures(back), test::edge_signatures(m));
        EXPECT_EQ(back.count_alive_edges(), m.count_alive_edges());
        EXPECT_EQ(mesh_text(back), text);
    }
    EXPECT_FALSE(has_loose_edge(Mesh()));
}

// A file without the section (an older file) reads as before, with no loose edge; entry lines
// that name no two distinct vertices of the block add nothing; missing flags give a plain edge;
// a count beyond the text and a section cut short are refused like every counted list.
TEST(MeshBlock, LooseEdgeLinesThatNameNoEdgeAddNothing) {
    const std::string head = "MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 0\n";
    Mesh old;
    ASSERT_TRUE(read_block_text(head + "LAYER_VIS 1\n0 1\nENDMESH\n", old));
    EXPECT_EQ(old.count_alive_edges(), 0u);

    Mesh m;
    ASSERT_TRUE(
        read_block_text(head + "LOOSE_EDGES 3\n0 1 0 1 0\n1 1 0 1 0\n2 0 1 0 1\nENDMESH\n", m))
        << read_failure_message();
    EXPECT_EQ(test::edge_signatures(m),
              (std::vector<std::string>{"0-1 sides=0", "2-0 sides=0 soft hidden seam"}));
    // A line without its flags, or an empty one, is a damaged line.
    for (const char* line : {"0 1", ""}) {
        Mesh short_line;
        EXPECT_FALSE(read_block_text(head + "LOOSE_EDGES 1\n" + line + "\nENDMESH\n", short_line));
        EXPECT_EQ(read_failure_message(),
                  std::string("The file is damaged: line 8, entry 1 of its LOOSE_EDGES block, "
                              "holds ") +
                      (*line ? "2 numbers" : "0 numbers") +
                      " where an entry of that block holds 5.")
            << line;
    }

    Mesh big;
    EXPECT_FALSE(read_block_text(head + "LOOSE_EDGES 1000\n0 1 0 1 0\n", big));
    EXPECT_NE(read_failure_message().find("its LOOSE_EDGES block declares 1000 entries"),
              std::string::npos)
        << read_failure_message();
    Mesh cut;
    EXPECT_FALSE(read_block_text(head + "LOOSE_EDGES 2\n0 1 0 1 0\n", cut));
    EXPECT_NE(read_failure_message().find("ends inside the LOOSE_EDGES block"), std::string::npos)
        << read_failure_message();
}

// Older saves of a triangulated model kept the replaced faces' edges as loose edges beside
// the triangles' own. A loose line along an edge that runs between two faces is such a
// leftover: it is dropped and the read says so in its notes. A loose line along an edge with
// one face, and one along no face at all, are lines the user drew and stay loose.
TEST(MeshBlock, LooseEdgesLeftAlongTwoFacesAreDroppedWithANote) {
    const std::string block =
        "MESH\nVERTICES 4\n1 0 0 0\n1 1 0 0\n1 1 1 0\n1 0 1 0\nFACES 2\n"
        "3 0 0 1 0 1 2\n3 0 0 1 0 2 3\n";
    struct Case {
        const char* name;
        std::string loose;
        std::uint64_t edges;  // alive edges after the read
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"two leftovers along the shared diagonal",
         "LOOSE_EDGES 2\n0 2 0 1 0\n2 0 0 1 0\n",
         5,
         {"2 edges saved as loose lie along an edge between two faces; they were dropped"}},
        {"one leftover beside kept lines",
         "LOOSE_EDGES 3\n2 0 0 1 0\n1 2 1 1 0\n1 3 0 0 1\n",
         7,
         {"1 edge saved as loose lies along an edge between two faces; it was dropped"}},
        {"a line along the outer side and a truly loose line stay",
         "LOOSE_EDGES 2\n0 1 0 1 0\n1 3 0 1 0\n",
         7,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool stream_path : {false, true}) {
            read_repair_notes().clear();
            Mesh m;
            ASSERT_TRUE(read_block_text(block + c.loose + "ENDMESH\n", m, stream_path))
                << read_failure_message();
            EXPECT_EQ(m.count_alive_faces(), 2u);
            EXPECT_EQ(m.count_alive_edges(), c.edges);
            EXPECT_EQ(m.count_naked_edges(), c.edges - 1);
            EXPECT_EQ(read_repair_notes(), c.notes);
        }
    }
}

// A crafted count cannot make the reader reserve far beyond what the text
// holds: face arrays are reserved for what the bytes left can make.
TEST(MeshBlock, ReservationsAreBoundedByTheText) {
    const std::uint64_t lines = 2000000;
    std::string text = "MESH\nVERTICES 0\nFACES " + std::to_string(lines) + "\n";
    text.append(lines, '\n');
    Mesh m;
    ASSERT_TRUE(read_block_text(text, m));
    EXPECT_EQ(m.count_alive_faces(), 0u);
    EXPECT_LE(m.half_edges().records().capacity(), 2 * 6 * (lines / 10) + 64);
    EXPECT_LE(m.faces().records().capacity(), 2 * (lines / 10) + 64);
}

TEST(MeshBlock, HugeLayerIdsDoNotGrowTheLayerBits) {
    const std::string text =
        "MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 1\n3 0 4294967294 1 0 1 2\n"
        "LAYER_VIS 2\n4000000000 0\n2147483647 0\nENDMESH\n";
    Mesh m;
    ASSERT_TRUE(read_block_text(text, m));
    EXPECT_LT(m.layer_bits().size(), 1u << 20);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Running out of memory while reading (here a crafted count under an address
// space limit) is a load failure with its message, never an escaping exception.
TEST(MeshBlockDeathTest, RunningOutOfMemoryIsALoadFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = std::uint64_t{1} << 30;
            ::setrlimit(RLIMIT_AS, &limit);
            const std::uint64_t lines = 60000000;
            std::string text = "MESH\nVERTICES " + std::to_string(lines) + "\n";
            text.append(lines, '\n');
            Mesh m;
            const bool ok = read_block_text(text, m);
            std::exit(!ok && read_failure_message() == kOutOfMemoryMessage ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif
