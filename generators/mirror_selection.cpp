// Mirror Selection's matrices, selection filter, command and picking state, and the Tamix
// Mirror command that wraps a plane-mode mirror.
#include "generators/mirror_selection.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/commands/curve_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tree_edits.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor {

std::string mirror_mode_label(std::int32_t mode) {
    if (mode == kMirrorAtLine) return "Mirror at Line";
    if (mode == kMirrorAtPlane) return "Mirror at Plane";
    return "Mirror at Point";
}

MirrorSelectionSet collect_mirror_selection(const Document* document, const Mesh* mesh,
                                            const MirrorSelectionSet& source,
                                            std::vector<SceneNode*>* locked) {
    MirrorSelectionSet out;
    if (document != nullptr) {
        // The set only answers whether a node was taken before. The output vector is filled in the
        // source's order, and a repeated node keeps its first place.
        std::unordered_set<const SceneNode*> taken;
        for (SceneNode* node : source.nodes) {
            // The locked flag is read only after contains_node has accepted the pointer, so an
            // entry for a node no longer in this document is dropped before its fields are touched
            // here.
            if (node == nullptr || node == document->root() || !document->contains_node(node)) continue;
            if (node->locked) {
                // The list is appended to, not cleared, so a caller that wants just the nodes of
                // this call clears it first, as activate and perform do.
                if (locked != nullptr && std::find(locked->begin(), locked->end(), node) == locked->end())
                    locked->push_back(node);
                continue;
            }
            if (taken.insert(node).second) out.nodes.push_back(node);
        }
    }
    if (mesh != nullptr) {
        std::unordered_set<std::uint32_t> faces;
        for (std::uint32_t f : source.faces) {
            // The range test has to precede the lookup, and the insert comes last so that an id is
            // remembered only once it is accepted.
            if (f < mesh->faces().size() && mesh->faces()[f].alive && faces.insert(f).second)
                out.faces.push_back(f);
        }
        std::unordered_set<std::uint64_t> curves;
        for (std::uint64_t c : source.curves) {
            if (c < mesh->curves().size() && mesh->curves()[c].alive && !mesh->curves()[c].bound &&
                curves.insert(c).second)
                out.curves.push_back(c);
        }
    }
    return out;
}

// Matrix entries are stored by column: row i, column j is m[j * 4 + i], and the translation is in
// 12 to 14. Every case that cannot be built returns m untouched.
Mat4 mirror_matrix(std::int32_t mode, Vec3 p1, Vec3 p2, Vec3 p3) {
    Mat4 m;
    if (mode == kMirrorAtPoint) {
        // Each axis becomes 2 * p1 - x: with p1.x = 3, a point at x = 1 goes to -1 + 6 = 5.
        for (int i = 0; i < 3; ++i) m.m[i * 4 + i] = -1.0f;
        m.m[12] = 2.0f * p1.x;
        m.m[13] = 2.0f * p1.y;
        m.m[14] = 2.0f * p1.z;
        return m;
    }
    if (mode == kMirrorAtLine) {
        const Vec3 d = normalize(p2 - p1);
        // A usable direction has squared length 1 after normalize, so 0.5 separates it from a
        // failed one. Writing the test negated makes NaN fail too.
        if (!(length_squared(d) >= 0.5f)) return m;
        const float dv[3] = {d.x, d.y, d.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m.m[j * 4 + i] = 2.0f * dv[i] * dv[j] - (i == j ? 1.0f : 0.0f);
        // Twice the part of p1 perpendicular to the line, which keeps the line itself fixed. With
        // d = (1, 0, 0) and p1 = (5, 2, 0), t is (0, 4, 0), and p1 maps to (5, -2 + 4, 0), itself.
        const Vec3 t = (p1 - d * dot(p1, d)) * 2.0f;
        m.m[12] = t.x;
        m.m[13] = t.y;
        m.m[14] = t.z;
        return m;
    }
    if (mode == kMirrorAtPlane) {
        const Vec3 u = p2 - p1, v = p3 - p1;
        const float lu = std::sqrt(length_squared(u)), lv = std::sqrt(length_squared(v));
        if (lu < 1e-9f && lv < 1e-9f) return m;
        const Vec3 c = cross(u, v);
        Vec3 n;
        // The cross product's length is lu * lv * sin(angle), so dividing out both lengths makes
        // this a test of the angle alone, whatever the size of the picked triangle.
        if (lu > 1e-9f && lv > 1e-9f && std::sqrt(length_squared(c)) > 1e-5f * lu * lv) {
            n = c;
        } else {
            n = lu >= lv ? u : v;  // collinear picks: the plane across their line
        }
        n = normalize(n);
        if (!(length_squared(n) > 0.5f)) return m;
        return reflection_about_plane(p1, n);
    }
    return m;
}

// Walks the tree with an explicit stack, carrying the parent's world transform in each frame. When
// several instances show the same mesh, the first one reached decides the result.
Mat4 edit_context_world_transform(Document* document, const Mesh* mesh) {
    if (document == nullptr || mesh == nullptr) return Mat4{};
    struct Frame {
        SceneNode* node;
        Mat4 parent;
    };
    std::vector<Frame> stack;
    SceneNode* root = document->root();
    // Children are pushed last to first so that the first child is popped first, which gives
    // pre-order. The root's transform is included, but the root itself is not tested against the
    // mesh.
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
        stack.push_back({it->get(), root->transform});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const Mat4 world = frame.parent * frame.node->transform;
        const bool placed = frame.node->kind == SceneNode::Group || frame.node->kind == SceneNode::ComponentInstance;
        if (placed && &document->mutable_node_mesh(frame.node) == mesh) return world;
        for (auto it = frame.node->children.rbegin(); it != frame.node->children.rend(); ++it)
            stack.push_back({it->get(), world});
    }
    return Mat4{};
}

