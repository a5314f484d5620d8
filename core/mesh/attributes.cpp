// Element attributes and layer visibility: edge flags, face material, layer, visibility,
// extras and corner UVs, the layer bits, and the rules that decide whether a face or an
// edge is shown. Single setters write one record; bulk setters scan their array once.
#include <algorithm>

#include "core/mesh/mesh.h"

namespace zelkor {

// ---------------- edges ----------------

namespace {
// The range test comes first, so an id past the end, kNoId included, is refused without reading a
// record. The single-edge setters below rely on this and silently ignore such ids and dead edges.
bool alive_edge(const StampedArray<Edge>& edges, std::uint32_t e) {
    return e < edges.size() && edges[e].alive;
}
bool alive_face(const StampedArray<Face>& faces, std::uint32_t f) {
    return f < faces.size() && faces[f].alive;
}
}  // namespace

// Only the low eight bits of the flag are kept: 1 stores 1, 256 stores 0.
void Mesh::set_edge_soft(std::uint32_t edge, std::int32_t flag) {
    if (alive_edge(edges_, edge)) edges_.write(edge).soft = static_cast<std::uint8_t>(flag);
}

void Mesh::set_edge_visible(std::uint32_t edge, std::uint8_t flag) {
    if (alive_edge(edges_, edge)) edges_.write(edge).visible = flag;
}

void Mesh::set_edge_seam(std::uint32_t edge, std::uint8_t flag) {
    if (alive_edge(edges_, edge)) edges_.write(edge).seam = flag;
}

// Returns how many edges changed, so a second call in a row gives 0. Records are read first, and
// only alive soft ones go through write().
std::uint32_t Mesh::harden_all_edges() {
    std::uint32_t n = 0;
    for (std::uint64_t e = 0; e < edges_.size(); ++e) {
        if (edges_[e].alive && edges_[e].soft) {
            edges_.write(e).soft = 0;
            ++n;
        }
    }
    return n;
}

// Walks the half-edges because an edge record names no vertices: a side runs from its half-edge's
// vertex to the next one's, and either direction matches. Unlinked faces each have their own edge
// between a and b, so two such triangles give 2; once linked they share one edge and give 1.
std::uint64_t Mesh::set_seam_between(std::uint32_t a, std::uint32_t b, std::uint8_t flag) {
    std::uint64_t n = 0;
    const std::uint64_t hc = half_edges_.size();
    for (std::uint64_t h = 0; h < hc; ++h) {
        const HalfEdge& he = half_edges_[h];
        // The face-less twins are skipped, and the bound on next guards the read of the end vertex
        // below.
        if (!he.alive || he.face == kNoId || he.next >= hc) continue;
        const std::uint32_t v0 = he.vertex;
        const std::uint32_t v1 = half_edges_[he.next].vertex;
        if (!((v0 == a && v1 == b) || (v0 == b && v1 == a))) continue;
        const std::uint32_t e = he.edge;
        // A linked edge is met from both of its faces; the second time its seam already equals the
        // flag, so it counts once.
        if (alive_edge(edges_, e) && edges_[e].seam != flag) {
            edges_.write(e).seam = flag;
            ++n;
        }
    }
    return n;
}

// The dirty mark is set at the call, before the caller writes; later writes through a kept
// reference do not pass here again.
StampedArray<Edge>& Mesh::mutable_edges() {
    touch(kDirtyEdges);
    return edges_;
}

StampedArray<HalfEdge>& Mesh::mutable_half_edges() {
    touch(kDirtyHalfEdges);
    return half_edges_;
}

std::uint64_t Mesh::soft_edge_count() const {
    std::uint64_t n = 0;
    for (const Edge& e : edges_) n += (e.alive && e.soft) ? 1 : 0;
    return n;
}

// A seam hides its edge whatever the visible flag says. Adjacent faces and their layers are not
// consulted.
bool Mesh::is_edge_shown(std::uint32_t edge) const {
    if (!alive_edge(edges_, edge)) return false;
    const Edge& e = edges_[edge];
    return e.visible && !e.seam;
}

// ---------------- faces ----------------

void Mesh::set_face_material(std::uint32_t face, std::int32_t material) {
    if (alive_face(faces_, face)) faces_.write(face).material = material;
}

// The layer bits grow before the layer is stored. A layer outside the bit range is still stored,
// and is_layer_visible counts it as shown.
void Mesh::set_face_layer(std::uint32_t face, std::int32_t layer) {
    if (!alive_face(faces_, face) || layer == kInvalidLayer) return;
    grow_layer_bits(layer);
    faces_.write(face).layer = layer;
    touch(kDirtyAll);
}

// True means that the face is alive, not that its flag changed.
bool Mesh::set_face_visible(std::uint32_t face, std::uint8_t flag) {
    if (!alive_face(faces_, face)) return false;
    faces_.write(face).visible = flag;
    touch(kDirtyAll);
    return true;
}

void Mesh::set_face_extras(std::uint32_t face, const FaceExtras& extras) {
    if (alive_face(faces_, face)) faces_.write(face).extras = extras;
}

bool Mesh::set_corner_uv(std::uint32_t h, float u, float v) {
    if (h >= half_edges_.size() || !half_edges_[h].alive) return false;
    const std::uint32_t f = half_edges_[h].face;
    if (f == kNoId || !alive_face(faces_, f)) return false;
    // UV records appear on demand: corner 5 on an empty array makes six. The sum is 64-bit so that
    // the largest id cannot wrap to 0.
    if (h >= corner_uvs_.size()) corner_uvs_.resize(std::uint64_t(h) + 1);
    // Must run before valid is set below, so that rewriting a corner's UV does not count it twice.
    if (!corner_uvs_[h].valid) ++valid_uv_count_;
    CornerUv& rec = corner_uvs_.write(h);
    rec.valid = 1;
    rec.u = u;
    rec.v = v;
    return true;
}

// UVs pair with corners in ring order, and a size mismatch is refused before any corner is
// written.
bool Mesh::set_face_uvs(std::uint32_t face, const std::vector<Uv>& uvs) {
    const std::vector<std::uint32_t> ring = face_half_edges(face);
    if (ring.empty() || ring.size() != uvs.size()) return false;
    for (std::size_t i = 0; i < ring.size(); ++i) set_corner_uv(ring[i], uvs[i].u, uvs[i].v);
    return true;
}

std::uint64_t Mesh::set_faces_visible_by_layer(std::int32_t layer, std::uint8_t flag) {
    std::uint64_t n = 0;
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        const Face& rec = faces_[f];
        // Flags compare as bytes, so going from 1 to 2 counts as a change.
        if (rec.alive && rec.layer == layer && rec.visible != flag) {
            set_face_visible(static_cast<std::uint32_t>(f), flag);
            ++n;
        }
    }
    return n;
}

