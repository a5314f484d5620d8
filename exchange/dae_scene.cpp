// The COLLADA scene walk: ids, unit and up axis, node transforms, node analysis, the first
// pass (use counts, placements, cameras) and the second pass that builds groups, definitions
// and instances. Every per-node question is answered once; references back to a node on the
// current path are cycles and are not followed; the expanded placements are counted (memoised
// per node) before anything is walked. Cost: linear in the nodes and placements.
#include <charconv>
#include <cmath>
#include <numbers>

#include "exchange/dae_import.h"
#include "exchange/import_report.h"

namespace zelkor {

namespace {

// Limits the recursion of analyse_node, first_pass and build_node. Depth starts at 0, so 65 levels
// are entered. placements_below keeps its own stack and does not use it.
constexpr int kMaxDepth = 64;

// V must hold at least N values; local_matrix tests the size before calling.
bool all_finite(const std::vector<double>& v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

// Mat4d stores its columns one after another, so entries 12 to 14 are the translation.
Mat4d translation(double x, double y, double z) {
    Mat4d t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return t;
}

Mat4d diagonal(double x, double y, double z) {
    Mat4d t;
    t.m[0] = x;
    t.m[5] = y;
    t.m[10] = z;
    return t;
}

// "instance_" or "group_" followed by one or more decimal digits and nothing else.
bool is_generated_wrapper_name(const std::string& name) {
    std::string_view rest;
    if (name.starts_with("instance_")) {
        rest = std::string_view(name).substr(9);
    } else if (name.starts_with("group_")) {
        rest = std::string_view(name).substr(6);
    } else {
        return false;
    }
    if (rest.empty()) return false;
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

// With column vectors the right-hand matrix acts first: parent * local takes a point from the
// node's space into the parent's, then on from there.
Mat4d Mat4d::operator*(const Mat4d& o) const {
    Mat4d r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    }
    return r;
}

// Rotation about an axis of any length, which is normalised first. About (0, 0, 1) by 90 degrees,
// c is 0 and s is 1, so the X axis turns to Y.
Mat4d axis_angle_matrix(double x, double y, double z, double degrees) {
    Mat4d r;
    const double len = std::sqrt(x * x + y * y + z * z);
    // Written as a negated comparison so that a NaN length also returns the identity, as a zero
    // axis does.
    if (!(len >= 1e-12)) return r;
    const double ax = x / len, ay = y / len, az = z / len;
    const double th = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(th), s = std::sin(th), t = 1.0 - c;
    r.at(0, 0) = t * ax * ax + c;
    r.at(1, 1) = t * ay * ay + c;
    r.at(2, 2) = t * az * az + c;
    r.at(0, 1) = t * ax * ay - s * az;
    r.at(1, 0) = t * ax * ay + s * az;
    r.at(0, 2) = t * ax * az + s * ay;
    r.at(2, 0) = t * ax * az - s * ay;
    r.at(1, 2) = t * ay * az - s * ax;
    r.at(2, 1) = t * ay * az + s * ax;
    return r;
}

// "#geo1" and "geo1" both give "geo1". A mark further inside, as in a reference to another
// document, is left in place.
std::string_view strip_fragment_mark(std::string_view v) {
    if (!v.empty() && v[0] == '#') v.remove_prefix(1);
    return v;
}

// The importer keeps references to the document, the library, the report and the XML, so these
// must outlive it, and REPORT_IN must not be null.
DaeImporter::DaeImporter(const XmlDocument& xml_in, Document& document_in,
                         MaterialLibrary& materials_in, DaeImportReport* report_in,
                         std::string base_dir_in)
    : xml(xml_in),
      document(document_in),
      materials(materials_in),
      report(*report_in),
      base_dir(std::move(base_dir_in)) {}

// A count that has reached the cap is saturated and no longer exact, which the last argument tells
// the message builder.
std::string DaeImporter::placement_refusal(std::uint64_t asked) const {
    return import_budget_refusal("the scene", asked, placement_limit, "placements",
                                 asked >= kPlacementCountCap);
}

std::int32_t DaeImporter::lookup_id(std::string_view id) const {
    const auto it = ids.find(id);
    return it == ids.end() ? -1 : it->second;
}

// Converts a transform from file space to model space by undoing the conversion, applying W and
// converting again. With a unit of 0.0254, a move by 100 becomes 2.54 while rotations keep their
// angle. As from_model is the inverse of to_model, converted matrices multiply like the originals,
// so nested groups can be converted one by one. Rounding to float comes last.
Mat4 DaeImporter::model_transform(const Mat4d& w) const {
    const Mat4d n = to_model * w * from_model;
    Mat4 out;
    for (std::size_t i = 0; i < 16; ++i) out.m[i] = static_cast<float>(n.m[i]);
    return out;
}

std::string DaeImporter::node_name(std::int32_t node) const {
    return xml_decode_text(xml.attribute(node, "name"));
}

// The node element an instance_node names, or -1.
std::int32_t DaeImporter::node_reference(std::int32_t instance_node) const {
    const std::int32_t t = lookup_id(strip_fragment_mark(xml.attribute(instance_node, "url")));
    if (t < 0 || xml.node(t).name != "node") return -1;
    return t;
}

// Multiplies the transform elements in document order, so the last one written acts first on a
// point. A translate by 10 followed by a scale of 2 takes x = 1 to 12.
Mat4d DaeImporter::local_matrix(std::int32_t node) const {
    Mat4d m;
    std::vector<double> v;
    for (std::int32_t c = xml.node(node).first_child; c >= 0; c = xml.node(c).next_sibling) {
        const std::string_view name = xml.node(c).name;
        std::size_t need = 0;
        if (name == "matrix") {
            need = 16;
        } else if (name == "translate" || name == "scale") {
            need = 3;
        } else if (name == "rotate") {
            need = 4;
        } else if (name == "lookat") {
            need = 9;
        } else {
            continue;
        }
        parse_double_list(xml.node(c).text, v);
        // Too few values, or one that is not finite, leaves the element out.
        if (v.size() < need || !all_finite(v, need)) continue;
        Mat4d t;
        if (name == "matrix") {
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) t.at(i, j) = v[static_cast<std::size_t>(4 * i + j)];
            }
        } else if (name == "translate") {
            t = translation(v[0], v[1], v[2]);
        } else if (name == "rotate") {
            t = axis_angle_matrix(v[0], v[1], v[2], v[3]);
        } else if (name == "scale") {
            t = diagonal(v[0], v[1], v[2]);
        } else {
            // The nine numbers are eye, target and up. The columns become side, up, backwards and
            // eye. Eye (0, 0, 5) looking at the origin with up (0, 1, 0) gives side (1, 0, 0) and
            // backwards (0, 0, 1): a plain move by 5 along Z.
            double f[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
            const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            if (fl < 1e-12) continue;
            for (double& x : f) x /= fl;
            double s[3] = {f[1] * v[8] - f[2] * v[7], f[2] * v[6] - f[0] * v[8],
                           f[0] * v[7] - f[1] * v[6]};
            const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            // An up vector parallel to the view direction has no side vector, so the element is
            // left out, as when eye and target coincide.
            if (sl < 1e-12) continue;
            for (double& x : s) x /= sl;
            const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                                 s[0] * f[1] - s[1] * f[0]};
            for (int r = 0; r < 3; ++r) {
                t.at(r, 0) = s[r];
                t.at(r, 1) = u[r];
                t.at(r, 2) = -f[r];
                t.at(r, 3) = v[static_cast<std::size_t>(r)];
            }
        }
        m = m * t;
    }
    return m;
}

// Counts the visits a walk from START would make, START included, without making them. If B has
// three leaf children it counts 4, and a node that refers to B twice counts 1 + 4 + 4 = 9. The
// memo keeps the work small even where nested references double the total at each level.
std::uint64_t DaeImporter::placements_below(std::int32_t start, std::vector<std::uint64_t>& memo) {
    constexpr std::uint64_t kUnknown = ~std::uint64_t(0);
    // Sums only, saturating far above every limit: the count stays exact where it matters.
    const std::uint64_t kCap = kPlacementCountCap;
    // Stands in for one level of recursion; the sum starts at 1 for the node itself.
    struct Frame {
        std::int32_t node;
        std::int32_t next;  // next child to look at, -1 when done
        std::uint64_t sum;
    };
    if (memo[static_cast<std::size_t>(start)] != kUnknown) {
        return memo[static_cast<std::size_t>(start)];
    }
    std::vector<Frame> stack{{start, xml.node(start).first_child, 1}};
    on_path_[static_cast<std::size_t>(start)] = 1;
    std::uint64_t result = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < 0) {
            const std::uint64_t total = std::min(f.sum, kCap);
            memo[static_cast<std::size_t>(f.node)] = total;
            on_path_[static_cast<std::size_t>(f.node)] = 0;
            stack.pop_back();
            if (stack.empty()) {
                result = total;
            } else {
                stack.back().sum = std::min(stack.back().sum + total, kCap);
            }
            continue;
        }
        const std::int32_t c = f.next;
        // Advanced before the push below, which may move the stack and leave F dangling; F is not
        // used after it.
        f.next = xml.node(c).next_sibling;
        std::int32_t target = -1;
        if (xml.node(c).name == "node") {
            target = c;
        } else if (xml.node(c).name == "instance_node") {
            target = node_reference(c);
        }
        // A target on the current path is a cycle and adds nothing.
        if (target < 0 || on_path_[static_cast<std::size_t>(target)] != 0) continue;
        const std::uint64_t known = memo[static_cast<std::size_t>(target)];
        if (known != kUnknown) {
            f.sum = std::min(f.sum + known, kCap);
            continue;
        }
        on_path_[static_cast<std::size_t>(target)] = 1;
        stack.push_back({target, xml.node(target).first_child, 1});
    }
    return result;
}

