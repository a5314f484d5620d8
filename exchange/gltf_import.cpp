// glTF import: the GLB container, the buffers (data: URIs, files inside the asset's folder,
// the GLB binary chunk) and the walk of the node graph over the primitives it places (read in
// gltf_primitives). Each mesh's primitives are resolved once; a node visit then only
// transforms and appends. Node visits, vertices and triangles are counted against the
// import's budgets before anything is added.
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

#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/record_storage.h"
#include "core/persist/node_records.h"
#include "core/persist/number_text.h"
#include "exchange/gltf_extensions.h"
#include "exchange/gltf_primitives.h"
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

// The JSON text and binary chunk of a GLB file; false for a damaged container.
bool read_glb(std::string_view bytes, std::string_view& json, std::string_view& bin, bool& has_bin,
              std::string* why) {
    const auto refuse = [&](std::string text) {
        note_refusal(why, "GLB: " + std::move(text));
        return false;
    };
    if (bytes.size() < 20) return refuse("the file has fewer than the 20 bytes of a container");
    if (read_gltf_u32(bytes.data() + 4) != 2) {
        return refuse("version " + std::to_string(read_gltf_u32(bytes.data() + 4)) +
                      " is not read (only 2)");
    }
    if (read_gltf_u32(bytes.data() + 8) > bytes.size()) {
        return refuse("the header declares " + std::to_string(read_gltf_u32(bytes.data() + 8)) +
                      " bytes but the file has " + std::to_string(bytes.size()));
    }
    std::uint64_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint64_t length = read_gltf_u32(bytes.data() + at);
        const std::uint32_t type = read_gltf_u32(bytes.data() + at + 4);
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

int truncated_index(const JsonValue& v) {
    if (!v.is_number() || !std::isfinite(v.number)) return -1;
    const double t = std::trunc(v.number);
    if (t < 0 || t > 2147483647.0) return -1;
    return static_cast<int>(t);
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
        const GltfImportNode& node = ctx.nodes[static_cast<std::size_t>(s.node)];
        const Mat4 world = s.parent * node.local;
        visit(node.mesh, world);
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            stack.push_back({*it, world});
        }
    }
}

// The first node that is its own ancestor (a cycle in "children"), or -1. Iterative
// depth-first search over every node, colouring those on the current path.
int node_on_a_cycle(const std::vector<GltfImportNode>& nodes) {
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
        for (const GltfImportNode& n : ctx.nodes) {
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
        for (const GltfImportPrimitive& prim : ctx.meshes[m]) {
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
    const bool is_glb = read_gltf_u32(bytes.data()) == kImportMagicGltf;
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
