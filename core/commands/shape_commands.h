// Drawing shapes into a mesh: rectangle, quad, polygon, circle and arc. Each appends its face
// between marks, then imprints it around the coplanar faces already inside it under a
// journal of its own; undo reverses the imprint first and kills the appended elements after,
// redo revives first and replays the imprint last. Closing a drawn loop into faces follows
// the same scheme and consumes the curves the loop was drawn as. Cost: the shape, plus one
// planar region rebuild when something lies inside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/imprint.h"
#include "core/commands/undo_state.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// The scheme shared by every shape: the face made (or the imprint's result face), the marks,
// executed and the imprint record.
class DrawnFaceCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // No face made (a refused shape) changed nothing.
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    std::int32_t face = -1;
    AppendedRanges ranges;
    bool executed = false;
    ImprintRecord imprint;

  protected:
    explicit DrawnFaceCommand(Mesh* mesh) : mesh(mesh) {}
    // Makes the face between the marks; -1 when none was made.
    virtual std::int32_t make_face() = 0;
    // What a shape does after the marks are closed on its first run (face may be -1), and
    // besides reviving (redo) or killing (undo) its appended elements later.
    virtual void after_first_run() {}
    virtual void on_redo() {}
    virtual void on_undo() {}
};

class CreateRectangleCommand : public DrawnFaceCommand {
  public:
    CreateRectangleCommand(Mesh* mesh, Vec3 corner, float width, float depth, float z)
        : DrawnFaceCommand(mesh), corner(corner), width(width), depth(depth), z(z) {}
    std::string label() const override { return "Rectangle"; }

    Vec3 corner;
    float width;
    float depth;
    float z;

  protected:
    std::int32_t make_face() override;
};

class CreateQuadCommand : public DrawnFaceCommand {
  public:
    CreateQuadCommand(Mesh* mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d)
        : DrawnFaceCommand(mesh), corners{a, b, c, d} {}
    std::string label() const override { return "Rectangle"; }

    Vec3 corners[4];

  protected:
    std::int32_t make_face() override;
};

// Regular polygon of max(sides, 3) corners at angles (i / n) x 6.2831855 in single precision;
// in the frame's plane (u, v) or, without axes, horizontal.
class CreatePolygonCommand : public DrawnFaceCommand {
  public:
    CreatePolygonCommand(Mesh* mesh, Vec3 centre, float radius, std::int32_t sides, Vec3 u, Vec3 v);
    CreatePolygonCommand(Mesh* mesh, Vec3 centre, float radius, std::int32_t sides);
    std::string label() const override { return "Polygon"; }
    void redo() override;

    ArcFrame frame;
    std::int32_t sides;

  protected:
    std::int32_t make_face() override;
};

// A circle face and its outline as a closed bound curve.
class CreateCircleCommand : public DrawnFaceCommand {
  public:
    CreateCircleCommand(Mesh* mesh, Vec3 centre, float radius, std::int32_t segments, Vec3 u,
                        Vec3 v);
    CreateCircleCommand(Mesh* mesh, Vec3 centre, float radius, std::int32_t segments);
    std::string label() const override { return "Circle"; }

    ArcFrame frame;
    std::int32_t segments;
    std::uint64_t curve_first = 0;
    std::uint64_t curve_end = 0;

  protected:
    std::int32_t make_face() override;
    void after_first_run() override;
    void on_redo() override;
    void on_undo() override;
};

class CreateArcCommand : public DrawnFaceCommand {
  public:
    CreateArcCommand(Mesh* mesh, Vec3 centre, Vec3 start, float sweep, std::int32_t segments,
                     bool exact_segments)
        : DrawnFaceCommand(mesh), centre(centre), start(start), sweep(sweep),
          segments(segments), exact_segments(exact_segments) {}
    std::string label() const override { return "Arc"; }

    Vec3 centre;
    Vec3 start;
    float sweep;
    std::int32_t segments;
    bool exact_segments;

  protected:
    std::int32_t make_face() override;
};

// A closed drawn loop becomes faces; the curves it was drawn as die with the face made. With
// orient set, a horizontal loop is ordered counter-clockwise seen from above first.
class CloseLoopIntoFaceCommand : public DrawnFaceCommand {
  public:
    CloseLoopIntoFaceCommand(Mesh* mesh, std::vector<Vec3>&& points,
                             std::vector<std::uint64_t>&& consumed, std::string&& label_text,
                             bool orient)
        : DrawnFaceCommand(mesh), points(std::move(points)), consumed(std::move(consumed)),
          text(std::move(label_text)), orient(orient) {}
    std::string label() const override { return text; }

    std::vector<Vec3> points;
    std::vector<std::uint64_t> consumed;
    std::string text;
    bool orient;

  protected:
    std::int32_t make_face() override;
    void after_first_run() override;
    void on_redo() override;
    void on_undo() override;

  private:
    void set_consumed_alive(bool alive);
};

}  // namespace zelkor