// ---------------------------------------------------------------- command

MirrorSelectionCommand::MirrorSelectionCommand(Document* document, Mesh* mesh, MirrorSelectionSet&& set,
                                               std::int32_t mode, const Mat4& mirror, const Mat4& context,
                                               bool erase_source)
    : document(document), mesh(mesh), nodes(std::move(set.nodes)), faces(std::move(set.faces)),
      curves(std::move(set.curves)), mode(mode), mirror(mirror), context(context),
      erase_source(erase_source) {}

MirrorSelectionCommand::~MirrorSelectionCommand() = default;

// Places one node, or a fresh duplicate of it when the source is kept, at its mirror image. Each
// step runs at once, and the steps are recorded in children only when all have succeeded, so a
// failure leaves nothing to undo later.
void MirrorSelectionCommand::mirror_node(SceneNode* node) {
    std::unique_ptr<DuplicateNodeCommand> duplicate;
    SceneNode* target = node;
    if (!erase_source) {
        duplicate = std::make_unique<DuplicateNodeCommand>(document, node, true);
        duplicate->redo();
        if (!duplicate->executed || duplicate->copy == nullptr) return;
        target = duplicate->copy;
    }
    // Takes a duplicate already made back out of the document, so no unmirrored copy stays behind.
    // When the node itself is being moved there is none and this does nothing.
    auto drop = [&] {
        if (duplicate) duplicate->undo();
    };
    // A parent whose world transform cannot be inverted gives no placement for the node.
    Mat4 parent_world;
    const SceneNode* parent = document->parent_of(target);
    // The determinant is the volume scale: a parent shrunk uniformly to 0.00005 has about 1.25e-13
    // and is refused. The negated comparison also refuses NaN.
    if (parent == nullptr || !document->node_world_transform(parent, parent_world) ||
        !(std::fabs(parent_world.det3()) >= 1e-12f)) {
        drop();
        return;
    }
    // The new local transform L' must satisfy parent * L' = mirror * parent * L, hence the inverse
    // in front. For a parent moved 10 along x and a mirror at the plane x = 0, a node at local x =
    // 1 is at world 11, goes to -11 and gets local x = -21.
    const Mat4 local = parent_world.inverse() * mirror * parent_world * target->transform;
    auto set = std::make_unique<SetNodeTransformCommand>(document, target, local);
    set->redo();
    if (!set->executed) {
        drop();
        return;
    }
    // The duplicate is recorded before its transform, the order in which they ran, because the
    // transform command refers to the copy the duplicate made.
    if (duplicate) children.push_back(std::move(duplicate));
    children.push_back(std::move(set));
    mirrored_nodes.push_back(target);
}

