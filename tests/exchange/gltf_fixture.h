// Hand-made glTF assets for the reader's tests: a binary buffer grown piece by piece, the JSON
// written as text around it, the GLB container, and a unit square read from a scratch folder.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/gltf_import.h"
#include "exchange_fixtures.h"

namespace zelkor::test {

struct GltfBin {
    std::string bytes;

    // Appends raw values, padded to 4 bytes; returns the byte offset of the first.
    template <class T>
    std::size_t add(const std::vector<T>& values) {
        const std::size_t at = bytes.size();
        bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        while (bytes.size() % 4 != 0) bytes.push_back('\0');
        return at;
    }
};

inline std::string base64(const std::string& bytes, bool url_safe = false) {
    const char* table = url_safe
                            ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                            : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int n = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        n += 8;
        while (n >= 6) {
            n -= 6;
            out.push_back(table[(bits >> n) & 63]);
        }
    }
    if (n > 0) out.push_back(table[(bits << (6 - n)) & 63]);
    while (out.size() % 4 != 0) out.push_back('=');
    return out;
}

inline void put_u32(std::string& s, std::uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// A GLB of JSON and BIN chunks; PAD aligns chunks to 4 bytes as writers should.
inline std::string glb(const std::string& json, const std::string& bin, bool pad = true) {
    std::string j = json;
    std::string b = bin;
    if (pad) {
        while (j.size() % 4 != 0) j.push_back(' ');
        while (b.size() % 4 != 0) b.push_back('\0');
    }
    std::string out;
    put_u32(out, 0x46546C67u);
    put_u32(out, 2);
    put_u32(out, static_cast<std::uint32_t>(12 + 8 + j.size() + (b.empty() ? 0 : 8 + b.size())));
    put_u32(out, static_cast<std::uint32_t>(j.size()));
    put_u32(out, 0x4E4F534Au);
    out += j;
    if (!b.empty()) {
        put_u32(out, static_cast<std::uint32_t>(b.size()));
        put_u32(out, 0x004E4942u);
        out += b;
    }
    return out;
}

// The JSON of one accessor over a whole buffer view.
inline std::string accessor_json(int view, int component_type, int count, const char* type,
                                 int byte_offset = 0) {
    return "{\"bufferView\":" + std::to_string(view) + ",\"byteOffset\":" +
           std::to_string(byte_offset) + ",\"componentType\":" + std::to_string(component_type) +
           ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"}";
}

inline std::string view_json(std::size_t offset, std::size_t length, int stride = 0,
                             int buffer = 0) {
    std::string s = "{\"buffer\":" + std::to_string(buffer) + ",\"byteOffset\":" +
                    std::to_string(offset) + ",\"byteLength\":" + std::to_string(length);
    if (stride > 0) s += ",\"byteStride\":" + std::to_string(stride);
    return s + "}";
}

// The glTF sample of a sparse accessor: a 3 x 1 strip of two squares' worth of triangles over
// 8 positions, whose middle top corners (5 and 6) a sparse substitution lifts to height 4.
// Buffer views: 0 the 18 indices, 1 the positions, 2 the sparse indices, 3 the sparse values.
struct SparseStrip {
    GltfBin bin;
    std::size_t sparse_indices_at = 0;  // byte offset of the sparse indices
    std::string views;                  // the four buffer views' JSON, joined by commas
};

inline SparseStrip sparse_strip() {
    SparseStrip s;
    const std::size_t idx_at =
        s.bin.add(std::vector<std::uint16_t>{0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6});
    const std::size_t pos_at = s.bin.add(std::vector<float>{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0,
                                                            0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0});
    s.sparse_indices_at = s.bin.add(std::vector<std::uint16_t>{5, 6});
    const std::size_t values_at = s.bin.add(std::vector<float>{1, 4, 0, 2, 4, 0});
    s.views = view_json(idx_at, 36) + "," + view_json(pos_at, 96) + "," +
              view_json(s.sparse_indices_at, 4) + "," + view_json(values_at, 24);
    return s;
}

// The "sparse" member of the strip's position accessor.
inline constexpr const char* kSparseStripSubstitution =
    "\"sparse\":{\"count\":2,\"indices\":{\"bufferView\":2,\"componentType\":5123},"
    "\"values\":{\"bufferView\":3}}";

// A unit square in the x-y plane as two triangles over four vertices, with UVs.
struct SquareAsset {
    GltfBin bin;
    std::size_t pos_at = 0, uv_at = 0, idx_at = 0;
    SquareAsset() {
        pos_at = bin.add(std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        uv_at = bin.add(std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1});
        idx_at = bin.add(std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3});
    }
    // The JSON with BUFFER as the text of the one buffer object and NODES/SCENES appended.
    std::string json(const std::string& buffer, const std::string& extra = "",
                     const std::string& primitive_extra = "") const {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[" + buffer +
               "],\"bufferViews\":[" + view_json(pos_at, 48) + "," +
               view_json(uv_at, 32) + "," + view_json(idx_at, 12) +
               "],\"accessors\":[" + accessor_json(0, 5126, 4, "VEC3") + "," +
               accessor_json(1, 5126, 4, "VEC2") + "," +
               accessor_json(2, 5123, 6, "SCALAR") +
               "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":1}"
               ",\"indices\":2" +
               primitive_extra + "}]}]" + extra + "}";
    }
    std::string buffer_with_uri(const std::string& uri) const {
        return "{\"byteLength\":" + std::to_string(bin.bytes.size()) + ",\"uri\":\"" + uri + "\"}";
    }
};

struct GltfImport {
    ScratchDir dir;
    Mesh mesh;
    ImportReport report;
    bool read_file(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        write_bytes(path, bytes);
        return io::import_gltf(path, mesh, &report);
    }
};

inline std::string expected_square_dump() {
    return "v0 0 0 0\nv1 1 0 0\nv2 1 1 0\nv3 0 1 0\n"
           "f0: 0 1 2 | 0,0 1,0 1,1\nf1: 0 2 3 | 0,0 1,1 0,1\n";
}

}  // namespace zelkor::test
