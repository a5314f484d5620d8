// The running sessions through the window's messages: placing an imported picture (two
// clicks, a typed width, Esc), Match Photo (grip drags, the typed eye height, keep and
// cancel, keys that do nothing), the DivoDavu keys and clicks, and the Interact tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/shell/chrome_services.h"
#include "app/dialogs/dialogs.h"
#include "app/toolsets/divodavu_start.h"
#include "app/hud/hud_frame.h"
#include "app/toolsets/image_placement.h"
#include "app/toolsets/match_photo_session.h"
#include "app/input/session_routing.h"
#include "app/toolsets/stairs_placement.h"
#include "platform/gui/headless_dialogs.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/services/ui_scale.h"
#include "core/foundation/units.h"
#include "render/gl/overlay_canvas.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// Fills all four bytes of each pixel with 200, alpha included, which the GPU test later reads
// back. The factors are widened to size_t before they are multiplied, so the byte count is not
// worked out in 32-bit arithmetic: 200 x 100 gives 80,000 bytes.
Image picture(std::int32_t w, std::int32_t h) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 200);
    return image;
}

// Starts each test with the Select tool active. That is the baseline for the routing checks: if a
// session lets a letter through to the shortcuts, active_tool_kind changes from kToolSelect and
// the test sees it.
class Sessions : public WindowInput {
  protected:
    Sessions() {
        state_.main_window = window_;
        activate_tool(kToolSelect);
    }
    // Sends one WM_CHAR per byte and no key-down, so it exercises the typing path apart from the
    // shortcut path; tests that need both send the key themselves. The cast to unsigned char keeps
    // a byte above 127 from being sign-extended.
    void type(const char* text) {
        for (const char* c = text; *c; ++c) send(WM_CHAR, static_cast<unsigned char>(*c));
    }
    // Press and release fall on the same pixel, so no drag lies between them. Tests that must look
    // at the state before the button comes up call press and release separately.
    void click(int x, int y) {
        press(x, y);
        release(x, y);
    }
    // The bounds of the one live face of the root model.
    bool face_bounds(Vec3& lo, Vec3& hi) {
        const std::vector<std::uint32_t> faces = state_.root_mesh->alive_faces();
        // Fails unless exactly one face is alive, so a test that asserts this call also proves
        // that one plane was placed, not none and not two.
        if (faces.size() != 1) return false;
        // The box starts inside out, with lo far above hi, so the first vertex sets both corners.
        lo = Vec3{1e9f, 1e9f, 1e9f};
        hi = -lo;
        for (std::uint32_t v : state_.root_mesh->face_vertices(faces[0])) {
            const Vec3 p = state_.root_mesh->vertices()[v].position();
            lo = Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        return true;
    }
};

// --- Import Image placement ---------------------------------------------------------------

TEST_F(Sessions, TwoClicksPlaceTheImageWithItsProportionsOnTheSideOfTheSecondClick) {
    // The second click's world point and the side of the first corner on which the plane must then
    // lie.
    struct Case {
        Vec3 second;
        bool left;
        bool below;
    };
    // The picture is twice as wide as it is high, so the height follows from the x distance: the
    // first case gives about 5 x 2.5 although the click is 2 up, and the second about 6 x 3,
    // downwards, although the click is 1.5 down. The y value decides just the direction.
    const Case cases[] = {
        {{5.0f, 2.0f, 0.0f}, false, false},
        {{6.0f, -1.5f, 0.0f}, false, true},
        {{-4.0f, 3.0f, 0.0f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second.x);
        // Both are emptied in each round because the checks below expect one live face and a
        // history of one step.
        state_.root_mesh->clear();
        state_.history.clear();
        begin_image_placement("/pictures/site.png", picture(200, 100));
        EXPECT_EQ(state_.status_text, "Import Image (200 x 100): click where its corner goes (Esc cancels)");
        const auto a = pixel_of({0.0f, 0.0f, 0.0f});
        click(a[0], a[1]);
        ASSERT_EQ(image_placement().stage, 1);
        EXPECT_EQ(state_.status_text,
                  "Import Image: move to size it and click, or type a width and press Enter (Esc cancels)");
        // The corner is read back from the session instead of being taken as the origin: a click
        // lands on a whole pixel, so the picked point can be slightly off. Later checks measure
        // from this value.
        const Vec3 first = image_placement().first_corner;
        EXPECT_LT(length(first), 0.2f);
        const auto b = pixel_of(c.second);
        move(b[0], b[1]);
        // The plane is placed on the press, so the checks run before the release. The release at
        // the end of the round keeps the button from staying down into the next case.
        press(b[0], b[1]);
        EXPECT_FALSE(image_placement().active);
        Vec3 lo, hi;
        ASSERT_TRUE(face_bounds(lo, hi));
        const float w = hi.x - lo.x, h = hi.y - lo.y;
        // The width depends on two picked pixels and gets a loose tolerance; the height is derived
        // from the width and must match it closely.
        EXPECT_NEAR(w, std::fabs(c.second.x - first.x), 0.2f);
        EXPECT_NEAR(h, w * 0.5f, 1e-4f);  // only the x distance sets the size
        // The first corner stays fixed while the plane grows away from it. For a click to the left
        // it is therefore the plane's largest x, otherwise its smallest; y works the same way.
        EXPECT_NEAR(c.left ? hi.x : lo.x, first.x, 1e-4f);
        EXPECT_NEAR(c.below ? hi.y : lo.y, first.y, 1e-4f);
        EXPECT_EQ(state_.history.size(), 1u);
        release(b[0], b[1]);
    }
}

TEST_F(Sessions, TypedWidthPlacesOneTexturedPlaneInOneUndoStep) {
    begin_image_placement("/pictures/plan.png", picture(400, 200));
    const auto a = pixel_of({1.0f, 1.0f, 0.0f});
    click(a[0], a[1]);
    const auto b = pixel_of({3.0f, 2.0f, 0.0f});
    move(b[0], b[1]);
    // The count before placing is also the index that the new material gets, and it is used as
    // such for the lookup and the face check below.
    const std::size_t materials = state_.materials.size();
    // The digit has to come first: M is kept from the shortcuts because a number is already being
    // typed. Key-down, key-up and character are sent one by one, since the shortcut and the typed
    // text come from different messages.
    send(WM_CHAR, '2');
    key('M');  // the unit mark after a number stays out of the tool shortcuts
    key('M', false);
    send(WM_CHAR, 'm');
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.status_text, "Width 2m_. Press Enter to place the image.");
    tap(VK_RETURN);
    EXPECT_FALSE(image_placement().active);
    Vec3 lo, hi;
    ASSERT_TRUE(face_bounds(lo, hi));
    // 2 m typed for a 400 x 200 picture gives a plane of 2 x 1 m. The tight tolerance shows that
    // the size comes from the typed text and not from the pointer.
    EXPECT_NEAR(hi.x - lo.x, 2.0f, 1e-4f);
    EXPECT_NEAR(hi.y - lo.y, 1.0f, 1e-4f);
    EXPECT_EQ(state_.status_text, "Image placed as a " + format_length(2.0f, state_.document.length_unit) + " × " +
                                      format_length(1.0f, state_.document.length_unit) + " plane.");
    // The picture is the face's material and texture, corner by corner.
    ASSERT_EQ(state_.materials.size(), materials + 1);
    const Material* m = state_.materials.get(static_cast<std::uint32_t>(materials));
    EXPECT_EQ(m->name, "Ảnh nền");
    EXPECT_EQ(m->albedo_map, "/pictures/plan.png");
    EXPECT_EQ(m->roughness, 1.0f);
    const std::uint32_t face = state_.root_mesh->alive_faces().front();
    // The face refers to its material by index, so this ties the plane to the entry just added and
    // not merely to one with the same name.
    EXPECT_EQ(state_.root_mesh->faces()[face].material, static_cast<std::int32_t>(materials));
    std::vector<Uv> uvs;
    ASSERT_TRUE(state_.root_mesh->face_corner_uvs(face, uvs));
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_EQ(state_.image_texture_width, 400);
    EXPECT_EQ(state_.image_texture.size(), 400u * 200u * 4u);
    EXPECT_TRUE(state_.modified);
    // One undo step takes the plane away and leaves the material.
    EXPECT_EQ(state_.history.size(), 1u);
    state_.history.undo();
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 0u);
    EXPECT_EQ(state_.materials.size(), materials + 1);
}

