// Didov Ovazov's session: the picks and their checks, the curve index and chain finder, the
// toggles, prompts and labels, and the command that adds the bent copy.
#include "generators/didovovazov_session.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelkor {
namespace {

// Turns two picks into a bend and the bend into an undoable scene edit. Curve ends are joined by
// quantised keys: an index maps each key to its curves, and a walk over that index gathers a
// chain, which both picks and hovers test. An accepted pick moves the session from pick_line to
// pick_curve to ready, and the second one runs the geometry steps in a fixed order. The toggles
// rerun just some of those steps. The command holds its own bent mesh, so its undo and redo do not
// go back to the session.
constexpr double kQuantum = 100000.00252621254;  // 1 / 1e-5 taken in single precision
constexpr double kOnAxis = 9.999999747378752e-6;    // 1e-5 in single precision

const char* const kCurveRefusal =
    "Pleae select a series of lines with no connected faces - like an arc.";
const char* const kLineFirst = "Please select a single straight line first.";

// Rounded half away from zero and saturated to the 64-bit range; NaN gives 0.
std::int64_t quantise(float coordinate) {
    // The product is formed in double, so the float is widened first. For example 1.000004 gives
    // about 100000.4 and lands on 100000, the same key as 1.0, while 1.00001 gives about 100001
    // and is a different point.
    const double v = std::round(static_cast<double>(coordinate) * kQuantum);
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 9.2233720368547748e18;  // 2^63
    // Casting a double outside the 64-bit range is undefined in C++, so both ends are caught
    // before the cast. The test is >= because 2^63 itself is already one past the largest value.
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

Vec3d session_widen(Vec3 p) {
    return {p.x, p.y, p.z};
}

Vec3 session_narrow(Vec3d p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

}  // namespace

QuantisedPoint quantise_point(Vec3 p) {
    return {quantise(p.x), quantise(p.y), quantise(p.z)};
}

// The mesh address and both counts are stored with the index because refresh_point_index compares
// them to decide whether it can be reused. Curves that are not selectable are left out, so a chain
// cannot pass through them.
CurvePointIndex build_curve_point_index(const Mesh& mesh) {
    CurvePointIndex index;
    index.mesh = &mesh;
    index.curve_count = mesh.curves().size();
    index.vertex_count = mesh.vertices().size();
    const auto& curves = mesh.curves();
    for (std::uint64_t i = 0; i < curves.size(); ++i) {
        if (!curves[i].is_selectable()) continue;
        for (const Vec3& p : curves[i].points) {
            std::vector<std::uint64_t>& list = index.curves_at_point[quantise_point(p)];
            // Curves are visited in ascending order, so a repeat of curve i at this key can only
            // be the last entry. Checking back() is enough to list a curve once, even when it is
            // closed by repeating its first point.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    }
    const auto& fs = mesh.faces();
    const auto& vs = mesh.vertices();
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < fs.size(); ++f) {
        if (!fs[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        for (std::uint32_t v : ring)
            if (v < vs.size()) index.face_points.insert(quantise_point(vs[v].position()));
    }
    return index;
}

// Works in three stages: flood from the start curve over shared keys, build a graph of points and
// segments, then walk that graph if it is one simple path. A start that is out of range or not
// selectable gives an empty chain with segment_count 0, which callers test first.
CurveChain find_curve_chain(const Mesh& mesh, const CurvePointIndex& index, std::uint64_t start) {
    CurveChain chain;
    const auto& curves = mesh.curves();
    if (start >= curves.size() || !curves[start].is_selectable()) return chain;

    // Gather the connected curves.
    std::vector<std::uint64_t> work{start};
    std::set<std::uint64_t> marked{start};
    // The list grows while it is being read, so the loop goes by index; push_back could invalidate
    // iterators. The marked set lets each curve in once, which is what ends the loop.
    for (std::size_t k = 0; k < work.size(); ++k) {
        const Curve& c = curves[work[k]];
        for (const Vec3& p : c.points) {
            const auto found = index.curves_at_point.find(quantise_point(p));
            if (found == index.curves_at_point.end()) continue;
            for (std::uint64_t other : found->second) {
                if (other >= curves.size() || marked.count(other)) continue;
                marked.insert(other);
                work.push_back(other);
            }
        }
    }
    // Sorting makes node and segment numbers independent of which curve was clicked. Without it
    // the walk below could start from the other end, and the same chain would come out in a
    // different direction depending on the click.
    std::sort(work.begin(), work.end());
    chain.curves = work;

    // The point graph: nodes by first appearance, segments in creation order.
    std::map<QuantisedPoint, std::uint64_t> node_of;
    std::vector<Vec3> node_point;
    std::vector<QuantisedPoint> node_key;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
    // Gives the node number for a point, adding a node on first sight. The first float position
    // seen for a key stands for every later point with that key, so joined curves share one exact
    // point.
    auto node_at = [&](Vec3 p) {
        const QuantisedPoint q = quantise_point(p);
        const auto [it, added] = node_of.emplace(q, node_point.size());
        if (added) {
            node_point.push_back(p);
            node_key.push_back(q);
        }
        return it->second;
    };
    for (std::uint64_t ci : chain.curves) {
        const Curve& c = curves[ci];
        std::uint64_t first = 0, previous = 0;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const std::uint64_t n = node_at(c.points[i]);
            if (i == 0) {
                first = n;
            } else if (n != previous) {
                segments.push_back({previous, n});
            }
            previous = n;
        }
        // A closed curve gets its closing segment here unless its last point already has the key
        // of its first, in which case the loop is closed by the points themselves.
        if (c.closed && !c.points.empty() && previous != first) segments.push_back({previous, first});
    }
    chain.segment_count = segments.size();
    std::vector<std::vector<std::uint64_t>> at(node_point.size());
    for (std::uint64_t s = 0; s < segments.size(); ++s) {
        at[segments[s].first].push_back(s);
        at[segments[s].second].push_back(s);
    }
    // The number of segments at a node decides its role: one is an end, two is a pass-through,
    // three or more is a branch. Curves A-B and B-C give 1, 2, 1, so there are two ends and the
    // chain is open. A plain loop has two everywhere and therefore no end.
    for (std::uint64_t n = 0; n < at.size(); ++n) {
        if (at[n].size() == 1) ++chain.end_count;
        if (at[n].size() >= 3) chain.branched = true;
        if (index.face_points.count(node_key[n])) chain.touches_faces = true;
    }
    chain.open = chain.end_count > 0;

    if (chain.end_count == 2 && !chain.branched && chain.segment_count > 0) {
        std::uint64_t node = 0;
        while (at[node].size() != 1) ++node;
        // The largest index stands for "no segment yet", so at the first end any segment counts as
        // a way forward.
        std::uint64_t arrived = std::numeric_limits<std::uint64_t>::max();
        chain.points.push_back(node_point[node]);
        for (std::uint64_t steps = 0; steps <= chain.segment_count; ++steps) {
            std::uint64_t next_segment = arrived;
            for (std::uint64_t s : at[node]) {
                // Compares segments rather than nodes, so the walk leaves by the segment it did
                // not arrive on and cannot turn back.
                if (s != arrived) {
                    next_segment = s;
                    break;
                }
            }
            if (next_segment == arrived) break;
            const auto [a, b] = segments[next_segment];
            node = a == node ? b : a;
            arrived = next_segment;
            chain.points.push_back(node_point[node]);
            if (at[node].size() == 1) break;
        }
        // A path of n segments has n + 1 points. Anything else means that the walk did not cover
        // the chain, and points is emptied so that callers never see a partial path.
        if (chain.points.size() != chain.segment_count + 1) chain.points.clear();
    }
    return chain;
}

int didovovazov_selection_error(const std::vector<SceneNode*>& nodes, std::size_t others) {
    if (nodes.size() != 1 || nodes[0] == nullptr || others != 0) return 1;
    const std::uint32_t kind = nodes[0]->kind;
    return kind == SceneNode::Group || kind == SceneNode::ComponentInstance ? 0 : 1;
}

// Gives null for every code but 1, so a null result means that the tool may start.
const char* didovovazov_start_message(int error) {
    return error == 1
               ? "Please have a single group or Component to bend selected before activating the "
                 "script."
               : nullptr;
}

DidovOvazovSession::DidovOvazovSession(Document* doc, SceneNode* target)
    : document(doc), node(target) {}

void DidovOvazovSession::refresh_point_index(const Mesh& mesh) {
    if (point_index.mesh == &mesh && point_index.curve_count == mesh.curves().size() &&
        point_index.vertex_count == mesh.vertices().size())
        return;
    point_index = build_curve_point_index(mesh);
}

DidovOvazovSession::LinePick DidovOvazovSession::check_line_pick(const Mesh& mesh,
                                                                const Mat4& world,
                                                                std::uint64_t curve) {
    LinePick result;
    refresh_point_index(mesh);
    const CurveChain chain = find_curve_chain(mesh, point_index, curve);
    // Zero segments covers an index out of range, a curve that is not selectable and a curve with
    // no extent. This comes before the shape test so that these get their own text.
    if (chain.segment_count == 0) {
        result.message = "Please select a single straight line.";
        return result;
    }
    if (chain.segment_count != 1 || chain.touches_faces || chain.points.size() != 2) {
        result.message = kLineFirst;
        return result;
    }
    result.start = session_widen(world.transform_point(chain.points[0]));
    result.end = session_widen(world.transform_point(chain.points[1]));
    // The ends are compared after the world transform, so a line that is slanted in its own mesh
    // passes if its placement turns it parallel to x. Ends at y 2.0 and 2.00002 differ by about
    // 2e-5 and are refused. The caller reads a null message as acceptance.
    if (std::fabs(result.start.y - result.end.y) > kOnAxis ||
        std::fabs(result.start.z - result.end.z) > kOnAxis) {
        result.message = "Please select a line that is drawn on the red axis.";
    }
    return result;
}

// A refused pick leaves the state as it was, so the user can try again. Once the state is ready,
// further picks are ignored without a message.
PickResult DidovOvazovSession::pick(const Mesh& mesh, const Mat4& world, std::uint64_t curve) {
    PickResult result;
    if (state == ready) return result;
    if (state == pick_line) {
        const LinePick line = check_line_pick(mesh, world, curve);
        if (line.message) {
            result.message = line.message;
            return result;
        }
        line_start = line.start;
        line_end = line.end;
        line_length = std::hypot(line_end.x - line_start.x, line_end.y - line_start.y,
                                 line_end.z - line_start.z);
        state = pick_curve;
        result.accepted = true;
        return result;
    }
    refresh_point_index(mesh);
    const CurveChain chain = find_curve_chain(mesh, point_index, curve);
    if (chain.segment_count == 0) return result;
    // An open chain that branches, or a loop with a tail, has no ordered points and is refused
    // here. This must come before the loop test, which looks only at whether there are ends.
    if (chain.touches_faces || (chain.open && chain.points.size() < 2)) {
        result.message = kCurveRefusal;
        return result;
    }
    if (!chain.open) {
        result.message = "You can not select a close loop - like a circle.";
        return result;
    }
    // The points are kept in world space and in chain order. Later reversals flip curve_reversed
    // and leave this list alone.
    picked_curve.clear();
    for (const Vec3& p : chain.points) picked_curve.push_back(session_widen(world.transform_point(p)));
    curve_reversed = false;
    state = ready;
    // Each step relies on fields left by earlier ones: the curve is copied before it is measured,
    // the stations are placed before the mesh is cut at them, and the preview comes last.
    copy_curve();
    measure_working_curve();
    place_stations();
    curve_normals();
    build_working_mesh();
    rebuild_bent_preview();
    result.accepted = true;
    return result;
}

const char* DidovOvazovSession::wrong_pick_message() const {
    if (state == pick_line) return kLineFirst;
    if (state == pick_curve) return kCurveRefusal;
    return nullptr;
}

HoverCurves DidovOvazovSession::hover_curves(const Mesh& mesh, const Mat4& world, CurveHit hit) {
    HoverCurves result;
    if (state == ready) return result;
    result.valid = true;
    // Valid with an empty list clears the highlight when nothing is under the cursor; the ready
    // state above returns not valid instead, which leaves the highlight as it is.
    if (!hit.found) return result;
    if (state == pick_curve) {
        refresh_point_index(mesh);
        const CurveChain chain = find_curve_chain(mesh, point_index, hit.curve);
        if (chain.segment_count > 1 && !chain.touches_faces && chain.open) result.curves = chain.curves;
        return result;
    }
    if (!check_line_pick(mesh, world, hit.curve).message) result.curves.push_back(hit.curve);
    return result;
}

bool DidovOvazovSession::toggle_curve() {
    if (state != ready) return false;
    bent_preview.clear();
    curve_reversed = !curve_reversed;
    copy_curve();
    measure_working_curve();
    place_stations();
    curve_normals();
    rebuild_bent_preview();
    return true;
}

// Can be used as soon as a line is held, even before the curve is picked. Swapping the ends keeps
// line_length correct, and the curve is not measured again because it has not changed. The preview
// is rebuilt only once there is a curve.
bool DidovOvazovSession::toggle_line() {
    if (state == pick_line) return false;
    bent_preview.clear();
    std::swap(line_start, line_end);
    place_stations();
    if (state == ready) rebuild_bent_preview();
    return true;
}

std::string DidovOvazovSession::prompt() const {
    switch (state) {
        case pick_line: return "Please select a single line that lies on the red axis.";
        case pick_curve: return "Please select an curve to bend the shape to.";
        default:
            return "Enter = Accept;   UP Arrow/Home = Toggle Curve;   DOWN Arrow/End = Toggle "
                   "Line;";
    }
}

std::vector<PointLabel> DidovOvazovSession::line_labels() const {
    if (state == pick_line) return {};
    return {{"Start", session_narrow(line_start)}, {"End", session_narrow(line_end)}};
}

std::vector<PointLabel> DidovOvazovSession::curve_labels() const {
    if (state != ready || working_curve.empty()) return {};
    return {{"Start", session_narrow(working_curve.front())}, {"End", session_narrow(working_curve.back())}};
}

std::vector<Vec3> DidovOvazovSession::cut_points() const {
    std::vector<Vec3> out;
    out.reserve(stations.size());
    for (const Vec3d& s : stations) out.push_back(session_narrow(s));
    return out;
}

// Returns null when there is nothing to add: before both picks are in, or when the working mesh
// has neither live faces nor curves. The session's state is not changed.
std::unique_ptr<DidovOvazovCommand> DidovOvazovSession::make_command() {
    if (state != ready) return nullptr;
    const bool any_face = working_mesh.count_alive_faces() > 0;
    if (!any_face && working_mesh.curves().empty()) return nullptr;
    return std::make_unique<DidovOvazovCommand>(document, bend_working_mesh());
}

// --- the command ---------------------------------------------------------------------------

DidovOvazovCommand::DidovOvazovCommand(Document* doc, Mesh bent) : document(doc), bent_mesh(std::move(bent)) {}

// The first call creates the definition and its instance; later calls put back what undo kept.
// has_run is set before anything can fail, so a failed first run is not attempted again and
// is_noop then reports true.
void DidovOvazovCommand::redo() {
    if (document == nullptr) return;
    SceneNode* root = document->root();
    if (!has_run) {
        has_run = true;
        if (bent_mesh.count_alive_faces() == 0 && bent_mesh.curves().empty()) return;
        std::string id = "didovovazov";
        // Takes the first free id: "didovovazov", then "didovovazov_2", "didovovazov_3" and so on.
        for (std::uint64_t n = 2; document->find_definition_index(id) >= 0; ++n)
            id = "didovovazov_" + std::to_string(n);
        definition = ComponentDefinition{};
        definition.id = id;
        definition.name = "Didov Ovazov Component";
        definition.mesh = bent_mesh;
        document->add_definition(definition);
        created_node = document->create_instance(root, id, "", Mat4{}, true);
        if (created_node) {
            applied = true;
        } else {
            const int position = document->find_definition_index(id);
            // Without an instance the new definition would be left unused in the document, so it
            // is taken out again and applied stays false.
            if (position >= 0) document->delete_definition(position);
        }
        return;
    }
    if (applied || !kept_node || root == nullptr) return;
    // The definition goes in before the node that refers to it. It has the same id as in the first
    // run, which undo freed by deleting it.
    document->add_definition(definition);
    created_node = root->insert_child_at(kept_node, root->children.size());
    applied = true;
}

// Reverses redo's order: the instance leaves the tree first, then its definition is deleted. The
// detached node moves into kept_node, which redo needs to put the same node back.
void DidovOvazovCommand::undo() {
    if (document == nullptr || !applied || created_node == nullptr) return;
    SceneNode* root = document->root();
    if (root && root->child_index(created_node) < root->children.size()) {
        root->detach_child(created_node, kept_node);
    }
    created_node = nullptr;
    applied = false;
    const int position = document->find_definition_index(definition.id);
    if (position >= 0) document->delete_definition(position);
}

}  // namespace zelkor
