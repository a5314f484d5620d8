// The document model: the scene-node tree with the model mesh at its root,
// component definitions with their locked id index, tags, scenes, section
// planes, lights, text labels and the document settings, plus the walks and
// queries over them. Trees are walked iteratively, so deep nesting from loaded
// files cannot exhaust the stack. Nodes keep parent links, so the membership
// rule of a node operation costs O(1) amortised instead of a walk.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/foundation/stable_vector.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {

struct SceneNode;
struct BendFrame;
struct BendPart;
struct KelvoNodeTarget;
using SceneNodePtr = std::unique_ptr<SceneNode>;

// The children of a scene node, in order and owned, never null. It reads like a std::vector of
// owning pointers that cannot be changed in place: every change is one of the operations
// below, which link each child that enters to its parent and unlink each child that leaves,
// so a node's parent is known without a search. Cost: as std::vector, plus one pointer write
// per child moved in or out.
class ChildList {
  public:
    using Slots = std::vector<SceneNodePtr>;
    using value_type = SceneNodePtr;
    using size_type = std::size_t;
    using const_iterator = Slots::const_iterator;
    using iterator = const_iterator;
    using const_reverse_iterator = Slots::const_reverse_iterator;
    using reverse_iterator = const_reverse_iterator;

    explicit ChildList(SceneNode* owner) : owner_(owner) {}
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList();

    const_iterator begin() const { return slots_.begin(); }
    const_iterator end() const { return slots_.end(); }
    const_reverse_iterator rbegin() const { return slots_.rbegin(); }
    const_reverse_iterator rend() const { return slots_.rend(); }
    size_type size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const SceneNodePtr& operator[](size_type i) const { return slots_[i]; }
    const SceneNodePtr& front() const { return slots_.front(); }
    const SceneNodePtr& back() const { return slots_.back(); }
    void reserve(size_type n) { slots_.reserve(n); }

    // Appends the node (a null one is dropped) and returns it.
    SceneNode* push_back(SceneNodePtr node);
    // Inserts the node before AT (a null one is dropped); the position of the inserted node.
    iterator insert(const_iterator at, SceneNodePtr node);
    // Takes the child at AT out of the list and hands it over.
    SceneNodePtr take(const_iterator at);
    // Takes every child out, in order.
    Slots take_all();
    // Removes and destroys children.
    iterator erase(const_iterator at);
    iterator erase(const_iterator first, const_iterator last);
    void pop_back();
    void clear();

  private:
    Slots slots_;
    SceneNode* owner_;
};

// A node of the document tree. Destroying a node destroys its subtree (without
// recursion).
struct SceneNode {
    static constexpr std::uint32_t Group = 0;
    static constexpr std::uint32_t ComponentInstance = 2;

    std::string name;
    std::uint32_t kind = Group;
    Mat4 transform;
    Mesh mesh;
    std::string definition_id;
    ChildList children{this};
    std::int32_t tag = -1;
    bool visible = true;
    bool locked = false;
    bool open = false;
    std::int32_t material = -1;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool cast_shadows = true;
    bool receive_shadows = true;

    SceneNode();
    ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
    SceneNode& operator=(SceneNode&& other) noexcept;

    // First node below this one with exactly this name, depth first, parents
    // before children; null when none.
    SceneNode* find_by_name(const std::string& text) const;
    // Number of nodes below this node, all depths.
    std::size_t descendant_count() const;
    // Search at and below this node; the accumulated transform is parent x
    // own transform down the path.
    bool find_world_transform(const Mat4& parent, const SceneNode* sought, Mat4& out) const;
    // Position of a direct child; the child count when it is not one.
    std::size_t child_index(const SceneNode* child) const;
    // Moves a direct child's owning pointer into the slot (destroying what the
    // slot held) and removes its place; false when it is not a direct child.
    bool detach_child(const SceneNode* child, SceneNodePtr& slot);
    // Inserts the held node at the index (clamped), empties the slot and
    // returns the inserted node.
    SceneNode* insert_child_at(SceneNodePtr& slot, std::size_t index);
    // Raises by one every tag index at or above `index`, this node and every
    // descendant included: the reverse of the lowering a tag deletion does.
    void shift_tag_indices_from(std::int32_t index);
    // Appends every component instance below this node (pre-order, instances searched
    // below instances too) whose definition id equals the text; the list is not cleared.
    void collect_instances_of(const std::string& definition_id, std::vector<SceneNode*>& out) const;

