// glTF import: the GLB container, the buffers (data: URIs, files inside the asset's folder,
// the GLB binary chunk), the walk of the node graph and the primitives it places. Each mesh's
// primitives are resolved once; a node visit then only transforms and appends. Node visits,
// vertices and triangles are counted against the import's budgets before anything is added.
#include "exchange/gltf_import.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/record_storage.h"
#include "core/persist/node_records.h"
#include "core/persist/number_text.h"
#include "exchange/import_finish.h"
#include "exchange/import_paths.h"
#include "exchange/import_report.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace zelkor {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kImportMagicGltf = 0x46546C67u;
constexpr std::uint32_t kImportChunkJson = 0x4E4F534Au;
constexpr std::uint32_t kImportChunkBin = 0x004E4942u;
// All buffer files of one asset together; each file is bounded on its own as well.
constexpr std::uint64_t kMaxBufferFileBytes = 2 * std::uint64_t(kMaxImportFileBytes);

std::uint32_t read_u32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian machines only, as the build targets
}

float read_f32(const char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The distinct strings of ROOT's list NAME ("extensionsUsed", "extensionsRequired"), in order.
std::vector<std::string> extension_names(const JsonValue& root, std::string_view name) {
    std::vector<std::string> names;
    const JsonValue* list = json_member(root, name);
    if (list == nullptr || !list->is_array()) return names;
    for (const JsonValue& v : list->items) {
        if (v.is_string() && std::find(names.begin(), names.end(), v.string) == names.end()) {
            names.push_back(v.string);
        }
    }
    return names;
}

// Most extensions one refusal or one import's notes name; the rest are counted.
constexpr std::size_t kMaxNamedExtensions = 16;

// Why an asset of another kind than this reader's is not read, empty when it is one: a glTF 1.0
// asset (its meshes, accessors and buffers are keyed objects, not lists), an asset that
// requires the Draco or meshopt compression of its meshes (its geometry is not in plain
// accessors), and one that requires any other extension: the reader builds none, and an asset
// read without an extension it requires would not be the asset its writer meant.
std::string unread_asset_kind(const JsonValue& root) {
    if (const JsonValue* asset = json_member(root, "asset"); asset != nullptr) {
        const std::string version = json_string_member(*asset, "version", "");
        if (version == "1" || version.rfind("1.", 0) == 0) {
            return "the asset is glTF 1.0 (version \"" + version +
                   "\"), which is not read (only glTF 2.0)";
        }
    }
    if (const JsonValue* required = json_member(root, "extensionsRequired");
        required != nullptr && required->is_array()) {
        for (const JsonValue& name : required->items) {
            if (!name.is_string()) continue;
            if (name.string == "KHR_draco_mesh_compression" ||
                name.string == "EXT_meshopt_compression") {
                return "the asset needs the extension " + name.string +
                       " (compressed meshes), which is not read";
            }
        }
    }
    const std::vector<std::string> required = extension_names(root, "extensionsRequired");
    if (required.empty()) return {};
    if (required.size() == 1) return "the asset needs the extension " + required[0] + ", which is not read";
    std::string list;
    const std::size_t named = std::min(required.size(), kMaxNamedExtensions);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) list += i + 1 == named && named == required.size() ? " and " : ", ";
        list += required[i];
    }
    if (named < required.size()) {
        list += " and " + std::to_string(required.size() - named) + " more";
    }
    return "the asset needs the extensions " + list + ", which are not read";
}

// Adds to FOUND each extension name that VALUE or any value inside it carries in an
// "extensions" object, once each.
void collect_extension_names(const JsonValue& value, std::vector<std::string_view>& found) {
    // The parser nests at most 64 levels: the walk's stack stays small.
    std::vector<const JsonValue*> stack{&value};
    while (!stack.empty()) {
        const JsonValue* v = stack.back();
        stack.pop_back();
        if (v->is_array()) {
            for (const JsonValue& item : v->items) stack.push_back(&item);
            continue;
        }
        if (!v->is_object()) continue;
        for (const auto& [key, member] : v->members) {
            if (key == "extensions" && member.is_object()) {
                for (const auto& [name, body] : member.members) {
                    if (std::find(found.begin(), found.end(), name) == found.end()) {
                        found.push_back(name);
                    }
                }
            }
            stack.push_back(&member);
        }
    }
}

// The instances that EXT_mesh_gpu_instancing asks node N to place: the count of the first of its
// attributes' accessors that states one; NODES counts the nodes that carry the extension.
std::uint64_t gpu_instances(const JsonValue& root, const JsonValue& node, std::uint64_t& nodes) {
    const JsonValue* ext = json_member(node, "extensions");
    const JsonValue* instancing = ext != nullptr ? json_member(*ext, "EXT_mesh_gpu_instancing") : nullptr;
    if (instancing == nullptr || !instancing->is_object()) return 0;
    ++nodes;
    const JsonValue* attributes = json_member(*instancing, "attributes");
    const JsonValue* accessors = json_member(root, "accessors");
    if (attributes == nullptr || !attributes->is_object() || accessors == nullptr ||
        !accessors->is_array()) {
        return 0;
    }
    for (const auto& [name, index] : attributes->members) {
        if (!index.is_number() || !(index.number >= 0) ||
            index.number >= static_cast<double>(accessors->items.size())) {
            continue;
        }
        const int count =
            json_int_member(accessors->items[static_cast<std::size_t>(index.number)], "count", -1);
        if (count >= 0) return static_cast<std::uint64_t>(count);
    }
    return 0;
}

// One note per extension the asset uses but does not require, each saying what the reader
// passed over: the instances EXT_mesh_gpu_instancing would have placed (its nodes place their
// mesh once each, as without the extension), and for any other, which lists hold the objects
// that carry it.
std::vector<std::string> passed_over_extensions(const JsonValue& root) {
    std::vector<std::string> notes;
    const std::vector<std::string> used = extension_names(root, "extensionsUsed");
    if (used.empty()) return notes;
    // Where each extension is carried: the top-level lists by name, "the asset" for the root.
    std::map<std::string_view, std::vector<std::pair<std::string_view, std::uint64_t>>> carried;
    std::vector<std::string_view> found;
    for (const auto& [key, member] : root.members) {
        if (key == "extensions" && member.is_object()) {
            for (const auto& [name, body] : member.members) carried[name].push_back({"", 1});
            continue;
        }
        if (!member.is_array()) continue;
        for (const JsonValue& item : member.items) {
            found.clear();
            collect_extension_names(item, found);
            for (const std::string_view name : found) {
                auto& places = carried[name];
                if (places.empty() || places.back().first != key) places.push_back({key, 0});
                ++places.back().second;
            }
        }
    }
    const std::size_t named = std::min(used.size(), kMaxNamedExtensions);
    for (std::size_t i = 0; i < named; ++i) {
        const std::string& name = used[i];
        std::string note = "the extension " + name + " was not read";
        if (name == "EXT_mesh_gpu_instancing") {
            std::uint64_t nodes = 0;
            std::uint64_t instances = 0;
            if (const JsonValue* list = json_member(root, "nodes"); list != nullptr && list->is_array()) {
                for (const JsonValue& node : list->items) instances += gpu_instances(root, node, nodes);
            }
            if (nodes > 0) {
                note += ": " + grouped_number(instances) + (instances == 1 ? " instance" : " instances") +
                        " on " + grouped_number(nodes) + (nodes == 1 ? " node was" : " nodes were") +
                        " not placed (each node's mesh was placed once)";
            }
            notes.push_back(std::move(note));
            continue;
        }
        const auto places = carried.find(name);
        if (places != carried.end()) {
            note += " (it is on ";
            for (std::size_t k = 0; k < places->second.size(); ++k) {
                const auto& [list, count] = places->second[k];
                if (k > 0) note += k + 1 == places->second.size() ? " and " : ", ";
                note += list.empty() ? std::string("the asset")
                                     : grouped_number(count) + " of the " + std::string(list);
            }
            note += ")";
        }
        notes.push_back(std::move(note));
    }
    if (named < used.size()) {
        notes.push_back(std::to_string(used.size() - named) + " more extensions were not read");
    }
    return notes;
}

