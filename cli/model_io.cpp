// Model load, save and statistics helpers of the console front end, over the
// native reader and writer of the persistence layer. Every failure, including
// exceptions of the file system, ends as one line on standard error and a
// false result; nothing leaves these functions by exception.
#include "cli/model_io.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/console_text.h"
#include "cli/mcp/mcp_call_record.h"
#include "cli/mcp/mcp_workspace.h"
#include "core/math/finite.h"
#include "core/persist/native_file.h"
#include "generators/demo_buildings.h"
#include "platform/files.h"

namespace zelkor {
namespace {

std::string& doing_text() {
    static std::string text;
    return text;
}

// The innermost note that an exception left, kept until a new note begins.
std::string& left_text() {
    static std::string text;
    return text;
}

// The built-in model: the hollow two-storey townhouse shell with its door and
// window components placed, over the default material list.
bool build_default_model(Document& doc, MaterialLibrary& materials, Mesh& mesh) {
    const DoingNote doing("building the built-in model");
    materials = default_material_library();
    const TownhouseSpec spec{5.0f, 12.0f, 2, 3.3f, true, true, true};
    doc = BuildingGenerator::make_townhouse_document(spec, &materials, true);
    mesh = doc.model_mesh();
    return true;
}

bool load_into(const std::filesystem::path& in, Document& doc, MaterialLibrary& materials,
               Mesh& mesh) {
    if (in.empty()) return build_default_model(doc, materials, mesh);
    return read_model_file_or_say(in, doc, materials, mesh);
}

std::string point_text(Vec3 p) {
    return "(" + format_g(p.x) + "," + format_g(p.y) + "," + format_g(p.z) + ")";
}

}  // namespace

DoingNote::DoingNote(std::string what)
    : previous_(std::move(doing_text())), unwinding_(std::uncaught_exceptions()) {
    left_text().clear();
    doing_text() = std::move(what);
}

DoingNote::~DoingNote() {
    // Left by an exception: the first (innermost) note it leaves says what failed.
    if (std::uncaught_exceptions() > unwinding_ && left_text().empty()) {
        left_text().swap(doing_text());
    }
    doing_text() = std::move(previous_);
}

const std::string& doing_now() {
    return left_text().empty() ? doing_text() : left_text();
}

bool load_model_or_default(const std::filesystem::path& in, Document& doc,
                           MaterialLibrary& materials, Mesh& mesh) {
    std::uint64_t linked = 0;
    return load_model_or_default_counted(in, doc, materials, mesh, linked);
}

bool load_model_or_default_counted(const std::filesystem::path& in, Document& doc,
                                   MaterialLibrary& materials, Mesh& mesh, std::uint64_t& linked) {
    if (!load_into(in, doc, materials, mesh)) return false;
    linked = mesh.link_shared_edges();
    return true;
}

std::uint32_t saved_face_id(const Mesh& mesh, std::uint32_t face) {
    const auto& faces = mesh.faces();
    const std::uint64_t end = std::min<std::uint64_t>(face, faces.size());
    std::uint32_t id = 0;
    for (std::uint64_t f = 0; f < end; ++f) id += faces[f].alive ? 1 : 0;
    return id;
}

namespace {

// The folders this run made, in the order made, so that a run that fails can take back
// those it left empty.
std::mutex g_made_folders_mutex;
std::vector<std::filesystem::path> g_made_folders;

}  // namespace

bool create_directories(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    // Under the MCP server the whole path is judged before any folder of it is made, so a
    // refused write leaves no folder behind.
    if (std::string refusal = mcp_child_folder_refusal(path); !refusal.empty()) {
        throw std::runtime_error(refusal);
    }
    // The folders of PATH that are not there yet, outermost first: the ones this call makes.
    // A "." or ".." names a folder that is there once the one before it is.
    std::vector<fs::path> missing;
    fs::path prefix;
    for (const fs::path& part : path) {
        if (part.empty()) continue;  // the end of a path written with a trailing slash
        prefix /= part;
        if (part == "." || part == ".." || !missing.empty()) {
            if (part != "." && part != "..") missing.push_back(prefix);
            continue;
        }
        std::error_code ec;
        if (!fs::exists(fs::status(prefix, ec))) missing.push_back(prefix);
    }
    // The server that started this command is told of each before it is made, so that it
    // can take them back should the command be ended before it can itself.
    for (const fs::path& folder : missing) {
        if (std::string refusal = mcp_record_folder(folder); !refusal.empty()) {
            throw std::runtime_error(refusal);
        }
    }
    const auto note_made = [&] {
        const std::lock_guard<std::mutex> lock(g_made_folders_mutex);
        for (const fs::path& folder : missing) {
            std::error_code ec;
            if (fs::is_directory(fs::symlink_status(folder, ec))) g_made_folders.push_back(folder);
        }
    };
    try {
        const bool made = fs::create_directories(path);
        note_made();
        return made;
    } catch (...) {
        note_made();  // the outer ones made before the failure
        throw;
    }
}

void remove_folders_made_by_this_run() {
    const std::lock_guard<std::mutex> lock(g_made_folders_mutex);
    // Innermost first; rmdir takes a folder only while it is empty, so whatever anyone
    // (this run included) put in one keeps it.
    for (auto it = g_made_folders.rbegin(); it != g_made_folders.rend(); ++it) {
        ::rmdir(it->c_str());
    }
    g_made_folders.clear();
}

std::string load_failure_line(const std::string& path, const std::string& reason) {
    return "Failed to load " + path + (reason.empty() ? "" : ": " + reason);
}

void say_read_notes(const std::filesystem::path& in) {
    for (const std::string& note : read_repair_notes()) {
        std::cerr << "Note: " << quoted_path(in) << ": " << note << "\n";
    }
}

bool read_model_file_or_say(const std::filesystem::path& in, Document& doc,
                            MaterialLibrary& materials, Mesh& mesh, bool copy_to_root) {
    const DoingNote doing("loading " + quoted_path(in));
    std::string reason;
    try {
        if (read_native_model_file(in.string(), doc, materials, mesh, &reason, copy_to_root)) {
            say_read_notes(in);
            return true;
        }
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        reason = e.what();
    }
    std::cerr << load_failure_line(quoted_path(in), reason) << "\n";
    return false;
}

std::string face_unusable_reason(const Mesh& mesh, std::uint32_t face) {
    const std::string name = "face " + std::to_string(face);
    const std::uint64_t count = mesh.faces().size();
    if (face >= count) {
        if (count == 0) return name + " does not exist: the model has no faces";
        return name + " is past the model's " + std::to_string(count) +
               (count == 1 ? " face" : " faces") + " (ids 0 to " + std::to_string(count - 1) + ")";
    }
    if (!mesh.faces()[face].alive) return name + " was erased";
    if (mesh.face_vertices(face).size() < 3) return name + " has fewer than 3 corners";
    const Vec3 n = mesh.face_normal(face).normal;
    if (!(n.x * n.x + n.y * n.y + n.z * n.z > 0.0f)) {
        return name + " has no normal (its corners lie on one line)";
    }
    return {};
}

std::string material_unknown_reason(const MaterialLibrary& materials, std::uint32_t material) {
    const std::uint64_t count = materials.size();
    if (material < count) return {};
    const std::string name = std::to_string(material);
    if (count == 0) return name + " names no material: the model has none";
    return name + " is past the model's " + std::to_string(count) +
           (count == 1 ? " material" : " materials") + " (ids 0 to " + std::to_string(count - 1) +
           ")";
}

std::string unusable_result_reason(const Mesh& mesh) {
    std::uint64_t bad = 0;
    for (const Vertex& v : mesh.vertices()) {
        if (v.alive && !is_model_point({v.x, v.y, v.z})) ++bad;
    }
    if (bad == 0) return {};
    return "the result has " + std::to_string(bad) + (bad == 1 ? " vertex" : " vertices") +
           " whose coordinates are not finite or lie beyond 1e12 m, where sizes can no longer be "
           "measured; nothing was written";
}

std::string write_failure_reason(const std::filesystem::path& path, std::string reason) {
    if (!reason.empty()) return reason;
    reason = platform::take_write_failure();
    if (!reason.empty()) return reason;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "it is a folder";
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const auto status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status)) {
        return "the folder " + quoted_path(folder) + " does not exist";
    }
    if (!std::filesystem::is_directory(status)) return quoted_path(folder) + " is not a folder";
    if (::access(folder.c_str(), W_OK) != 0) {
        return "permission to write in the folder " + quoted_path(folder) + " was denied";
    }
    return {};
}

