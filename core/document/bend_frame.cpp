// The bend frame: bounds and bottom-front edge of the target, the parts of its subtree (an
// iterative pre-order walk) and the slicing of each part's mesh by planes x = constant.
#include "core/document/bend_frame.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/document/document.h"
#include "core/edit/x_plane_cuts.h"

namespace zelkor {
namespace {

void clear_frame(BendFrame& frame) {
    frame = BendFrame{};
}

}  // namespace

bool mesh_bears_geometry(const Mesh& mesh) {
    const auto& fs = mesh.faces();
    for (std::uint64_t f = 0; f < fs.size(); ++f)
        if (fs[f].alive) return true;
    for (const Curve& c : mesh.curves())
        if (c.alive && !c.points.empty()) return true;
    return false;
}

bool is_near_identity(const Mat4& m) {
    static const Mat4 identity;
    for (int i = 0; i < 16; ++i) {
        // NaN is not near anything.
        if (!(std::fabs(m.m[i] - identity.m[i]) <= 1e-7f)) return false;
    }
    return true;
}

BendFrame BendFrame::geometry() const {
    // Fields are copied one by one to avoid copying the part meshes, so a new geometric field must
    // be added here too. The copy has no parts and has_parts stays false.
    BendFrame copy;
    copy.valid = valid;
    copy.min_x = min_x;
    copy.min_y = min_y;
    copy.min_z = min_z;
    copy.max_x = max_x;
    copy.max_y = max_y;
    copy.max_z = max_z;
    copy.length = length;
    copy.centre_x = centre_x;
    copy.edge_start = edge_start;
    copy.edge_end = edge_end;
    copy.handle = handle;
    copy.handle_direction = handle_direction;
    copy.segments = segments;
    return copy;
}

void BendPart::cut_into_slices(const Mesh& source, const BendFrame& frame, std::int32_t n) {
    // Works on a copy, so the source mesh is left as it was. to_frame must be set before the call,
    // because everything below measures x in the target's frame.
    Mesh m(source);
    if (!is_near_identity(to_frame)) m.transform_with_curves(to_frame);
    cut_edges.clear();

    // Has to be taken before the split, as it is what later tells the new edges from those already
    // there.
    const std::unordered_set<std::uint64_t> before = alive_edge_pairs(m);

    // These start values are inverted, so a mesh with no alive face, such as one of curves only,
    // rejects every plane below and is not cut.
    float lo = 1e30f, hi = -1e30f;
    std::vector<std::uint32_t> ring;
    const auto& fs = m.faces();
    const auto& vs = m.vertices();
    for (std::uint64_t f = 0; f < fs.size(); ++f) {
        if (!fs[f].alive) continue;
        m.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        for (std::uint32_t v : ring) {
            if (v >= vs.size()) continue;
            lo = std::min(lo, vs[v].x);
            hi = std::max(hi, vs[v].x);
        }
    }

    std::vector<float> planes;
    // n must be at least 1. With min_x 0, length 10 and n 4 the step is 2.5 and the inner planes
    // are 2.5, 5 and 7.5; a part reaching from x 3 to 10 is cut at 5 and 7.5 only.
    const float step = frame.length / static_cast<float>(n);
    for (std::int32_t i = 1; i < n; ++i) {
        const float x = frame.min_x + static_cast<float>(i) * step;
        if (x <= lo + 1e-6f || x >= hi - 1e-6f) continue;
        planes.push_back(x);
    }
    split_by_x_planes(m, planes);

    // The new edges whose two ends lie on one inner plane.
    const float h = step;
    // Gives the number of the inner plane that x lies on, or -1. With min_x 0 and step 2.5, x
    // 5.001 is 0.001 off plane 2 and within the tolerance of about 0.0025, while x 6 is 1 off and
    // gives -1. The negated tests also turn NaN away before the cast.
    auto plane_of = [&](float x) -> std::int64_t {
        const float q = (x - frame.min_x) / h;
        const float k = std::round(q);
        if (!(k >= 1.0f && k <= static_cast<float>(n - 1))) return -1;
        if (!(std::fabs(q - k) * h <= h * 0.001f + 1e-6f)) return -1;
        return static_cast<std::int64_t>(k);
    };
    cut_edges = new_edges_in_one_plane(m, before, plane_of);
    cut_mesh = std::move(m);
}

bool Document::bend_frame_from_bounds(const SceneNode* node, BendFrame& frame) const {
    clear_frame(frame);
    Aabb box;
    // On failure the frame stays cleared, with valid false.
    if (!node || !node_local_bounds(node, box) || box.is_empty()) return false;
    frame.min_x = box.min.x;
    frame.min_y = box.min.y;
    frame.min_z = box.min.z;
    frame.max_x = box.max.x;
    frame.max_y = box.max.y;
    frame.max_z = box.max.z;
    frame.length = frame.max_x - frame.min_x;
    frame.centre_x = (frame.min_x + frame.max_x) * 0.5f;
    frame.edge_start = {frame.min_x, frame.min_y, frame.min_z};
    frame.edge_end = {frame.max_x, frame.min_y, frame.min_z};
    frame.handle = {frame.centre_x, frame.min_y, (frame.min_z + frame.max_z) * 0.5f};
    frame.valid = true;
    return true;
}

bool Document::prepare_bend_frame(SceneNode* node, std::int32_t n, BendFrame& frame) const {
    clear_frame(frame);
    // When the length is too small or no part is found, valid and the bounds remain set, so go by
    // the return value or has_parts, not by valid.
    if (!bend_frame_from_bounds(node, frame) || !(frame.length > 1e-6f)) return false;
    // Two slices are the least that give an inner plane to bend at.
    frame.segments = std::max<std::int32_t>(n, 2);
    // The walk starts from the identity, so the target's own transform is left out and parts land
    // in its local frame. The target itself is marked as no instance, whatever its kind. The walk
    // appends to the parts of the same frame it reads, but uses only min_x and length from it.
    collect_bend_parts(node, Mat4{}, false, frame, frame.segments, frame.parts);
    frame.has_parts = !frame.parts.empty();
    return frame.has_parts;
}

void Document::collect_bend_parts(SceneNode* node, const Mat4& m, bool instance,
                                  const BendFrame& frame, std::int32_t n,
                                  std::vector<BendPart>& parts) const {
    struct Item {
        SceneNode* node;
        Mat4 to_frame;
        bool instance;
    };
    if (!node) return;
    std::vector<Item> stack{{node, m, instance}};
    while (!stack.empty()) {
        // Copied, not referenced, because the pop destroys the element and later pushes may
        // reallocate the stack.
        const Item item = stack.back();
        stack.pop_back();
        const Mesh& shown = node_mesh(item.node);
        if (mesh_bears_geometry(shown)) {
            BendPart part;
            part.node = item.node;
            part.to_frame = item.to_frame;
            part.from_frame = is_near_identity(item.to_frame) ? Mat4{} : item.to_frame.inverse();
            part.is_instance = item.instance;
            part.cut_into_slices(shown, frame, n);
            parts.push_back(std::move(part));
        }
        // Children in order: pushed last to first.
        const auto& kids = item.node->children;
        for (std::size_t i = kids.size(); i-- > 0;) {
            SceneNode* child = kids[i].get();
            if (!child) continue;
            // The parent's matrix stands on the left: a point goes through the child's transform
            // first, then through the parent's way to the target.
            stack.push_back({child, item.to_frame * child->transform,
                             child->kind == SceneNode::ComponentInstance});
        }
    }
}

}  // namespace zelkor