// The JSON text and binary chunk of a GLB file; false for a damaged container.
bool read_glb(std::string_view bytes, std::string_view& json, std::string_view& bin, bool& has_bin,
              std::string* why) {
    const auto refuse = [&](std::string text) {
        note_refusal(why, "GLB: " + std::move(text));
        return false;
    };
    if (bytes.size() < 20) return refuse("the file has fewer than the 20 bytes of a container");
    if (read_u32(bytes.data() + 4) != 2) {
        return refuse("version " + std::to_string(read_u32(bytes.data() + 4)) +
                      " is not read (only 2)");
    }
    if (read_u32(bytes.data() + 8) > bytes.size()) {
        return refuse("the header declares " + std::to_string(read_u32(bytes.data() + 8)) +
                      " bytes but the file has " + std::to_string(bytes.size()));
    }
    std::uint64_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint64_t length = read_u32(bytes.data() + at);
        const std::uint32_t type = read_u32(bytes.data() + at + 4);
        at += 8;
        if (length > bytes.size() - at) {
            return refuse("the chunk at byte " + std::to_string(at - 8) + " runs past the end of the file");
        }
        const std::string_view data(bytes.data() + at, length);
        if (type == kImportChunkJson) json = data;
        if (type == kImportChunkBin) {
            bin = data;
            has_bin = true;
        }
        at += length;
    }
    if (json.empty()) return refuse("the container has no JSON chunk");
    return true;
}

// Buffer files from this size on are read in parallel blocks of kReadBlock bytes.
constexpr std::uint64_t kParallelReadFrom = std::uint64_t(4) << 20;
constexpr std::uint64_t kReadBlock = std::uint64_t(1) << 20;

// A large file read straight into BYTES, storage from the record blocks, its blocks on several
// threads: one copy of the bytes instead of the plain reader's copy through a small buffer,
// and no serial pass. False, with BYTES left empty, for a small file, one past LIMIT bytes, or
// any irregularity (it cannot be opened, a read fails, its size changes): the plain reader
// then reads it and says why it cannot.
bool read_in_blocks(const fs::path& key, std::uint64_t limit, RecordVector<char>& bytes) {
    // (A zero byte would end the name early: the plain reader refuses such a path.)
    if (key.empty() || key.native().find('\0') != std::string::npos) return false;
    platform::ReadableFile f;
    if (!f.open(key)) return false;
    const std::uint64_t size = f.size();
    if (size < kParallelReadFrom || size > kMaxImportFileBytes || size > limit) return false;
    // Left unwritten until read into: an import of a file of about this size after another
    // takes the pages that one committed instead of faulting in fresh ones every 4 KiB (a
    // fresh block asks for huge pages).
    RecordVector<char> read;
    read.resize(size);
    std::atomic<bool> failed{false};
    parallel_chunks(size, kReadBlock, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        while (a < b && !failed.load(std::memory_order_relaxed)) {
            const std::int64_t n = f.read_at(read.data() + a, b - a, a);
            if (n <= 0) failed.store(true, std::memory_order_relaxed);
            a += n > 0 ? static_cast<std::uint64_t>(n) : 0;
        }
    });
    char past_end;
    if (failed.load() || f.read_at(&past_end, 1, size) != 0) return false;
    bytes.swap(read);
    return true;
}

// Buffer storage of one import: every byte list the buffer views point into.
struct BufferStore {
    std::deque<std::string> storage;
    std::deque<RecordVector<char>> blocks;  // the files read in parallel blocks
    std::map<fs::path, std::string_view> files;
    std::uint64_t file_bytes = 0;
    bool over_budget = false;

    // The bytes of a file, read once however many buffers name it; false when unreadable or
    // empty, with the reason in WHY when given.
    bool file(const fs::path& path, std::string_view& out, std::string* why = nullptr) {
        std::error_code ec;
        const fs::path key = fs::weakly_canonical(path, ec);
        if (ec) {
            if (why != nullptr) *why = ec.message();
            return false;
        }
        const auto it = files.find(key);
        if (it != files.end()) {
            out = it->second;
            if (out.empty() && why != nullptr) *why = "it is empty";
            return !out.empty();
        }
        std::string_view bytes;
        if (!read_in_blocks(key, bytes)) {
            std::string text;
            std::string read_why;
            if (!read_file_bytes(key, text, &read_why)) {
                if (why != nullptr) *why = read_why.empty() ? "it could not be read" : read_why;
            } else if (text.empty() && why != nullptr) {
                *why = "it is empty";
            }
            if (text.size() > kMaxBufferFileBytes - file_bytes) {
                over_budget = true;
                return false;
            }
            storage.push_back(std::move(text));
            bytes = storage.back();
        }
        file_bytes += bytes.size();
        out = bytes;
        files.emplace(key, out);
        return !out.empty();
    }

    // A large file read in blocks (see read_in_blocks), kept in the store.
    bool read_in_blocks(const fs::path& key, std::string_view& out) {
        RecordVector<char> bytes;
        if (!zelkor::read_in_blocks(key, kMaxBufferFileBytes - file_bytes, bytes)) return false;
        out = std::string_view(bytes.data(), bytes.size());
        blocks.push_back(std::move(bytes));
        return true;
    }
};

// The buffers of the asset, in order. A buffer that cannot be found is empty.
bool load_buffers(const JsonValue& root, const std::string& path, bool is_glb,
                  std::string_view bin, BufferStore& store, GltfBufferList& buffers) {
    const JsonValue* list = json_member(root, "buffers");
    if (list == nullptr || !list->is_array()) return true;
    const fs::path import_path(path);
    fs::path folder = import_path.parent_path();
    if (folder.empty()) folder = ".";
    const fs::path fallback = fs::path(path + ".bin");
    for (const JsonValue& buffer : list->items) {
        const std::string uri = json_string_member(buffer, "uri", "");
        std::string_view bytes;
        std::string why;  // why BYTES stayed empty
        if (uri.size() > 4 && uri.compare(0, 5, "data:") == 0) {
            const std::size_t comma = uri.find(',');
            if (comma != std::string::npos) {
                store.storage.push_back(decode_base64(std::string_view(uri).substr(comma + 1)));
                bytes = store.storage.back();
            }
            why = "whose data URI holds no bytes";
        } else if (!uri.empty()) {
            fs::path file;
            bool found = false;
            bool inside = false;
            std::string file_why;
            const std::string decoded = percent_decode(uri);
            if (path_inside(folder, decoded, file)) {
                inside = true;
                found = store.file(file, bytes, &file_why);
            }
            if (!found && decoded != uri && path_inside(folder, uri, file)) {
                inside = true;
                found = store.file(file, bytes, &file_why);
            }
            if (!found && !store.file(fallback, bytes)) {
                const std::string named = "which names the file " + quote_clip(uri);
                why = !inside ? named + ", which does not lie inside the asset's folder"
                              : named + ", which cannot be used: " + file_why;
            }
        } else if (is_glb) {
            bytes = bin;
            why = "which is the binary chunk, and the container holds none";
        } else {
            std::string file_why;
            store.file(fallback, bytes, &file_why);
            why = "which has no uri, and the file \"" + fallback.filename().string() +
                  "\" beside the asset cannot be used: " + file_why;
        }
        if (store.over_budget) return false;
        buffers.push_back(bytes);
        buffers.empty_why.push_back(bytes.empty() ? std::move(why) : std::string());
    }
    return true;
}

