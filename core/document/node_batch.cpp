// Align, batch rename, isolate and restore. One iterative walk builds the membership,
// parent and world tables that every check reads, so a list of k nodes in a tree of n
// costs O(n + k) besides the bounds walks of align; deep trees cannot exhaust the stack.
#include "core/document/node_batch.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/document/tree_walk.h"
#include "core/edit/padded_decimal.h"

namespace zelkor {

namespace {

// Every node below the root with its parent and world transform (root frame: the root's
// own local transform, as the document's world transforms start).
struct NodeTable {
    // The root gets no Entry of its own; only nodes below it do, which is why contains and
    // world_of handle the root apart.
    struct Entry {
        SceneNode* parent = nullptr;
        Mat4 world;
    };
    const SceneNode* root = nullptr;
    // Keyed by address, so a lookup compares pointers and never reads through the one asked about.
    std::unordered_map<const SceneNode*, Entry> below;

    // A document with no root leaves the table empty, and contains then answers false for any
    // pointer.
    explicit NodeTable(const Document& document) : root(document.root()) {
        if (!root) return;
        // Pre-order: a node's own entry exists before its children are entered.
        auto enter_children = [&](const SceneNode* node, const Mat4& world) {
            // The parent's world stands on the left, so placements add up from the root down: with
            // translations of 10, 5 and 1 along x on root, child and grandchild, the grandchild's
            // world lies at 16.
            for (const SceneNodePtr& child : node->children)
                below.emplace(child.get(), Entry{const_cast<SceneNode*>(node), world * child->transform});
        };
        // The walk starts below the root, so the root's children must be entered first; without
        // this, the at() in the walk would throw on the first node.
        enter_children(root, root->transform);
        detail::for_each_below(root, [&](const SceneNode* node) {
            // The world is passed by reference into the map while the call inserts into that same
            // map. This holds because unordered_map keeps its elements in place on a rehash; a
            // container that moves its elements would leave the reference dangling.
            enter_children(node, below.at(node).world);
            return true;
        });
    }
    bool contains(const SceneNode* node) const {
        return node && (node == root || below.count(node) != 0);
    }
    // Null for the root and for a node outside the tree alike, so a caller that must tell them
    // apart tests for the root first.
    SceneNode* parent_of(const SceneNode* node) const {
        auto it = below.find(node);
        return it == below.end() ? nullptr : it->second.parent;
    }
    // The world frame of a node (the root's own transform for the root).
    bool world_of(const SceneNode* node, Mat4& out) const {
        // The null test matters when the document has no root: a null node would then equal the
        // null root and be read through. OUT is left untouched when the answer is false.
        if (node && node == root) {
            out = root->transform;
            return true;
        }
        auto it = below.find(node);
        if (it == below.end()) return false;
        out = it->second.world;
        return true;
    }
};

// Any axis other than 1 or 2 reads as x. axis_vector falls back the same way, so a measure and the
// move made from it stay on one axis.
float axis_value(Vec3 v, std::uint8_t axis) {
    return axis == 1 ? v.y : axis == 2 ? v.z : v.x;
}

Vec3 axis_vector(std::uint8_t axis, float amount) {
    if (axis == 1) return {0.0f, amount, 0.0f};
    if (axis == 2) return {0.0f, 0.0f, amount};
    return {amount, 0.0f, 0.0f};
}

// Works on a copy of the result so far and clears its measures; duplicates_dropped keeps the count
// reached before the refusal.
AlignResult align_refusal(AlignResult r, const char* message, std::int64_t blame) {
    r.ok = false;
    r.message = message;
    r.blame_node = blame;
    r.considered = 0;
    r.moved = 0;
    r.max_move = 0.0f;
    r.target = r.step = r.span_before = r.span_after = 0.0f;
    return r;
}

}  // namespace

// Checks and measures every node before the first move, so a refusal leaves the document as it
// was. Shifts are found along the world axis and turned into each parent's frame only when
// applied.
AlignResult align_nodes(Document& document, const std::vector<SceneNode*>& nodes,
                        std::uint8_t axis, std::uint8_t mode) {
    AlignResult result;
    struct Record {
        SceneNode* node;
        std::int64_t position;
        // Inverse of the parent's world transform, taken before anything moves.
        Mat4 inverse_frame;
        float min = 0.0f, max = 0.0f, centre = 0.0f;
        float shift = 0.0f;
    };
    std::vector<Record> records;
    std::unordered_set<const SceneNode*> seen;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i]) return align_refusal(result, "a null node pointer", std::int64_t(i));
        // The first occurrence keeps its place in the list for blame: {A, B, A} gives records for
        // positions 0 and 1 and one duplicate dropped.
        if (!seen.insert(nodes[i]).second) {
            ++result.duplicates_dropped;
            continue;
        }
        records.push_back({nodes[i], std::int64_t(i), Mat4{}});
    }
    // Tested after the duplicates are gone, so {A, A} is refused too. A blame of -1 points at no
    // single entry.
    if (records.size() < 2) return align_refusal(result, "align needs at least two distinct nodes", -1);

    const NodeTable table(document);
    for (Record& r : records) {
        if (r.node == document.root())
            return align_refusal(result, "the document root cannot be aligned", r.position);
        if (!table.contains(r.node))
            return align_refusal(result, "a node is not in this document", r.position);
        Aabb box;
        if (!document.node_world_bounds(r.node, box))
            return align_refusal(result, "a node has no visible geometry to bound", r.position);
        const SceneNode* parent = table.parent_of(r.node);
        Mat4 frame;
        if (!parent || !table.world_of(parent, frame))
            return align_refusal(result, "a node has no parent frame", r.position);
        // Written as a negated comparison so that a NaN determinant is refused as well. A parent
        // scaled uniformly by 1e-5 has a determinant of 1e-15 and fails.
        if (!(std::fabs(frame.det3()) >= 1e-12f))
            return align_refusal(result, "a node's parent transform is not invertible",
                                 r.position);
        r.inverse_frame = frame.inverse();
        r.min = axis_value(box.min, axis);
        r.max = axis_value(box.max, axis);
        r.centre = (r.min + r.max) * 0.5f;
    }

    result.considered = records.size();
    float lowest = records[0].min, highest = records[0].max;
    for (const Record& r : records) {
        lowest = std::min(lowest, r.min);
        highest = std::max(highest, r.max);
    }
    result.span_before = highest - lowest;

    // Boxes spanning 0 to 2 and 4 to 10 show the first three modes. Mode 0 has target 0 and shifts
    // 0 and -4; mode 1 has target 5, centres 1 and 7, and shifts 4 and -2; mode 2 has target 10
    // and shifts 8 and 0.
    switch (mode) {
        case 0:
            result.target = lowest;
            for (Record& r : records) r.shift = result.target - r.min;
            break;
        case 1:
            result.target = (lowest + highest) * 0.5f;
            for (Record& r : records) r.shift = result.target - r.centre;
            break;
        case 2:
            result.target = highest;
            for (Record& r : records) r.shift = result.target - r.max;
            break;
        case 3: {
            // Pointers into records, valid because that vector no longer grows; sorting them
            // leaves the records in the caller's order.
            std::vector<Record*> order;
            for (Record& r : records) order.push_back(&r);
            // Stable, so nodes with equal centres keep the order in which the caller listed them.
            std::stable_sort(order.begin(), order.end(),
                             [](const Record* a, const Record* b) { return a->centre < b->centre; });
            const std::size_t n = order.size();
            // The two outermost centres stay put and those between are spread evenly, so two nodes
            // alone have nothing to move. Centres 0, 1 and 10 give a step of 5, and the middle one
            // shifts by 4.
            if (n >= 3) {
                const float first = order.front()->centre;
                result.step = (order.back()->centre - first) / float(n - 1);
                for (std::size_t j = 1; j + 1 < n; ++j)
                    order[j]->shift = first + float(j) * result.step - order[j]->centre;
            }
            break;
        }
        default:
            break;
    }

    for (const Record& r : records) {
        const float amount = std::fabs(r.shift);
        // Skips nodes already in place, so they are neither translated nor counted as moved. The
        // negated form skips a NaN shift too.
        if (!(amount > 1e-9f)) continue;
        // translate_node is given the move in the parent's frame: under a parent scaled by 2, a
        // world shift of 4 becomes a local 2.
        const Vec3 local = r.inverse_frame.transform_vector(axis_vector(axis, r.shift));
        document.translate_node(r.node, local);
        ++result.moved;
        result.max_move = std::max(result.max_move, amount);
    }

    // The span is measured again from the document after the moves, not worked out from the
    // shifts. A node that can no longer be bounded is left out, and if none can be, span_before
    // stands in.
    bool any = false;
    float after_low = 0.0f, after_high = 0.0f;
    for (const Record& r : records) {
        Aabb box;
        if (!document.node_world_bounds(r.node, box)) continue;
        const float lo = axis_value(box.min, axis), hi = axis_value(box.max, axis);
        after_low = any ? std::min(after_low, lo) : lo;
        after_high = any ? std::max(after_high, hi) : hi;
        any = true;
    }
    result.span_after = any ? after_high - after_low : result.span_before;
    result.ok = true;
    return result;
}

