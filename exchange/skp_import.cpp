// io::import_skp: the road of one SKP import (container, model data, definitions, materials,
// placements, tags, scenes, view, units). Definitions are decoded and built once each; the
// node tree's expansion is counted and capped before any node is made.
#include "exchange/skp_import.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <new>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "core/foundation/parallel.h"
#include "exchange/import_report.h"
#include "exchange/skp_container.h"
#include "exchange/skp_geometry.h"
#include "exchange/skp_materials.h"
#include "exchange/skp_records.h"

namespace zelkor::io {
namespace {

// Metres per inch. Points, translations and orthographic heights are scaled by it; the 3x3 part of
// a transform and the up vectors have no length unit and are not.
constexpr double kInch = 0.0254;
// The placement walk stops past this many calls (placed or refused): refused placements of
// huge lists repeated in every occurrence would otherwise cost without bound.
constexpr std::uint64_t kMaxPlacementCalls = 16000000;
// Steps of the textured-material propagation; past it no further definition receives one.
constexpr std::uint64_t kMaxPropagationSteps = 64000000;

// One definition through the whole import. ENTITIES points into the inflated model data and is
// cleared before that data is freed. MESH is moved out once, either into a shared document
// definition or into the single group node that shows it, so nothing may read it after that.
struct SkpDefinition {
    SkpSpan entities;
    std::string name;
    std::string guid;
    std::int32_t kind = 0;
    std::uint64_t id = 0;
    Mesh mesh;
    std::vector<PPlacement> placements;
    std::uint64_t face_count = 0;
    std::uint64_t image_count = 0;
    std::uint64_t unsupported_count = 0;
    bool has_geometry = false;
    bool truncated = false;
    // How many times the definition occurs in the expanded tree. Nesting multiplies these counts,
    // so a double is used: it grows past 2^64 without wrapping to a small number that would pass
    // the budget test.
    double weight = 0;
    // Empty until run registers the definition in the document; place_all reads that as the choice
    // between an instance node and a plain group.
    std::string component_id;
    bool mesh_taken = false;
    std::uint64_t textured_material = 0;  // the first textured material reaching it
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// For positions only. The product is formed in double and narrowed once at the end.
Vec3 metres(const std::array<double, 3>& v) {
    return {static_cast<float>(v[0] * kInch), static_cast<float>(v[1] * kInch),
            static_cast<float>(v[2] * kInch)};
}

// Sets a camera's eye, target, up, field of view and projection from a decoded one.
struct CameraValues {
    Vec3 eye, target, up;
    float fov = 35;
    bool ortho = false;
    float ortho_height = 0;
};
// DEFAULT_HEIGHT is used for a perspective camera and for a height that is zero, negative or not
// finite. An orthographic height of 100 inches becomes 2.54.
CameraValues camera_values(const SkpCamera& c, float default_height) {
    CameraValues v;
    v.eye = metres(c.eye);
    v.target = metres(c.target);
    v.up = {static_cast<float>(c.up[0]), static_cast<float>(c.up[1]), static_cast<float>(c.up[2])};
    // Written as a range that must hold, so a NaN angle fails both comparisons and becomes 35 like
    // 0 or 180 do.
    v.fov = c.field_of_view > 1 && c.field_of_view < 179 ? static_cast<float>(c.field_of_view) : 35.0f;
    v.ortho = !c.perspective;
    const double h = c.ortho_height * kInch;
    // A height that is no finite float would reach the saved file.
    v.ortho_height = v.ortho && h > 0 && h <= double(FLT_MAX) ? static_cast<float>(h) : default_height;
    return v;
}

// Holds everything one import makes, apart from the report, until import_skp moves it to the
// caller. COUNTERS and OPEN are indexed like DEFS, and ID_TABLE holds indices into it, so DEFS
// must not be reordered or resized once those are filled.
class Importer {
  public:
    Importer(SkpImportReport& report, const SkpImportOptions& options)
        : report_(report), options_(options) {}

