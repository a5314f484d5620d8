// The selection kit: queries that grow a small selection by a rule. Faces grown from seed
// faces (coplanar, parallel, perpendicular, material, layer, angle chain, area), faces taken
// from the whole mesh (parallel, perpendicular, same direction, layer, area), the face on
// the other side of a board, and component instances by definition, scope and tag. They
// only read. Cost: floods mark a byte per face; whole-mesh rules bucket the seeds' values so
// that each face meets only the seeds that can match it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelkor {

class Mesh;
class Document;
struct SceneNode;

enum class StRule : std::int32_t {
    connected_coplanar = 0,
    connected_parallel = 1,
    connected_perpendicular = 2,
    connected_material = 3,
    connected_layer = 4,
    parallel = 5,
    perpendicular = 6,
    same_direction = 7,
    same_layer = 8,
    connected_by_angle = 9,
    same_area = 10,
    connected_by_area = 11,
};

// The menu label of a rule; empty outside 0 to 11.
std::string st_rule_label(StRule rule);

// The faces the rule takes from the seeds (in range and alive), ascending and unique, the
// seeds always among them. `angle` (degrees) is read by connected_by_angle only.
std::vector<std::uint32_t> st_select_faces(const Mesh& mesh, const std::vector<std::uint32_t>& seeds,
                                           StRule rule, float angle);

// The nearest alive, visible face behind the face, facing the other way; none when there is
// no such face or the face is out of range or dead.
std::optional<std::uint32_t> st_opposite_face(const Mesh& mesh, std::uint32_t face);

// The valid selected nodes, then every other instance of the selected instances'
// definitions in the whole tree (depth-first pre-order).
std::vector<SceneNode*> st_instances_of(const Document& document,
                                        const std::vector<SceneNode*>& selected);

// The valid selected nodes, then the instances below the scope (the root when null) that
// match: by name, the selected instances' definitions; by tag, their tags; neither, every
// instance. With this_level_only only the scope's own children are looked at.
std::vector<SceneNode*> st_instances_where(const Document& document, const SceneNode* scope,
                                           const std::vector<SceneNode*>& selected,
                                           bool this_level_only, bool by_name, bool by_tag);

}  // namespace zelkor
