// The measurement box through the window's messages: keys and characters typed while a
// tool is active collect in its text, Backspace erases, Enter applies in one undo step,
// Esc clears, and a value that does not read is refused with the tool's own status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/actions/tool_values.h"
#include "app/input/typed_value.h"
#include "app/toolsets/scale_grips.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "tools/line_tool.h"
#include "tools/move_tool.h"
#include "tools/ring_tools.h"
#include "tools/arc_tools.h"
#include "tools/wall_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// Types into the window as a keyboard does and checks the text buffers, status line, active tool,
// mesh and undo history held in state_. A test picks a tool or prompt with command() and a menu
// id, type() sends the characters, and enter() applies what was collected. A key down arrives
// before its character, so a key can act as a shortcut before any text exists. Geometry is read
// back through face_extent, and the history size shows whether a value made a new step or replaced
// the last one. Table rows often share one fixture, so their order can matter.
constexpr CommandId kLine = 1101;
constexpr CommandId kCircle = 1104;
constexpr CommandId kPolygon = 1131;
constexpr CommandId kRectangle = 1103;
constexpr CommandId kPushPull = 1105;
constexpr CommandId kMove = 1204;

// The virtual key of a typed character, as the keyboard sends it before the character.
std::uint32_t key_of(char c) {
    // Virtual keys of digits and letters equal their ASCII codes, the letters in upper case, so
    // 'm' is sent as 'M'.
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c);
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c);
    switch (c) {
        case '.': return VK_OEM_PERIOD;
        case ',': return VK_OEM_COMMA;
        case '-': return VK_OEM_MINUS;
        case ';': return VK_OEM_1;
        case '/': return VK_OEM_2;
        case '[': return VK_OEM_4;
        case ']': return VK_OEM_6;
        case '\'': return VK_OEM_7;
        case ' ': return VK_SPACE;
        // Zero means that no key message is sent: characters such as "<", ">" and "*" reach the
        // window as WM_CHAR only.
        default: return 0;
    }
}

// The extent of the corners of the mesh's alive faces.
struct Extent {
    // The bounds start inverted so that the first corner replaces both. A mesh without alive faces
    // returns them unchanged, with min above max.
    Vec3 min{1e30f, 1e30f, 1e30f};
    Vec3 max{-1e30f, -1e30f, -1e30f};
};
Extent face_extent(const Mesh& mesh) {
    Extent e;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        // Deleted faces keep their place in the array, so they must be skipped or an undone or
        // replaced shape would still widen the box.
        if (!mesh.faces()[f].alive) continue;
        for (std::uint32_t v : mesh.face_vertices(f)) {
            const Vec3 p = mesh.vertices()[v].position();
            e.min = {std::min(e.min.x, p.x), std::min(e.min.y, p.y), std::min(e.min.z, p.z)};
            e.max = {std::max(e.max.x, p.x), std::max(e.max.y, p.y), std::max(e.max.z, p.z)};
        }
    }
    return e;
}

class MeasurementBox : public WindowInput {
  protected:
    // Each character as the keyboard delivers it: key down, the character, key up.
    void type(const std::string& text) {
        for (char c : text) {
            const std::uint32_t vk = key_of(c);
            if (vk) key(vk);
            // The cast through unsigned char keeps a byte above 127 from being sign-extended into
            // a huge character code. The last argument is the repeat count.
            send(WM_CHAR, static_cast<unsigned char>(c), 1);
            if (vk) key(vk, false);
        }
    }
    void enter() { tap(VK_RETURN); }
    std::string& text_of(TypedBuffer b) { return state_.typing.buffers[static_cast<std::size_t>(b)]; }
    // The cast is unchecked, so this may be called only while the Line tool is active. The
    // reference should not be kept across a tool change.
    LineTool& line() { return static_cast<LineTool&>(*state_.active_tool); }
};

TEST_F(MeasurementBox, ATypedPointStartsTheLineAndATypedLengthEndsASegmentInOneUndoStep) {
    command(kLine);
    // Idle and empty: a digit does not claim the keyboard, "[" starts a coordinate.
    type("5");
    EXPECT_TRUE(text_of(TypedBuffer::Line).empty());
    type("[0,0,0]");
    EXPECT_EQ(text_of(TypedBuffer::Line), "[0,0,0]");
    // The box shows a trailing underscore as the caret; the buffer itself holds only what was
    // typed.
    EXPECT_EQ(measurement_box_text().value, "[0,0,0]_");
    EXPECT_TRUE(measurement_box_text().typing);
    enter();
    ASSERT_TRUE(line().drawing);
    EXPECT_EQ(line().start, (Vec3{0, 0, 0}));
    EXPECT_TRUE(text_of(TypedBuffer::Line).empty());
    // rfind with position 0 can match only at the start, so a result of 0 means that the status
    // begins with this text. The rest holds formatted numbers that the test leaves open.
    EXPECT_EQ(state_.status_text.rfind("Line started at (", 0), 0u) << state_.status_text;
    // The X axis locked by the arrow key, the cursor on the positive side: 2.5 goes along +X.
    tap(VK_RIGHT);
    // The cursor is 0.2 off the axis on purpose: the lock decides the direction and the cursor
    // only the sign, so the end is exactly (2.5, 0, 0).
    move(pixel_of({3, 0.2f, 0})[0], pixel_of({3, 0.2f, 0})[1]);
    const std::uint64_t steps = state_.history.size();
    type("2.5");
    EXPECT_EQ(state_.status_text.rfind("Length 2.5_. Press Enter to place the point.", 0), 0u) << state_.status_text;
    enter();
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_LT(length(line().chain_points.back() - Vec3{2.5f, 0, 0}), 1e-5f);
    EXPECT_EQ(state_.status_text.find("Line \xe2\x80\x94 placed "), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" along +X"), std::string::npos) << state_.status_text;
    EXPECT_TRUE(state_.modified);
    // A relative point from the last point; the same point again is refused.
    type("<0,1.5,0>");
    enter();
    EXPECT_LT(length(line().chain_points.back() - Vec3{2.5f, 1.5f, 0}), 1e-5f);
    type("<0,0,0>");
    const std::uint64_t before = state_.history.size();
    enter();
    EXPECT_EQ(state_.status_text, "Line \xe2\x80\x94 that point is where the line already is (Esc clear)");
    EXPECT_EQ(state_.history.size(), before);
    EXPECT_EQ(text_of(TypedBuffer::Line), "<0,0,0>");  // kept for correction
}