std::uint64_t DaeImporter::count_placements(std::int32_t visual_scene) {
    on_path_.assign(xml.nodes.size(), 0);
    // The fill value must equal kUnknown in placements_below. The memo is shared by the top-level
    // nodes, so a subtree that several of them use is counted once.
    std::vector<std::uint64_t> memo(xml.nodes.size(), ~std::uint64_t(0));
    std::uint64_t total = 0;
    for (std::int32_t c = xml.node(visual_scene).first_child; c >= 0;
         c = xml.node(c).next_sibling) {
        if (xml.node(c).name != "node") continue;
        total = std::min(total + placements_below(c, memo), kPlacementCountCap);
    }
    return total;
}

// Finds a node's own plan and whether anything below it has geometry. Both walks use the stored
// answer, so build_leaf_plan runs once per node and its refusals are counted once.
DaeNodeInfo DaeImporter::analyse_node(std::int32_t node, int depth) {
    const auto k = static_cast<std::size_t>(node);
    // A node still in progress has been reached again through a cycle. Returning its entry as it
    // stands ends the recursion.
    if (node_info[k].done || node_info[k].in_progress || depth > kMaxDepth) return node_info[k];
    node_info[k].in_progress = true;
    const std::int32_t plan = build_leaf_plan(node);
    bool has_content = plan >= 0;
    for (std::int32_t c = xml.node(node).first_child; c >= 0; c = xml.node(c).next_sibling) {
        std::int32_t target = -1;
        if (xml.node(c).name == "node") {
            target = c;
        } else if (xml.node(c).name == "instance_node") {
            target = node_reference(c);
        }
        // The call comes first in the condition so that later children are analysed even once
        // content has been found.
        if (target >= 0 && analyse_node(target, depth + 1).has_content) has_content = true;
    }
    node_info[k].plan = plan;
    node_info[k].has_content = has_content;
    node_info[k].done = true;
    node_info[k].in_progress = false;
    return node_info[k];
}

