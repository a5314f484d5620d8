// The orbit camera and the view commands: the camera derived from the orbit (walking and a
// held up vector), fitting a box, Zoom Extents and Zoom Selection, re-centring, the wheel's
// zoom about the cursor, the standard views and the view cube, and walking.
#include "app/view/view_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/hud/view_cube_geometry.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// The unit direction from the orbit target to the eye: yaw turns about Z from +X, pitch lifts from
// the XY plane. Yaw 0 and pitch 0 give +X, yaw -1.5708 gives -Y, the front. Its length is 1, so
// multiplying it by a distance gives the eye's offset.
Vec3 orbit_dir(float yaw, float pitch) {
    return {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
}

// The tolerance bounds each axis separately, not the distance between the points. A failed axis
// does not stop the other two from being reported.
void expect_near(Vec3 a, Vec3 b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

using ViewCamera = WindowInput;

TEST_F(ViewCamera, TheOrbitPlacesTheCameraAndWalkingKeepsTheEye) {
    // The defaults are read from a new AppState, so nothing set on state_ can take part in them.
    AppState fresh;
    EXPECT_FLOAT_EQ(fresh.orbit_yaw, -0.9f);
    EXPECT_FLOAT_EQ(fresh.orbit_pitch, 0.117f);
    EXPECT_FLOAT_EQ(fresh.orbit_distance, 28.0f);
    EXPECT_EQ(fresh.orbit_target, (Vec3{2.5f, 6.0f, 3.0f}));

    state_.orbit_yaw = 0.4f;
    state_.orbit_pitch = -0.3f;
    state_.orbit_distance = 12.0f;
    state_.orbit_target = {1, 2, 3};
    update_camera_from_orbit();
    const Vec3 dir = orbit_dir(0.4f, -0.3f);
    expect_near(state_.view_camera.eye, Vec3{1, 2, 3} + dir * 12.0f, 1e-5f, "eye");
    EXPECT_EQ(state_.view_camera.target, (Vec3{1, 2, 3}));
    EXPECT_EQ(state_.view_camera.up, (Vec3{0, 0, 1}));

    // Walking: the eye stays, the target is one metre ahead of it.
    input_state().walk_mode = true;
    const Vec3 eye = state_.view_camera.eye;
    state_.orbit_yaw = 1.0f;
    // A far-off orbit target shows who leads: a camera still placed from the orbit would jump
    // towards (50, 50, 50).
    state_.orbit_target = {50, 50, 50};
    update_camera_from_orbit();
    EXPECT_EQ(state_.view_camera.eye, eye);
    // orbit_dir points from target to eye, so looking ahead is its negative. At pitch -0.3 its z
    // is about -0.296, which puts the target that much above the eye: the walker looks up.
    expect_near(state_.view_camera.target, eye - orbit_dir(1.0f, -0.3f), 1e-5f, "walk target");
}

TEST_F(ViewCamera, AHeldUpVectorLastsOnlyWhileTheOrbitIsExactlyWhereItWas) {
    update_camera_from_orbit();
    hold_up_vector({0.3f, 0.0f, 0.95f});
    update_camera_from_orbit();
    const Vec3 tilted = normalize(Vec3{0.3f, 0.0f, 0.95f});
    expect_near(state_.view_camera.up, tilted, 1e-6f, "held");
    // The smallest change of the yaw ends it, and going back does not bring it again.
    const float yaw = state_.orbit_yaw;
    // nextafter gives the neighbouring float, so this fails if the yaw is ever compared with a
    // tolerance. The first update that sees a different yaw clears the held state, which is why
    // restoring the yaw below cannot revive it.
    state_.orbit_yaw = std::nextafter(yaw, 10.0f);
    update_camera_from_orbit();
    EXPECT_EQ(state_.view_camera.up, (Vec3{0, 0, 1}));
    state_.orbit_yaw = yaw;
    update_camera_from_orbit();
    EXPECT_EQ(state_.view_camera.up, (Vec3{0, 0, 1}));
    EXPECT_FALSE(state_.held_up.held);
    // A target within 1e-6 keeps it; a vertical up holds nothing.
    hold_up_vector({0.3f, 0.0f, 0.95f});
    // At the default x of 2.5 neighbouring floats are about 2.4e-7 apart, so adding 5e-7 does
    // change the stored value while staying under the limit.
    state_.orbit_target.x += 5e-7f;
    update_camera_from_orbit();
    EXPECT_TRUE(state_.held_up.held);
    // The tilted vector is still held here, so a vertical one must also release what was held
    // before.
    hold_up_vector({0, 0, 1});
    EXPECT_FALSE(state_.held_up.held);
}

TEST_F(ViewCamera, FittingABoxSetsDistanceOrHeight) {
    struct Case {
        const char* name;
        Aabb box;
        bool ortho;
        float fov;
        float distance;  // perspective
        float height;    // orthographic
    };
    const float t35 = std::tan(17.5f * 3.1415927f / 180.0f);
    // Half the box's diagonal, the radius of the sphere around it: about 1.732. In perspective the
    // expected distance is radius / tan(fov / 2) * 1.15, here 1.732 / 0.3153 * 1.15, about 6.32.
    const float r_cube = 0.5f * std::sqrt(12.0f);  // the 2 m cube
    Aabb inverted;
    // The point, the inverted box and the zero field of view give no usable quotient and share the
    // distance 3.45. The tiny box would come to about 0.0018 and is raised to 0.01; the huge one
    // is cut to 200. Orthographic rows expect twice the radius times 1.15 as the height, and 1.0
    // for a point.
    const Case cases[] = {
        {"cube", {{-1, -1, -1}, {1, 1, 1}}, false, 35.0f, r_cube / t35 * 1.15f, 0},
        {"point", {{4, 4, 4}, {4, 4, 4}}, false, 35.0f, 3.45f, 0},
        {"inverted", inverted, false, 35.0f, 3.45f, 0},
        {"zero field of view", {{-1, -1, -1}, {1, 1, 1}}, false, 0.0f, 3.45f, 0},
        {"huge", {{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}}, false, 35.0f, 200.0f, 0},
        {"tiny", {{0, 0, 0}, {1e-3f, 0, 0}}, false, 35.0f, 0.01f, 0},
        {"ortho cube", {{-1, -1, -1}, {1, 1, 1}}, true, 35.0f, 28.0f, 2.3f * r_cube},
        {"ortho point", {{4, 4, 4}, {4, 4, 4}}, true, 35.0f, 28.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Each round starts from the same values, so the 28 expected in the orthographic rows
        // proves that such a fit leaves the distance alone.
        state_.orbit_distance = 28.0f;
        state_.view_camera.ortho = c.ortho;
        state_.view_camera.ortho_height = 20.0f;
        state_.view_camera.fov = c.fov;
        fit_view_to_box(c.box);
        // The tolerance is relative because the distances run from 0.01 to 200: a fixed one would
        // be too loose for the first or too tight for the last.
        EXPECT_NEAR(state_.orbit_distance, c.distance, 1e-4f * c.distance) << c.name;
        if (c.ortho) {
            EXPECT_NEAR(state_.view_camera.ortho_height, c.height, 1e-5f) << c.name;
        }
        // One NaN or infinite component makes the whole sum non-finite, so a single check covers
        // all three.
        EXPECT_TRUE(std::isfinite(state_.view_camera.eye.x + state_.view_camera.eye.y +
                                  state_.view_camera.eye.z))
            << c.name;
        EXPECT_EQ(state_.view_camera.target, 0.5f * (c.box.min + c.box.max)) << c.name;
    }
    // A huge orthographic box keeps a finite height.
    state_.view_camera.ortho = true;
    // The box's side is 2e30, and its square is far beyond the largest float, about 3.4e38. A
    // diagonal worked out in float would become infinite and must not reach the height.
    fit_view_to_box({{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}});
    EXPECT_TRUE(std::isfinite(state_.view_camera.ortho_height));
}

// The command, Home and Shift+Z all lead to the same fit. A refusal changes only the status text:
// the eye stays and no previous view is recorded, so going back never lands on an identical view.
TEST_F(ViewCamera, ZoomExtentsFitsWhatIsShownOrSaysTheModelIsEmpty) {
    const Vec3 eye = state_.view_camera.eye;
    command(1406);
    EXPECT_EQ(state_.status_text, "Zoom Extents: the model is empty.");
    EXPECT_TRUE(input_state().previous_views.empty());
    EXPECT_EQ(state_.view_camera.eye, eye);
    // A node under a hidden tag and an empty root: still empty.
    Document& d = state_.document;
    SceneNode* hidden = d.create_group(d.root(), "Hidden");
    zelkor::test::add_box(hidden->mesh, {0, 0, 0}, {1, 1, 1});
    // The group's own visible flag is what keeps its box out of the extents.
    hidden->visible = false;
    tap(VK_HOME);
    EXPECT_EQ(state_.status_text, "Zoom Extents: the model is empty.");
    EXPECT_TRUE(input_state().previous_views.empty());

    // A free curve alone is fitted.
    state_.root_mesh->add_curve({{10, 0, 0}, {12, 0, 0}}, false);
    command(1406);
    EXPECT_EQ(state_.status_text, "Zoom Extents.");
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    EXPECT_EQ(state_.orbit_target, (Vec3{11, 0, 0}));

    // A hidden face of the root still counts; a moved group counts where it stands.
    const auto faces = zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    state_.root_mesh->hide_face(faces[0]);
    SceneNode* moved = d.create_group(d.root(), "Moved");
    zelkor::test::add_box(moved->mesh, {0, 0, 0}, {1, 1, 1});
    // The group's box spans 0 to 1 in its own space and -4 to -3 in the model. If the transform
    // were ignored, x would run from 0 to 12 and the middle would be 6 instead of 4.
    moved->transform = Mat4::translation({-4, 0, 0});
    key(VK_SHIFT);
    tap('Z');
    key(VK_SHIFT, false);
    EXPECT_EQ(state_.status_text, "Zoom Extents.");
    EXPECT_EQ(state_.orbit_target, (Vec3{4, 1, 1}));  // x from -4 to 12, y and z from 0 to 2
    EXPECT_EQ(input_state().previous_views.size(), 2u);
}

TEST_F(ViewCamera, ZoomExtentsWithDeveloperInfoWritesTheFigures) {
    state_.developer_info = true;
    state_.document.length_unit = 2;
    // Unequal sides give a volume of 2 * 3 * 4 = 24, the figure looked for below.
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 4});
    zoom_extents();
    const std::string& t = state_.status_text;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(t.rfind("Fit view · size ", 0), 0u) << t;
    EXPECT_NE(t.find(" · max "), std::string::npos) << t;
    EXPECT_NE(t.find(" · vol 24.0 · area "), std::string::npos) << t;
    EXPECT_NE(t.find(" · c "), std::string::npos) << t;
    EXPECT_EQ(t.find("ortho "), std::string::npos) << t;
    state_.view_camera.ortho = true;
    zoom_extents();
    EXPECT_EQ(state_.status_text.rfind("Fit view · ortho ", 0), 0u) << state_.status_text;
}

TEST_F(ViewCamera, ZoomSelectionRefusesOrFitsTheSelectedFaces) {
    // With no hovered face either, nothing but the selection can supply a face to fit.
    state_.hovered_face = -1;
    do_zoom_selection();
    EXPECT_EQ(state_.status_text, "Fit selection: no faces selected");
    const auto faces = zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    state_.selected_faces = {faces[1]};
    do_zoom_selection();
    EXPECT_EQ(state_.status_text, "Zoomed to 1 selected face(s).");
    EXPECT_EQ(state_.orbit_target, (Vec3{1, 1, 2}));  // the top face
    // Unlike Zoom Extents, this zoom records no previous view.
    EXPECT_TRUE(input_state().previous_views.empty());
    // An index far past the faces of one box stands for a stale selection. It is skipped rather
    // than read, and the message differs from the one for an empty selection.
    state_.selected_faces = {9999};
    do_zoom_selection();
    EXPECT_EQ(state_.status_text, "Nothing selected to zoom to.");
}

TEST_F(ViewCamera, RecentringTakesTheFaceTheGroundOrRefuses) {
    zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    // Looking down at the box's top from above.
    state_.orbit_yaw = -1.5708f;
    state_.orbit_pitch = 1.2f;
    state_.orbit_target = {0, 0, 2};
    state_.orbit_distance = 10.0f;
    update_camera_from_orbit();
    const auto top = pixel_of({0.2f, 0.1f, 2.0f});
    ASSERT_TRUE(do_recenter_view(top[0], top[1]));
    EXPECT_EQ(state_.status_text, "View re-centered on the point clicked");
    // The point goes through a pixel and back, which loses precision, so the target is compared
    // loosely.
    expect_near(state_.orbit_target, {0.2f, 0.1f, 2.0f}, 2e-2f, "face");
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    // Empty ground beside it.
    const auto ground = pixel_of({4.0f, 0.0f, 0.0f});
    ASSERT_TRUE(do_recenter_view(ground[0], ground[1]));
    expect_near(state_.orbit_target, {4.0f, 0.0f, 0.0f}, 5e-2f, "ground");
    // Looking up at the sky: refused, nothing changes.
    state_.orbit_pitch = -1.2f;
    state_.orbit_target = {0, 0, 50};
    update_camera_from_orbit();
    const Vec3 target = state_.orbit_target;
    EXPECT_FALSE(do_recenter_view(state_.view_width / 2, state_.view_height / 2));
    EXPECT_EQ(state_.status_text, "Re-center: nothing under the cursor");
    EXPECT_EQ(state_.orbit_target, target);
    // Still two, one for each success: a refusal must not record a view.
    EXPECT_EQ(input_state().previous_views.size(), 2u);
    // Orthographic: the height is kept. Walking: refused silently.
    state_.orbit_pitch = 1.2f;
    state_.view_camera.ortho = true;
    state_.view_camera.ortho_height = 7.0f;
    update_camera_from_orbit();
    EXPECT_TRUE(do_recenter_view(state_.view_width / 2, state_.view_height / 2));
    EXPECT_FLOAT_EQ(state_.view_camera.ortho_height, 7.0f);
    input_state().walk_mode = true;
    // A marker text: any message written by the refused call would replace it.
    state_.status_text = "kept";
    EXPECT_FALSE(do_recenter_view(state_.view_width / 2, state_.view_height / 2));
    EXPECT_EQ(state_.status_text, "kept");
}

TEST_F(ViewCamera, AMiddleDoubleClickRecentresAndCtrlAltShiftFZoomsToTheSelection) {
    const auto faces = zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    state_.orbit_pitch = 1.2f;
    state_.orbit_target = {0, 0, 2};
    state_.orbit_distance = 10.0f;
    update_camera_from_orbit();
    const auto top = pixel_of({0.5f, 0.5f, 2.0f});
    // Windows sends this message in place of the second button-down of a double click, so the
    // handler must re-centre on it and not wait for another press.
    send(WM_MBUTTONDBLCLK, MK_MBUTTON, make_lparam(top[0], top[1]));
    send(WM_MBUTTONUP, 0, make_lparam(top[0], top[1]));
    EXPECT_EQ(state_.status_text, "View re-centered on the point clicked");
    expect_near(state_.orbit_target, {0.5f, 0.5f, 2.0f}, 2e-2f, "re-centred");
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    state_.selected_faces = {faces[0]};
    key(VK_CONTROL);
    key(VK_SHIFT);
    // With Alt down, keys arrive as WM_SYSKEYDOWN. Bit 29 of lParam is the flag for Alt being
    // held, and the low 1 is the repeat count.
    send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
    key('F');
    EXPECT_EQ(state_.status_text, "Zoomed to 1 selected face(s).");
    EXPECT_EQ(state_.orbit_target, (Vec3{0, 0, 0}));
}

TEST_F(ViewCamera, ZoomAtTheCursorKeepsTheAnchorAndStopsAtTheBounds) {
    zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    update_camera_from_orbit();
    const Vec3 corner{1, -1, 2};
    const auto px = pixel_of(corner);
    // A factor below 1 zooms in, here to about 87 %. The target has to shift along with the
    // distance, or the corner would slide away from the cursor.
    zoom_at_cursor(px[0], px[1], 1.0f / 1.15f);
    update_camera_from_orbit();
    const auto after = pixel_of(corner);
    EXPECT_LE(std::abs(after[0] - px[0]), 1);
    EXPECT_LE(std::abs(after[1] - px[1]), 1);
    // At the clamp the ratio is 0: the target stays.
    struct Case {
        bool ortho;
        float start, factor, expected;
    };
    // The distance is kept within 0.01 to 200 and the orthographic height within 0.5 to 500. For
    // example 0.01 * 0.5 = 0.005 is raised back to 0.01, while 10 * 0.5 = 5 passes unchanged.
    for (const Case c : {Case{false, 0.01f, 0.5f, 0.01f}, Case{false, 200.0f, 2.0f, 200.0f},
                         Case{true, 0.5f, 0.5f, 0.5f}, Case{true, 500.0f, 3.0f, 500.0f},
                         Case{true, 10.0f, 0.5f, 5.0f}}) {
        state_.view_camera.ortho = c.ortho;
        (c.ortho ? state_.view_camera.ortho_height : state_.orbit_distance) = c.start;
        const float distance = state_.orbit_distance;
        update_camera_from_orbit();
        const Vec3 target = state_.orbit_target;
        zoom_at_cursor(px[0], px[1], c.factor);
        EXPECT_FLOAT_EQ(c.ortho ? state_.view_camera.ortho_height : state_.orbit_distance,
                        c.expected);
        if (c.ortho) {
            EXPECT_EQ(state_.orbit_distance, distance);
        }
        if (c.expected == c.start) {
            EXPECT_EQ(state_.orbit_target, target);
        }
    }
    // An empty viewport does nothing.
    state_.view_width = 0;
    // The loop's last case leaves a height of 5, well inside the bounds, so a zoom that went ahead
    // would show up as 2.5.
    const float h = state_.view_camera.ortho_height;
    zoom_at_cursor(0, 0, 0.5f);
    EXPECT_EQ(state_.view_camera.ortho_height, h);
}

TEST_F(ViewCamera, TheViewMenuJumpsToTheStandardAnglesAndEndsWalking) {
    struct Case {
        CommandId id;
        float yaw, pitch;
        const char* status;
    };
    // Top and Bottom stop at 1.5533, about 89 degrees. At a full 90 the view direction would be
    // parallel to the Z up vector and the camera's right axis undefined. Iso's 0.6155 is asin(1 /
    // sqrt(3)), the pitch of a cube's diagonal.
    const Case cases[] = {
        {1601, -0.7854f, 0.6155f, "View: Iso"},     {1602, -1.5708f, 1.5533f, "View: Top"},
        {1603, -1.5708f, -1.5533f, "View: Bottom"}, {1604, -1.5708f, 0.0f, "View: Front"},
        {1605, 1.5708f, 0.0f, "View: Back"},        {1606, 3.14159f, 0.0f, "View: Left"},
        {1607, 0.0f, 0.0f, "View: Right"},
    };
    std::size_t pushed = 0;
    for (const Case& c : cases) {
        input_state().walk_mode = true;
        const Vec3 target = state_.orbit_target;
        command(c.id);
        EXPECT_EQ(state_.orbit_yaw, c.yaw) << c.status;
        EXPECT_EQ(state_.orbit_pitch, c.pitch) << c.status;
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_FALSE(input_state().walk_mode) << c.status;
        EXPECT_EQ(state_.orbit_target, target) << c.status;
        EXPECT_EQ(input_state().previous_views.size(), ++pushed) << c.status;
    }
    // Previous goes back to the view before.
    send(WM_SYSKEYDOWN, VK_LEFT, 1);
    EXPECT_EQ(state_.orbit_yaw, 3.14159f);
}

TEST_F(ViewCamera, TheViewCubeRectangleAndItsFaces) {
    state_.view_width = 1000;
    const ViewCubeRect r = view_cube_rect();
    // The cube is 78 pixels wide and 18 from the top and right edges, so at width 1000 it covers x
    // from 904 to 982 and y from 18 to 96.
    EXPECT_EQ(r.left, 1000 - 78 - 18);
    EXPECT_EQ(r.top, 18);
    EXPECT_EQ(r.right, 1000 - 18);
    EXPECT_EQ(r.bottom, 18 + 78);
    // The TOP row's axes across the face.
    Vec3 u, v;
    kStandardViews[4].cross_axes(u, v);
    EXPECT_EQ(u, (Vec3{0, 1, 0}));
    EXPECT_EQ(v, (Vec3{-1, 0, 0}));
    // Seen from the front, the middle of the cube is the FRONT face; outside it nothing.
    state_.orbit_yaw = -1.5708f;
    state_.orbit_pitch = 0.0f;
    const std::int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    EXPECT_EQ(view_cube_face_at(cx, cy), 3);
    EXPECT_EQ(view_cube_face_at(r.left - 1, cy), -1);
    // The right edge is exclusive: r.right itself is already outside, while on the left the first
    // pixel outside is r.left - 1.
    EXPECT_EQ(view_cube_face_at(r.right, cy), -1);
    const ViewCubeHit middle = view_cube_hit(cx, cy);
    EXPECT_EQ(middle.row, 3);
    EXPECT_EQ(middle.u, 0);
    EXPECT_EQ(middle.v, 0);
    // A click on the face's middle gives the table's angles exactly.
    ASSERT_TRUE(do_standard_view(cx, cy));
    EXPECT_EQ(state_.status_text, "View: FRONT");
    EXPECT_EQ(state_.orbit_yaw, -1.5708f);
    EXPECT_EQ(state_.orbit_pitch, 0.0f);
    EXPECT_FALSE(do_standard_view(r.left - 5, cy));
}

TEST_F(ViewCamera, ACornerOfTheCubeGivesTheJoinedName) {
    state_.view_width = 1000;
    // An iso view from the front left above: the corner where TOP, FRONT and LEFT meet.
    state_.orbit_yaw = -2.356f;
    state_.orbit_pitch = 0.6155f;
    // In the corner patch of the TOP face, clear of the faces' borders.
    const std::array<float, 2> inner = view_cube_point(-0.8f, -0.8f, 1);
    const std::int32_t x = static_cast<std::int32_t>(std::floor(inner[0]));
    const std::int32_t y = static_cast<std::int32_t>(std::floor(inner[1]));
    EXPECT_EQ(view_cube_face_at(x, y), 4);
    ASSERT_TRUE(do_standard_view(x, y));
    EXPECT_EQ(state_.status_text, "View: TOP-FRONT-LEFT");
    // A plain TOP click would give 1.5533. The corner looks along (-1, -1, 1) instead: pitch
    // asin(1 / sqrt(3)), about 0.6155, and yaw atan2(-1, -1), about -2.356.
    EXPECT_LT(state_.orbit_pitch, 1.5533f);
    EXPECT_NEAR(state_.orbit_pitch, std::asin(1.0f / std::sqrt(3.0f)), 1e-4f);
    EXPECT_NEAR(state_.orbit_yaw, std::atan2(-1.0f, -1.0f), 1e-4f);
    // The press in the viewport reaches the cube first.
    state_.orbit_yaw = -1.5708f;
    state_.orbit_pitch = 0.0f;
    const ViewCubeRect r = view_cube_rect();
    press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    release((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(state_.status_text, "View: FRONT");
}

TEST_F(ViewCamera, WalkingStartsAtTheOrbitEyeAndEndsInFrontOfIt) {
    update_camera_from_orbit();
    const Vec3 eye = state_.view_camera.eye;
    do_toggle_walk();
    EXPECT_TRUE(input_state().walk_mode);
    EXPECT_EQ(state_.status_text,
              "Drag up or down to walk, left or right to turn. W A S D also move; Ctrl runs. Esc "
              "ends Walk.");
    EXPECT_EQ(state_.view_camera.eye, eye);
    walk_step(1.0f, 0.0f, 1.0f);
    // The heading is the reversed orbit direction without its pitch, so walking stays level
    // however far the view is tilted; the eye's z must therefore match exactly.
    const Vec3 heading =
        normalize(Vec3{-std::cos(state_.orbit_yaw), -std::sin(state_.orbit_yaw), 0});
    expect_near(state_.view_camera.eye, eye + heading * 0.4f, 1e-5f, "step");
    EXPECT_EQ(state_.view_camera.eye.z, eye.z);
    const Vec3 walked = state_.view_camera.eye;
    // Ending the walk has to move the orbit target to suit the walker. If the old target stayed,
    // the next camera update would pull the eye back to where the walk began.
    do_toggle_walk();
    EXPECT_EQ(state_.status_text, "Walk ended.");
    EXPECT_FALSE(input_state().walk_mode);
    // The orbit reproduces the walker's eye.
    expect_near(state_.view_camera.eye, walked, 1e-4f, "kept eye");
    // The result tells whether a walk was actually ended, so a second call returns false.
    EXPECT_FALSE(end_walk());
    input_state().walk_mode = true;
    EXPECT_TRUE(end_walk());
    EXPECT_FALSE(input_state().walk_mode);
}

}  // namespace
}  // namespace zelkor::testing
