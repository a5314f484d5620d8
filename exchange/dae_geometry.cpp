// COLLADA geometry, reading half: a plan's "mesh" elements (sources, "vertices", inputs, index
// lists and the seven primitive kinds) become welded vertices, polygon records and line
// segments; the building half (dae_faces.cpp) turns them into faces. Vertices weld on the exact
// bits of their transformed position. Input offsets are checked (0..1023) and index slots are
// computed in 64 bits; every number text parsed is charged to the import's text budget.
// Cost: linear in the texts parsed and the corners read.
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "exchange/dae_geometry_build.h"
#include "exchange/import_finish.h"

namespace zelkor {

namespace {

// Marks three things: a tuple with no vertex yet, a position that vertex_for refuses, and an empty
// slot in the weld table.
constexpr std::uint32_t kNoTupleVertex = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxPolylistCount = 1048576;
// TEXCOORD inputs whose set number is this high or higher are passed over in read_inputs.
constexpr std::int64_t kMaxTexcoordSet = 1073741824;

// A decimal integer at the start of TEXT; FALLBACK when there is no digit to read.
std::int64_t read_integer(std::string_view text, std::int64_t fallback, bool* readable = nullptr) {
    std::int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Text after the digits is ignored, so "12 m" reads as 12. Leading space, a plus sign or a
    // value beyond 64 bits gives the fallback.
    const bool ok = r.ec == std::errc() && r.ptr != text.data();
    if (readable != nullptr) *readable = ok;
    return ok ? v : fallback;
}

// 0.0 and -0.0 are equal as numbers but differ in their bits. Mapping both to 0 lets such
// positions weld.
std::uint32_t canonical_bits(float f) {
    return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f);
}

// The table index is taken from the low bits, and round floats have none there: 1.0f is
// 0x3F800000, whose low 23 bits stay zero after the multiplication. The shifts fold the high half
// down so that such keys still spread.
std::uint64_t weld_hash(const std::array<std::uint32_t, 3>& k) {
    const std::uint64_t x = k[0], y = k[1], z = k[2];
    std::uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= y * 0xC2B2AE3D27D4EB4Full ^ (h >> 32);
    h ^= z * 0x165667B19E3779F9ull ^ (h >> 29);
    h ^= h >> 31;
    return h;
}

// Where each attribute sits inside an index tuple, and which source it indexes. With VERTEX at
// offset 0, NORMAL at 1 and TEXCOORD at 2 the stride is 3, so tuple 4 starts at slot 12 and its
// texture index is in slot 14.
struct PrimitiveInputs {
    // Starts at 1 and only grows, so dividing a list's length by it is defined even when the
    // primitive has no input.
    std::uint64_t stride = 1;
    bool offsets_ok = true;
    std::uint64_t position_offset = 0;
    std::string_view position_ref;
    // Kept beside position_ref because normals declared in the same "vertices" element are looked
    // up by this id later.
    std::string_view vertices_id;
    std::uint64_t normal_offset = 0;
    std::string_view normal_ref;
    bool has_normals = false;
    std::uint64_t uv_offset = 0;
    std::string_view uv_ref;
    std::int64_t uv_set = 0;
    bool uv_chosen = false;
    bool has_uvs = false;
    std::uint32_t material = 0;
};

// The reading of one geometry element into the shared build state.
class GeometryReader {
  public:
    // The reader holds references to both arguments, so they must outlive it.
    GeometryReader(DaeGeometryBuild& b, const DaePlacedGeometry& g)
        : b_(b), x_(b.importer.xml), placed_(g), to_model_(b.importer.to_model * g.shape) {}

    void read();

