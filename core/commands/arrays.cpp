// Face arrays, instance rows and quick rotation.
#include "core/commands/arrays.h"

#include "core/commands/node_properties.h"
#include "core/commands/tree_edits.h"

namespace zelkor {

void ArrayCommand::redo() {
    if (!mesh) return;
    if (executed) {
        appended.replay(*mesh);
        return;
    }
    if (face >= mesh->faces().size() || !mesh->faces()[face].alive) return;
    // The ring and its corner positions are copied out before anything is added, so growth of the
    // mesh's vertex list cannot disturb what the later copies are built from.
    const std::vector<std::uint32_t> ring = mesh->face_vertices(face);
    if (ring.size() < 3) return;
    std::vector<Vec3> corners;
    for (std::uint32_t v : ring) corners.push_back(mesh->vertices()[v].position());
    // Everything appended between open and close belongs to the log, so undo can kill exactly
    // these copies and a later redo can replay them instead of adding a second set.
    appended.open(*mesh);
    std::vector<std::uint32_t> copy(ring.size());
    for (std::int32_t i = 1; i <= count; ++i) {
        // Each offset is taken from the source face, not from the previous copy, so rounding does
        // not add up. With a step of 2 along x and a count of 3, a corner at x = 1 is copied to 3,
        // 5 and 7; the source is not part of the count.
        const Vec3 offset = step * float(i);
        for (std::size_t k = 0; k < corners.size(); ++k) copy[k] = mesh->add_vertex(corners[k] + offset);
        // Each copy is one face over its ring, whatever its corner count: a copy of five or
        // more corners must not be counted and saved as loose vertices.
        if (copy.size() == 3) {
            mesh->add_triangle(copy[0], copy[1], copy[2]);
        } else if (copy.size() == 4) {
            mesh->add_quad(copy[0], copy[1], copy[2], copy[3]);
        } else {
            mesh->add_ngon(copy);
        }
    }
    appended.close(*mesh);
    executed = true;
}

void ArrayCommand::undo() {
    if (executed && mesh) appended.kill(*mesh);
}

void ArrayInstancesCommand::redo() {
    if (!document || !parent) return;
    if (executed) {
        // The raw pointer is noted before ownership moves back to the parent. The nodes return at
        // the end of its child list, in the order they were taken out.
        for (SceneNodePtr& node : held) {
            created.push_back(node.get());
            parent->children.push_back(std::move(node));
        }
        held.clear();
        return;
    }
    if (!document->find_definition(definition_id)) return;
    created.clear();
    for (std::int32_t i = 1; i <= count; ++i) {
        // The shift multiplies from the left, so it runs along the parent's axes, unaffected by
        // any turn or scale in base. A base at x = 5 with a step of 2 gives 7, 9, 11.
        const Mat4 placement = Mat4::translation(step * float(i)) * base;
        SceneNode* node = document->create_instance(parent, definition_id,
                                                    "Array " + std::to_string(i), placement, true);
        if (node) created.push_back(node);
    }
    executed = !created.empty();
}

void ArrayInstancesCommand::undo() {
    if (!executed || !parent) return;
    held.clear();
    for (SceneNode* node : created) {
        SceneNodePtr slot;
        if (parent->detach_child(node, slot)) held.push_back(std::move(slot));
    }
    created.clear();
}

void QuickRotateNodesCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    // Set before the checks: a run that one of them stops leaves no children, and a later redo
    // then does nothing.
    executed = true;
    if (!document || nodes.empty() || !nodes[0] || axis < 0 || axis > 2) return;
    Aabb box;
    if (!document->node_world_bounds(nodes[0], box)) return;
    // One pivot, measured before anything turns, serves all the nodes. A first box from (0, 0, 0)
    // to (4, 2, 2) gives (2, 1, 1).
    const Vec3 pivot = (box.min + box.max) * 0.5f;
    const Vec3 direction = axis == 0 ? Vec3{1, 0, 0} : axis == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    const Mat4 rotation = rotation_about_axis(pivot, direction, angle * 0.017453292f);
    for (SceneNode* listed : nodes) {
        if (!listed || listed == document->root()) continue;
        SceneNode* node = listed;
        if (copy) {
            auto duplicate = std::make_unique<DuplicateNodeCommand>(document, node, true);
            duplicate->redo();
            if (!duplicate->executed || !duplicate->copy) continue;
            node = duplicate->copy;
            // The duplicate is listed ahead of its own transform, so undo, running backwards,
            // resets the transform while the copy still exists.
            children.push_back(std::move(duplicate));
        }
        SceneNode* parent = document->parent_of(node);
        if (!parent) continue;
        Mat4 parent_world;
        if (!document->node_world_transform(parent, parent_world)) continue;
        // Read from the right: into world space, turn about the world pivot, then back into the
        // parent's space, where node transforms are stored.
        const Mat4 turned = parent_world.inverse() * rotation * parent_world * node->transform;
        auto set = std::make_unique<SetNodeTransformCommand>(document, node, turned);
        set->redo();
        if (!set->executed) continue;
        children.push_back(std::move(set));
        rotated.push_back(node);
    }
}

void QuickRotateNodesCommand::undo() {
    undo_children(children);
}

}  // namespace zelkor
