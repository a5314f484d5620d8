// Snap targets of the spatial index: kinds and order of the box query (regular faces give a
// centre after their centroid, unboxed faces only a centroid), seams never snap, the plane
// query, the plane-face reach with its coordinate-scaled tolerance, the engine's segment
// query and the three-point circle centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/spatial/spatial_index.h"
#include "support/box_mesh.h"
#include "tests/core/spatial/spatial_fixtures.h"

namespace zelkor {
namespace {

using spatial_fixtures::add_ring_face;
using testing_fixtures::add_points;
using testing_fixtures::add_unit_square;

std::vector<Vec3> hexagon(Vec3 c, float r) {
    std::vector<Vec3> pts;
    for (int i = 0; i < 6; ++i) {
        const float a = 6.2831855f * float(i) / 6.0f;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
    return pts;
}

const Aabb kEverything{{-100, -100, -100}, {100, 100, 100}};

TEST(SnapPoints, BoxGivesVerticesThenMidpointsThenCentroids) {
    Mesh m;
    const std::uint32_t square = add_unit_square(m);                   // vertices 0..3
    const std::uint32_t hex = add_ring_face(m, hexagon({5, 0, 0}, 1));  // vertices 4..9
    m.set_edge_seam(0, 1);  // a seam gives no midpoint
    const auto ix = m.spatial_index();
    std::vector<SnapPoint> out{SnapPoint{9, 99, {}}};  // appends only
    ix->snap_points_in_box(kEverything, out);
    ASSERT_EQ(out.size(), 1u + 10 + 9 + 3);
    EXPECT_EQ(out[0].kind, 9);
    for (std::size_t i = 1; i <= 10; ++i) {
        EXPECT_EQ(out[i].kind, 0);
        EXPECT_EQ(out[i].point, m.vertices()[out[i].id].position());
    }
    for (std::size_t i = 11; i <= 19; ++i) {
        EXPECT_EQ(out[i].kind, 1);
        EXPECT_NE(out[i].id, 0u);
        Vec3 mid;
        ASSERT_TRUE(m.edge_midpoint(out[i].id, mid));
        EXPECT_NEAR(out[i].point.x, mid.x, 1e-6);
        EXPECT_NEAR(out[i].point.y, mid.y, 1e-6);
    }
    // The square: a centroid only; the regular hexagon: a centroid, then its centre.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> faces;
    for (std::size_t i = 20; i < out.size(); ++i) faces.emplace_back(out[i].kind, out[i].id);
    const bool square_first = faces[0].second == square;
    const std::vector<std::pair<std::uint8_t, std::uint32_t>> want =
        square_first ? std::vector<std::pair<std::uint8_t, std::uint32_t>>{{2, square}, {2, hex}, {3, hex}}
                     : std::vector<std::pair<std::uint8_t, std::uint32_t>>{{2, hex}, {3, hex}, {2, square}};
    EXPECT_EQ(faces, want);
    EXPECT_NEAR(out.back().point.x, square_first ? 5.0f : 0.5f, 1e-5);

    // A box around the square's corner (1, 1, 0) only: that vertex and nothing else.
    out.clear();
    ix->snap_points_in_box(Aabb{{0.9f, 0.9f, -0.1f}, {1.1f, 1.1f, 0.1f}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, 0);
    EXPECT_EQ(out[0].id, 2u);
}

TEST(SnapPoints, UnboxedFaceGivesItsCentroid) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::uint32_t two = *m.add_triangle(v[0], v[1], v[2]);
    // Cut the ring to two corners: the face has no box.
    const std::uint32_t s = m.faces()[two].first_half_edge;
    m.half_edges().write(m.half_edges()[s].next).next = s;
    const auto ix = m.spatial_index();
    ASSERT_EQ(ix->face_chunks[0]->unboxed_faces.size(), 1u);
    const Vec3 centroid = ix->face_chunks[0]->centroids[0];
    std::vector<SnapPoint> out;
    ix->snap_points_in_box(Aabb{centroid, centroid}, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().kind, 2);
    EXPECT_EQ(out.back().id, two);
    // Never through the plane query (a regular face always has a box).
    out.clear();
    ix->snap_points_in_planes(nullptr, 0, out);
    for (const SnapPoint& p : out) EXPECT_EQ(p.kind, 1);
}

// The vertices in a box asked as a set: the vertex points of snap_points_in_box sorted, on a
// fresh index and on one whose hierarchies a walk prepared: points on a box's faces, coincident
// points, boxes that miss, everything, a vertex with a coordinate that is not a number, dead
// vertices (so a chunk's runs of points are not runs of ids), a short last run, and appending.
TEST(SnapPoints, VerticesInBoxAscendingAreTheSortedVertexPoints) {
    Mesh m;
    for (std::uint32_t i = 0; i < 3000; ++i) {  // three vertex chunks, scattered
        m.add_vertex({float(i * 37 % 100), float(i * 11 % 30), i % 4 == 0 ? 0.5f : 0.0f});
    }
    m.add_vertex({NAN, 5.0f, 0.0f});
    m.add_triangle(0, 1, 2);
    for (std::uint32_t v = 40; v < 3000; v += 97) m.vertices().write(v).alive = 0;
    m.touch(kDirtyVertices);
    std::vector<Aabb> queries;
    for (std::uint32_t i = 0; i < 60; ++i) {
        const float x = float(i * 13 % 100), y = float(i * 7 % 30), r = float(i % 4);
        queries.push_back(Aabb{{x - r, y - r, 0.0f}, {x + r, y + r, 0.5f}});
    }
    queries.push_back(Aabb{{37, 11, 0}, {37, 11, 0}});    // one point, exactly
    queries.push_back(Aabb{{-9, -9, -9}, {-8, -8, -8}});  // nothing there
    queries.push_back(kEverything);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Mesh copy = m;
        const auto ix = copy.spatial_index();
        ASSERT_EQ(ix->vertex_chunks.size(), 3u);
        if (round == 1) {
            std::vector<SnapPoint> all;
            ix->snap_points_in_box(kEverything, all);
        }
        std::vector<std::vector<std::uint32_t>> got(queries.size(), {5u});
        for (std::size_t q = 0; q < queries.size(); ++q) {
            ix->vertices_in_box_ascending(queries[q], got[q]);
        }
        for (std::size_t q = 0; q < queries.size(); ++q) {
            std::vector<SnapPoint> points;
            ix->snap_points_in_box(queries[q], points);
            std::vector<std::uint32_t> want;
            for (const SnapPoint& p : points) {
                if (p.kind == 0) want.push_back(p.id);
            }
            std::sort(want.begin(), want.end());
            want.insert(want.begin(), 5u);
            ASSERT_EQ(got[q], want) << "query " << q;
        }
        // Every 300th vertex from 1 sits on that one.
        std::vector<std::uint32_t> coincident{5u};
        for (std::uint32_t v = 1; v < 3000; v += 300) coincident.push_back(v);
        EXPECT_EQ(got[queries.size() - 3], coincident);
        EXPECT_EQ(got.back().size(), 3001u - 31u);
    }
}

// A linked triangle grid of 60 x 50 cells (several vertex, edge and face chunks) with seams
// on every seventh edge, hexagons scattered over it, whose chunks reach everywhere, and a
// triangle with a corner that is not a number.
Mesh scattered_snap_scene() {
    Mesh m;
    test::add_triangle_grid(m, 60, 50);
    for (std::uint32_t k = 0; k < 300; ++k) {
        add_ring_face(m,
                      hexagon({float(k * 37 % 60) + 0.5f, float(k * 23 % 50) + 0.5f, 0.0f}, 0.3f));
    }
    m.add_triangle(m.add_vertex({NAN, 3.5f, 0.0f}), 5, 6);
    for (std::uint32_t e = 0; e < m.edges().size(); e += 7) m.edges().write(e).seam = 1;
    m.touch(kDirtyEdges);
    return m;
}

// The vertex points, the edge midpoints and the pickable edges in a box, the edges in a box,
// and the midpoints and regular face centres inside planes come in the order of the plain walk
// of every chunk's hierarchy, whether a chunk is answered by a scan (a fresh index: none, one
// or several answers in a chunk) or by its walk (a chunk asked often, or prepared): boxes
// round a point, on a vertex, over a few cells, across everything and off the model, and a
// narrow frustum over each, asked three times over.
TEST(SnapPoints, QueriesAnsweredByScansKeepTheWalksOrder) {
    Mesh m = scattered_snap_scene();
    Mesh same = scattered_snap_scene();
    const auto ix = m.spatial_index();
    const auto plain = same.spatial_index();
    ASSERT_GE(ix->edge_chunks.size(), 3u);
    // First a point inside one cell, off its sides, far from the hexagons: one edge box
    // (the cell's diagonal) holds it.
    std::vector<Aabb> queries{Aabb{{30.25f, 25.5f, 0.0f}, {30.25f, 25.5f, 0.0f}}};
    for (std::uint32_t i = 0; i < 40; ++i) {
        const float x = float(i * 13 % 60) + (i % 3 == 0 ? 0.5f : 0.0f);
        const float y = float(i * 7 % 50) + (i % 4 == 1 ? 0.5f : 0.0f);
        const float r = i % 5 == 0 ? 0.0f : i % 5 == 1 ? 0.02f : 0.3f * float(i % 5);
        queries.push_back(Aabb{{x - r, y - r, -0.1f}, {x + r, y + r, 0.1f}});
    }
    queries.push_back(Aabb{{-100, -100, -1}, {-90, -90, 1}});
    auto walk_plain = [&](const auto& chunks, const Aabb& box, auto&& item) {
        const auto test = [&](const Aabb& b) { return boxes_overlap(box, b); };
        chunks.walk([&](const auto& s) { return test(s.box); },
                    [&](std::uint32_t, const auto& c) {
                        c.tree.walk(test, [&](std::uint32_t j) { item(c, j); });
                    });
    };
    auto check = [&](const Aabb& box) {
        auto in = [&](Vec3 p) {
            return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y &&
                   box.min.z <= p.z && p.z <= box.max.z;
        };
        std::vector<SnapPoint> want;
        walk_plain(plain->vertex_chunks, box, [&](const auto& c, std::uint32_t i) {
            if (in(c.positions[i])) want.push_back(SnapPoint{0, c.vertex_ids[i], c.positions[i]});
        });
        walk_plain(plain->edge_chunks, box, [&](const auto& c, std::uint32_t j) {
            const Vec3 mid = (c.first_endpoints[j] + c.second_endpoints[j]) * 0.5f;
            if (c.pickable[j] == 1 && in(mid)) want.push_back(SnapPoint{1, c.edge_ids[j], mid});
        });
        std::vector<SnapPoint> faces;
        plain->snap_points_in_box(box, faces);
        for (const SnapPoint& p : faces) {
            if (p.kind >= 2) want.push_back(p);
        }
        std::vector<SnapPoint> got;
        ix->snap_points_in_box(box, got);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_TRUE(got[i].kind == want[i].kind && got[i].id == want[i].id) << "point " << i;
        }
        std::vector<std::uint32_t> edges, want_edges;
        std::vector<EdgeSegment> pickable;
        std::vector<std::uint32_t> want_pickable;
        walk_plain(plain->edge_chunks, box, [&](const auto& c, std::uint32_t j) {
            if (!boxes_overlap(box,
                               padded_segment_box(c.first_endpoints[j], c.second_endpoints[j]))) {
                return;
            }
            want_edges.push_back(c.edge_ids[j]);
            if (c.pickable[j] == 1) want_pickable.push_back(c.edge_ids[j]);
        });
        ix->edges_in_box(box, edges);
        EXPECT_EQ(edges, want_edges);
        ix->pickable_edges_in_box(box, pickable);
        ASSERT_EQ(pickable.size(), want_pickable.size());
        for (std::size_t i = 0; i < pickable.size(); ++i) {
            EXPECT_EQ(pickable[i].edge, want_pickable[i]) << "edge " << i;
        }
        // A narrow frustum over the box, looking down.
        const QueryPlane planes[] = {{-1, 0, 0.02f, -box.min.x}, {1, 0, 0.02f, box.max.x},
                                     {0, -1, 0.02f, -box.min.y}, {0, 1, 0.02f, box.max.y},
                                     {0, 0, -1, 5}};
        auto in_planes = [&](Vec3 p) {
            for (const QueryPlane& q : planes) {
                if (!(q.nx * p.x + q.ny * p.y + q.nz * p.z <= q.d)) return false;
            }
            return true;
        };
        const auto plane_test = [&](const Aabb& b) {
            return !b.is_empty() && !box_outside_planes(b, planes, 5);
        };
        std::vector<SnapPoint> want_planes;
        auto plane_walk = [&](const auto& chunks, auto&& box_of, auto&& item) {
            chunks.walk([&](const auto& s) { return plane_test(box_of(s)); },
                        [&](std::uint32_t, const auto& c) {
                            c.tree.walk(plane_test, [&](std::uint32_t j) { item(c, j); });
                        });
        };
        plane_walk(
            plain->edge_chunks, [](const auto& s) { return s.box; },
            [&](const auto& c, std::uint32_t j) {
                const Vec3 mid = (c.first_endpoints[j] + c.second_endpoints[j]) * 0.5f;
                if (c.pickable[j] == 1 && in_planes(mid)) {
                    want_planes.push_back(SnapPoint{1, c.edge_ids[j], mid});
                }
            });
        plane_walk(
            plain->face_chunks, [](const auto& s) { return s.box_b; },
            [&](const auto& c, std::uint32_t j) {
                const std::uint32_t f = c.boxed_faces[j];
                if (c.regular[f] && in_planes(c.centroids[f])) {
                    want_planes.push_back(SnapPoint{3, c.face_ids[f], c.centroids[f]});
                }
            });
        std::vector<SnapPoint> got_planes;
        ix->snap_points_in_planes(planes, 5, got_planes);
        ASSERT_EQ(got_planes.size(), want_planes.size());
        for (std::size_t i = 0; i < got_planes.size(); ++i) {
            ASSERT_TRUE(got_planes[i].kind == want_planes[i].kind &&
                        got_planes[i].id == want_planes[i].id)
                << "plane point " << i;
        }
    };
    // The edge chunks whose box meets the box, prepared and not.
    auto edge_chunks_met = [&](const Aabb& box, bool prepared) {
        std::uint32_t n = 0;
        ix->edge_chunks.for_each([&](std::uint32_t, const MeshSpatialIndex::EdgeChunk& c) {
            if (boxes_overlap(box, c.box) && c.tree.scan_instead(~std::uint32_t{0}) != prepared) ++n;
        });
        return n;
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t q = 0; q < queries.size(); ++q) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " query " << q);
            check(queries[q]);
            if (pass == 0 && q == 0) {
                // The two grid chunks it reaches were answered by scans; the hexagons' chunks,
                // whose runs spread over the whole grid, were walked.
                EXPECT_EQ(edge_chunks_met(queries[0], false), 2u);
                EXPECT_GT(edge_chunks_met(queries[0], true), 0u);
            }
        }
    }
    EXPECT_GT(edge_chunks_met(kEverything, true), 0u);
    check(kEverything);
}

