/*
 * Moves or copies the selection by the vector between two clicks or by a typed distance. The first
 * click fixes start, picking what lies under the cursor when nothing is selected, and the second
 * runs move_selection or copy_and_record and then finish_edit. Edits run as history commands,
 * grouped so that a mixed selection is one undo step. A copy also records its sources and offset,
 * from which make_array repeats it; array_from_last_copy first undoes that copy, provided the
 * history has not moved on. preview draws the result at the cursor and caches the affected edges
 * between calls.
 */
#include "tools/move_tool.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

#include "core/commands/curve_commands.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"
#include "tools/transform_ops.h"

namespace zelkor {

namespace {

// Limits the edges gathered for one preview, to keep it quick on dense meshes. The move itself is
// not limited.
constexpr std::size_t kMaxPreviewEdges = 4000;

// A group on the history for the scope, opened only when asked and a history exists.
struct OptionalGroup {
    OptionalGroup(CommandHistory* history, bool open, const char* label) {
        // If no group is wanted, scope stays null and the destructor has nothing to close.
        // Otherwise the commands run during the object's lifetime form one undo step.
        if (open && history != nullptr) scope = std::make_unique<CommandGroupScope>(*history, label);
    }
    std::unique_ptr<CommandGroupScope> scope;
};

// Marks the ids below the vertex count; returns the box of the marked vertices and counts
// the alive ones.
Aabb mark_vertices(const Mesh& mesh, const std::vector<std::uint32_t>& ids,
                   std::vector<std::uint8_t>& marks, std::uint64_t& alive) {
    marks.assign(mesh.vertices().size(), 0);
    Aabb box;
    alive = 0;
    for (std::uint32_t v : ids) {
        if (v >= marks.size()) continue;
        // Tested before the mark is set, so a repeated id counts once: {3, 3, 7} with both
        // vertices alive gives 2. preview compares this count with the mesh's own total.
        if (!marks[v] && mesh.vertices()[v].alive) ++alive;
        marks[v] = 1;
        box.include_point(mesh.vertices()[v].position());
    }
    return box;
}

// Edge ids whose boxes overlap the box, ascending and unique.
std::vector<std::uint32_t> edges_near(Mesh& mesh, const Aabb& box) {
    std::vector<std::uint32_t> ids;
    std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    if (index) index->edges_in_box(box, ids);
    // unique removes only neighbouring duplicates, so the ids must be sorted first. The order also
    // means that the edge limit in preview keeps the lowest ids on every call instead of a
    // changing set.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool valid_vertex(const Mesh& mesh, std::uint32_t v) {
    return v < mesh.vertices().size();
}

}  // namespace

std::vector<std::uint32_t> MoveTool::vertices_to_move(const Mesh& mesh) const {
    return transform_vertices(mesh, sel_vertices, sel_faces, picked_vertices);
}

// After a failed attempt last_move still holds the older offset, so last_move_valid has to be read
// with it.
void MoveTool::record_move(bool moved, Vec3 offset) {
    last_move_valid = moved;
    if (moved) last_move = offset;
}

// Uses the history and the mesh without testing them; on_click and apply_typed_distance check both
// before calling.
void MoveTool::move_vertices(ToolContext& context, Vec3 offset) {
    context.history->execute(
        std::make_unique<MoveVerticesCommand>(context.mesh, vertices_to_move(*context.mesh), offset));
    record_move(true, offset);
}

// Handles nodes, vertices and free curves together, and returns true when at least one of them was
// moved.
bool MoveTool::move_selection(ToolContext& context, Vec3 offset) {
    const std::vector<SceneNode*> nodes = selected_transform_nodes(context, !sel_vertices.empty());
    const std::vector<std::uint32_t> verts =
        context.mesh ? vertices_to_move(*context.mesh) : std::vector<std::uint32_t>{};
    const std::vector<std::uint64_t> curves = selected_free_curves(context);
    // Every node counts by itself because each gets its own command, while the vertices share one.
    // Two nodes and some curves make 3 and open a group; a single node makes 1 and needs none.
    const std::size_t kinds = nodes.size() + (verts.empty() ? 0 : 1) + (curves.empty() ? 0 : 1);
    OptionalGroup group(context.history, kinds > 1, "Move");
    bool moved = false;
    for (SceneNode* node : nodes) {
        if (node->locked) {
            // A locked node is left in place while the rest still move; the flag lets prompt tell
            // the user about it.
            locked_skipped = true;
            continue;
        }
        if (context.history == nullptr) continue;
        context.history->execute(
            std::make_unique<NodeTransformCommand>(context.document, node, 0, offset, 1.0f));
        moved = true;
    }
    if (!verts.empty() && context.history != nullptr && context.mesh != nullptr) {
        context.history->execute(std::make_unique<MoveVerticesCommand>(context.mesh, verts, offset));
        moved = true;
    }
    bool curves_moved = false;
    if (!curves.empty()) {
        transform_selected_curves(context, Mat4::translation(offset), false, "Move");
        curves_moved = true;
    }
    record_move(moved || curves_moved, offset);
    return moved || curves_moved;
}

// Returns the selected edges that are not sides of the faces in face_source. Those sides come
// along when the faces are copied, so copying them as curves too would double them.
std::vector<MoveSegment> MoveTool::loose_edge_segments(const ToolContext& context) const {
    std::vector<MoveSegment> out;
    if (context.mesh == nullptr || sel_edges.empty()) return out;
    const Mesh& mesh = *context.mesh;
    // The smaller id goes into the high half, so a pair gives the same key from either end: (7,3)
    // and (3,7) both become 3 shifted up by 32 bits, plus 7.
    auto key = [](std::uint32_t a, std::uint32_t b) {
        if (a > b) std::swap(a, b);
        return (std::uint64_t(a) << 32) | b;
    };
    std::unordered_set<std::uint64_t> face_pairs;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : face_source()) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // The remainder wraps the last vertex back to the first, so the closing side of the
            // ring is included.
            face_pairs.insert(key(ring[i], ring[(i + 1) % ring.size()]));
        }
    }
    std::unordered_set<std::uint64_t> met;
    for (std::uint32_t e : sel_edges) {
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        if (e >= mesh.edges().size() || !mesh.edge_endpoints(e, a, b) || a == b) continue;
        if (!valid_vertex(mesh, a) || !valid_vertex(mesh, b) || !mesh.vertices()[a].alive ||
            !mesh.vertices()[b].alive) {
            continue;
        }
        // Two selected edges between the same vertices give only one segment.
        if (!met.insert(key(a, b)).second) continue;
        if (face_pairs.count(key(a, b)) != 0) continue;
        out.push_back({mesh.vertices()[a].position(), mesh.vertices()[b].position()});
    }
    return out;
}