    // The node whose children hold this one; null for a root and for a node held outside
    // any tree.
    SceneNode* parent() const { return parent_; }

  private:
    friend class ChildList;
    friend const SceneNode* tree_top(const SceneNode& node);

    SceneNode* parent_ = nullptr;
    // The top of the tree as found at a tree change count (see tree_top); 0: not yet found.
    mutable std::atomic<std::uint64_t> top_stamp_{0};
    mutable std::atomic<const SceneNode*> top_{nullptr};
};

// True while a node lives at this address; reads nothing through the pointer, so a
// destroyed node's pointer may be passed.
bool is_live_node(const SceneNode* node);
// The node at the top of the tree that holds this one (the node itself when it has no
// parent). Remembered per node until the next change of any node's children, so repeated
// questions cost O(1) and the first one after a change the depth.
const SceneNode* tree_top(const SceneNode& node);

// A fresh node with every default; the only way nodes are created.
SceneNodePtr make_scene_node();
// Moves source into target (source becomes null) and destroys the old target.
void assign_node_ptr(SceneNodePtr& target, SceneNodePtr& source);
// Deep copy of a subtree; the copy's locked and open flags are false.
SceneNodePtr clone_node(const SceneNode& node);
// The node's parent when the node lies below the subtree root, or null; the same answer as a
// depth-first search, found through the parent links.
SceneNode* find_parent(const SceneNode* subtree_root, const SceneNode* node);

struct ComponentDefinition {
    std::string id;
    std::string name;
    std::string category;
    Mesh mesh;
    std::int32_t interact_axis = 2;  // 0 X, 1 Y, other Z
    float interact_angle = 0.0f;     // degrees; |angle| <= 1e-4: no click behaviour
    std::string default_material;

    ComponentDefinition() = default;
    ComponentDefinition(const ComponentDefinition&) = default;
    ComponentDefinition(ComponentDefinition&&) noexcept = default;
    ComponentDefinition& operator=(const ComponentDefinition&) = default;
    ComponentDefinition& operator=(ComponentDefinition&&) noexcept = default;
};

struct Tag {
    std::string name;
    bool visible = true;
};

struct SectionCutCache;

