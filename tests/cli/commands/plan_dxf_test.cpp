// The plan DXF writer's exact bytes, its passes and labels, failed writes, the kind and snap
// names, and the pick along a ray.
#include "cli/commands/plan_dxf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/box_mesh.h"
#include "support/cli_runner.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;

PlanLine line(float x0, float y0, float x1, float y1, std::uint8_t kind) {
    PlanLine l;
    l.x0 = x0;
    l.y0 = y0;
    l.x1 = x1;
    l.y1 = y1;
    l.kind = kind;
    return l;
}

TextLabel label(std::string text, Vec3 at, float height) {
    TextLabel l;
    l.text = std::move(text);
    l.position = at;
    l.height = height;
    return l;
}

class PlanDxf : public ::testing::Test {
  protected:
    // Folders a test locked are opened again before the scratch folder goes.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
    }
    // The bytes are returned even when the export is expected to give false, because a false
    // result can still leave a file to look at. Calls share plan.dxf, so a later one replaces the
    // earlier.
    std::string write(const std::vector<PlanLine>& lines, const std::vector<TextLabel>& labels,
                      bool expect) {
        const fs::path path = dir_ / "plan.dxf";
        EXPECT_EQ(io::export_plan_dxf(path.string(), lines, labels), expect);
        return test::slurp(path);
    }
    // The order of these two members matters: they are initialised as declared, and dir_ takes its
    // path from scratch_.
    test::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_F(PlanDxf, OneCutLineExactly) {
    // In DXF a code line comes before its value line: 10, 20 and 30 give the start point, 11, 21
    // and 31 the end. A plan line has no z, so 30 and 31 are 0.
    EXPECT_EQ(write({line(0, 0, 1, 0, 0)}, {}, true),
              "0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\nZELKOR-CUT\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
              "0\nENDSEC\n0\nEOF\n");
}

TEST_F(PlanDxf, KindsInThreePassesAndLabels) {
    // Lines are written in passes for kinds 0, 1 and 2 and keep the given order within a pass, so
    // the two cut lines come first. Kind 7 fits no pass and is left out. A label's z of 9 becomes
    // 0, its \n and \r become a space each, and the empty label is skipped.
    const std::string text =
        write({line(2, 2, 3, 3, 2), line(0, 0, 1, 1, 0), line(1, 1, 2, 2, 1), line(5, 5, 6, 6, 7),
               line(4, 4, 5, 5, 0)},
              {label("Phòng\nkhách\rA", {1.5f, 2.25f, 9.0f}, 0.3f), label("", {0, 0, 0}, 1.0f),
               label("Bếp", {-4, 0.5f, 0}, 0.25f)},
              true);
    const std::string expected =
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLINE\n8\nZELKOR-CUT\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
        "0\nLINE\n8\nZELKOR-CUT\n10\n4\n20\n4\n30\n0\n11\n5\n21\n5\n31\n0\n"
        "0\nLINE\n8\nZELKOR-BEYOND\n10\n1\n20\n1\n30\n0\n11\n2\n21\n2\n31\n0\n"
        "0\nLINE\n8\nZELKOR-HIDDEN\n10\n2\n20\n2\n30\n0\n11\n3\n21\n3\n31\n0\n"
        "0\nTEXT\n8\nZELKOR-TEXT\n10\n1.5\n20\n2.25\n30\n0\n40\n0.3\n1\nPhòng khách A\n"
        "0\nTEXT\n8\nZELKOR-TEXT\n10\n-4\n20\n0.5\n30\n0\n40\n0.25\n1\nBếp\n"
        "0\nENDSEC\n0\nEOF\n";
    EXPECT_EQ(text, expected);
}

// Coordinates keep every bit of the float: six digits would move 512345.67 to 512346.
TEST_F(PlanDxf, CoordinatesRoundTrip) {
    const std::string text = write({line(512345.67f, 1234.5678f, 1e-7f, -3e9f, 0)}, {}, true);
    // Neighbouring floats are 1/32 apart at this size: 512345.67f is really 512345.65625, and the
    // eight digits of 512345.66 read back as that same float.
    EXPECT_NE(text.find("\n10\n512345.66\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n20\n1234.5677\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n11\n1e-07\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n21\n-3e+09\n"), std::string::npos) << text;
}

