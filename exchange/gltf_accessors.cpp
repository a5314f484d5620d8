// glTF value helpers: base64, accessor resolution with every bound checked in 64 bits, the
// node's local matrix and fixed-length float arrays. Each is a pure function of its inputs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "exchange/gltf_import.h"

namespace zelkor {

namespace {

// A JSON number as a float: out-of-range values become the largest float or an infinity,
// as rounding to nearest would give them (the plain conversion leaves them undefined).
float to_float(double d) {
    // A double exactly on this halfway point fails the later "less than" test and becomes
    // infinity, which is where round-to-nearest-even would send it. So 3.4028235e38 gives the
    // largest float, while 1e39 gives infinity.
    constexpr double kLimit = 3.4028235677973366e38;  // halfway above the largest float
    if (std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
    const float big = std::fabs(d) < kLimit ? std::numeric_limits<float>::max()
                                            : std::numeric_limits<float>::infinity();
    return d < 0 ? -big : big;
}

// Accepts both the standard and the URL-safe alphabet, since '-' and '_' map to the same 62 and 63
// as '+' and '/'. Any other character, including the '=' padding, gives -1.
int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// A missing member and a member of another kind both come back as nullptr, so callers need one
// check before they use the items.
const JsonValue* array_member(const JsonValue& v, std::string_view key) {
    const JsonValue* m = json_member(v, key);
    return m != nullptr && m->is_array() ? m : nullptr;
}

// Bytes in one component. 0 marks a type that is not read; read_gltf_accessor turns it into a
// failure before the size is used in any offset arithmetic.
int component_size(int type) {
    switch (type) {
        case 5120:
        case 5121:
            return 1;
        case 5122:
        case 5123:
            return 2;
        case 5125:
        case 5126:
            return 4;
        default:
            return 0;
    }
}

// Components in one element. The match is exact and case-sensitive, and other types, such as the
// matrix ones, give 0, which read_gltf_accessor reports as a failure.
int component_count_of(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    return 0;
}

}  // namespace

// Gathers six bits per character and emits a byte whenever eight are waiting. For "TQ==", T is 19
// and Q is 16, so bits is 19 * 64 + 16 = 1232 with 12 pending; shifting right by 4 gives 77, the
// letter M, and the 4 bits left over are dropped.
std::string decode_base64(std::string_view text) {
    std::string out;
    // Every 4 characters give at most 3 bytes, and an incomplete last group at most 2 more, so the
    // string does not grow past this reservation.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int pending = 0;
    for (const char ch : text) {
        const int v = base64_value(static_cast<unsigned char>(ch));
        // Padding, line breaks and foreign characters are skipped rather than ending the decode,
        // so wrapped text decodes like unwrapped text.
        if (v < 0) continue;
        // Bits shifted out at the top were already emitted: fewer than 8 are pending before each
        // character, so at most 13 of the 32 matter.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<char>((bits >> pending) & 0xFFu));
        }
    }
    return out;
}

namespace {

// LENGTH bytes from byte EXTRA of buffer view VIEW_INDEX: within the view and its buffer, or
// false with the reason.
bool view_bytes(const JsonValue& root, int view_index, std::uint64_t extra, std::uint64_t length,
                const GltfBufferList& buffers, std::string_view& out, std::string& why) {
    const JsonValue* views = array_member(root, "bufferViews");
    if (view_index < 0 || views == nullptr ||
        static_cast<std::size_t>(view_index) >= views->items.size()) {
        // Each reason is a phrase without a subject, because callers put words in front. The full
        // message may read "accessor 3 has sparse indices that names buffer view 7, which does not
        // exist".
        why = "names buffer view " + std::to_string(view_index) + ", which does not exist";
        return false;
    }
    const JsonValue& bv = views->items[static_cast<std::size_t>(view_index)];
    const int buffer_index = json_int_member(bv, "buffer", 0);
    if (buffer_index < 0 || static_cast<std::size_t>(buffer_index) >= buffers.size()) {
        why = "lies in buffer " + std::to_string(buffer_index) + ", which does not exist";
        return false;
    }
    const std::string_view data = buffers[static_cast<std::size_t>(buffer_index)];
    // A negative offset or length counts as 0 here, which keeps the conversion to unsigned from
    // producing a huge value.
    const auto offset = static_cast<std::uint64_t>(std::max(json_int_member(bv, "byteOffset", 0), 0));
    const auto view_length =
        static_cast<std::uint64_t>(std::max(json_int_member(bv, "byteLength", 0), 0));
    // Both limits are needed, since a view may itself declare more bytes than its buffer holds.
    // With offset 100, view length 40, extra 8 and length 32, the view is exactly filled and the
    // buffer must hold at least 140 bytes.
    if (extra + length > view_length || offset + extra + length > data.size()) {
        why = data.empty() ? "lies in buffer " + std::to_string(buffer_index) + ", " +
                                 buffers.empty_reason(static_cast<std::size_t>(buffer_index))
                           : "runs past its buffer view or buffer";
        return false;
    }
    // The result refers to the buffer's bytes without copying them. The view's byteStride is not
    // consulted, so sparse indices and values are read as tightly packed.
    out = data.substr(offset + extra, length);
    return true;
}

// Applies the "sparse" member of accessor ACC to VIEW (valid, or an accessor without a buffer
// view, whose elements start as zeros): a dense copy in STORE with every listed element
// replaced. False with the reason when the substitution cannot be read.
bool apply_sparse(const JsonValue& root, const JsonValue& sparse, const GltfBufferList& buffers,
                  GltfSparseStore& store, GltfAccessorView& view, std::string& why) {
    const std::uint64_t element =
        static_cast<std::uint64_t>(component_size(view.component_type)) * view.component_count;
    const std::uint64_t bytes = element * view.count;
    // Checked before anything is allocated, because a small file can declare a huge count. The
    // byte budget is shared by all accessors expanded into the same store. The subtraction cannot
    // wrap through this function, as store.bytes grows only by amounts that passed this test.
    if (view.count > kGltfMaxVertices || bytes > kGltfMaxSparseBytes - store.bytes) {
        why = "is sparse over more elements than an import may expand";
        return false;
    }
    const int count = json_int_member(sparse, "count", 0);
    const JsonValue* indices = json_member(sparse, "indices");
    const JsonValue* values = json_member(sparse, "values");
    if (count <= 0 || indices == nullptr || values == nullptr) {
        why = "has a sparse member without a count, indices or values";
        return false;
    }
    const int index_type = json_int_member(*indices, "componentType", 0);
    // Narrower than component_size: the signed and float types are refused, since these numbers
    // are element positions.
    const int index_size = index_type == 5121 ? 1 : index_type == 5123 ? 2 : index_type == 5125 ? 4 : 0;
    if (index_size == 0) {
        why = "has sparse indices of component type " + std::to_string(index_type) +
              ", not an unsigned integer";
        return false;
    }
    const auto n = static_cast<std::uint64_t>(count);
    std::string_view index_bytes, value_bytes;
    const auto offset_of = [](const JsonValue& v) {
        return static_cast<std::uint64_t>(std::max(json_int_member(v, "byteOffset", 0), 0));
    };
    std::string part;
    // A missing bufferView reads as -1, which view_bytes rejects, so both parts of a sparse member
    // must name a view.
    if (!view_bytes(root, json_int_member(*indices, "bufferView", -1), offset_of(*indices),
                    n * index_size, buffers, index_bytes, part)) {
        why = "has sparse indices that " + part;
        return false;
    }
    if (!view_bytes(root, json_int_member(*values, "bufferView", -1), offset_of(*values),
                    n * element, buffers, value_bytes, part)) {
        why = "has sparse values that " + part;
        return false;
    }
    // Zero-filled, so an accessor without a buffer view already has its base elements and skips
    // the copy below.
    std::string dense(bytes, '\0');
    if (view.valid) {
        // Converts the base from its own stride to packed elements. The reads stay in bounds
        // because view.valid was set only after the end of the last element was checked.
        for (std::uint64_t i = 0; i < view.count; ++i) {
            std::memcpy(dense.data() + i * element, view.data.data() + view.offset + i * view.stride,
                        element);
        }
    }
    for (std::uint64_t k = 0; k < n; ++k) {
        std::uint32_t at = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(index_bytes.data() + k * index_size);
        // Assembles the index from its little-endian bytes, highest first, so neither host byte
        // order nor alignment matters. The bytes 02 01 give 1 * 256 + 2 = 258.
        for (int b = index_size - 1; b >= 0; --b) at = (at << 8) | p[b];
        // The index comes from the file and decides where the copy writes, so it is checked each
        // time. Failing here leaves the view and the store unchanged, as only the local copy has
        // been written.
        if (at >= view.count) {
            why = "has sparse index " + std::to_string(at) + ", past its " +
                  std::to_string(view.count) + " elements";
            return false;
        }
        // A repeated index overwrites the earlier replacement, so the last one listed wins.
        std::memcpy(dense.data() + std::uint64_t(at) * element, value_bytes.data() + k * element,
                    element);
    }
    // The store and the view change only from here on, after every check has passed. The view then
    // describes the packed copy, hence offset 0 and a stride of one element.
    store.bytes += bytes;
    store.copies.push_back(std::move(dense));
    view.data = store.copies.back();
    view.offset = 0;
    view.stride = element;
    view.valid = true;
    return true;
}

}  // namespace

// Resolves an accessor in two stages: the base elements are located and bounds-checked, then
// apply_sparse replaces some of them if needed. PROBLEM is written only on failure and may be
// null.
GltfAccessorView read_gltf_accessor(const JsonValue& root, int index, const GltfBufferList& buffers,
                                    std::string* problem, GltfSparseStore* sparse_store) {
    GltfAccessorView view;
    // Returns the view with whatever fields were filled before the failure, so valid must be
    // tested before the others are used.
    const auto fail = [&](const std::string& text) {
        if (problem != nullptr) *problem = "accessor " + std::to_string(index) + " " + text;
        view.valid = false;
        return view;
    };
    const JsonValue* accessors = array_member(root, "accessors");
    if (accessors == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= accessors->items.size()) {
        return fail("does not exist");
    }
    const JsonValue& acc = accessors->items[static_cast<std::size_t>(index)];
    const JsonValue* sparse = json_member(acc, "sparse");
    // A sparse member that is not an object is ignored, and the accessor is read as an ordinary
    // one.
    if (sparse != nullptr && !sparse->is_object()) sparse = nullptr;
    view.component_type = json_int_member(acc, "componentType", 0);
    view.component_count = component_count_of(json_string_member(acc, "type", ""));
    const int count = json_int_member(acc, "count", 0);
    view.count = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    const int size = component_size(view.component_type);
    if (size == 0) {
        return fail("has component type " + std::to_string(view.component_type) +
                    ", which is not read");
    }
    if (view.component_count == 0) return fail("has a type other than SCALAR or VEC2 to VEC4");
    // The end computation below relies on this, since count - 1 would wrap for an empty accessor.
    if (view.count == 0) return fail("holds no element");
    const std::uint64_t element = static_cast<std::uint64_t>(size) * view.component_count;

    // The base elements: from the buffer view, or zeros for a sparse accessor without one.
    const int view_index = json_int_member(acc, "bufferView", -1);
    // Only a sparse accessor may go without a buffer view; it skips this block and leaves its base
    // to the zeros of apply_sparse.
    if (view_index >= 0 || sparse == nullptr) {
        const JsonValue* views = array_member(root, "bufferViews");
        if (view_index < 0) return fail("has no buffer view");
        if (views == nullptr || static_cast<std::size_t>(view_index) >= views->items.size()) {
            return fail("names buffer view " + std::to_string(view_index) + ", which does not exist");
        }
        const JsonValue& bv = views->items[static_cast<std::size_t>(view_index)];
        const int buffer_index = json_int_member(bv, "buffer", 0);
        if (buffer_index < 0 || static_cast<std::size_t>(buffer_index) >= buffers.size()) {
            return fail("lies in buffer " + std::to_string(buffer_index) + ", which does not exist");
        }
        const int byte_stride = json_int_member(bv, "byteStride", 0);
        // Without a positive byteStride the elements are packed, so the stride equals the element
        // size.
        view.stride = byte_stride > 0 ? static_cast<std::uint64_t>(byte_stride) : element;
        const std::uint64_t view_offset =
            static_cast<std::uint64_t>(std::max(json_int_member(bv, "byteOffset", 0), 0));
        const std::uint64_t view_length =
            static_cast<std::uint64_t>(std::max(json_int_member(bv, "byteLength", 0), 0));
        view.offset = view_offset +
                      static_cast<std::uint64_t>(std::max(json_int_member(acc, "byteOffset", 0), 0));
        view.data = buffers[static_cast<std::size_t>(buffer_index)];
        // Counts and strides are below 2^31 and offsets below 2^32: no sum here can wrap.
        const std::uint64_t end = (view.count - 1) * view.stride + view.offset + element;
        view.valid = end <= view_offset + view_length && end <= view.data.size();
        if (!view.valid) {
            if (view.data.empty()) {
                return fail("lies in buffer " + std::to_string(buffer_index) + ", " +
                            buffers.empty_reason(static_cast<std::size_t>(buffer_index)));
            }
            return fail("ends at byte " + std::to_string(end) + ", past its buffer view (" +
                        std::to_string(view_offset + view_length) + ") or buffer (" +
                        std::to_string(view.data.size()) + ")");
        }
    }
    if (sparse != nullptr) {
        // A caller that passes no store cannot take expanded copies, so sparse accessors fail for
        // it.
        if (sparse_store == nullptr) return fail("is sparse");
        std::string why;
        if (!apply_sparse(root, *sparse, buffers, *sparse_store, view, why)) return fail(why);
    }
    return view;
}

void read_gltf_float_array(const JsonValue& object, std::string_view name, int n,
                           const float* defaults, float* out) {
    const JsonValue* arr = array_member(object, name);
    // An array of the wrong length is ignored as a whole, whereas a single non-number falls back
    // alone. With zero defaults and n = 3, [1, 2] gives 0, 0, 0 and [1, "x", 3] gives 1, 0, 3.
    const bool take = arr != nullptr && arr->items.size() == static_cast<std::size_t>(n);
    for (int i = 0; i < n; ++i) {
        out[i] = defaults[i];
        if (take && arr->items[static_cast<std::size_t>(i)].is_number()) {
            out[i] = to_float(arr->items[static_cast<std::size_t>(i)].number);
        }
    }
}

Mat4 gltf_node_local_matrix(const JsonValue& node) {
    Mat4 result;
    const JsonValue* matrix = array_member(node, "matrix");
    // A complete matrix takes precedence, and translation, rotation and scale are then not read.
    // Its 16 numbers are copied in order, as both sides store columns one after another.
    if (matrix != nullptr && matrix->items.size() == 16) {
        for (int i = 0; i < 16; ++i) {
            const JsonValue& e = matrix->items[static_cast<std::size_t>(i)];
            if (e.is_number()) result.m[i] = to_float(e.number);
        }
        return result;
    }
    static constexpr float kZero3[3] = {0, 0, 0};
    static constexpr float kOne3[3] = {1, 1, 1};
    static constexpr float kIdentityRotation[4] = {0, 0, 0, 1};
    float t[3], q[4], s[3];
    read_gltf_float_array(node, "translation", 3, kZero3, t);
    read_gltf_float_array(node, "rotation", 4, kIdentityRotation, q);
    read_gltf_float_array(node, "scale", 3, kOne3, s);
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // The quaternion is used as stored (not normalised).
    const float c0[3] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    const float c1[3] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    const float c2[3] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    for (int r = 0; r < 3; ++r) {
        // Each scale factor multiplies a whole column, so scaling acts before rotation, and
        // translation comes last. Elements 3, 7, 11 and 15 are not written and keep what Mat4
        // starts with.
        result.m[0 + r] = s[0] * c0[r];
        result.m[4 + r] = s[1] * c1[r];
        result.m[8 + r] = s[2] * c2[r];
    }
    result.m[12] = t[0];
    result.m[13] = t[1];
    result.m[14] = t[2];
    return result;
}

}  // namespace zelkor
