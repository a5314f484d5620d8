// What the Move, Rotate and Scale tools act on and how they apply a transform to it: the
// nodes and free curves of the selection, the element under the cursor when nothing is
// selected, and transformed moves or copies of curves, faces and nodes through undoable
// commands. Stateless; each call is linear in what it is handed (the pick adds one nearest
// vertex, one nearest edge and, without a hovered face, one pass over the faces).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "tools/tool.h"

namespace zelkor {

// The context's selected nodes without nulls, each once, in order; else its first selected
// node unless vertices are selected. Empty without a document.
std::vector<SceneNode*> selected_transform_nodes(const ToolContext& context,
                                                 bool vertices_selected);

// The selected curve ids that name alive curves not bound into faces, each once, in order.
std::vector<std::uint64_t> selected_free_curves(const ToolContext& context);

// What lies under the cursor: a vertex within 0.6 r, else the two ends of an edge within r
// (a soft edge is passed over when the click is over a hovered face), else the ring of the
// face at the point; r is the pick radius, a third of it over a hovered face. Both lists
// are emptied first.
void pick_under_cursor(const ToolContext& context, Vec3 point,
                       std::vector<std::uint32_t>& vertices, std::vector<std::uint32_t>& faces);

// Transforms (or, with copy, copies transformed) the free curves of the selection; the new
// curve ids are appended to made when given. Without a history the edit is applied directly
// and leaves no undo entry.
bool transform_selected_curves(ToolContext& context, const Mat4& transform, bool copy,
                               const std::string& label,
                               std::vector<std::uint64_t>* made = nullptr);

// Appends a transformed copy of the faces to the mesh as one undoable merge (faces of five
// or more corners stay whole); the new face ids go to made when given. False, with nothing
// in the history, when nothing was copied.
bool copy_faces_with_transform(ToolContext& context, const std::vector<std::uint32_t>& faces,
                               const Mat4& transform,
                               std::vector<std::uint32_t>* made = nullptr);

// The vertices a transform tool acts on: the given vertices when any; else, without given
// faces, the picked vertices; else the ring vertices of the given faces that are valid and
// alive, each once in order of first appearance (linear in the rings).
std::vector<std::uint32_t> transform_vertices(const Mesh& mesh,
                                              const std::vector<std::uint32_t>& vertices,
                                              const std::vector<std::uint32_t>& faces,
                                              const std::vector<std::uint32_t>& picked);

// Makes what a copy or an array made the selection (nodes, faces, curves); the application's
// selection is reached through this.
using SelectMadeCallback =
    std::function<void(const std::vector<SceneNode*>&, const std::vector<std::uint32_t>&,
                       const std::vector<std::uint64_t>&)>;

// What a copy or an array made, kept to what still exists (nodes the context's document
// holds, alive faces of its mesh), handed to SELECT when it is set. False, calling nothing,
// when the three lists are empty.
bool select_made(const ToolContext& context, const std::vector<SceneNode*>& nodes,
                 const std::vector<std::uint32_t>& faces, const std::vector<std::uint64_t>& curves,
                 const SelectMadeCallback& select);

// Duplicates the node (keeping its name) and gives the copy transform x its local
// transform, in one "Copy" group; the copy, or null.
SceneNode* duplicate_node_with_transform(ToolContext& context, SceneNode* node,
                                         const Mat4& transform);

}  // namespace zelkor
