// Scene gathering of the ray-caster: the document's (or one mesh's) shown faces as world
// triangles, its drawn edges with the normals of their faces, and the bare segments of faded,
// ghost and selected geometry. Linear in the faces and edges walked, plus a sort of the
// boundary edges for pairing coincident sides.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

struct RenderTriangle {
    Vec3 p0;
    Vec3 p1;
    Vec3 p2;
    std::int32_t material = 0;
    std::uint8_t highlight = 0;  // 0 plain, 1 selected, 3 outside the edit context
    std::uint8_t ghost = 0;      // a hidden face or a face of a hidden node
};

// The allocator of a list whose every element is written before it is read: an element made
// without a value (resize) keeps the bytes it was given, so the fresh pages of a large list are
// first touched by the threads that fill it, not zeroed on one thread beforehand. Only for
// records that are plain bytes; an element made from a value is made as usual. A list of 1 MiB
// and more lies in a block of the element-array cache, as the mesh's arrays do, so that the
// next frame of a model of that size takes pages already committed.
template <class T>
struct OverwrittenAllocator : RecordAllocator<T> {
    using value_type = T;
    OverwrittenAllocator() noexcept = default;
    template <class U>
    OverwrittenAllocator(const OverwrittenAllocator<U>&) noexcept {}
    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A frame's triangles. A resize leaves the new triangles unwritten (see the allocator above):
// the one list that is resized is filled whole right after.
using RenderTriangleList = std::vector<RenderTriangle, OverwrittenAllocator<RenderTriangle>>;

struct RenderEdge {
    Vec3 p0;
    Vec3 p1;
    Vec3 normal_a;
    Vec3 normal_b;
    std::uint8_t has_a = 0;
    std::uint8_t has_b = 0;
};

struct LineSegment {
    Vec3 a;
    Vec3 b;
};

// The faces of one mesh in its own coordinates, face id order; selected when listed or equal
// to highlight_face (-1 none); hidden faces only with include_hidden, then as ghosts. With
// CENTRE_BOUNDS, for an OUT that starts empty, CENTRE_BOUNDS receives the bounds of the
// triangles' box centres as FrameHierarchy::build would gather them, taken while each chunk's
// triangles are still in the cache instead of in a pass of their own over the whole list.
void mesh_render_triangles(RenderTriangleList& out, const Mesh& mesh, std::int32_t highlight_face,
                           const std::vector<std::uint32_t>& selected, bool include_hidden,
                           Aabb* centre_bounds = nullptr);

// The visible meshes' triangles in world coordinates; selection on the root node's mesh only;
// meshes outside the edit context faded; inherited materials on material-0 faces; mirrored
// placements keep their front side.
void scene_render_triangles(RenderTriangleList& out, const std::vector<VisibleMesh>& meshes,
                            const SceneNode* root, std::int32_t highlight_face,
                            const std::vector<std::uint32_t>& selected, const Document& document,
                            const SceneNode* edit_context, bool include_hidden);

// The drawn edges of one mesh (alive, hard, not seams, with a shown face on a side), with
// coincident boundary edges paired; hidden edges go to `hidden` when given.
void mesh_render_edges(std::vector<RenderEdge>& out, const Mesh& mesh,
                       std::vector<RenderEdge>* hidden = nullptr);

// Appends the free curves of the mesh as edges without normals.
void append_curve_segments(const Mesh& mesh, std::vector<RenderEdge>& out);

// The visible meshes' edges and curves in world coordinates; meshes outside the edit context
// go to `faded` as bare segments; hidden edges of every mesh to `hidden` when given.
void scene_render_edges(std::vector<RenderEdge>& out, const std::vector<VisibleMesh>& meshes,
                        const Document& document, const SceneNode* edit_context,
                        std::vector<LineSegment>& faded, std::vector<RenderEdge>* hidden);

// The outline of one face: segments between consecutive corners, soft and seam sides left
// out; nothing for -1, an unknown or a dead face.
void face_outline_segments(std::vector<LineSegment>& out, const Mesh& mesh, std::int32_t face);

// Whether the mesh of this record lies inside the edit context (always without one).
bool inside_edit_context(const Document& document, const SceneNode* edit_context,
                         const SceneNode* node);

// Corners through the transform, p1 and p2 swapped for a mirroring transform.
void transform_render_triangle(RenderTriangle& t, const Mat4& m, bool mirrored);

}  // namespace zelkor