// Visits placements as the scene expands them and leaves the document alone. It must finish for
// the whole scene before build_node starts, because the final use_count decides between a plain
// group and a shared definition.
void DaeImporter::first_pass(std::int32_t node, const Mat4d& parent, int depth) {
    if (depth > kMaxDepth) {
        ++report.instances_refused;
        return;
    }
    if (!abort_reason.empty()) return;
    // The count made before the walk bounds it already; this guard keeps the walk bounded
    // whatever that count missed.
    if (++first_pass_visits_ > placement_limit) {
        abort_reason = placement_refusal(first_pass_visits_);
        return;
    }
    const Mat4d w = parent * local_matrix(node);
    const DaeNodeInfo info = analyse_node(node, 0);
    if (info.plan >= 0) {
        DaeLeafPlan& plan = plans[static_cast<std::size_t>(info.plan)];
        ++plan.use_count;
        report.geometry_placements += plan.geometries.size();
        // A shared plan takes the name of the first node that has one; ensure_definition later
        // gives it to the definition.
        if (plan.name.empty()) plan.name = node_name(node);
    }
    on_path_[static_cast<std::size_t>(node)] = 1;
    for (std::int32_t c = xml.node(node).first_child; c >= 0; c = xml.node(c).next_sibling) {
        const std::string_view name = xml.node(c).name;
        if (name == "node") {
            first_pass(c, w, depth + 1);
        } else if (name == "instance_node") {
            const std::int32_t t = node_reference(c);
            if (t < 0 || on_path_[static_cast<std::size_t>(t)] != 0) {
                ++report.instances_refused;  // nothing suitable, or a cycle
            } else {
                first_pass(t, w, depth + 1);
            }
        } else if (name == "instance_camera") {
            record_camera(node, c, w);
        }
    }
    // The mark covers the current path alone, so the same node can be placed again from elsewhere.
    on_path_[static_cast<std::size_t>(node)] = 0;
}