// A segment typed to a point past the model's bound is taken back, and the status line says why.
TEST_F(MeasurementBox, ASegmentTypedPastTheModelsBoundIsTakenBack) {
    command(kLine);
    type("[0,0,0]");
    enter();
    ASSERT_TRUE(line().drawing);
    const std::uint64_t steps = state_.history.size();
    const std::uint64_t vertices = state_.root_mesh->vertices().size();
    // This is 2e12 m, twice the bound of 1e12 m named in the status.
    type("[2000000000000,0,0]");
    enter();
    EXPECT_EQ(state_.history.size(), steps);
    // The segment must not be left on the redo side, where a redo would bring the refused geometry
    // back.
    EXPECT_FALSE(state_.history.can_redo());
    EXPECT_EQ(state_.root_mesh->vertices().size(), vertices);
    EXPECT_EQ(state_.status_text.rfind("The edit was taken back: ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" = 2e+12 m lies past the model's bound of 1e12 m."),
              std::string::npos)
        << state_.status_text;
}

TEST_F(MeasurementBox, RefusedLineValuesKeepTheTextAndChangeNothing) {
    struct Case {
        const char* typed;
        bool start_first;
        const char* status;
    };
    // The relative point has no start to count from, the second row has two coordinates of three,
    // and the third has a start and a length but no direction. Only that last row starts a line,
    // so no half-drawn line reaches another row.
    const Case cases[] = {
        {"<1,0,0>", false, "Line \xe2\x80\x94 <x,y,z> is relative: click the start first, or type [x,y,z]"},
        {"[1,2]", false, "Line \xe2\x80\x94 type [x, y, z] or <x, y, z>, three lengths (Esc clear)"},
        {"2", true, "Line \xe2\x80\x94 no axis (Ctrl+1/2/3 or aim along inference, then Enter)"},
    };
    for (const Case& c : cases) {
        command(kLine);
        if (c.start_first) {
            type("[0,0,0]");
            enter();
        }
        const std::uint64_t steps = state_.history.size();
        type(c.typed);
        enter();
        EXPECT_EQ(state_.status_text, c.status) << c.typed;
        EXPECT_EQ(state_.history.size(), steps) << c.typed;
        EXPECT_EQ(text_of(TypedBuffer::Line), c.typed);
        // The refused text was kept, so this Esc clears it before the next row types. Otherwise
        // the new characters would be added to the old ones.
        key(VK_ESCAPE);
        EXPECT_TRUE(text_of(TypedBuffer::Line).empty()) << c.typed;
    }
}

TEST_F(MeasurementBox, BackspaceErasesAndEscClearsTextBeforeResettingTheTool) {
    command(kLine);
    type("[0,0,0]");
    enter();
    ASSERT_TRUE(line().drawing);
    type("12");
    // Character 8 is Backspace as WM_CHAR delivers it; here it turns "12" into "1".
    send(WM_CHAR, 8, 1);
    EXPECT_EQ(text_of(TypedBuffer::Line), "1");
    key(VK_ESCAPE);
    EXPECT_TRUE(text_of(TypedBuffer::Line).empty());
    EXPECT_TRUE(line().drawing);  // the first Esc only cleared the text
    key(VK_ESCAPE);
    EXPECT_FALSE(line().drawing);
    send(WM_CHAR, 8, 1);  // nothing to erase: harmless
    EXPECT_TRUE(text_of(TypedBuffer::Line).empty());
}

TEST_F(MeasurementBox, AUnitLetterAfterANumberIsTypedAndWithoutANumberItIsTheShortcut) {
    command(kPushPull);
    ASSERT_EQ(state_.active_tool_kind, kToolPushPull);
    type("12");
    // The key down is sent without its character so that the tool can be checked between the two
    // messages. A shortcut acts on the key down, before the "m" could reach the buffer.
    key('M');
    EXPECT_EQ(state_.active_tool_kind, kToolPushPull);  // consumed, not the Move tool
    send(WM_CHAR, 'm', 1);
    key('M', false);
    EXPECT_EQ(text_of(TypedBuffer::PushPull), "12m");
    key(VK_ESCAPE);
    // Esc has emptied the buffer, so the same key no longer follows a number and switches to Move.
    key('M');
    EXPECT_EQ(state_.active_tool_kind, kToolMove);
}

TEST_F(MeasurementBox, CommaAndPeriodTypeIntoACoordinateAndStepNoScene) {
    command(kLine);
    // Commas and periods come with their own key downs, so the typed coordinate must win over
    // anything those keys are bound to.
    type("[1.5,2,0]");
    EXPECT_EQ(text_of(TypedBuffer::Line), "[1.5,2,0]");
    EXPECT_EQ(state_.active_tool_kind, kToolLine);
}

TEST_F(MeasurementBox, ACircleTakesItsRadiusAndSidesAndRetypingRemakesIt) {
    command(kCircle);
    const auto c = pixel_of({0, 0, 0});
    // Press and release on the same pixel make a click, which sets the centre only. No face exists
    // until a radius is given.
    press(c[0], c[1]);
    release(c[0], c[1]);
    auto& ring = static_cast<RingTool&>(*state_.active_tool);
    ASSERT_TRUE(ring.has_centre);
    const std::uint64_t faces = state_.root_mesh->count_alive_faces();
    const std::uint64_t steps = state_.history.size();
    type("1");
    enter();
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces + 1);
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_EQ(state_.status_text.rfind("Circle placed: radius ", 0), 0u) << state_.status_text;
    // Typed again: the same ring, now 2 m, still one step.
    type("2m");
    enter();
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces + 1);
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_EQ(state_.status_text.rfind("Circle \xe2\x80\x94 radius now ", 0), 0u) << state_.status_text;
    EXPECT_NEAR(ring.last_radius, 2.0f, 1e-5f);
    type("12s");
    enter();
    EXPECT_EQ(state_.status_text, "Circle \xe2\x80\x94 now 12 sides (type again to change)");
    EXPECT_EQ(ring.sides, 12);
    // A single undo is enough even after the radius and the sides were retyped, because both
    // changes went into the step that placed the ring.
    command(1006);  // Undo: the one step takes the ring away
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces);
}

