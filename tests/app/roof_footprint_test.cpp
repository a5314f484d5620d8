// The roof's footprint from the selection (one floor face, or walls that close a room, with
// the three refusals under the command's name) and the profile catalogue loaded once per
// process, which a failed load leaves empty for good.
#include "app/actions/roof_footprint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/chrome/menu_bar.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "generators/extrusion.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

class RoofFootprint : public ::testing::Test {
  protected:
    RoofFootprint() : guard_(state_) {}
    Mesh& mesh() { return *state_.root_mesh; }
    // The walls of a 4 x 3 room as one linked prism with a court, tops at 2.7.
    void add_room() {
        const float t = 0.2f;
        ASSERT_TRUE(extrude_rings(mesh(),
                                  {{{0, 0}, {4, 0}, {4, 3}, {0, 3}},
                                   {{t, t}, {4 - t, t}, {4 - t, 3 - t}, {t, 3 - t}}},
                                  0.0f, 2.7f, ExtrudeOptions{})
                        .ok);
        mesh().link_shared_edges();
    }
    // A face of the mesh whose normal is nearest to N.
    std::uint32_t facing(Vec3 n) {
        std::uint32_t best = 0;
        float score = -2;
        for (std::uint32_t f = 0; f < mesh().faces().size(); ++f)
            if (mesh().faces()[f].alive && dot(mesh().faces()[f].normal, n) > score) {
                score = dot(mesh().faces()[f].normal, n);
                best = f;
            }
        return best;
    }
    bool footprint(const std::string& label = "Flat Roof") {
        ring_ = {{9, 9}};
        height_ = -5;
        return roof_footprint_from_selection(ring_, height_, label);
    }
    AppState state_;
    ScopedAppState guard_;
    std::vector<Vec2> ring_;
    float height_ = 0;
};

TEST_F(RoofFootprint, OneFloorFaceGivesItsRingAndItsHighestVertex) {
    // A slightly tilted floor (normal z about 0.98) from z 1.0 to 1.4: the roof starts at the
    // top, and the ring is the face's own corners in order.
    Mesh& m = mesh();
    const std::uint32_t a = m.add_vertex({0, 0, 1.0f}), b = m.add_vertex({2, 0, 1.0f});
    const std::uint32_t c = m.add_vertex({2, 2, 1.4f}), d = m.add_vertex({0, 2, 1.4f});
    state_.selected_faces = {*m.add_quad(a, b, c, d)};
    ASSERT_TRUE(footprint());
    const std::vector<std::uint32_t> corners = m.face_vertices(state_.selected_faces[0]);
    ASSERT_EQ(ring_.size(), corners.size());
    for (std::size_t i = 0; i < ring_.size(); ++i) {
        EXPECT_EQ(ring_[i].x, m.vertices()[corners[i]].position().x) << i;
        EXPECT_EQ(ring_[i].y, m.vertices()[corners[i]].position().y) << i;
    }
    EXPECT_FLOAT_EQ(height_, 1.4f);
    // A face that looks down is horizontal too: a box's underside.
    mesh().clear();
    test::add_box(mesh(), {0, 0, -3}, {1, 1, -2});
    state_.selected_faces = {facing({0, 0, -1})};
    ASSERT_TRUE(footprint());
    EXPECT_EQ(ring_.size(), 4u);
    EXPECT_FLOAT_EQ(height_, -3.0f);
}

TEST_F(RoofFootprint, WallsThatCloseARoomGiveItsOutline) {
    add_room();
    const Vec3 wall{0, -1, 0};
    struct Case {
        const char* what;
        std::vector<std::uint32_t> selected;
    };
    const Case cases[] = {
        {"nothing selected: every face is searched", {}},
        {"one wall: the faces connected to it", {facing(wall)}},
        {"several faces as they are", mesh().alive_faces()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state_.selected_faces = c.selected;
        ASSERT_TRUE(footprint()) << state_.status_text;
        EXPECT_EQ(ring_.size(), 4u);
        EXPECT_NEAR(signed_area_2d(ring_), 12.0f, 1e-4f);  // counter-clockwise
        EXPECT_FLOAT_EQ(height_, 2.7f);
    }
}

TEST_F(RoofFootprint, RefusalsNameTheCommandAndLeaveTheOutputsAlone) {
    // A sloped face (normal z 0.4) is no floor: alone it is a wall that closes no room.
    Mesh& m = mesh();
    const float run = 0.4f / std::sqrt(1.0f - 0.16f);  // rise over run gives normal z 0.4
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, run, 1}), d = m.add_vertex({0, run, 1});
    const std::uint32_t slope = *m.add_quad(a, b, c, d);
    ASSERT_NEAR(std::fabs(m.faces()[slope].normal.z), 0.4f, 1e-3f);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> selected;
        std::string label;
        std::string status;
    };
    const Case cases[] = {
        {"the slope",
         {slope},
         "Pitched Roof",
         "Pitched Roof: select 1 floor face, or walls that close a room"},
        {"nothing, and no room",
         {},
         "Roof",
         "Roof: no closed room of walls here \u2014 select a floor face or a wall run"},
        {"a face that is gone",
         {12345},
         "Flat Roof",
         "Flat Roof: select 1 floor face, or walls that close a room"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        state_.selected_faces = k.selected;
        EXPECT_FALSE(footprint(k.label));
        EXPECT_EQ(state_.status_text, k.status);
        EXPECT_EQ(ring_.size(), 1u);
        EXPECT_EQ(height_, -5.0f);
    }
    // The text is held to what 200 UTF-16 units take, the terminator included.
    state_.selected_faces = {slope};
    const std::string label(300, 'R');
    EXPECT_FALSE(footprint(label));
    EXPECT_EQ(state_.status_text, label.substr(0, 199));
}

// The catalogue is a process-wide library, so each of these runs in a fresh process of its
// own with the asset folder it names.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::filesystem::path fresh_assets(const char* name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string("zelkor-profiles-") + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    write(dir / "components" / "index.json", "{\"components\": []}");
    return dir;
}

constexpr const char* kOneProfile =
    "{\"profiles\": [{\"id\": \"rail\", \"name\": \"Rail\", \"outline\": [[0, 0], [0.05, 0], [0, "
    "0.05]]}]}";

TEST(ProfileCatalogue, LoadsOnceAndAFailedLoadStaysEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path broken = fresh_assets("broken");
    write(broken / "profiles" / "catalog.json", "{\"profiles\": [");
    EXPECT_EXIT(
        {
            ::setenv("ZELKOR_ASSETS_DIR", broken.c_str(), 1);
            const bool empty = profile_catalog().profiles().empty();
            write(broken / "profiles" / "catalog.json", kOneProfile);  // mended too late
            const bool still = profile_catalog().profiles().empty();
            std::exit(empty && still ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::filesystem::path good = fresh_assets("good");
    write(good / "profiles" / "catalog.json", kOneProfile);
    EXPECT_EXIT(
        {
            ::setenv("ZELKOR_ASSETS_DIR", good.c_str(), 1);
            const ProfileLibrary& first = profile_catalog();
            const bool one = first.profiles().size() == 1 && first.profiles()[0].id == "rail";
            std::filesystem::remove_all(good / "profiles");  // never read again
            const ProfileLibrary& second = profile_catalog();
            std::exit(one && &first == &second && second.profiles().size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(broken);
    std::filesystem::remove_all(good);
}

}  // namespace
}  // namespace zelkor
