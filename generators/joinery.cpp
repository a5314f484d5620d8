// Grooves, rabbets and rabbet pairs, tenons and mortises, dowel rows and board emission. Each
// joint checks its record in a fixed order, looks up the faces it replaces, builds its
// rings in board coordinates and hands them to rering_faces; the checks read the mesh only.
#include "generators/joinery.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

constexpr float kJoineryPi = 3.1415927f;

// std::isfinite is false for NaN as well as for both infinities, so one test covers each value
// that would slip through the range comparisons.
bool joinery_finite(float v) {
    return std::isfinite(v);
}

bool joinery_finite(Vec3 v) {
    return joinery_finite(v.x) && joinery_finite(v.y) && joinery_finite(v.z);
}

// Every number of the box: a box with an infinite extent or axis passes the validity test's
// comparisons and would place vertices at infinity.
bool box_finite(const PanelBox& box) {
    return joinery_finite(box.origin) && joinery_finite(box.x_axis) && joinery_finite(box.y_axis) && joinery_finite(box.z_axis) &&
           joinery_finite(box.length) && joinery_finite(box.width) && joinery_finite(box.thickness);
}

bool all_finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return joinery_finite(v); });
}

// The checks every joint opens with, in order: its numbers and the box finite, its sides and
// axes in range, the box a real board.
std::string_view check_board(const PanelBox& box, std::initializer_list<float> values,
                             std::initializer_list<unsigned> sides,
                             std::initializer_list<unsigned> axes) {
    // Finite numbers come first because a NaN makes comparisons such as offset < 0 false and would
    // pass range tests as if it were in bounds.
    if (!all_finite(values) || !box_finite(box)) return kSpecNotFinite;
    // Sides are coded as axis * 2 plus 1 for the max side, so 0 to 5 are the valid codes. Callers
    // divide by two to get an axis and rely on that result being 0 to 2.
    for (unsigned side : sides)
        if (side > 5) return kSideOutOfRange;
    for (unsigned axis : axes)
        if (axis > 2) return kAxisOutOfRange;
    // An empty return means the board passed. Callers go on to derive axes and extents without
    // testing them again, so this must run before any of that arithmetic.
    if (!box.is_valid(1e-4f)) return kInvalidPanelBox;
    return {};
}

// Only the component of the chosen axis is written; the others keep Vec3's default, which has to
// be zero for the result to lie along one axis.
Vec3 axis_vector(PanelAxis axis, float sign) {
    Vec3 v;
    if (axis == kPanelLength) v.x = sign;
    if (axis == kPanelWidth) v.y = sign;
    if (axis == kPanelThickness) v.z = sign;
    return v;
}

// The outward normal of a side: -axis for a min side, +axis for a max side.
Vec3 side_normal(BoardSide side) {
    return axis_vector(static_cast<PanelAxis>(side / 2), side % 2 == 0 ? -1.0f : 1.0f);
}

// The points are taken by value and moved on, so a ring built in the call, as most callers do, is
// handed over without copying its vertices.
JointRing make_ring(std::vector<Vec3> points, Vec3 normal, std::int32_t material) {
    return JointRing{std::move(points), normal, material};
}

// An id past the end of the face list, kNoId included, gives material 0 instead of an
// out-of-bounds read.
std::int32_t material_of(const Mesh& mesh, std::uint32_t face) {
    return face < mesh.faces().size() ? mesh.faces()[face].material : 0;
}

// Validates the rings, then replaces the faces; the first refusal text, or empty.
std::string_view finish_joint(Mesh& mesh, const PanelBox& box,
                              const std::vector<std::uint32_t>& erase,
                              const std::vector<JointRing>& rings, const PanelOptions& options,
                              ReringStats& stats) {
    // Validation needs no mesh, so a bad ring is refused before rering_faces is handed the mesh to
    // change. Callers must read materials and other data of the faces in erase before calling
    // this.
    const std::string_view bad = validate_rings(rings, options.weld_eps);
    if (!bad.empty()) return bad;
    return rering_faces(mesh, box, erase, rings, options, stats);
}

}  // namespace

// ---------------- grooves ----------------

std::string_view panel_hardware_kind_name(PanelHardwareKind kind) {
    // A value outside the enumerators falls to the default and gives "?", so the result can always
    // be printed.
    switch (kind) {
        case kHardwareLedStrip:
            return "led-strip";
        case kHardwareSlidingDoorTrack:
            return "sliding-door-track";
        case kHardwareFlushHandle:
            return "flush-handle";
        default:
            return "?";
    }
}

// Fills a record that cut_groove still has to check against a real board; neither the side nor the
// run is tested here.
GrooveSpec groove_for_hardware(PanelHardwareKind kind, BoardSide side, PanelAxis run,
                               float offset) {
    GrooveSpec spec;
    spec.side = side;
    spec.run = run;
    spec.offset = offset;
    // Zero stops make cut_groove treat both ends as open, so these grooves run from one end of the
    // board to the other unless the caller sets stops afterwards.
    spec.stop_start = 0.0f;
    spec.stop_end = 0.0f;
    // Two kinds are tested by name and the LED strip is the fallback, so a newly added kind
    // silently gets width 0.012 and depth 0.008 until it has its own branch.
    if (kind == kHardwareSlidingDoorTrack) {
        spec.width = 0.006f;
        spec.depth = 0.010f;
    } else if (kind == kHardwareFlushHandle) {
        spec.width = 0.020f;
        spec.depth = 0.012f;
    } else {
        spec.width = 0.012f;
        spec.depth = 0.008f;
    }
    return spec;
}