// Creates the scene nodes for one placement. PARENT_MATRIX holds only what has been folded in
// since the last group, because a group carries its own transform and its children start again
// from identity. Nodes without content are dropped.
void DaeImporter::build_node(std::int32_t node, SceneNode* parent, const Mat4d& parent_matrix,
                             const std::string& passed_name, int depth) {
    if (depth > kMaxDepth || !abort_reason.empty()) return;
    const DaeNodeInfo info = analyse_node(node, 0);
    if (!info.has_content) return;
    const Mat4d w = parent_matrix * local_matrix(node);
    // On the path from here on, so a reference back to this node is a cycle.
    on_path_[static_cast<std::size_t>(node)] = 1;
    // A collects nested nodes and B referenced ones. The nested ones are built first, whatever
    // their order in the file.
    std::vector<std::int32_t> a, b;
    for (std::int32_t c = xml.node(node).first_child; c >= 0; c = xml.node(c).next_sibling) {
        const std::string_view name = xml.node(c).name;
        if (name == "node") {
            if (analyse_node(c, 0).has_content) a.push_back(c);
        } else if (name == "instance_node") {
            const std::int32_t t = node_reference(c);
            if (t >= 0 && on_path_[static_cast<std::size_t>(t)] == 0 &&
                analyse_node(t, 0).has_content) {
                b.push_back(t);
            }
        }
    }
    std::string name = node_name(node);
    // The name passed down by a wrapper wins over the node's own, unless it is a generated one and
    // the node has a name: "instance_3" gives way to "Chair", while "Left chair" replaces it.
    if (!passed_name.empty() && !(!name.empty() && is_generated_wrapper_name(passed_name))) {
        name = passed_name;
    }
    // A node that holds just one reference creates no group. Its matrix and name go on to the node
    // it refers to.
    if (info.plan < 0 && a.empty() && b.size() == 1) {
        build_node(b[0], parent, w, name, depth + 1);
    } else if (info.plan >= 0 && a.empty() && b.empty()) {
        DaeLeafPlan& plan = plans[static_cast<std::size_t>(info.plan)];
        if (plan.use_count <= 1) {
            SceneNode* group = document.create_group(parent, name);
            group->transform = model_transform(w);
            ++report.groups;
            place_plan(info.plan, group, false);
        } else {
            ensure_definition(info.plan);
            document.create_instance(parent,
                                     plans[static_cast<std::size_t>(info.plan)].definition_id, name,
                                     model_transform(w), false);
            ++report.instances;
            report.faces_placed += plans[static_cast<std::size_t>(info.plan)].faces_built;
        }
    } else {
        SceneNode* group = document.create_group(parent, name);
        group->transform = model_transform(w);
        ++report.groups;
        if (info.plan >= 0) place_plan(info.plan, group, false);
        const Mat4d identity;
        for (const std::int32_t c : a) build_node(c, group, identity, std::string(), depth + 1);
        for (const std::int32_t c : b) build_node(c, group, identity, std::string(), depth + 1);
    }
    on_path_[static_cast<std::size_t>(node)] = 0;
}