    SkpImportReport& report_;
    const SkpImportOptions& options_;
    Document doc;
    MaterialLibrary library;
    Mesh root_mesh;
    SkpLookups lookups;
    std::vector<SkpDefinition> defs;
    // One slot per definition, so parallel builds never write to the same counters; run adds them
    // up afterwards on one thread.
    std::vector<SkpBuildCounters> counters;
    std::unordered_map<std::uint64_t, std::uint32_t> id_table;
    std::unordered_map<std::uint64_t, std::int32_t> layer_table;
    // Nonzero while a group made from that definition is on the stack of place_all, which is how a
    // definition placed inside itself is found.
    std::vector<char> open;
    // Placements skipped because their definition is still open or because they lie deeper than
    // kSkpMaxDepth.
    std::uint64_t self_containing = 0;
    std::uint64_t missing = 0;
    std::uint64_t calls = 0;
    bool over_budget = false;

    const SkpDefinition* lookup(std::uint64_t id) const {
        const auto it = id_table.find(id);
        return it == id_table.end() ? nullptr : &defs[it->second];
    }
    // Gives -1 for an id without a kept definition. Before run has filled the id table every id
    // gives -1, so propagate, order_definitions and place_all must come after it.
    std::int64_t index_of(std::uint64_t id) const {
        const auto it = id_table.find(id);
        return it == id_table.end() ? -1 : std::int64_t(it->second);
    }

    // May run at the same time for different I: it writes only defs[i] and counters[i], and reads
    // the lookups, which must be complete by then.
    void decode_definition(std::size_t i) {
        SkpDefinition& d = defs[i];
        SkpEntityList list;
        decode_skp_entities(d.entities, list);
        d.truncated = list.truncated;
        d.image_count = list.image_count;
        d.unsupported_count = list.unsupported_count;
        // Kind 2 gets no mesh, and place_all skips it too, but its counts and placements are still
        // recorded.
        if (d.kind != 2) build_skp_geometry(list, lookups, d.mesh, counters[i]);
        d.face_count = counters[i].faces;
        d.has_geometry = d.mesh.count_alive_faces() != 0 || d.mesh.count_alive_curves() != 0;
        // Moved last, since the geometry build above still reads the list.
        d.placements = std::move(list.placements);
    }

    // Finds for each definition the first textured material that reaches it through placements. A
    // placement's own material replaces the inherited one for everything below it. If a textured
    // material sits on a placement of A, and A places B without a material, both A and B receive
    // it.
    void propagate(const std::vector<PPlacement>& top) {
        std::set<std::pair<std::uint32_t, std::uint64_t>> seen;
        std::uint64_t steps = 0;
        struct Frame {
            std::uint32_t def;
            std::uint64_t material;
            std::size_t next;
            int depth;
        };
        std::vector<Frame> stack;
        // Enters one placement; pushes a frame when the walk goes on below it.
        const auto enter = [&](const PPlacement& p, std::uint64_t inherited, int depth) {
            const std::int64_t di = index_of(p.definition_id);
            // The step is counted last, so placements of unknown definitions or beyond the depth
            // limit use none of the budget.
            if (di < 0 || depth > kSkpMaxDepth || ++steps > kMaxPropagationSteps) return;
            const std::uint64_t m = p.header.material_id != 0 ? p.header.material_id : inherited;
            // A definition is walked once for each material that reaches it, because its children
            // may inherit a different one each time. The repeated pair also ends the walk when
            // definitions contain each other.
            if (!seen.insert({static_cast<std::uint32_t>(di), m}).second) return;
            SkpDefinition& d = defs[std::size_t(di)];
            // The first textured material stays. A plain colour or an unknown material id leaves
            // the field open for a later one.
            if (m != 0 && d.textured_material == 0) {
                const auto ref = lookups.materials.find(m);
                if (ref != lookups.materials.end() && ref->second.textured) d.textured_material = m;
            }
            stack.push_back({static_cast<std::uint32_t>(di), m, 0, depth});
        };
        for (const PPlacement& p : top) {
            enter(p, 0, 0);
            while (!stack.empty()) {
                Frame& f = stack.back();
                const SkpDefinition& d = defs[f.def];
                if (f.next >= d.placements.size()) {
                    stack.pop_back();
                    continue;
                }
                // F points into the stack and is invalid once enter pushes a frame, so the
                // material and depth are copied out first. CHILD stays valid, because the
                // placement lists do not change here.
                const PPlacement& child = d.placements[f.next++];
                const std::uint64_t m = f.material;
                const int depth = f.depth + 1;
                enter(child, m, depth);
            }
        }
    }