// Replaces the grooved side, and each end the groove runs out of, with rings that leave the
// channel out, then adds the channel's walls and floor. All refusals up to finish_joint happen
// with the mesh only read.
GrooveResult cut_groove(Mesh& mesh, const PanelBox& box, const GrooveSpec& spec,
                        const PanelOptions& options) {
    GrooveResult result;
    // Every early exit goes through here. ok is set just before the final return, so a refused
    // result carries a message and never a true ok set by this function.
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        return result;
    };
    const float eps = options.weld_eps;
    const std::string_view bad_board = check_board(
        box, {spec.offset, spec.width, spec.depth, spec.stop_start, spec.stop_end, eps},
        {spec.side}, {spec.run});
    if (!bad_board.empty()) return refuse(bad_board);
    // The three axes are a, through the board; r, along the groove; and c, across it. Extents T, R
    // and C follow the same order.
    const auto a = static_cast<PanelAxis>(spec.side / 2);
    const PanelAxis r = spec.run;
    // This has to come before c is derived: with a and r both 2, 3 - a - r would be -1, which is
    // no axis.
    if (r == a) return refuse("groove must run in the plane of the face it is cut into");
    // Axis codes 0, 1 and 2 add up to 3, so subtracting two different ones leaves the third. Side
    // 5 gives a = 2, and with run 0 the cross axis is 3 - 2 - 0 = 1.
    const auto c = static_cast<PanelAxis>(3 - a - r);
    const float T = box.extent(a);
    const float R = box.extent(r);
    const float C = box.extent(c);
    if (!(spec.width > 1e-7f)) return refuse("groove width must be positive");
    if (!(spec.depth > 1e-7f)) return refuse("groove depth must be positive");
    if (spec.depth >= T - 1e-7f) return refuse("groove depth reaches through the panel");
    // Two tests give two messages. With C = 0.6 and width 0.012, offset 0.59 ends at 0.602 and is
    // outside the face, while offset 0 fits but touches the edge and is sent to cut_rabbet by the
    // next test.
    if (spec.offset < -1e-7f || spec.offset + spec.width > C + 1e-7f)
        return refuse("groove falls outside the face");
    if (spec.offset <= eps || spec.offset + spec.width >= C - eps)
        return refuse("groove flush with an edge is a rabbet -- use cut_rabbet");
    if (spec.stop_start < -1e-7f || spec.stop_end < -1e-7f)
        return refuse("groove stop must not be negative");
    // The two stops together must leave more than eps of run, otherwise the end walls would meet
    // or cross.
    if (spec.stop_start + spec.stop_end >= R - eps)
        return refuse("groove stops leave no length to cut");
    // A stop no longer than eps counts as open and is snapped to exactly 0 or R, so the groove
    // ends on the board's end plane. With eps 0.0001, a stop of 0.00005 gives s0 = 0 instead of a
    // sliver of wood.
    const bool start_open = spec.stop_start <= eps;
    const bool end_open = spec.stop_end <= eps;
    const float s0 = start_open ? 0.0f : spec.stop_start;
    const float s1 = end_open ? R : R - spec.stop_end;
    const std::uint32_t side_face = find_side_face(mesh, box, spec.side, eps);
    if (side_face == kNoId) return refuse("grooved side is not a plain rectangle of this panel");
    // The opposite side is not replaced, but it still has to be there for the cut to go ahead.
    if (!far_side_present(mesh, box, spec.side, eps)) return refuse(kFarSideMissing);
    std::uint32_t start_face = kNoId;
    std::uint32_t end_face = kNoId;
    // End faces are looked up only where the groove runs out, since a stopped end leaves its end
    // face whole. A board whose end was already notched can therefore still take a groove that
    // stops short of that end.
    if (start_open) start_face = find_side_face(mesh, box, static_cast<BoardSide>(r * 2), eps);
    if (end_open) end_face = find_side_face(mesh, box, static_cast<BoardSide>(r * 2 + 1), eps);
    if ((start_open && start_face == kNoId) || (end_open && end_face == kNoId))
        return refuse("panel end the groove runs out of is not a plain rectangle");

    // Depth is measured inward from the chosen side. With T = 0.018 and depth 0.008, a max side
    // has its plane at 0.018 and its floor at 0.010; a min side has them at 0 and 0.008. low and
    // high put the pair in ascending order for the walls.
    const bool max_side = spec.side % 2 == 1;
    const float side_plane = max_side ? T : 0.0f;
    const float floor_plane = max_side ? T - spec.depth : spec.depth;
    const float low = std::min(side_plane, floor_plane);
    const float high = std::max(side_plane, floor_plane);
    const Vec3 n = side_normal(spec.side);
    // New surfaces get the cut material, while remnants of the side keep its own. Both are read
    // now because finish_joint replaces side_face.
    const std::int32_t m_cut = cut_material_for(mesh, side_face, options);
    const std::int32_t m_side = material_of(mesh, side_face);
    const float near = spec.offset;
    const float far = spec.offset + spec.width;

    std::vector<JointRing> rings;
    // Both rectangles hold the run range first and the cross range second, matching the r, c order
    // in which on_side lifts them.
    const PanelRect whole{0.0f, R, 0.0f, C};
    const PanelRect mouth{s0, s1, near, far};
    const auto on_side = [&](const std::vector<Vec2>& ring) {
        rings.push_back(make_ring(lift_ring(ring, a, side_plane, r, c), n, m_side));
    };
    // What is left of the side depends on the open ends: two separate strips when the groove runs
    // through, a frame of quads around the mouth when both ends are stopped, or one notched ring
    // when a single end is open.
    if (start_open && end_open) {
        on_side(rect_ring({0.0f, R, 0.0f, near}));
        on_side(rect_ring({0.0f, R, far, C}));
    } else if (!start_open && !end_open) {
        for (const auto& quad : frame_quads(whole, mouth)) on_side(quad);
    } else {
        // The last argument names the edge the notch opens through, counted from the low-v edge as
        // 0, then high u, high v and low u. An open start lies at u = 0, which is edge 3; an open
        // end lies at u = R, edge 1.
        on_side(notched_rect_ring(whole, mouth, start_open ? 3 : 1));
    }
    // Groove walls face into the channel, away from the wood: the wall at near looks toward +c and
    // the one at far toward -c.
    rings.push_back(make_ring(side_rectangle(c, near, r, s0, s1, a, low, high),
                              axis_vector(c, 1.0f), m_cut));
    rings.push_back(make_ring(side_rectangle(c, far, r, s0, s1, a, low, high),
                              axis_vector(c, -1.0f), m_cut));
    // The floor faces the same way as the side it was sunk from, so it takes n unchanged.
    rings.push_back(make_ring(side_rectangle(a, floor_plane, r, s0, s1, c, near, far), n, m_cut));
    if (!start_open)
        rings.push_back(make_ring(side_rectangle(r, s0, c, near, far, a, low, high),
                                  axis_vector(r, 1.0f), m_cut));
    if (!end_open)
        rings.push_back(make_ring(side_rectangle(r, s1, c, near, far, a, low, high),
                                  axis_vector(r, -1.0f), m_cut));
    // An end the groove runs out of keeps its material and loses the groove's section.
    const PanelRect end_rect{0.0f, C, 0.0f, T};
    // In the end rectangle u runs across the groove and v through the board. The notch reaches
    // from the floor to the grooved side, which is the top edge (2) for a max side and the bottom
    // edge (0) for a min side.
    const PanelRect end_notch = max_side ? PanelRect{near, far, floor_plane, T}
                                         : PanelRect{near, far, 0.0f, floor_plane};
    const std::vector<Vec2> end_ring = notched_rect_ring(end_rect, end_notch, max_side ? 2 : 0);
    // Both ends share one outline; they differ in the plane they are lifted to, the normal and the
    // material, which comes from the face being replaced.
    if (start_open)
        rings.push_back(make_ring(lift_ring(end_ring, r, 0.0f, c, a), axis_vector(r, -1.0f),
                                  material_of(mesh, start_face)));
    if (end_open)
        rings.push_back(make_ring(lift_ring(end_ring, r, R, c, a), axis_vector(r, 1.0f),
                                  material_of(mesh, end_face)));

    // The erase list has to match the rings: a face goes in exactly when a replacement for it was
    // built above. An extra id would leave a hole, and a missing one would leave the old face
    // lying over the new.
    std::vector<std::uint32_t> erase{side_face};
    if (start_open) erase.push_back(start_face);
    if (end_open) erase.push_back(end_face);
    const std::string_view bad = finish_joint(mesh, box, erase, rings, options, result.stats);
    if (!bad.empty()) return refuse(bad);
    // With R = 2, stop_start 0.1, an open end, width 0.012 and depth 0.008, open_ends is 1, the
    // cut length 1.9, the floor area 0.0228 and the removed volume 0.0001824.
    result.open_ends = (start_open ? 1 : 0) + (end_open ? 1 : 0);
    result.through = result.open_ends == 2;
    result.cut_length = s1 - s0;
    result.floor_area = result.cut_length * spec.width;
    result.removed_volume = result.floor_area * spec.depth;
    result.remaining_thickness = T - spec.depth;
    result.ok = true;
    return result;
}