// The first run builds and executes the child commands; later runs replay that recorded list and
// do not work out the mirror again.
void MirrorSelectionCommand::redo() {
    if (ran) {
        redo_children(children);
        return;
    }
    // Set before the null checks, so a command without a document or mesh also counts as run and
    // is_noop reports true.
    ran = true;
    if (document == nullptr || mesh == nullptr) return;
    for (SceneNode* node : nodes) {
        // Tested again here because the nodes may not have gone through collect_mirror_selection:
        // TamixMirrorCommand hands over its selection as given.
        if (node == nullptr || node == document->root() || !document->contains_node(node)) continue;
        mirror_node(node);
    }
    // The mirror in the mesh's own coordinates.
    const Mat4 x = context.inverse() * mirror * context;
    if (!faces.empty()) {
        // The merge command is given a raw pointer to this mesh, so it is a member and not a
        // local. It is declared before children and is therefore destroyed after them.
        scratch = std::make_unique<Mesh>();
        mesh->duplicate_faces(faces, *scratch);
        if (scratch->count_alive_faces() > 0) {
            auto merge = std::make_unique<MergeMeshCommand>(mesh, scratch.get(), x);
            merge->keep_ngons = true;  // a mirrored face stays one face
            merge->redo();
            if (!merge->new_faces.empty()) {
                new_faces = merge->new_faces;
                children.push_back(std::move(merge));
            }
        }
    }
    if (!curves.empty()) {
        auto copy = std::make_unique<CopyCurvesCommand>(mesh, std::vector<std::uint64_t>(curves), x);
        copy->redo();
        if (!copy->copies.empty()) {
            new_curves = copy->copies;
            children.push_back(std::move(copy));
        }
    }
    // Sources are erased last, and only when their kind produced mirrored copies, so a mirror that
    // yields nothing does not cost the user the originals. Nodes need no step here, since
    // mirror_node has moved them in place.
    if (erase_source) {
        if (!faces.empty() && !new_faces.empty()) {
            auto erase = std::make_unique<EraseFacesCommand>(mesh, std::vector<std::uint32_t>(faces));
            erase->redo();
            if (erase->applied) children.push_back(std::move(erase));
        }
        if (!new_curves.empty()) {
            for (std::uint64_t c : curves) {
                auto erase = std::make_unique<EraseCurveCommand>(mesh, c);
                erase->redo();
                if (erase->erased) children.push_back(std::move(erase));
            }
        }
    }
    has_children = !children.empty();
}

void MirrorSelectionCommand::undo() { undo_children(children); }

// ---------------------------------------------------------------- state

MirrorSelectionState::MirrorSelectionState() = default;
MirrorSelectionState::~MirrorSelectionState() = default;

// The collected set is used only to learn whether it is empty and then discarded; perform collects
// again, because the document may change while points are picked.
bool MirrorSelectionState::activate(Document* document, Mesh* mesh) {
    picks.clear();
    done = false;
    asking = false;
    result_nodes.clear();
    result_faces.clear();
    result_curves.clear();
    skipped_locked.clear();
    valid = !collect_mirror_selection(document, mesh, selection, &skipped_locked).empty();
    return valid;
}

int MirrorSelectionState::add_point(ToolContext& context, Vec3 point) {
    if (!valid) return 0;
    for (const Vec3& p : picks) {
        // A pick within 1e-5 of any earlier one is ignored, so a double click cannot supply two of
        // the points that span the line or plane.
        if (length_squared(point - p) <= 1e-10f) return 0;
    }
    picks.push_back(point);
    if (picks.size() >= 3) return perform(context, kMirrorAtPlane);
    if (context.inference != nullptr) context.inference->anchor = point;
    return 1;
}