void forget_write_failure() {
    (void)platform::take_write_failure();
}

std::string reason_tail(const std::string& reason) {
    return reason.empty() ? std::string() : ": " + reason;
}

bool save_model(const std::filesystem::path& out, Document& doc, const MaterialLibrary& materials,
                const Mesh& mesh) {
    const DoingNote doing("saving " + quoted_path(out));
    try {
        const std::string unusable = unusable_result_reason(mesh);
        if (!unusable.empty()) {
            std::cerr << "Failed to save: " << quoted_path(out) << ": " << unusable << "\n";
            return false;
        }
        doc.model_mesh() = mesh;
        if (out.has_parent_path()) zelkor::create_directories(out.parent_path());
        std::string why;
        if (save_native_model(out.string(), doc, materials, &mesh, &why)) return true;
        std::cerr << "Failed to save: " << quoted_path(out) << (why.empty() ? "" : ": ") << why
                  << "\n";
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        // A file where a folder should be.
        std::cerr << "Failed to save: " << quoted_path(out) << ": " << e.what() << "\n";
    }
    return false;
}

namespace {

// The face count and the box of shown_face_count and shown_bounds over one walk's list.
std::uint64_t face_count_of(const std::vector<VisibleMesh>& shown) {
    // Each distinct mesh is counted once and added per placement.
    std::unordered_map<const Mesh*, std::uint64_t> face_counts;
    std::uint64_t total = 0;
    for (const VisibleMesh& vm : shown) {
        if (vm.mesh == nullptr) continue;
        auto [it, fresh] = face_counts.try_emplace(vm.mesh, 0);
        if (fresh) it->second = vm.mesh->count_alive_faces();
        total += it->second;
    }
    return total;
}

// True when M keeps the axes (no turn, no shear): the moved corners of a box then bound
// the moved points exactly.
bool keeps_axes(const Mat4& m) {
    return m.m[1] == 0.0f && m.m[2] == 0.0f && m.m[4] == 0.0f && m.m[6] == 0.0f &&
           m.m[8] == 0.0f && m.m[9] == 0.0f;
}

// One row of a placement's transform without its offset, worked as transform_point works it:
// ((a x + b y) + c z), each step rounded. Every step is monotone in each coordinate (rising
// where its factor is positive, falling where it is negative), so over a box of points the
// row is largest at the corner its signs pick and least at the opposite one, exactly in
// floats; adding the offset is monotone too, so the largest moved coordinate is the largest
// row value plus the offset.
struct Row {
    float a, b, c;
    float at(Vec3 p) const { return a * p.x + b * p.y + c * p.z; }
    float highest_on(const Aabb& box) const {
        return at({a >= 0.0f ? box.max.x : box.min.x, b >= 0.0f ? box.max.y : box.min.y,
                   c >= 0.0f ? box.max.z : box.min.z});
    }
    float lowest_on(const Aabb& box) const {
        return at({a >= 0.0f ? box.min.x : box.max.x, b >= 0.0f ? box.min.y : box.max.y,
                   c >= 0.0f ? box.min.z : box.max.z});
    }
    bool operator==(const Row&) const = default;
};

// The points a turned placement of one mesh shows (alive vertices, then the points of alive
// curves, in that order) in a tree of boxes, so that a row's extremes over them are found by
// visiting the few boxes that could hold a new extreme instead of every point. A box is split
// in two (at the median along its longest side) only when a query first opens it, so a mesh
// placed at a few turns pays for the boxes along the sides those turns look at rather than
// for the whole tree; each query visits about the depth of the tree where the extreme is one
// corner, and never more than all the points.
class PointExtents {
  public:
    explicit PointExtents(const Mesh& mesh) {
        for (const Vertex& v : mesh.vertices()) {
            if (v.alive) points_.push_back(v.position());
        }
        for (const Curve& c : mesh.curves()) {
            if (c.alive) points_.insert(points_.end(), c.points.begin(), c.points.end());
        }
        ordered_ = points_;
        if (points_.empty()) return;
        nodes_.reserve(2 * (points_.size() / kLeaf) + 2);
        nodes_.emplace_back();
        nodes_[0].count = static_cast<std::uint32_t>(points_.size());
        nodes_[0].box = box_of(0, nodes_[0].count);
    }

