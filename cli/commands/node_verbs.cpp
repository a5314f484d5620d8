// groups and instances: list the nodes of one kind, describe one, or apply one
// document operation to it. An edit is saved when --out is given, before its
// result line; without --out it lives for the run only. Cost: one load, one tree walk for a
// listing (descendant counts gathered in the same pass), one operation.
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/commands/command_output.h"
#include "cli/commands/document_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/commands/tag_ref.h"
#include "core/document/tree_walk.h"
#include "core/math/axis_scales.h"

namespace zelkor {
namespace {

// Filled by position in cmd_groups and cmd_instances, so the order of the fields is part of the
// contract: a field added or moved here has to move in both brace lists too. Neighbours of the
// same type, such as the bools, would swap without a compile error.
struct VerbArgs {
    bool instances = false;  // the command's kind: instances, else groups
    std::filesystem::path out;  // where an edit is saved; empty: nowhere
    std::string name;
    // The _given flags record that an option was typed, which the value alone can't show: hiding a
    // node and not mentioning visibility both leave visible false.
    bool visible_given = false, visible = false;
    // These two, like reparent below, have no _given flag: empty means not asked for, so an empty
    // name or tag never counts as an edit.
    std::string rename, tag;
    bool translate_given = false;
    Vec3 translate;
    bool position_given = false;
    Vec3 position;
    bool scale_given = false;
    float scale = 1.0f;
    bool set_scale_given = false;
    float set_scale = 1.0f;
    bool rotate_given = false;
    Vec3 rotate;
    // make_unique takes effect only when instances is also set; run_node_verbs masks it for
    // groups.
    bool duplicate = false, delete_node = false, make_unique = false, bake = false;
    std::string reparent;
};

// The numbers are matched against the raw SceneNode kind, so they must stay in step with that
// enumeration. Any other value prints as "?" rather than failing.
const char* kind_word(std::uint32_t kind) {
    switch (kind) {
        case 0: return "Group";
        case 1: return "ComponentDef";
        case 2: return "ComponentInstance";
        default: return "?";
    }
}

// Elements 12 to 14 hold the translation, the same ones the --translate and --position result
// lines print.
std::string translation_text(const Mat4& t) {
    return format_g(t.m[12]) + "," + format_g(t.m[13]) + "," + format_g(t.m[14]);
}

std::string scale_text(const Mat4& t) {
    return xyz_text(axis_scales(t));
}

// A negative determinant of the upper 3x3 part means the transform mirrors. Scales of (-1, 1, 1)
// give -1 and so flip=1, while (-1, -1, 1) gives +1 and flip=0, because two mirrored axes amount
// to a rotation.
int flip_of(const Mat4& t) {
    return t.det3() < 0.0f ? 1 : 0;
}

// Nodes of the command's kind in its listing order. Instances: the root itself
// first when it is one, then every instance below; groups: every group below.
std::vector<SceneNode*> listed_nodes(const Document& doc, bool instances) {
    // The position in this vector is the index printed by list_nodes and searched for by
    // detail_line, so a change of order or filter changes both. The pointers are borrowed from the
    // document's tree. A document without a root gives an empty list.
    std::vector<SceneNode*> out;
    SceneNode* root = doc.root();
    if (!root) return out;
    const std::uint32_t kind = instances ? SceneNode::ComponentInstance : SceneNode::Group;
    if (instances && root->kind == kind) out.push_back(root);
    detail::for_each_below(root, [&](const SceneNode* n) {
        // The walk hands out const nodes although the list holds mutable pointers, hence the cast.
        if (n->kind == kind) out.push_back(const_cast<SceneNode*>(n));
        return true;
    });
    return out;
}

// Pre-order depth and descendant count of every node below the root, in one
// walk (the per-node queries would walk the tree once per listed node).
struct TreeFacts {
    // Both maps hold the root as well, at depth 0, because an instance listing may start with it.
    // The keys are node addresses, so the facts hold only while the tree stays unchanged.
    std::unordered_map<const SceneNode*, std::size_t> depth;
    std::unordered_map<const SceneNode*, std::size_t> descendants;
};

// Two steps: an explicit stack lays the nodes out parent first and records depths, then a backward
// pass over that order adds up the descendants. With root A, children B and C, and D under B, the
// order is A, B, D, C; going back, C and D get 0, B gets 1, and A gets (1+1)+(1+0)=3.
TreeFacts tree_facts(const Document& doc) {
    TreeFacts facts;
    const SceneNode* root = doc.root();
    if (!root) return facts;
    std::vector<const SceneNode*> order;
    struct Frame {
        const SceneNode* node;
        std::size_t depth;
    };
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
        // Copied, not referenced: the pop and the pushes below would invalidate a reference into
        // the stack.
        const Frame f = stack.back();
        stack.pop_back();
        order.push_back(f.node);
        facts.depth[f.node] = f.depth;
        // Pushed last child first, so that the first child is popped first and the order stays
        // pre-order.
        for (auto it = f.node->children.rbegin(); it != f.node->children.rend(); ++it) {
            stack.push_back({it->get(), f.depth + 1});
        }
    }
    // The test decrements i before the body runs, so the unsigned index goes from size-1 down to 0
    // without wrapping, and an empty order is skipped.
    for (std::size_t i = order.size(); i-- > 0;) {
        std::size_t count = 0;
        // Each child stands after its parent in the order, so its count is already final here.
        // Walking forwards would read zeros that operator[] has just inserted.
        for (const SceneNodePtr& c : order[i]->children) count += 1 + facts.descendants[c.get()];
        facts.descendants[order[i]] = count;
    }
    return facts;
}

std::string tag_part(const Document& doc, std::int32_t tag, bool instances) {
    // Every negative tag prints as -1, whatever its value. This test also has to precede the cast
    // to size_t below, which would turn a negative into a huge index.
    if (tag < 0) return "tag=-1";
    if (static_cast<std::size_t>(tag) < doc.tags.size()) {
        const std::string& name = doc.tags[tag].name;
        return "tag=" + std::to_string(tag) + ":" + (name.empty() ? "?" : name);
    }
    // The number is past the end of the tag table. With three tags, tag 7 prints as "tag=7" for an
    // instance and "tag=orphan 7" for a group.
    return (instances ? "tag=" : "tag=orphan ") + std::to_string(tag);
}

int list_nodes(const Document& doc, bool instances) {
    const std::vector<SceneNode*> nodes = listed_nodes(doc, instances);
    const TreeFacts facts = tree_facts(doc);
    if (instances) {
        std::cout << "instances=" << nodes.size() << "\n";
    } else {
        // This number comes from the document's own count, not from the rows, so a change to the
        // filter in listed_nodes doesn't reach it.
        std::cout << "groups=" << doc.count_groups() << "\n";
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const SceneNode& n = *nodes[i];
        std::cout << i << "  ";
        if (instances) {
            std::cout << n.definition_id << "  " << n.name << "  (";
        } else {
            const auto d = facts.descendants.find(&n);
            // children counts direct children only; descendants counts the whole subtree from
            // tree_facts.
            std::cout << n.name << "  children=" << n.children.size()
                      << "  descendants=" << (d == facts.descendants.end() ? 0 : d->second)
                      << "  (";
        }
        const auto depth = facts.depth.find(&n);
        std::cout << translation_text(n.transform) << ")  scale=(" << scale_text(n.transform)
                  << ")  " << tag_part(doc, n.tag, instances) << "  flip=" << flip_of(n.transform)
                  << "  depth=" << (depth == facts.depth.end() ? 0 : depth->second)
                  << "  visible=" << (n.visible ? 1 : 0) << "\n";
    }
    return 0;
}

int detail_line(const Document& doc, const VerbArgs& a) {
    const char* key = a.instances ? "instance_index=" : "group_index=";
    SceneNode* node = doc.find_node_by_name(a.name);
    if (!node) {
        // A name that isn't found is an answer, not an error: index -1 on stdout and exit 0.
        std::cout << key << "-1\n";
        return 0;
    }
    // The name lookup isn't limited to the command's kind. A node of another kind is still
    // described in full, but it isn't in the list, so its index stays -1.
    long long index = -1;
    const std::vector<SceneNode*> nodes = listed_nodes(doc, a.instances);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == node) {
            index = static_cast<long long>(i);
            break;
        }
    }
    std::cout << "node_name=" << node->name << " kind=" << kind_word(node->kind) << " ("
              << translation_text(node->transform) << ")  scale=(" << scale_text(node->transform)
              << ")  " << key << index << "  depth=" << doc.node_depth(node)
              << "  visible=" << (node->visible ? 1 : 0) << "\n";
    return 0;
}