// ---------------- rabbets ----------------

bool points_within(Vec3 a, Vec3 b, float tolerance) { return distance(a, b) <= tolerance; }

// Takes a corner strip off the full length of the board. Four faces are replaced by six rings: the
// narrowed side and edge, the two new inner faces, and both ends with a corner missing.
RabbetResult cut_rabbet(Mesh& mesh, const PanelBox& box, const RabbetSpec& spec,
                        const PanelOptions& options) {
    RabbetResult result;
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        return result;
    };
    const float eps = options.weld_eps;
    const std::string_view bad_board =
        check_board(box, {spec.width, spec.depth, eps}, {spec.side, spec.edge}, {});
    if (!bad_board.empty()) return refuse(bad_board);
    const auto a = static_cast<PanelAxis>(spec.side / 2);
    const auto e = static_cast<PanelAxis>(spec.edge / 2);
    // Side and edge on different axes is what makes 3 - a - e the remaining run axis, so this test
    // must stay ahead of it.
    if (a == e) return refuse("rabbet edge must be perpendicular to the face it is sunk from");
    const auto r = static_cast<PanelAxis>(3 - a - e);
    const float T = box.extent(a);
    const float W = box.extent(e);
    const float L = box.extent(r);
    if (!(spec.width > 1e-7f)) return refuse("rabbet width must be positive");
    if (!(spec.depth > 1e-7f)) return refuse("rabbet depth must be positive");
    if (spec.depth >= T - 1e-7f) return refuse("rabbet depth reaches through the panel");
    if (spec.width >= W - 1e-7f) return refuse("rabbet width reaches across the panel");
    // There are no stops here, so the cut always reaches both ends and all four touched faces must
    // be plain rectangles. A second rabbet meeting an end this one has notched is refused for that
    // reason.
    const std::uint32_t side_face = find_side_face(mesh, box, spec.side, eps);
    const std::uint32_t edge_face = find_side_face(mesh, box, spec.edge, eps);
    const std::uint32_t start_face = find_side_face(mesh, box, static_cast<BoardSide>(r * 2), eps);
    const std::uint32_t end_face = find_side_face(mesh, box, static_cast<BoardSide>(r * 2 + 1), eps);
    if (side_face == kNoId || edge_face == kNoId || start_face == kNoId || end_face == kNoId)
        return refuse("a side the rabbet touches is not a plain rectangle of this panel");

    // Example with a max side and a min edge, T = 0.018, depth 0.008, W = 0.6, width 0.010: the
    // floor is at 0.010, the shoulder at 0.010 from the edge, the side keeps 0.010 to 0.6 across,
    // and the edge keeps 0 to 0.010 in thickness.
    const bool max_side = spec.side % 2 == 1;
    const bool max_edge = spec.edge % 2 == 1;
    const float side_plane = max_side ? T : 0.0f;
    const float floor_plane = max_side ? T - spec.depth : spec.depth;
    const float edge_plane = max_edge ? W : 0.0f;
    const float shoulder_plane = max_edge ? W - spec.width : spec.width;
    const float side_e_lo = max_edge ? 0.0f : spec.width;
    const float side_e_hi = max_edge ? W - spec.width : W;
    const float edge_a_lo = max_side ? 0.0f : spec.depth;
    const float edge_a_hi = max_side ? T - spec.depth : T;
    const Vec3 n_a = side_normal(spec.side);
    const Vec3 n_e = side_normal(spec.edge);
    const std::int32_t m_cut = cut_material_for(mesh, side_face, options);

    std::vector<JointRing> rings;
    rings.push_back(make_ring(side_rectangle(a, side_plane, r, 0.0f, L, e, side_e_lo, side_e_hi),
                              n_a, material_of(mesh, side_face)));
    rings.push_back(make_ring(side_rectangle(e, edge_plane, r, 0.0f, L, a, edge_a_lo, edge_a_hi),
                              n_e, material_of(mesh, edge_face)));
    // The shoulder is parallel to the original edge but set back by the width, so it faces the
    // same way as that edge. min and max are needed because the floor lies below a max side and
    // above a min side.
    rings.push_back(make_ring(side_rectangle(e, shoulder_plane, r, 0.0f, L, a,
                                             std::min(floor_plane, side_plane),
                                             std::max(floor_plane, side_plane)),
                              n_e, m_cut));
    rings.push_back(make_ring(side_rectangle(a, floor_plane, r, 0.0f, L, e,
                                             std::min(shoulder_plane, edge_plane),
                                             std::max(shoulder_plane, edge_plane)),
                              n_a, m_cut));
    // The corner of the end rectangle (u = e, v = a) where the side and the edge meet.
    const int corner = max_edge ? (max_side ? 2 : 1) : (max_side ? 3 : 0);
    // Corners count round from (0, 0) as 0, then (W, 0), (W, T) and (0, T). A max side with a min
    // edge meets at (0, T), corner 3. Width is taken along u and depth along v, which fits the e,
    // a order used to lift the ring.
    const std::vector<Vec2> end_ring =
        corner_notched_ring({0.0f, W, 0.0f, T}, corner, spec.width, spec.depth);
    rings.push_back(make_ring(lift_ring(end_ring, r, 0.0f, e, a), axis_vector(r, -1.0f),
                              material_of(mesh, start_face)));
    rings.push_back(make_ring(lift_ring(end_ring, r, L, e, a), axis_vector(r, 1.0f),
                              material_of(mesh, end_face)));

    const std::string_view bad = finish_joint(
        mesh, box, {side_face, edge_face, start_face, end_face}, rings, options, result.stats);
    if (!bad.empty()) return refuse(bad);
    result.cut_length = L;
    result.remaining_thickness = T - spec.depth;
    result.remaining_width = W - spec.width;
    // For L = 2, width 0.010 and depth 0.008 the removed volume is 0.00016. The shoulder area
    // counts both new inner faces: (0.010 + 0.008) * 2 = 0.036.
    result.removed_volume = L * spec.width * spec.depth;
    result.shoulder_area = (spec.width + spec.depth) * L;
    result.ok = true;
    return result;
}