    // Depth-first order with an explicit stack, so deep nesting cannot exhaust the call stack. A
    // definition comes after those it places, except around cycles: if A places B and B places C,
    // the result is C, B, A. run reads it backwards to meet parents first.
    std::vector<std::uint32_t> order_definitions() {
        std::vector<std::uint32_t> order;
        order.reserve(defs.size());
        std::vector<char> state(defs.size(), 0);
        std::vector<std::pair<std::uint32_t, std::size_t>> stack;
        for (std::uint32_t root = 0; root < defs.size(); ++root) {
            if (state[root] != 0) continue;
            state[root] = 1;
            stack.push_back({root, 0});
            while (!stack.empty()) {
                // Both names refer into the stack's last element. NEXT is advanced before the push
                // below, which may move the elements, and neither name is used after it in that
                // round.
                auto& [d, next] = stack.back();
                if (next < defs[d].placements.size()) {
                    const std::int64_t c = index_of(defs[d].placements[next++].definition_id);
                    // A state of 1 is still on the stack and 2 is finished; both are passed over,
                    // so each definition is listed once and cycles end.
                    if (c >= 0 && state[std::size_t(c)] == 0) {
                        state[std::size_t(c)] = 1;
                        stack.push_back({static_cast<std::uint32_t>(c), 0});
                    }
                    continue;
                }
                state[d] = 2;
                order.push_back(d);
                stack.pop_back();
            }
        }
        return order;
    }

    SceneNode* add_instance_node(SceneNode* parent, const std::string& component_id,
                                 const std::string& name) {
        SceneNodePtr node = make_scene_node();
        node->name = name;
        node->kind = SceneNode::ComponentInstance;
        node->definition_id = component_id;
        // Taken before the move, which hands the node to the parent; the returned pointer does not
        // own it.
        SceneNode* raw = node.get();
        parent->children.push_back(std::move(node));
        ++report_.nodes;
        return raw;
    }

    // Turns a placement's 13 numbers into the node's matrix: nine for the 3x3 part, three for the
    // translation in inches, and a divisor for all of them. With a divisor of 2, a translation of
    // 100 becomes 100 * 0.0254 / 2 = 1.27 metres. A divisor within 1e-12 of zero counts as 1.
    void apply_placement(SceneNode* node, const PPlacement& p) {
        const auto& t = p.transform;
        const double w = std::fabs(t[12]) <= 1e-12 ? 1.0 : t[12];
        const double m[16] = {t[0] / w, t[3] / w, t[6] / w, 0, t[1] / w, t[4] / w, t[7] / w, 0,
                              t[2] / w, t[5] / w, t[8] / w, 0, t[9] * kInch / w, t[10] * kInch / w,
                              t[11] * kInch / w, 1};
        Mat4 mat;
        bool finite = true;
        // The comparison is false for NaN and for infinities, so one bad value drops the whole
        // matrix and the node gets a default Mat4.
        for (int i = 0; i < 16; ++i) finite = finite && std::fabs(m[i]) <= double(FLT_MAX);
        // A transform that is no matrix of finite floats would reach the saved file.
        if (finite) {
            for (int i = 0; i < 16; ++i) mat.m[i] = static_cast<float>(m[i]);
        }
        node->transform = mat;
        node->visible = (p.header.flags & 1u) == 0;
        if (p.header.layer_id != 0) {
            const auto it = layer_table.find(p.header.layer_id);
            // Index 0 is the value run gives to "Layer0"; the node then keeps the tag it was
            // created with.
            if (it != layer_table.end() && it->second != 0) node->tag = it->second;
        }
        if (p.header.material_id != 0) {
            const auto it = lookups.materials.find(p.header.material_id);
            if (it != lookups.materials.end()) node->material = static_cast<std::int32_t>(it->second.index);
        }
    }