// Returns the exit code: 0 for success, 2 when a tag or rename changes nothing, 1 for other
// failures, including a failed load or save. Each edit is applied in memory, then saved, then
// reported, so a failed save never follows a success line.
int run_node_verbs(const std::filesystem::path& in, const VerbArgs& a) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;

    const bool has_rename = !a.rename.empty();
    const bool has_tag = !a.tag.empty();
    const bool has_reparent = !a.reparent.empty();
    const bool make_unique = a.instances && a.make_unique;
    // The dispatcher has refused a run that asks for two edits: at most one of these is set.
    const char* verb = a.delete_node       ? "--delete"
                       : a.duplicate       ? "--duplicate"
                       : make_unique       ? "--make-unique"
                       : a.bake            ? "--bake"
                       : has_reparent      ? "--reparent"
                       : a.visible_given   ? "--visible"
                       : a.translate_given ? "--translate"
                       : a.position_given  ? "--position"
                       : a.scale_given     ? "--scale"
                       : a.set_scale_given ? "--set-scale"
                       : a.rotate_given    ? "--rotate"
                       : has_tag           ? "--tag"
                       : has_rename        ? "--rename"
                                           : nullptr;
    // No edit was asked for: without a name the whole kind is listed, with one that node is
    // described. Neither path saves, even when --out was given.
    if (verb == nullptr) return a.name.empty() ? list_nodes(doc, a.instances) : detail_line(doc, a);
    if (a.name.empty()) {
        std::cerr << verb << " requires --name\n";
        return 1;
    }
    // Handled before the kind check further down, since these two accept a node of either kind and
    // exit with 2 instead of 1.
    if (has_tag || has_rename) {
        // A node of either kind is tagged or renamed; finding nothing to change says what it
        // did not find (exit 2).
        SceneNode* node = doc.find_node_by_name(a.name);
        const char* command = a.instances ? "instances" : "groups";
        const auto not_found = [&](const std::string& what) {
            std::cerr << command << ": " << what << "; nothing was changed\n";
            return 2;
        };
        const std::string no_node = "no node is named \"" + a.name + "\"";
        if (has_tag) {
            std::int32_t index = -1;
            const bool tag_found = parse_tag_ref(doc, a.tag, index);
            // The order matters: set_node_tag runs only once the tag has been resolved and the
            // node is known to exist.
            const bool ok = tag_found && node != nullptr && doc.set_node_tag(node, index);
            if (ok && !save_edit(a.out, doc, materials, mesh)) return 1;
            std::cout << (ok ? "tagged=1\n" : "tagged=0\n");
            if (ok) return 0;
            // When both the node and the tag are unknown, the node is the one reported.
            if (node == nullptr) return not_found(no_node);
            return not_found("no tag is named or numbered \"" + a.tag + "\"");
        }
        if (node != nullptr && doc.rename_node(node, a.rename)) {
            if (!save_edit(a.out, doc, materials, mesh)) return 1;
            std::cout << "renamed=1 name=" << a.rename << "\n";
            return 0;
        }
        // The result line goes to stdout even when nothing changed; the reason goes to stderr
        // through not_found.
        std::cout << "renamed=0\n";
        return not_found(node == nullptr ? no_node : "the node could not be renamed");
    }

    SceneNode* node = doc.find_node_by_name(a.name);
    const std::uint32_t kind = a.instances ? SceneNode::ComponentInstance : SceneNode::Group;
    // An edit of a name that names no node of the command's kind says which name it was.
    const char* kind_word = a.instances ? "instance" : "group";
    std::string missing = std::string("no ") + kind_word + " is named \"" + a.name + "\"";
    // A node of the wrong kind is treated as missing: the hint is added while its kind can still
    // be read, then the pointer is cleared, so the null tests below cover both cases. Deleting
    // "Door" through groups when it is an instance reports: no group is named "Door" (it names an
    // instance).
    if (node != nullptr && node->kind != kind) {
        missing += node->kind == SceneNode::Group                ? " (it names a group)"
                   : node->kind == SceneNode::ComponentInstance ? " (it names an instance)"
                                                                : "";
        node = nullptr;
    }
    // Captures node by reference and so sees it after the kind check. The "no ... is named" reason
    // is added only for a null node; if the node exists and the operation refused it, the
    // operation's text stands alone.
    const auto fail_on = [&](const char* operation) {
        std::cerr << operation << (node == nullptr ? ": " + missing : std::string()) << "\n";
        return 1;
    };
    // A std::string, so that the comparisons below compare text and not pointers.
    const std::string verb_name(verb);

    if (verb_name == "--delete") {
        // Copied before the delete, because the result line must not read the name through a
        // pointer to a removed node.
        const std::string name = node ? node->name : std::string();
        if (!node || !delete_node(doc, node)) return fail_on("delete_node failed");
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "deleted=1 name=" << name << "\n";
    } else if (verb_name == "--duplicate") {
        SceneNode* copy = node ? doc.duplicate_node(node) : nullptr;
        if (!copy) return fail_on("duplicate_node failed");
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "duplicated=1 name=" << copy->name << "\n";
    } else if (verb_name == "--make-unique") {
        // A missing node is given -1 so that it shares the failure path with a negative result
        // from the call.
        const int index = node ? doc.make_instance_unique(node) : -1;
        if (index < 0) return fail_on("make_instance_unique failed");
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        // The definition id is read after the call, so it is the one the instance holds once the
        // edit is done.
        std::cout << "unique=1 definition_index=" << index << " id=" << node->definition_id
                  << "\n";
    } else if (verb_name == "--bake") {
        if (!node || !doc.bake_node_transform(node)) return fail_on("bake failed");
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "baked=1 name=" << node->name << "\n";
    } else if (verb_name == "--reparent") {
        SceneNode* root = doc.root();
        // "." or the root's own name selects the root before any lookup by name; other names may
        // select a parent of any kind. In a document without a root "." gives null and is reported
        // as not found.
        SceneNode* parent = (a.reparent == "." || (root && a.reparent == root->name))
                                ? root
                                : doc.find_node_by_name(a.reparent);
        // Tested only when the node itself was found, so that a missing node is reported first, by
        // fail_on. Past this point a non-null node implies a non-null parent, which the result
        // line relies on.
        if (node != nullptr && parent == nullptr) {
            std::cerr << "reparent_node failed: no node is named \"" << a.reparent << "\"\n";
            return 1;
        }
        if (!node || !doc.reparent_node(node, parent)) return fail_on("reparent_node failed");
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "reparented=1 name=" << node->name << " parent=" << parent->name << "\n";
    } else if (verb_name == "--visible") {
        if (!node || !doc.set_node_visible(node, a.visible)) {
            return fail_on("set_node_visible failed");
        }
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "visible=" << (a.visible ? 1 : 0) << "\n";
    } else if (verb_name == "--translate") {
        if (!node || !doc.translate_node(node, a.translate)) return fail_on("translate_node failed");
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        // Prints where the node ended up, read from its transform after the edit, not the values
        // that were typed.
        std::cout << "translated=1 tx=" << format_g(node->transform.m[12])
                  << " ty=" << format_g(node->transform.m[13])
                  << " tz=" << format_g(node->transform.m[14]) << "\n";
    } else if (verb_name == "--position") {
        if (!node || !doc.set_node_translation(node, a.position)) {
            return fail_on("set_node_translation failed");
        }
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "positioned=1 tx=" << format_g(node->transform.m[12])
                  << " ty=" << format_g(node->transform.m[13])
                  << " tz=" << format_g(node->transform.m[14]) << "\n";
    } else if (verb_name == "--scale" || verb_name == "--set-scale") {
        // Both scale verbs share this branch and differ in the call made and the words printed. In
        // the result, s is the number typed, and sx, sy and sz are measured from the transform
        // afterwards.
        const bool absolute = verb_name == "--set-scale";
        const float s = absolute ? a.set_scale : a.scale;
        const bool ok = node && (absolute ? doc.set_node_scale(node, s) : doc.scale_node(node, s));
        if (!ok) return fail_on(absolute ? "set_node_scale failed" : "scale_node failed");
        const Vec3 axes = axis_scales(node->transform);
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << (absolute ? "scale_set=1 s=" : "scaled=1 s=") << format_g(s)
                  << " sx=" << format_g(axes.x) << " sy=" << format_g(axes.y)
                  << " sz=" << format_g(axes.z) << "\n";
    } else {
        // Degrees to radians with the single-precision factor, as typed.
        constexpr float kDegree = 3.14159265358979323846f / 180.0f;
        // --rotate is the only verb left here, as --tag and --rename returned earlier. A verb
        // added to the chain at the top needs its own branch before this one, or it would run as a
        // rotation. An angle of 90 is passed on as about 1.5708, while the result line prints the
        // degrees as typed.
        if (!node || !doc.rotate_node(node, a.rotate.x * kDegree, a.rotate.y * kDegree,
                                      a.rotate.z * kDegree)) {
            return fail_on("rotate_node failed");
        }
        if (!save_edit(a.out, doc, materials, mesh)) return 1;
        std::cout << "rotated=1 rx=" << format_g(a.rotate.x) << " ry=" << format_g(a.rotate.y)
                  << " rz=" << format_g(a.rotate.z) << "\n";
    }
    return 0;
}

}  // namespace

