// The console import commands. Each reads a foreign file with its importer, writes the native
// model and a preview picture into the output folder and prints a short report; a failed
// folder, model or picture write is reported and ends the command with exit code 1. Cost: the
// importer's, one native write and one 1280 x 720 ray-cast (skipped above 2,000,000 placed
// faces of a COLLADA import, and for a drawing whose block copies would draw more than
// 2,000,000 triangles beyond the model's own, counted before anything is drawn).
#include "cli/commands/import_commands.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/commands/render_outputs.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/foundation/parallel.h"
#include "core/persist/native_file.h"
#include "exchange/axis_turns.h"
#include "exchange/dae_import.h"
#include "exchange/dwg_import.h"
#include "exchange/dxf_reader.h"
#include "exchange/image_files.h"
#include "exchange/import_into_mesh.h"
#include "exchange/obj_export.h"
#include "render/cpu/raycast.h"

namespace zelkor {

namespace {

constexpr std::int32_t kImportPreviewWidth = 1280;
constexpr std::int32_t kImportPreviewHeight = 720;
// The most faces a COLLADA import may place for its preview to be drawn, and the most
// triangles a drawing's block copies may add to it beyond those the model holds.
constexpr std::uint64_t kBeautyFaceLimit = 2000000;

std::string lower_ascii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

std::string import_lower_extension(const std::filesystem::path& path) {
    return lower_ascii(path.extension().string());
}

RaycastSettings preview_settings(const Camera& camera, const MaterialLibrary& materials) {
    RaycastSettings s;
    s.camera = camera;
    s.materials = &materials;
    s.beauty = true;
    return s;
}

// The most triangle candidates the preview's ray-caster may test: about three seconds of
// shading on this class of machine at the worst candidates per ray (the fan of a huge polygon,
// each ray entering thousands of boxes in one plane, or a pile of near-copies of a triangle).
// A million-face grid needs under 1 % of it. A frame past it gets no picture.
constexpr std::uint64_t kPreviewWorkLimit = 50000000;

enum class Preview { kDrawn, kSkipped, kFailed };

// Draws the preview with RENDER (a call taking the settings and filling an Image) under the
// work limit, before anything is written: kSkipped when the limit was passed, kFailed when the
// picture could not be drawn (the caller says what that means for its import).
template <class Render>
Preview draw_preview(Image& image, const Camera& camera, const MaterialLibrary& materials,
                     Render&& render) {
    RenderBudget budget(kPreviewWorkLimit);
    RaycastSettings settings = preview_settings(camera, materials);
    settings.budget = &budget;
    bool ok = false;
    try {
        ok = render(settings, image);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) return Preview::kDrawn;
    if (budget.exceeded.load()) return Preview::kSkipped;
    return Preview::kFailed;
}

// "Failed to import <word> <in>: the preview picture could not be drawn", for the imports
// whose picture is part of what they promise.
void report_preview_failure(const char* word, const std::filesystem::path& in) {
    std::cerr << "Failed to import " << word << " " << quoted_path(in)
              << ": the preview picture could not be drawn\n";
}

void print_preview_skipped() {
    std::cout << "  beauty render skipped: the picture would take more than "
              << grouped_number(kPreviewWorkLimit)
              << " ray tests (open import.zelk in the app)\n";
}

// Writes the picture's file for the drawn preview to the temporary file beside PATH and commits
// it to disk; WRITE's commit() then gives it its name (or fails with the reason).
void stage_preview(StagedFileWrite& write, const std::filesystem::path& path, const Image& image) {
    std::string bytes;
    std::string why;
    if (!frame_image_bytes(image, bytes, &why)) {
        write.abandon(why);
        return;
    }
    write.stage(path.string(), bytes);
}

// Gives the staged picture its name; false after "Failed to write <path>".
bool commit_preview(const std::filesystem::path& path, StagedFileWrite& write) {
    std::string why;
    const bool ok = run_write(path, [&] { return write.commit(&why); }, why);
    if (!ok) std::cerr << "Failed to write " << path.string() << reason_tail(why) << "\n";
    return ok;
}

// Writes the drawn preview; false after "Failed to write <path>".
bool write_preview(const std::filesystem::path& path, const Image& image) {
    std::string why;
    const bool ok = run_write(path, [&] { return write_frame_image(path.string(), image, &why); },
                              why);
    if (!ok) std::cerr << "Failed to write " << path.string() << reason_tail(why) << "\n";
    return ok;
}

// "Failed to import <word> <in>", the importer's reason when it gave one (or what it dropped
// and passed over, in the words of a successful import's notes, when nothing was left), and a
// line end.
void report_import_failure(const char* word, const std::filesystem::path& in,
                           const ImportReport& report) {
    std::cerr << "Failed to import " << word << " " << quoted_path(in);
    const std::string why = import_failure_text(report);
    if (!why.empty()) std::cerr << ": " << why;
    std::cerr << "\n";
}

// The report's dropped-face lines and its notes, indented under the import's own lines.
void print_dropped_faces(const ImportReport& report) {
    const std::string text = dropped_faces_text(report) + import_notes_text(report);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::cout << "  " << text.substr(at, end - at) << "\n";
        at = end + 1;
    }
}

bool save_import(const std::filesystem::path& path, const Document& doc,
                 const MaterialLibrary& materials, const Mesh& mesh) {
    std::string why;
    const bool ok = run_write(
        path, [&] { return save_native_model(path.string(), doc, materials, &mesh, &why); }, why);
    if (!ok) std::cerr << "Failed to write " << path.string() << reason_tail(why) << "\n";
    return ok;
}

// The flow shared by OBJ, PLY, STL and glTF: the window's import road for FORMAT, so the
// file stands the same way in both programs. Everything that can fail (the import, the
// preview) runs before any file takes its name: the model is written to a temporary file
// while the preview is drawn, the picture to its own once drawn, and then the picture takes
// its name and the model last, so a failed import never replaces an earlier import.zelk.
int import_mesh_file(const std::filesystem::path& in, const std::filesystem::path& out,
                     const char* word, ImportFormat format) {
    if (in.empty()) {
        std::cerr << "--in required\n";
        return 1;
    }
    Mesh mesh;
    ImportReport report;
    bool ok = false;
    try {
        ok = import_format_into_mesh(format, in.string(), mesh, nullptr, &report);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        report_import_failure(word, in, report);
        return 1;
    }
    const MaterialLibrary materials = default_material_library();
    bool beauty = false;
    Document doc;
    // The imported mesh becomes the root's without a copy; everything after reads it there.
    doc.root()->mesh = std::move(mesh);
    const Mesh& model = doc.root()->mesh;
    const Camera camera = import_preview_camera(model);
    doc.add_scene(camera_scene("Main", camera));
    // The folder first, so that the model can be written beside the preview: its text is
    // written to a temporary file as it is made, and committed to disk, while the preview is
    // drawn (both only read the model). Only once the picture has its name does the model take
    // its own, so a failed preview or picture leaves an earlier import.zelk as it was.
    if (!make_output_folder(out)) return 1;
    const std::filesystem::path model_path = out / "import.zelk";
    StagedFileWrite model_write;
    StagedFileWrite picture_write;
    std::string text_why;
    bool text_made = false;
    std::uint64_t face_count = 0;
    {
        const auto make_and_stage = [&] {
            try {
                text_made = stage_native_model(model_write, model_path.string(), doc, materials,
                                               &model, &text_why);
            } catch (const std::exception&) {
                model_write.abandon("out of memory while the file was written");
                text_made = false;
                text_why = "out of memory while the file was written";
            }
        };
        std::jthread maker;
        try {
            maker = std::jthread(make_and_stage);
        } catch (const std::system_error&) {
            make_and_stage();  // no thread to be had: made here, before the preview
        }
        Image preview;
        const Preview drawn = draw_preview(
            preview, camera, materials, [&](const RaycastSettings& settings, Image& image) {
                return raycast_mesh_image(settings, image, model, kImportPreviewWidth, kImportPreviewHeight,
                                          1.0f);
            });
        if (drawn == Preview::kFailed) {
            report_preview_failure(word, in);
            return 1;  // the maker is joined on the way out
        }
        beauty = drawn == Preview::kDrawn;
        // The report's face count is taken on a thread of its own while the picture's file is
        // written and committed and the model's finished: both wait on the disk more than
        // they work, and a million faces take milliseconds to count.
        const auto count_faces = [&] { face_count = model.count_alive_faces(); };
        std::jthread counter;
        try {
            counter = std::jthread(count_faces);
        } catch (const std::system_error&) {
            count_faces();
        }
        // The picture's file is staged too, while the model's may still be on its way; the
        // picture takes its name first.
        const std::filesystem::path picture_path = out / "import_beauty.bmp";
        if (beauty) stage_preview(picture_write, picture_path, preview);
        if (maker.joinable()) maker.join();
        if (counter.joinable()) counter.join();
        if (beauty && !commit_preview(picture_path, picture_write)) return 1;
    }
    const bool saved = run_write(
        model_path, [&] { return text_made && model_write.commit(&text_why); }, text_why);
    if (!saved) {
        std::cerr << "Failed to write " << model_path.string() << reason_tail(text_why) << "\n";
        return 1;
    }
    if (!beauty) print_preview_skipped();
    std::cout << "Wrote " << word << " import (.zelk" << (beauty ? " + beauty" : "") << ") to "
              << quoted_path(out) << "\n"
              << "  faces=" << face_count << "\n";
    print_dropped_faces(report);
    return 0;
}

void print_dae_report(const DaeImportReport& r) {
    std::cout << "  COLLADA: metres/unit=" << format_g(r.metres_per_unit) << " up=" << r.up_axis
              << (r.truncated ? " TRUNCATED" : "") << "\n";
    std::cout << "  placed: geometry placements=" << r.geometry_placements
              << " polygons placed=" << r.polygons_placed << " polygons read=" << r.polygons_read
              << "\n";
    std::cout << "  built: definitions=" << r.definitions << " instances=" << r.instances
              << " groups=" << r.groups << " faces stored=" << r.faces_stored
              << " faces placed=" << r.faces_placed << " materials=" << r.materials
              << " textures=" << r.textures << " (missing " << r.textures_missing << ")"
              << " scenes=" << r.scenes << "\n";
    std::cout << "  kept: holes=" << r.holes_kept << " back faces merged=" << r.back_faces_merged
              << " non-planar triangulated=" << r.nonplanar_triangulated
              << " rewound to their normals=" << r.rewound
              << " self-touching split=" << r.self_touching_split << " edges=" << r.edges
              << " soft edges=" << r.soft_edges << " hidden edges=" << r.hidden_edges
              << " loose edges=" << r.loose_edges << " line sets=" << r.line_sets << "\n";
    std::cout << "  refused: polygons=" << r.polygons_refused << " (bad index " << r.bad_index
              << ", fewer than 3 corners " << r.too_few_corners << ", zero area " << r.zero_area
              << ")"
              << " holes dropped=" << r.holes_dropped
              << " geometries skipped=" << r.geometries_skipped
              << " primitives unreadable=" << r.primitives_unreadable
              << " instances refused=" << r.instances_refused << "\n";
    for (const std::string& note : r.messages) std::cout << "  note: " << note << "\n";
}

int import_cad_file(const std::filesystem::path& in, const std::filesystem::path& out, bool dwg);

// The preview camera of a drawing: the box of every shown mesh's alive vertices, guide ends
// and curve points, each placement at its place, so that a drawing of lines (curves) only is
// framed as one with faces is.
Camera drawing_preview_camera(const Document& doc) {
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items);
    Aabb box;
    box.min = {1e9f, 1e9f, 1e9f};
    box.max = {-1e9f, -1e9f, -1e9f};
    bool any = false;
    for (const VisibleMesh& item : items) {
        if (item.mesh == nullptr) continue;
        const auto grow = [&](Vec3 p) {
            box.include_point(item.world.transform_point(p));
            any = true;
        };
        for (const Vertex& v : item.mesh->vertices()) {
            if (v.alive) grow(v.position());
        }
        for (const Guide& g : item.mesh->guides()) {
            grow(g.a);
            grow(g.b);
        }
        for (const Curve& c : item.mesh->curves()) {
            if (!c.alive) continue;
            for (const Vec3& p : c.points) grow(p);
        }
    }
    return import_preview_camera_for_box(any, box);
}