  private:
    // Takes the text's length off the budget before the text is parsed. The first text that does
    // not fit sets abort_reason, and from then on each call fails, which is how the callers
    // unwind. A text of exactly the remaining size still passes.
    bool charge(std::string_view text) {
        DaeImporter& im = b_.importer;
        if (!im.abort_reason.empty()) return false;
        if (text.size() > im.text_budget) {
            im.abort_reason = "the scene builds more geometry than one import may read";
            return false;
        }
        im.text_budget -= text.size();
        return true;
    }
    bool read_source(std::string_view reference, DaeSourceCache& cache);
    bool read_inputs(std::int32_t primitive, PrimitiveInputs& in);
    bool append_corners(const std::vector<std::uint32_t>& indices, std::uint64_t first,
                        std::uint64_t count, bool flip);
    bool append_triangle(const std::vector<std::uint32_t>& indices, std::uint64_t t0,
                         std::uint64_t t1, std::uint64_t t2);
    bool corner(const std::vector<std::uint32_t>& indices, std::uint64_t tuple);
    void add_polygon_record(std::uint32_t first_corner);
    void add_line_segment(std::uint32_t a, std::uint32_t b);
    void read_primitive(std::int32_t primitive, std::string_view kind);
    // False means that the import is being aborted, not that an index is bad, so callers return at
    // once instead of counting a bad polygon.
    bool parse_indices(std::int32_t element, std::vector<std::uint32_t>& out) {
        if (!charge(x_.node(element).text)) return false;
        parse_index_list(x_.node(element).text, out);
        return true;
    }
    // Room for the corners and polygons a list of index tuples can add (at most three corners
    // a tuple, for strips), grown geometrically so many small lists stay linear.
    void make_room(std::uint64_t tuples, std::uint64_t corners_per_tuple, std::uint64_t polygons) {
        // With 900 elements, capacity 1000 and 200 more to come, the need is 1100 and 2000 is
        // reserved. Reserving exactly 1100 would make the next small list copy everything again.
        auto grow = [](auto& v, std::uint64_t more) {
            const std::uint64_t need = v.size() + more;
            if (need > v.capacity()) v.reserve(std::max<std::uint64_t>(need, 2 * v.capacity()));
        };
        grow(b_.corner_vertices, tuples * corners_per_tuple);
        grow(b_.corner_uvs, tuples * corners_per_tuple);
        grow(b_.polygons, polygons);
    }

