// Shape and loop commands.
#include "core/commands/shape_commands.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

// Radii must be strictly above this. The tests are written as !(radius > kMinSize), so a NaN
// radius is refused along with small, zero and negative ones.
constexpr float kMinSize = 1e-4f;
constexpr float kFullTurn = 6.2831855f;

std::int32_t face_id(std::uint32_t f) { return f == kNoId ? -1 : static_cast<std::int32_t>(f); }

// Points start at angle 0 and the first is not repeated at the end: a count of 4 gives turn
// fractions 0, 0.25, 0.5 and 0.75. Counts below 3, zero and negative included, become 3, so the
// division by n is always valid.
std::vector<Vec3> rim(const ArcFrame& frame, std::int32_t count) {
    const std::int32_t n = std::max(count, 3);
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        points.push_back(frame.point_at((static_cast<float>(i) / static_cast<float>(n)) * kFullTurn));
    }
    return points;
}

// The face made, or -1 after killing what the still open marks hold.
std::int32_t made_or_killed(Mesh& mesh, const AppendedRanges& ranges,
                            std::optional<std::uint32_t> made) {
    if (made) return static_cast<std::int32_t>(*made);
    // Works on a copy because DrawnFaceCommand::redo still has to close the command's own marks
    // after make_face returns.
    AppendedRanges closed = ranges;
    mesh.close_marks(closed);
    mesh.set_alive_since_marks(closed, false);
    return -1;
}

// Fresh corners and one face through them; on refusal the corners die.
std::int32_t ring_face(Mesh& mesh, const AppendedRanges& ranges, const std::vector<Vec3>& points) {
    std::vector<std::uint32_t> ring;
    for (Vec3 p : points) ring.push_back(mesh.add_vertex(p));
    return made_or_killed(mesh, ranges, mesh.add_ngon(ring));
}

ArcFrame frame_of(Vec3 centre, float radius, bool three_d, Vec3 u, Vec3 v) {
    ArcFrame f;
    f.centre = centre;
    f.radius = radius;
    f.three_d = three_d ? 1 : 0;
    f.u = u;
    f.v = v;
    return f;
}

}  // namespace

// ---------------------------------------------------------------- shared scheme

void DrawnFaceCommand::redo() {
    if (mesh == nullptr) return;
    // A later redo revives the recorded elements instead of calling make_face again. The imprint
    // replays last, since it was first made on top of the revived face.
    if (executed) {
        mesh->set_alive_since_marks(ranges, true);
        on_redo();
        if (imprint.done) imprint.journal.redo(*mesh);
        return;
    }
    mesh->take_marks(ranges);
    face = make_face();
    mesh->close_marks(ranges);
    // Set before the hook and the imprint; a refused shape leaves it false, so undo does nothing
    // and the next redo tries make_face again.
    executed = face != -1;
    // Runs on refusal too, because the loop command uses it to kill what a failed attempt
    // appended.
    after_first_run();
    if (!executed) return;
    // The marks are already closed here, so the imprint's edits are reversed through its own
    // journal and not through the ranges. When it did something, its result face replaces the
    // drawn one.
    imprint_contained_faces(imprint, *mesh, face);
    if (imprint.done) face = imprint.result_face;
}

void DrawnFaceCommand::undo() {
    if (mesh == nullptr || !executed) return;
    if (imprint.done) imprint.journal.undo(*mesh);
    mesh->set_alive_since_marks(ranges, false);
    on_undo();
}

// ---------------------------------------------------------------- shapes

std::int32_t CreateRectangleCommand::make_face() {
    return face_id(mesh->create_rectangle(corner, width, depth, z));
}

std::int32_t CreateQuadCommand::make_face() {
    std::uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = mesh->add_vertex(corners[i]);
    // On refusal the four new corners are killed and -1 is returned.
    return made_or_killed(*mesh, ranges, mesh->add_quad(v[0], v[1], v[2], v[3]));
}

CreatePolygonCommand::CreatePolygonCommand(Mesh* mesh, Vec3 centre, float radius,
                                           std::int32_t sides, Vec3 u, Vec3 v)
    : DrawnFaceCommand(mesh), frame(frame_of(centre, radius, true, u, v)), sides(sides) {}

CreatePolygonCommand::CreatePolygonCommand(Mesh* mesh, Vec3 centre, float radius,
                                           std::int32_t sides)
    : DrawnFaceCommand(mesh), frame(frame_of(centre, radius, false, {1, 0, 0}, {0, 1, 0})),
      sides(sides) {}