TEST(SnapPoints, PlanesGiveMidpointsAndRegularCentres) {
    Mesh m;
    add_unit_square(m);
    const std::uint32_t hex = add_ring_face(m, hexagon({5, 0, 0}, 1));
    m.set_edge_seam(1, 1);
    const auto ix = m.spatial_index();
    std::vector<SnapPoint> out;
    ix->snap_points_in_planes(nullptr, 0, out);  // no plane: everything
    ASSERT_EQ(out.size(), 9u + 1);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(out[i].kind, 1);
        EXPECT_NE(out[i].id, 1u);
    }
    EXPECT_EQ(out[9].kind, 3);
    EXPECT_EQ(out[9].id, hex);
    out.clear();
    const QueryPlane left[] = {{1, 0, 0, 2}};  // x <= 2: the square's three pickable sides
    ix->snap_points_in_planes(left, 1, out);
    ASSERT_EQ(out.size(), 3u);
    for (const SnapPoint& p : out) EXPECT_LE(p.point.x, 2.0f);
}

TEST(SnapPoints, PickableEdgesUsePaddedBoxesAndSkipSeams) {
    Mesh m;
    add_unit_square(m);  // edges 0 (0-1 along y = 0), 1, 2, 3
    m.set_edge_seam(2, 1);
    const auto ix = m.spatial_index();
    std::vector<EdgeSegment> out;
    // 0.0009 below the bottom side: inside its 0.001 padding.
    ix->pickable_edges_in_box(Aabb{{0.5f, -0.0009f, 0}, {0.5f, -0.0009f, 0}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].edge, 0u);
    EXPECT_EQ(out[0].first, (Vec3{0, 0, 0}));
    EXPECT_EQ(out[0].second, (Vec3{1, 0, 0}));
    out.clear();
    ix->pickable_edges_in_box(Aabb{{0.5f, 1, 0}, {0.5f, 1, 0}}, out);  // on the seam side
    EXPECT_TRUE(out.empty());
    std::vector<std::uint32_t> all;
    ix->edges_in_box(Aabb{{0.5f, 1, 0}, {0.5f, 1, 0}}, all);
    EXPECT_EQ(all, (std::vector<std::uint32_t>{2}));
}