// One primitive of a mesh, resolved once.
struct Primitive {
    int mesh = -1;   // its mesh and place in that mesh's list, for refusals
    int index = -1;
    int position_accessor = -1;
    int index_accessor = -1;
    std::string problem;  // why its positions or indices are unusable
    int mode = 4;
    GltfAccessorView positions;
    GltfAccessorView uvs;
    bool has_uvs = false;
    bool has_index_accessor = false;
    GltfAccessorView indices;
    bool indices_usable = true;
};

struct Node {
    Mat4 local;
    int mesh = -1;
    std::vector<int> children;
};

int truncated_index(const JsonValue& v) {
    if (!v.is_number() || !std::isfinite(v.number)) return -1;
    const double t = std::trunc(v.number);
    if (t < 0 || t > 2147483647.0) return -1;
    return static_cast<int>(t);
}

std::uint32_t read_index(const GltfAccessorView& a, std::uint64_t i) {
    const char* p = a.data.data() + a.offset + i * a.stride;
    switch (a.component_type) {
        case 5121:
            return static_cast<unsigned char>(p[0]);
        case 5123: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 5125:
            return read_u32(p);
        default:
            return 0xFFFFFFFFu;
    }
}

// What the node visitor and the primitive reader share.
struct GltfImportContext {
    const JsonValue* root = nullptr;
    GltfBufferList buffers;
    std::vector<Node> nodes;
    std::vector<std::vector<Primitive>> meshes;
    GltfSparseStore sparse;  // dense copies of sparse accessors the primitives point into
    Mesh* target = nullptr;
    std::vector<PendingUvList> pending;  // face ids final, rising
    // The kept triangles of every primitive, in order: built as faces once all are read.
    std::vector<RingPart> rings;
    // The least side_squared_or_none over the sides of those triangles (infinity while none),
    // measured as they are kept, so that the weld reach needs no pass of its own.
    float shortest_side_sq = std::numeric_limits<float>::infinity();
    std::uint64_t queued_faces = 0;
    std::uint64_t visits = 0;
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    bool over_budget = false;
    ImportReport report;  // faces dropped, and why the import was refused
    // Why the first primitive that added nothing added nothing; why a budget ran out.
    std::string skipped;
    std::string budget;
    // Scratch list reused by every primitive: each element's vertex id (kNoId when it adds
    // none). Every entry a primitive reads is written first, so it is never cleared.
    std::unique_ptr<std::uint32_t[]> ids;
    std::uint64_t id_room = 0;
};

Primitive resolve_primitive(GltfImportContext& ctx, const JsonValue& p, int mesh, int index) {
    Primitive prim;
    prim.mesh = mesh;
    prim.index = index;
    prim.mode = json_int_member(p, "mode", 4);
    const JsonValue* attributes = json_member(p, "attributes");
    if (attributes == nullptr || !attributes->is_object()) {
        prim.mode = -1;
        return prim;
    }
    prim.position_accessor = json_int_member(*attributes, "POSITION", -1);
    if (prim.position_accessor < 0) {
        prim.problem = "has no POSITION attribute";
    } else {
        prim.positions = read_gltf_accessor(*ctx.root, prim.position_accessor, ctx.buffers,
                                            &prim.problem, &ctx.sparse);
    }
    const int uv_index = json_int_member(*attributes, "TEXCOORD_0", -1);
    if (uv_index >= 0) {
        prim.uvs = read_gltf_accessor(*ctx.root, uv_index, ctx.buffers, nullptr, &ctx.sparse);
        prim.has_uvs = prim.uvs.valid && prim.uvs.component_type == 5126 &&
                       prim.uvs.component_count == 2 && prim.uvs.count == prim.positions.count;
    }
    const int index_accessor = json_int_member(p, "indices", -1);
    if (index_accessor >= 0) {
        prim.has_index_accessor = true;
        prim.index_accessor = index_accessor;
        std::string problem;
        prim.indices =
            read_gltf_accessor(*ctx.root, index_accessor, ctx.buffers, &problem, &ctx.sparse);
        prim.indices_usable = prim.indices.valid && prim.indices.component_count == 1;
        if (!prim.indices.valid) {
            prim.problem = "has indices that cannot be read: " + problem;
        } else if (!prim.indices_usable) {
            prim.problem = "has an index accessor (" + std::to_string(index_accessor) +
                           ") that is not SCALAR";
        }
    }
    return prim;
}

// Elements per parallel chunk of a primitive: well below a large primitive's share of one
// thread, so that a thread woken late still finds chunks left (half a million elements in
// chunks of 65536 were one chunk a thread, and the thread that took two ran alone).
constexpr std::uint64_t kPrimitiveChunk = 16384;
// Triangles per parallel chunk: a chunk's ring ids (12 bytes a triangle) then pass a megabyte,
// so that they reuse a block an earlier import released instead of pages fresh from the
// system, faulted in and zeroed while one thread waits.
constexpr std::uint64_t kPrimitiveTriangleChunk = 131072;
// The ids a record block holds at the least.
constexpr std::uint64_t kBlockIds = (std::uint64_t(1) << 20) / sizeof(std::uint32_t);

// The element id of a corner that adds no vertex: its placed position is not finite, or lies
// beyond the largest model coordinate.
constexpr std::uint32_t kNonFiniteElement = kNoId;
constexpr std::uint32_t kOutOfRangeElement = kNoId - 1;

// Element i of a position accessor placed by W; kNone when it is usable, else why not.
RingFault placed_position(const GltfAccessorView& pos, const Mat4& w, std::uint64_t i, Vec3& q) {
    const char* p = pos.data.data() + pos.offset + i * pos.stride;
    q = w.transform_point({read_f32(p), read_f32(p + 4), read_f32(p + 8)});
    if (!is_finite(q)) return RingFault::kNonFinite;
    return is_model_point(q) ? RingFault::kNone : RingFault::kOutOfRange;
}