    DaeGeometryBuild& b_;
    const XmlDocument& x_;
    const DaePlacedGeometry& placed_;
    // The bind shape, then the import's unit and axes: what positions and normals go through.
    const Mat4d to_model_;
    std::int32_t mesh_ = -1;
    // Keys are views, not copies, so the text they point at must stay alive as long as the reader.
    std::unordered_map<std::string_view, std::int32_t> sources_;
    // From the id of a "vertices" element to the source its POSITION input names; the next map
    // does the same for NORMAL.
    std::unordered_map<std::string_view, std::string_view> vertex_positions_;
    std::unordered_map<std::string_view, std::string_view> vertex_normals_;
    // Each holds the last source read for its role. Primitives in a row that name the same source
    // parse it, and are charged for it, once.
    DaeSourceCache positions_, uvs_, normals_;
    PrimitiveInputs in_;
    // Sum of the finite normals of the ring being read. append_corners and append_triangle clear
    // it, corner adds to it and add_polygon_record uses it, so the record must be added before the
    // next ring is read.
    double normal_sum_[3] = {0, 0, 0};
    bool normal_seen_ = false;
};

// Fills the cache from the source's float_array. A missing source or array just returns false, and
// the caller decides whether that matters; a spent budget or a malformed number also sets
// abort_reason and ends the import.
bool GeometryReader::read_source(std::string_view reference, DaeSourceCache& cache) {
    cache.reset();
    const auto it = sources_.find(reference);
    if (it == sources_.end()) return false;
    const std::int32_t source = it->second;
    const std::int32_t fa = x_.child(source, "float_array");
    if (fa < 0) return false;
    if (!charge(x_.node(fa).text)) return false;
    std::string_view bad;
    parse_double_list(x_.node(fa).text, cache.values, &bad);
    if (!bad.empty()) {
        // "1,5" would read as 1 and lose the rest: the numbers are not what the file meant.
        b_.importer.abort_reason = "the number " + quote_clip(bad) + " in float_array " +
                                   quote_clip(x_.attribute(fa, "id")) +
                                   " is not a decimal number (a decimal comma?)";
        return false;
    }
    const std::int32_t accessor = x_.child(x_.child(source, "technique_common"), "accessor");
    // Stays 0 when there is no accessor. The callers then reject the source, since they need at
    // least 3 values per tuple for positions and normals and 2 for texture coordinates.
    std::uint64_t stride = 0;
    if (accessor >= 0) {
        const std::int64_t s = read_integer(x_.attribute(accessor, "stride"), 0);
        if (s > 0) {
            stride = static_cast<std::uint64_t>(s);
        } else {
            // Without a positive stride, the number of "param" children stands in for it: X, Y and
            // Z give 3.
            for (std::int32_t c = x_.node(accessor).first_child; c >= 0;
                 c = x_.node(c).next_sibling) {
                if (x_.node(c).name == "param") ++stride;
            }
        }
    }
    cache.stride = stride;
    cache.reference = reference;
    // Set last, so none of the early returns above marks the cache as usable.
    cache.valid = true;
    return true;
}

// Sorts the primitive's inputs by semantic into a fresh record. One bad offset makes the result
// false, because the stride, and with it the place of every tuple, can then not be known.
bool GeometryReader::read_inputs(std::int32_t primitive, PrimitiveInputs& in) {
    in = PrimitiveInputs{};
    for (std::int32_t c = x_.node(primitive).first_child; c >= 0; c = x_.node(c).next_sibling) {
        if (x_.node(c).name != "input") continue;
        bool readable = false;
        const std::int64_t offset = read_integer(x_.attribute(c, "offset"), 0, &readable);
        // An offset outside 0..1023 cannot address a slot of any sane list.
        if (offset < 0 || offset > kDaeMaxInputOffset) {
            in.offsets_ok = false;
            continue;
        }
        const auto off = static_cast<std::uint64_t>(offset);
        // Taken before the semantic is looked at, because an input that is not used here still
        // fills a slot in each tuple. Offsets 0, 1 and 3 give a stride of 4.
        in.stride = std::max(in.stride, off + 1);
        const std::string_view source = strip_fragment_mark(x_.attribute(c, "source"));
        const std::string_view semantic = x_.attribute(c, "semantic");
        if (semantic == "VERTEX") {
            in.position_offset = off;
            in.vertices_id = source;
            const auto it = vertex_positions_.find(source);
            // VERTEX normally names a "vertices" element, which leads on to the position source.
            // If no such element with a POSITION input is known, the reference is tried as a
            // source itself.
            in.position_ref = it != vertex_positions_.end() ? it->second : source;
        } else if (semantic == "NORMAL") {
            in.normal_offset = off;
            in.normal_ref = source;
            in.has_normals = true;
        } else if (semantic == "POSITION") {
            // A direct POSITION input counts only while nothing else has given positions; a VERTEX
            // input that comes later replaces it.
            if (in.position_ref.empty()) {
                in.position_offset = off;
                in.position_ref = source;
            }
        } else if (semantic == "TEXCOORD") {
            const std::int64_t set = read_integer(x_.attribute(c, "set"), 0);
            if (set >= kMaxTexcoordSet) continue;
            // The lowest set number wins, and the first input on a tie. Sets 2, 0 and 1 in this
            // order end with 0; a missing set also reads as 0.
            if (!in.uv_chosen || set < in.uv_set) {
                in.uv_chosen = true;
                in.uv_set = set;
                in.uv_offset = off;
                in.uv_ref = source;
            }
        }
    }
    return in.offsets_ok;
}

// Appends one vertex and one texture coordinate for a tuple, or returns false with nothing
// appended. Only the position can fail the corner: a bad texture or normal index leaves the
// default coordinate or adds no normal.
bool GeometryReader::corner(const std::vector<std::uint32_t>& indices, std::uint64_t tuple) {
    const std::uint64_t base = tuple * in_.stride;
    const std::uint64_t pslot = base + in_.position_offset;
    if (pslot >= indices.size()) return false;
    const std::uint32_t pi = indices[pslot];
    if (pi >= positions_.tuples()) return false;
    // The refusal here is for a position that is not finite after the transform; the index itself
    // has been checked above, as vertex_for requires.
    const std::uint32_t v = b_.vertex_for(pi, positions_, to_model_);
    if (v == kNoTupleVertex) return false;
    b_.corner_vertices.push_back(v);
    Uv uv;
    if (in_.has_uvs) {
        const std::uint64_t slot = base + in_.uv_offset;
        if (slot < indices.size() && indices[slot] < uvs_.tuples()) {
            const std::uint64_t t = std::uint64_t(indices[slot]) * uvs_.stride;
            const float u = static_cast<float>(uvs_.values[t]);
            // V is mirrored, so 0.25 in the file becomes 0.75. Reading t + 1 stays inside the
            // tuple because read_primitive keeps only texture sources with a stride of at least 2.
            const float w = static_cast<float>(1.0 - uvs_.values[t + 1]);
            // Tested after the narrowing to float, since a finite double can be too large for a
            // float.
            if (std::isfinite(u) && std::isfinite(w)) uv = Uv{u, w};
        }
    }
    // Pushed even without texture coordinates, so that corner_uvs keeps the same length and order
    // as corner_vertices.
    b_.corner_uvs.push_back(uv);
    if (in_.has_normals) {
        const std::uint64_t slot = base + in_.normal_offset;
        if (slot < indices.size() && indices[slot] < normals_.tuples()) {
            const double* n =
                normals_.values.data() + std::uint64_t(indices[slot]) * normals_.stride;
            // A normal counts whole or not at all; one infinite component would spoil the sum for
            // the entire polygon.
            if (std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2])) {
                normal_sum_[0] += n[0];
                normal_sum_[1] += n[1];
                normal_sum_[2] += n[2];
                normal_seen_ = true;
            }
        }
    }
    return true;
}

