// Model load, save and statistics helpers of the console front end, over the
// native reader and writer of the persistence layer. Every failure, including
// exceptions of the file system, ends as one line on standard error and a
// false result; nothing leaves these functions by exception.
#include "cli/model_io.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/console_text.h"
#include "core/math/finite.h"
#include "core/persist/native_file.h"
#include "platform/files.h"
#include "generators/demo_buildings.h"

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

bool create_directories(const std::filesystem::path& path) {
    return std::filesystem::create_directories(path);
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

std::uint64_t shown_face_count(const Document& doc, const Mesh* root_mesh) {
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, root_mesh);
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

namespace {

// True when M keeps the axes (no turn, no shear): the moved corners of a box then bound
// the moved points exactly.
bool keeps_axes(const Mat4& m) {
    return m.m[1] == 0.0f && m.m[2] == 0.0f && m.m[4] == 0.0f && m.m[6] == 0.0f &&
           m.m[8] == 0.0f && m.m[9] == 0.0f;
}

}  // namespace

bool shown_bounds(const Document& doc, const Mesh* root_mesh, Aabb& out) {
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, root_mesh);
    Aabb total;
    bool any = false;
    for (const VisibleMesh& vm : shown) {
        if (vm.mesh == nullptr) continue;
        if (keeps_axes(vm.world)) {
            Aabb box;
            if (!vm.mesh->compute_aabb(box)) continue;
            total.expand(box.transformed(vm.world));
            any = true;
            continue;
        }
        // A turned placement: its points, as the exports write them.
        for (const Vertex& v : vm.mesh->vertices()) {
            if (!v.alive) continue;
            total.include_point(vm.world.transform_point(v.position()));
            any = true;
        }
        for (const Curve& c : vm.mesh->curves()) {
            if (!c.alive) continue;
            for (const Vec3& p : c.points) {
                total.include_point(vm.world.transform_point(p));
                any = true;
            }
        }
    }
    if (any) out = total;
    return any;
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
    const std::uint64_t world_faces = shown_face_count(doc, &mesh);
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
    if (shown_bounds(doc, &mesh, box) || mesh.compute_aabb(box)) {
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
    out << "area=" << format_g(doc.shown_face_area())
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