TEST_F(Sessions, TypedWidthsThatAreNotAPositiveLengthAreDropped) {
    struct Case {
        const char* typed;
        std::int32_t unit;
        float width;  // 0: nothing placed
    };
    // A bare number is read in the document's unit, so 1200 in centimetres is 12 m. A comma counts
    // as the decimal point, and the x of 3x is dropped while typing, which leaves 3.
    const Case cases[] = {
        {"0", kUnitMetres, 0.0f},
        {".", kUnitMetres, 0.0f},
        {"1200", kUnitCentimetres, 12.0f},
        {"1,5", kUnitMetres, 1.5f},
        {"3x", kUnitMetres, 3.0f},  // letters outside the unit marks are not typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        state_.root_mesh->clear();
        state_.document.length_unit = c.unit;
        begin_image_placement("/p.png", picture(10, 10));
        const auto a = pixel_of({0.0f, 0.0f, 0.0f});
        click(a[0], a[1]);
        type(c.typed);
        tap(VK_RETURN);
        // A refused width places nothing and clears the text but leaves the session waiting at
        // stage 1, so another width can be typed. Esc then closes it before the next round begins
        // a new placement.
        if (c.width == 0.0f) {
            EXPECT_EQ(state_.root_mesh->count_alive_faces(), 0u);
            EXPECT_TRUE(image_placement().active);
            EXPECT_EQ(image_placement().stage, 1);
            EXPECT_TRUE(image_placement().typed_width.empty());
            tap(VK_ESCAPE);
            continue;
        }
        Vec3 lo, hi;
        ASSERT_TRUE(face_bounds(lo, hi));
        EXPECT_NEAR(hi.x - lo.x, c.width, 1e-3f);
        EXPECT_NEAR(hi.y - lo.y, c.width, 1e-3f);  // a square picture
    }
}

TEST_F(Sessions, EscCancelsThePlacementInEitherStageWithoutTouchingTheModel) {
    // With no click the session still waits for its first corner; with one click it is sizing the
    // plane.
    for (int clicks : {0, 1}) {
        begin_image_placement("/p.png", picture(20, 10));
        const auto a = pixel_of({0.0f, 0.0f, 0.0f});
        if (clicks) click(a[0], a[1]);
        type("4");
        // A single Esc ends the placement even with a digit typed; it does not stop at clearing
        // the text.
        tap(VK_ESCAPE);
        EXPECT_EQ(state_.status_text, "Import Image cancelled");
        EXPECT_FALSE(image_placement().active);
        // Cancelling also lets go of the picture's pixels, which the session holds while it runs.
        EXPECT_TRUE(image_placement().pixels.empty());
        EXPECT_EQ(state_.root_mesh->count_alive_faces(), 0u);
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_FALSE(state_.modified);
    }
}