    bool empty() const { return points_.empty(); }
    // The points in the order the placement shows them.
    const std::vector<Vec3>& points() const { return ordered_; }

    // The largest row value over the points, or with LOWEST the least; NaN values are passed
    // over as Aabb::include_point passes them over.
    float extreme(const Row& row, bool lowest) const {
        const float sign = lowest ? -1.0f : 1.0f;
        float best = -std::numeric_limits<float>::infinity();
        std::vector<std::uint32_t>& stack = stack_;
        stack.assign(1, 0);
        while (!stack.empty()) {
            const std::uint32_t at = stack.back();
            stack.pop_back();
            // A box whose bound cannot beat the best so far holds nothing new; a NaN bound is
            // opened.
            const float bound =
                sign * (lowest ? row.lowest_on(nodes_[at].box) : row.highest_on(nodes_[at].box));
            if (bound <= best) continue;
            if (nodes_[at].count > kLeaf && nodes_[at].child == 0) split(at);
            const Node& node = nodes_[at];
            if (node.child == 0) {
                for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                    const float v = sign * row.at(points_[i]);
                    if (v > best) best = v;
                }
                continue;
            }
            // The more promising half goes last, so that it is opened first.
            const Node& left = nodes_[node.child];
            const Node& right = nodes_[node.child + 1];
            const float lb = sign * (lowest ? row.lowest_on(left.box) : row.highest_on(left.box));
            const float rb = sign * (lowest ? row.lowest_on(right.box) : row.highest_on(right.box));
            const bool left_first = lb >= rb;
            stack.push_back(left_first ? node.child + 1 : node.child);
            stack.push_back(left_first ? node.child : node.child + 1);
        }
        return sign * best;
    }

