// Commands that move, rotate, scale or mirror a list of vertices of one mesh under an edit
// journal. The move splits the faces it bends out of their plane (quads along the diagonal
// through the first moved corner, larger faces fanned from their one moved corner); the
// mirror can reverse the faces it turns inside out. Costs: linear in the vertices and the
// rings of the faces around them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"

namespace zelkor {

// The shared journal shape: redo does nothing while applied, replays a committed journal,
// or else runs the edit once and commits.
class VertexTransformCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // Moving no vertex, or moving each onto itself, changed nothing.
    bool is_noop() const override { return !journal.changed(); }

    Mesh* mesh;
    std::vector<std::uint32_t> vertices;
    bool applied = false;
    MeshEditJournal journal;

  protected:
    VertexTransformCommand(Mesh* mesh, std::vector<std::uint32_t> vertices);
    virtual void first_run() = 0;
};

class MoveVerticesCommand : public VertexTransformCommand {
  public:
    MoveVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Vec3 delta);
    std::string label() const override { return "Move"; }

    // After the move, splits the faces around the moved vertices that it bent.
    void split_bent_faces();
    // Splits a face of five or more corners, one of them moved (ring position c), into a fan
    // of triangles from that corner, when the fan is valid in the face's shape before the
    // move; false when it is left bent.
    bool fan_bent_face(std::uint32_t face, const std::vector<std::uint32_t>& ring, std::size_t c);

    Vec3 delta;
    std::vector<Vec3> old_positions;
    std::vector<std::uint32_t> bent_before;  // ascending face ids
    std::vector<std::uint32_t> around;       // working list of the first run
    bool first_run_done = false;

  protected:
    void first_run() override;
};

class RotateVerticesCommand : public VertexTransformCommand {
  public:
    RotateVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Vec3 pivot, Vec3 axis,
                          float angle);
    std::string label() const override { return "Rotate"; }

    Vec3 pivot;
    Vec3 axis;
    float angle;

  protected:
    void first_run() override;
};

class ScaleVerticesCommand : public VertexTransformCommand {
  public:
    ScaleVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Vec3 pivot, Vec3 factors);
    ScaleVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Vec3 pivot, float factor);
    std::string label() const override { return "Scale"; }

    void scale();

    Vec3 pivot;
    Vec3 factors;

  protected:
    void first_run() override { scale(); }
};

class MirrorVerticesCommand : public VertexTransformCommand {
  public:
    // A normal that does not normalise to a usable direction mirrors across the horizontal
    // plane through the point.
    MirrorVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> vertices, Vec3 point, Vec3 normal,
                          bool reverse_faces);
    std::string label() const override { return "Mirror"; }

    void mirror();

    Vec3 point;
    Vec3 normal;
    bool reverse_faces;
    std::int32_t faces_reversed = 0;

  protected:
    void first_run() override { mirror(); }
};

}  // namespace zelkor