// Find and replace runs on the old name first, and the pattern is then filled with its outcome.
// Nothing in the document is touched, so it can serve a dry run.
std::string expand_rename_pattern(const RenameRule& rule, const std::string& name,
                                  std::int64_t counter, std::uint64_t position) {
    std::string substituted;
    // An empty search text would match at every position without moving forward, and the loop
    // below would never end.
    if (rule.find.empty()) {
        substituted = name;
    } else {
        std::size_t at = 0;
        while (true) {
            const std::size_t hit = name.find(rule.find, at);
            if (hit == std::string::npos) break;
            substituted.append(name, at, hit - at);
            substituted += rule.replace;
            // Continues behind the match in the original name, so matches never overlap and
            // replacement text is not searched again: "aaa" with "aa" replaced by "b" becomes
            // "ba".
            at = hit + rule.find.size();
        }
        substituted.append(name, at, std::string::npos);
    }
    if (rule.pattern.empty()) return substituted;

    const std::string& p = rule.pattern;
    std::string out;
    for (std::size_t k = 0; k < p.size();) {
        // Only the pattern is scanned for tokens, never the text already put out, so a node whose
        // name contains "{n}" keeps it literally. A brace that opens none of the three tokens is
        // copied as it stands.
        if (p[k] == '{') {
            if (p.compare(k, 6, "{name}") == 0) {
                out += substituted;
                k += 6;
                continue;
            }
            if (p.compare(k, 3, "{n}") == 0) {
                out += zero_padded_decimal(counter, rule.pad);
                k += 3;
                continue;
            }
            if (p.compare(k, 3, "{i}") == 0) {
                // The node's place in the batch, counted from 0 and independent of the rule's
                // start, step and padding.
                out += std::to_string(position);
                k += 3;
                continue;
            }
        }
        out.push_back(p[k++]);
    }
    return out;
}