// Turns the pair record into two cut_rabbet calls. It repeats that function's size tests for both
// boards up front, with the same 1e-7 margins, so a lap that does not fit the second board is
// refused while the first is still whole.
RabbetPairResult cut_rabbet_pair(Mesh& mesh, const PanelBox& box_a, const PanelBox& box_b,
                                 const RabbetPairSpec& spec, const PanelOptions& options) {
    RabbetPairResult result;
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        return result;
    };
    // Both halves are checked before either board is touched, the numbers first: a value
    // that is not finite would otherwise pass the comparisons below and surface only when
    // the second half is cut, after the first.
    if (!all_finite({spec.lap, spec.a_depth, spec.b_depth, spec.clearance, options.weld_eps}) ||
        !box_finite(box_a) || !box_finite(box_b))
        return refuse(kSpecNotFinite);
    if (spec.a_side > 5 || spec.a_edge > 5 || spec.b_side > 5 || spec.b_edge > 5)
        return refuse(kSideOutOfRange);
    if (!box_a.is_valid(1e-4f) || !box_b.is_valid(1e-4f)) return refuse(kInvalidPanelBox);
    if (!(spec.lap > 1e-7f)) return refuse("lap must be positive");
    if (spec.clearance < -1e-7f) return refuse("clearance must not be negative");
    if (!(spec.a_depth > 1e-7f) || !(spec.b_depth > 1e-7f)) return refuse("lap depth must be positive");
    if (spec.a_side / 2 == spec.a_edge / 2 || spec.b_side / 2 == spec.b_edge / 2)
        return refuse("rabbet edge must be perpendicular to the face it is sunk from");
    // Clearance widens one half only, the one b_female selects. With lap 0.010, clearance 0.0005
    // and b_female set, board A is cut 0.010 wide and board B 0.0105.
    const float female = spec.lap + spec.clearance;
    const float a_width = spec.b_female ? spec.lap : female;
    const float b_width = spec.b_female ? female : spec.lap;
    const float a_through = box_a.extent(spec.a_side / 2);
    const float b_through = box_b.extent(spec.b_side / 2);
    if (spec.a_depth >= a_through - 1e-7f || spec.b_depth >= b_through - 1e-7f)
        return refuse("rabbet depth reaches through the panel");
    if (a_width >= box_a.extent(spec.a_edge / 2) - 1e-7f ||
        b_width >= box_b.extent(spec.b_edge / 2) - 1e-7f)
        return refuse("rabbet width reaches across the panel");
    const float eps = options.weld_eps;
    const auto near_value = [&](float p, float q) { return std::fabs(p - q) <= eps; };
    // Compares the two box records, not the mesh. Cutting one board twice would fail at the second
    // cut, because the first leaves both end faces notched and no longer plain rectangles.
    if (points_within(box_a.origin, box_b.origin, eps) &&
        points_within(box_a.x_axis, box_b.x_axis, eps) &&
        points_within(box_a.y_axis, box_b.y_axis, eps) &&
        points_within(box_a.z_axis, box_b.z_axis, eps) &&
        near_value(box_a.length, box_b.length) && near_value(box_a.width, box_b.width) &&
        near_value(box_a.thickness, box_b.thickness))
        return refuse("both halves of the pair name one board -- cut_rabbet re-rings both end faces");

    result.a = cut_rabbet(mesh, box_a, {spec.a_side, spec.a_edge, a_width, spec.a_depth}, options);
    if (!result.a.ok) return refuse(result.a.message);
    // Board A has been cut by now. If this half is refused, for example because a touched side of
    // B is not a plain rectangle, the pair is refused while result.a still reports its finished
    // cut.
    result.b = cut_rabbet(mesh, box_b, {spec.b_side, spec.b_edge, b_width, spec.b_depth}, options);
    if (!result.b.ok) return refuse(result.b.message);
    result.tongue_a = result.a.remaining_thickness;
    result.tongue_b = result.b.remaining_thickness;
    result.assembled_thickness = result.tongue_a + result.tongue_b;
    // Compares the closed lap with the thicker board. Two 0.018 boards each cut 0.008 deep leave
    // tongues of 0.010, together 0.020, so proud is 0.002; depths of 0.010 give 0.016 and a proud
    // of -0.002.
    result.proud = result.assembled_thickness - std::max(a_through, b_through);
    result.end_slack = spec.clearance;
    result.ok = true;
    return result;
}

