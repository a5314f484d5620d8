// Splitting, triangulating and reversing faces. The splits keep the range they appended and
// revive the face they replaced by id (Triangulate All also the link records it changed);
// reversing twice gives a face back, and the subset form
// also puts the stored normals back bit for bit. Costs: one face, or one pass over the mesh.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/triangulate_faces.h"
#include "core/mesh/mesh.h"

namespace zelkor {

class SplitFaceByPlaneCommand : public Command {
  public:
    SplitFaceByPlaneCommand(Mesh* mesh, std::uint32_t face, Vec3 point, Vec3 normal)
        : mesh(mesh), face(face), point(point), normal(normal) {}
    std::string label() const override { return "Split Face"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::uint32_t face;
    Vec3 point;
    Vec3 normal;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
    bool applied = false;
};

class TriangulateFaceCommand : public Command {
  public:
    TriangulateFaceCommand(Mesh* mesh, std::uint32_t face) : mesh(mesh), face(face) {}
    std::string label() const override { return "Triangulate Face"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    std::uint32_t face;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
    bool executed = false;
    bool applied = false;
};

class TriangulateAllCommand : public Command {
  public:
    explicit TriangulateAllCommand(Mesh* mesh) : mesh(mesh) {}
    std::string label() const override { return "Triangulate All"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    std::uint64_t count = 0;
    AppendedRanges ranges;
    std::vector<std::uint32_t> replaced_faces;
    // The records of the edges of the replaced rings and of their half-edges, as they were
    // before the first run and after it: the triangles are linked to the faces around them
    // and take over the old edges, which changes these records and no others of the mesh.
    TriangulatedRecords records;
    bool executed = false;  // something was triangulated; never cleared
};

class ReverseFacesCommand : public Command {
  public:
    explicit ReverseFacesCommand(Mesh* mesh) : mesh(mesh) {}
    std::string label() const override { return "Reverse Faces"; }
    void redo() override;
    void undo() override;
    // A mesh with no face to turn changed nothing.
    bool is_noop() const override { return count == 0; }

    Mesh* mesh;
    std::uint64_t count = 0;
};

class ReverseFaceSubsetCommand : public Command {
  public:
    ReverseFaceSubsetCommand(Mesh* mesh, std::vector<std::uint32_t>&& faces)
        : mesh(mesh), faces(std::move(faces)) {}
    std::string label() const override { return "Reverse Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return count == 0; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    std::vector<FaceNormalChange> normals;
    std::uint64_t count = 0;
};

}  // namespace zelkor