// True when every element of POS placed by W is surely finite and within the model's range,
// found from the largest coordinate magnitude B of the elements (all finite and within range):
// a placed coordinate is m0 x + m4 y + m8 z + m12, at most (|m0| + |m4| + |m8|) B + |m12|
// before rounding, and the rounding of its five float operations adds less than a millionth
// of that, well inside the margin kept. One pass of compares over the elements.
bool placements_surely_usable(const GltfAccessorView& pos, const Mat4& w) {
    const std::uint64_t chunks = (pos.count + kPrimitiveChunk - 1) / kPrimitiveChunk;
    if (chunks == 0) return true;
    std::vector<float> largest(chunks, 0.0f);
    std::vector<std::uint8_t> beyond(chunks, 0);
    parallel_chunks(pos.count, kPrimitiveChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                        float most = 0.0f;
                        bool out = false;
                        for (std::uint64_t i = first; i < last; ++i) {
                            const char* p = pos.data.data() + pos.offset + i * pos.stride;
                            for (int c = 0; c < 3; ++c) {
                                const float a = std::fabs(read_f32(p + 4 * c));
                                out |= !is_model_coordinate(a);  // NaN included
                                most = a > most ? a : most;
                            }
                        }
                        largest[k] = most;
                        beyond[k] = out;
                    });
    if (std::find(beyond.begin(), beyond.end(), 1) != beyond.end()) return false;
    const double b = *std::max_element(largest.begin(), largest.end());
    for (int r = 0; r < 3; ++r) {
        const double bound = (std::fabs(double(w.m[r])) + std::fabs(double(w.m[4 + r])) +
                              std::fabs(double(w.m[8 + r]))) *
                                 b +
                             std::fabs(double(w.m[12 + r]));
        if (!(bound * 1.001 <= double(kMaxModelCoordinate))) return false;  // NaN included
    }
    return true;
}

// Adds a vertex for every element whose placed position is finite, in element order, as
// add_vertex one by one would. When every element surely is, element i gets the returned id
// plus i (never kNoId, past every budget); otherwise kNoId is returned and ctx.ids receives each element's id (or why it has
// none). A first pass counts the finite ones per chunk (unless every one surely is), the
// second writes each vertex record in place.
std::uint32_t add_primitive_vertices(GltfImportContext& ctx, const GltfAccessorView& pos,
                                     const Mat4& w) {
    Mesh& mesh = *ctx.target;
    const std::uint64_t n = pos.count;
    const std::uint64_t chunks = (n + kPrimitiveChunk - 1) / kPrimitiveChunk;
    std::vector<std::uint64_t> before(chunks + 1, 0);
    if (placements_surely_usable(pos, w)) {
        const std::uint32_t first_id = append_fresh_vertices(mesh, n);
        Vertex* records = mesh.vertices().raw_data() + first_id;
        // Placed by the identity (a node without a transform, the usual case), a finite
        // coordinate c comes out as ((1 c + 0 y) + 0 z) + 0, which is c + 0 bit for bit (only
        // a negative zero changes, to a positive one): no product is needed.
        const Mat4 identity;
        const bool unmoved = std::memcmp(w.m, identity.m, sizeof w.m) == 0;
        parallel_chunks(
            n, kPrimitiveChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                const char* const base = pos.data.data() + pos.offset;
                const std::uint64_t stride = pos.stride;
                for (std::uint64_t i = first; i < last; ++i) {
                    const char* p = base + i * stride;
                    const Vec3 q{read_f32(p), read_f32(p + 4), read_f32(p + 8)};
                    put_vertex_record(records[i], unmoved ? Vec3{q.x + 0.0f, q.y + 0.0f, q.z + 0.0f}
                                                          : w.transform_point(q));
                }
            });
        return first_id;
    }
    if (ctx.id_room < n) {
        ctx.ids = std::make_unique_for_overwrite<std::uint32_t[]>(n);
        ctx.id_room = n;
    }
    parallel_chunks(
        n, kPrimitiveChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            std::uint64_t finite = 0;
            Vec3 q;
            for (std::uint64_t i = first; i < last; ++i) {
                if (placed_position(pos, w, i, q) == RingFault::kNone) ++finite;
            }
            before[k + 1] = finite;
        });
    for (std::uint64_t k = 0; k < chunks; ++k) before[k + 1] += before[k];
    const std::uint32_t first_id = append_fresh_vertices(mesh, before[chunks]);
    Vertex* records = mesh.vertices().raw_data() + first_id;
    std::uint32_t* ids = ctx.ids.get();
    parallel_chunks(n, kPrimitiveChunk,
                                   [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                       std::uint64_t at = before[k];
                                       for (std::uint64_t i = first; i < last; ++i) {
                                           Vec3 q;
                                           const RingFault fault = placed_position(pos, w, i, q);
                                           if (fault != RingFault::kNone) {
                                               ids[i] = fault == RingFault::kNonFinite
                                                            ? kNonFiniteElement
                                                            : kOutOfRangeElement;
                                               continue;
                                           }
                                           put_vertex_record(records[at], q);
                                           ids[i] = static_cast<std::uint32_t>(first_id + at);
                                           ++at;
                                       }
                                   });
    return kNoId;
}

// The element indices of triangle T of the primitive, in the order of its mode.
void triangle_elements(const Primitive& prim, std::uint64_t t, std::uint32_t c[3]) {
    auto index_at = [&](std::uint64_t i) -> std::uint32_t {
        return prim.has_index_accessor ? read_index(prim.indices, i) : static_cast<std::uint32_t>(i);
    };
    if (prim.mode == 4) {
        c[0] = index_at(3 * t);
        c[1] = index_at(3 * t + 1);
        c[2] = index_at(3 * t + 2);
    } else if (prim.mode == 5) {
        const std::uint64_t i = t + 2;
        c[0] = index_at(i - 2);
        c[1] = index_at(i % 2 == 0 ? i - 1 : i);
        c[2] = index_at(i % 2 == 0 ? i : i - 1);
    } else {
        c[0] = index_at(0);
        c[1] = index_at(t + 1);
        c[2] = index_at(t + 2);
    }
}

// The corner elements of triangle T of a list whose indices of type INDEX follow each other.
template <class Index>
struct PackedListCorners {
    const char* indices;
    void operator()(std::uint64_t t, std::uint32_t c[3]) const {
        Index v[3];
        std::memcpy(v, indices + 3 * t * sizeof(Index), sizeof v);
        c[0] = v[0];
        c[1] = v[1];
        c[2] = v[2];
    }
};

// The three sides of the triangle of vertex records A, B and C (A to B, B to C, C to A), each
// as side_squared_or_none gives it, into SIDES; true when some side has none (no length, or
// too short to square in floats). LEAST is lowered to the least of them, unless some side has
// none: the caller then decides whether the triangle is kept. The SSE2 form works out the
// three sides side by side, a lane a side, each lane rounding as the scalar instructions do
// and in the same order, so every bit is the same.
#if defined(__SSE2__)
struct TriangleSides {
    __m128 least = _mm_set1_ps(std::numeric_limits<float>::infinity());

    bool measure(const Vertex& a, const Vertex& b, const Vertex& c) {
        static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, x) == 0 &&
                      offsetof(Vertex, y) == 4 && offsetof(Vertex, z) == 8);
        // A corner a register, then transposed to an axis a register (xs = ax bx cx 0, and
        // so on) before any arithmetic: the records' flag bytes never meet it.
        __m128 xs = _mm_loadu_ps(&a.x);
        __m128 ys = _mm_loadu_ps(&b.x);
        __m128 zs = _mm_loadu_ps(&c.x);
        __m128 flags = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(xs, ys, zs, flags);
        // Each lane minus the next corner's: A-B, B-C, C-A, and 0 - 0 in the fourth.
        const auto side = [](__m128 v) {
            return _mm_sub_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)));
        };
        const __m128 dx = side(xs);
        const __m128 dy = side(ys);
        const __m128 dz = side(zs);
        const __m128 sq =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 some = _mm_cmpgt_ps(sq, _mm_setzero_ps());
        if ((_mm_movemask_ps(some) & 7) != 7) return true;
        // Every side has some length here: lanes 0 to 2 are the sides as they are (the fourth
        // lane's 0 - 0 lowers only a lane that shortest() does not read).
        least = _mm_min_ps(least, sq);
        return false;
    }
    // LEAST lowered by the sides of a triangle kept although some side has none.
    void keep(const Vec3 q[3]) {
        least = _mm_min_ps(least, _mm_setr_ps(side_squared_or_none(q[0], q[1]),
                                              side_squared_or_none(q[1], q[2]),
                                              side_squared_or_none(q[2], q[0]), kNoSide));
    }
    float shortest() const {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, least);
        return std::min(std::min(lanes[0], lanes[1]), lanes[2]);
    }
    static constexpr float kNoSide = std::numeric_limits<float>::infinity();
};
#else
struct TriangleSides {
    float least = std::numeric_limits<float>::infinity();