// ---------------- tenons and mortises ----------------

TenonSpec centered_tenon(const PanelBox& box, PanelAxis axis, bool at_max, float u_size,
                         float v_size, float length) {
    // The u and v axes must be chosen by the same cyclic rule as in cut_tenon, or the offsets
    // would centre the footprint on the wrong extents. A negative length passes through and asks
    // for a mortise.
    TenonSpec spec;
    spec.axis = axis;
    spec.at_max = at_max;
    spec.u_size = u_size;
    spec.v_size = v_size;
    spec.length = length;
    // Half of what the footprint leaves over goes before it: an extent of 0.6 and a size of 0.2
    // give an offset of 0.2. A footprint larger than the face gives a negative offset, which
    // cut_tenon refuses.
    spec.u_offset = (box.extent((axis + 1) % 3) - u_size) / 2.0f;
    spec.v_offset = (box.extent((axis + 2) % 3) - v_size) / 2.0f;
    return spec;
}

// One routine makes both shapes. A positive length raises a block from the side and a negative one
// sinks a pocket; the rings are the same and only the end plane and the wall normals change.
TenonResult cut_tenon(Mesh& mesh, const PanelBox& box, const TenonSpec& spec,
                      const PanelOptions& options) {
    TenonResult result;
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        return result;
    };
    const float eps = options.weld_eps;
    const std::string_view bad_board = check_board(
        box, {spec.u_offset, spec.u_size, spec.v_offset, spec.v_size, spec.length, eps}, {},
        {spec.axis});
    if (!bad_board.empty()) return refuse(bad_board);
    const PanelAxis a = spec.axis;
    // The in-plane axes follow the joint axis in a cycle: axis 0 gives u = 1 and v = 2, axis 2
    // gives u = 0 and v = 1. Offsets and sizes in the record are read in that order.
    const auto u = static_cast<PanelAxis>((a + 1) % 3);
    const auto v = static_cast<PanelAxis>((a + 2) % 3);
    const float J = box.extent(a);
    const float U = box.extent(u);
    const float V = box.extent(v);
    const float P = std::fabs(spec.length);
    if (!(P > eps)) return refuse("tenon length must not be zero");
    if (!(spec.u_size > 1e-7f) || !(spec.v_size > 1e-7f))
        return refuse("tenon footprint must have positive sides");
    // The footprint needs more than eps of face on all four sides, because the side is rebuilt as
    // a frame around it and a zero-width strip would be a degenerate quad.
    if (spec.u_offset <= eps || spec.u_offset + spec.u_size >= U - eps || spec.v_offset <= eps ||
        spec.v_offset + spec.v_size >= V - eps)
        return refuse("tenon footprint must be an island -- it touches or crosses the face edge");
    const bool tenon = spec.length > 0.0f;
    // Only a mortise is limited by the board's extent; a tenon grows outward and can have any
    // length.
    if (!tenon && P >= J - 1e-7f) return refuse("mortise reaches through the panel");
    const auto side = static_cast<BoardSide>(a * 2 + (spec.at_max ? 1 : 0));
    const std::uint32_t side_face = find_side_face(mesh, box, side, eps);
    if (side_face == kNoId) return refuse("the side is not a plain rectangle of this panel");
    if (!far_side_present(mesh, box, side, eps)) return refuse(kFarSideMissing);

    // B is the plane of the side and S the plane of the tip or pocket bottom. With J = 1 at the
    // max side, length 0.03 gives S = 1.03 and -0.03 gives 0.97; at the min side the same lengths
    // give S = -0.03 and 0.03.
    const float B = spec.at_max ? J : 0.0f;
    const float S = spec.at_max ? J + spec.length : -spec.length;
    const float lo = std::min(B, S);
    const float hi = std::max(B, S);
    const Vec3 n = side_normal(side);
    // Flips the four walls: a tenon's cheeks face away from the footprint, a mortise's walls face
    // into the pocket.
    const float s = tenon ? 1.0f : -1.0f;
    const float p_lo = spec.u_offset;
    const float p_hi = spec.u_offset + spec.u_size;
    const float q_lo = spec.v_offset;
    const float q_hi = spec.v_offset + spec.v_size;
    const std::int32_t m_cut = cut_material_for(mesh, side_face, options);
    const std::int32_t m_side = material_of(mesh, side_face);

    std::vector<JointRing> rings;
    for (const auto& quad : frame_quads({0.0f, U, 0.0f, V}, {p_lo, p_hi, q_lo, q_hi}))
        rings.push_back(make_ring(lift_ring(quad, a, B, u, v), n, m_side));
    rings.push_back(make_ring(side_rectangle(u, p_lo, v, q_lo, q_hi, a, lo, hi),
                              axis_vector(u, -s), m_cut));
    rings.push_back(make_ring(side_rectangle(u, p_hi, v, q_lo, q_hi, a, lo, hi),
                              axis_vector(u, s), m_cut));
    rings.push_back(make_ring(side_rectangle(v, q_lo, u, p_lo, p_hi, a, lo, hi),
                              axis_vector(v, -s), m_cut));
    rings.push_back(make_ring(side_rectangle(v, q_hi, u, p_lo, p_hi, a, lo, hi),
                              axis_vector(v, s), m_cut));
    // The tip of a tenon and the bottom of a mortise both look the way the side does, so this
    // normal does not depend on s.
    rings.push_back(make_ring(side_rectangle(a, S, u, p_lo, p_hi, v, q_lo, q_hi), n, m_cut));

    const std::string_view bad = finish_joint(mesh, box, {side_face}, rings, options, result.stats);
    if (!bad.empty()) return refuse(bad);
    result.is_tenon = tenon;
    result.projection = P;
    // For a 0.2 by 0.006 footprint and length 0.03 the footprint area is 0.0012, the four cheeks
    // together 0.01236, and the volume changes by 0.000036, added for a tenon and taken away for a
    // mortise.
    result.footprint_area = spec.u_size * spec.v_size;
    result.cheek_area = 2.0f * (spec.u_size + spec.v_size) * P;
    // Signed, as the solid's volume changes: a mortise takes its pocket away.
    result.volume_change = (tenon ? 1.0f : -1.0f) * result.footprint_area * P;
    result.remaining_thickness = tenon ? J : J - P;
    result.ok = true;
    return result;
}