// Puts a plan's geometry at TARGET. A plan used once is built straight into the target's mesh; a
// shared one becomes an instance with an identity transform. MERGE is for the root, which may
// already hold faces that must not be overwritten.
void DaeImporter::place_plan(std::int32_t plan_index, SceneNode* target, bool merge) {
    if (!abort_reason.empty()) return;
    DaeLeafPlan& plan = plans[static_cast<std::size_t>(plan_index)];
    if (plan.use_count <= 1) {
        Mesh built;
        build_dae_geometry(*this, plan, built);
        if (merge && target->mesh.count_alive_faces() > 0) {
            std::vector<std::uint32_t> ids;
            target->mesh.merge_mesh(ids, built, Mat4{}, false);
        } else {
            target->mesh = std::move(built);
        }
        report.faces_placed += plan.faces_built;
        return;
    }
    ensure_definition(plan_index);
    document.create_instance(target, plans[static_cast<std::size_t>(plan_index)].definition_id,
                             plans[static_cast<std::size_t>(plan_index)].name, Mat4{}, false);
    ++report.instances;
    report.faces_placed += plans[static_cast<std::size_t>(plan_index)].faces_built;
}

// Builds a shared plan's definition on first use and returns at once later. Callers must run it
// before reading definition_id or faces_built.
void DaeImporter::ensure_definition(std::int32_t plan_index) {
    DaeLeafPlan& plan = plans[static_cast<std::size_t>(plan_index)];
    if (plan.built) return;
    std::string id;
    do {
        ++definition_counter;
        id = "dae:" + std::to_string(definition_counter);
    } while (document.find_definition(id) != nullptr);
    ComponentDefinition def;
    def.id = id;
    def.name = plan.name.empty() ? id : plan.name;
    build_dae_geometry(*this, plan, def.mesh);
    plan.definition_id = id;
    plan.built = true;
    document.add_definition(std::move(def));
    ++report.definitions;
}