    bool measure(const Vertex& a, const Vertex& b, const Vertex& c) {
        const float sides[3] = {side_squared_or_none(a.position(), b.position()),
                                side_squared_or_none(b.position(), c.position()),
                                side_squared_or_none(c.position(), a.position())};
        constexpr float kNone = std::numeric_limits<float>::infinity();
        if (sides[0] == kNone || sides[1] == kNone || sides[2] == kNone) return true;
        least = std::min({least, sides[0], sides[1], sides[2]});
        return false;
    }
    void keep(const Vec3 q[3]) {
        least = std::min({least, side_squared_or_none(q[0], q[1]), side_squared_or_none(q[1], q[2]),
                          side_squared_or_none(q[2], q[0])});
    }
    float shortest() const { return least; }
};
#endif

// Adds one primitive placed by W; returns the number of faces added. Its vertices are added
// first, then its triangles in order as island faces, as one-by-one adds would number them.
// Notes why PRIM added nothing, when it is the first primitive that did.
void note_skipped(GltfImportContext& ctx, const Primitive& prim, const std::string& text) {
    if (!ctx.skipped.empty()) return;
    ctx.skipped = "mesh " + std::to_string(prim.mesh) + " primitive " + std::to_string(prim.index) +
                  " " + text;
}

// Why a primitive with these positions can add nothing, or empty when it can.
std::string position_problem(const Primitive& prim) {
    static const char* const kModes[] = {"points", "lines", "line loops", "line strips"};
    if (prim.mode < 0) return "has no attributes";
    if (prim.mode != 4 && prim.mode != 5 && prim.mode != 6) {
        const std::string what = prim.mode >= 0 && prim.mode <= 3
                                     ? std::string(kModes[prim.mode])
                                     : "mode " + std::to_string(prim.mode);
        return "draws " + what + "; only triangles are read";
    }
    const GltfAccessorView& pos = prim.positions;
    if (!pos.valid) return "has unreadable positions: " + prim.problem;
    if (pos.component_type != 5126 || pos.component_count != 3) {
        return "has positions (accessor " + std::to_string(prim.position_accessor) +
               ") that are not float VEC3";
    }
    return {};
}