TEST_F(MeasurementBox, SideCountsAndRadiiAreCheckedAgainstEachToolsRange) {
    struct Case {
        CommandId tool;
        const char* typed;
        const char* status;  // a prefix
        std::int32_t sides;  // after, -1: not checked
    };
    // Without a centre, a bare whole number such as "6" is read as a side count, while "6.5" can
    // only be a radius and is refused for want of a centre. The upper limits differ: 999 for the
    // circle and 256 for the polygon, whose "256s" is the largest count accepted.
    const Case cases[] = {
        {kCircle, "1000s", "Circle \xe2\x80\x94 sides must be 3 to 999 (Esc clear)", 24},
        {kPolygon, "300s", "Polygon \xe2\x80\x94 sides must be 3 to 256 (Esc clear)", 6},
        {kPolygon, "256s", "", 256},
        {kCircle, "6", "Sides: 6. Click the center, then the rim, or type the radius.", 6},
        {kCircle, "6s", "Circle \xe2\x80\x94 6 sides", 6},
        {kCircle, "6.5", "Circle \xe2\x80\x94 click the center first, then type the radius (or <n>s for sides)", -1},
    };
    for (const Case& c : cases) {
        reset_input_state();
        // Known starting counts make a refusal visible: "1000s" must leave the circle at 24 and
        // "300s" the polygon at 6. Without the reset, an accepted count from an earlier row could
        // carry over.
        state_.shape_segments = 24;
        state_.typing.polygon_sides = 6;
        state_.ring_commit_stamp = 0;
        command(c.tool);
        type(c.typed);
        enter();
        // An empty status skips this check, so the "256s" row is judged by its side count and its
        // emptied buffer.
        if (*c.status) {
            EXPECT_EQ(state_.status_text, c.status) << c.typed;
        }
        if (c.sides >= 0) {
            EXPECT_EQ(static_cast<RingTool&>(*state_.active_tool).sides, c.sides) << c.typed;
        }
        // A ring empties its buffer after a refusal too, where the Line tool keeps the text for
        // correction.
        EXPECT_TRUE(text_of(c.tool == kCircle ? TypedBuffer::Circle : TypedBuffer::Polygon).empty()) << c.typed;
    }
    // Characters a ring does not take: a minus, a letter before a digit, anything after "s".
    command(kCircle);
    // The minus is dropped as it is typed and the digit after it is still taken, so "-2" leaves
    // "2".
    type("-2");
    EXPECT_EQ(text_of(TypedBuffer::Circle), "2");
    key(VK_ESCAPE);
    // The "s" closes the value: the 5 after it is ignored and "6s" remains.
    type("6s5");
    EXPECT_EQ(text_of(TypedBuffer::Circle), "6s");
}