// Copies nodes, faces, free curves and loose edges, and records what was copied so that copy_again
// can repeat it. The new items are appended to the made lists, which on_click and
// apply_typed_distance empty beforehand.
bool MoveTool::copy_selection(ToolContext& context, Vec3 offset) {
    const std::vector<SceneNode*> nodes = selected_transform_nodes(context, !sel_vertices.empty());
    const bool from_list = !context.selected_nodes.empty();
    // Faces and loose edges join a node copy only when selected_nodes is filled. If the nodes were
    // found another way, they are copied without the faces and edges.
    const bool faces = !face_source().empty() && (nodes.empty() || from_list);
    const std::vector<std::uint64_t> curves = selected_free_curves(context);
    std::vector<MoveSegment> segments;
    if (nodes.empty() || from_list) segments = loose_edge_segments(context);
    const std::size_t kinds = nodes.size() + (curves.empty() ? 0 : 1) +
                              (segments.empty() ? 0 : 1) + (faces ? 1 : 0);
    OptionalGroup group(context.history, kinds > 1, "Copy");

    // The record describes only the latest copy; anything left from an earlier one would reappear
    // in the next array.
    copy_sources.clear();
    copy_segments.clear();
    copy_had_faces = false;
    copy_curves = curves;
    const Mat4 t = Mat4::translation(offset);

    const bool curves_copied = transform_selected_curves(context, t, true, "Copy", &made_curves);
    for (SceneNode* node : nodes) {
        if (node->locked) {
            locked_skipped = true;
            continue;
        }
        if (SceneNode* copy = duplicate_node_with_transform(context, node, t)) {
            made_nodes.push_back(copy);
            // Only nodes that were really duplicated are recorded, so locked or failed ones are
            // not tried again by an array.
            copy_sources.push_back(node);
        }
    }
    if (faces && copy_faces_with_transform(context, face_source(), t, &made_faces)) {
        copy_had_faces = true;
    }
    bool segments_copied = false;
    if (!segments.empty() && context.mesh != nullptr && context.history != nullptr) {
        // Loose edges count as one kind above however many there are, so three edges alone open no
        // outer group, and this one joins their three commands into a single undo step.
        OptionalGroup inner(context.history, segments.size() >= 2, "Copy");
        for (const MoveSegment& s : segments) {
            auto command = std::make_unique<AddCurveCommand>(
                context.mesh, std::vector<Vec3>{s.a + offset, s.b + offset}, false, "Copy");
            // Ownership passes to the history, so a raw pointer is kept to read curve_index once
            // the command has run.
            AddCurveCommand* raw = command.get();
            context.history->execute(std::move(command));
            made_curves.push_back(raw->curve_index);
        }
        copy_segments = segments;
        segments_copied = true;
    }
    return !copy_sources.empty() || copy_had_faces || curves_copied || segments_copied;
}