// Appends a run of consecutive tuples as one ring, all or nothing. A count of zero succeeds and
// adds no corners.
bool GeometryReader::append_corners(const std::vector<std::uint32_t>& indices, std::uint64_t first,
                                    std::uint64_t count, bool flip) {
    normal_sum_[0] = normal_sum_[1] = normal_sum_[2] = 0;
    normal_seen_ = false;
    const std::size_t mark = b_.corner_vertices.size();
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t c = i;
        if (flip && count == 3 && i > 0) c = 3 - i;
        if (!corner(indices, first + c)) {
            // Both corner lists go back to the mark together, so a half-read ring leaves no trace
            // in them. Vertices it has already made stay in the mesh and the weld table, where
            // later corners can find them.
            b_.corner_vertices.resize(mark);
            b_.corner_uvs.resize(mark);
            return false;
        }
    }
    return true;
}

// The same contract as append_corners, for three tuples that need not be neighbours. Their order
// is the order of the corners and so sets the winding.
bool GeometryReader::append_triangle(const std::vector<std::uint32_t>& indices, std::uint64_t t0,
                                     std::uint64_t t1, std::uint64_t t2) {
    normal_sum_[0] = normal_sum_[1] = normal_sum_[2] = 0;
    normal_seen_ = false;
    const std::size_t mark = b_.corner_vertices.size();
    if (corner(indices, t0) && corner(indices, t1) && corner(indices, t2)) return true;
    b_.corner_vertices.resize(mark);
    b_.corner_uvs.resize(mark);
    return false;
}

// Closes a polygon over the corners from first_corner to the end of the list, so it must be called
// before others are appended. For a polygon with holes that span is too long, and the caller
// corrects it afterwards.
void GeometryReader::add_polygon_record(std::uint32_t first_corner) {
    DaePolygon p;
    p.first_corner = first_corner;
    p.corner_count = static_cast<std::uint32_t>(b_.corner_vertices.size() - first_corner);
    p.first_inner_ring = static_cast<std::uint32_t>(b_.inner_rings.size());
    p.material = in_.material;
    p.has_uvs = in_.has_uvs;
    if (normal_seen_) {
        const Mat4d& m = to_model_;
        const double* s = normal_sum_;
        p.has_normal = true;
        // Only the upper 3x3 part of the matrix is applied, because a translation does not change
        // a direction. The result is a sum and is not scaled to unit length here.
        p.normal = {static_cast<float>(m.m[0] * s[0] + m.m[4] * s[1] + m.m[8] * s[2]),
                    static_cast<float>(m.m[1] * s[0] + m.m[5] * s[1] + m.m[9] * s[2]),
                    static_cast<float>(m.m[2] * s[0] + m.m[6] * s[1] + m.m[10] * s[2])};
    }
    b_.polygons.push_back(p);
    ++b_.plan.polygons_read;
}