TEST_F(Sessions, PlacementTypingKeepsOnlyLengthCharacters) {
    begin_image_placement("/p.png", picture(20, 10));
    const auto a = pixel_of({0.0f, 0.0f, 0.0f});
    click(a[0], a[1]);
    // The comma turns into a point and the q is dropped, so five characters leave 1.25. Two
    // Backspaces then take the 5 and the 2 and leave the point standing.
    type("1,2q5");
    EXPECT_EQ(image_placement().typed_width, "1.25");
    send(WM_CHAR, VK_BACK);
    send(WM_CHAR, VK_BACK);
    EXPECT_EQ(image_placement().typed_width, "1.");
    // The underscore after the typed text is the caret, and the full stop after it ends the
    // sentence.
    EXPECT_EQ(state_.status_text, "Width 1._. Press Enter to place the image.");
    send(WM_CHAR, VK_BACK);
    send(WM_CHAR, VK_BACK);
    send(WM_CHAR, VK_BACK);  // nothing left to remove
    EXPECT_TRUE(image_placement().typed_width.empty());
}

// Calls the size calculation directly on a session filled in by hand, without clicks, so that a
// zero picture width and a zero distance can be tried.
TEST_F(Sessions, PlaneExtentKeepsAMinimumWidthAndSquaresAPictureWithoutWidth) {
    ImagePlacement& p = image_placement();
    p = ImagePlacement{};
    p.pixel_width = 0;
    p.pixel_height = 50;
    p.first_corner = {2.0f, 2.0f, 0.0f};
    float w = 0.0f, h = 0.0f;
    // The x distance is 5 - 2 = 3. Without a picture width there is no ratio, so the height takes
    // the same size; it is negative because the second point lies below the first corner.
    image_plane_extent({5.0f, 1.0f, 0.0f}, w, h);
    EXPECT_FLOAT_EQ(w, 3.0f);
    EXPECT_FLOAT_EQ(h, -3.0f);
    p.pixel_width = 100;
    // Both points share x = 2, so the distance is 0 and the width is raised to 0.001. With 100 x
    // 50 pixels the height is half of that, positive because y goes up from 2 to 3.
    image_plane_extent({2.0f, 3.0f, 0.0f}, w, h);
    EXPECT_FLOAT_EQ(w, 0.001f);
    EXPECT_FLOAT_EQ(h, 0.0005f);
}

TEST_F(Sessions, AClickWithNoPointLeavesTheStage) {
    begin_image_placement("/p.png", picture(20, 10));
    // Looking up from below the ground: no face and no ground in front of the eye.
    state_.orbit_pitch = -1.2f;
    state_.orbit_distance = 3.0f;
    state_.orbit_target = {0.0f, 0.0f, 5.0f};
    update_camera_from_orbit();
    click(state_.view_width / 2, 10);
    // The missed click neither sets a corner nor ends the session, so the user can simply click
    // again.
    EXPECT_EQ(image_placement().stage, 0);
    EXPECT_TRUE(image_placement().active);
}

// --- Match Photo ----------------------------------------------------------------------------

class MatchPhoto : public Sessions {
  protected:
    // The camera gets known values before the start, because starting saves the current view for
    // Esc and then moves the camera to the solved one.
    MatchPhoto() {
        state_.view_camera.eye = {8.0f, -12.0f, 6.0f};
        state_.view_camera.target = {0.0f, 0.0f, 2.0f};
        start_match_photo("/photos/house.jpg", picture(120, 90));
    }
    // The window pixel of grip I.
    std::array<int, 2> grip_pixel(std::int32_t i) {
        MatchPhotoFit fit;
        // EXPECT is used because an ASSERT returns without a value and would not compile in a
        // function that returns one.
        EXPECT_TRUE(fit_match_photo(fit));
        float x = 0.0f, y = 0.0f;
        match_photo_grip(match_photo(), i, x, y);
        // Photo pixels become window pixels by scaling and then adding the fitted photo's corner.
        // Rounding moves the result by up to half a pixel in each direction.
        return {static_cast<int>(std::lround(fit.left + fit.scale * x)),
                static_cast<int>(std::lround(fit.top + fit.scale * y))};
    }
};