TEST_F(MeasurementBox, APushPullDistanceTypedAgainReplacesTheLastPush) {
    // The top lies at z = 1, so the heights below read as 1 plus the distance pushed.
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    command(kPushPull);
    // A press on the top picks it; the typed distance then pushes it.
    const auto top = pixel_of({0, 0, 1});
    press(top[0], top[1]);
    release(top[0], top[1]);
    EXPECT_TRUE(push_pull_drag().active);
    // The click only picks the face. Nothing is recorded before a distance is applied, which is
    // why the history is still empty here.
    EXPECT_EQ(state_.history.size(), 0u);
    type("1");
    enter();
    EXPECT_EQ(state_.status_text, static_cast<Tool&>(*state_.active_tool).prompt());
    const std::uint64_t steps = state_.history.size();
    ASSERT_GT(steps, 0u);
    Extent box = face_extent(*state_.root_mesh);
    EXPECT_NEAR(box.max.z, 2.0f, 1e-4f);
    // The second distance counts from the face's original height: 1 + 2 = 3, not 2 + 2 = 4. The
    // history size stays the same because the first push is replaced.
    type("2");
    enter();
    EXPECT_EQ(state_.history.size(), steps);
    box = face_extent(*state_.root_mesh);
    EXPECT_NEAR(box.max.z, 3.0f, 1e-4f);
    EXPECT_EQ(state_.status_text.rfind("Push/Pull \xe2\x80\x94 now ", 0), 0u) << state_.status_text;
    // One undo goes back to the height of 1 from before both pushes.
    command(1006);
    EXPECT_NEAR(face_extent(*state_.root_mesh).max.z, 1.0f, 1e-4f);
    // A text that is no length is refused and kept.
    type("-");
    enter();
    EXPECT_EQ(state_.status_text, "Push/Pull \xe2\x80\x94 invalid distance (Esc clear)");
    EXPECT_EQ(text_of(TypedBuffer::PushPull), "-");
}

TEST_F(MeasurementBox, AMoveDistanceGoesAlongTheLockedAxisAndCopiesBecomeAnArray) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    // Select everything, then Move with X locked by Ctrl+1.
    key(VK_CONTROL);
    key('A');
    key('A', false);
    key(VK_CONTROL, false);
    ASSERT_FALSE(state_.selected_faces.empty());
    command(kMove);
    ASSERT_EQ(state_.active_tool_kind, kToolMove);
    // The digit goes down while Ctrl is held and no character is sent, so "1" locks the axis and
    // does not land in the distance typed below.
    key(VK_CONTROL);
    key('1');
    key('1', false);
    key(VK_CONTROL, false);  // not a tap: '1' came between
    EXPECT_EQ(input_state().copy_toggle, 0);
    const std::uint64_t steps = state_.history.size();
    // The box starts with min.x at 0, so 2 along +X moves it to 2.
    type("2");
    enter();
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_NEAR(face_extent(*state_.root_mesh).min.x, 2.0f, 1e-4f);
    EXPECT_EQ(state_.status_text.rfind("Move \xe2\x80\x94 applied ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" along +X"), std::string::npos) << state_.status_text;
    // Typed again: the move is remade 3 m in the same direction, still one step.
    type("3");
    enter();
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_NEAR(face_extent(*state_.root_mesh).min.x, 3.0f, 1e-4f);
    // With nothing copied, a repeat count is refused.
    type("3x");
    enter();
    EXPECT_EQ(state_.status_text, "Move \xe2\x80\x94 nothing to repeat: make one copy with Ctrl first (Esc clear)");
}

TEST_F(MeasurementBox, MoveTakesMultipliersAndDivisionsOnlyInTheirForms) {
    command(kMove);
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The characters are filtered as they arrive. "x" may stand before or after a whole count, so
    // "3.5x" loses its "x" and stays a distance. "3x" is complete and takes no further digit, and
    // a division such as "/3" takes no "x".
    for (const Case& c : {Case{"3x", "3x"}, Case{"x3", "x3"}, Case{"3.5x", "3.5"}, Case{"3x4", "3x"},
                          Case{"/5", "/5"}, Case{"/3x", "/3"}}) {
        type(c.typed);
        EXPECT_EQ(text_of(TypedBuffer::Move), c.kept) << c.typed;
        key(VK_ESCAPE);
    }
}

TEST_F(MeasurementBox, ARectangleSizeIsTypedAsOneOrTwoValuesAndArmsTheNextRectangle) {
    // The separators x, ; * and , all give 3 by 2. The comma therefore parts two values here and
    // does not act as a decimal mark.
    for (const char* typed : {"3x2", "3;2", "3*2", "3,2"}) {
        // Disarmed before each spelling, since a size armed by the previous one would let the
        // check below pass without this text having been read.
        state_.typing.rectangle_size_armed = false;
        command(kRectangle);
        type(typed);
        enter();
        EXPECT_TRUE(state_.typing.rectangle_size_armed) << typed;
        EXPECT_FLOAT_EQ(state_.typing.rectangle_width, 3.0f) << typed;
        EXPECT_FLOAT_EQ(state_.typing.rectangle_height, 2.0f) << typed;
        EXPECT_EQ(state_.status_text.rfind("Size ", 0), 0u) << state_.status_text;
    }
    // One value at a time: the width waits for its height.
    state_.typing.rectangle_size_armed = false;
    command(kRectangle);
    // A lone 4 is held as the width, and the next lone value, 1.5, becomes the height and
    // completes the size.
    type("4");
    enter();
    EXPECT_EQ(state_.status_text.rfind("Width ", 0), 0u) << state_.status_text;
    type("1.5");
    enter();
    EXPECT_FLOAT_EQ(state_.typing.rectangle_width, 4.0f);
    EXPECT_FLOAT_EQ(state_.typing.rectangle_height, 1.5f);
    // The armed size survives a tool switch, and a click places it in one step.
    command(kLine);
    command(kRectangle);
    const std::uint64_t faces = state_.root_mesh->count_alive_faces();
    const auto corner = pixel_of({0, 0, 0});
    press(corner[0], corner[1]);
    release(corner[0], corner[1]);
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces + 1);
    const Extent box = face_extent(*state_.root_mesh);
    // The differences between the bounds are compared, not the bounds themselves, so the check
    // does not depend on which way the rectangle extends from the clicked corner.
    EXPECT_NEAR(box.max.x - box.min.x, 4.0f, 1e-3f);
    EXPECT_NEAR(box.max.y - box.min.y, 1.5f, 1e-3f);
    // Refusals.
    struct Case {
        const char* typed;
        const char* status;
    };
    for (const Case& c : {Case{"3x", "Rect \xe2\x80\x94 type W,H e.g. 3,2 (Esc clear)"},
                          Case{"0x2", "Rect \xe2\x80\x94 invalid size (need W>0 and H>0; Esc clear)"},
                          Case{"0", "Rect \xe2\x80\x94 invalid value (need > 0; Esc clear)"}}) {
        // Esc comes first so that the row types into an empty buffer and not behind the text of
        // the row before.
        key(VK_ESCAPE);
        type(c.typed);
        enter();
        EXPECT_EQ(state_.status_text, c.status) << c.typed;
    }
    // A minus is never typed; one separator only.
    key(VK_ESCAPE);
    // The minus and the second "x" are dropped while the digits around them are kept: "-3xx2"
    // becomes "3x2".
    type("-3xx2");
    EXPECT_EQ(text_of(TypedBuffer::Rectangle), "3x2");
}