// Works out every new name and runs every check before the first rename, so a refusal changes no
// node.
RenameResult batch_rename_nodes(Document& document, const std::vector<SceneNode*>& nodes,
                                const RenameRule& rule) {
    RenameResult result;
    auto refuse = [&](const char* message, std::int64_t blame) {
        result.ok = false;
        result.message = message;
        result.blame_node = blame;
        return result;
    };
    if (nodes.empty()) return refuse("no nodes to rename", -1);
    // The cast turns a negative pad into a huge value (-1 becomes 4294967295), so one comparison
    // covers both ends of the range.
    if (static_cast<std::uint32_t>(rule.pad) > 12u)
        return refuse("counter padding must be between 0 and 12 digits", -1);

    const NodeTable table(document);
    std::unordered_set<const SceneNode*> batch;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const SceneNode* node = nodes[i];
        if (!node) return refuse("a null node pointer", std::int64_t(i));
        if (node == document.root()) return refuse("the document root cannot be renamed", std::int64_t(i));
        if (!table.contains(node)) return refuse("a node is not in this document", std::int64_t(i));
        // Refused rather than dropped as in align_nodes: each entry takes its own counter value
        // and position, so a repeated node would be given two names.
        if (!batch.insert(node).second)
            return refuse("the same node appears twice in the batch", std::int64_t(i));
    }

    result.considered = nodes.size();
    std::int64_t counter = rule.start;
    result.names.reserve(nodes.size());
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        result.names.push_back(expand_rename_pattern(rule, nodes[j]->name, counter, j));
        // Advances for every entry, even one whose name comes out unchanged: start 10 and step 5
        // give 10, 15, 20.
        counter += rule.step;
    }
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        if (result.names[j].empty()) {
            // The refusal hands back no partial list of names.
            result.names.clear();
            return refuse("a node would be renamed to the empty string", std::int64_t(j));
        }
    }

    std::unordered_map<std::string, std::uint64_t> occurrences;
    for (const std::string& name : result.names) ++occurrences[name];
    std::unordered_set<std::string> others;
    // Only names outside the batch count as taken. The batch's old names are given up together, so
    // two nodes may swap names without a collision. The root is not in the table and its name is
    // not compared.
    for (const auto& [node, entry] : table.below) {
        if (!batch.count(node)) others.insert(node->name);
    }
    for (const std::string& name : result.names) {
        // Counts nodes, not names: two nodes both becoming "Leg" make two collisions.
        if (occurrences[name] > 1 || others.count(name)) ++result.collisions;
    }
    // Names and the collision count stay in the result here, so the caller can still show what
    // clashed.
    if (rule.strict && result.collisions > 0)
        return refuse("the rename would produce duplicate names", -1);

    for (std::size_t j = 0; j < nodes.size(); ++j) {
        if (result.names[j] == nodes[j]->name) {
            ++result.unchanged;
            continue;
        }
        // Counted on a dry run too, where it tells how many nodes would change.
        ++result.renamed;
        if (!rule.dry_run) document.rename_node(nodes[j], result.names[j]);
    }
    result.ok = true;
    return result;
}