// ---------------- dowel rows ----------------

DowelResult drill_dowels(Mesh& mesh, const PanelBox& box, const DowelSpec& spec,
                         const PanelOptions& options) {
    // Replaces the drilled side with triangles that leave the hole outlines open, then closes each
    // outline with a ring of wall quads and a bottom polygon.
    DowelResult result;
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        return result;
    };
    const float eps = options.weld_eps;
    const std::string_view bad_board = check_board(
        box, {spec.row_offset, spec.first, spec.pitch, spec.diameter, spec.depth, eps},
        {spec.side}, {spec.row});
    if (!bad_board.empty()) return refuse(bad_board);
    const auto a = static_cast<PanelAxis>(spec.side / 2);
    const PanelAxis h = spec.row;
    if (h == a) return refuse("the row must run in the plane of the face it is drilled into");
    const auto w = static_cast<PanelAxis>(3 - a - h);
    const float T = box.extent(a);
    const float X = box.extent(h);
    const float Y = box.extent(w);
    const float radius = spec.diameter / 2.0f;
    if (spec.count < 1) return refuse("a row needs at least one hole");
    if (!(spec.diameter > 1e-7f)) return refuse("hole diameter must be positive");
    if (!(spec.depth > 1e-7f)) return refuse("hole depth must be positive");
    if (spec.segments < 3) return refuse("a bore needs at least three segments");
    // The cap also bounds the vertices of the single polygon that closes each bore.
    if (spec.segments > 256) return refuse("bore segment count is capped at 256");
    if (spec.depth >= T - 1e-7f)
        return refuse("hole depth reaches through the panel -- a through hole is a torus, not this");
    // Pitch matters only between holes, so a row of one ignores it. The test also refuses zero and
    // negative pitch, which lets the bounds check below assume that the row advances.
    if (spec.count > 1 && spec.pitch <= spec.diameter + eps)
        return refuse("pitch is not larger than the diameter -- the holes would intersect");
    const float count_f = static_cast<float>(spec.count);
    // Testing the low rim of the first hole and the high rim of the last covers those between.
    // With first 0.05, pitch 0.032, ten holes and radius 0.0025, the last centre is at 0.338 and
    // its rim at 0.3405, which must stay short of X.
    if (spec.first - radius <= eps ||
        (count_f - 1.0f) * spec.pitch + spec.first + radius >= X - eps ||
        spec.row_offset - radius <= eps || spec.row_offset + radius >= Y - eps)
        return refuse("a hole falls outside the face or touches its edge");
    // A long board at a fine pitch can ask for millions of holes; bound the faces first.
    if (static_cast<double>(spec.count) * (static_cast<double>(spec.segments) + 2.0) >
        kMaxDowelMouthFaces)
        return refuse("the row would need more than 100000 mouth faces");
    const std::uint32_t side_face = find_side_face(mesh, box, spec.side, eps);
    if (side_face == kNoId) return refuse("the drilled side is not a plain rectangle of this panel");
    if (!far_side_present(mesh, box, spec.side, eps)) return refuse(kFarSideMissing);

    const bool max_side = spec.side % 2 == 1;
    const float side_plane = max_side ? T : 0.0f;
    const float bottom_plane = max_side ? T - spec.depth : spec.depth;
    const Vec3 n = side_normal(spec.side);
    const std::int32_t m_side = material_of(mesh, side_face);
    const std::int32_t m_cut = cut_material_for(mesh, side_face, options);
    const auto segments = static_cast<std::size_t>(spec.segments);

    std::vector<Vec2> centres;
    std::vector<std::vector<Vec2>> holes;
    // Vertices lie on the circle itself, so the flat walls cut inside it and the bore is slightly
    // smaller than the nominal diameter.
    const float step = 2.0f * kJoineryPi / static_cast<float>(spec.segments);
    for (std::int32_t j = 0; j < spec.count; ++j) {
        const Vec2 centre{spec.first + static_cast<float>(j) * spec.pitch, spec.row_offset};
        std::vector<Vec2> polygon;
        polygon.reserve(segments);
        for (std::size_t k = 0; k < segments; ++k) {
            // Each angle is computed from k instead of being added up, so rounding error does not
            // build up round the hole.
            const float theta = static_cast<float>(k) * step;
            polygon.push_back(
                {centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta)});
        }
        centres.push_back(centre);
        holes.push_back(std::move(polygon));
    }
    const std::vector<Vec2> outer = rect_ring({0.0f, X, 0.0f, Y});
    // Four outer corners and H holes of S points tile into H * (S + 2) + 2 triangles, which is why
    // the bound above uses segments plus 2: ten holes of 16 segments need 182.
    const std::vector<TriangleIndices> triangles = triangulate_with_holes(outer, holes);
    if (triangles.empty()) return refuse("the triangulator could not tile the drilled face");
    // Triangle indices count the outer corners first, then the holes in order, so this list must
    // be joined the same way. With 16 segments, vertex 2 of hole 1 is 4 + 16 + 2 = 22.
    std::vector<Vec2> numbered = outer;
    for (const auto& hole : holes) numbered.insert(numbered.end(), hole.begin(), hole.end());

    std::vector<JointRing> rings;
    // Room for the mouth triangles plus, per hole, one wall per segment and one bottom.
    rings.reserve(triangles.size() + holes.size() * (segments + 1));
    for (const TriangleIndices& t : triangles) {
        if (t.a >= numbered.size() || t.b >= numbered.size() || t.c >= numbered.size())
            return refuse("internal: triangulator returned an out-of-range index");
        rings.push_back(make_ring(
            lift_ring({numbered[t.a], numbered[t.b], numbered[t.c]}, a, side_plane, h, w), n,
            m_side));
    }
    for (std::size_t j = 0; j < holes.size(); ++j) {
        const std::vector<Vec2>& polygon = holes[j];
        for (std::size_t k = 0; k < segments; ++k) {
            const Vec2 p = polygon[k];
            // The modulo joins the last vertex back to the first, so the wall closes.
            const Vec2 q = polygon[(k + 1) % segments];
            std::vector<Vec3> quad = lift_ring({p, q}, a, side_plane, h, w);
            // The lower pair is taken in reverse, q then p, so the four corners run round the
            // quad; p then q would make it cross itself.
            const std::vector<Vec3> low = lift_ring({q, p}, a, bottom_plane, h, w);
            quad.insert(quad.end(), low.begin(), low.end());
            // Walls face the hole's axis: from the side's midpoint toward the centre.
            const Vec2 to_centre{centres[j].x - (p.x + q.x) * 0.5f,
                                 centres[j].y - (p.y + q.y) * 0.5f};
            // The midpoint of a chord is never the centre here: even with three segments it lies
            // half a radius away, so there is a direction to normalise.
            const Vec3 in_plane = normalize(Vec3{to_centre.x, to_centre.y, 0.0f});
            Vec3 normal;
            // The direction was worked out in row coordinates, so its x goes to axis h and its y
            // to axis w, whichever board axes those are. The sum starts from Vec3's default, which
            // must be zero.
            normal = normal + axis_vector(h, in_plane.x) + axis_vector(w, in_plane.y);
            rings.push_back(make_ring(std::move(quad), normal, m_cut));
        }
        rings.push_back(make_ring(lift_ring(polygon, a, bottom_plane, h, w), n, m_cut));
    }

    const std::string_view bad = finish_joint(mesh, box, {side_face}, rings, options, result.stats);
    if (!bad.empty()) return refuse(bad);
    const float seg = static_cast<float>(spec.segments);
    result.holes = spec.count;
    result.row_length = (count_f - 1.0f) * spec.pitch;
    // The figures describe the polygon, not the ideal circle. With radius 0.004 and 16 segments
    // the walls lie up to about 0.000077 inside the circle and the bore has about 0.9745 of its
    // area; the removed volume uses the polygon's area too.
    result.chord_sagitta = (1.0f - std::cos(kJoineryPi / seg)) * radius;
    result.bore_area_ratio = seg / (2.0f * kJoineryPi) * std::sin(2.0f * kJoineryPi / seg);
    result.removed_volume =
        seg * 0.5f * radius * radius * std::sin(2.0f * kJoineryPi / seg) * spec.depth * count_f;
    result.remaining_thickness = T - spec.depth;
    // Counts the triangles of the drilled side only, not the walls or bottoms.
    result.mouth_faces = triangles.size();
    result.ok = true;
    return result;
}