TEST_F(MeasurementBox, TheFieldOfViewTakesAnAngleOrAFocalLength) {
    command(1613);
    ASSERT_EQ(state_.nav_mode, NavMode::FieldOfView);
    type("35mm");
    EXPECT_EQ(measurement_box_text().value, "35mm_");
    enter();
    // For 35 mm this is 2 * atan(12 / 35), about 37.85 degrees. The factor 180 / pi converts from
    // radians, as the camera stores its field of view in degrees.
    EXPECT_NEAR(state_.view_camera.fov, 2.0 * std::atan(12.0 / 35.0) * 180.0 / 3.14159265358979323846, 1e-3);
    // 150 is outside the accepted range. The refused text is quoted in the status and then removed
    // from the buffer, so it does not need an Esc.
    type("150");
    enter();
    EXPECT_EQ(state_.status_text.rfind("Field of View: \"150\" is not an angle between 5", 0), 0u) << state_.status_text;
    EXPECT_TRUE(state_.typing.buffers[static_cast<std::size_t>(TypedBuffer::FieldOfView)].empty());
}

TEST_F(MeasurementBox, ATypedPromptShowsItsDefaultTakesANumberAndEscCancelsIt) {
    command(1810);  // the thickening prompt
    ASSERT_EQ(state_.typing.prompt.kind, 1);
    EXPECT_EQ(state_.status_text, "Thicken 0.1 m \xe2\x80\x94 type a value, Enter applies, Esc cancels");
    EXPECT_EQ(measurement_box_text().label, "Thicken");
    // The default is shown without the caret because nothing has been typed. The first character
    // replaces it and is not added to it: "0.25" does not become "0.10.25".
    EXPECT_EQ(measurement_box_text().value, "0.1");
    // The prompt claims the keyboard: a digit does not pick a tool, a letter is not typed.
    type("0.25");
    EXPECT_EQ(state_.typing.prompt.text, "0.25");
    EXPECT_EQ(state_.status_text, "Thicken 0.25_ m \xe2\x80\x94 type a value, Enter applies, Esc cancels");
    send(WM_CHAR, 8, 1);
    EXPECT_EQ(state_.typing.prompt.text, "0.2");
    // One Esc closes the prompt although "0.2" is still in its text. With a tool, the first Esc
    // would only clear the text.
    key(VK_ESCAPE);
    // Kind 0 means that no prompt is open.
    EXPECT_EQ(state_.typing.prompt.kind, 0);
    EXPECT_EQ(state_.status_text, "Cancelled");
    // A deform prompt names its kind and unit from the menu entry's value.
    command(1812);  // Taper
    EXPECT_EQ(state_.status_text, "Taper -0.5 x \xe2\x80\x94 type a value, Enter applies, Esc cancels");
    key(VK_ESCAPE);
    command(1921 + 1);  // the sliding-door track groove
    EXPECT_EQ(measurement_box_text().label, "Groove offset from the near edge (sliding-door-track)");
}