// The triangles a preview of the document draws, counted from its meshes and their placements
// without gathering one: each shown face gives its corners less two (what the ray-caster cuts
// it into), each mesh is counted once and added per placement.
struct PreviewTriangles {
    std::uint64_t placed = 0;  // every placement's, copies included (never fewer than own)
    std::uint64_t own = 0;     // each mesh's once: those the model itself holds
};

PreviewTriangles count_preview_triangles(const Document& doc) {
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown);
    std::unordered_map<const Mesh*, std::uint64_t> per_mesh;
    PreviewTriangles n;
    for (const VisibleMesh& item : shown) {
        if (item.mesh == nullptr) continue;
        const auto [it, fresh] = per_mesh.try_emplace(item.mesh, 0);
        if (fresh) {
            const Mesh& mesh = *item.mesh;
            for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
                const Face& face = mesh.faces()[f];
                if (!face.alive || !face.visible) continue;
                const std::size_t corners = mesh.face_ring_length(f);
                if (corners >= 3) it->second += corners - 2;
            }
            n.own += it->second;
        }
        n.placed += it->second;
    }
    return n;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Camera import_preview_camera_for_box(bool has_box, const Aabb& box) {
    Camera camera;
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.fov = 45.0f;
    camera.ortho = false;
    camera.ortho_height = 20.0f;
    if (!has_box) {
        camera.eye = {8.0f, -12.0f, 6.0f};
        camera.target = {0.0f, 0.0f, 0.0f};
        return camera;
    }
    const Vec3 c{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                 (box.min.z + box.max.z) * 0.5f};
    const float s =
        std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z, 1.0f});
    camera.eye = {c.x + 0.9f * s, c.y - 1.4f * s, c.z + 1.1f * s};
    camera.target = c;
    return camera;
}