struct SectionPlane {
    std::string name;
    Vec3 point{0.0f, 0.0f, 1.5f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    bool active = false;

    // The interactive program's cached cut of the visible model by this plane (lines and
    // fill), rebuilt when stale; defined there.
    const SectionCutCache& cut_overlay() const;
};

// Light kinds: 0 sun, 1 rect, 2 point, 3 spot.
enum LightKind : std::int32_t { kLightSun = 0, kLightRect = 1, kLightPoint = 2, kLightSpot = 3 };

struct Light {
    std::string name;
    std::int32_t kind = kLightPoint;
    Vec3 position{0.0f, 0.0f, 2.5f};
    Vec3 direction{0.0f, 0.0f, -1.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    std::array<float, 2> size{1.0f, 1.0f};
    std::array<float, 3> colour{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    bool enabled = true;
    float cone_inner = 20.0f;
    float cone_outer = 35.0f;
};

// Kind from its name ("sun", "rect"/"area", "point"/"omni", "spot"); false for
// a null text or any other name. Exact, case-sensitive.
bool parse_light_kind(const char* text, std::int32_t& kind);
// "sun", "rect", "point", "spot" or "unknown".
const char* light_kind_name(std::int32_t kind);

struct TextLabel {
    std::string text;
    Vec3 position;
    float height = 0.3f;
    std::int32_t tag_index = -1;
};

struct SceneProps {
    bool saved = false;
    bool ortho = false;
    float ortho_height = 10.0f;
    std::uint32_t style_flags = 0;
    float fog = 0.0f;
    bool section_cuts = false;
    std::int32_t active_section = -1;
    bool shadows_on = false;
    std::int32_t shadow_time = 0;
    std::int32_t shadow_day = 0;
    std::vector<std::string> hidden_tags;

    // Writes the record into the interactive program's live view: mode 1 the projection only,
    // mode 0 everything else. A record that is not saved changes nothing. Defined by the
    // interactive program, which owns the live view.
    void apply(std::uint8_t mode) const;
};

struct Scene {
    std::string name;
    Vec3 eye{8.0f, -12.0f, 6.0f};
    Vec3 target{0.0f, 0.0f, 2.0f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    float fov = 45.0f;
    std::string photo;
    std::vector<float> photo_match;
    SceneProps props;

    // Moves the interactive program's orbit and view camera to this camera (perspective,
    // ortho height 20; a tilted up vector held while the orbit stays); defined there.
    void apply_camera() const;
};

struct Camera {
    Vec3 eye;
    Vec3 target;
    Vec3 up{0.0f, 0.0f, 1.0f};
    float fov = 45.0f;
    bool ortho = false;
    float ortho_height = 20.0f;
};

// The document's default view camera.
Camera default_view_camera();

// One node that contributes geometry to a walk.
struct VisibleMesh {
    Mat4 world;
    const Mesh* mesh = nullptr;
    const SceneNode* node = nullptr;
    std::int32_t material = -1;
};

struct MeshPlacement {
    Mat4 world;
    const Mesh* mesh = nullptr;
};

// True when the mesh has an alive face; memoised per thread by the mesh's
// serial and the face array's change stamp.
bool mesh_has_alive_faces(const Mesh& mesh);

// I - 2 n n^T with n the normalised normal; identity for a near-zero normal.
Mat4 reflection_matrix(Vec3 normal);
// T(point) x reflection_matrix(normal) x T(-point).
Mat4 reflection_about_plane(Vec3 point, Vec3 normal);

// The document's definitions. Each stays at one address while others are added, inserted
// or removed, so a record that names a definition's mesh (the mesh being edited while a
// component is open, an undo record) stays valid until that definition itself goes.
using DefinitionList = StableVector<ComponentDefinition>;

class Document {
  public:
    // Id lookup cache over the definitions; may be stale, guarded by its mutex.
    struct DefinitionIndex {
        std::mutex mutex;
        std::unordered_map<std::string, std::uint64_t> map;
        DefinitionIndex() { map.max_load_factor(1.0f); }
    };

    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    Document(Document&& other) noexcept;
    Document& operator=(Document&& other) noexcept;

    // Takes over the source while keeping this document's root node object,
    // so pointers to the root and the model mesh stay valid.
    void adopt(Document& source);
    // Back to a new empty model; units, snapping and shadows are kept.
    void clear();

    SceneNode* root() const { return root_.get(); }
    Mesh& model_mesh() { return root_->mesh; }
    const std::shared_ptr<DefinitionIndex>& definition_index() const { return definition_index_; }

    // --- definitions -------------------------------------------------------
    ComponentDefinition* find_definition(const std::string& id) const;
    int find_definition_index(const std::string& id) const;
    ComponentDefinition* add_definition(ComponentDefinition definition);
    std::size_t definition_count() const { return definitions.size(); }
    bool rename_definition(int position, const std::string& name);
    bool set_definition_category(int position, const std::string& category);
    bool delete_definition(int position);
    int duplicate_definition(int position);
    int make_instance_unique(SceneNode* node);
    std::size_t count_instances_of(const ComponentDefinition& definition) const;
    std::size_t count_unused_definitions() const;

    // --- locating nodes ----------------------------------------------------
    bool contains_node(const SceneNode* node) const;
    SceneNode* parent_of(const SceneNode* node) const;
    SceneNode* child_toward(const SceneNode* ancestor, const SceneNode* node) const;
    std::size_t node_depth(const SceneNode* node) const;
    SceneNode* find_node_by_name(const std::string& name) const;
    SceneNode* explodable_at(std::size_t n) const;

    // --- creating and changing nodes ---------------------------------------
    SceneNode* create_group(SceneNode* parent, const std::string& name);
    SceneNode* create_instance(SceneNode* parent, const std::string& definition_id,
                               const std::string& name, const Mat4& local, bool copy_mesh);
    bool rename_node(SceneNode* node, const std::string& name);
    bool set_node_tag(SceneNode* node, std::int32_t tag_index);
    bool set_node_visible(SceneNode* node, bool visible);
    bool toggle_node_visible(SceneNode* node);
    bool set_node_transform(SceneNode* node, const Mat4& transform);
    bool set_node_translation(SceneNode* node, Vec3 translation);
    bool translate_node(SceneNode* node, Vec3 delta);
    bool rotate_node(SceneNode* node, float ax, float ay, float az);
    bool scale_node(SceneNode* node, float factor);
    bool set_node_scale(SceneNode* node, float factor);
    bool mirror_node(SceneNode* node, Vec3 normal);
    bool bake_node_transform(SceneNode* node);
    bool reparent_node(SceneNode* node, SceneNode* new_parent);
    SceneNode* duplicate_node(SceneNode* node);
    bool scale_transform_in_parent(const SceneNode* node, Vec3 factors, Vec3 pivot,
                                   Mat4& out) const;
    bool scale_transform_along_own_axes(const SceneNode* node, Vec3 factors, Vec3 pivot,
                                        Mat4& out) const;

    // --- tags --------------------------------------------------------------
    std::size_t tag_count() const { return tags.size(); }
    int find_tag(const std::string& name) const;
    int ensure_tag(const std::string& name);
    bool rename_tag(int position, const std::string& name);
    bool set_tag_visible(int position, bool visible);
    int duplicate_tag(int position);
    bool delete_tag(int position);
    std::size_t count_nodes_with_tag(int position) const;
    // Tags that neither a node nor an alive face (of any mesh of the document) uses.
    std::size_t count_unused_tags() const;
    std::size_t count_faces_with_tag(int position, const Mesh* mesh = nullptr) const;

    // --- scenes, sections, lights, labels ----------------------------------
    int add_scene(Scene scene);
    int find_scene(const std::string& name) const;
    bool rename_scene(int position, const std::string& name);
    int duplicate_scene(int position);
    bool delete_scene(int position);
    std::size_t scene_count() const { return scenes.size(); }

    std::size_t section_count() const { return sections.size(); }
    int add_section(SectionPlane section);
    int find_section(const std::string& name) const;
    bool rename_section(int position, const std::string& name);
    bool set_section_active(int position, bool active);
    bool update_section(int position, Vec3 point, Vec3 normal);
    bool delete_section(int position);
    const SectionPlane* active_section() const;

    int add_light(Light light);
    bool update_light(int position, const Light& light);
    bool set_light_enabled(int position, bool enabled);
    bool delete_light(int position);

    int add_label(const TextLabel& label);

    // --- walks and queries -------------------------------------------------
    const Mesh& node_mesh(const SceneNode* node) const;
    Mesh& mutable_node_mesh(SceneNode* node);
    void collect_visible_meshes(std::vector<VisibleMesh>& out,
                                const Mesh* override_root = nullptr) const;
    // The shown meshes with any line to draw: those of collect_visible_meshes and, in tree
    // order among them, meshes that hold nothing but loose edges (which that walk passes over).
    void collect_line_meshes(std::vector<VisibleMesh>& out,
                             const Mesh* override_root = nullptr) const;
    void collect_mesh_placements(std::vector<MeshPlacement>& out) const;
    void collect_hidden_meshes(std::vector<VisibleMesh>& out,
                               const Mesh* override_root = nullptr) const;
    // The visible walk from one node with a parent transform and an inherited material;
    // LOOSE_EDGES lists meshes of loose edges only too.
    void walk_visible(const SceneNode* node, const Mat4& parent, const Mesh* override_root,
                      std::vector<VisibleMesh>& out, std::int32_t inherited,
                      bool loose_edges = false) const;
    void walk_hidden(const SceneNode* node, const Mat4& parent, const Mesh* override_root,
                     bool hidden_above, std::vector<VisibleMesh>& out) const;
    bool node_world_transform(const SceneNode* node, Mat4& out) const;
    Mat4 node_world_transform_or(const SceneNode* node, const Mat4& fallback) const;
    bool node_local_bounds(const SceneNode* node, Aabb& out) const;
    bool node_world_bounds(const SceneNode* node, Aabb& out) const;
    bool nodes_world_bounds(const std::vector<SceneNode*>& nodes, Aabb& out) const;
    // NODE's new local transform when it is scaled by FACTORS along its own axes about
    // ANCHOR (in its own coordinates); false when NODE is not in the document or the result
    // is not finite.
    bool scale_node_own_axes(const SceneNode* node, Vec3 factors, Vec3 anchor, Mat4& out) const;
    // NODE's new local transform when it is scaled by FACTORS along the world axes about the
    // world point ANCHOR; false when the factors would shear it (factors of different size on
    // world axes that one of its own axes mixes), when NODE is not in the document or the
    // result is not finite.
    bool scale_node_world(const SceneNode* node, Vec3 factors, Vec3 anchor, Mat4& out) const;
    bool world_bounds(Aabb& out) const;
    // A new mesh in `out` holding all shown geometry in world coordinates;
    // default-material faces take the material inherited at their node.
    Mesh& flatten_world(Mesh& out, const Mesh* override_root = nullptr) const;
    // Sum of the shown meshes' face areas, each placement counted, untransformed.
    float shown_face_area() const;
    // The same sum over SHOWN, a list collect_visible_meshes gave, for a caller that walks once.
    static float shown_face_area(const std::vector<VisibleMesh>& shown);
    std::size_t count_groups() const;
    std::size_t count_instances() const;
    std::size_t count_explodables() const;
    bool is_empty() const;

    // --- bending about a vertical axis (core/document/bend_frame.cpp) ------
    // The frame's bounds and edges from the node's local bounds; false (the frame
    // cleared) when the node has none.
    bool bend_frame_from_bounds(const SceneNode* node, BendFrame& frame) const;
    // The bounds, max(n, 2) slices and the cut parts; false when the length is not above
    // 1e-6 or no part bears geometry.
    bool prepare_bend_frame(SceneNode* node, std::int32_t n, BendFrame& frame) const;
    // One part per node of the subtree whose shown mesh has an alive face or a curve with
    // a point, pre-order, hidden nodes included; M carries the node's mesh into the frame.
    void collect_bend_parts(SceneNode* node, const Mat4& m, bool instance,
                            const BendFrame& frame, std::int32_t n,
                            std::vector<BendPart>& parts) const;

    // --- grip-box deformation (core/document/kelvo_targets.cpp) ------------
    // The box a grip-box deformation of the nodes starts from: one node's subtree in its own
    // frame (FRAME its world transform, OWN_FRAME set), several nodes' world box (FRAME the
    // identity). Null entries are ignored; false when no node is left, a bound fails or the
    // box is not finite.
    bool scaling_box(const std::vector<SceneNode*>& nodes, Aabb& box, Mat4& frame,
                     bool& own_frame) const;
    // Appends one target per node at and below NODE (pre-order, children in order) whose
    // shown mesh has an alive face or an alive curve with points; M carries NODE's mesh into
    // box space, each child's its own transform after it. INSTANCE marks NODE as a component
    // instance to be made unique when its definition has two or more instances; the nodes
    // below are always marked so.
    void collect_kelvo_targets(SceneNode* node, const Mat4& m, bool instance,
                               std::vector<KelvoNodeTarget>& out) const;

    // --- data ----------------------------------------------------------------
    DefinitionList definitions;
    std::vector<Tag> tags;
    std::vector<Scene> scenes;
    std::vector<SectionPlane> sections;
    std::vector<Light> lights;
    std::vector<TextLabel> labels;
    std::int32_t length_unit = 2;  // 0 mm, 1 cm, 2 m, 3 in, 4 ft, 5 architectural
    std::int32_t length_precision = -1;
    bool length_snap_on = false;
    float length_snap = 0.01f;
    std::int32_t angle_precision = 1;
    bool angle_snap_on = true;
    float angle_snap = 15.0f;
    bool shadows_on = false;
    std::int32_t shadow_time = 810;
    std::int32_t shadow_day = 312;
    bool view_saved = false;
    Camera view = default_view_camera();

  private:
    // The membership rule: the node is below the root (not the root itself).
    bool below_root(const SceneNode* node) const;
    void copy_settings_from(const Document& source);
    void take_lists_from(Document& source);

    SceneNodePtr root_;
    std::shared_ptr<DefinitionIndex> definition_index_;
};

}  // namespace zelkor
