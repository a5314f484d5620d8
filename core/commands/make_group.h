// Making groups from geometry: faces moved out of a mesh into a new group's own mesh, and
// loose geometry split into connected pieces (faces and curves touching within 1e-4 by
// position), each piece its own group with its origin at the lowest corner of its contents.
// Source faces and edges are erased and revived, never re-made, so their ids stay stable.
// Cost: near linear: one hash-grid insertion and a 27-cell probe per corner or curve point,
// union-find with path halving; edge collection of long face lists runs in parallel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

// A tag index other than -1 must name one of the document's tags, else the command refuses
// and changes nothing (as it does when no listed face is alive).
class MakeGroupFromFacesCommand : public Command {
  public:
    MakeGroupFromFacesCommand(Document* document, SceneNode* parent, Mesh* source,
                              std::vector<std::uint32_t> faces, std::string name, std::int32_t tag)
        : document(document),
          parent(parent),
          source(source),
          faces(std::move(faces)),
          name(std::move(name)),
          tag(tag) {}
    std::string label() const override { return "Make Group"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* parent;
    Mesh* source;
    std::vector<std::uint32_t> faces;  // after the first run: the faces moved
    std::string name;
    std::int32_t tag;
    // An empty mesh whose storage the new group's mesh may take over; cleared when used.
    Mesh* spare_mesh = nullptr;
    SceneNode* group = nullptr;
    SceneNodePtr held;
    std::uint64_t child_index = 0;
    std::uint32_t faces_moved = 0;
    bool executed = false;
    std::vector<std::uint32_t> erased_edges;
};

// The edge ids around each listed face, face by face in ring order (a ring that does not
// close gives nothing). From 32,768 faces on the faces are read in parallel blocks of
// 8,192, with the same result.
std::vector<std::uint32_t> edges_around_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces);

class LooseToGroupsCommand : public Command {
  public:
    LooseToGroupsCommand(Document* document, SceneNode* parent, Mesh* mesh,
                         std::vector<std::uint32_t> selected_faces,
                         std::vector<std::uint64_t> selected_curves)
        : document(document),
          parent(parent),
          mesh(mesh),
          selected_faces(std::move(selected_faces)),
          selected_curves(std::move(selected_curves)) {}
    std::string label() const override { return "Loose to Groups"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && groups.empty(); }

    Document* document;
    SceneNode* parent;
    Mesh* mesh;
    std::vector<std::uint32_t> selected_faces;
    std::vector<std::uint64_t> selected_curves;
    std::vector<std::unique_ptr<Command>> children;
    std::vector<SceneNode*> groups;
    bool executed = false;
};

// One stored position of the joining grid.
struct PositionEntry {
    Vec3 point;
    std::uint32_t element = 0;
};

// Cells of 1e-4 keyed by a 64-bit hash; each cell's entries form a list through `next`.
struct PositionMap {
    std::unordered_map<std::uint64_t, std::uint32_t> heads;
    std::vector<PositionEntry> entries;
    std::vector<std::uint32_t> next;
};

// Joins the element's set with the set of every stored point within 1e-4 (in the 27
// cells around the point), then stores the point in its own cell. Cell coordinates
// saturate at the 64-bit range, so huge loaded coordinates stay defined; a point with a
// non-finite coordinate joins nothing and is not stored.
void union_by_position(PositionMap& map, std::vector<std::uint32_t>& parents, Vec3 point,
                       std::uint32_t element);

}  // namespace zelkor