    // The placement walk, one explicit frame per open group.
    void place_all(const std::vector<PPlacement>& top) {
        struct Frame {
            SceneNode* parent;
            const std::vector<PPlacement>* list;
            std::size_t next;
            std::int64_t def;  // the definition opened for this frame; -1 for the top level
            int depth;         // depth of the placements in LIST
        };
        std::vector<Frame> stack{{doc.root(), &top, 0, -1, 0}};
        while (!stack.empty() && !over_budget) {
            Frame& f = stack.back();
            if (f.next >= f.list->size()) {
                // Closing the definition here lets it be placed again beside this group; only
                // placements inside its own subtree are refused.
                if (f.def >= 0) open[std::size_t(f.def)] = 0;
                stack.pop_back();
                continue;
            }
            const PPlacement& p = (*f.list)[f.next++];
            SceneNode* parent = f.parent;
            const int depth = f.depth;
            // Counted before any test, so placements that are skipped below also use up the
            // budget.
            if (++calls > kMaxPlacementCalls) {
                over_budget = true;
                break;
            }
            const std::int64_t di = index_of(p.definition_id);
            if (di < 0) {
                ++missing;
                continue;
            }
            SkpDefinition& d = defs[std::size_t(di)];
            if (d.kind == 2) continue;
            if (open[std::size_t(di)] || depth > kSkpMaxDepth) {
                ++self_containing;
                continue;
            }
            // Tested before the count rises and before a node is made, so the placement count
            // cannot pass the cap.
            if (report_.placements >= kMaxImportPlacements) {
                over_budget = true;
                break;
            }
            ++report_.placements;
            report_.world_faces += d.face_count;
            const std::string& name = p.name.empty() ? d.name : p.name;
            // A shared definition with nothing nested in it needs only one node. One with children
            // gets a group that carries the transform, and its own mesh hangs inside as an
            // instance beside the children.
            if (d.placements.empty() && !d.component_id.empty()) {
                apply_placement(add_instance_node(parent, d.component_id, name), p);
                continue;
            }
            SceneNode* group = doc.create_group(parent, name);
            ++report_.nodes;
            apply_placement(group, p);
            if (!d.component_id.empty()) {
                // No placement is applied to this inner node: the group above it already has the
                // transform, tag and material, and a second transform would move the mesh twice.
                add_instance_node(group, d.component_id, d.name);
            } else if (d.has_geometry && !d.mesh_taken) {
                // An unregistered definition has no shared copy, so its mesh goes straight into
                // the node. The flag keeps a later occurrence from taking the emptied mesh.
                group->mesh = std::move(d.mesh);
                d.mesh_taken = true;
            }
            open[std::size_t(di)] = 1;
            // F is invalid after this push, so PARENT and DEPTH were copied earlier. The stored
            // list pointer stays valid because DEFS is not resized during the walk.
            stack.push_back({group, &d.placements, 0, di, depth + 1});
        }
    }