// Hides what lies off the paths from the root to the kept nodes and records in STATE just what it
// hid, so that restore_isolation shows nothing that was hidden before. Refusals come before any
// change to the document or STATE.
IsolateResult isolate_nodes(Document& document, const std::vector<SceneNode*>& keep,
                            IsolationState& state, const IsolateOptions& options) {
    IsolateResult result;
    auto refuse = [&](const char* message, std::int64_t blame) {
        result.ok = false;
        result.message = message;
        result.blame_keep_entry = blame;
        return result;
    };
    // A second isolate would overwrite the list of hidden nodes, and those of the first could no
    // longer be restored.
    if (state.active) return refuse("this isolation state is already active; restore it first", -1);
    if (keep.empty()) return refuse("no nodes to isolate", -1);
    const NodeTable table(document);
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (!keep[i]) return refuse("a null node pointer", std::int64_t(i));
        if (keep[i] == document.root())
            return refuse("the document root cannot be isolated", std::int64_t(i));
        if (!table.contains(keep[i])) return refuse("a node is not in this document", std::int64_t(i));
    }

    const std::unordered_set<const SceneNode*> kept(keep.begin(), keep.end());
    std::unordered_set<const SceneNode*> ancestors;
    for (const SceneNode* node : keep) {
        // The root is left out because the walk below starts from it and never tests it.
        for (const SceneNode* p = table.parent_of(node); p && p != table.root;
             p = table.parent_of(p)) {
            // A chain already walked from here up is in the set: stop there.
            if (!ancestors.insert(p).second) break;
        }
    }
    // A kept node that stands above another kept one counts as kept, not as an ancestor.
    for (const SceneNode* node : keep) ancestors.erase(node);

    std::vector<SceneNode*> hidden;
    std::uint64_t already_hidden = 0;
    // Depth first in child order: an ancestor is entered where it stands among its
    // siblings, before the siblings after it are looked at.
    struct Frame {
        SceneNode* node;
        std::size_t next_child;
    };
    // The root is not null here: keep has at least one entry, and each was found in a table built
    // from that root.
    std::vector<Frame> stack{{document.root(), 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next_child == top.node->children.size()) {
            stack.pop_back();
            continue;
        }
        // The child is taken and the index advanced before any push, since push_back may move the
        // frames and leave top dangling.
        SceneNode* child = top.node->children[top.next_child++].get();
        // The walk does not enter a kept node, so everything below it retains its own visibility
        // and a kept node nested inside it is not counted as reached.
        if (kept.count(child)) {
            ++result.reached;
        } else if (ancestors.count(child)) {
            ++result.ancestors_kept;
            stack.push_back({child, 0});
        } else if (child->visible) {
            // Only the top node of an unwanted branch is switched off. Its descendants keep their
            // own flags, so restoring this one flag brings the branch back as it was.
            child->visible = false;
            hidden.push_back(child);
        } else {
            // Counted but not listed, so the restore leaves it hidden.
            ++already_hidden;
        }
    }

    // Isolating does not switch on a kept node or its ancestors. This counts the entries that stay
    // out of sight because they, the root or a node between are hidden.
    for (const SceneNode* node : keep) {
        bool under_hidden = false;
        const SceneNode* p = node;
        while (p) {
            if (!p->visible) under_hidden = true;
            if (p == table.root) break;
            p = table.parent_of(p);
        }
        // A chain that broke before the root is not counted.
        if (under_hidden && p == table.root) ++result.kept_under_hidden;
    }

    state.hidden_nodes = std::move(hidden);
    state.already_hidden_nodes = already_hidden;
    state.hidden_faces.clear();
    state.already_hidden_faces = 0;
    state.loose_mesh = nullptr;
    if (options.hide_loose_geometry) {
        Mesh* mesh = options.loose_mesh ? options.loose_mesh : &document.model_mesh();
        // Remembered because the face indices recorded below mean something only in this mesh;
        // restore_isolation compares against it.
        state.loose_mesh = mesh;
        for (std::uint32_t face : mesh->alive_faces()) {
            if (mesh->faces()[face].visible) {
                mesh->set_face_visible(face, 0);
                state.hidden_faces.push_back(face);
            } else {
                ++state.already_hidden_faces;
            }
        }
    }
    state.active = true;
    result.hid_nodes = state.hidden_nodes.size();
    result.hid_faces = state.hidden_faces.size();
    result.already_hidden_nodes = state.already_hidden_nodes;
    result.already_hidden_faces = state.already_hidden_faces;
    result.ok = true;
    return result;
}

