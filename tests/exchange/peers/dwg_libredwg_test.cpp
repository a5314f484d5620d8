// The DWG fixtures of every release, made by the tests' encoder, read by libredwg-web: the entity
// types and counts, the LINE coordinates and the blocks the encoder meant; our importer gives the
// same model as the DXF of the same drawing (checked in the exchange tests) and its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "exchange/dwg_drawing.h"
#include "exchange/dwg_import.h"
#include "exchange/dwg_real_saves.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

class DwgLibredwg : public ::testing::TestWithParam<int> {};

TEST_P(DwgLibredwg, ReadsTheFixtureAsTheEncoderMeantIt) {
    ZELKOR_REQUIRE_PROGRAM("node");
    ASSERT_TRUE(test::npm_peer_installed("@mlightcad/libredwg-web"))
        << "npm peer @mlightcad/libredwg-web is missing; the test command installs it";
    const int release = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("drawing.dwg");
    const std::string bytes = dwg_test::write_file(dwg_test::shared_drawing(release));
    test::write_bytes(path, bytes);
    const test::PeerRun r = test::run_peer({"node", test::peers_dir() + "/dwg_libredwg_probe.mjs", path});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::size_t at = r.out.find("ZELKOR_DWG ");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    std::istringstream s(r.out.substr(at + 11));
    std::string types;
    double sum = 0;
    std::string blocks;
    int units = -2;
    std::string classes;
    s >> types >> sum >> blocks >> units >> classes;
    // Model and paper space: four LINEs, the references outside blocks, 2-D and 3-D polylines;
    // in R13 and R14 the LWPOLYLINE and HATCH are class-numbered, named by the class list.
    const std::string expected =
        "ARC=1,CIRCLE=1,ELLIPSE=1,HATCH=3,INSERT=1,LINE=4,LWPOLYLINE=1,MTEXT=2,POLYLINE2D=1,"
        "POLYLINE3D=1,SPLINE=2";
    EXPECT_EQ(types, expected);
    // (0,0,0)-(10,0,1), (0,0,0)-(50,50,0), (0,-5,0)-(3,-5,0) and (0,0,0)-(9,9,0).
    EXPECT_DOUBLE_EQ(sum, 11.0 + 100.0 - 7.0 + 18.0);
    EXPECT_EQ(blocks, "*Model_Space,*Paper_Space,Door,Frame");
    // The header's units (millimetres). The encoder's header holds only the variables before
    // INSUNITS, which the peer reads whole for R2000 alone; from R2004 on it gives 0 for this
    // short header whatever its layout, so only R2000 is compared.
    if (release == 2000) {
        EXPECT_EQ(units, 4) << r.out;
    }
    // The class list, in each release's layout (from R2007 its names in a string stream).
    EXPECT_EQ(classes, release <= 14 ? "LWPOLYLINE,HATCH" : "WIPEOUT") << r.out;
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg(path, mesh, nullptr, &report)) << report.error;
    EXPECT_EQ(report.not_imported, "3 HATCH, 2 MTEXT");
    if (release >= 2000) {
        EXPECT_EQ(report.insunits, 4u);
    }
    EXPECT_EQ(report.unreadable, 0u);
}

INSTANTIATE_TEST_SUITE_P(Releases, DwgLibredwg, ::testing::Values(13, 14, 2000, 2004, 2007, 2010, 2013, 2018));

// The tests' encoder writes the class list as real saves hold it, which the peer reads: R2010
// and R2013 files of a maintenance release above 3 with the size's second word, and from R2007
// records that end in five BL whose maintenance word passes 255 (R2004 records, which the peer
// reads as well, are given a word below 256, as real R2004 saves hold).
TEST(DwgLibredwgClasses, ReadsTheEncodersClassListOfEveryLayout) {
    ZELKOR_REQUIRE_PROGRAM("node");
    ASSERT_TRUE(test::npm_peer_installed("@mlightcad/libredwg-web"))
        << "npm peer @mlightcad/libredwg-web is missing; the test command installs it";
    using namespace dwg_test;
    const std::vector<ClassSpec> classes{
        {500, "ACDBPLACEHOLDER"}, {501, "WIPEOUT"}, {502, "MULTILEADER"}, {503, "ACAD_TABLE"}};
    const std::pair<int, std::uint8_t> layouts[] = {{2004, 0},   {2007, 0},   {2010, 0},
                                                    {2010, 226}, {2013, 125}, {2018, 0}};
    test::ScratchDir dir;
    for (const auto& [release, maintenance] : layouts) {
        SCOPED_TRACE(testing::Message() << release << " maintenance " << int(maintenance));
        const int r = release;
        DrawingParts parts = make_parts(
            r, {block_header(r, 0x1F, u"*Model_Space"), line(r, 0x30, {0, 0, 0}, {1, 0, 0})}, 0,
            classes, maintenance);
        parts.classes = encode_class_list(classes, r, maintenance, r >= 2007 ? 329 : 29);
        const std::string path = dir.file("classes.dwg");
        test::write_bytes(path, write_file(parts));
        const test::PeerRun run =
            test::run_peer({"node", test::peers_dir() + "/dwg_libredwg_probe.mjs", path});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        const std::size_t at = run.out.find("ZELKOR_DWG ");
        ASSERT_NE(at, std::string::npos) << run.out << run.err;
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.rfind(' ') + 1),
                  "ACDBPLACEHOLDER,WIPEOUT,MULTILEADER,ACAD_TABLE");
        EXPECT_EQ(read_class_list(parts.classes, 0, r, maintenance).size(), 4u);
    }
}

// The class list of a real save of every release at hand is the peer's, name for name in
// class-number order (so its count too), R2010 and R2013 with their second size word and R2018
// with maintenance words over 255 in its records.
TEST(DwgRealSavesPeer, ClassListsAreThePeersOnARealSaveOfEachRelease) {
    ZELKOR_REQUIRE_PROGRAM("node");
    ASSERT_TRUE(test::npm_peer_installed("@mlightcad/libredwg-web"))
        << "npm peer @mlightcad/libredwg-web is missing; the test command installs it";
    for (const dwg_test::RealSave& save : dwg_test::kRealSaves) {
        SCOPED_TRACE(save.file);
        const std::string path = dwg_test::real_save_path(save.file);
        const test::PeerRun r =
            test::run_peer({"node", test::peers_dir() + "/dwg_libredwg_probe.mjs", path});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::size_t at = r.out.find("ZELKOR_DWG ");
        ASSERT_NE(at, std::string::npos) << r.out << r.err;
        // The class names are the line's last field (no name holds a space).
        std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        const std::string peer = line.substr(line.rfind(' ') + 1);
        DwgClassListEnd end;
        std::string ours;
        for (const std::string& name : dwg_test::real_save_classes(test::read_bytes(path), end)) {
            ours += (ours.empty() ? "" : ",") + name;
        }
        EXPECT_EQ(ours, peer);
        EXPECT_EQ(std::count(peer.begin(), peer.end(), ',') + 1,
                  static_cast<std::ptrdiff_t>(save.classes));
    }
}

}  // namespace
}  // namespace zelkor