    bool run(const std::string& path);
};

// Runs the stages in the order they depend on each other: materials and layers before any
// geometry, all definitions before the id table, texture coordinates before meshes are moved out,
// and the budget test before nodes are made. On false the report's error is set; running out of
// memory leaves as an exception for import_skp.
bool Importer::run(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    SkpContainer container;
    const bool opened = open_skp_container(path, container, report_.error);
    // Copied before the result is tested, so the report of a refused file also carries whatever
    // version was read.
    report_.version = container.version;
    report_.version_major = container.version_major;
    if (!opened) return false;

    const SkpZipEntry* model_entry = find_zip_entry(container, "model.dat");
    if (model_entry == nullptr) {
        report_.error = skp_damaged_message("thiếu phần dữ liệu mô hình \"model.dat\"");
        return false;
    }
    std::vector<std::uint8_t> data;
    if (!read_zip_entry(container, *model_entry, data, report_.error)) return false;
    report_.read_seconds = seconds_since(start);

    const SkpSpan all{data.data() == nullptr ? reinterpret_cast<const std::uint8_t*>("") : data.data(),
                      data.size()};
    SkpRecordCursor first(all);
    std::uint16_t tag = 0;
    SkpSpan root;
    // The data must open with record 500. When it does not, a major version below 23 is reported
    // as damage and any other as a version too new to read.
    if (!first.next(tag, root) || tag != 500) {
        if (report_.version_major < 23) {
            report_.error = skp_damaged_message("phần dữ liệu mô hình không đúng cấu trúc");
        } else {
            report_.error = "Tệp được lưu bằng SKP phiên bản " + report_.version +
                            ", mới hơn các phiên bản Zelkor đã kiểm chứng (2021–2022), và không "
                            "đọc được. Hãy lưu lại trong SKP ở phiên bản 2021 hoặc 2022 (File ▸ "
                            "Save As) rồi mở lại.";
        }
        return false;
    }
    // Views into DATA, valid only until it is released below. Unknown sections are ignored, a
    // repeated one replaces the earlier, and only the model section is required.
    SkpSpan model, materials, layers, definitions, view, view_flags, options, scenes;
    SkpRecordCursor sections(root);
    SkpSpan child;
    while (sections.next(tag, child)) {
        switch (tag) {
            case 502: model = child; break;
            case 503: materials = child; break;
            case 504: layers = child; break;
            case 505: definitions = child; break;
            case 506: view = child; break;
            case 507: view_flags = child; break;
            case 512: options = child; break;
            case 519: scenes = child; break;
            default: break;
        }
    }
    if (sections.truncated || !model.present()) {
        report_.error = skp_damaged_message("phần dữ liệu mô hình bị cắt cụt");
        return false;
    }

    library = options_.use_library ? library : default_material_library();

    const std::vector<SkpMaterialEntry> material_list = decode_skp_materials(materials);
    // Must precede the definitions: their geometry looks up material indices and texture scales in
    // the table filled here.
    build_skp_materials(container, material_list, options_.texture_dir, library, lookups, report_);

    for (const SkpLayerRecord& layer : decode_skp_layers(layers)) {
        ++report_.layers;
        std::int32_t index = 0;
        // "Layer0" gets index 0 and no tag of its own. Any other layer is appended, and its index
        // is its position in the document's tag list.
        if (layer.name != "Layer0") {
            doc.tags.push_back(Tag{layer.name, !layer.hidden});
            index = static_cast<std::int32_t>(doc.tags.size() - 1);
        }
        layer_table[layer.id] = index;
    }
    lookups.layers = layer_table;
    lookups.tag_visible.clear();
    for (const Tag& t : doc.tags) lookups.tag_visible.push_back(t.visible);

    bool list_truncated = false;
    for (SkpDefinitionRecord& r : decode_skp_definitions(definitions, list_truncated)) {
        // Entries without entities or with id 0 are dropped, so a placement that names one is
        // later counted as missing.
        if (!r.entities.present()) continue;
        SkpEntityHeader header;
        decode_skp_entity_header(find_skp_record(r.entities, 2000), header);
        if (header.id == 0) continue;
        SkpDefinition d;
        d.entities = r.entities;
        d.name = std::move(r.name);
        d.guid = std::move(r.guid);
        d.kind = r.kind;
        d.id = header.id;
        defs.push_back(std::move(d));
    }
    if (list_truncated) add_warning(report_, "Danh sách định nghĩa bị cắt cụt; phần còn lại được đọc.");
    report_.definitions = defs.size();

    counters.assign(defs.size(), SkpBuildCounters{});
    // Work order only: the largest definitions start first, so that a long one is not left running
    // alone at the end. Results are stored by definition index, so this order does not affect
    // them.
    std::vector<std::uint32_t> by_size(defs.size());
    std::iota(by_size.begin(), by_size.end(), 0u);
    std::stable_sort(by_size.begin(), by_size.end(), [&](std::uint32_t a, std::uint32_t b) {
        return defs[a].entities.size > defs[b].entities.size;
    });
    std::atomic<bool> out_of_memory{false};
    const auto decode_one = [&](std::size_t k) {
        // Caught inside the task and raised again below on the calling thread, where import_skp
        // can turn it into an error sentence.
        try {
            decode_definition(by_size[k]);
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    };
    if (options_.parallel) {
        parallel_chunks(by_size.size(), 1, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t k = first; k < last; ++k) decode_one(k);
        });
    } else {
        for (std::size_t k = 0; k < by_size.size(); ++k) decode_one(k);
    }
    if (out_of_memory) throw std::bad_alloc();