// Both refusals leave STATE as it was, so the caller can try again with the right mesh.
RestoreIsolationResult restore_isolation(Document& document, IsolationState& state, Mesh* mesh) {
    RestoreIsolationResult result;
    if (!state.active) {
        result.message = "no isolation to restore";
        return result;
    }
    Mesh* target = mesh ? mesh : &document.model_mesh();
    // Null when the isolate left loose geometry alone; any mesh is then accepted, as there are no
    // faces to show.
    if (state.loose_mesh && state.loose_mesh != target) {
        result.message = "restore was given a different loose mesh than the isolate";
        return result;
    }
    // Membership by address only: a listed node that left the tree is never touched.
    const NodeTable table(document);
    for (SceneNode* node : state.hidden_nodes) {
        if (table.below.count(node)) {
            node->visible = true;
            ++result.nodes_shown;
        } else {
            ++result.nodes_skipped;
        }
    }
    for (std::uint32_t face : state.hidden_faces) {
        // The mesh may have been edited since the isolate, so an index can lie past the end or
        // name a dead face. The range test must come first, as the second reads the face.
        if (face < target->faces().size() && target->faces()[face].alive) {
            target->set_face_visible(face, 1);
            ++result.faces_shown;
        } else {
            ++result.faces_skipped;
        }
    }
    // Clears active along with the lists, so a second restore is refused and the state can take a
    // new isolate.
    state = IsolationState{};
    result.ok = true;
    return result;
}

}  // namespace zelkor
