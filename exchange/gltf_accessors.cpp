// glTF value helpers: base64, accessor resolution with every bound checked in 64 bits, the
// node's local matrix and fixed-length float arrays. Each is a pure function of its inputs.
#include <algorithm>
#include <cmath>
#include <limits>

#include "exchange/gltf_import.h"

namespace zelkor {

namespace {

// A JSON number as a float: out-of-range values become the largest float or an infinity,
// as rounding to nearest would give them (the plain conversion leaves them undefined).
float to_float(double d) {
    constexpr double kLimit = 3.4028235677973366e38;  // halfway above the largest float
    if (std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
    const float big = std::fabs(d) < kLimit ? std::numeric_limits<float>::max()
                                            : std::numeric_limits<float>::infinity();
    return d < 0 ? -big : big;
}

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

const JsonValue* array_member(const JsonValue& v, std::string_view key) {
    const JsonValue* m = json_member(v, key);
    return m != nullptr && m->is_array() ? m : nullptr;
}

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

int component_count_of(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    return 0;
}

}  // namespace

std::string decode_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int pending = 0;
    for (const char ch : text) {
        const int v = base64_value(static_cast<unsigned char>(ch));
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<char>((bits >> pending) & 0xFFu));
        }
    }
    return out;
}

GltfAccessorView read_gltf_accessor(const JsonValue& root, int index, const GltfBufferList& buffers) {
    GltfAccessorView view;
    const JsonValue* accessors = array_member(root, "accessors");
    const JsonValue* views = array_member(root, "bufferViews");
    if (accessors == nullptr || views == nullptr) return view;
    if (index < 0 || static_cast<std::size_t>(index) >= accessors->items.size()) return view;
    const JsonValue& acc = accessors->items[static_cast<std::size_t>(index)];
    const int view_index = json_int_member(acc, "bufferView", -1);
    if (view_index < 0 || static_cast<std::size_t>(view_index) >= views->items.size()) return view;
    const JsonValue& bv = views->items[static_cast<std::size_t>(view_index)];
    const int buffer_index = json_int_member(bv, "buffer", 0);
    if (buffer_index < 0 || static_cast<std::size_t>(buffer_index) >= buffers.size()) return view;

    view.component_type = json_int_member(acc, "componentType", 0);
    view.component_count = component_count_of(json_string_member(acc, "type", ""));
    const int count = json_int_member(acc, "count", 0);
    view.count = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    const int size = component_size(view.component_type);
    if (size == 0 || view.component_count == 0) return view;

    const std::uint64_t element = static_cast<std::uint64_t>(size) * view.component_count;
    const int byte_stride = json_int_member(bv, "byteStride", 0);
    view.stride = byte_stride > 0 ? static_cast<std::uint64_t>(byte_stride) : element;
    const std::uint64_t view_offset =
        static_cast<std::uint64_t>(std::max(json_int_member(bv, "byteOffset", 0), 0));
    const std::uint64_t view_length =
        static_cast<std::uint64_t>(std::max(json_int_member(bv, "byteLength", 0), 0));
    view.offset = view_offset +
                  static_cast<std::uint64_t>(std::max(json_int_member(acc, "byteOffset", 0), 0));
    view.data = buffers[static_cast<std::size_t>(buffer_index)];
    if (view.count == 0) return view;
    // Counts and strides are below 2^31 and offsets below 2^32: no sum here can wrap.
    const std::uint64_t end = (view.count - 1) * view.stride + view.offset + element;
    view.valid = end <= view_offset + view_length && end <= view.data.size();
    return view;
}

void read_gltf_float_array(const JsonValue& object, std::string_view name, int n,
                           const float* defaults, float* out) {
    const JsonValue* arr = array_member(object, name);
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