TEST_F(MeasurementBox, ThePushFacePromptReadsMillimetresAndProposesWhatWasTyped) {
    const std::string label = "\xc4\x90\xe1\xbb\x99 d\xc3\xa0y";
    const auto faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // The prompt opens with one face of the box already selected.
    state_.selected_faces = {faces[1]};
    command(3302);
    ASSERT_EQ(state_.typing.prompt.kind, 24);
    EXPECT_EQ(measurement_box_text().label, label);
    EXPECT_EQ(measurement_box_text().value, "17.5 mm");  // the stored thickness, in millimetres
    EXPECT_NE(state_.status_text.find(label + " 17.5 mm \xe2\x80\x94"), std::string::npos)
        << state_.status_text;
    // The thickness is stored in metres but typed and shown in millimetres, so a bare 5 becomes
    // 0.005 and reads back as "5 mm".
    type("5");
    EXPECT_EQ(measurement_box_text().value, "5_");
    EXPECT_TRUE(measurement_box_text().typing);
    // Enter with text stores the thickness (a bare number is millimetres) and keeps the prompt
    // open, now proposing it.
    enter();
    EXPECT_EQ(state_.typing.prompt.kind, 24);
    EXPECT_FLOAT_EQ(state_.typing.prompt.push_face_thickness, 0.005f);
    EXPECT_EQ(measurement_box_text().value, "5 mm");
    EXPECT_FALSE(measurement_box_text().typing);
    EXPECT_NE(state_.status_text.find(label + " 5 mm \xe2\x80\x94"), std::string::npos)
        << state_.status_text;
    // A unit is honoured; a thickness that does not read is refused and the last one stays.
    struct Case {
        const char* typed;
        float thickness;
        const char* box;
    };
    // The order matters. "1.25cm" stores 0.0125 m, which is 12.5 mm, and the four rows after it
    // must leave that value alone: not finite, too large for a number, zero and negative. "0.4" is
    // then accepted as 0.4 mm, or 0.0004 m.
    const Case cases[] = {{"1.25cm", 0.0125f, "12.5 mm"}, {"inf", 0.0125f, "12.5 mm"},
                          {"1e999", 0.0125f, "12.5 mm"},  {"0", 0.0125f, "12.5 mm"},
                          {"-3", 0.0125f, "12.5 mm"},     {"0.4", 0.0004f, "0.4 mm"}};
    for (const Case& c : cases) {
        state_.typing.prompt.text = c.typed;  // letters a user cannot type reach it too
        enter();
        EXPECT_EQ(state_.typing.prompt.kind, 24) << c.typed;
        EXPECT_FLOAT_EQ(state_.typing.prompt.push_face_thickness, c.thickness) << c.typed;
        EXPECT_EQ(measurement_box_text().value, c.box) << c.typed;
    }
    // Enter leaves this prompt open after good and bad values alike, so Esc is what ends it.
    key(VK_ESCAPE);
    EXPECT_EQ(state_.typing.prompt.kind, 0);
}

TEST_F(MeasurementBox, PromptsThatKeepAValueCheckItOnEnter) {
    struct Case {
        CommandId id;
        const char* typed;
        const char* status;
    };
    // The typed number is rounded to a whole count: 0.4 falls below the minimum of 1 and is
    // refused, while 64.4 becomes 64, the largest count allowed.
    const Case cases[] = {
        {1980, "0.4",
         "Fillet arc segments must be 1\xe2\x80\x93" "64. 1 is exactly a chamfer; past 64 a right-angled fillet mints vertices the weld would merge back"},
        {1980, "64.4",
         "Fillet arc segments 64 \xc2\xb7 sticky for this session. At 64 a RIGHT-ANGLED edge is within 7.5e-5 m per metre of radius of true; a sharper edge sweeps further and is coarser than that"},
    };
    for (const Case& c : cases) {
        command(c.id);
        type(c.typed);
        enter();
        EXPECT_EQ(state_.status_text, c.status) << c.typed;
        // The prompt closes after a refusal as well as after an accepted value, so the command has
        // to be given again.
        EXPECT_EQ(state_.typing.prompt.kind, 0) << c.typed;
    }
    EXPECT_EQ(state_.typing.prompt.fillet_segments, 64);
    // Counts far past any whole number a count rounds to are refused, not rounded.
    for (const char* huge : {"1e30", "-3e9", "3e38"}) {
        command(1980);
        state_.typing.prompt.text = huge;  // text a user cannot type reaches it too
        enter();
        EXPECT_EQ(state_.status_text,
                  "Fillet arc segments must be 1\xe2\x80\x93" "64. 1 is exactly a chamfer; past 64 a right-angled fillet mints vertices the weld would merge back")
            << huge;
        // The 64 comes from the "64.4" row above: a refused count must not disturb the one kept.
        EXPECT_EQ(state_.typing.prompt.fillet_segments, 64) << huge;
    }
    // 3D text height: a value is kept and reported; an empty Enter applies the default.
    command(1634);
    type("0.5");
    enter();
    EXPECT_FLOAT_EQ(state_.typing.prompt.text_height, 0.5f);
    EXPECT_EQ(state_.status_text.rfind("3D Text height ", 0), 0u) << state_.status_text;
}

TEST_F(MeasurementBox, TheQuickRotatePromptTakesItsAngleArrowsAndCtrlTap) {
    command(3306);
    ASSERT_EQ(state_.typing.prompt.kind, 25);
    EXPECT_EQ(state_.status_text.rfind("Xoay \xc4\x91\xe1\xbb\x91i t\xc6\xb0\xe1\xbb\xa3ng \xe2\x80\x94 g\xc3\xb3\x63 90\xc2\xb0, tr\xe1\xbb\xa5\x63 Z \xe2\x80\x94 ", 0), 0u)
        << state_.status_text;
    tap(VK_CONTROL);
    EXPECT_TRUE(state_.typing.prompt.copy);
    EXPECT_NE(state_.status_text.find(" \xc2\xb7 COPY (l\xe1\xba\xa7n xoay t\xe1\xbb\x9bi t\xe1\xba\xa1o b\xe1\xba\xa3n sao)"), std::string::npos);
    // An angle of zero would turn nothing, so it is refused.
    type("0");
    enter();
    EXPECT_EQ(state_.status_text, "G\xc3\xb3\x63 xoay ph\xe1\xba\xa3i l\xc3\xa0 m\xe1\xbb\x99t s\xe1\xbb\x91 kh\xc3\xa1\x63 0 \xe2\x80\x94 g\xc3\xb5 l\xe1\xba\xa1i");
    EXPECT_EQ(state_.typing.prompt.kind, 25);  // stays open
    type("45");
    enter();
    // Enter only stores the angle. The turn itself is started by an arrow key further down.
    EXPECT_FLOAT_EQ(state_.typing.prompt.angle, 45.0f);
    // Nothing selected: the arrow asks for a group first and the view is not turned.
    const float yaw = state_.orbit_yaw;
    key(VK_RIGHT);
    EXPECT_EQ(state_.status_text.rfind("Xoay: ch\xe1\xbb\x8dn group/component", 0), 0u) << state_.status_text;
    EXPECT_EQ(state_.typing.prompt.axis, 0);
    EXPECT_EQ(state_.orbit_yaw, yaw);
    // A selected group turns 45 degrees about Z in one step.
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    test::add_box(group->mesh, {0, 0, 0}, {1, 1, 1});
    state_.node_selection = {group};
    const std::uint64_t steps = state_.history.size();
    // With a group selected the arrow does the turn at once, using the stored 45 degrees, and no
    // Enter is needed.
    key(VK_UP);
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_EQ(state_.typing.prompt.axis, 2);
}