// True means the picks were consumed, not that a mirror was made: the result of perform is not
// looked at.
bool MirrorSelectionState::finish(ToolContext& context) {
    if (!valid) return false;
    if (picks.size() == 1) {
        perform(context, kMirrorAtPoint);
        return true;
    }
    if (picks.size() == 2) {
        perform(context, kMirrorAtLine);
        return true;
    }
    return false;
}

int MirrorSelectionState::perform(ToolContext& context, std::int32_t mode) {
    // The picks are taken before any check, so every way out of here leaves none and the next
    // click starts a new mirror.
    const std::vector<Vec3> used = std::move(picks);
    picks.clear();
    if (context.inference != nullptr) context.inference->anchor.reset();
    if (context.document == nullptr || context.mesh == nullptr || used.empty()) return 0;
    skipped_locked.clear();
    MirrorSelectionSet set = collect_mirror_selection(context.document, context.mesh, selection, &skipped_locked);
    if (set.empty()) {
        // Nothing is left to mirror, so later picks are ignored until activate runs again. The
        // picks were still used up, hence 2.
        valid = false;
        return 2;
    }
    const Vec3 p1 = used[0];
    const Vec3 p2 = used.size() > 1 ? used[1] : p1;
    const Vec3 p3 = used.size() > 2 ? used[2] : p2;
    const Mat4 mirror = mirror_matrix(mode, p1, p2, p3);
    // Raised only around the question, so that prompt shows it while the callback runs. Without a
    // callback the originals are kept.
    asking = true;
    const bool erase = ask_erase_source ? ask_erase_source() : false;
    asking = false;
    const Mat4 frame = edit_context_world_transform(context.document, context.mesh);
    auto command = std::make_unique<MirrorSelectionCommand>(context.document, context.mesh, std::move(set),
                                                            mode, mirror, frame, erase);
    MirrorSelectionCommand* made = command.get();
    if (context.history != nullptr) {
        context.history->execute(std::move(command));
    } else {
        command->redo();
        // With no history to own it, the command stays here, replacing the one kept from an
        // earlier mirror.
        kept_command = std::move(command);
    }
    result_nodes = made->mirrored_nodes;
    result_faces = made->new_faces;
    result_curves = made->new_curves;
    last_mode = mode;
    last_erase = erase;
    done = true;
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, *context.mesh);
    return 2;
}

std::string MirrorSelectionState::prompt() const {
    if (!valid) return "Mirror: NO Valid Selection !";
    // Has to come before the pick counts: perform has already emptied picks when it asks, and the
    // first-point text would show instead.
    if (asking) return "Mirror: Erase Original Selection ?";
    if (picks.empty()) return "Mirror:  Pick First Point";
    if (picks.size() == 1) return "Mirror:  Hit RETURN to Mirror at Point or Pick Point 2";
    return "Mirror:  Hit RETURN to Mirror at Line or Pick Point 3";
}

// ---------------------------------------------------------------- Tamix

TamixMirrorCommand::TamixMirrorCommand(Document* document, Mesh* mesh, MirrorSelectionSet&& selection,
                                       Vec3 plane_point, Vec3 plane_normal, const Mat4& context, bool copy) {
    Mat4 mirror;
    // The limit is on the squared length, so normals shorter than 1e-9 are not normalized.
    if (length_squared(plane_normal) >= 1e-18f) {
        const Vec3 n = normalize(plane_normal);
        if (length_squared(n) > 0.5f) mirror = reflection_about_plane(plane_point, n);
    }
    // Not copying becomes erase_source: nodes are moved, and faces and curves are erased once
    // mirrored. The mode affects only the inner command's label, which this class does not show.
    inner = std::make_unique<MirrorSelectionCommand>(document, mesh, std::move(selection), kMirrorAtPlane,
                                                     mirror, context, !copy);
}

std::string tamix_mirror_prompt(bool global_axes) {
    return global_axes ? "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Global Axes"
                       : "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Object Axes";
}

}  // namespace zelkor