  private:
    static constexpr std::uint32_t kLeaf = 8;
    struct Node {
        Aabb box;
        std::uint32_t first = 0, count = 0;
        std::uint32_t child = 0;  // 0 while a leaf (node 0 is the root, never a child)
    };

    Aabb box_of(std::uint32_t begin, std::uint32_t end) const {
        Aabb box;
        for (std::uint32_t i = begin; i < end; ++i) box.include_point(points_[i]);
        return box;
    }

    // Splits node AT at the median along its box's longest side into two children with their
    // boxes. Only AT's own points move, so a node's points and their order are those an
    // eager build would give it, whichever nodes were split before.
    void split(std::uint32_t at) const {
        const Aabb box = nodes_[at].box;
        const std::uint32_t begin = nodes_[at].first;
        const std::uint32_t end = begin + nodes_[at].count;
        const Vec3 extent = box.max - box.min;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0
                         : extent.y >= extent.z                       ? 1
                                                                      : 2;
        const std::uint32_t mid = begin + (end - begin) / 2;
        std::nth_element(points_.begin() + begin, points_.begin() + mid, points_.begin() + end,
                         [axis](Vec3 p, Vec3 q) {
                             return axis == 0 ? p.x < q.x : axis == 1 ? p.y < q.y : p.z < q.z;
                         });
        const auto child = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({box_of(begin, mid), begin, mid - begin, 0});
        nodes_.push_back({box_of(mid, end), mid, end - mid, 0});
        nodes_[at].child = child;
    }

    // Split on demand by the const queries: the tree is a cache of the points' order.
    mutable std::vector<Vec3> points_;  // in tree order
    std::vector<Vec3> ordered_;         // as shown
    mutable std::vector<Node> nodes_;
    mutable std::vector<std::uint32_t> stack_;
};

// A mesh with the linear part of a placement (the three rows without their offsets).
struct LinearKey {
    const Mesh* mesh;
    Row rows[3];
    bool operator==(const LinearKey&) const = default;
};

struct LinearKeyHash {
    std::size_t operator()(const LinearKey& k) const {
        const auto bits = [](float f) {
            std::uint32_t u = 0;
            std::memcpy(&u, &f, sizeof u);
            return std::size_t(u);
        };
        std::size_t h = std::hash<const void*>()(k.mesh);
        for (const Row& r : k.rows) {
            for (const float f : {r.a, r.b, r.c}) h = h * 1000003u ^ bits(f);
        }
        return h;
    }
};

