// glTF JSON text and the two writers. The JSON layout is fixed: one top-level member per line,
// later elements of the long arrays on continuation lines.
#include "exchange/gltf_export.h"


#include <cstring>

#include "core/foundation/json.h"
#include "core/persist/node_records.h"
#include "core/persist/number_text.h"
#include "platform/files.h"

namespace zelkor {

namespace {

// Turns the buffers that build_gltf_buffers makes into glTF JSON and writes them with the raw
// arrays, either as one binary container or as a text file with a .bin beside it. Both exporters
// run the same steps: check the path, build the buffers, make the JSON, write through
// AtomicFileWriter, and commit only after all writes succeeded. write_gltf_json computes byte
// offsets from the array sizes alone, so write_binary must emit positions, indices and texture
// coordinates in exactly that order.
constexpr std::uint32_t kMagicGltf = 0x46546C67u;
constexpr std::uint32_t kChunkJson = 0x4E4F534Au;
constexpr std::uint32_t kChunkBin = 0x004E4942u;

std::string real_text(float v) {
    std::string s;
    NumberWriter{&s}.write_real(v);
    return s;
}

std::string continuation(int indent) {
    return ",\n" + std::string(static_cast<std::size_t>(indent), ' ');
}

std::string bounds_text(const Vec3& v) {
    return "[" + real_text(v.x) + "," + real_text(v.y) + "," + real_text(v.z) + "]";
}

struct MaterialValues {
    std::string name;
    float rgba[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float metallic = 0.0f;
    float roughness = 0.6f;
};

// Without a library, or with an id it doesn't hold, the defaults stand and the name is built from
// the number, such as "material 7". A material with an empty name goes by its id.
MaterialValues material_values(std::uint32_t id, const MaterialLibrary* library) {
    MaterialValues v;
    const Material* m = library != nullptr ? library->get(id) : nullptr;
    if (m == nullptr) {
        v.name = "material " + std::to_string(id);
        return v;
    }
    v.name = m->name.empty() ? m->id : m->name;
    v.rgba[0] = m->albedo[0];
    v.rgba[1] = m->albedo[1];
    v.rgba[2] = m->albedo[2];
    v.rgba[3] = m->opacity;
    v.metallic = m->metallic;
    v.roughness = m->roughness;
    return v;
}

// The binary buffer as it goes into the .bin file or the GLB chunk: positions, indices and
// texture coordinates, each little-endian as the machine holds them.
bool write_binary(platform::AtomicFileWriter& w, const GltfBuffers& b) {
    // The vectors are written as raw memory, so padding in either struct would shift the data
    // against the 12 and 8 bytes per element that the JSON lengths assume.
    static_assert(sizeof(Vec3) == 12 && sizeof(Uv) == 8);
    return w.write(b.positions.data(), b.position_bytes()) &&
           w.write(b.indices.data(), b.index_bytes()) &&
           w.write(b.texture_coordinates.data(), b.texture_bytes());
}

bool write_u32(platform::AtomicFileWriter& w, std::uint32_t v) {
    return w.write(&v, 4);
}

// Everything after the last '/' or '\'.
std::string file_name(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A NUL inside the path would cut it short in C file calls, naming another file than the caller
// asked for.
bool usable_path(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

}  // namespace

// Because '%' is itself encoded, a file really called "a%20b" becomes "a%2520b" and decodes back
// to its own name.
std::string gltf_uri_encode(std::string_view name) {
    return percent_encode_where(
        name, [](unsigned char c) { return c <= 0x20 || c == '%' || c == '#' || c > 0x7E; });
}

std::string write_gltf_json(const GltfBuffers& b, const std::string& uri,
                            const MaterialLibrary* library) {
    const bool uvs = !b.texture_coordinates.empty();
    const std::size_t primitive_count = b.primitives.size();
    std::string s = "{\n";
    s += "  \"asset\": {\"version\": \"2.0\", \"generator\": \"Zelkor\"},\n";

    s += "  \"buffers\": [{\"byteLength\": " + std::to_string(b.byte_length());
    // Percent-encoding leaves quotes and backslashes alone, so the JSON escape is still needed
    // after it.
    if (!uri.empty()) s += ", \"uri\": \"" + json_escape_string(gltf_uri_encode(uri)) + "\"";
    s += "}],\n";

    // Accessors refer to these views by position: 0 positions, 1 indices, 2 texture coordinates.
    // With 4 vertices, 6 indices and UVs, they start at bytes 0, 48 and 72, and the buffer is 104
    // bytes long.
    s += "  \"bufferViews\": [{\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": " +
         std::to_string(b.position_bytes()) + ", \"target\": 34962}";
    s += continuation(19) + "{\"buffer\": 0, \"byteOffset\": " + std::to_string(b.position_bytes()) +
         ", \"byteLength\": " + std::to_string(b.index_bytes()) + ", \"target\": 34963}";
    if (uvs) {
        s += continuation(19) + "{\"buffer\": 0, \"byteOffset\": " +
             std::to_string(b.position_bytes() + b.index_bytes()) +
             ", \"byteLength\": " + std::to_string(b.texture_bytes()) + ", \"target\": 34962}";
    }
    s += "],\n";

    s += "  \"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": " +
         std::to_string(b.positions.size()) + ", \"type\": \"VEC3\", \"max\": " +
         bounds_text(b.max) + ", \"min\": " + bounds_text(b.min) + "}";
    // The first index accessor gets no byteOffset, which means 0, so primitives[0] must start at
    // index 0. Without primitives it spans the whole index list.
    const std::uint64_t first_count =
        primitive_count == 0 ? b.indices.size() : b.primitives[0].index_count;
    s += continuation(17) + "{\"bufferView\": 1, \"componentType\": 5125, \"count\": " +
         std::to_string(first_count) + ", \"type\": \"SCALAR\"}";
    for (std::size_t j = 1; j < primitive_count; ++j) {
        // The offset is relative to the index view, not the buffer, and first_index counts
        // indices: 36 becomes byte 144.
        s += continuation(17) + "{\"bufferView\": 1, \"byteOffset\": " +
             std::to_string(4 * b.primitives[j].first_index) +
             ", \"componentType\": 5125, \"count\": " + std::to_string(b.primitives[j].index_count) +
             ", \"type\": \"SCALAR\"}";
    }
    if (uvs) {
        s += continuation(17) + "{\"bufferView\": 2, \"componentType\": 5126, \"count\": " +
             std::to_string(b.texture_coordinates.size()) + ", \"type\": \"VEC2\"}";
    }
    s += "],\n";

    s += "  \"meshes\": [{\"primitives\": [";
    if (primitive_count == 0) {
        s += "{\"attributes\": {\"POSITION\": 0";
        if (uvs) s += ", \"TEXCOORD_0\": 2";
        s += "}, \"indices\": 1, \"mode\": 4}";
    }
    // Primitives share the position accessor and differ in their index run. With 3 primitives the
    // index accessors are 1 to 3 and the texture coordinates are 4, so the accessor order above
    // must not change.
    for (std::size_t j = 0; j < primitive_count; ++j) {
        if (j > 0) s += continuation(31);
        s += "{\"attributes\": {\"POSITION\": 0";
        if (uvs) s += ", \"TEXCOORD_0\": " + std::to_string(primitive_count + 1);
        s += "}, \"indices\": " + std::to_string(j + 1) + ", \"material\": " + std::to_string(j) +
             ", \"mode\": 4}";
    }
    s += "]}],\n";

    // glTF doesn't allow an empty materials array, so the member is left out. Entries follow
    // primitive order, which lets primitive j name material j.
    if (primitive_count > 0) {
        s += "  \"materials\": [";
        for (std::size_t j = 0; j < primitive_count; ++j) {
            if (j > 0) s += continuation(16);
            const MaterialValues m = material_values(b.primitives[j].material, library);
            s += "{\"name\": \"" + json_escape_string(m.name) +
                 "\", \"doubleSided\": true, \"pbrMetallicRoughness\": {\"baseColorFactor\": [" +
                 format_g(m.rgba[0]) + ", " + format_g(m.rgba[1]) + ", " + format_g(m.rgba[2]) +
                 ", " + format_g(m.rgba[3]) + "], \"metallicFactor\": " + format_g(m.metallic) +
                 ", \"roughnessFactor\": " + format_g(m.roughness) + "}";
            // The default alpha mode ignores alpha, so an opacity of 0.5 needs BLEND to show;
            // 0.9995 still counts as opaque.
            if (m.rgba[3] < 0.999f) s += ", \"alphaMode\": \"BLEND\"";
            s += "}";
        }
        s += "],\n";
    }
    s += "  \"nodes\": [{\"mesh\": 0}],\n";
    s += "  \"scenes\": [{\"nodes\": [0]}],\n";
    s += "  \"scene\": 0\n";
    s += "}\n";
    return s;
}

namespace io {

bool export_glb(const std::string& path, const Mesh& mesh, const MaterialLibrary* library) {
    if (!usable_path(path)) return false;
    GltfBuffers b;
    if (!build_gltf_buffers(mesh, b, library != nullptr)) return false;
    std::string json = write_gltf_json(b, "", library);
    // GLB chunks must end on a 4-byte boundary, and JSON is padded with spaces: 101 bytes gain 3,
    // while the outer % 4 keeps 104 from gaining 4. This must come before the lengths are taken.
    json.append((4 - json.size() % 4) % 4, ' ');
    // 28 is the 12-byte header plus two 8-byte chunk headers. The binary part needs no padding, as
    // its elements are 12, 4 and 8 bytes.
    const std::uint64_t total = 28 + json.size() + b.byte_length();
    if (total > 0xFFFFFFFFull) return false;  // beyond what the container's lengths can say

    platform::AtomicFileWriter w(path);
    const bool ok = write_u32(w, kMagicGltf) && write_u32(w, 2) &&
                    write_u32(w, static_cast<std::uint32_t>(total)) &&
                    write_u32(w, static_cast<std::uint32_t>(json.size())) &&
                    write_u32(w, kChunkJson) && w.write(json) &&
                    write_u32(w, static_cast<std::uint32_t>(b.byte_length())) &&
                    write_u32(w, kChunkBin) && write_binary(w, b);
    return ok && static_cast<bool>(w.commit());
}

bool export_gltf(const std::string& path, const Mesh& mesh, const MaterialLibrary* library) {
    if (!usable_path(path)) return false;
    GltfBuffers b;
    if (!build_gltf_buffers(mesh, b, library != nullptr)) return false;
    // The URI is the bare file name, resolved relative to the .gltf, so the pair can be moved
    // together. It must name the same file as bin_path below.
    const std::string json = write_gltf_json(b, file_name(path) + ".bin", library);
    std::string text;
    text.reserve(json.size() + json.size() / 16);
    for (const char c : json) {
        // The byte lengths in the JSON describe only the .bin, so the added CRs upset none of
        // them.
        if (c == '\n') text.push_back('\r');
        text.push_back(c);
    }
    // Both files are written before either replaces anything, so a file that cannot be
    // written leaves neither; a .bin that was new is removed again when the .gltf then fails.
    const std::string bin_path = path + ".bin";
    platform::AtomicFileWriter bin(bin_path);
    platform::AtomicFileWriter gltf(path);
    if (!write_binary(bin, b) || !gltf.write(text)) return false;
    return platform::commit_together(bin, bin_path, gltf);
}

}  // namespace io

}  // namespace zelkor