std::uint64_t add_gltf_primitive(GltfImportContext& ctx, const Primitive& prim, const Mat4& w) {
    if (prim.mode != 4 && prim.mode != 5 && prim.mode != 6) {
        note_skipped(ctx, prim, position_problem(prim));
        return 0;
    }
    const GltfAccessorView& pos = prim.positions;
    if (!pos.valid || pos.component_type != 5126 || pos.component_count != 3) {
        note_skipped(ctx, prim, position_problem(prim));
        return 0;
    }
    if (pos.count > kGltfMaxVertices - ctx.vertices) {
        ctx.over_budget = true;
        ctx.budget = "the asset places more than " + std::to_string(kGltfMaxVertices) + " vertices";
        return 0;
    }
    ctx.vertices += pos.count;

    // Every element gets its own vertex; a corner that is not finite (or out of range) after
    // the transform adds none, and its triangles are dropped and counted, as are triangles
    // whose corners collapse (a node scaled to nothing).
    const std::uint32_t dense_first = add_primitive_vertices(ctx, pos, w);
    if (prim.has_index_accessor && !prim.indices_usable) {
        note_skipped(ctx, prim, prim.problem);
        return 0;
    }

    const std::uint64_t n = prim.has_index_accessor ? prim.indices.count : pos.count;
    std::uint64_t triangle_count = 0;
    if (prim.mode == 4) triangle_count = n / 3;
    if (prim.mode != 4 && n >= 3) triangle_count = n - 2;
    if (triangle_count > kGltfMaxTriangles - ctx.triangles) {
        ctx.over_budget = true;
        ctx.budget = "the asset places more than " + std::to_string(kGltfMaxTriangles) + " triangles";
        return 0;
    }

    // The kept triangles of each chunk as rings of vertex ids, with their corner UVs numbered
    // from the chunk's first kept triangle.
    const bool mirrored = w.det3() < 0.0f;
    const std::uint64_t chunks = (triangle_count + kPrimitiveTriangleChunk - 1) / kPrimitiveTriangleChunk;
    std::vector<RingPart> parts(chunks);
    std::vector<PendingUvList> uvs(prim.has_uvs ? chunks : 0);
    std::vector<ImportReport> drops(chunks);
    // Per chunk, the first index past the positions (kNoId when none) and whether a corner
    // was not finite: what is named when the primitive keeps no triangle.
    std::vector<std::uint32_t> first_bad_index(chunks, kNoId);
    std::vector<std::uint8_t> non_finite(chunks, 0);
    std::vector<float> shortest(chunks, std::numeric_limits<float>::infinity());
    const std::uint32_t* element_ids = ctx.ids.get();
    const StampedArray<Vertex>& vertex_records = ctx.target->vertices();
    // One loop for every way of reading the corners; CORNERS_OF(t, c) gives triangle t's.
    // With DENSE, element i's vertex is dense_first + i (every element has one).
    // In a primitive of several chunks each chunk's lists take a record block at the least,
    // so that the sizes and a short last chunk's ids reuse released pages too (a megabyte
    // each, beside the megabyte and a half of ids every full chunk holds).
    const std::uint64_t least_ids = triangle_count > kPrimitiveTriangleChunk ? kBlockIds : 0;
    // With MAY_HAVE_UVS false the loop is laid out without the UV reads (and the calls that
    // store them, which would otherwise keep the loop's running values out of registers).
    auto gather = [&](auto corners_of, auto dense, auto may_have_uvs) {
        parallel_chunks(
            triangle_count, kPrimitiveTriangleChunk,
            [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                RingPart& part = parts[k];
                // Room for every triangle of the chunk, written through a pointer and cut to
                // the kept ones at the end: a growth check per corner cost more than the fill.
                part.ids.reserve(std::max<std::uint64_t>(3 * (last - first), least_ids));
                part.sizes.reserve(std::max<std::uint64_t>(last - first, least_ids));
                part.ids.resize(3 * (last - first));
                std::uint32_t* out = part.ids.data();
                std::uint64_t kept_here = 0;
                // Read once into locals, so that the loop keeps them in registers instead of
                // reading them through the closure at every triangle.
                const std::uint64_t count = pos.count;
                const Vertex* const records = vertex_records.data();
                const bool swap = mirrored;
                const bool with_uvs = decltype(may_have_uvs)::value && prim.has_uvs;
                const std::uint32_t first_id = dense_first;
                TriangleSides sides;
                const char* const uv_base =
                    with_uvs ? prim.uvs.data.data() + prim.uvs.offset : nullptr;
                const std::uint64_t uv_stride = prim.uvs.stride;
                PendingUvList* const uv_list = with_uvs ? &uvs[k] : nullptr;
                // The UVs of the chunk's kept triangle FACE, whose corners are the elements C.
                const auto add_uvs = [&](std::uint64_t face, const std::uint32_t c[3]) {
                    Uv pairs[3];
                    for (int j = 0; j < 3; ++j) {
                        const char* p = uv_base + c[j] * uv_stride;
                        pairs[j] = {read_f32(p), read_f32(p + 4)};
                    }
                    uv_list->add(static_cast<std::uint32_t>(face), pairs, 3);
                };
                if (with_uvs) {
                    uvs[k].records.reserve(last - first);
                    uvs[k].uvs.reserve(3 * (last - first));
                }
                for (std::uint64_t t = first; t < last; ++t) {
                    std::uint32_t c[3];
                    corners_of(t, c);
                    if (swap) std::swap(c[1], c[2]);
                    if (c[0] >= count || c[1] >= count || c[2] >= count) {
                        if (first_bad_index[k] == kNoId) {
                            first_bad_index[k] = std::max({c[0], c[1], c[2]});
                        }
                        continue;
                    }
                    std::uint32_t ids[3];
                    if constexpr (decltype(dense)::value) {
                        for (int j = 0; j < 3; ++j) ids[j] = first_id + c[j];
                    } else {
                        for (int j = 0; j < 3; ++j) ids[j] = element_ids[c[j]];
                    }
                    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
                    if constexpr (!decltype(dense)::value) {
                        RingFault fault = RingFault::kNone;
                        for (const std::uint32_t id : ids) {
                            if (id == kNonFiniteElement) fault = RingFault::kNonFinite;
                            if (id == kOutOfRangeElement && fault == RingFault::kNone) {
                                fault = RingFault::kOutOfRange;
                            }
                        }
                        // Every other id names a record add_primitive_vertices wrote from a
                        // placed position it found finite and within range, so of
                        // import_ring_fault's checks only the collapse one can fail here.
                        if (fault != RingFault::kNone) {
                            drops[k].drop(fault);
                            continue;
                        }
                    }
                    // Three sides of some length join three distinct positions: only a side
                    // of none (or one whose square is too small for a float) asks the check.
                    if (sides.measure(records[ids[0]], records[ids[1]], records[ids[2]])) {
                        const Vec3 q[3] = {records[ids[0]].position(), records[ids[1]].position(),
                                           records[ids[2]].position()};
                        if (import_ring_collapses(3, [&](std::uint32_t j) { return q[j]; })) {
                            drops[k].drop(RingFault::kCollapsed);
                            continue;
                        }
                        sides.keep(q);
                    }
                    if (!decltype(dense)::value && with_uvs) add_uvs(kept_here, c);
                    out[3 * kept_here] = ids[0];
                    out[3 * kept_here + 1] = ids[1];
                    out[3 * kept_here + 2] = ids[2];
                    ++kept_here;
                }
                // With DENSE a kept triangle's elements are its ids less the first: its UVs are
                // gathered after the loop, in one of their own, instead of by a call at every
                // triangle that kept the loop's running values out of registers.
                if (decltype(dense)::value && with_uvs) {
                    for (std::uint64_t i = 0; i < kept_here; ++i) {
                        const std::uint32_t c[3] = {out[3 * i] - first_id,
                                                    out[3 * i + 1] - first_id,
                                                    out[3 * i + 2] - first_id};
                        add_uvs(i, c);
                    }
                }
                part.ids.resize(3 * kept_here);
                part.sizes.assign(kept_here, 3);
                // Every kept ring is a triangle of three distinct elements, each with its own
                // vertex (an element past the positions or without a vertex was dropped).
                part.triangles_below = vertex_records.size();
                shortest[k] = sides.shortest();
            });
    };
    // A list of unsigned indices packed one after another is the usual form: its three
    // indices are read at once, without the per-index choice of type, mode and stride.
    const GltfAccessorView& ix = prim.indices;
    const char* packed = prim.has_index_accessor ? ix.data.data() + ix.offset : nullptr;
    const auto packed_list = [&](int type, std::uint64_t size) {
        return prim.mode == 4 && packed != nullptr && ix.component_type == type &&
               ix.stride == size;
    };
    const auto read_with = [&](auto corners_of) {
        if (dense_first != kNoId && !prim.has_uvs) {
            gather(corners_of, std::true_type{}, std::false_type{});
        } else if (dense_first != kNoId) {
            gather(corners_of, std::true_type{}, std::true_type{});
        } else {
            gather(corners_of, std::false_type{}, std::true_type{});
        }
    };
    if (packed_list(5125, 4)) {
        read_with(PackedListCorners<std::uint32_t>{packed});
    } else if (packed_list(5123, 2)) {
        read_with(PackedListCorners<std::uint16_t>{packed});
    } else if (packed_list(5121, 1)) {
        read_with(PackedListCorners<std::uint8_t>{packed});
    } else {
        read_with([&](std::uint64_t t, std::uint32_t c[3]) { triangle_elements(prim, t, c); });
    }
    for (const ImportReport& d : drops) ctx.report.add_drops(d);
    std::uint64_t kept = 0;
    std::vector<std::uint64_t> faces_before(chunks, 0);
    for (std::uint64_t k = 0; k < chunks; ++k) {
        faces_before[k] = kept;
        kept += parts[k].sizes.size();
    }
    ctx.triangles += kept;
    if (kept == 0) {
        std::string text = "has no triangle of three different corners";
        for (std::uint64_t k = 0; k < chunks; ++k) {
            if (first_bad_index[k] != kNoId) {
                text = "has index " + std::to_string(first_bad_index[k]) + " (accessor " +
                       std::to_string(prim.index_accessor) + "), past the " +
                       std::to_string(pos.count) + " vertices of its positions";
                break;
            }
            if (non_finite[k]) {
                text = "has positions (accessor " + std::to_string(prim.position_accessor) +
                       ") that are not finite numbers";
                break;
            }
        }
        if (triangle_count == 0) text = "has fewer than three corners";
        note_skipped(ctx, prim, text);
        return 0;
    }

    // The faces are numbered in the order the primitives are read, after any the mesh holds.
    const std::uint64_t first_face = ctx.target->faces().size() + ctx.queued_faces;
    ctx.queued_faces += kept;
    for (const float side : shortest) ctx.shortest_side_sq = std::min(ctx.shortest_side_sq, side);
    for (RingPart& part : parts) {
        if (!part.sizes.empty()) ctx.rings.push_back(std::move(part));
    }
    if (prim.has_uvs) {
        parallel_chunks(chunks, 1, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            for (std::uint64_t k = a; k < b; ++k) {
                const auto shift = static_cast<std::uint32_t>(first_face + faces_before[k]);
                for (PendingFaceUvs& r : uvs[k].records) r.face += shift;
            }
        });
        for (PendingUvList& list : uvs) {
            if (!list.records.empty()) ctx.pending.push_back(std::move(list));
        }
    }
    return kept;
}

