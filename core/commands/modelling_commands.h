// Modelling commands that build new solid geometry out of faces and edges of one mesh:
// push-pull, offset, inset, extrusion along a vector, chamfer and round, and hiding or
// showing faces. Each first redo runs the mesh operation once and records it (edit journal,
// appended ranges with saved normals, or copy and keep); later redos and undos replay the
// record and never recompute. Costs: the operation's, plus what its record saves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/roundcorner.h"

namespace zelkor {

// A push or pull of one face by a distance; the pushed face is erased when it is part of a
// larger surface (unless keep_base), so a box simply grows. A distance that would build
// zero-area sides is refused before the mesh is touched and the command is then a no-op.
class PushPullCommand : public Command {
  public:
    PushPullCommand(Mesh* mesh, std::uint32_t face, float distance, bool keep_base);

    std::string label() const override { return "Push/Pull"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !ok; }

    Mesh* mesh;
    std::uint32_t face;
    float distance;
    bool keep_base;
    AppendedRanges ranges;
    MeshEditJournal journal;
    bool executed = false;
    bool ok = false;  // the push-pull built its solid
};

// Offsets a face inward (outward when negative): a lone face gets side quads and a cap; a
// face inside a flat surface has the whole surface rebuilt around its offset outline. Stays
// refused (a no-op) once its first run failed.
class OffsetFaceCommand : public Command {
  public:
    OffsetFaceCommand(Mesh* mesh, std::uint32_t face, float distance);

    std::string label() const override { return "Offset"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return failed; }

    Mesh* mesh;
    std::uint32_t face;
    float distance;
    bool applied = false;
    bool failed = false;
    bool surface = false;  // the surface form ran
    MeshEditJournal journal;
};

// Adds an island face inset into a face (outset when negative). Retries on the next redo as
// long as no first run succeeded.
class InsetFaceCommand : public Command {
  public:
    InsetFaceCommand(Mesh* mesh, std::uint32_t face, float distance);

    std::string label() const override { return "Inset Face"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::uint32_t face;
    float distance;
    std::uint32_t new_face = 0;
    bool ok = false;
    std::vector<FaceNormalChange> normals;
    AppendLog log;
    bool applied = false;
};

// Extrudes the listed faces along one vector. Retries on the next redo as long as no first
// run made a face.
class ExtrudeFacesAlongVectorCommand : public Command {
  public:
    ExtrudeFacesAlongVectorCommand(Mesh* mesh, std::vector<std::uint32_t> faces, Vec3 vector);

    std::string label() const override { return "Extrude Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    Vec3 vector;
    std::vector<FaceNormalChange> normals;
    bool applied = false;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
};

// Chamfers (segments 0) or rounds a set of edges with the bevel engine, kept as whole copies
// of the mesh before and after; a refusal leaves the mesh as it was and the engine's status
// in the result, and the command is then a no-op.
class BevelEdgesCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    bool is_noop() const override { return result.status != BevelStatus::kOk; }

    Mesh* mesh;
    std::vector<std::uint32_t> edges;
    float setback;
    BevelResult result;
    CopyAndKeepState state;

  protected:
    BevelEdgesCommand(Mesh* mesh, std::vector<std::uint32_t> edges, float setback);
    virtual BevelResult run() = 0;
};

class ChamferEdgesCommand : public BevelEdgesCommand {
  public:
    ChamferEdgesCommand(Mesh* mesh, std::vector<std::uint32_t> edges, float setback);
    std::string label() const override { return "Chamfer Edges"; }

  protected:
    BevelResult run() override;
};

class RoundEdgesCommand : public BevelEdgesCommand {
  public:
    RoundEdgesCommand(Mesh* mesh, std::vector<std::uint32_t> edges, float setback,
                      std::int32_t segments);
    std::string label() const override { return "Round Edges"; }

    std::int32_t segments;

  protected:
    BevelResult run() override;
};

// Hides (or shows) the listed faces. The first run keeps only the faces whose visibility it
// actually changed, so undo never shows a face that was hidden before.
class FaceVisibilityCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // Faces already shown or hidden changed nothing.
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    bool applied = false;
    bool ran = false;

  protected:
    FaceVisibilityCommand(Mesh* mesh, std::vector<std::uint32_t> faces, bool hide);
    bool hide;
};

class HideFacesCommand : public FaceVisibilityCommand {
  public:
    HideFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces)
        : FaceVisibilityCommand(mesh, std::move(faces), true) {}
    std::string label() const override { return "Hide Faces"; }
};

class ShowFacesCommand : public FaceVisibilityCommand {
  public:
    ShowFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces)
        : FaceVisibilityCommand(mesh, std::move(faces), false) {}
    std::string label() const override { return "Show Faces"; }
};

}  // namespace zelkor