void GeometryReader::add_line_segment(std::uint32_t a, std::uint32_t bb) {
    if (a >= positions_.tuples() || bb >= positions_.tuples()) return;
    const std::uint32_t va = b_.vertex_for(a, positions_, to_model_);
    const std::uint32_t vb = b_.vertex_for(bb, positions_, to_model_);
    // Two different tuples can weld to one vertex, which would leave a segment with no length.
    if (va == kNoTupleVertex || vb == kNoTupleVertex || va == vb) return;
    // The key set spans the whole build, so a segment whose key is already held is not stored
    // again.
    if (b_.segment_keys.insert(dae_pair_key(va, vb), 0)) b_.segments.push_back({va, vb});
}

// Resolves the sources first, then walks the index lists as the kind demands. Positions are
// required; without texture coordinates or normals the primitive is still read.
void GeometryReader::read_primitive(std::int32_t prim, std::string_view kind) {
    DaeImportReport& report = b_.report;
    if (!read_inputs(prim, in_) || in_.position_ref.empty()) {
        ++report.primitives_unreadable;
        return;
    }
    if (!positions_.valid || positions_.reference != in_.position_ref) {
        if (!read_source(in_.position_ref, positions_) || positions_.stride < 3) {
            positions_.reset();
            // An abort is reported through its own reason, so it is not counted as an unreadable
            // primitive as well.
            if (b_.importer.abort_reason.empty()) ++report.primitives_unreadable;
            return;
        }
        // vertex_of is indexed by tuple number, which has meaning for one position source only.
        // Without this reset, tuple 5 of the new source would get the vertex of tuple 5 of the old
        // one.
        b_.vertex_of.assign(positions_.tuples(), kNoTupleVertex);
    }
    in_.has_uvs = false;
    if (in_.uv_chosen && !in_.uv_ref.empty()) {
        if (!uvs_.valid || uvs_.reference != in_.uv_ref) {
            if (!read_source(in_.uv_ref, uvs_) || uvs_.stride < 2) uvs_.reset();
        }
        in_.has_uvs = uvs_.valid;
    }
    if (!in_.has_normals && !in_.vertices_id.empty()) {
        const auto it = vertex_normals_.find(in_.vertices_id);
        if (it != vertex_normals_.end()) {
            in_.normal_ref = it->second;
            // Normals declared in the "vertices" element have no index of their own: the position
            // index addresses both sources.
            in_.normal_offset = in_.position_offset;
            in_.has_normals = true;
        }
    }
    if (in_.has_normals) {
        if (in_.normal_ref.empty()) {
            in_.has_normals = false;
        } else if (!normals_.valid || normals_.reference != in_.normal_ref) {
            if (!read_source(in_.normal_ref, normals_) || normals_.stride < 3) normals_.reset();
        }
        in_.has_normals = in_.has_normals && normals_.valid;
    }
    // A failed texture or normal source only drops that attribute above, so an abort raised while
    // reading one is caught here.
    if (!b_.importer.abort_reason.empty()) return;

    std::vector<std::uint32_t> indices;
    if (kind == "lines" || kind == "linestrips") {
        ++report.line_sets;
        for (std::int32_t c = x_.node(prim).first_child; c >= 0; c = x_.node(c).next_sibling) {
            if (x_.node(c).name != "p") continue;
            if (!parse_indices(c, indices)) return;
            // Counts whole tuples, so leftover indices at the end are ignored: 7 indices at stride
            // 2 give 3 tuples. pos needs no further check, because position_offset is below the
            // stride.
            const std::uint64_t n = indices.size() / in_.stride;
            auto pos = [&](std::uint64_t t) {
                return indices[t * in_.stride + in_.position_offset];
            };
            if (kind == "lines") {
                // Separate pairs: (0,1), (2,3) and so on. An odd last tuple has no partner and is
                // skipped.
                for (std::uint64_t k = 1; k < n; k += 2) add_line_segment(pos(k - 1), pos(k));
            } else {
                // Each tuple is joined to the one before it, so n tuples give up to n - 1
                // segments.
                for (std::uint64_t k = 1; k < n; ++k) add_line_segment(pos(k - 1), pos(k));
            }
        }
        return;
    }
    // Line sets have returned by now, so they leave this flag as it was.
    if (kind != "triangles") report.triangles_only = false;
    in_.material = 0;
    const std::string_view symbol = x_.attribute(prim, "material");
    // The first binding with the same symbol decides; without a match the material stays 0.
    for (const DaeMaterialBinding& binding : placed_.bindings) {
        if (binding.symbol == symbol) {
            in_.material = resolve_dae_material(b_.importer, binding.material);
            break;
        }
    }
    // A polygon that could not be read is counted and left out, and the reading goes on with the
    // next one.
    auto close_or_count = [&](bool ok, std::uint32_t first) {
        if (ok) {
            add_polygon_record(first);
        } else {
            ++report.bad_index;
        }
    };
    auto here = [&]() { return static_cast<std::uint32_t>(b_.corner_vertices.size()); };
    if (kind == "triangles") {
        const std::int32_t p = x_.child(prim, "p");
        if (p < 0 || !parse_indices(p, indices)) return;
        const std::uint64_t n = indices.size() / in_.stride;
        make_room(n, 1, n / 3);
        for (std::uint64_t k = 0; k < n / 3; ++k) {
            const std::uint32_t first = here();
            close_or_count(append_corners(indices, 3 * k, 3, false), first);
        }
    } else if (kind == "polylist") {
        const std::int32_t p = x_.child(prim, "p");
        const std::int32_t vc = x_.child(prim, "vcount");
        if (p < 0 || vc < 0) return;
        std::vector<std::uint32_t> counts;
        if (!parse_indices(p, indices) || !parse_indices(vc, counts)) return;
        make_room(indices.size() / in_.stride, 1, counts.size());
        std::uint64_t start = 0;
        for (const std::uint32_t v : counts) {
            if (v == kXmlBadIndex || v > kMaxPolylistCount) {
                ++report.bad_index;
                // Each polygon starts where the counts before it end, so after an unusable count
                // no later start can be trusted. Polygons already read are kept.
                break;
            }
            const std::uint32_t first = here();
            close_or_count(append_corners(indices, start, v, false), first);
            // Advances even when the polygon was rejected. With counts 4 and 3 the second polygon
            // starts at tuple 4 whatever happened to the first.
            start += v;
        }
    } else if (kind == "polygons") {
        for (std::int32_t c = x_.node(prim).first_child; c >= 0; c = x_.node(c).next_sibling) {
            const std::string_view name = x_.node(c).name;
            if (name == "p") {
                if (!parse_indices(c, indices)) return;
                const std::uint32_t first = here();
                close_or_count(append_corners(indices, 0, indices.size() / in_.stride, false),
                               first);
            } else if (name == "ph") {
                // A polygon with holes: the outer ring's corners come first, then those of each
                // kept hole, all in the same corner lists. inner_rings records where each hole
                // starts and how long it is.
                const std::int32_t outer = x_.child(c, "p");
                const std::uint32_t first = here();
                if (outer < 0) {
                    ++report.bad_index;
                    continue;
                }
                if (!parse_indices(outer, indices)) return;
                if (!append_corners(indices, 0, indices.size() / in_.stride, false)) {
                    ++report.bad_index;
                    continue;
                }
                const std::uint32_t outer_count = here() - first;
                // append_corners clears the sum for each hole. Saving it here and restoring it
                // after the loop makes the polygon's normal come from the outer ring alone.
                const double kept_sum[3] = {normal_sum_[0], normal_sum_[1], normal_sum_[2]};
                const bool kept_seen = normal_seen_;
                const auto first_ring = static_cast<std::uint32_t>(b_.inner_rings.size());
                std::uint32_t holes = 0;
                for (std::int32_t h = x_.node(c).first_child; h >= 0; h = x_.node(h).next_sibling) {
                    if (x_.node(h).name != "h") continue;
                    if (!parse_indices(h, indices)) return;
                    const std::uint32_t hole_first = here();
                    const bool ok = append_corners(indices, 0, indices.size() / in_.stride, false);
                    const std::uint32_t appended = here() - hole_first;
                    // A ring of fewer than three corners encloses no area. It is taken out again
                    // and counted, while the polygon itself is kept.
                    if (ok && appended > 2) {
                        b_.inner_rings.push_back({hole_first, appended});
                        ++holes;
                    } else {
                        b_.corner_vertices.resize(hole_first);
                        b_.corner_uvs.resize(hole_first);
                        ++report.holes_dropped;
                    }
                }
                normal_sum_[0] = kept_sum[0];
                normal_sum_[1] = kept_sum[1];
                normal_sum_[2] = kept_sum[2];
                normal_seen_ = kept_seen;
                add_polygon_record(first);
                DaePolygon& poly = b_.polygons.back();
                // The record was closed over the holes too. An outer ring of 4 and a hole of 3
                // were counted as 7 corners, which goes back to 4 here, and first_inner_ring moves
                // back to the first hole of this polygon.
                poly.corner_count = outer_count;
                poly.first_inner_ring = first_ring;
                poly.inner_ring_count = holes;
            }
        }
    } else if (kind == "tristrips" || kind == "trifans") {
        const bool strip = kind == "tristrips";
        for (std::int32_t c = x_.node(prim).first_child; c >= 0; c = x_.node(c).next_sibling) {
            if (x_.node(c).name != "p") continue;
            if (!parse_indices(c, indices)) return;
            const std::uint64_t n = indices.size() / in_.stride;
            if (n <= 2) continue;
            // n tuples give n - 2 triangles of three corners each, so three corners a tuple is
            // enough.
            make_room(n, 3, n);
            for (std::uint64_t k = 0; k + 2 < n; ++k) {
                const std::uint32_t first = here();
                bool ok;
                if (!strip) {
                    // A fan keeps tuple 0 as its hub: (0,1,2), (0,2,3) and so on.
                    ok = append_triangle(indices, 0, k + 1, k + 2);
                } else if (k % 2 == 1) {
                    // Neighbouring triangles of a strip run in opposite directions, so every
                    // second one swaps its last two corners. Four tuples give (0,1,2) and (1,3,2),
                    // both with the same winding.
                    ok = append_triangle(indices, k, k + 2, k + 1);
                } else {
                    ok = append_triangle(indices, k, k + 1, k + 2);
                }
                // Each triangle is judged alone, so a bad tuple costs only the triangles that
                // touch it, not the strip or fan.
                close_or_count(ok, first);
            }
        }
    }
}