void add_gltf_mesh(GltfImportContext& ctx, int mesh, const Mat4& w) {
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= ctx.meshes.size()) return;
    for (const Primitive& prim : ctx.meshes[static_cast<std::size_t>(mesh)]) {
        add_gltf_primitive(ctx, prim, w);
        if (ctx.over_budget) return;
    }
}

// The most a primitive can add per placement: its vertices and its triangles.
void primitive_demand(const Primitive& prim, std::uint64_t& vertices, std::uint64_t& triangles) {
    vertices = 0;
    triangles = 0;
    if (prim.mode != 4 && prim.mode != 5 && prim.mode != 6) return;
    const GltfAccessorView& pos = prim.positions;
    if (!pos.valid || pos.component_type != 5126 || pos.component_count != 3) return;
    vertices = pos.count;
    if (prim.has_index_accessor && !prim.indices_usable) return;
    const std::uint64_t n = prim.has_index_accessor ? prim.indices.count : pos.count;
    triangles = prim.mode == 4 ? n / 3 : (n >= 3 ? n - 2 : 0);
}

// Depth-first from ROOT, children in order, each node once per path that reaches it:
// VISIT(mesh index, world matrix) per node. The graph has no cycle (checked first) and its
// placements were counted against the budget, so the walk ends; it keeps its own stack, as a
// chain of nodes may be as deep as the file is long.
template <class Visit>
void visit_gltf_node(GltfImportContext& ctx, int root, const Mat4& parent, Visit&& visit) {
    struct Step {
        int node;
        Mat4 parent;
    };
    std::vector<Step> stack{{root, parent}};
    while (!stack.empty() && !ctx.over_budget) {
        const Step s = stack.back();
        stack.pop_back();
        if (s.node < 0 || static_cast<std::size_t>(s.node) >= ctx.nodes.size()) continue;
        if (++ctx.visits > kGltfMaxNodeVisits) {
            ctx.over_budget = true;
            ctx.budget = "the node graph makes more than " + std::to_string(kGltfMaxNodeVisits) +
                         " node visits";
            return;
        }
        const Node& node = ctx.nodes[static_cast<std::size_t>(s.node)];
        const Mat4 world = s.parent * node.local;
        visit(node.mesh, world);
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            stack.push_back({*it, world});
        }
    }
}

// The first node that is its own ancestor (a cycle in "children"), or -1. Iterative
// depth-first search over every node, colouring those on the current path.
int node_on_a_cycle(const std::vector<Node>& nodes) {
    std::vector<std::uint8_t> state(nodes.size(), 0);  // 0 new, 1 on the path, 2 done
    struct Frame {
        std::size_t node;
        std::size_t next;  // next child to look at
    };
    std::vector<Frame> stack;
    for (std::size_t start = 0; start < nodes.size(); ++start) {
        if (state[start] != 0) continue;
        state[start] = 1;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const std::vector<int>& children = nodes[f.node].children;
            if (f.next == children.size()) {
                state[f.node] = 2;
                stack.pop_back();
                continue;
            }
            const int c = children[f.next++];
            if (c < 0 || static_cast<std::size_t>(c) >= nodes.size()) continue;
            if (state[static_cast<std::size_t>(c)] == 1) return c;
            if (state[static_cast<std::size_t>(c)] == 0) {
                state[static_cast<std::size_t>(c)] = 1;
                stack.push_back({static_cast<std::size_t>(c), 0});
            }
        }
    }
    return -1;
}

// What the placements below each node ask for, counted once per node over the acyclic graph
// (children before parents): placements, vertices and triangles, saturating far above every
// budget so no sum overflows.
struct NodeDemand {
    std::uint64_t placements = 0;
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
};
constexpr std::uint64_t kDemandCap = std::uint64_t(1) << 62;

std::uint64_t capped_sum(std::uint64_t a, std::uint64_t b) {
    return std::min(a + b, kDemandCap);
}

// Runs VISIT(mesh index, world matrix) for every placement of a mesh: the scene's node
// graph, or every mesh once when there are no nodes.
template <class Visit>
void walk_placements(GltfImportContext& ctx, const std::vector<int>& roots, Visit&& visit) {
    ctx.visits = 0;
    if (!ctx.nodes.empty()) {
        for (const int r : roots) {
            visit_gltf_node(ctx, r, Mat4{}, visit);
            if (ctx.over_budget) return;
        }
        return;
    }
    for (std::size_t m = 0; m < ctx.meshes.size(); ++m) {
        visit(static_cast<int>(m), Mat4{});
        if (ctx.over_budget) return;
    }
}

