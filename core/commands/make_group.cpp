// Make group from faces and loose geometry to groups.
#include "core/commands/make_group.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/commands/curve_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/undo_state.h"
#include "core/foundation/parallel.h"

namespace zelkor {

namespace {

// Moves faces and curves out of a mesh into new group nodes. One command duplicates a list of
// faces into a group and erases the originals, keeping the node and the erased edge ids for undo
// and redo. The other joins faces and curves that have points in nearly the same place into
// connected pieces, then builds one group per piece. It does so by running smaller commands, the
// first among them, and keeps them in `children`, through which its own undo and later redos go.
constexpr std::uint64_t kParallelEdgesFrom = 32768;
// The block count is rounded up: 32768 faces make 4 blocks, and 40000 make 5, the last one partly
// filled.
constexpr std::uint64_t kEdgeBlock = 8192;

void append_face_edges(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& out) {
    for (std::uint32_t e : mesh.face_edges(face)) out.push_back(e);
}

// Cells are 1e-4 wide. `floor` keeps them equally wide around zero: 0.00025 falls in cell 2 and
// -0.00005 in cell -1, where truncation would give 0. Huge values are clamped because converting
// an out-of-range double to an integer is undefined; the caller filters out NaN.
std::int64_t cell_of(float coordinate) {
    const double c = std::floor(double(coordinate) / 1e-4);
    if (c >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (c <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(c);
}

// Different cells can share a key, so a match only proposes candidates; the distance test in
// `union_by_position` decides.
std::uint64_t cell_key(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
    return (x * 73856093u) ^ (y * 19349663u) ^ (z * 83492791u);
}

// Follows parents up to the element that is its own parent. Each step also points the element at
// its grandparent, which shortens the path for later lookups.
std::uint32_t find_root(std::vector<std::uint32_t>& parents, std::uint32_t x) {
    while (parents[x] != x) {
        parents[x] = parents[parents[x]];
        x = parents[x];
    }
    return x;
}

}  // namespace

std::vector<std::uint32_t> edges_around_faces(const Mesh& mesh,
                                              const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> out;
    if (faces.size() < kParallelEdgesFrom) {
        for (std::uint32_t f : faces) append_face_edges(mesh, f, out);
        return out;
    }
    const std::uint64_t blocks = (faces.size() + kEdgeBlock - 1) / kEdgeBlock;
    std::vector<std::vector<std::uint32_t>> parts(blocks);
    // Each block writes only to its own part, so no lock is needed. Joining the parts in block
    // order gives the same list as the serial loop.
    parallel_chunks(faces.size(), kEdgeBlock,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t block) {
                        for (std::uint64_t i = first; i < last; ++i)
                            append_face_edges(mesh, faces[i], parts[block]);
                    });
    std::size_t total = 0;
    for (const auto& part : parts) total += part.size();
    out.reserve(total);
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

void MakeGroupFromFacesCommand::redo() {
    // Later runs put the held node back and erase the same faces again. The edges erased this time
    // go to a throwaway list, since `erased_edges` from the first run remains the record for undo.
    if (executed) {
        if (!held || !parent || !source) return;
        parent->insert_child_at(held, child_index);
        source->erase_faces(faces);
        std::vector<std::uint32_t> again;
        erase_isolated_edges(*source, erased_edges, again);
        return;
    }
    if (!parent || !source) return;
    // -1 means no tag; any other value must be a valid index into the document's tags. This is
    // checked before anything is changed.
    if (tag != -1 && (tag < 0 || !document || static_cast<std::size_t>(tag) >= document->tags.size()))
        return;
    // Each alive face once: a repeated id would put two copies of one face in
    // the group while the root lost only one.
    std::vector<std::uint32_t> kept;
    std::vector<bool> taken(source->faces().size(), false);
    for (std::uint32_t f : faces) {
        if (f < source->faces().size() && source->faces()[f].alive && !taken[f]) {
            taken[f] = true;
            kept.push_back(f);
        }
    }
    if (kept.empty()) return;
    SceneNodePtr node = make_scene_node();
    node->kind = SceneNode::Group;
    node->name = name.empty() ? "Group" : name;
    // The spare is forgotten whether or not it is used, so a later attempt cannot take it twice.
    // It is accepted only if it is not the source and all four of its arrays are empty.
    Mesh* spare = spare_mesh;
    spare_mesh = nullptr;
    if (spare && spare != source && spare->vertices().size() == 0 &&
        spare->half_edges().size() == 0 && spare->edges().size() == 0 && spare->faces().size() == 0)
        swap_empty_arrays(node->mesh, *spare);
    const std::vector<std::uint32_t> made = source->duplicate_faces(kept, node->mesh);
    if (made.empty()) return;
    node->mesh.link_shared_edges();
    // From here on `faces` lists exactly the faces that were moved, without dead, repeated or
    // out-of-range ids, so undo restores nothing else.
    faces = std::move(kept);
    faces_moved = static_cast<std::uint32_t>(made.size());
    // The edges are collected while the faces are still alive. After the erase, those left
    // isolated are removed too, and their ids are kept for undo.
    const std::vector<std::uint32_t> around = edges_around_faces(*source, faces);
    source->erase_faces(faces);
    erased_edges.clear();
    erase_isolated_edges(*source, around, erased_edges);
    child_index = parent->children.size();
    if (tag >= 0) node->tag = tag;
    // Taken before the move. Undo moves the node into `held` rather than destroying it, so this
    // pointer still identifies it afterwards.
    group = node.get();
    parent->children.push_back(std::move(node));
    executed = true;
}

void MakeGroupFromFacesCommand::undo() {
    if (!executed || !parent || !source || !group) return;
    revive_edges(*source, erased_edges);
    for (std::uint32_t f : faces) source->restore_face(f);
    // The position is looked up again because siblings may have come or gone since; the redo then
    // inserts at the position found here.
    const std::size_t at = parent->child_index(group);
    if (at < parent->children.size()) {
        child_index = at;
        parent->detach_child(group, held);
    }
}

// Joins `element` with the elements of earlier points within 1e-4 of `point`, then records the
// point. Since cells are as wide as that distance, the 27 cells around the point are enough: x
// values 0.00019 and 0.00021 lie in cells 1 and 2, yet are found and joined.
void union_by_position(PositionMap& map, std::vector<std::uint32_t>& parents, Vec3 point,
                       std::uint32_t element) {
    // A non-finite point is neither compared nor recorded, so it joins nothing.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    const std::uint64_t cx = std::uint64_t(cell_of(point.x));
    const std::uint64_t cy = std::uint64_t(cell_of(point.y));
    const std::uint64_t cz = std::uint64_t(cell_of(point.z));
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dz = -1; dz <= 1; ++dz) {
                // Wrapping arithmetic: a saturated cell's neighbour stays defined.
                const auto it = map.heads.find(cell_key(cx + std::uint64_t(std::int64_t(dx)),
                                                        cy + std::uint64_t(std::int64_t(dy)),
                                                        cz + std::uint64_t(std::int64_t(dz))));
                if (it == map.heads.end()) continue;
                for (std::uint32_t e = it->second; e != kNoId; e = map.next[e]) {
                    const Vec3 q = map.entries[e].point;
                    const double ex = double(q.x) - point.x, ey = double(q.y) - point.y,
                                 ez = double(q.z) - point.z;
                    // Compares squared lengths: 1e-8 is 1e-4 squared.
                    if (ex * ex + ey * ey + ez * ez > 1e-8) continue;
                    const std::uint32_t a = find_root(parents, map.entries[e].element);
                    const std::uint32_t b = find_root(parents, element);
                    if (a != b) parents[a] = b;
                }
            }
        }
    }
    // Recording comes after the search, so a point is not compared with itself. Each key has a
    // chain through `next`, newest first: if entry 4 joins entry 0 under one key, the head becomes
    // 4, `next[4]` is 0 and `next[0]` is `kNoId`. `entries` and `next` must grow together, as one
    // index serves both.
    const std::uint64_t own = cell_key(cx, cy, cz);
    const std::uint32_t index = static_cast<std::uint32_t>(map.entries.size());
    map.entries.push_back({point, element});
    auto [it, fresh] = map.heads.try_emplace(own, index);
    map.next.push_back(fresh ? kNoId : it->second);
    it->second = index;
}

void LooseToGroupsCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    // Set even if nothing turns out to be movable, so a later redo only replays `children` and
    // never analyses the mesh again.
    executed = true;
    if (!document || !parent || !mesh) return;

    const std::vector<std::uint32_t> face_items = mesh->alive_faces();
    std::vector<std::uint64_t> curve_items;
    for (std::uint64_t c = 0; c < mesh->curves().size(); ++c) {
        const Curve& curve = mesh->curves()[c];
        if (curve.alive && !curve.points.empty()) curve_items.push_back(c);
    }
    const std::uint64_t item_count = face_items.size() + curve_items.size();
    // Items are numbered in 32 bits, and `kNoId` must stay out of that range.
    if (item_count == 0 || item_count >= kNoId) return;
    std::vector<std::uint32_t> parents(item_count);
    // Each item starts as its own set. Faces come first, then curves: with 3 faces and 2 curves,
    // the second curve is item 4.
    for (std::uint32_t i = 0; i < item_count; ++i) parents[i] = i;

    PositionMap map;
    map.heads.reserve(item_count * 2);
    std::vector<std::uint32_t> ring;
    for (std::uint32_t i = 0; i < face_items.size(); ++i) {
        mesh->face_vertices_into(face_items[i], ring);
        for (std::uint32_t v : ring) {
            if (v < mesh->vertices().size())
                union_by_position(map, parents, mesh->vertices()[v].position(), i);
        }
    }
    for (std::uint32_t j = 0; j < curve_items.size(); ++j) {
        const std::uint32_t item = static_cast<std::uint32_t>(face_items.size() + j);
        for (const Vec3& p : mesh->curves()[curve_items[j]].points)
            union_by_position(map, parents, p, item);
    }

    // Seeds: every face and free curve, or the selected ones.
    const bool all = selected_faces.empty() && selected_curves.empty();
    const std::unordered_set<std::uint32_t> chosen_faces(selected_faces.begin(), selected_faces.end());
    const std::unordered_set<std::uint64_t> chosen_curves(selected_curves.begin(),
                                                          selected_curves.end());
    // Roots are read only after all unions, since a root can change while sets still merge. One
    // selected face or curve is enough to bring in its whole connected set.
    std::unordered_set<std::uint32_t> seed_sets;
    for (std::uint32_t i = 0; i < face_items.size(); ++i) {
        if (all || chosen_faces.count(face_items[i])) seed_sets.insert(find_root(parents, i));
    }
    for (std::uint32_t j = 0; j < curve_items.size(); ++j) {
        const std::uint64_t c = curve_items[j];
        // A bound curve does not select a piece by itself, even when chosen; it comes along when
        // something else in its set is a seed.
        if (mesh->curves()[c].bound) continue;
        if (all || chosen_curves.count(c))
            seed_sets.insert(find_root(parents, std::uint32_t(face_items.size() + j)));
    }

    struct Piece {
        std::vector<std::uint32_t> faces;
        std::vector<std::uint64_t> curves;
        bool free_curve = false;
    };
    std::vector<Piece> pieces;
    std::unordered_map<std::uint32_t, std::size_t> piece_of_set;
    // Walking the items in order makes the pieces follow their lowest item, independent of hash
    // order, and lists faces and curves in mesh order.
    for (std::uint32_t i = 0; i < item_count; ++i) {
        const std::uint32_t root = find_root(parents, i);
        if (!seed_sets.count(root)) continue;
        auto [it, fresh] = piece_of_set.try_emplace(root, pieces.size());
        if (fresh) pieces.emplace_back();
        Piece& piece = pieces[it->second];
        if (i < face_items.size()) {
            piece.faces.push_back(face_items[i]);
        } else {
            const std::uint64_t c = curve_items[i - face_items.size()];
            piece.curves.push_back(c);
            if (!mesh->curves()[c].bound) piece.free_curve = true;
        }
    }

    for (Piece& piece : pieces) {
        if (piece.faces.empty() && !piece.free_curve) continue;
        SceneNode* group = nullptr;
        // A piece made of curves alone has no faces to duplicate, so it starts from an empty
        // group. In both cases a child that fails is dropped and its piece stays where it was.
        if (piece.faces.empty()) {
            auto create = std::make_unique<CreateGroupCommand>(document, parent, "Group", -1);
            create->redo();
            if (!create->created) continue;
            group = create->created;
            children.push_back(std::move(create));
        } else {
            auto make = std::make_unique<MakeGroupFromFacesCommand>(
                document, parent, mesh, std::move(piece.faces), "Group", -1);
            make->redo();
            if (!make->executed) continue;
            group = make->group;
            children.push_back(std::move(make));
        }
        for (std::uint64_t c : piece.curves) {
            const Curve copy = mesh->curves()[c];
            // `add_curve` receives only the points and the closed flag, so `arc` and `bound` are
            // carried over by hand, provided the returned index is valid.
            const std::uint32_t added = group->mesh.add_curve(copy.points, copy.closed != 0);
            if (added < group->mesh.curves().size()) {
                group->mesh.curves()[added].arc = copy.arc;
                group->mesh.curves()[added].bound = copy.bound;
            }
            auto erase = std::make_unique<EraseCurveCommand>(mesh, c);
            erase->redo();
            children.push_back(std::move(erase));
        }
        // Finds the lowest corner of the group's geometry and makes it the local origin. With a
        // corner of (2, 3, 0) the mesh moves by (-2, -3, 0) and the transform gains (2, 3, 0), so
        // the piece stays in place.
        Vec3 corner{1e30f, 1e30f, 1e30f};
        for (const Vertex& v : group->mesh.vertices()) {
            if (!v.alive) continue;
            corner = {std::min(corner.x, v.x), std::min(corner.y, v.y), std::min(corner.z, v.z)};
        }
        for (const Curve& curve : group->mesh.curves()) {
            for (const Vec3& p : curve.points)
                corner = {std::min(corner.x, p.x), std::min(corner.y, p.y), std::min(corner.z, p.z)};
        }
        // Without any point the corner keeps its starting 1e30, and the group is left unshifted.
        if (corner.x < 1e29f) {
            group->mesh.transform_with_curves(Mat4::translation(-corner));
            group->transform = group->transform * Mat4::translation(corner);
        }
        groups.push_back(group);
    }
}

void LooseToGroupsCommand::undo() {
    undo_children(children);
}

}  // namespace zelkor