// Prepares the ids and the unit conversion, counts, walks twice and then totals the report. An
// aborted import also returns true; the caller learns of it from abort_reason.
bool DaeImporter::run(std::int32_t collada) {
    const std::size_t count = xml.nodes.size();
    ids.reserve(count / 4);
    for (std::size_t i = 1; i < count; ++i) {
        const std::string_view id = xml.attribute(static_cast<std::int32_t>(i), "id");
        // emplace keeps the first element when an id is repeated.
        if (!id.empty()) ids.emplace(id, static_cast<std::int32_t>(i));
    }
    node_info.assign(count, DaeNodeInfo{});
    on_path_.assign(count, 0);

    const std::int32_t asset = xml.child(collada, "asset");
    if (asset >= 0) {
        const std::string_view meter = xml.attribute(xml.child(asset, "unit"), "meter");
        if (!meter.empty()) {
            double k = 0;
            const auto r = std::from_chars(meter.data(), meter.data() + meter.size(), k,
                                           std::chars_format::general);
            // The unit must be finite and above zero, since from_model divides by it. Other text
            // leaves the report's value as it was.
            if (r.ec == std::errc() && std::isfinite(k) && k > 0) report.metres_per_unit = k;
        }
        const std::int32_t up = xml.child(asset, "up_axis");
        if (up >= 0) {
            std::string axis;
            for (const char c : xml.node(up).text) {
                if (!is_xml_space(c)) axis.push_back(c);
            }
            report.up_axis = axis;
        }
    }
    Mat4d r;
    // The file's up axis is turned onto Z: 90 degrees about X takes Y to Z, and -90 about Y takes
    // X to Z. Other texts leave the axes as they are.
    if (report.up_axis == "Y_UP") {
        r = axis_angle_matrix(1, 0, 0, 90);
    } else if (report.up_axis == "X_UP") {
        r = axis_angle_matrix(0, 1, 0, -90);
    }
    const double k = report.metres_per_unit;
    // The transpose of a rotation is its inverse, so from_model undoes to_model exactly in reverse
    // order: the rotation first, then the scale.
    Mat4d rt;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) rt.at(i, j) = r.at(j, i);
    }
    to_model = r * diagonal(k, k, k);
    from_model = diagonal(1 / k, 1 / k, 1 / k) * rt;

    std::int32_t visual_scene = -1;
    const std::int32_t scene = xml.child(collada, "scene");
    if (scene >= 0) {
        const std::int32_t ivs = xml.child(scene, "instance_visual_scene");
        if (ivs >= 0) visual_scene = lookup_id(strip_fragment_mark(xml.attribute(ivs, "url")));
    }
    if (visual_scene < 0) {
        visual_scene = xml.child(xml.child(collada, "library_visual_scenes"), "visual_scene");
    }

    // Without a scene to place them, the library's meshes go into the root as one plan. A use
    // count of 1 makes place_plan build it there directly.
    if (visual_scene < 0) {
        DaeLeafPlan plan;
        const std::int32_t lib = xml.child(collada, "library_geometries");
        for (std::int32_t g = lib < 0 ? -1 : xml.node(lib).first_child; g >= 0;
             g = xml.node(g).next_sibling) {
            if (xml.node(g).name == "geometry" && xml.child(g, "mesh") >= 0) {
                plan.geometries.push_back(DaePlacedGeometry{g, {}, {}});
            }
        }
        if (!plan.geometries.empty()) {
            plan.use_count = 1;
            report.geometry_placements += plan.geometries.size();
            plans.push_back(std::move(plan));
            place_plan(static_cast<std::int32_t>(plans.size() - 1), document.root(), true);
        }
    } else {
        // Refusing here, or after the first pass, leaves the document as it was, since nothing has
        // been created yet.
        if (const std::uint64_t asked = count_placements(visual_scene); asked > placement_limit) {
            abort_reason = placement_refusal(asked);
            return true;
        }
        const Mat4d identity;
        for (std::int32_t c = xml.node(visual_scene).first_child; c >= 0;
             c = xml.node(c).next_sibling) {
            if (xml.node(c).name == "node") first_pass(c, identity, 0);
        }
        if (!abort_reason.empty()) return true;
        for (std::int32_t c = xml.node(visual_scene).first_child; c >= 0;
             c = xml.node(c).next_sibling) {
            if (xml.node(c).name != "node") continue;
            bool wrapper = false;
            // A top node named "SKP" with an identity matrix adds no group; its content goes
            // straight under the root. With another matrix it is built as an ordinary node, so its
            // transform is kept.
            if (node_name(c) == "SKP") {
                const Mat4d m = local_matrix(c);
                const Mat4d id;
                wrapper = true;
                for (std::size_t i = 0; i < 16; ++i) {
                    // The negated comparison makes a NaN entry count as different from identity.
                    if (!(std::fabs(m.m[i] - id.m[i]) <= 1e-12)) wrapper = false;
                }
            }
            if (!wrapper) {
                build_node(c, document.root(), identity, std::string(), 0);
                continue;
            }
            const DaeNodeInfo info = analyse_node(c, 0);
            if (info.plan >= 0) place_plan(info.plan, document.root(), true);
            // build_node is skipped for this node, so its mark on the path must be set and cleared
            // here.
            on_path_[static_cast<std::size_t>(c)] = 1;
            for (std::int32_t w = xml.node(c).first_child; w >= 0; w = xml.node(w).next_sibling) {
                if (xml.node(w).name == "node") {
                    build_node(w, document.root(), identity, std::string(), 1);
                } else if (xml.node(w).name == "instance_node") {
                    const std::int32_t t = node_reference(w);
                    if (t >= 0 && on_path_[static_cast<std::size_t>(t)] == 0) {
                        build_node(t, document.root(), identity, std::string(), 1);
                    }
                }
            }
            on_path_[static_cast<std::size_t>(c)] = 0;
        }
    }
    if (!abort_reason.empty()) return true;

    for (const DaeLeafPlan& plan : plans) {
        if (plan.built) {
            report.polygons_read += plan.polygons_read;
            report.faces_stored += plan.faces_built;
        }
        // A plan of 200 polygons used three times adds 600 here, but 200 to polygons_read.
        report.polygons_placed += plan.polygons_read * plan.use_count;
    }
    report.polygons_refused = report.bad_index + report.too_few_corners + report.zero_area;
    if (report.uv_dropped_faces > 0) {
        report.messages.push_back(uv_dropped_faces_text(report.uv_dropped_faces));
    }
    cameras_to_scenes();
    return true;
}

}  // namespace zelkor