    SkpEntityList top;
    decode_skp_entities(find_skp_record(model, 5000), top);
    // The rest of the model data is small: decoded here, the inflated data (often larger than
    // the model it makes) is let go before the top level's geometry is built.
    const std::vector<SkpSceneRecord> scene_records = decode_skp_scenes(scenes);
    const SkpSpan flags_record = find_skp_record(view_flags, 29500);
    const SkpViewFlags flags = flags_record.present() ? decode_skp_view_flags(flags_record) : SkpViewFlags{};
    const SkpSpan camera_record = find_skp_record(view, 13500);
    const bool has_camera = camera_record.present();
    const SkpCamera camera = has_camera ? decode_skp_camera(camera_record) : SkpCamera{};
    const SkpUnitsOptions units = decode_skp_units(options);
    // These spans point into the data released on the next line. The swap frees the memory at
    // once, while clear() would keep the capacity.
    for (SkpDefinition& d : defs) d.entities = SkpSpan{};
    std::vector<std::uint8_t>().swap(data);
    SkpBuildCounters top_counters;
    build_skp_geometry(top, lookups, root_mesh, top_counters);

    // If an id occurs twice, the later definition replaces the earlier one in the table.
    for (std::uint32_t i = 0; i < defs.size(); ++i) id_table[defs[i].id] = i;

    std::uint64_t images = top.image_count;
    std::uint64_t unsupported = top.unsupported_count;
    std::uint64_t truncated_lists = top.truncated ? 1 : 0;
    std::uint64_t fallback = 0;
    std::uint64_t uv_dropped = 0;
    const auto add_counters = [&](const SkpBuildCounters& c) {
        report_.faces += c.faces;
        report_.holes += c.faces_with_holes;
        report_.refused += c.refused_faces;
        report_.edges += c.edges;
        report_.loose_edges += c.loose_edges;
        report_.vertices += c.vertices;
        report_.textured_faces += c.textured_faces;
        fallback += c.fallback_corners;
        uv_dropped += c.uv_dropped_faces;
    };
    add_counters(top_counters);
    report_.placement_records = top.placements.size();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        images += defs[i].image_count;
        unsupported += defs[i].unsupported_count;
        truncated_lists += defs[i].truncated ? 1 : 0;
        if (defs[i].kind == 1) ++report_.groups;
        report_.placement_records += defs[i].placements.size();
        add_counters(counters[i]);
    }

