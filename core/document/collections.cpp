// Tags, scenes, section planes, lights and labels: the flat lists of the
// document with their naming rules, the single active section plane and the
// renumbering that deleting a tag needs. Cost: linear in the list (and the
// tree, for tag use counts).
#include <cstring>

#include "core/document/document.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

// The sign is tested first because a negative position cast to size_t would turn into a huge
// value. An empty list refuses every position.
template <typename List>
bool bad_position(const List& list, int position) {
    return position < 0 || static_cast<std::size_t>(position) >= list.size();
}

// Comparison is exact and case-sensitive, and the first match wins when names repeat.
template <typename List>
int find_named(const List& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
    return -1;
}

// Rename within a list: refuse a bad position or empty name, accept the own
// name unchanged, refuse a name another record holds.
template <typename List>
bool rename_in(List& list, int position, const std::string& name) {
    if (bad_position(list, position) || name.empty()) return false;
    // This must precede the search, which would otherwise find the record itself and refuse the
    // rename.
    if (list[position].name == name) return true;
    if (find_named(list, name) >= 0) return false;
    list[position].name = name;
    return true;
}

// The naming rule of added scenes, sections and lights: an empty name becomes
// base + (count + 1); a taken name gets "_2", "_3", ... after its stem.
template <typename List>
std::string unique_added_name(const List& list, std::string name, const char* base) {
    // With three scenes an unnamed one becomes "Scene 4". If an earlier deletion left a "Scene 4"
    // among those three, the result is "Scene 4_2".
    if (name.empty()) name = base + std::to_string(list.size() + 1);
    // The stem stays fixed while the counter runs, so the tries are "A_2", "A_3" and not "A_2_3".
    const std::string stem = name;
    for (unsigned n = 2; find_named(list, name) >= 0; ++n) name = stem + "_" + std::to_string(n);
    return name;
}

// The " copy", " copy2", ... rule of duplicated tags and scenes.
template <typename List>
std::string copy_name(const List& list, const std::string& source) {
    // Duplicating "Plan" gives "Plan copy", then "Plan copy2". Duplicating "Plan copy" itself
    // gives "Plan copy copy", as the source name is not taken apart.
    std::string candidate = source + " copy";
    for (unsigned n = 2; find_named(list, candidate) >= 0; ++n)
        candidate = source + " copy" + std::to_string(n);
    return candidate;
}

// Later records move down by one, so positions a caller holds past this one must be adjusted.
template <typename List>
bool erase_at(List& list, int position) {
    if (bad_position(list, position)) return false;
    list.erase(list.begin() + position);
    return true;
}

}  // namespace

// --- tags ---------------------------------------------------------------------

int Document::find_tag(const std::string& name) const {
    return find_named(tags, name);
}

// A tag that exists is returned with its visibility as it is; a new one starts visible. Appending
// keeps the existing tag positions valid.
int Document::ensure_tag(const std::string& name) {
    const int found = find_tag(name);
    if (found >= 0) return found;
    tags.push_back(Tag{name, true});
    return static_cast<int>(tags.size() - 1);
}

bool Document::rename_tag(int position, const std::string& name) {
    return rename_in(tags, position, name);
}

bool Document::set_tag_visible(int position, bool visible) {
    if (bad_position(tags, position)) return false;
    tags[position].visible = visible;
    return true;
}

int Document::duplicate_tag(int position) {
    if (bad_position(tags, position)) return -1;
    // The copy is completed before push_back, which may reallocate the list and invalidate
    // references into it. Only the tag record is duplicated; nodes keep the tag they had.
    Tag copy{copy_name(tags, tags[position].name), tags[position].visible};
    tags.push_back(std::move(copy));
    return static_cast<int>(tags.size() - 1);
}