TEST_F(MeasurementBox, ArcSegmentCountsFollowEachToolsRule) {
    struct Case {
        CommandId tool;
        const char* typed;
        const char* status;
        std::int32_t remembered;
    };
    const Case cases[] = {
        {1723, "1s", "Arc \xe2\x80\x94 segments must be 2 to 999 (Esc clear)", 12},
        {1723, "2s", "Arc \xe2\x80\x94 2 segments", 2},
        {1102, "40s", "Pie \xe2\x80\x94 40 segments", 40},
    };
    for (const Case& c : cases) {
        // Set again for each row so that the refused "1s" is seen to leave 12, and the 2 accepted
        // in the second row cannot pass for the result of the third.
        state_.arc_segments = 12;
        command(c.tool);
        type(c.typed);
        enter();
        EXPECT_EQ(state_.status_text, c.status) << c.typed;
        EXPECT_EQ(state_.arc_segments, c.remembered) << c.typed;
        EXPECT_TRUE(text_of(TypedBuffer::Arc).empty()) << c.typed;
    }
    // The remembered count and the tool's own count may differ: "2s" is accepted and remembered as
    // 2, while this tool raises its own count to 3.
    command(1723);
    type("2s");
    enter();
    EXPECT_EQ(static_cast<CentreArcBase&>(*state_.active_tool).segment_count, 3);  // the Arc takes at least 3
}

TEST_F(MeasurementBox, AxisLocksTellTheToolOrTheStatus) {
    struct Case {
        CommandId tool;
        std::uint32_t digit;
        const char* status;
    };
    // The same Ctrl+3 is answered according to the active tool: one text for a tool that does not
    // draw a point, another for the Rectangle, which ignores the lock. Ctrl+0 reports that no axis
    // is locked.
    const Case cases[] = {
        {1202, '3', "Axis lock: Z \xe2\x80\x94 waiting for a tool that draws a point"},
        {1103, '3', "Axis lock: Z \xe2\x80\x94 Rectangle draws corner to corner and ignores it"},
        {1202, '0', "Axis lock: None"},
    };
    for (const Case& c : cases) {
        command(c.tool);
        key(VK_CONTROL);
        key(c.digit);
        key(c.digit, false);
        key(VK_CONTROL, false);
        EXPECT_EQ(state_.status_text, c.status);
    }
}

TEST_F(MeasurementBox, ShiftDigitsTypeTheSoftenAngleWhileNoToolTakesValues) {
    command(1201);  // Select
    key(VK_SHIFT);
    // Only key messages are sent, with no WM_CHAR. With Shift held the character would be a symbol
    // on many layouts, so the digit has to come from the key itself.
    key('4');
    key('4', false);
    key('5');
    key('5', false);
    key(VK_SHIFT, false);
    EXPECT_EQ(text_of(TypedBuffer::Soften), "45");
    EXPECT_EQ(state_.status_text.rfind("Soften angle 45_\xc2\xb0. Press Ctrl+Shift+F to soften; Esc clears it", 0), 0u)
        << state_.status_text;
    EXPECT_EQ(measurement_box_text().label, "Soften \xc2\xb0");
    key(VK_ESCAPE);
    EXPECT_TRUE(text_of(TypedBuffer::Soften).empty());
}

TEST_F(MeasurementBox, AWallTakesThicknessAndHeightBeforeItsFirstCorner) {
    command(1110);
    ASSERT_EQ(state_.active_tool_kind, kToolWall);
    struct Case {
        const char* typed;
        float thickness;
        float height;
        bool refused;
    };
    // The rows build on each other. "200mm;3.3" sets both values, the bare 3.3 being metres.
    // ";2.7" leaves the thickness at 0.2 and changes only the height. "0;3" is refused as a whole:
    // its valid height of 3 is not taken and 2.7 stays.
    const Case cases[] = {{"200mm;3.3", 0.2f, 3.3f, false}, {";2.7", 0.2f, 2.7f, false}, {"0;3", 0.2f, 2.7f, true}};
    for (const Case& c : cases) {
        type(c.typed);
        enter();
        auto& wall = static_cast<WallTool&>(*state_.active_tool);
        EXPECT_NEAR(wall.thickness, c.thickness, 1e-5f) << c.typed;
        EXPECT_NEAR(wall.height, c.height, 1e-5f) << c.typed;
        // Accepted text is cleared, while refused text stays in the buffer for correction until
        // the Esc at the end of the row.
        EXPECT_EQ(text_of(TypedBuffer::Wall).empty(), !c.refused) << c.typed;
        if (c.refused) {
            EXPECT_EQ(state_.status_text.rfind("Wall \xe2\x80\x94 type the thickness", 0), 0u) << state_.status_text;
        }
        key(VK_ESCAPE);
    }
}

