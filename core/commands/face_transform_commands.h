// Commands that change the shape of existing faces of one mesh without building new solids:
// move, turn, scale and flatten a face selection, make faces planar, add a mirrored copy,
// intersect faces, and slice, cap or split the mesh by a plane. The journal commands compute
// once and replay; make planar keeps the positions it wrote; the mirror copy keeps the
// ranges it appended. Costs: the operation's, plus what its record saves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/intersect_faces.h"
#include "core/edit/make_planar.h"
#include "core/edit/plane_cuts.h"
#include "core/geometry/polygon2d.h"

namespace zelkor {

// The shared shape of the five face transforms: the first run begins the journal, runs the
// transform, keeps its count of moved vertices and commits; later runs replay the journal.
class FaceTransformCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // Moving no vertex, or moving each onto itself, changed nothing.
    bool is_noop() const override { return !journal.changed(); }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    std::uint64_t moved = 0;
    bool applied = false;
    MeshEditJournal journal;

  protected:
    FaceTransformCommand(Mesh* mesh, std::vector<std::uint32_t> faces);
    virtual std::uint64_t transform() = 0;
};

class TranslateFacesCommand : public FaceTransformCommand {
  public:
    TranslateFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces, Vec3 delta,
                          std::string label_text = "Translate Faces");
    std::string label() const override { return text; }

    std::string text;
    Vec3 delta;

  protected:
    std::uint64_t transform() override;
};

class RotateFacesCommand : public FaceTransformCommand {
  public:
    RotateFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces, Vec3 pivot, Vec3 axis,
                       float angle);
    std::string label() const override { return "Rotate Faces"; }

    Vec3 pivot;
    Vec3 axis;
    float angle;

  protected:
    std::uint64_t transform() override;
};

class ScaleFacesCommand : public FaceTransformCommand {
  public:
    ScaleFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces, Vec3 pivot, Vec3 factors);
    std::string label() const override { return "Scale Faces"; }

    Vec3 pivot;
    Vec3 factors;

  protected:
    std::uint64_t transform() override;
};

// Scales along the axes of a selection frame; built only by make_scale_faces_in_frame_command.
class ScaleFacesInFrameCommand : public FaceTransformCommand {
  public:
    std::string label() const override { return "Scale Faces (frame)"; }

    OrientedBox frame;
    Vec3 factors;

  protected:
    std::uint64_t transform() override;

  private:
    ScaleFacesInFrameCommand(Mesh* mesh, std::vector<std::uint32_t> faces, const OrientedBox& frame,
                             Vec3 factors);
    friend std::unique_ptr<ScaleFacesInFrameCommand> make_scale_faces_in_frame_command(
        Mesh* mesh, std::vector<std::uint32_t> faces, const OrientedBox& frame, Vec3 size);
};

// The factor along each frame axis is the wanted size over the frame's full extent, 1 where
// the size is 0 or less or the extent is at most 1e-6.
std::unique_ptr<ScaleFacesInFrameCommand> make_scale_faces_in_frame_command(
    Mesh* mesh, std::vector<std::uint32_t> faces, const OrientedBox& frame, Vec3 size);

class FlattenFacesToPlaneCommand : public FaceTransformCommand {
  public:
    FlattenFacesToPlaneCommand(Mesh* mesh, std::vector<std::uint32_t> faces, Vec3 point,
                               Vec3 normal);
    std::string label() const override { return "Flatten Faces"; }

    Vec3 point;
    Vec3 normal;

  protected:
    std::uint64_t transform() override;
};

// Projects each face onto its best-fit plane, keeping the positions before and after; a run
// that moved nothing is a no-op. Retries until a run succeeds.
class MakePlanarCommand : public Command {
  public:
    MakePlanarCommand(Mesh* mesh, std::vector<std::uint32_t> faces, float tolerance);

    std::string label() const override { return "Make Planar"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !(result.ok && result.moved > 0); }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    float tolerance;
    MakePlanarResult result;
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> before;
    std::vector<Vec3> after;
    bool executed = false;

  private:
    void write(const std::vector<Vec3>& positions, bool revive);
};

// Adds mirrored copies of faces of the source mesh to a destination (the same mesh or
// another). Retries until a run makes a face.
class MirrorFacesCommand : public Command {
  public:
    MirrorFacesCommand(Mesh* source, std::vector<std::uint32_t> faces, Vec3 point, Vec3 normal,
                       Mesh* destination);

    std::string label() const override { return "Mirror Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* source;
    std::vector<std::uint32_t> faces;
    Vec3 point;
    Vec3 normal;
    Mesh* destination;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
    bool applied = false;
};

// Splits the listed faces where they cross each other; a run that finds no crossing is
// rolled back and the command is a no-op.
class IntersectFacesCommand : public Command {
  public:
    IntersectFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces);

    std::string label() const override { return "Intersect Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    MeshEditJournal journal;
    IntersectResult result;
    bool executed = false;
};

// The shared replay of the plane cuts: the first run keeps the journal only when the
// operation reports success; a kept journal that changed nothing leaves the cut a no-op.
class PlaneCutCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // A refused cut, or one the plane misses, changed nothing.
    bool is_noop() const override { return !journal.changed(); }

    Mesh* mesh;
    Vec3 point;
    Vec3 normal;
    MeshEditJournal journal;
    bool executed = false;

  protected:
    PlaneCutCommand(Mesh* mesh, Vec3 point, Vec3 normal);
    virtual bool cut() = 0;
};

// Cuts the mesh by the plane, drops one side and, when asked, caps the section.
class SliceByPlaneCommand : public PlaneCutCommand {
  public:
    SliceByPlaneCommand(Mesh* mesh, Vec3 point, Vec3 normal, bool keep_positive, bool cap);
    std::string label() const override { return "Slice"; }

    bool keep_positive;
    bool cap;
    SliceResult result;

  protected:
    bool cut() override;
};

// Splits every face the plane crosses into its two halves.
class SplitMeshByPlaneCommand : public PlaneCutCommand {
  public:
    SplitMeshByPlaneCommand(Mesh* mesh, Vec3 point, Vec3 normal);
    std::string label() const override { return "Split by Plane"; }

    SplitPlaneResult result;

  protected:
    bool cut() override;
};

// Caps the open boundary loops lying in the plane, facing the outward direction.
class SliceCapCommand : public PlaneCutCommand {
  public:
    SliceCapCommand(Mesh* mesh, Vec3 point, Vec3 normal, Vec3 outward);
    std::string label() const override { return "Cap Section"; }

    Vec3 outward;
    std::uint64_t capped = 0;  // the operation's return value
    std::uint64_t loops = 0;
    bool reversed = false;

  protected:
    bool cut() override;
};

}  // namespace zelkor