bool Document::delete_tag(int position) {
    if (bad_position(tags, position)) return false;
    // A tag still used by a counted node is refused before anything changes.
    if (count_nodes_with_tag(position) > 0) return false;
    tags.erase(tags.begin() + position);
    // Nodes refer to tags by position, so after the erase the higher positions drop by one: with
    // tag 2 deleted, a node on 5 goes to 4 and one on 1 stays.
    if (root_) {
        if (root_->tag > position) --root_->tag;
        detail::for_each_below(root_.get(), [&](const SceneNode* n) {
            // The walker hands out const nodes; they belong to this non-const document, so casting
            // the const away to write is allowed.
            auto* node = const_cast<SceneNode*>(n);
            if (node->tag > position) --node->tag;
            return true;
        });
    }
    // Labels on the deleted tag become untagged rather than silently moving
    // onto the tag that slid into its place.
    for (auto& label : labels) {
        if (label.tag_index == position)
            label.tag_index = -1;
        else if (label.tag_index > position)
            --label.tag_index;
    }
    return true;
}

std::size_t Document::count_nodes_with_tag(int position) const {
    std::size_t count = 0;
    if (!root_) return 0;
    detail::for_each_below(root_.get(), [&](const SceneNode* n) {
        if (n->tag == position) ++count;
        return true;
    });
    return count;
}

std::size_t Document::count_unused_tags() const {
    // The tags count_node_usage finds unused (no node on the tag, no alive face on its layer),
    // found without counting every face: the nodes' tags first, then the faces only while some
    // tag has neither, a tag taken off the list at its first face. The window's tag line asks
    // this on every paint of a model of 100,000 nodes, whose tags the nodes use.
    std::vector<std::uint8_t> used(tags.size(), 0);
    // The number of tags with no use found so far; it only falls, and what is left at the end is
    // the result.
    std::size_t open = tags.size();
    // Negative and out-of-range indices are ignored, and the flag makes a tag count once. With
    // four tags, nodes on 0 and 2 and a face on 3, open goes 4, 3, 2, 1.
    const auto use = [&](std::int32_t t) {
        if (t >= 0 && static_cast<std::size_t>(t) < used.size() && !used[t]) {
            used[t] = 1;
            --open;
        }
    };
    const auto use_faces = [&](const Mesh& mesh) {
        for (const Face& f : mesh.faces()) {
            // Checked at each face, so a large mesh is left as soon as the last open tag is found.
            if (open == 0) return;
            if (f.alive) use(f.layer);
        }
    };
    if (root_) {
        detail::for_each_below(root_.get(), [&](const SceneNode* n) {
            use(n->tag);
            return true;
        });
    }
    // Definition meshes hold faces outside the node tree, so a tag used only there still counts as
    // used.
    for (std::size_t i = 0; open != 0 && i < definitions.size(); ++i) use_faces(definitions[i].mesh);
    if (root_ && open != 0) {
        // The root's own mesh is handled apart from the walk over the nodes below it.
        use_faces(root_->mesh);
        detail::for_each_below(root_.get(), [&](const SceneNode* n) {
            use_faces(n->mesh);
            return open != 0;
        });
    }
    return open;
}

namespace {

// Dead faces remain in the face list with their layer value, so alive has to be tested as well.
std::size_t faces_on_layer(const Mesh& mesh, int layer) {
    std::size_t count = 0;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (face.alive && face.layer == layer) ++count;
    }
    return count;
}

}  // namespace

// Opens a gap at the index, for this node and those below it: with index 1, tags 0, 1 and 3 become
// 0, 2 and 4. For an index of 0 or more, negative tags stay as they are.
void SceneNode::shift_tag_indices_from(std::int32_t index) {
    if (tag >= index) ++tag;
    detail::for_each_below(this, [&](const SceneNode* n) {
        auto* node = const_cast<SceneNode*>(n);
        if (node->tag >= index) ++node->tag;
        return true;
    });
}

// A mesh passed in is counted in place of the root's mesh, not in addition to it. Each definition
// is counted once, however many nodes place it.
std::size_t Document::count_faces_with_tag(int position, const Mesh* mesh) const {
    if (position < 0 || !root_) return 0;
    std::size_t count = faces_on_layer(mesh ? *mesh : root_->mesh, position);
    detail::for_each_below(root_.get(), [&](const SceneNode* n) {
        count += faces_on_layer(n->mesh, position);
        return true;
    });
    for (const auto& d : definitions) count += faces_on_layer(d.mesh, position);
    return count;
}

// --- scenes -------------------------------------------------------------------

int Document::add_scene(Scene scene) {
    // The name is settled while the scene is still outside the list, so it cannot collide with
    // itself.
    scene.name = unique_added_name(scenes, std::move(scene.name), "Scene ");
    scenes.push_back(std::move(scene));
    return static_cast<int>(scenes.size() - 1);
}

