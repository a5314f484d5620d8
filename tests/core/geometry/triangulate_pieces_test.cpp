// Cutting a region apart where its rings touch: the pieces wind counter-clockwise, the clusters
// of touching holes clockwise inside the smallest piece around them, and together they keep the
// region's area; spikes where a hole runs along the outline fall out.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {
namespace {

using Ring = std::vector<TriPoint>;

// Points given in units of a quarter of the unit square, numbered in order over all rings.
struct Builder {
    uint32_t next_index = 0;
    Ring ring(std::initializer_list<std::pair<double, double>> pts) {
        Ring r;
        for (const auto& [x, y] : pts) r.push_back(TriPoint{x / 4.0, y / 4.0, next_index++});
        return r;
    }
};

struct Case {
    const char* name;
    Ring outer;
    std::vector<Ring> holes;
    size_t pieces;
    std::vector<size_t> holes_per_piece;  // in the order the pieces come
};

std::vector<Case> cases() {
    std::vector<Case> out;
    {
        // Four diamonds meeting each other and the box's sides at their corners: four corner
        // triangles, four triangles along the sides and the diamond in the middle.
        Builder b;
        Ring outer = b.ring({{0, 0},
                             {1, 0},
                             {3, 0},
                             {4, 0},
                             {4, 1},
                             {4, 3},
                             {4, 4},
                             {3, 4},
                             {1, 4},
                             {0, 4},
                             {0, 3},
                             {0, 1}});
        std::vector<Ring> holes;
        for (const auto& [cx, cy] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
            holes.push_back(b.ring({{cx + 0.0, cy - 1.0},
                                    {cx - 1.0, cy + 0.0},
                                    {cx + 0.0, cy + 1.0},
                                    {cx + 1.0, cy + 0.0}}));
        }
        out.push_back({"diamonds touching each other and the outline", outer, holes, 9,
                       std::vector<size_t>(9, 0)});
    }
    {
        // Two squares meeting at a corner, away from the outline: one piece round a cluster.
        Builder b;
        Ring outer = b.ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        std::vector<Ring> holes{b.ring({{1, 1}, {1, 2}, {2, 2}, {2, 1}}),
                                b.ring({{2, 2}, {2, 3}, {3, 3}, {3, 2}})};
        out.push_back({"two holes meeting at a corner", outer, holes, 1, {1}});
    }
    {
        // A hole along the outline's bottom side: the region gets a notch, no spike.
        Builder b;
        Ring outer = b.ring({{0, 0}, {1, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}});
        std::vector<Ring> holes{b.ring({{1, 0}, {1, 1}, {2, 1}, {2, 0}})};
        out.push_back({"a hole along the outline", outer, holes, 1, {0}});
    }
    {
        // Four squares round a cell, meeting at its corners: the enclosed cell is a piece of
        // its own, and the cluster belongs to the piece round it, not to the cell.
        Builder b;
        Ring outer = b.ring({{-1, -1}, {5, -1}, {5, 5}, {-1, 5}});
        std::vector<Ring> holes{
            b.ring({{1, 0}, {1, 1}, {2, 1}, {2, 0}}), b.ring({{2, 1}, {2, 2}, {3, 2}, {3, 1}}),
            b.ring({{1, 2}, {1, 3}, {2, 3}, {2, 2}}), b.ring({{0, 1}, {0, 2}, {1, 2}, {1, 1}})};
        out.push_back({"a cell enclosed by touching holes", outer, holes, 2, {1, 0}});
    }
    return out;
}

TEST(TriangulatePieces, PiecesAndClustersKeepTheRegion) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        double region = shoelace(c.outer);
        for (const Ring& h : c.holes) region += shoelace(h);
        std::vector<TouchingPiece> pieces;
        ASSERT_TRUE(split_at_touching_points(c.outer, c.holes, pieces));
        ASSERT_EQ(pieces.size(), c.pieces);
        double sum = 0.0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const TouchingPiece& p = pieces[k];
            EXPECT_GT(shoelace(p.outer), 0.0);
            EXPECT_EQ(p.holes.size(), c.holes_per_piece[k]) << "piece " << k;
            sum += shoelace(p.outer);
            for (const Ring& h : p.holes) {
                EXPECT_LT(shoelace(h), 0.0);
                sum += shoelace(h);
            }
            // No corner runs straight back to the one before it.
            for (size_t i = 0; i < p.outer.size(); ++i) {
                const TriPoint& a = p.outer[(i + p.outer.size() - 1) % p.outer.size()];
                const TriPoint& d = p.outer[(i + 1) % p.outer.size()];
                EXPECT_FALSE(a.x == d.x && a.y == d.y) << "spike at corner " << i;
            }
        }
        EXPECT_NEAR(sum, region, 1e-12);
    }
}

// An outline that crosses itself through a corner it passes twice (a bow-tie whose two loops
// wind opposite ways) leaves no pairing in which each pass bounds a wedge of the region.
TEST(TriangulatePieces, RingsCrossingAtASharedPointAreRefused) {
    Builder b;
    const Ring outer = b.ring({{0, 0}, {2, 2}, {4, 4}, {4, 0}, {2, 2}, {0, 4}});
    std::vector<TouchingPiece> pieces;
    EXPECT_FALSE(split_at_touching_points(outer, {}, pieces));
}

}  // namespace
}  // namespace zelkor::triangulation