// Works in two passes: the first only notes where sources and "vertices" are, the second reads the
// primitives. A primitive may therefore stand before the source it names.
void GeometryReader::read() {
    mesh_ = x_.child(placed_.geometry, "mesh");
    if (mesh_ < 0) return;
    for (std::int32_t c = x_.node(mesh_).first_child; c >= 0; c = x_.node(c).next_sibling) {
        const std::string_view name = x_.node(c).name;
        if (name == "source") {
            // emplace keeps the first entry, so a later source with the same id is ignored; the
            // two vertex maps behave alike.
            sources_.emplace(x_.attribute(c, "id"), c);
        } else if (name == "vertices") {
            const std::string_view id = x_.attribute(c, "id");
            for (std::int32_t i = x_.node(c).first_child; i >= 0; i = x_.node(i).next_sibling) {
                if (x_.node(i).name != "input") continue;
                const std::string_view semantic = x_.attribute(i, "semantic");
                const std::string_view source = strip_fragment_mark(x_.attribute(i, "source"));
                if (semantic == "POSITION") vertex_positions_.emplace(id, source);
                if (semantic == "NORMAL") vertex_normals_.emplace(id, source);
            }
        }
    }
    b_.vertex_of.clear();
    for (std::int32_t c = x_.node(mesh_).first_child; c >= 0; c = x_.node(c).next_sibling) {
        if (!b_.importer.abort_reason.empty()) return;
        const std::string_view name = x_.node(c).name;
        if (name == "triangles" || name == "polylist" || name == "polygons" || name == "lines" ||
            name == "linestrips" || name == "tristrips" || name == "trifans") {
            read_primitive(c, name);
        }
    }
}

}  // namespace