Camera import_preview_camera(const Mesh& mesh) {
    // The alive vertices' box in parallel chunks, taken in chunk order. It is the box of one
    // loop over them: min and max keep the first of equal values (so of 0 and -0 the first
    // met), a chunk's box holds its first extreme values, and a value that is not a number
    // never enters a box that starts finite.
    const auto& vertices = mesh.vertices();
    struct ChunkBox {
        Aabb box;
        bool any = false;
    };
    constexpr std::uint64_t kChunk = 65536;
    std::vector<ChunkBox> chunk_boxes((vertices.size() + kChunk - 1) / kChunk);
    parallel_chunks(vertices.size(), kChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t chunk) {
                        ChunkBox part;
                        part.box.min = {1e9f, 1e9f, 1e9f};
                        part.box.max = {-1e9f, -1e9f, -1e9f};
                        for (std::uint64_t i = first; i < last; ++i) {
                            const Vertex& v = vertices[i];
                            if (!v.alive) continue;
                            part.box.include_point(v.position());
                            part.any = true;
                        }
                        chunk_boxes[chunk] = part;
                    });
    Aabb box;
    box.min = {1e9f, 1e9f, 1e9f};
    box.max = {-1e9f, -1e9f, -1e9f};
    bool any = false;
    for (const ChunkBox& part : chunk_boxes) {
        if (!part.any) continue;
        box.include_point(part.box.min);
        box.include_point(part.box.max);
        any = true;
    }
    for (const Guide& g : mesh.guides()) {
        box.include_point(g.a);
        box.include_point(g.b);
        any = true;
    }
    return import_preview_camera_for_box(any, box);
}