TEST(PlaneFaces, ReachScalesWithCoordinatesAndRadius) {
    Mesh m;
    const auto v = add_points(
        m, {{1000, 1000, 0}, {1001, 1000, 0}, {1001, 1001, 0}, {1000, 1001, 0}});
    const std::uint32_t f = *m.add_quad(v[0], v[1], v[2], v[3]);
    const auto ix = m.spatial_index();
    // Tolerance 1000 * 1e-5 + 1e-4 = 0.0101 beyond the face box's 0.001 padding.
    struct Case {
        float height;
        float reach;
        bool found;
    };
    const Case cases[] = {{0.011f, 0, true},     {0.0115f, 0, false}, {0.019f, 0.005f, true},
                          {0.0205f, 0.005f, false}, {-0.019f, -0.005f, true}};
    for (const Case& c : cases) {
        std::vector<PlaneFace> out;
        const Vec3 p{1000.5f, 1000.5f, c.height};
        ix->plane_faces_near_box(Aabb{p, p}, c.reach, out);
        ASSERT_EQ(out.size(), c.found ? 1u : 0u) << c.height << " " << c.reach;
        if (!c.found) continue;
        EXPECT_EQ(out[0].face, f);
        EXPECT_EQ(out[0].normal, m.faces()[f].normal);
        ASSERT_EQ(out[0].ring_length, 4u);
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(out[0].ring[k], m.vertices()[v[k]].position());
        }
    }
}