    // Texture coordinates are added while each definition still owns its mesh; the registration
    // loop further down moves the meshes away.
    propagate(top.placements);
    for (SkpDefinition& d : defs) {
        if (d.textured_material == 0) continue;
        const SkpMaterialRef& ref = lookups.materials.at(d.textured_material);
        uv_dropped += apply_texture_uvs(d.mesh, ref.x_scale, ref.y_scale);
    }

    const std::vector<std::uint32_t> order = order_definitions();
    for (const PPlacement& p : top.placements) {
        const std::int64_t i = index_of(p.definition_id);
        if (i >= 0) defs[std::size_t(i)].weight += 1;
    }
    // Backwards through the order, so a definition's weight is complete before it is handed to its
    // children. If the top level places A twice and A places B three times, A weighs 2 and B 6, a
    // total of 8. A definition's placements of itself are left out.
    for (std::size_t k = order.size(); k-- > 0;) {
        SkpDefinition& d = defs[order[k]];
        if (!(d.weight > 0)) continue;
        for (const PPlacement& p : d.placements) {
            const std::int64_t c = index_of(p.definition_id);
            if (c >= 0 && std::size_t(c) != order[k]) defs[std::size_t(c)].weight += d.weight;
        }
    }
    double total = 0;
    for (const SkpDefinition& d : defs) total += d.weight;
    // The shared import budget, counted over the expanded tree before any node is made.
    const auto budget_error = [&](std::uint64_t asked, bool at_least) {
        report_.error =
            import_budget_refusal("the model", asked, kMaxImportPlacements, "placements", at_least);
    };
    if (total > double(kMaxImportPlacements)) {
        // The weights are summed as doubles: past 2^53 only a lower bound is certain.
        constexpr double kExact = 9007199254740992.0;
        const bool huge = !(total <= kExact);
        budget_error(static_cast<std::uint64_t>(huge ? kExact : std::trunc(total)), huge);
        return false;
    }

    std::unordered_set<std::string> made;
    for (SkpDefinition& d : defs) {
        // Only geometry that is really placed becomes a document definition. A kind 1 definition
        // placed once is passed over, and place_all moves its mesh into its one group node; placed
        // twice, it is shared like the others.
        if (d.kind == 2 || !d.has_geometry || !(d.weight > 0) || (d.kind == 1 && !(d.weight > 1))) {
            continue;
        }
        std::string id = "skp:" + (d.guid.empty() ? std::to_string(d.id) : d.guid);
        while (made.count(id) != 0) id += "_";
        made.insert(id);
        ComponentDefinition def;
        def.id = id;
        def.name = d.name.empty() ? "Component" : d.name;
        def.category = d.kind == 1 ? "skp-group" : "skp";
        def.mesh = std::move(d.mesh);
        doc.add_definition(std::move(def));
        d.component_id = id;
        ++report_.component_definitions;
    }

    open.assign(defs.size(), 0);
    place_all(top.placements);
    if (over_budget) {
        // The walk stopped at its cap: the count is only known to be at least this.
        budget_error(std::max<std::uint64_t>(calls, report_.placements + 1), true);
        return false;
    }

    const auto count_warning = [&](std::uint64_t n, const char* text) {
        if (n != 0) add_warning(report_, std::to_string(n) + text);
    };
    count_warning(self_containing, " vị trí đặt component tự chứa chính nó đã bị bỏ qua.");
    count_warning(missing, " vị trí đặt trỏ tới định nghĩa không có trong tệp đã bị bỏ qua.");
    count_warning(images, " ảnh (Image) chưa được nhập.");
    count_warning(unsupported, " đường/điểm dựng hình, chữ, kích thước hoặc mặt cắt chưa được nhập.");
    count_warning(truncated_lists, " danh sách thực thể bị cắt cụt; phần đọc được đã nhập.");
    count_warning(fallback, " góc của mặt có lỗ được cắt theo cách dự phòng (hình học tự chạm).");
    count_warning(report_.refused, " mặt không dựng được đã bị bỏ qua.");
    count_warning(uv_dropped,
                  " mặt được nhập không có tọa độ texture: một tọa độ không phải số hữu hạn hoặc "
                  "vượt quá 1e12.");