int cmd_import_obj(const std::filesystem::path& in, const std::filesystem::path& out) {
    if (in.empty()) {
        std::cerr << "--in required\n";
        return 1;
    }
    if (import_lower_extension(in) == ".dae") return cmd_import_dae(in, out);
    return import_mesh_file(in, out, "OBJ", ImportFormat::kObj);
}

int cmd_import_ply(const std::filesystem::path& in, const std::filesystem::path& out) {
    return import_mesh_file(in, out, "PLY", ImportFormat::kPly);
}

int cmd_import_stl(const std::filesystem::path& in, const std::filesystem::path& out) {
    return import_mesh_file(in, out, "STL", ImportFormat::kStl);
}

int cmd_import_gltf(const std::filesystem::path& in, const std::filesystem::path& out) {
    return import_mesh_file(in, out, "glTF", ImportFormat::kGltf);
}

int cmd_import_dae(const std::filesystem::path& in, const std::filesystem::path& out) {
    if (in.empty()) {
        std::cerr << "--in required\n";
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    Document doc;
    MaterialLibrary materials = default_material_library();
    DaeImportReport report;
    if (!import_dae(in.string(), doc, materials, &report)) {
        std::cerr << "Failed to import COLLADA " << quoted_path(in) << ": " << report.error << "\n";
        return 1;
    }
    print_dae_report(report);
    std::cout << "  import_s=" << format_g(seconds_since(start)) << "\n";
    if (!make_output_folder(out)) return 1;
    Camera camera;
    if (doc.view_saved) {
        camera.eye = doc.view.eye;
        camera.target = doc.view.target;
        camera.up = doc.view.up;
        camera.fov = doc.view.fov;
        camera.ortho = false;
        camera.ortho_height = 20.0f;
    } else {
        Aabb box;
        const bool has_box = doc.world_bounds(box);
        camera = import_preview_camera_for_box(has_box, box);
    }
    if (doc.scenes.empty()) doc.add_scene(camera_scene("Main", camera));
    // The preview is drawn and written first, the model last.
    const bool few_faces = report.faces_placed <= kBeautyFaceLimit;
    bool beauty = false;
    if (few_faces) {
        Image preview;
        const Preview drawn = draw_preview(
            preview, camera, materials, [&](const RaycastSettings& settings, Image& image) {
                return raycast_image(settings, image, doc, nullptr, kImportPreviewWidth, kImportPreviewHeight,
                                     1.0f);
            });
        if (drawn == Preview::kFailed) {
            report_preview_failure("COLLADA", in);
            return 1;
        }
        beauty = drawn == Preview::kDrawn;
        if (beauty && !write_preview(out / "import_beauty.bmp", preview)) return 1;
    }
    const std::filesystem::path model = out / "import.zelk";
    const auto save_start = std::chrono::steady_clock::now();
    if (!save_import(model, doc, materials, doc.root()->mesh)) return 1;
    const double save_s = seconds_since(save_start);
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(model, ec);
    std::cout << "  save_s=" << format_g(save_s) << " zelk_bytes=" << (ec ? 0 : bytes) << "\n";
    if (!few_faces) {
        std::cout << "  beauty render skipped: " << report.faces_placed
                  << " faces drawn (open import.zelk in the app)\n";
    } else if (!beauty) {
        print_preview_skipped();
    }
    std::cout << "Wrote COLLADA import (.zelk" << (beauty ? " + beauty" : "") << ") to "
              << quoted_path(out) << "\n"
              << "  faces=" << report.faces_stored << " defs=" << doc.definition_count()
              << " instances=" << doc.count_instances() << " groups=" << doc.count_groups() << "\n";
    return 0;
}

int cmd_import_dxf(const std::filesystem::path& in, const std::filesystem::path& out) {
    if (in.empty()) {
        std::cerr << "--in required\n";
        return 1;
    }
    return import_cad_file(in, out, import_lower_extension(in) == ".dwg");
}

int cmd_import_dwg(const std::filesystem::path& in, const std::filesystem::path& out) {
    if (in.empty()) {
        std::cerr << "--in required\n";
        return 1;
    }
    return import_cad_file(in, out, true);
}

namespace {

int import_cad_file(const std::filesystem::path& in, const std::filesystem::path& out, bool dwg) {
    Mesh mesh;
    Document doc;
    DxfImportReport cad;
    if (dwg) {
        DwgImportReport report;
        bool ok = false;
        try {
            ok = import_dwg(in.string(), mesh, &doc, &report);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            std::cerr << "Failed to import DWG " << quoted_path(in) << ": " << report.error << "\n";
            return 1;
        }
        cad.splines_imported = report.splines_imported;
        cad.splines_refused = report.splines_refused;
        cad.blocks_defined = report.blocks_defined;
        cad.inserts_placed = report.inserts_placed;
        cad.inserts_refused = report.inserts_refused;
        cad.insunits = report.insunits;
        cad.unit_scale = report.unit_scale;
        cad.warnings = report.warnings;
        cad.unit_note = report.unit_note;
        cad.dropped_inserts = report.dropped_inserts;
        std::cout << "  DWG " << report.release_text << ": objects=" << report.objects
                  << " entities=" << report.entities << " unreadable=" << report.unreadable << "\n";
    } else {
        bool ok = false;
        try {
            ok = import_dxf(in.string(), mesh, &doc, &cad);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            std::cerr << "Failed to import DXF " << quoted_path(in);
            if (!cad.error.empty()) std::cerr << ": " << cad.error;
            std::cerr << "\n";
            return 1;
        }
    }
    const MaterialLibrary materials = default_material_library();
    doc.root()->mesh = std::move(mesh);
    const Mesh& model = doc.root()->mesh;
    const Camera camera = drawing_preview_camera(doc);
    doc.add_scene(camera_scene("Main", camera));
    const char* word = dwg ? "DWG" : "DXF";
    // The preview never decides whether the model is written. Its work is counted from the
    // meshes and their placements before anything is gathered: a picture whose block copies
    // would draw more triangles beyond the model's own than the copy limit is skipped without
    // drawing a copy, so that it holds at most that many more than the model; one past the
    // ray-test limit, or one that cannot be drawn (memory run out), is skipped too, and the
    // model is written all the same.
    const PreviewTriangles triangles = count_preview_triangles(doc);
    Image preview;
    Preview drawn = Preview::kSkipped;
    const std::uint64_t copied = triangles.placed - triangles.own;
    const bool copies_within = copied <= kBeautyFaceLimit;
    if (triangles.placed > 0 && copies_within) {
        drawn = draw_preview(
            preview, camera, materials, [&](const RaycastSettings& settings, Image& image) {
                return raycast_image(settings, image, doc, nullptr, kImportPreviewWidth,
                                     kImportPreviewHeight, 1.0f);
            });
    }
    const bool pictured = drawn == Preview::kDrawn;
    if (!pictured) preview.release();
    if (!make_output_folder(out)) return 1;
    if (pictured && !write_preview(out / "import_beauty.bmp", preview)) return 1;
    if (!save_import(out / "import.zelk", doc, materials, model)) return 1;
    if (triangles.placed == 0) {
        std::cout << "Wrote " << word << " import (guides-only mesh) to " << quoted_path(out)
                  << "\n";
    } else {
        if (!copies_within) {
            std::cout << "  beauty render skipped: block copies would draw "
                      << grouped_number(copied) << " triangles beyond the model's own "
                      << grouped_number(triangles.own) << ", more than "
                      << grouped_number(kBeautyFaceLimit) << " (open import.zelk in the app)\n";
        } else if (drawn == Preview::kFailed) {
            std::cout
                << "  beauty render skipped: the picture could not be drawn (open import.zelk "
                   "in the app)\n";
        } else if (drawn == Preview::kSkipped) {
            print_preview_skipped();
        }
        std::cout << "Wrote " << word << " import (.zelk" << (pictured ? " + beauty" : "")
                  << ") to " << quoted_path(out) << "\n";
    }
    // The faces the saved model shows, n-gons whole (the picture splits them into triangles).
    std::cout << "  faces=" << shown_face_count(doc) << " guides=" << model.guides().size()
              << " curves=" << model.count_alive_curves() << "\n"
              << "  blocks=" << cad.blocks_defined << " instances=" << doc.count_instances()
              << " definitions=" << doc.definition_count() << " splines=" << cad.splines_imported
              << "\n";
    if (cad.splines_refused > 0 || cad.inserts_refused > 0) {
        std::cout << "  refused: splines=" << cad.splines_refused
                  << " inserts=" << cad.inserts_refused << "\n";
    }
    if (!cad.dropped_inserts.empty()) {
        std::cout << "  inserts dropped: " << cad.dropped_inserts << "\n";
    }
    if (!cad.unit_note.empty()) std::cout << "  note: " << cad.unit_note << "\n";
    for (const std::string& note : cad.warnings) std::cout << "  note: " << note << "\n";
    return 0;
}

}  // namespace

int cmd_import_image(const std::filesystem::path& image, const std::filesystem::path& in,
                     const std::filesystem::path& out, bool width_given, float width) {
    Image picture;
    if (!load_texture_image(image.string(), picture)) {
        std::cerr << "import-image: could not read " << quoted_path(image)
                  << " (PNG, JPEG, BMP, TGA or PSD)\n";
        return 2;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!in.empty()) {
        if (!read_model_file_or_say(in, doc, materials, mesh)) return 1;
    } else {
        materials = default_material_library();
    }
    // A width of 0 means "not given": the picture's own size (100 pixels per metre) applies.
    const float w =
        width_given && width != 0.0f ? width : static_cast<float>(picture.width / 100.0);
    const float h = static_cast<float>(picture.height) * w / static_cast<float>(picture.width);
    if (!(w > 1e-4f && h > 1e-4f)) {
        std::cerr << "import-image: the picture would be under 0.1 mm across; give a larger "
                     "--image-width\n";
        return 2;
    }
    const std::uint32_t face = mesh.create_rectangle({0.0f, 0.0f, 0.0f}, w, h, 0.0f);
    if (face == kNoId) {
        std::cerr << "import-image: could not place the image plane\n";
        return 2;
    }
    Material material;
    material.id = "Anh nen";
    material.name = "Anh nen";
    material.albedo = {1.0f, 1.0f, 1.0f};
    material.opacity = 1.0f;
    material.roughness = 1.0f;
    material.albedo_map = image.string();
    const std::uint32_t index = materials.add(std::move(material));
    mesh.set_face_material(face, static_cast<std::int32_t>(index));
    if (!mesh.set_face_uvs(face, {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}})) {
        std::cerr << "import-image: the rectangle would not take corner UVs\n";
        return 2;
    }
    doc.root()->mesh = mesh;
    if (out.has_parent_path() && !make_output_folder(out.parent_path())) return 1;
    std::string why;
    if (!run_write(
            out, [&] { return save_native_model(out.string(), doc, materials, &mesh, &why); },
            why)) {
        std::cerr << "Failed to save: " << quoted_path(out) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "import-image " << picture.width << "x" << picture.height << " px as face "
              << saved_face_id(mesh, face)
              << ", " << format_g(w) << " x " << format_g(h)
              << " m, uvs=" << (mesh.valid_uv_count() > 0 ? 1 : 0) << ", saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_import_zelkor(const std::filesystem::path& in, const std::filesystem::path& out,
                      bool out_given) {
    if (in.empty()) {
        std::cerr << "--in required\n";
        return 1;
    }
    LoadedModel model;
    model.materials = default_material_library();
    bool loaded = false;
    try {
        loaded = load_native_model(model, in.string(), true);
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        model.message = e.what();
    }
    if (!loaded) {
        std::cerr << load_failure_line(quoted_path(in), model.message) << "\n";
        return 1;
    }
    say_read_notes(in);
    print_model_stats(model.mesh, model.document, model.materials);
    if (!out_given) return 0;
    std::filesystem::path obj;
    if (out.extension() == ".obj") {
        obj = out;
        if (out.has_parent_path() && !make_output_folder(out.parent_path())) return 1;
    } else {
        if (!make_output_folder(out)) return 1;
        obj = out / "import.obj";
    }
    if (model.mesh.count_alive_faces() == 0) {
        std::cerr << "Loaded OK but no faces to export OBJ\n";
        return 1;
    }
    std::string why;
    if (!run_write(obj, [&] { return io::export_obj(obj.string(), y_up_copy(model.mesh), nullptr); },
                   why)) {
        std::cerr << "Failed to export OBJ " << quoted_path(obj) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Wrote " << quoted_path(obj) << "\n";
    return 0;
}

int run_import_obj(const CliOptions& o) {
    return cmd_import_obj(std::filesystem::path(o.in), o.out);
}
int run_import_dxf(const CliOptions& o) {
    return cmd_import_dxf(std::filesystem::path(o.in), o.out);
}
int run_import_dwg(const CliOptions& o) {
    return cmd_import_dwg(std::filesystem::path(o.in), o.out);
}
int run_import_dae(const CliOptions& o) {
    return cmd_import_dae(std::filesystem::path(o.in), o.out);
}
int run_import_gltf(const CliOptions& o) {
    return cmd_import_gltf(std::filesystem::path(o.in), o.out);
}
int run_import_ply(const CliOptions& o) {
    return cmd_import_ply(std::filesystem::path(o.in), o.out);
}
int run_import_stl(const CliOptions& o) {
    return cmd_import_stl(std::filesystem::path(o.in), o.out);
}
int run_import_image(const CliOptions& o) {
    return cmd_import_image(std::filesystem::path(o.image), std::filesystem::path(o.in), o.out,
                            o.image_width_given, o.image_width);
}
int run_import_zelkor(const CliOptions& o) {
    return cmd_import_zelkor(std::filesystem::path(o.in), o.out, o.out_given);
}

}  // namespace zelkor