int cmd_groups(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool visible_given,
               bool visible, const std::string& rename, const std::string& tag,
               bool translate_given, Vec3 translate, bool position_given, Vec3 position,
               bool scale_given, float scale, bool set_scale_given, float set_scale,
               bool rotate_given, Vec3 rotate, bool duplicate, bool delete_node,
               const std::string& reparent, bool bake) {
    // The first false selects groups; the later one fills make_unique, which this command doesn't
    // offer, and keeps bake and reparent in their places.
    return run_node_verbs(in, VerbArgs{false, out, name, visible_given, visible, rename, tag,
                                       translate_given, translate, position_given, position,
                                       scale_given, scale, set_scale_given, set_scale,
                                       rotate_given, rotate, duplicate, delete_node, false, bake,
                                       reparent});
}

int cmd_instances(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool visible_given,
                  bool visible, const std::string& rename, const std::string& tag,
                  bool translate_given, Vec3 translate, bool position_given, Vec3 position,
                  bool scale_given, float scale, bool set_scale_given, float set_scale,
                  bool rotate_given, Vec3 rotate, bool duplicate, bool delete_node,
                  const std::string& reparent, bool make_unique, bool bake) {
    // The same positional list with instances set and make_unique passed through. The parameters
    // end in reparent, make_unique, bake, but the struct wants make_unique, bake, reparent.
    return run_node_verbs(in, VerbArgs{true, out, name, visible_given, visible, rename, tag,
                                       translate_given, translate, position_given, position,
                                       scale_given, scale, set_scale_given, set_scale,
                                       rotate_given, rotate, duplicate, delete_node, make_unique,
                                       bake, reparent});
}

}  // namespace zelkor