// Adds every segment as an open two-point curve. The segments hold the original positions, so each
// call places its copies relative to the source and not to an earlier copy.
bool MoveTool::add_copied_segments(ToolContext& context, const std::vector<MoveSegment>& segments,
                                   const Mat4& transform) {
    if (context.mesh == nullptr || context.history == nullptr || segments.empty()) return false;
    OptionalGroup group(context.history, segments.size() >= 2, "Copy");
    for (const MoveSegment& s : segments) {
        auto command = std::make_unique<AddCurveCommand>(
            context.mesh,
            std::vector<Vec3>{transform.transform_point(s.a), transform.transform_point(s.b)}, false,
            "Copy");
        AddCurveCommand* raw = command.get();
        context.history->execute(std::move(command));
        made_curves.push_back(raw->curve_index);
    }
    return true;
}

// Repeats the recorded copy at another offset, measured from the sources. The result is true if
// any part of it was made.
bool MoveTool::copy_again(ToolContext& context, Vec3 offset) {
    const Mat4 m = Mat4::translation(offset);
    bool made = false;
    if (context.document != nullptr) {
        for (SceneNode* node : copy_sources) {
            // The recorded pointers may belong to nodes that have since left the document, so
            // membership is checked before they are used.
            if (!context.document->contains_node(node)) continue;
            if (SceneNode* copy = duplicate_node_with_transform(context, node, m)) {
                made_nodes.push_back(copy);
                made = true;
            }
        }
    }
    // Faces are repeated when the last copy had them, and also tried when it recorded neither
    // nodes nor curves.
    if (copy_had_faces || (copy_sources.empty() && copy_curves.empty())) {
        // The call stands before made, because the short-circuit of || would otherwise skip the
        // copying once something had been made.
        made = copy_faces_with_transform(context, face_source(), m, &made_faces) || made;
    }
    if (!copy_curves.empty()) {
        // The curves to repeat are the recorded ones, not those selected now. Replacing the list
        // in a local context leaves the caller's selection alone, while mesh and history are still
        // the same objects.
        ToolContext with_curves = context;
        with_curves.selected_curves = copy_curves;
        made = transform_selected_curves(with_curves, m, true, "Copy", &made_curves) || made;
    }
    if (!copy_segments.empty()) made = add_copied_segments(context, copy_segments, m) || made;
    return made;
}

// Makes count copies from the record of the last copy, which must already be undone or one of the
// new copies would land on it.
bool MoveTool::make_array(ToolContext& context, std::int32_t count, bool divide) {
    if (!repeatable || count < 2 || count > 9999 || context.mesh == nullptr ||
        context.history == nullptr) {
        return false;
    }
    made_nodes.clear();
    made_faces.clear();
    made_curves.clear();
    bool made = false;
    {
        // The enclosing braces end the group before the inference is rebuilt, and the whole array
        // becomes one undo step.
        CommandGroupScope group(*context.history, "Array");
        for (std::int32_t i = 1; i <= count; ++i) {
            // For a last offset of (6,0,0) and a count of 3, dividing places copies at 2, 4 and 6
            // along x, and multiplying places them at 6, 12 and 18. The factor is computed afresh
            // for each copy, so rounding does not add up.
            const Vec3 offset = divide ? last_copy_offset * (float(i) / float(count))
                                       : last_copy_offset * float(i);
            made = copy_again(context, offset) || made;
        }
    }
    // Done once after the loop, since rebuilding after every copy would repeat the work up to 9999
    // times.
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, *context.mesh);
    return made;
}