TEST(PlaneFaces, DeviationWidensTheReach) {
    Mesh m;
    // A quad whose fourth corner is 0.02 off the plane of the first three.
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.02f}, {0, 1, 0}});
    m.add_quad(v[0], v[1], v[2], v[3]);
    const auto ix = m.spatial_index();
    const float dev = ix->max_plane_deviation;
    ASSERT_GT(dev, 0.001f);
    EXPECT_EQ(ix->face_chunks[0]->plane_deviation, dev);
    // The face box ends at z = 0.021 (0.001 padding); the reach is dev * sqrt(3) + 1.1e-4.
    const float heights[] = {0.021f + dev * 0.8f, 0.021f + dev * 1.8f};
    for (int i = 0; i < 2; ++i) {
        std::vector<PlaneFace> out;
        const Vec3 p{0.5f, 0.5f, heights[i]};
        ix->plane_faces_near_box(Aabb{p, p}, 0, out);
        EXPECT_EQ(out.size(), i == 0 ? 1u : 0u) << heights[i];
    }
}

TEST(EngineSegments, OverlappingSegmentsKeyedWithBit60) {
    const std::vector<std::pair<Vec3, Vec3>> segments = {
        {{0, 0, 0}, {1, 0, 0}}, {{5, 5, 0}, {6, 5, 0}}, {{1, 0, 0}, {1, 1, 0}}};
    std::vector<Aabb> boxes;
    for (const auto& s : segments) {
        Aabb b;
        b.include_point(s.first);
        b.include_point(s.second);
        boxes.push_back(b);
    }
    Bvh tree;
    bvh_build(tree, boxes.data(), static_cast<std::uint32_t>(boxes.size()));
    std::vector<SegmentCandidate> out;
    // Touches segments 0 and 2 at (1, 0, 0), inclusive; no padding reaches segment 1.
    segments_in_box(tree, Aabb{{1, -0.5f, 0}, {1.0f, 0.0f, 0}}, segments, out);
    ASSERT_EQ(out.size(), 2u);
    std::vector<std::uint64_t> keys{out[0].key, out[1].key};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{kEngineSegmentKeyBit | 0, kEngineSegmentKeyBit | 2}));
    for (const SegmentCandidate& c : out) {
        EXPECT_EQ(c.first, segments[c.key & ~kEngineSegmentKeyBit].first);
        EXPECT_EQ(c.second, segments[c.key & ~kEngineSegmentKeyBit].second);
    }
    out.clear();
    segments_in_box(tree, Aabb{{1.001f, 0.001f, 0.001f}, {2, 2, 2}}, segments, out);
    EXPECT_TRUE(out.empty());
}

TEST(CircleCentre, ThreePointCases) {
    auto on_circle = [](float r, int n) {
        std::vector<Vec3> pts;
        for (int i = 0; i < n; ++i) {
            const float a = 0.5f * float(i) / float(n);
            pts.push_back({3 + r * std::cos(a), -2 + r * std::sin(a), 1});
        }
        return pts;
    };
    Vec3 centre{7, 7, 7};
    ASSERT_TRUE(three_point_circle_center(on_circle(2, 5), centre));
    EXPECT_NEAR(centre.x, 3, 1e-3);
    EXPECT_NEAR(centre.y, -2, 1e-3);
    EXPECT_NEAR(centre.z, 1, 1e-3);
    struct Refused {
        const char* what;
        std::vector<Vec3> points;
    };
    const Refused refused[] = {
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}},
        {"centre 1e4 away", on_circle(2e4f, 7)},
        {"two points", {{0, 0, 0}, {1, 0, 0}}},
    };
    for (const Refused& r : refused) {
        Vec3 kept{7, 7, 7};
        EXPECT_FALSE(three_point_circle_center(r.points, kept)) << r.what;
        EXPECT_EQ(kept, (Vec3{7, 7, 7})) << r.what;
    }
}

}  // namespace
}  // namespace zelkor