TEST_F(PlanDxf, NothingToWriteLeavesTheEmptySection) {
    const std::string empty = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    EXPECT_EQ(write({}, {}, false), empty);
    // Kind 3 and a label without text are both skipped, so there is nothing to write: the result
    // is false, yet the file is replaced by the empty section.
    EXPECT_EQ(write({line(0, 0, 1, 1, 3)}, {label("", {1, 1, 0}, 1)}, false), empty);
}

TEST_F(PlanDxf, FailedWritesAreFalseAndKeepTheOldFile) {
    const std::vector<PlanLine> lines = {line(0, 0, 1, 0, 0)};
    EXPECT_FALSE(io::export_plan_dxf("", lines, {}));
    EXPECT_FALSE(io::export_plan_dxf((dir_ / "missing" / "p.dxf").string(), lines, {}));
    fs::create_directory(dir_ / "folder.dxf");
    EXPECT_FALSE(io::export_plan_dxf((dir_ / "folder.dxf").string(), lines, {}));
    const fs::path old = dir_ / "old.dxf";
    std::ofstream(old) << "old";
    // Without the write bit the folder takes no new names, but old.dxf itself could still be
    // opened for writing. A false result therefore shows that the writer does not write into the
    // target in place. Root passes such permissions, hence the geteuid check.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const bool wrote = io::export_plan_dxf(old.string(), lines, {});
    fs::permissions(dir_, fs::perms::owner_all);
    if (geteuid() != 0) {
        EXPECT_FALSE(wrote);
        EXPECT_EQ(test::slurp(old), "old");
    }
}

TEST(PlanNames, KindsAndSnaps) {
    const std::pair<int, const char*> kinds[] = {{0, "cut"}, {1, "beyond"}, {2, "hidden"},
                                                 {3, "cut"}, {255, "cut"}};
    // Unknown kinds are named "cut", although export_plan_dxf writes no line of kind 3. Unknown
    // snaps are named "None".
    for (const auto& [k, name] : kinds) EXPECT_EQ(plan_line_kind_name(std::uint8_t(k)), name);
    const std::pair<int, const char*> snaps[] = {{0, "None"},     {1, "Endpoint"},
                                                 {2, "Intersection"}, {3, "Midpoint"},
                                                 {4, "OnLine"},   {5, "None"}};
    for (const auto& [k, name] : snaps) EXPECT_EQ(plan_snap_name(std::uint8_t(k)), name);
}

TEST(PickFaceAlongRay, HitGivesDistanceAndPoint) {
    Mesh box;
    test::add_box(box, {0, 0, 0}, {2, 2, 2});
    float t = -1.0f;
    Vec3 p{9, 9, 9};
    // The direction need not be of unit length: the point lies t along the unit direction.
    const std::int64_t face = pick_face_along_ray(box, {1, 1, 10}, {0, 0, -4}, &t, &p);
    EXPECT_EQ(face, 1);  // the top quad
    // From z = 10 down to the top at z = 2 is 8. Counted in multiples of the given direction,
    // whose length is 4, it would be 2.
    EXPECT_NEAR(t, 8.0f, 1e-4f);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 2.0f, 1e-4f);
    EXPECT_EQ(pick_face_along_ray(box, {1, 1, 10}, {0, 0, -1}, nullptr, nullptr), 1);

    // This ray runs outside the box, whose x and y end at 2. A miss gives -1 and leaves both
    // outputs as they were, so a caller has to look at the result first.
    float untouched_t = -1.0f;
    Vec3 untouched_p{9, 9, 9};
    EXPECT_EQ(pick_face_along_ray(box, {5, 5, 10}, {0, 0, -1}, &untouched_t, &untouched_p), -1);
    EXPECT_EQ(untouched_t, -1.0f);
    EXPECT_EQ(untouched_p, (Vec3{9, 9, 9}));
}

}  // namespace
}  // namespace zelkor