// A failed copy clears repeatable but leaves the previous offset; make_array tests the flag before
// it uses the offset.
bool MoveTool::copy_and_record(ToolContext& context, Vec3 offset) {
    const bool copied = copy_selection(context, offset);
    repeatable = copied;
    if (copied) last_copy_offset = offset;
    return copied;
}

// With stay, both start and the inference anchor are kept, so the next click places another copy
// measured from the same point. The inference is rebuilt either way because the geometry has
// changed.
void MoveTool::finish_edit(ToolContext& context, bool stay) {
    if (context.inference != nullptr) {
        rebuild_inference_with_index(*context.inference, *context.mesh);
        if (!stay) context.inference->anchor.reset();
    }
    if (!stay) started = false;
}

void MoveTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr || context.history == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (!started) {
        if (sel_vertices.empty() && sel_faces.empty() && context.first_selected_node == nullptr &&
            selected_free_curves(context).empty()) {
            // The pick uses the raw click and not the snapped point. If it finds no vertices the
            // gesture does not start, and the next click tries again.
            pick_under_cursor(context, point, picked_vertices, picked_faces);
            if (picked_vertices.empty()) return;
        } else {
            // Vertices picked in an earlier gesture would otherwise move along with the present
            // selection.
            picked_vertices.clear();
            picked_faces.clear();
        }
        made_nodes.clear();
        made_faces.clear();
        made_curves.clear();
        start = p;
        started = true;
        // Cleared at the start of a gesture so that the locked message speaks only of the latest
        // one.
        locked_skipped = false;
        if (context.inference != nullptr) context.inference->anchor = start;
        return;
    }
    const Vec3 d = p - start;
    const bool copying = context.ctrl || multi_copy;
    // Emptied before each placement, so under multi_copy the lists hold only the newest copy.
    made_nodes.clear();
    made_faces.clear();
    made_curves.clear();
    // Gathered before the edit, because the fallback below depends on whether the selection had
    // nodes to begin with.
    const std::vector<SceneNode*> nodes = selected_transform_nodes(context, !sel_vertices.empty());
    bool copied = false;
    if (!copying) {
        move_selection(context, d);
        // After a plain move there is no copy for an array to repeat.
        repeatable = false;
    } else {
        copied = copy_and_record(context, d);
        // A selection without nodes that could not be copied is moved instead.
        if (!copied && nodes.empty()) move_vertices(context, d);
    }
    // The gesture continues only if multi_copy really made something; a failed copy ends it.
    finish_edit(context, multi_copy && copied);
}

// Works from the selection and the given direction, without needing a first click. It returns
// false when the direction has no length or there is nothing to move.
bool MoveTool::apply_typed_distance(ToolContext& context, float distance, Vec3 direction) {
    if (context.mesh == nullptr || context.history == nullptr) return false;
    const float len = length(direction);
    if (len < 1e-8f) return false;
    made_nodes.clear();
    made_faces.clear();
    made_curves.clear();
    // Dividing by the length lets the caller pass a direction of any size: (0,3,4) with distance
    // 10 has length 5 and gives (0,6,8). A negative distance goes the opposite way.
    const Vec3 d = direction * (distance / len);
    const std::vector<SceneNode*> nodes = selected_transform_nodes(context, !sel_vertices.empty());
    const bool has_curves = !selected_free_curves(context).empty();
    const bool copying = context.ctrl || multi_copy;
    // Nodes and curves need move_selection, which also takes the vertices along; the code further
    // down moves vertices only.
    if (!copying && (!nodes.empty() || has_curves)) {
        locked_skipped = false;
        const bool result = move_selection(context, d);
        repeatable = false;
        finish_edit(context, false);
        return result;
    }
    if (vertices_to_move(*context.mesh).empty() && nodes.empty() && !has_curves) return false;
    bool copied = false;
    if (copying) copied = copy_and_record(context, d);
    // Reached for a plain move of vertices alone, or for a copy that made nothing from a selection
    // without nodes, which is then moved as on_click does.
    if (!copying || (nodes.empty() && !copied)) {
        move_vertices(context, d);
        repeatable = false;
    }
    finish_edit(context, multi_copy && copied);
    return true;
}