// ---------------- board emission ----------------

PanelResult emit_panel(Mesh& mesh, const PanelBox& box, const PanelOptions& options) {
    PanelResult result;
    // The box is the only input checked before the rings are built; finiteness comes first because
    // is_valid lets some infinite values through.
    if (!box_finite(box) || !box.is_valid(1e-4f)) {
        result.message = kInvalidPanelBox;
        return result;
    }
    // There is no existing face to take a material from, so -1 is turned into material 0 here.
    const std::int32_t material = options.cut_material == -1 ? 0 : options.cut_material;
    std::vector<JointRing> rings;
    for (BoardSide side = 0; side < 6; ++side) {
        const auto axis = static_cast<PanelAxis>(side / 2);
        // u and v are the two remaining axes in ascending order: axis 0 gives 1 and 2, axis 1
        // gives 0 and 2, axis 2 gives 0 and 1.
        const auto u = static_cast<PanelAxis>(axis == 0 ? 1 : 0);
        const auto v = static_cast<PanelAxis>(axis == 2 ? 1 : 2);
        const float at = side % 2 == 0 ? 0.0f : box.extent(axis);
        rings.push_back(make_ring(
            side_rectangle(axis, at, u, 0.0f, box.extent(u), v, 0.0f, box.extent(v)),
            side_normal(side), material));
    }
    ReringStats stats;
    // The erase list is empty because a new board replaces nothing.
    const std::string_view bad = finish_joint(mesh, box, {}, rings, options, stats);
    if (!bad.empty()) {
        result.message = bad;
        return result;
    }
    // Ids are copied in the order of new_faces, and the loop stops at the shorter of that list and
    // six, so any entry not reached keeps its default.
    for (std::size_t k = 0; k < 6 && k < stats.new_faces.size(); ++k)
        result.face_ids[k] = static_cast<std::int32_t>(stats.new_faces[k]);
    result.linked_pairs = stats.linked_pairs;
    // Reported, not enforced: ok becomes true whatever solid says, so a caller that needs a closed
    // board has to test solid as well.
    result.solid = stats.solid;
    result.ok = true;
    return result;
}

}  // namespace zelkor