// The extremes of the turned placements' rows, each mesh's tree built when it is first
// placed turned and each distinct linear part worked out once.
class TurnedExtents {
  public:
    // The least and largest coordinates of the placed points, axis by axis, as the points one
    // by one through transform_point and Aabb::include_point give them; false when the mesh
    // shows no point.
    bool extents(const Mesh& mesh, const Mat4& world, float lo[3], float hi[3]) {
        LinearKey key{&mesh, {}};
        for (int axis = 0; axis < 3; ++axis) {
            key.rows[axis] = {world.m[axis], world.m[4 + axis], world.m[8 + axis]};
        }
        auto [found, added] = parts_.try_emplace(key);
        Placed& placed = found->second;
        if (added) {
            auto [tree, fresh] = trees_.try_emplace(&mesh);
            if (fresh) tree->second = std::make_unique<PointExtents>(mesh);
            placed.points = tree->second.get();
            if (!placed.points->empty()) {
                for (int axis = 0; axis < 3; ++axis) {
                    placed.rows[axis] = {placed.points->extreme(key.rows[axis], true),
                                         placed.points->extreme(key.rows[axis], false)};
                }
            }
        }
        const PointExtents& points = *placed.points;
        if (points.empty()) return false;
        for (int axis = 0; axis < 3; ++axis) {
            extent(points, key.rows[axis], placed.rows[axis], world, axis, lo[axis], hi[axis]);
        }
        return true;
    }

  private:
    struct RowExtent {
        float lowest = 0.0f, highest = 0.0f;
        int first_zero = -1;  // the sign of the first zero row value (1: -0); -1 not yet known
    };
    struct Placed {
        const PointExtents* points = nullptr;
        RowExtent rows[3];
    };

    static void extent(const PointExtents& points, const Row& row, RowExtent& known,
                       const Mat4& world, int axis, float& lo, float& hi) {
        const float offset = world.m[12 + axis];
        lo = known.lowest + offset;
        hi = known.highest + offset;
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            // Out of float range somewhere: point by point, as the box is made.
            Aabb box;
            for (const Vec3& p : points.points()) box.include_point(world.transform_point(p));
            lo = axis == 0 ? box.min.x : axis == 1 ? box.min.y : box.min.z;
            hi = axis == 0 ? box.max.x : axis == 1 ? box.max.y : box.max.z;
            return;
        }
        // Equal values keep the first point's, which differs only in the sign of a zero. A
        // moved coordinate is -0 only when the row gives -0 and the offset is -0 (a sum that
        // cancels is +0), so only then is the first point whose row value is zero looked up.
        if (lo == 0.0f || hi == 0.0f) {
            bool negative = false;
            if (offset == 0.0f && std::signbit(offset)) {
                if (known.first_zero < 0) {
                    known.first_zero = 0;
                    for (const Vec3& p : points.points()) {
                        const float v = row.at(p);
                        if (v == 0.0f) {
                            known.first_zero = std::signbit(v) ? 1 : 0;
                            break;
                        }
                    }
                }
                negative = known.first_zero == 1;
            }
            const float zero = negative ? -0.0f : 0.0f;
            if (lo == 0.0f) lo = zero;
            if (hi == 0.0f) hi = zero;
        }
    }

    std::unordered_map<const Mesh*, std::unique_ptr<PointExtents>> trees_;
    std::unordered_map<LinearKey, Placed, LinearKeyHash> parts_;
};

bool bounds_of(const std::vector<VisibleMesh>& shown, Aabb& out) {
    Aabb total;
    bool any = false;
    TurnedExtents turned;
    // Each mesh's own box, worked out once for all its placements that keep the axes.
    std::unordered_map<const Mesh*, std::optional<Aabb>> own_boxes;
    for (const VisibleMesh& vm : shown) {
        if (vm.mesh == nullptr) continue;
        if (keeps_axes(vm.world)) {
            auto [own, fresh] = own_boxes.try_emplace(vm.mesh);
            if (fresh) {
                Aabb box;
                if (vm.mesh->compute_aabb(box)) own->second = box;
            }
            if (!own->second) continue;
            total.expand(own->second->transformed(vm.world));
            any = true;
            continue;
        }
        // A turned placement: the box of its points, as the exports write them.
        float lo[3], hi[3];
        if (!turned.extents(*vm.mesh, vm.world, lo, hi)) continue;
        // Point by point, the box takes its least and its largest values in turn.
        total.min = {std::min(total.min.x, lo[0]), std::min(total.min.y, lo[1]),
                     std::min(total.min.z, lo[2])};
        total.max = {std::max(total.max.x, hi[0]), std::max(total.max.y, hi[1]),
                     std::max(total.max.z, hi[2])};
        any = true;
    }
    if (any) out = total;
    return any;
}

}  // namespace

std::uint64_t shown_face_count(const Document& doc, const Mesh* root_mesh) {
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, root_mesh);
    return face_count_of(shown);
}