// Selects what the last edit made and notes the history's stamp. array_from_last_copy compares
// that stamp to learn whether the copy is still the latest step. If select_made reports nothing,
// the earlier state is left as it is.
void MoveTool::select_result(const ToolContext& context) {
    if (!select_made(context, made_nodes, made_faces, made_curves, select)) return;
    reload_selection = true;
    has_result_position = context.history != nullptr;
    if (context.history != nullptr) result_position = context.history->stamp();
}

// Turns the last copy into an array, but only while the history stands where select_result left
// it; after any other step, undo would take back the wrong edit.
bool MoveTool::array_from_last_copy(ToolContext& context, std::int32_t count, bool divide) {
    if (!repeatable || context.history == nullptr || !has_result_position ||
        context.history->stamp() != result_position) {
        return false;
    }
    // One undo removes the whole copy because copy_selection grouped its commands.
    context.history->undo();
    // These lists may still name the copies that were just undone. The array does not need them,
    // as it works from the recorded sources.
    context.selected_nodes.clear();
    context.selected_curves.clear();
    const bool result = make_array(context, count, divide);
    // Stamps the history again, so a further count replaces this array: asking for 5 after 3
    // undoes the three copies and makes five from the same sources.
    select_result(context);
    return result;
}

std::string MoveTool::prompt() const {
    // Shown only between gestures; once a new one starts, the normal prompt returns.
    if (locked_skipped && !started) {
        return "Not moved \xe2\x80\x94 that group is locked \xc2\xb7 unlock it first (right-click > Unlock)";
    }
    if (started) return "Click the point to move to \xe2\x80\x94 or type a distance and press Enter";
    return "Click the point to move from";
}