    for (const SkpSceneRecord& s : scene_records) {
        if (!s.camera.eye_valid) continue;
        Scene scene;
        scene.name = s.name;
        const CameraValues v = camera_values(s.camera, 10.0f);
        scene.eye = v.eye;
        scene.target = v.target;
        scene.up = v.up;
        scene.fov = v.fov;
        scene.props.saved = true;
        scene.props.ortho = v.ortho;
        scene.props.ortho_height = v.ortho_height;
        // The two lowest bits of 7203 are set, so subtracting 1 and 2 clears exactly those bits.
        // With both edges and profiles off the result is 7200.
        std::uint32_t style = 7203;
        if (!s.flags.show_edges) style -= 1;
        if (!s.flags.show_profiles) style -= 2;
        scene.props.style_flags = style;
        for (const std::uint64_t id : s.layer_ids) {
            const auto it = layer_table.find(id);
            // Ids of unknown layers are skipped, and the range test also covers index 0 when the
            // document has no tags.
            if (it != layer_table.end() && std::size_t(it->second) < doc.tags.size()) {
                scene.props.hidden_tags.push_back(doc.tags[std::size_t(it->second)].name);
            }
        }
        doc.scenes.push_back(std::move(scene));
        ++report_.scenes;
    }

    report_.show_edges = flags.show_edges;
    report_.show_profiles = flags.show_profiles;

    // Without a valid eye the document keeps its own default view and is not marked as having a
    // saved one.
    if (has_camera) {
        if (camera.eye_valid) {
            const CameraValues v = camera_values(camera, 20.0f);
            doc.view_saved = true;
            doc.view.eye = v.eye;
            doc.view.target = v.target;
            doc.view.up = v.up;
            doc.view.fov = v.fov;
            doc.view.ortho = v.ortho;
            doc.view.ortho_height = v.ortho_height;
        }
    }

    // 2 stands when the file has no units record or an unlisted unit. The format matters only for
    // units 0 and 1: unit 1 gives 5 with format 1 and 4 with any other.
    std::int32_t unit = 2;
    if (units.found) {
        switch (units.length_unit) {
            case 0: unit = units.length_format == 1 ? 5 : 3; break;
            case 1: unit = units.length_format == 1 ? 5 : 4; break;
            case 2: unit = 0; break;
            case 3: unit = 1; break;
            case 5: unit = 4; break;
            default: unit = 2; break;
        }
    }
    doc.length_unit = unit;

    report_.total_seconds = seconds_since(start);
    report_.build_seconds = report_.total_seconds - report_.read_seconds;
    return true;
}

}  // namespace

void add_warning(SkpImportReport& report, const std::string& text) {
    if (report.warnings.size() < kSkpMaxWarnings) report.warnings.push_back(text);
}

bool import_skp(const std::string& path, Document& document, MaterialLibrary& library, Mesh& mesh,
                SkpImportReport* report, const SkpImportOptions& options) {
    SkpImportReport local;
    SkpImportReport& r = report != nullptr ? *report : local;
    // Cleared first, so a report used for an earlier import keeps none of its counts or warnings.
    r = SkpImportReport{};
    try {
        auto importer = std::make_unique<Importer>(r, options);
        if (options.use_library) importer->library = library;
        if (!importer->run(path)) return false;
        // The first change to the caller's objects, reached only after run returned true. If
        // memory runs out earlier, the importer is destroyed before the handler below starts, so
        // its memory is free again when the error text is made.
        document = std::move(importer->doc);
        library = std::move(importer->library);
        mesh = std::move(importer->root_mesh);
        return true;
    } catch (const std::bad_alloc&) {
        r.error = "Không đủ bộ nhớ để đọc tệp SKP này.";
        return false;
    }
}

}  // namespace zelkor::io