bool shown_bounds(const Document& doc, const Mesh* root_mesh, Aabb& out) {
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, root_mesh);
    return bounds_of(shown, out);
}

void print_model_stats(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials,
                       std::ostream& out) {
    const std::uint64_t faces = mesh.count_alive_faces();
    const std::uint64_t verts = mesh.count_alive_vertices();
    const std::uint64_t edges = mesh.count_alive_edges();
    const std::uint64_t soft = mesh.soft_edge_count();
    const std::uint64_t visible = mesh.count_shown_faces();
    std::uint64_t hidden = 0;
    for (const Face& face : mesh.faces()) hidden += (face.alive && !face.visible) ? 1 : 0;
    // One walk of the scene serves the face count, the box and, when MESH is the root's own
    // (the area walks the document as it is), the area.
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, &mesh);
    const std::uint64_t world_faces = face_count_of(shown);
    const std::uint64_t material_count = materials.size();
    const std::uint64_t unused = mesh.count_unused_materials(material_count);

    out << "empty=" << ((faces == 0 && verts == 0) ? 1 : 0)
        << " doc_empty=" << (doc.is_empty() ? 1 : 0) << " faces=" << faces << " visible=" << visible
        << " hidden=" << hidden << " edges=" << edges << " verts=" << verts
        << " soft_edges=" << soft << " hard_edges=" << (edges > soft ? edges - soft : 0)
        << " soft_ratio="
        << format_g(edges == 0 ? 0.0f : static_cast<float>(soft) / static_cast<float>(edges))
        << " guides=" << mesh.guides().size() << " dims=" << mesh.dimension_count()
        << " world_faces=" << world_faces << " instances=" << doc.count_instances()
        << " tags=" << doc.tag_count() << " groups=" << doc.count_groups()
        << " scenes=" << doc.scene_count() << " sections=" << doc.section_count()
        << " materials=" << material_count << " mats_used=" << mesh.count_used_materials()
        << " mats_unused=" << unused << " defs=" << doc.definition_count()
        << " defs_unused=" << doc.count_unused_definitions() << "\n";

    Aabb box;
    if (bounds_of(shown, box) || mesh.compute_aabb(box)) {
        const Vec3 size{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
        const bool inverted = size.x < 0.0f || size.y < 0.0f || size.z < 0.0f;
        const float diag = inverted ? 0.0f : length(size);
        const float vol = inverted ? 0.0f : size.x * size.y * size.z;
        const float area =
            inverted ? 0.0f : 2.0f * (size.x * size.y + size.z * size.y + size.x * size.z);
        const Vec3 center = (box.min + box.max) * 0.5f;
        out << "bbox=min=" << point_text(box.min) << " max=" << point_text(box.max)
            << " size=" << point_text(size) << " diag=" << format_g(diag)
            << " vol=" << format_g(vol) << " center=" << point_text(center)
            << " box_area=" << format_g(area) << "\n";
    } else {
        out << "bbox=empty\n";
    }

    const float total_area = mesh.total_area();
    double edge_sum = 0.0;
    std::int64_t first_edge = -1;
    const auto& edge_array = mesh.edges();
    for (std::uint64_t e = 0; e < edge_array.size(); ++e) {
        if (!edge_array[e].alive) continue;
        if (first_edge < 0) first_edge = static_cast<std::int64_t>(e);
        edge_sum += mesh.edge_length(static_cast<std::uint32_t>(e));
    }
    const bool root_shown = doc.root() != nullptr && &doc.node_mesh(doc.root()) == &mesh;
    const float shown_area =
        root_shown ? Document::shown_face_area(shown) : doc.shown_face_area();
    out << "area=" << format_g(shown_area)
        << " avg_face_area=" << format_g(faces == 0 ? 0.0f : total_area / static_cast<float>(faces))
        << " avg_edge_len="
        << format_g(edges == 0 ? 0.0f : static_cast<float>(edge_sum / static_cast<double>(edges)));
    Vec3 mid;
    if (first_edge >= 0 && mesh.edge_midpoint(static_cast<std::uint32_t>(first_edge), mid)) {
        out << " edge0_mid=" << point_text(mid);
    }
    out << "\n";
}

void print_model_stats(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials) {
    print_model_stats(mesh, doc, materials, std::cout);
    std::cout.flush();
}

}  // namespace zelkor