void CreatePolygonCommand::redo() {
    // A polygon too small to draw records nothing at all, not even the marks.
    if (!executed && !(frame.radius > kMinSize)) return;
    DrawnFaceCommand::redo();
}

std::int32_t CreatePolygonCommand::make_face() {
    return ring_face(*mesh, ranges, rim(frame, sides));
}

CreateCircleCommand::CreateCircleCommand(Mesh* mesh, Vec3 centre, float radius,
                                         std::int32_t segments, Vec3 u, Vec3 v)
    : DrawnFaceCommand(mesh), frame(frame_of(centre, radius, true, u, v)), segments(segments) {}

CreateCircleCommand::CreateCircleCommand(Mesh* mesh, Vec3 centre, float radius,
                                         std::int32_t segments)
    : DrawnFaceCommand(mesh), frame(frame_of(centre, radius, false, {1, 0, 0}, {0, 1, 0})),
      segments(segments) {}

std::int32_t CreateCircleCommand::make_face() {
    // Without axes the mesh builds the circle itself and the radius test below is not reached;
    // only a circle with its own axes is built from rim points.
    if (!frame.three_d) return face_id(mesh->create_circle_xy(frame.centre, frame.radius, segments));
    if (!(frame.radius > kMinSize)) return -1;
    return ring_face(*mesh, ranges, rim(frame, segments));
}

void CreateCircleCommand::after_first_run() {
    if (face == -1) return;
    // The curve list's size before and after the append gives a half-open range, which on_redo and
    // on_undo use to switch the outline together with the face.
    curve_first = mesh->curves().size();
    const std::uint32_t c = mesh->add_curve(rim(frame, segments), true);
    mesh->curves()[c].bound = 1;
    curve_end = mesh->curves().size();
}

void CreateCircleCommand::on_redo() { mesh->set_curves_alive(curve_first, curve_end, true); }
void CreateCircleCommand::on_undo() { mesh->set_curves_alive(curve_first, curve_end, false); }

std::int32_t CreateArcCommand::make_face() {
    return face_id(mesh->create_arc_xy(centre, start, sweep, segments, exact_segments));
}

// ---------------------------------------------------------------- loops

std::int32_t CloseLoopIntoFaceCommand::make_face() {
    if (orient && points.size() > 2) {
        const float z0 = points[0].z;
        // Flat means every z lies within 1e-5 of the first point's z; any other loop keeps its
        // drawn order.
        const bool flat = std::all_of(points.begin(), points.end(),
                                      [&](Vec3 p) { return std::fabs(p.z - z0) < 1e-5f; });
        if (flat) {
            double sum = 0.0;
            // Sums twice the signed area seen from above. The loop (0,0), (0,1), (1,1), (1,0)
            // gives 0 - 1 - 1 + 0 = -2, so it is clockwise and gets reversed. Doubles hold each
            // product of two floats exactly.
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Vec3 a = points[i];
                const Vec3 b = points[(i + 1) % points.size()];
                sum += double(a.x) * double(b.y) - double(b.x) * double(a.y);
            }
            if (sum < 0.0) std::reverse(points.begin(), points.end());
        }
    }
    const std::vector<std::uint32_t> made = mesh->close_loop_into_faces(points, 1e-4f, 1e-4f);
    if (made.empty()) return -1;
    // The loop may yield several faces; only the first is kept as the command's face and passed on
    // to the imprint.
    return static_cast<std::int32_t>(made.front());
}

void CloseLoopIntoFaceCommand::after_first_run() {
    if (face == -1) {
        // Needed here because executed stays false after a refusal, so undo would never kill these
        // elements. The consumed curves stay as they were.
        mesh->set_alive_since_marks(ranges, false);
        return;
    }
    // The first run does not reach the base class's on_redo call, so the drawn curves are consumed
    // here.
    on_redo();
}

void CloseLoopIntoFaceCommand::on_redo() { set_consumed_alive(false); }
void CloseLoopIntoFaceCommand::on_undo() { set_consumed_alive(true); }

void CloseLoopIntoFaceCommand::set_consumed_alive(bool alive) {
    for (std::uint64_t c : consumed) {
        // Each id is switched as a one-element range, and ids past the end of the curve list are
        // skipped.
        if (c < mesh->curves().size()) mesh->set_curves_alive(c, c + 1, alive);
    }
}

}  // namespace zelkor