int Document::find_scene(const std::string& name) const {
    return find_named(scenes, name);
}

bool Document::rename_scene(int position, const std::string& name) {
    return rename_in(scenes, position, name);
}

int Document::duplicate_scene(int position) {
    if (bad_position(scenes, position)) return -1;
    // This reference is valid only until push_back, which may move the list's storage; all reads
    // from it happen before.
    const Scene& source = scenes[position];
    Scene copy;
    copy.name = copy_name(scenes, source.name);
    copy.eye = source.eye;
    copy.target = source.target;
    copy.up = source.up;
    copy.fov = source.fov;
    scenes.push_back(std::move(copy));
    return static_cast<int>(scenes.size() - 1);
}

bool Document::delete_scene(int position) {
    return erase_at(scenes, position);
}

// --- section planes -------------------------------------------------------------

int Document::add_section(SectionPlane section) {
    section.name = unique_added_name(sections, std::move(section.name), "Section ");
    sections.push_back(std::move(section));
    return static_cast<int>(sections.size() - 1);
}

int Document::find_section(const std::string& name) const {
    return find_named(sections, name);
}

bool Document::rename_section(int position, const std::string& name) {
    return rename_in(sections, position, name);
}

// Activating clears every section first, so that at most one is active afterwards. Deactivating
// touches only the given section and activates no other.
bool Document::set_section_active(int position, bool active) {
    if (bad_position(sections, position)) return false;
    if (active) {
        for (auto& s : sections) s.active = false;
    }
    sections[position].active = active;
    return true;
}

// The normal is stored as given, without normalising; name and active flag are kept.
bool Document::update_section(int position, Vec3 point, Vec3 normal) {
    if (bad_position(sections, position)) return false;
    sections[position].point = point;
    sections[position].normal = normal;
    return true;
}

bool Document::delete_section(int position) {
    return erase_at(sections, position);
}

// Returns the first active section in list order, or null. The pointer leads into the list, so
// adding or deleting sections can invalidate it.
const SectionPlane* Document::active_section() const {
    for (const auto& s : sections)
        if (s.active) return &s;
    return nullptr;
}

// --- lights -----------------------------------------------------------------------

int Document::add_light(Light light) {
    light.name = unique_added_name(lights, std::move(light.name), "Light ");
    lights.push_back(std::move(light));
    return static_cast<int>(lights.size() - 1);
}

bool Document::update_light(int position, const Light& light) {
    if (bad_position(lights, position)) return false;
    // The stored name is set aside before the whole record is overwritten, then put back. The name
    // in the argument is thus ignored, and an update cannot introduce a duplicate name.
    std::string name = std::move(lights[position].name);
    lights[position] = light;
    lights[position].name = std::move(name);
    return true;
}

bool Document::set_light_enabled(int position, bool enabled) {
    if (bad_position(lights, position)) return false;
    lights[position].enabled = enabled;
    return true;
}

bool Document::delete_light(int position) {
    return erase_at(lights, position);
}

// The match is exact and case-sensitive, and kind is written only on success. "area" and "omni"
// are input aliases: light_kind_name turns them back into "rect" and "point".
bool parse_light_kind(const char* text, std::int32_t& kind) {
    if (!text) return false;
    struct Row {
        const char* name;
        std::int32_t kind;
    };
    static constexpr Row kRows[] = {{"sun", kLightSun},    {"rect", kLightRect},
                                    {"area", kLightRect},  {"point", kLightPoint},
                                    {"omni", kLightPoint}, {"spot", kLightSpot}};
    for (const auto& row : kRows) {
        if (std::strcmp(text, row.name) == 0) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

const char* light_kind_name(std::int32_t kind) {
    switch (kind) {
        case kLightSun:
            return "sun";
        case kLightRect:
            return "rect";
        case kLightPoint:
            return "point";
        case kLightSpot:
            return "spot";
        default:
            return "unknown";
    }
}

// --- labels -----------------------------------------------------------------------

int Document::add_label(const TextLabel& label) {
    if (label.text.empty()) return -1;
    labels.push_back(label);
    return static_cast<int>(labels.size() - 1);
}

}  // namespace zelkor