void read_scene_graph(GltfImportContext& ctx) {
    const JsonValue& root = *ctx.root;
    const JsonValue* meshes = json_member(root, "meshes");
    if (meshes != nullptr && meshes->is_array()) {
        ctx.meshes.resize(meshes->items.size());
        for (std::size_t m = 0; m < meshes->items.size(); ++m) {
            const JsonValue* prims = json_member(meshes->items[m], "primitives");
            if (prims == nullptr || !prims->is_array()) continue;
            for (const JsonValue& p : prims->items) {
                ctx.meshes[m].push_back(resolve_primitive(
                    ctx, p, static_cast<int>(m), static_cast<int>(ctx.meshes[m].size())));
            }
        }
    }
    const JsonValue* nodes = json_member(root, "nodes");
    if (nodes != nullptr && nodes->is_array() && !nodes->items.empty()) {
        ctx.nodes.resize(nodes->items.size());
        for (std::size_t i = 0; i < nodes->items.size(); ++i) {
            const JsonValue& n = nodes->items[i];
            ctx.nodes[i].local = gltf_node_local_matrix(n);
            ctx.nodes[i].mesh = json_int_member(n, "mesh", -1);
            const JsonValue* children = json_member(n, "children");
            if (children != nullptr && children->is_array()) {
                for (const JsonValue& c : children->items) {
                    ctx.nodes[i].children.push_back(truncated_index(c));
                }
            }
        }
    }

    std::vector<int> roots;
    const JsonValue* scenes = json_member(root, "scenes");
    if (scenes != nullptr && scenes->is_array() && !scenes->items.empty()) {
        int scene = json_int_member(root, "scene", 0);
        if (scene < 0 || static_cast<std::size_t>(scene) >= scenes->items.size()) scene = 0;
        const JsonValue* list = json_member(scenes->items[static_cast<std::size_t>(scene)], "nodes");
        if (list != nullptr && list->is_array()) {
            for (const JsonValue& v : list->items) roots.push_back(truncated_index(v));
        }
    }
    if (!ctx.nodes.empty() && roots.empty()) {
        std::vector<char> named(ctx.nodes.size(), 0);
        for (const Node& n : ctx.nodes) {
            for (const int c : n.children) {
                if (c >= 0 && static_cast<std::size_t>(c) < ctx.nodes.size()) named[c] = 1;
            }
        }
        for (std::size_t i = 0; i < ctx.nodes.size(); ++i) {
            if (!named[i]) roots.push_back(static_cast<int>(i));
        }
    }

    // A cycle would place its nodes without end: the graph is refused, naming a node on it.
    if (const int looped = node_on_a_cycle(ctx.nodes); looped >= 0) {
        ctx.report.refusal = "node " + std::to_string(looped) + " is its own ancestor";
        ctx.over_budget = true;
        return;
    }
    // What the placements would add is counted first (per node, children before parents), so
    // that an asset beyond the budgets is refused before anything is built.
    std::vector<NodeDemand> mesh_demand(ctx.meshes.size());
    for (std::size_t m = 0; m < ctx.meshes.size(); ++m) {
        for (const Primitive& prim : ctx.meshes[m]) {
            std::uint64_t v = 0, t = 0;
            primitive_demand(prim, v, t);
            mesh_demand[m].vertices = capped_sum(mesh_demand[m].vertices, v);
            mesh_demand[m].triangles = capped_sum(mesh_demand[m].triangles, t);
        }
    }
    NodeDemand total;
    auto add_demand = [](NodeDemand& to, const NodeDemand& d) {
        to.placements = capped_sum(to.placements, d.placements);
        to.vertices = capped_sum(to.vertices, d.vertices);
        to.triangles = capped_sum(to.triangles, d.triangles);
    };
    if (ctx.nodes.empty()) {
        for (const NodeDemand& d : mesh_demand) {
            add_demand(total, d);
            total.placements = capped_sum(total.placements, 1);
        }
    } else {
        std::vector<NodeDemand> below(ctx.nodes.size());
        std::vector<std::uint8_t> done(ctx.nodes.size(), 0);
        auto valid = [&](int n) { return n >= 0 && static_cast<std::size_t>(n) < ctx.nodes.size(); };
        for (std::size_t start = 0; start < ctx.nodes.size(); ++start) {
            if (done[start]) continue;
            std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
            while (!stack.empty()) {
                auto& [node, next] = stack.back();
                const std::vector<int>& children = ctx.nodes[node].children;
                if (next < children.size()) {
                    const int c = children[next++];
                    if (valid(c) && !done[static_cast<std::size_t>(c)]) {
                        stack.push_back({static_cast<std::size_t>(c), 0});
                    }
                    continue;
                }
                NodeDemand d;
                d.placements = 1;
                const int m = ctx.nodes[node].mesh;
                if (m >= 0 && static_cast<std::size_t>(m) < mesh_demand.size()) {
                    add_demand(d, {0, mesh_demand[static_cast<std::size_t>(m)].vertices,
                                   mesh_demand[static_cast<std::size_t>(m)].triangles});
                }
                for (const int c : children) {
                    if (valid(c)) add_demand(d, below[static_cast<std::size_t>(c)]);
                }
                below[node] = d;
                done[node] = 1;
                stack.pop_back();
            }
        }
        for (const int r : roots) {
            if (valid(r)) add_demand(total, below[static_cast<std::size_t>(r)]);
        }
    }
    if (total.placements > kGltfMaxNodeVisits) {
        ctx.report.refusal = import_budget_refusal("the scene", total.placements,
                                                   kGltfMaxNodeVisits, "placements",
                                                   total.placements == kDemandCap);
    } else if (total.triangles > kGltfMaxTriangles) {
        ctx.report.refusal = import_budget_refusal("the scene", total.triangles,
                                                   kGltfMaxTriangles, "placed faces",
                                                   total.triangles == kDemandCap);
    } else if (total.vertices > kGltfMaxVertices) {
        ctx.report.refusal = import_budget_refusal("the scene", total.vertices, kGltfMaxVertices,
                                                   "placed vertices",
                                                   total.vertices == kDemandCap);
    }
    if (!ctx.report.refusal.empty()) {
        ctx.over_budget = true;
        return;
    }
    walk_placements(ctx, roots, [&](int mesh, const Mat4& w) { add_gltf_mesh(ctx, mesh, w); });
}

bool read_gltf(const std::string& path, Mesh& target, ImportReport& report) {
    std::string* why = &report.refusal;
    // A large file (most are GLB) is read in blocks, into pages an earlier import committed.
    RecordVector<char> block;
    std::string text;
    if (!read_in_blocks(path, kMaxImportFileBytes, block) && !read_file_bytes(path, text, why)) {
        return false;
    }
    const std::string_view bytes =
        block.empty() ? std::string_view(text) : std::string_view(block.data(), block.size());
    if (bytes.size() <= 11) {
        note_refusal(why, "the file has " + std::to_string(bytes.size()) +
                              " bytes, too few for glTF");
        return false;
    }
    std::string_view json_text = bytes;
    std::string_view bin;
    bool has_bin = false;
    const bool is_glb = read_u32(bytes.data()) == kImportMagicGltf;
    if (is_glb && !read_glb(bytes, json_text, bin, has_bin, why)) return false;

    JsonValue root;
    std::string json_error;
    if (!json_parse(json_text, root, &json_error)) {
        note_refusal(why, "the text is not JSON (" + json_error + ")");
        return false;
    }
    if (!root.is_object()) {
        note_refusal(why, "the JSON text is not an object");
        return false;
    }
    if (const std::string unread = unread_asset_kind(root); !unread.empty()) {
        note_refusal(why, unread);
        return false;
    }

    // An extension the asset may be read without is passed over, and named in the notes.
    std::vector<std::string> notes = passed_over_extensions(root);
    GltfImportContext ctx;
    ctx.root = &root;
    BufferStore store;
    if (!load_buffers(root, path, is_glb, has_bin ? bin : std::string_view(), store,
                      ctx.buffers)) {
        target = Mesh{};
        note_refusal(why, "the buffers' files together pass " +
                              std::to_string(kMaxBufferFileBytes) + " bytes");
        return false;
    }
    target = Mesh{};
    ctx.target = &target;
    read_scene_graph(ctx);
    report = ctx.report;
    report.notes = std::move(notes);
    if (ctx.over_budget) {
        target = Mesh{};
        note_refusal(why, ctx.budget);
        return false;
    }
    const std::string skipped = std::move(ctx.skipped);
    // Everything read from the files is in the mesh or the pending UVs now: their memory
    // serves the weld and link.
    ctx.meshes.clear();
    ctx.sparse = GltfSparseStore{};
    ctx.buffers.clear();
    ctx.ids.reset();
    ctx.id_room = 0;
    store = BufferStore{};
    const JsonValue* mesh_list = json_member(root, "meshes");
    const bool root_has_meshes = mesh_list != nullptr && mesh_list->is_array() &&
                                 !mesh_list->items.empty();
    root = JsonValue{};
    std::string().swap(text);
    RecordVector<char>().swap(block);
    const bool placed = ctx.queued_faces > 0;
    std::uint32_t first_face = 0;
    if (!build_and_finish_import(target, ctx.rings, ctx.pending, first_face, why,
                                 &ctx.shortest_side_sq, &report.dropped_uv_faces)) {
        target = Mesh{};  // ids beyond the 32-bit range
        note_refusal(why, "the asset has more vertices or faces than the model can hold");
        return false;
    }
    // Faces dropped for their corners are named by the report's counts instead.
    if (!placed && report.dropped() == 0) {
        note_refusal(why, !skipped.empty() ? skipped
                          : root_has_meshes ? std::string("no node of the scene places a mesh")
                                            : std::string("the asset has no mesh"));
    }
    return holds_alive_face(target);
}

}  // namespace

namespace io {

bool import_gltf(const std::string& path, Mesh& target, ImportReport* report) {
    ImportReport local;
    ImportReport& r = report != nullptr ? *report : local;
    r = ImportReport{};
    try {
        return read_gltf(path, target, r);
    } catch (const std::exception&) {
        // Exhausted memory part-way: nothing half-built is handed back.
        target = Mesh{};
        note_refusal(&r.refusal, "the model does not fit in memory");
        return false;
    }
}

}  // namespace io

}  // namespace zelkor
