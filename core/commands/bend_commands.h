// Shape Bend and Soft Move as undoable edits: both move vertices and nothing else, so the
// first run compares every position with a copy taken before it and records only the
// vertices that changed (NaN counts as a change), with the face normals that changed; undo
// and redo write those back. Cost: two passes over the vertex array and one over the faces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/organise.h"
#include "core/edit/shape_bend.h"

namespace zelkor {

// The vertices one edit moved: ids ascending, positions before and after, and the normals
// of the faces it changed.
struct MovedVertexRecord {
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> before;
    std::vector<Vec3> after;
    std::vector<FaceNormalChange> normals;

    // Runs the edit between a copy of every position and normal and the comparison after it;
    // `keep` says whether the edit's result counts (a refused edit records nothing).
    template <class Edit>
    void record(Mesh& mesh, Edit&& edit) {
        std::vector<Vec3> copy;
        copy.reserve(mesh.vertices().size());
        for (std::uint64_t v = 0; v < mesh.vertices().size(); ++v) {
            copy.push_back(mesh.vertices()[v].position());
        }
        capture_face_normals(normals, mesh, mesh.faces().size());
        const bool keep = edit();
        keep_changed_face_normals(normals, mesh);
        if (keep) collect(mesh, copy);
    }
    void write(Mesh& mesh, bool forward) const;

  private:
    void collect(const Mesh& mesh, const std::vector<Vec3>& copy);
};

class ShapeBendCommand : public Command {
  public:
    // Bends the vertices of the listed faces, or with use_faces clear the listed vertices.
    ShapeBendCommand(Mesh* mesh, std::vector<std::uint32_t> ids, ShapeBendOptions options,
                     bool use_faces = true);

    std::string label() const override { return "Shape Bend"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && moved.ids.empty(); }

    Mesh* mesh;
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> faces;
    bool use_faces;
    ShapeBendOptions options;
    ShapeBendResult result;
    MovedVertexRecord moved;
    bool executed = false;
};

class SoftMoveVerticesCommand : public Command {
  public:
    using ResultType = SoftMoveResult;

    SoftMoveVerticesCommand(Mesh* mesh, std::vector<std::uint32_t> handles, Vec3 delta,
                            SoftMoveOptions options);

    std::string label() const override { return "Soft Move"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && moved.ids.empty(); }

    Mesh* mesh;
    std::vector<std::uint32_t> handles;
    Vec3 delta;
    SoftMoveOptions options;
    SoftMoveResult result;
    MovedVertexRecord moved;
    bool executed = false;
};

}  // namespace zelkor