ToolPreview MoveTool::preview(const ToolContext& context, const Vec3& cursor) const {
    ToolPreview out;
    if (!started) return out;
    const Vec3 d = cursor - start;
    out.add_marker(start, 2);
    out.segments.push_back({start, cursor});
    out.add_marker(cursor, 0);
    if (context.mesh != nullptr) {
        Mesh& mesh = *context.mesh;
        std::optional<std::vector<std::uint32_t>> gathered;
        // Gathers the moving vertices at most once per call, and not at all when the cached ghost
        // edges can be used for an unchanged selection.
        auto verts = [&]() -> const std::vector<std::uint32_t>& {
            if (!gathered) gathered = vertices_to_move(mesh);
            return *gathered;
        };
        std::vector<std::uint8_t> marks;
        std::uint64_t alive = 0;
        // Shifts only marked vertices, so marks must be filled by mark_vertices before this is
        // called.
        auto end_of = [&](std::uint32_t v) {
            const Vec3 p = mesh.vertices()[v].position();
            return marks[v] ? p + d : p;
        };
        if (context.ghost_preview) {
            // The cached edge ids hold only for the same mesh with the same connections and
            // positions. An array stamp below cache_stamp means that array has not been written
            // since the cache was built.
            const bool arrays_unchanged = cache_mesh == &mesh && cache_serial == mesh.serial() &&
                                          mesh.vertices().array_stamp() < cache_stamp &&
                                          mesh.half_edges().array_stamp() < cache_stamp &&
                                          mesh.edges().array_stamp() < cache_stamp;
            // With the face array unchanged too and the same selection lists, the moving
            // vertices are those the cache was built for: no need to gather them again.
            const bool same_selection = arrays_unchanged && mesh.faces().array_stamp() < cache_stamp &&
                                        cache_sel_vertices == sel_vertices && cache_sel_faces == sel_faces &&
                                        cache_picked == picked_vertices;
            // The cheap comparison comes first, and the vertices are gathered only if it fails.
            // Selecting a face instead of its own corners changes the lists but not the moving
            // vertices, so the cache still serves.
            const bool valid = same_selection || (arrays_unchanged && cache_vertices == verts());
            if (!valid) {
                ++cache_rebuilds;
                cache_stamp = open_block_epoch();
                cache_mesh = &mesh;
                cache_serial = mesh.serial();
                cache_vertices = verts();
                cache_sel_vertices = sel_vertices;
                cache_sel_faces = sel_faces;
                cache_picked = picked_vertices;
                cache_edges.clear();
                cache_first_moves.clear();
                const Aabb box = mark_vertices(mesh, cache_vertices, marks, alive);
                // If every alive vertex moves, no edge can have one end moving and the other
                // still, so the search is skipped.
                if (!box.is_empty() && alive < mesh.count_alive_vertices()) {
                    for (std::uint32_t e : edges_near(mesh, box)) {
                        if (cache_edges.size() >= kMaxPreviewEdges) break;
                        std::uint32_t a = kNoId;
                        std::uint32_t b = kNoId;
                        if (!mesh.is_edge_shown(e) || !mesh.edge_endpoints(e, a, b)) continue;
                        if (!valid_vertex(mesh, a) || !valid_vertex(mesh, b)) continue;
                        // Only edges that stretch are kept, with exactly one end moving. Those
                        // moving whole or standing still are left out.
                        if (marks[a] == marks[b]) continue;
                        cache_edges.push_back(e);
                        // Stored beside the edge id so that later calls know which end to shift
                        // without marking the vertices again.
                        cache_first_moves.push_back(marks[a] != 0);
                    }
                }
            }
            for (std::size_t i = 0; i < cache_edges.size(); ++i) {
                std::uint32_t a = kNoId;
                std::uint32_t b = kNoId;
                if (!mesh.edge_endpoints(cache_edges[i], a, b)) continue;
                // Positions are read on every call and only the offset changes with the cursor;
                // the cache holds ids, not coordinates.
                const Vec3 pa = mesh.vertices()[a].position();
                const Vec3 pb = mesh.vertices()[b].position();
                out.segments.push_back(
                    {cache_first_moves[i] ? pa + d : pa, cache_first_moves[i] ? pb : pb + d});
            }
        } else {
            std::vector<std::uint32_t> ring;
            for (std::uint32_t f : face_source()) {
                if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
                mesh.face_vertices_into(f, ring);
                if (ring.size() < 3) continue;
                std::vector<Vec3> points;
                bool bad = false;
                for (std::uint32_t v : ring) {
                    // One unusable vertex drops the whole outline, since leaving out just that
                    // corner would draw a false shape.
                    if (!valid_vertex(mesh, v) || !mesh.vertices()[v].alive) {
                        bad = true;
                        break;
                    }
                    points.push_back(mesh.vertices()[v].position() + d);
                }
                if (!bad) out.add_polyline(points, true);
            }
            if (!verts().empty()) {
                const Aabb box = mark_vertices(mesh, verts(), marks, alive);
                if (!box.is_empty()) {
                    std::size_t added = 0;
                    for (std::uint32_t e : edges_near(mesh, box)) {
                        if (added >= kMaxPreviewEdges) break;
                        std::uint32_t a = kNoId;
                        std::uint32_t b = kNoId;
                        if (!mesh.is_edge_shown(e) || !mesh.edge_endpoints(e, a, b)) continue;
                        if (!valid_vertex(mesh, a) || !valid_vertex(mesh, b)) continue;
                        if (!marks[a] && !marks[b]) continue;
                        // Unlike the ghost branch, this one also draws edges whose two ends both
                        // move: they are shifted whole, while edges with one moving end stretch.
                        out.segments.push_back({end_of(a), end_of(b)});
                        ++added;
                    }
                }
            }
        }
    }
    const std::vector<std::uint64_t> curves = selected_free_curves(context);
    for (std::uint64_t id : curves) {
        const Curve& curve = context.mesh->curves()[id];
        const std::size_t n = curve.points.size();
        // Comparing i + 1 with n keeps an empty curve from wrapping the unsigned n - 1 to a huge
        // number.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            out.segments.push_back({curve.points[i] + d, curve.points[i + 1] + d});
        }
        // A closed curve does not get its last side from the loop above, so it is added here; a
        // curve with fewer than two points has none.
        if (curve.closed && n > 1) out.segments.push_back({curve.points[n - 1] + d, curve.points[0] + d});
    }
    return out;
}

}  // namespace zelkor
