// Small documents for the node tests: groups holding unit cubes at given places.
#pragma once
#include <string>

#include "core/document/document.h"
#include "core/mesh/mesh_fixtures.h"

namespace zelkor::testing_fixtures {

// A group under the parent whose own mesh is a unit cube with its min corner at `at`
// (in the group's frame); the group's transform is the identity.
inline SceneNode* add_cube_group(Document& document, SceneNode* parent, const std::string& name,
                                 Vec3 at = {}) {
    SceneNode* group = document.create_group(parent, name);
    add_unit_cube(group->mesh, at);
    group->mesh.link_shared_edges();
    return group;
}

}  // namespace zelkor::testing_fixtures