std::uint64_t Mesh::set_faces_visible_by_material(std::int32_t material, std::uint8_t flag) {
    std::uint64_t n = 0;
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        const Face& rec = faces_[f];
        if (rec.alive && rec.material == material && rec.visible != flag) {
            set_face_visible(static_cast<std::uint32_t>(f), flag);
            ++n;
        }
    }
    return n;
}

// Counts the matching faces, including those that already had the material, unlike the visibility
// setters above.
std::uint64_t Mesh::set_layer_material(std::int32_t layer, std::int32_t material) {
    std::uint64_t n = 0;
    for (Face& f : faces_.write_all()) {
        if (f.alive && f.layer == layer) {
            f.material = material;
            ++n;
        }
    }
    return n;
}

std::uint64_t Mesh::set_material_layer(std::int32_t material, std::int32_t layer) {
    grow_layer_bits(layer);
    std::uint64_t n = 0;
    for (Face& f : faces_.write_all()) {
        if (f.alive && f.material == material) {
            f.layer = layer;
            ++n;
        }
    }
    return n;
}

// ---------------- layers ----------------

void Mesh::grow_layer_bits(std::int32_t layer) {
    // Layers outside 0 to kMaxLayerBit never get a bit.
    if (layer < 0 || layer > kMaxLayerBit) return;
    const auto l = static_cast<std::uint32_t>(layer);
    if (l < layer_bits_.size()) return;
    // Layer 9 needs ten bits, hence the plus one; the bits never shrink here.
    layer_bits_.grow_to(std::uint64_t(l) + 1);
}

void Mesh::set_layer_visible(std::int32_t layer, bool visible) {
    if (layer < 0 || layer > kMaxLayerBit) return;
    grow_layer_bits(layer);
    layer_bits_.set(static_cast<std::uint32_t>(layer), visible);
    touch(kDirtyAll);
}

bool Mesh::is_layer_visible(std::int32_t layer) const {
    if (layer == kInvalidLayer) return false;
    const auto l = static_cast<std::uint32_t>(layer);
    // A layer without a bit counts as visible. A negative layer other than kInvalidLayer becomes a
    // huge unsigned number, -2 becoming 4294967294, and ends here too.
    if (l >= layer_bits_.size()) return true;
    return layer_bits_.test(l);
}

bool Mesh::is_face_visible(std::uint32_t face) const {
    if (!alive_face(faces_, face)) return false;
    const Face& f = faces_[face];
    return f.visible && f.layer != kInvalidLayer && is_layer_visible(f.layer);
}

std::uint64_t Mesh::count_faces_on_layer(std::int32_t layer) const {
    std::uint64_t n = 0;
    for (const Face& f : faces_) n += (f.alive && f.layer == layer) ? 1 : 0;
    return n;
}

// Looks at each face's own flag only: a face hidden just by its layer is not listed. Ids come out
// ascending.
std::vector<std::uint32_t> Mesh::soft_hidden_faces() const {
    std::vector<std::uint32_t> out;
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        if (faces_[f].alive && !faces_[f].visible) out.push_back(static_cast<std::uint32_t>(f));
    }
    return out;
}

}  // namespace zelkor
