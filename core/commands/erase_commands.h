// Erasing edges and faces. Single erases flip alive flags and revive by id; the delete of a
// selection finds each edge again by position (an earlier removal may have rebuilt the faces
// around it), dissolves or heals edges between coplanar faces, and runs under an edit journal.
// Costs: the flag erases are local; the delete costs one lookup and one local edit per edge.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

class EraseEdgeCommand : public Command {
  public:
    EraseEdgeCommand(Mesh* mesh, std::uint32_t edge) : mesh(mesh), edge(edge) {}
    std::string label() const override { return "Erase Edge"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::uint32_t edge;
    std::uint32_t half_edge = kNoId;
    std::uint32_t twin = kNoId;
    std::vector<std::uint32_t> erased_faces;
    bool applied = false;
};

class EraseFaceCommand : public Command {
  public:
    EraseFaceCommand(Mesh* mesh, std::uint32_t face) : mesh(mesh), face(face) {}
    std::string label() const override { return "Erase Face"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::uint32_t face;
    bool applied = false;
};

// After the first run the list holds only the faces that were really erased.
// Erases the listed faces (those alive); with JOINS also the soft and seam edges along them
// that no face is left on: the joins inside an erased surface go with it rather than stay
// behind as edges the view never shows and no click reaches.
class EraseFacesCommand : public Command {
  public:
    EraseFacesCommand(Mesh* mesh, std::vector<std::uint32_t>&& faces, bool joins = false)
        : mesh(mesh), faces(std::move(faces)), joins(joins) {}
    std::string label() const override { return "Erase Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    bool joins;
    // The joining edges erased with the faces, each with its two half-edges.
    std::vector<std::uint32_t> joined_edges;
    std::vector<std::uint32_t> joined_half_edges;
    bool applied = false;
};

class DeleteEdgesCommand : public Command {
  public:
    DeleteEdgesCommand(Mesh* mesh, std::vector<std::uint32_t>&& edges, bool keep_single_face,
                       std::string&& label_text)
        : mesh(mesh), edges(std::move(edges)), keep_single_face(keep_single_face),
          text(std::move(label_text)) {}
    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !changed; }

    Mesh* mesh;
    std::vector<std::uint32_t> edges;
    bool keep_single_face;
    std::string text;
    MeshEditJournal journal;
    std::uint64_t removed = 0;
    bool executed = false;
    bool changed = false;
};

// Removes one edge between coplanar faces by rebuilding its flat region.
class HealCoplanarEdgeCommand : public Command {
  public:
    HealCoplanarEdgeCommand(Mesh* mesh, std::uint32_t edge) : mesh(mesh), edge(edge) {}
    std::string label() const override { return "Erase"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !changed; }

    Mesh* mesh;
    std::uint32_t edge;
    MeshEditJournal journal;
    bool changed = false;
    bool executed = false;
};

}  // namespace zelkor
