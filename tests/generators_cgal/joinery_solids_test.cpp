// Every joint leaves a board that CGAL reads as a closed polygon mesh whose volume is the
// board's less what the joint removed (plus what a tenon adds), on the world axes and turned.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "cgal_mesh.h"
#include "core/mesh/mesh.h"
#include "generators/joinery.h"
#include "generators/joinery_fixtures.h"

namespace zelkor {
namespace {

TEST(JoinerySolids, EveryJointIsClosedWithTheRightVolumePerCgal) {
    const double board = 0.6 * 0.4 * 0.018;
    struct Case {
        const char* name;
        double change;  // volume added (negative: removed)
        std::function<bool(Mesh&, const PanelBox&)> joint;
    };
    const Case cases[] = {
        {"board", 0.0, [](Mesh&, const PanelBox&) { return true; }},
        {"groove", -5.76e-5,
         [](Mesh& m, const PanelBox& b) { return cut_groove(m, b, GrooveSpec{}, {}).ok; }},
        {"blind groove", -0.5 * 0.012 * 0.008,
         [](Mesh& m, const PanelBox& b) {
             GrooveSpec s;
             s.stop_start = s.stop_end = 0.05f;
             return cut_groove(m, b, s, {}).ok;
         }},
        {"rabbet", -4.32e-5,
         [](Mesh& m, const PanelBox& b) { return cut_rabbet(m, b, RabbetSpec{}, {}).ok; }},
        {"mortise", -5.4e-6,
         [](Mesh& m, const PanelBox& b) {
             return cut_tenon(m, b, centered_tenon(b, kPanelLength, true, 0.03f, 0.009f, -0.02f),
                              {})
                 .ok;
         }},
        {"tenon", 5.4e-6,
         [](Mesh& m, const PanelBox& b) {
             return cut_tenon(m, b, centered_tenon(b, kPanelLength, true, 0.03f, 0.009f, 0.02f),
                              {})
                 .ok;
         }},
        {"dowels", -1.104e-6,
         [](Mesh& m, const PanelBox& b) { return drill_dowels(m, b, DowelSpec{}, {}).ok; }},
    };
    // On the world axes the corners are the box's own numbers; turned and moved near 2 m, each
    // corner is rounded to a float step of 2.4e-7 m, which the 18 mm thickness feels as a
    // relative error of about 1e-5.
    const std::pair<PanelBox, double> boards[] = {{PanelBox{}, 3e-9}, {turned_board(), 1e-7}};
    for (const auto& [box, tolerance] : boards) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tolerance > 1e-8 ? " turned" : ""));
            Mesh mesh = emitted_board(box);
            ASSERT_TRUE(c.joint(mesh, box));
            const CgalSolidCheck check = cgal_check_solid(mesh);
            ASSERT_TRUE(check.read);
            EXPECT_TRUE(check.closed);
            EXPECT_NEAR(check.volume, board + c.change, tolerance);
        }
    }
}

}  // namespace
}  // namespace zelkor
