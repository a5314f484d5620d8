// Ray-caster settings: every default, the setters the render command uses, the highlight list
// and the shading options derived from the settings.
#include "render/cpu/raycast_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/document/material.h"

namespace zelkor {
namespace {

// Works on plain values without rendering: a test makes fresh settings, changes them by a setter
// or a direct write, and reads the public fields back. The material library and the section plane
// are held by address, so their owners have to stay alive while the settings are in use. The last
// two tests pass the settings on through the ShadeOptions constructor, where bool flags become
// bytes of 0 or 1. Floats are compared exactly, so a default changed in its last digit fails here.
TEST(RaycastSettings, DefaultsFieldByField) {
    const RaycastSettings s;
    EXPECT_EQ(s.camera.eye, Vec3(10, -14, 8));
    EXPECT_EQ(s.camera.target, Vec3(0, 0, 2.5f));
    EXPECT_EQ(s.camera.up, Vec3(0, 0, 1));
    EXPECT_EQ(s.camera.fov, 45.0f);
    EXPECT_FALSE(s.camera.ortho);
    EXPECT_EQ(s.camera.ortho_height, 20.0f);
    // Null is a working state: without a library, faces take front_face_colour.
    EXPECT_EQ(s.materials, nullptr);
    // Null does not mean uncut: raycast_image then falls back to the document's own active plane.
    EXPECT_EQ(s.section, nullptr);
    EXPECT_FALSE(s.beauty);
    EXPECT_EQ(s.vignette, 0.0f);
    EXPECT_EQ(s.exposure, 1.0f);
    EXPECT_TRUE(s.guides_visible);
    EXPECT_TRUE(s.dims_visible);
    EXPECT_FALSE(s.show_edges);
    EXPECT_FALSE(s.world_axes);
    EXPECT_EQ(s.axes_transform, Mat4());
    EXPECT_EQ(s.edit_context, nullptr);
    EXPECT_FALSE(s.scale_figure);
    EXPECT_FALSE(s.back_faces_coloured);
    EXPECT_FALSE(s.monochrome);
    EXPECT_FALSE(s.wireframe);
    EXPECT_FALSE(s.xray);
    EXPECT_FALSE(s.hidden_line);
    EXPECT_FALSE(s.profiles);
    EXPECT_FALSE(s.back_edges);
    EXPECT_FALSE(s.transparent_background);
    EXPECT_FALSE(s.extension);
    EXPECT_FALSE(s.depth_cue);
    EXPECT_FALSE(s.hidden_geometry);
    EXPECT_FALSE(s.sun_enabled);
    EXPECT_EQ(s.sun_dir, Vec3(0, 0, 1));
    EXPECT_FALSE(s.shadows);
    EXPECT_EQ(s.back_face_colour[0], 0.4035986f);
    EXPECT_EQ(s.back_face_colour[1], 0.5150173f);
    EXPECT_EQ(s.back_face_colour[2], 0.6029066f);
    EXPECT_EQ(s.front_face_colour, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(s.fog, 0.0f);
    // The empty value is -1 because 0 is a valid face id.
    EXPECT_EQ(s.highlight_face, -1);
    EXPECT_TRUE(s.selected_faces.empty());
}

TEST(RaycastSettings, BackFaceColourShowsItsBytesThroughTheSquareRoot) {
    // The shader stores sqrt(colour) as a byte; the defaults must come back as 162, 183, 198.
    const RaycastSettings s;
    const int want[3] = {162, 183, 198};
    for (int i = 0; i < 3; ++i) {
        // For red, sqrt(0.4035986) x 255 is about 162.0, and the added half makes it 162.5, which
        // the cast cuts to 162. Without the half, a root a hair too small would give 161.
        const float byte = std::sqrt(s.back_face_colour[i]) * 255.0f + 0.5f;
        EXPECT_EQ(static_cast<int>(byte), want[i]) << i;
    }
}

TEST(RaycastSettings, CameraIsCopiedWhole) {
    RaycastSettings s;
    Camera view;
    // The values from here on all differ from the defaults, so a field that set_camera forgot
    // would still show its old value.
    view.eye = {1, 2, 3};
    view.target = {4, 5, 6};
    view.up = {0, 1, 0};
    view.fov = 30.0f;
    view.ortho = true;
    view.ortho_height = 7.5f;
    s.set_camera(view);
    EXPECT_EQ(s.camera.eye, view.eye);
    EXPECT_EQ(s.camera.target, view.target);
    EXPECT_EQ(s.camera.up, view.up);
    EXPECT_EQ(s.camera.fov, 30.0f);
    EXPECT_TRUE(s.camera.ortho);
    EXPECT_EQ(s.camera.ortho_height, 7.5f);
}

TEST(RaycastSettings, MaterialsAreReferencedNotCopied) {
    RaycastSettings s;
    // A named local, because the settings keep its address; a temporary would be gone before the
    // check.
    MaterialLibrary library = default_material_library();
    s.set_materials(library);
    EXPECT_EQ(s.materials, &library);
}

TEST(RaycastSettings, SectionFollowsTheDocumentsActivePlane) {
    Document doc;
    RaycastSettings s;
    s.set_section(doc);
    EXPECT_EQ(s.section, nullptr) << "no planes";

    SectionPlane first;
    first.name = "A";
    SectionPlane second;
    second.name = "B";
    doc.add_section(first);
    doc.add_section(second);
    s.set_section(doc);
    EXPECT_EQ(s.section, nullptr) << "planes, none active";

    // Index 1 is the second plane. Activating it rather than the first shows that set_section
    // looks for the active plane and does not just take the front one.
    ASSERT_TRUE(doc.set_section_active(1, true));
    s.set_section(doc);
    ASSERT_NE(s.section, nullptr);
    // The same address, not an equal copy: the settings point into the document's own list.
    EXPECT_EQ(s.section, &doc.sections[1]);
    EXPECT_EQ(s.section->name, "B");

    // Setting again after the plane is switched off clears the section.
    ASSERT_TRUE(doc.set_section_active(1, false));
    s.set_section(doc);
    EXPECT_EQ(s.section, nullptr);
}

TEST(RaycastSettings, BeautySwitch) {
    RaycastSettings s;
    s.set_beauty(true);
    EXPECT_TRUE(s.beauty);
    // Switching back off shows that the setter stores its argument rather than just turning the
    // flag on.
    s.set_beauty(false);
    EXPECT_FALSE(s.beauty);
}

TEST(RaycastSettings, HighlightedFaces) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> given;
        std::vector<std::uint32_t> want;
        std::int32_t primary;
    };
    // In the third case 7 and 3 are kept, the second 7 is dropped, 9 is kept and both later 3s are
    // dropped, leaving 7, 3, 9. The primary is the first id kept, or -1 when none is left.
    const Case cases[] = {
        {"empty", {}, {}, -1},
        {"only none", {kNoId, kNoId}, {}, -1},
        {"unique in first-seen order", {7, 3, 7, 9, 3, 3}, {7, 3, 9}, 7},
        {"none skipped before the first", {kNoId, 4, kNoId, 2}, {4, 2}, 4},
        {"zero is a face", {0, 0, 5}, {0, 5}, 0},
    };
    for (const Case& c : cases) {
        RaycastSettings s;
        s.selected_faces = {42, 43};  // replaced, not extended
        // A stale primary, so the two cases that keep no face prove that it is reset to -1.
        s.highlight_face = 42;
        s.set_highlighted_faces(c.given);
        EXPECT_EQ(s.selected_faces, c.want) << c.name;
        EXPECT_EQ(s.highlight_face, c.primary) << c.name;
    }
}

TEST(RaycastSettings, HighlightedFacesScaleToLargeSelections) {
    // A big selection with every id twice: the result keeps the first pass in order.
    const std::uint32_t n = 200000;
    std::vector<std::uint32_t> ids;
    ids.reserve(2 * n);
    // Counts down from 200000 to 1. Searching a plain list for each id would take about 20 billion
    // comparisons in this loop alone.
    for (std::uint32_t i = 0; i < n; ++i) ids.push_back(n - i);
    // Counts up, the reverse order, so keeping the last copy of an id instead of the first would
    // leave n at the back, not 1.
    for (std::uint32_t i = 0; i < n; ++i) ids.push_back(i + 1);
    RaycastSettings s;
    s.set_highlighted_faces(std::move(ids));
    ASSERT_EQ(s.selected_faces.size(), n);
    EXPECT_EQ(s.selected_faces.front(), n);
    EXPECT_EQ(s.selected_faces.back(), 1u);
    EXPECT_EQ(s.highlight_face, static_cast<std::int32_t>(n));
}

TEST(ShadeOptions, CopiesTheStylesFromTheSettings) {
    RaycastSettings s;
    s.back_faces_coloured = true;
    s.xray = true;
    s.depth_cue = true;
    s.transparent_background = true;
    s.sun_enabled = true;
    // Unit length, since 0.36 + 0.64 = 1, and different from the default (0, 0, 1).
    s.sun_dir = {0.6f, 0, 0.8f};
    s.shadows = true;
    s.front_face_colour = {0.1f, 0.2f, 0.3f};
    const ShadeOptions o(s);
    EXPECT_EQ(o.back_faces_coloured, 1);
    EXPECT_EQ(o.monochrome, 0);
    EXPECT_EQ(o.wireframe, 0);
    EXPECT_EQ(o.xray, 1);
    EXPECT_EQ(o.hidden_line, 0);
    EXPECT_EQ(o.profiles, 0);
    EXPECT_EQ(o.back_edges, 0);
    EXPECT_EQ(o.extension, 0);
    EXPECT_EQ(o.depth_cue, 1);
    EXPECT_EQ(o.back_face_colour, s.back_face_colour);
    EXPECT_EQ(o.front_face_colour, s.front_face_colour);
    EXPECT_EQ(o.transparent_background, 1);
    EXPECT_EQ(o.sun_enabled, 1);
    EXPECT_EQ(o.sun_dir, s.sun_dir);
    EXPECT_EQ(o.shadows, 1);
    // Nothing set above concerns the cell size; 1 is what the constructor gives for these
    // settings.
    EXPECT_EQ(o.hatch_cell, 1);
}

TEST(ShadeOptions, EachFlagLandsInItsOwnField) {
    // One flag at a time, so that two crossed fields cannot hide each other.
    using Flag = bool RaycastSettings::*;
    using Byte = std::uint8_t ShadeOptions::*;
    // Pointers to members let one loop cover all twelve flags. A new flag is not checked until it
    // gets a row here.
    const std::pair<Flag, Byte> pairs[] = {
        {&RaycastSettings::back_faces_coloured, &ShadeOptions::back_faces_coloured},
        {&RaycastSettings::monochrome, &ShadeOptions::monochrome},
        {&RaycastSettings::wireframe, &ShadeOptions::wireframe},
        {&RaycastSettings::xray, &ShadeOptions::xray},
        {&RaycastSettings::hidden_line, &ShadeOptions::hidden_line},
        {&RaycastSettings::profiles, &ShadeOptions::profiles},
        {&RaycastSettings::back_edges, &ShadeOptions::back_edges},
        {&RaycastSettings::extension, &ShadeOptions::extension},
        {&RaycastSettings::depth_cue, &ShadeOptions::depth_cue},
        {&RaycastSettings::transparent_background, &ShadeOptions::transparent_background},
        {&RaycastSettings::sun_enabled, &ShadeOptions::sun_enabled},
        {&RaycastSettings::shadows, &ShadeOptions::shadows},
    };
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        // Fresh settings per round keep the flag of the round before from staying on. The expected
        // zeros rely on these flags being false by default.
        RaycastSettings s;
        s.*(pairs[i].first) = true;
        const ShadeOptions o(s);
        // Reads all the fields, not just the matching one, so a flag that also leaks into a
        // neighbour is caught, and the message names both indices.
        for (std::size_t j = 0; j < std::size(pairs); ++j)
            EXPECT_EQ(o.*(pairs[j].second), i == j ? 1 : 0) << "set " << i << ", read " << j;
    }
}

}  // namespace
}  // namespace zelkor