TEST_F(MatchPhoto, StartingSolvesTheDefaultGripsAndMovesTheCamera) {
    EXPECT_TRUE(match_photo().active);
    EXPECT_TRUE(match_photo().solution.ok);
    EXPECT_EQ(state_.status_text.rfind("Match Photo: fov ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find("° · eye 1.60 m high · drag the red/green lines"), std::string::npos);
    EXPECT_TRUE(camera_at_match_photo_view());
    // The height of the camera's eye is the session's eye height, 1.6 m by default, so it is
    // measured from z = 0.
    EXPECT_NEAR(state_.view_camera.eye.z, 1.6f, 1e-3f);
    // The saved view is the one set by the fixture before the start, not the solved one; Esc
    // relies on it.
    EXPECT_EQ(match_photo().saved_view.eye, (Vec3{8.0f, -12.0f, 6.0f}));
    EXPECT_EQ(match_photo_state().size(), 19u);
}

TEST_F(MatchPhoto, LettersAndShortcutsDoNothing) {
    const Camera before = state_.view_camera;
    const std::string status = state_.status_text;
    // Each key is sent as a key press and as a character, so neither path may react. Setting bit
    // 0x20 turns M into m and leaves the space as it is. The casts give the list one element type.
    for (std::uint32_t k : {std::uint32_t('M'), std::uint32_t('L'), std::uint32_t('R'), VK_SPACE}) {
        tap(k);
        send(WM_CHAR, static_cast<WPARAM>(k | 0x20));
    }
    for (std::uint32_t k : {VK_DELETE, VK_LEFT, VK_F1 + 1, VK_TAB}) tap(k);
    // Ctrl is held around Z so that it arrives as Ctrl+Z, and is released afterwards so that it
    // does not modify later keys.
    key(VK_CONTROL);
    tap('Z');
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_TRUE(match_photo().active);
    EXPECT_TRUE(match_photo().typed_eye_height.empty());
    EXPECT_EQ(state_.view_camera.eye, before.eye);
    EXPECT_EQ(state_.status_text, status);
}

TEST_F(MatchPhoto, TypedEyeHeightIsSetByEnterAndNonPositiveValuesAreIgnored) {
    struct Case {
        const char* typed;
        float height;
    };
    // The order of the rows matters. The height carries over from round to round, so 0 and a lone
    // point, both refused, must leave the 2.5 that the second row set.
    const Case cases[] = {{"1,75", 1.75f}, {"2.5x", 2.5f}, {"0", 2.5f}, {".", 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        tap(VK_RETURN);
        EXPECT_TRUE(match_photo().active);
        // Enter empties the typed text for refused values too, so the next row starts from
        // nothing.
        EXPECT_TRUE(match_photo().typed_eye_height.empty());
        EXPECT_FLOAT_EQ(match_photo().eye_height, c.height);
        EXPECT_NEAR(state_.view_camera.eye.z, c.height, 1e-3f);
        EXPECT_EQ(state_.status_text.rfind("Match Photo: fov ", 0), 0u);
    }
    type("3");
    EXPECT_EQ(state_.status_text, "Eye height 3 m_. Press Enter to set it.");
    send(WM_CHAR, VK_BACK);
    EXPECT_TRUE(match_photo().typed_eye_height.empty());
}

TEST_F(MatchPhoto, EnterKeepsAndEscRestoresTheCameraAndProjection) {
    tap(VK_RETURN);
    EXPECT_FALSE(match_photo().active);
    EXPECT_TRUE(match_photo().photo_shown);
    EXPECT_EQ(state_.status_text, "Match Photo kept — the photo shows while the camera stays here");
    EXPECT_TRUE(camera_at_match_photo_view());

    // Both projections are tried because starting a match switches to perspective. The
    // orthographic round is the one that shows Esc bringing the old projection back.
    for (bool ortho : {false, true}) {
        // Enter above left a kept photo behind; a fresh state makes each round start without it.
        match_photo() = MatchPhotoState{};
        state_.orbit_target = {0.0f, 0.0f, 2.0f};
        update_camera_from_orbit();
        state_.view_camera.ortho = ortho;
        const Camera before = state_.view_camera;
        start_match_photo("/photos/house.jpg", picture(120, 90));
        EXPECT_FALSE(state_.view_camera.ortho);
        tap(VK_ESCAPE);
        EXPECT_FALSE(match_photo().active);
        EXPECT_FALSE(match_photo().photo_shown);
        EXPECT_EQ(state_.status_text, "Match Photo cancelled — camera restored");
        EXPECT_LT(length(state_.view_camera.eye - before.eye), 1e-3f);
        EXPECT_LT(length(state_.view_camera.target - before.target), 1e-3f);
        EXPECT_EQ(state_.view_camera.ortho, ortho);
    }
}

TEST_F(MatchPhoto, KeepingAMatchOfASceneUpdatesItInOneUndoStep) {
    Scene scene;
    scene.name = "Street";
    state_.document.scenes.push_back(scene);
    // Ties the running match to the first scene. Enter then writes the match into that scene as an
    // undoable change, instead of just keeping the photo in the view.
    match_photo().scene_index = 0;
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "Matched photo updated in «Street» — Ctrl+Z undoes");
    const Scene& kept = state_.document.scenes[0];
    EXPECT_EQ(kept.photo, "/photos/house.jpg");
    EXPECT_EQ(kept.photo_match, match_photo_state());
    EXPECT_LT(length(kept.eye - state_.view_camera.eye), 1e-5f);
    EXPECT_EQ(state_.history.size(), 1u);
    state_.history.undo();
    // The scene is looked up again and not read through kept, since that reference would dangle if
    // the undo replaced the list.
    EXPECT_TRUE(state_.document.scenes[0].photo.empty());
}

TEST_F(MatchPhoto, DraggingAGripMovesItInPhotoPixelsAndResolves) {
    // Grip 8 is the photo's origin point, so dragging it shows up in origin_x and origin_y.
    const auto g = grip_pixel(8);
    press(g[0], g[1]);
    EXPECT_EQ(match_photo().dragged_grip, 8);
    const Camera before = state_.view_camera;
    MatchPhotoFit fit;
    ASSERT_TRUE(fit_match_photo(fit));
    move(g[0] + 12, g[1] + 6, MK_LBUTTON);
    // The inverse of grip_pixel: take off the fitted photo's corner, then divide by the scale. The
    // grip follows the pointer in photo pixels, whatever size the photo is shown at.
    EXPECT_NEAR(match_photo().origin_x, (static_cast<float>(g[0] + 12) - fit.left) / fit.scale, 1e-3f);
    EXPECT_NEAR(match_photo().origin_y, (static_cast<float>(g[1] + 6) - fit.top) / fit.scale, 1e-3f);
    EXPECT_NE(state_.view_camera.eye, before.eye);
    // Dragged out of the photo, the grip stays on its edge.
    move(-500, 5000, MK_LBUTTON);
    // The photo is 120 x 90, so the far left position is held at x = 0 and the far low one at y =
    // 90, the bottom edge, as y runs downwards.
    EXPECT_EQ(match_photo().origin_x, 0.0f);
    EXPECT_EQ(match_photo().origin_y, 90.0f);
    release(-500, 5000);
    EXPECT_EQ(match_photo().dragged_grip, -1);
    EXPECT_TRUE(match_photo().active);
    // A press away from every grip drags nothing.
    press(2, 2);
    EXPECT_EQ(match_photo().dragged_grip, -1);
    release(2, 2);
}

TEST_F(MatchPhoto, TheNearestGripWithinTenDipIsTakenTheLowerOnATie) {
    MatchPhotoState& m = match_photo();
    // Both grips lie on one point, so their distances are equal and the index alone decides.
    set_match_photo_grip(m, 2, 60.0f, 45.0f);
    set_match_photo_grip(m, 5, 60.0f, 45.0f);
    const auto g = grip_pixel(2);
    EXPECT_EQ(match_photo_grip_at(g[0], g[1]), 2);
    // The reach grows with the UI scale. The extra pixel outweighs the rounding in grip_pixel: at
    // scale 1 the probe is 11 pixels off, still at least 10.5 from the true grip and so out of
    // reach.
    const int reach = static_cast<int>(std::ceil(10.0f * g_ui_scale));
    EXPECT_EQ(match_photo_grip_at(g[0] + reach + 1, g[1]), -1);
}

// The image batches of the canvas's last pass.
std::vector<OverlayBatch> image_batches() {
    // Returns copies, so a batch taken from here stays valid when a later pass rebuilds the
    // canvas.
    std::vector<OverlayBatch> out;
    for (const OverlayBatch& b : overlay_canvas().batches)
        if (b.kind == kBatchImage) out.push_back(b);
    return out;
}

TEST_F(MatchPhoto, TheGpuPassQueuesTheFittedPhotoBehindTheModelWhileItIsVisible) {
    draw_gpu_overlays(false);
    const OverlayCanvas& c = overlay_canvas();
    ASSERT_EQ(image_batches().size(), 1u);
    const OverlayBatch b = image_batches()[0];
    EXPECT_EQ(b.behind, 1);
    MatchPhotoFit fit;
    ASSERT_TRUE(fit_match_photo(fit));
    ASSERT_EQ(c.images.size(), 1u);
    const OverlayImage& image = c.images[0];
    // A batch names its picture by id, so the two must agree for the right pixels to be drawn.
    EXPECT_EQ(image.id, b.image);
    EXPECT_EQ(image.width, fit.width);
    EXPECT_EQ(image.height, fit.height);
    // The photo's grey (alpha 200) as BGRA bytes, scaled without a change of colour.
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.pixels[0], 200);
    EXPECT_EQ(image.pixels[2], 200);
    EXPECT_EQ(image.pixels[3], 200);
    // At whole pixels, full opacity: the first corner and the opposite one.
    const OverlayVertex& v0 = c.vertices[b.first];
    const OverlayVertex& v5 = c.vertices[b.first + 5];
    // Turns clip coordinates, -1 to 1, back into pixels. Clip y points up and window y down, hence
    // the 1 - y in the next check. The expected corner is the fitted one rounded to a whole pixel.
    EXPECT_NEAR((v0.a_pos[0] + 1.0f) * c.width / 2.0f, std::floor(fit.left + 0.5f), 1e-3);
    EXPECT_NEAR((1.0f - v0.a_pos[1]) * c.height / 2.0f, std::floor(fit.top + 0.5f), 1e-3);
    EXPECT_NEAR((v5.a_pos[0] + 1.0f) * c.width / 2.0f, std::floor(fit.left + 0.5f) + fit.width, 1e-3);
    EXPECT_EQ(v0.a_color[3], 255);

    // The next pass keeps the copy (and so the texture); a new viewport size remakes it.
    const std::uintptr_t version = image.version;
    draw_gpu_overlays(false);
    EXPECT_EQ(overlay_canvas().images.at(0).version, version);
    state_.view_width /= 2;
    draw_gpu_overlays(false);
    ASSERT_EQ(overlay_canvas().images.size(), 1u);
    EXPECT_NE(overlay_canvas().images[0].version, version);
    ASSERT_TRUE(fit_match_photo(fit));
    EXPECT_EQ(overlay_canvas().images[0].width, fit.width);

    // Kept, the photo shows while the camera stays; an orbit hides it; cancelled, it goes.
    tap(VK_RETURN);
    draw_gpu_overlays(false);
    EXPECT_EQ(image_batches().size(), 1u);
    // The orbit moves the camera off the matched view. The photo is still kept, but it would no
    // longer line up with the model, so no batch may be queued.
    state_.orbit_yaw += 0.3f;
    update_camera_from_orbit();
    draw_gpu_overlays(false);
    EXPECT_TRUE(image_batches().empty());
    start_match_photo("/photos/house.jpg", picture(120, 90));
    tap(VK_ESCAPE);
    draw_gpu_overlays(false);
    EXPECT_TRUE(image_batches().empty());
}

TEST_F(MatchPhoto, RefusedSolvesLeaveTheCameraWhereItWas) {
    // The grip also picks the branch below: for grip 3 the x and y of the row are not used,
    // because four grips have to be set together.
    struct Case {
        std::int32_t grip;
        float x, y;
        const char* status;
    };
    const Case cases[] = {
        // The first direction's second line made parallel to its first.
        {3, 0.0f, 0.0f, "Match Photo: the first axis' two lines are parallel -- no vanishing point — move the grips"},
        {8, 60.0f, 2.0f, "Match Photo: the origin is at or above the horizon -- put it on the ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grip);
        match_photo() = MatchPhotoState{};
        start_match_photo("/photos/house.jpg", picture(120, 90));
        const Camera before = state_.view_camera;
        if (c.grip == 3) {
            // One line runs from (10, 50) to (50, 60), the other from (10, 30) to (50, 40). Both
            // rise 10 over 40, so they are parallel and never meet in a vanishing point.
            set_match_photo_grip(match_photo(), 0, 10.0f, 50.0f);
            set_match_photo_grip(match_photo(), 1, 50.0f, 60.0f);
            set_match_photo_grip(match_photo(), 2, 10.0f, 30.0f);
            set_match_photo_grip(match_photo(), 3, 50.0f, 40.0f);
        } else {
            // Photo y counts from the top, so y = 2 in a photo 90 high puts the origin near the
            // upper edge, above the horizon.
            set_match_photo_grip(match_photo(), c.grip, c.x, c.y);
        }
        // The grips were set without a drag, so the solve is asked for here.
        update_match_photo();
        EXPECT_EQ(state_.status_text, c.status);
        // Compared exactly: a refused solve must not write to the camera at all, not even a nearly
        // equal view.
        EXPECT_EQ(state_.view_camera.eye, before.eye);
        EXPECT_EQ(state_.view_camera.target, before.target);
    }
}

// --- DivoDavu, Kelvo Scale and the Interact tool ---------------------------------------------

TEST_F(Sessions, DivoDavuKeysAndClicksReachTheSession) {
    Document& d = state_.document;
    SceneNode* beam = d.create_group(d.root(), "Beam");
    zelkor::test::add_box(beam->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
    start_divodavu({beam}, 0);
    ASSERT_TRUE(divodavu_active());
    // Typing: letters go on to the characters while text is typed; Backspace edits it.
    divodavu_session().typed_text = "90";
    // With text being typed, L must not switch to the Line tool. The same key at the end of the
    // test, with no session, does switch, which shows that the session made the difference.
    EXPECT_EQ(send(WM_KEYDOWN, 'L', 1), 0);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    send(WM_CHAR, VK_BACK);
    EXPECT_EQ(divodavu_session().typed_text, "9");
    // Esc sets the bend back and keeps the session.
    divodavu_session().state->set_bend_distance(0.5);
    tap(VK_ESCAPE);
    EXPECT_TRUE(divodavu_active());
    EXPECT_EQ(divodavu_session().state->direction, 0);
    EXPECT_TRUE(divodavu_session().typed_text.empty());
    EXPECT_EQ(state_.status_text, divodavu_prompt());
    // A press in the viewport belongs to the session, not to the Select tool.
    press(200, 200);
    EXPECT_FALSE(state_.left_drag);
    EXPECT_FALSE(input_state().marquee_active);
    release(200, 200);
    // A double click commits a bend; without one (no direction yet) nothing happens.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(200, 200));
    EXPECT_TRUE(divodavu_session().active);
    // The same double click did nothing a moment ago; with a bend distance set it now commits and
    // ends the session.
    divodavu_session().state->set_bend_distance(0.5);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(200, 200));
    EXPECT_FALSE(divodavu_session().active);
    EXPECT_EQ(state_.status_text, "Bend");
    // The right button opens the session's menu; its Commit ends the session.
    start_divodavu({beam}, 0);
    ASSERT_TRUE(divodavu_active());
    divodavu_session().state->set_bend_distance(-0.5);
    // The menu's answer has to be queued before the right click that opens the menu.
    backend_.script_popup(1);
    send(WM_RBUTTONDOWN, MK_RBUTTON, make_lparam(200, 200));
    send(WM_RBUTTONUP, 0, make_lparam(200, 200));
    EXPECT_FALSE(divodavu_session().active);
    // Without a session the keys are the shortcuts again.
    tap('L');
    EXPECT_EQ(state_.active_tool_kind, kToolLine);
}

TEST_F(Sessions, ADivoDavuSessionWhoseGroupLeftTheDocumentEndsAndStopsTakingInput) {
    Document& d = state_.document;
    SceneNode* beam = d.create_group(d.root(), "Beam");
    zelkor::test::add_box(beam->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
    start_divodavu({beam}, 0);
    ASSERT_TRUE(divodavu_session().active);
    // Takes over the detached node and keeps it alive, so the session is tested with a group that
    // has left the document but still exists.
    SceneNodePtr held;
    ASSERT_TRUE(d.root()->detach_child(beam, held));
    // The next input is what makes the session notice that its group is gone. The same move must
    // still reach the normal handling, which the stored mouse position shows.
    move(300, 300);
    EXPECT_FALSE(divodavu_session().active);
    EXPECT_EQ(state_.last_mouse[0], 300);
    tap('L');
    EXPECT_EQ(state_.active_tool_kind, kToolLine);
}

TEST_F(Sessions, KelvoScaleKeysActOnlyWhileASessionIsOpen) {
    Document& d = state_.document;
    SceneNode* crate = d.create_group(d.root(), "Crate");
    zelkor::test::add_box(crate->mesh, {0, 0, 0}, {1, 1, 1});
    // The start call gets no group, so the session takes what to scale from the selection, which
    // must be set first.
    state_.node_selection = {crate};
    start_kelvo_scale(0);
    KelvoScaleSession& k = kelvo_scale_session();
    ASSERT_TRUE(k.active);
    // Text is put straight into the session so that S counts as typing. Once the session has
    // ended, the same key picks the Scale tool.
    k.typed_text = "2";
    EXPECT_EQ(send(WM_KEYDOWN, 'S', 1), 0);  // passed on to be typed
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    send(WM_CHAR, VK_BACK);
    EXPECT_TRUE(k.typed_text.empty());
    // Escape with no drag running ends the session.
    tap(VK_ESCAPE);
    EXPECT_FALSE(k.active);
    EXPECT_EQ(state_.status_text, "Box Scaling: Select entities - SHIFT to extend to connected entities");
    tap('S');
    EXPECT_EQ(state_.active_tool_kind, kToolScale);
}

TEST_F(Sessions, InteractToolReportsWhatItClicked) {
    activate_tool(kToolInteract);
    // Clicked while the model is still empty, so there is nothing to hit; the crate is added
    // afterwards.
    click(2, 2);  // the sky
    EXPECT_EQ(state_.status_text, "Interact: click a component");
    Document& d = state_.document;
    SceneNode* box = d.create_group(d.root(), "Crate");
    zelkor::test::add_box(box->mesh, {-1, -1, 0}, {1, 1, 2});
    // Aims at the middle of the crate, which spans -1 to 1 in x and y and 0 to 2 in z, so the ray
    // meets it from whichever side the camera looks.
    const auto p = pixel_of({0.0f, 0.0f, 1.0f});
    click(p[0], p[1]);
    EXPECT_EQ(state_.status_text, "Interact: that one has no click behaviour");
    EXPECT_EQ(state_.history.size(), 0u);
}

// --- stairs --------------------------------------------------------------------------------

class StairsInput : public Sessions {
  protected:
    StairsInput() {
        auto host = std::make_unique<HeadlessDialogHost>();
        // The plain pointer is taken before the host is handed over, because the unique_ptr is
        // empty after the move. It does not own the host and must not be used after the destructor
        // has replaced it.
        host_ = host.get();
        set_dialog_host(std::move(host));
    }
    ~StairsInput() override { set_dialog_host(nullptr); }
    // The Straight flight command with the dialog answered by RISE and WIDTH ("" keeps).
    void straight(const char* rise = "", const char* width = "", int direction = -1) {
        // The script must be in place before the command opens the dialog. It captures the
        // pointers and not the text, so the strings have to live until it has run, as literals do.
        host_->script([=](HeadlessDialog& d) {
            if (*rise) d.type(101, rise);
            if (*width) d.type(102, width);
            if (direction >= 0) d.choose(103, direction);
            d.press_enter();
        });
        command(1874);
    }
    std::string direction_shown() {
        const std::string& t = state_.status_text;
        // Cuts out what lies between "toward " (7 characters) and the first closing bracket:
        // "(they climb toward +X)" gives "+X". A status without both marks gives an empty string,
        // which matches no direction.
        const std::size_t a = t.find("toward "), b = t.find(')');
        return a == std::string::npos || b == std::string::npos ? "" : t.substr(a + 7, b - a - 7);
    }
    HeadlessDialogHost* host_ = nullptr;
};

TEST_F(StairsInput, TheCommandArmsAPlacementThatTheArrowsTurn) {
    straight("3300mm", "900mm", 0);
    ASSERT_TRUE(stairs_placement().active);
    EXPECT_EQ(state_.status_text.rfind("Click to place the stairs (they climb toward +X). Left and Right arrows turn "
                                       "them 90°; Esc cancels. ",
                                       0),
              0u)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find(" risers x "), std::string::npos);
    struct Step {
        std::uint32_t key;
        const char* direction;
    };
    // Left turns one way and Right back: from +X the steps are +Y, -X, +Y, +X and then -Y. The
    // last one goes below the starting direction and so covers the wrap-around.
    const Step steps[] = {{VK_LEFT, "+Y"}, {VK_LEFT, "-X"}, {VK_RIGHT, "+Y"}, {VK_RIGHT, "+X"}, {VK_RIGHT, "-Y"}};
    for (const Step& st : steps) {
        tap(st.key);
        EXPECT_EQ(direction_shown(), st.direction);
    }
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(StairsInput, AClickPlacesTheStairAsOneSelectedGroupInOneUndoStep) {
    straight("3m", "1m");
    ASSERT_TRUE(stairs_placement().active);
    const std::size_t children = state_.document.root()->children.size();
    const auto p = pixel_of({2.0f, 3.0f, 0.0f});
    // The move alone must give the placement its point, before any button is pressed.
    move(p[0], p[1]);
    EXPECT_TRUE(stairs_placement().has_point);
    press(p[0], p[1]);
    release(p[0], p[1]);
    EXPECT_FALSE(stairs_placement().active);
    ASSERT_EQ(state_.document.root()->children.size(), children + 1);
    SceneNode* group = state_.document.root()->children.back().get();
    EXPECT_EQ(group->name, "Stairs");
    ASSERT_EQ(state_.node_selection.size(), 1u);
    EXPECT_EQ(state_.node_selection[0], group);
    EXPECT_EQ(state_.status_text.rfind("Stairs placed: ", 0), 0u);
    EXPECT_NE(state_.status_text.find(" (Ctrl+Z undoes)"), std::string::npos);
    Aabb box;
    ASSERT_TRUE(group->mesh.compute_aabb(box));
    // The clicked point is the low corner of the flight, with some play for the whole pixel that
    // was clicked. The height is compared with the 3 m rise that was typed.
    EXPECT_NEAR(box.min.x, 2.0f, 0.1f);
    EXPECT_NEAR(box.min.y, 3.0f, 0.1f);
    EXPECT_NEAR(box.max.z - box.min.z, 3.0f, 0.2f);
    EXPECT_FALSE(input_state().marquee_active);  // the Select tool never saw the click
    EXPECT_EQ(state_.history.size(), 1u);
    state_.history.undo();
    EXPECT_EQ(state_.document.root()->children.size(), children);
}

TEST_F(StairsInput, AWallSeenFromBelowTheGroundKeepsThePickedPoint) {
    // A box whose near side (x = 1) faces the eye, which looks up at it from just above
    // the ground: the ray never comes down to z = 0 in front of the eye.
    zelkor::test::add_box(*state_.root_mesh, {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 4.0f});
    straight("3m", "1m");
    ASSERT_TRUE(stairs_placement().active);
    state_.orbit_target = {0.0f, 0.0f, 2.0f};
    state_.orbit_yaw = 0.0f;
    state_.orbit_pitch = -0.19f;  // the eye below the target, about 0.1 above the ground
    state_.orbit_distance = 10.0f;
    move(state_.view_width / 2, state_.view_height / 2);
    ASSERT_TRUE(stairs_placement().has_point);
    // From that eye the ray through the target (0, 0, 2) rises about 0.19 for each unit of x, so
    // it meets the wall x = 1 near z = 1.8. A point on the ground would have z = 0.
    EXPECT_NEAR(stairs_placement().point.x, 1.0f, 1e-3f);  // on the wall, not on the ground
    EXPECT_GT(stairs_placement().point.z, 0.5f);
}

TEST_F(StairsInput, EscCancelsAndBadValuesArmNothing) {
    // Empty arguments confirm the dialog with the values it already shows, which arms a placement
    // for Esc to cancel.
    straight();
    tap(VK_ESCAPE);
    EXPECT_EQ(state_.status_text, "Stairs cancelled");
    EXPECT_FALSE(stairs_placement().active);
    struct Case {
        const char* rise;
        const char* width;
        const char* status;
    };
    // The same message covers text that is no length at all and lengths that are not positive:
    // "-3m" and "0" are turned down just like "tall".
    const Case cases[] = {
        {"tall", "900mm", "Stairs: the rise is not a length"},
        {"-3m", "900mm", "Stairs: the rise is not a length"},
        {"3300mm", "0", "Stairs: the width is not a length"},
    };
    for (const Case& c : cases) {
        straight(c.rise, c.width);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_FALSE(stairs_placement().active);
    }
    // A cancelled dialog arms nothing and leaves the status.
    state_.status_text = "before";
    host_->script([](HeadlessDialog& d) { d.press_escape(); });
    command(1875);
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_FALSE(stairs_placement().active);
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(StairsInput, TheDialogOpensWithTheLastConfirmedValues) {
    straight("2800mm", "1200mm", 3);
    EXPECT_EQ(direction_shown(), "-Y");
    // Esc drops the placement but not the dialog's values: these were remembered when the dialog
    // was confirmed, not when a stair is placed.
    tap(VK_ESCAPE);
    std::string seen_rise, seen_width;
    // Captures by reference so that the texts outlive the dialog; they are read before Escape
    // closes it. The command differs from the one that confirmed the values, so the commands share
    // them.
    host_->script([&](HeadlessDialog& d) {
        seen_rise = d.item_text(101, 127);
        seen_width = d.item_text(102, 127);
        d.press_escape();
    });
    command(1876);
    EXPECT_EQ(seen_rise, "2800mm");
    EXPECT_EQ(seen_width, "1200mm");
}

// Works on the shared placement state without a window, so it resets that state before and after
// to leave nothing armed for other tests.
TEST(StairsTransform, AQuarterTurnPutsLocalXOntoWorldY) {
    StairsPlacement& p = stairs_placement();
    p = StairsPlacement{};
    p.point = {5.0f, 1.0f, 2.0f};
    p.quarter_turns = 1;
    // One quarter turn takes (1, 0, 0) to (0, 1, 0); adding the point (5, 1, 2) gives (5, 2, 2).
    // Moving before turning would give a different result.
    const Vec3 x = stair_placement_transform().transform_point({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(x.x, 5.0f, 1e-5f);
    EXPECT_NEAR(x.y, 2.0f, 1e-5f);
    EXPECT_NEAR(x.z, 2.0f, 1e-5f);
    p = StairsPlacement{};
}

}  // namespace
}  // namespace zelkor