// Finds or makes the mesh vertex for a position tuple. vertex_of answers repeats of the same
// tuple; the weld table then finds equal positions under other tuples, sources or geometries of
// the build. The tuple must be below the size of vertex_of.
std::uint32_t DaeGeometryBuild::vertex_for(std::uint32_t tuple, const DaeSourceCache& positions,
                                           const Mat4d& m) {
    if (vertex_of[tuple] != kNoTupleVertex) return vertex_of[tuple];
    const double* p = positions.values.data() + std::uint64_t(tuple) * positions.stride;
    const float x = static_cast<float>(m.m[0] * p[0] + m.m[4] * p[1] + m.m[8] * p[2] + m.m[12]);
    const float y = static_cast<float>(m.m[1] * p[0] + m.m[5] * p[1] + m.m[9] * p[2] + m.m[13]);
    const float z = static_cast<float>(m.m[2] * p[0] + m.m[6] * p[1] + m.m[10] * p[2] + m.m[14]);
    // A position that is not finite would poison bounds, renders and the saved file.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kNoTupleVertex;
    const std::array<std::uint32_t, 3> key{canonical_bits(x), canonical_bits(y), canonical_bits(z)};
    // Keeps the table at most half full: 1024 slots take 512 keys, and the next call that gets
    // this far doubles them. There is thus always an empty slot to end the probing loops.
    if (2 * (weld_keys.size() + 1) > weld_slots.size()) {
        // The size stays a power of two, which masking with cap - 1 relies on.
        std::size_t cap = weld_slots.empty() ? 1024 : weld_slots.size() * 2;
        weld_slots.assign(cap, kNoTupleVertex);
        // A slot depends on the table size, so each key is placed anew. The keys are known to
        // differ, so looking for an empty slot is enough.
        for (std::size_t i = 0; i < weld_keys.size(); ++i) {
            std::size_t s = weld_hash(weld_keys[i]) & (cap - 1);
            while (weld_slots[s] != kNoTupleVertex) s = (s + 1) & (cap - 1);
            weld_slots[s] = static_cast<std::uint32_t>(i);
        }
    }
    const std::size_t mask = weld_slots.size() - 1;
    std::size_t s = weld_hash(key) & mask;
    for (;; s = (s + 1) & mask) {
        const std::uint32_t held = weld_slots[s];
        if (held == kNoTupleVertex) break;
        // Different keys can share a slot, so the full key is compared before a vertex is reused.
        if (weld_keys[held] == key) {
            vertex_of[tuple] = weld_vertex[held];
            return weld_vertex[held];
        }
    }
    const std::uint32_t v = mesh.add_vertex({x, y, z});
    // The slot stores the position in weld_keys, so it is set before the push. weld_vertex grows
    // in step and turns that position into the mesh's vertex number.
    weld_slots[s] = static_cast<std::uint32_t>(weld_keys.size());
    weld_keys.push_back(key);
    weld_vertex.push_back(v);
    vertex_of[tuple] = v;
    return v;
}

// Replaces the mesh with one built from the plan's geometries, which share a single build state
// and so weld to each other. After an abort no faces are built and the mesh may hold loose
// vertices; plan.built is set even so, and abort_reason tells the two outcomes apart.
void build_dae_geometry(DaeImporter& importer, DaeLeafPlan& plan, Mesh& out) {
    const double t0 = dae_clock_seconds();
    out = Mesh();
    DaeGeometryBuild b(importer, plan, out);
    for (const DaePlacedGeometry& g : plan.geometries) {
        if (!importer.abort_reason.empty()) break;
        // A new reader for each geometry keeps its source ids and cached sources apart from those
        // of the others.
        GeometryReader(b, g).read();
    }
    b.times.parse += dae_clock_seconds() - t0;
    if (importer.abort_reason.empty()) build_dae_faces(b);
    plan.built = true;
    // Measured from the same start as the parse time, so this figure includes it.
    b.times.leaf_build += dae_clock_seconds() - t0;
}

}  // namespace zelkor