TEST_F(MeasurementBox, TheScaleToolsCtrlTapFlipsItsAboutCentreSetting) {
    command(1206);
    ASSERT_EQ(state_.active_tool_kind, kToolScale);
    // Holding Ctrl takes effect at once, and releasing it without another key in between makes it
    // a tap, which flips the lasting setting.
    key(VK_CONTROL);
    EXPECT_TRUE(scale_grip_drag().about_centre);  // held: the setting is inverted
    key(VK_CONTROL, false);
    EXPECT_TRUE(state_.typing.scale_sticky_centre);  // tapped: it stays
    // Shift has no lasting form: uniform_toggle follows the key down and up.
    key(VK_SHIFT);
    EXPECT_TRUE(scale_grip_drag().uniform_toggle);
    key(VK_SHIFT, false);
    EXPECT_FALSE(scale_grip_drag().uniform_toggle);
    // A typed factor with nothing to scale is dropped with a hint.
    type("1.5");
    enter();
    EXPECT_EQ(state_.status_text,
              "Scale \xe2\x80\x94 click the entity to scale first, then pick a grip and type the value.");
    EXPECT_TRUE(text_of(TypedBuffer::Scale).empty());
}

TEST_F(MeasurementBox, TheBoxReadsTheSelectionAndTheDrawingToolsWhenNothingIsTyped) {
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    state_.root_mesh->link_shared_edges();
    command(1201);
    EXPECT_EQ(measurement_box_text().label, "");
    // The centre of the side at x = 1. That side spans y from -1 to 1 and z from 0 to 2, which
    // gives the area of 4 expected below.
    const auto face = pixel_of({1.0f, 0.0f, 1.0f});
    press(face[0], face[1]);
    release(face[0], face[1]);
    ASSERT_EQ(state_.selected_faces.size(), 1u);
    MeasurementBoxContent box = measurement_box_text();
    EXPECT_EQ(box.label, "Area");
    EXPECT_EQ(box.value, format_area(4.0, state_.document.length_unit));
    EXPECT_FALSE(box.typing);
    // The Line tool measures from its start to the cursor.
    command(kLine);
    type("[0,0,0]");
    enter();
    const auto p = pixel_of({3, 0, 0});
    move(p[0], p[1]);
    box = measurement_box_text();
    EXPECT_EQ(box.label, "Length");
    EXPECT_FALSE(box.value.empty());
    // A measured length is shown as a reading, not as typed text: the buffer was emptied when the
    // start point was applied.
    EXPECT_FALSE(box.typing);
}

// A selected vertex reads as its three coordinates in the document's unit, one decimal finer
// than lengths, without brackets; a rounded coordinate carries the approximation mark.
TEST_F(MeasurementBox, TheSelectToolReadsASelectedVertexAsAPoint) {
    struct Case {
        LengthUnit unit;
        Vec3 at;
        const char* value;
    };
    // In metres three decimals are shown: 0.125 fits exactly, while 1.23456 is rounded to 1.235
    // and makes the whole text start with "~". In centimetres two decimals are shown, so 0.125 m
    // reads 12.50 cm.
    const Case cases[] = {
        {kUnitMetres, {0.125f, 1.0f, 2.0f}, "0.125 m, 1.000 m, 2.000 m"},
        {kUnitMetres, {1.23456f, 0.0f, -0.5f}, "~ 1.235 m, 0.000 m, -0.500 m"},
        {kUnitCentimetres, {0.125f, 1.0f, 2.0f}, "12.50 cm, 100.00 cm, 200.00 cm"},
    };
    command(1201);
    const std::uint32_t v = state_.root_mesh->add_vertex({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        state_.document.length_unit = c.unit;
        // The same vertex is moved for each row, so its id stays valid and the selection always
        // holds a single vertex.
        state_.root_mesh->vertices().write(v).set_position(c.at);
        state_.selected_vertices = {v};
        const MeasurementBoxContent box = measurement_box_text();
        EXPECT_EQ(box.label, "Vertex");
        EXPECT_EQ(box.value, c.value);
        EXPECT_FALSE(box.typing);
    }
}

TEST_F(MeasurementBox, ALockTakenByHoldingShiftGoesWhenShiftIsReleased) {
    command(kLine);
    // The direction is 2 long on purpose: the lock must hold it normalised, as (0, 1, 0).
    state_.hover_snap.direction = {0, 2, 0};
    key(VK_SHIFT);
    ASSERT_TRUE(state_.inference.locked_dir.has_value());
    EXPECT_LT(length(*state_.inference.locked_dir - Vec3{0, 1, 0}), 1e-6f);
    key(VK_SHIFT, false);
    EXPECT_FALSE(state_.inference.locked_dir.has_value());
    // An arrow-key lock is not Shift's: releasing Shift leaves it.
    tap(VK_RIGHT);
    // The hovered direction is still set, so this tap could take a lock of its own. The X lock,
    // axis 1, must neither be replaced on the press nor dropped on the release.
    tap(VK_SHIFT);
    EXPECT_EQ(state_.inference.locked_axis(), 1);
}

}  // namespace
}  // namespace zelkor
