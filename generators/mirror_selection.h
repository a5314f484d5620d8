// Mirror Selection: mirrors selected groups, component instances, faces and curves of the
// open edit context at a point, a line or a plane, copying them or moving them. The state
// collects the picked points and runs the command; the command places node copies (or the
// nodes) at their mirror image in world space and merges mirrored copies of the faces and
// curves into the edit context's mesh. Cost: linear in the selection's faces and curves.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/math/vec.h"

namespace zelkor {

class Document;
class Mesh;
struct SceneNode;
struct ToolContext;

enum MirrorMode : std::int32_t { kMirrorAtPoint = 0, kMirrorAtLine = 1, kMirrorAtPlane = 2 };

// "Mirror at Line" for 1, "Mirror at Plane" for 2, "Mirror at Point" for anything else.
std::string mirror_mode_label(std::int32_t mode);

struct MirrorSelectionSet {
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint64_t> curves;

    bool empty() const { return nodes.empty() && faces.empty() && curves.empty(); }
};

// What of the source can be mirrored: nodes in the document (not the root, not locked: those
// go to `locked` when given), alive faces, alive curves not bound; each once, in order.
MirrorSelectionSet collect_mirror_selection(const Document* document, const Mesh* mesh,
                                            const MirrorSelectionSet& source,
                                            std::vector<SceneNode*>* locked);

// The mirror of the mode through the picked points; the identity when they cannot span it.
Mat4 mirror_matrix(std::int32_t mode, Vec3 p1, Vec3 p2, Vec3 p3);

// The world transform of the group or instance whose shown mesh is `mesh` (the first in
// depth-first pre-order); the identity for the model's own mesh, a null mesh or none found.
Mat4 edit_context_world_transform(Document* document, const Mesh* mesh);

class MirrorSelectionCommand : public Command {
  public:
    MirrorSelectionCommand(Document* document, Mesh* mesh, MirrorSelectionSet&& set,
                           std::int32_t mode, const Mat4& mirror, const Mat4& context,
                           bool erase_source);
    ~MirrorSelectionCommand() override;
    std::string label() const override { return mirror_mode_label(mode); }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return ran && !has_children; }

    Document* document;
    Mesh* mesh;
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint64_t> curves;
    std::int32_t mode;
    Mat4 mirror;
    Mat4 context;
    bool erase_source;
    bool ran = false;
    bool has_children = false;
    std::unique_ptr<Mesh> scratch;
    std::vector<std::unique_ptr<Command>> children;
    std::vector<SceneNode*> mirrored_nodes;
    std::vector<std::uint32_t> new_faces;
    std::vector<std::uint64_t> new_curves;

  private:
    void mirror_node(SceneNode* node);
};

class MirrorSelectionState {
  public:
    MirrorSelectionState();
    ~MirrorSelectionState();

    // Starts over with the held selection; returns whether anything in it can be mirrored.
    bool activate(Document* document, Mesh* mesh);
    // 0 ignored, 1 kept, 2 the third point made the mirror at their plane.
    int add_point(ToolContext& context, Vec3 point);
    // RETURN: the mirror at the point (one pick) or the line (two picks).
    bool finish(ToolContext& context);
    // 2 when the picks were used, else 0.
    int perform(ToolContext& context, std::int32_t mode);
    std::string prompt() const;

    MirrorSelectionSet selection;
    std::function<bool()> ask_erase_source;
    std::vector<Vec3> picks;
    bool valid = false;
    bool done = false;
    bool asking = false;
    std::int32_t last_mode = kMirrorAtPoint;
    bool last_erase = false;
    std::vector<SceneNode*> skipped_locked;
    std::vector<SceneNode*> result_nodes;
    std::vector<std::uint32_t> result_faces;
    std::vector<std::uint64_t> result_curves;
    std::unique_ptr<MirrorSelectionCommand> kept_command;
};

// Mirror across the plane of a clicked face: a plane-mode mirror command that copies (copy
// set) or moves the selection. Plane point and normal are in world coordinates.
class TamixMirrorCommand : public Command {
  public:
    TamixMirrorCommand(Document* document, Mesh* mesh, MirrorSelectionSet&& selection,
                       Vec3 plane_point, Vec3 plane_normal, const Mat4& context, bool copy);
    std::string label() const override { return "Tamix Mirror"; }
    void redo() override { inner->redo(); }
    void undo() override { inner->undo(); }
    bool is_noop() const override { return inner->is_noop(); }

    std::unique_ptr<MirrorSelectionCommand> inner;
};

// The Mirror tool's prompt in its object-mirror mode.
std::string tamix_mirror_prompt(bool global_axes);

}  // namespace zelkor
