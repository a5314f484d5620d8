// The repaired open box read by an outside program: zelkor_cli's STL export of it is one
// closed part for admesh (no disconnected facet, nothing to fix, the box's volume).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/commands/fixit_box_fixture.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

// The number after "NAME :" on admesh's report line (the first column of two).
double admesh_number(const std::string& report, const std::string& name) {
    const auto at = report.find(name);
    if (at == std::string::npos) return -1;
    std::stringstream rest(report.substr(report.find(':', at) + 1));
    double value = -1;
    rest >> value;
    return value;
}

TEST(FixItBoxPeers, AdmeshReadsTheRepairedBoxAsOneClosedPart) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    test::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const test::RepairedBox box = test::repair_open_box(dir);
    ASSERT_EQ(box.counts.facets_added, 1u);
    const test::Run exported =
        test::run_cli_in(dir, {"export-stl", "--in", "repaired.zelk", "--out", "repaired.stl"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const test::PeerRun check = test::run_peer({"admesh", (dir / "repaired.stl").string()});
    ASSERT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(admesh_number(check.out, "Number of parts"), 1);
    EXPECT_EQ(admesh_number(check.out, "Total disconnected facets"), 0);
    EXPECT_EQ(admesh_number(check.out, "Edges fixed"), 0);
    EXPECT_EQ(admesh_number(check.out, "Facets added"), 0);
    EXPECT_EQ(admesh_number(check.out, "Backwards edges"), 0);
    EXPECT_NEAR(admesh_number(check.out, "Volume"), 9.0, 1e-4);
}

}  // namespace
}  // namespace zelkor
