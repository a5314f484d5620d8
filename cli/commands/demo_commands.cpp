// townhouse, villa, openings-demo and thinwall-demo: fixed demonstration models written in
// several forms into the --out folder, with their pictures. Every write is checked: a failed
// one is named on standard error, the remaining files are still attempted, and the run ends
// with exit 1 and no summary. A folder that cannot be made stops the command before any
// write, with exit 1.
#include <iostream>
#include <string>

#include "cli/commands/generator_handlers.h"
#include "cli/commands/image_writers.h"
#include "cli/commands/render_entries.h"
#include "cli/commands/render_outputs.h"
#include "cli/commands/wall_slab.h"
#include "cli/console_text.h"
#include "core/document/catalogs.h"
#include "core/foundation/assets.h"
#include "core/persist/native_file.h"
#include "exchange/axis_turns.h"
#include "exchange/gltf_export.h"
#include "exchange/image_files.h"
#include "exchange/obj_export.h"
#include "generators/demo_buildings.h"
#include "render/cpu/raycast.h"

namespace zelkor {
namespace {

// The output folder and the record of failed writes of one demo run.
class DemoFolder {
  public:
    // Keeps its own copy of the path; nothing touches the disk until create() is called.
    explicit DemoFolder(const std::filesystem::path& folder) : folder_(folder) {}

    // Creates the folder and its missing parents; false after one line on standard error.
    bool create() const { return make_output_folder(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }

    // Notes the result of one write of PATH.
    void wrote(bool ok, const std::string& path) {
        // A successful write leaves the flag as it is, so one earlier failure still decides the
        // exit code after later files succeed. The reason is looked up straight after the failed
        // write it belongs to.
        if (ok) return;
        std::cerr << "Failed to write " << quoted_path(path)
                  << reason_tail(write_failure_reason(path)) << "\n";
        failed_ = true;
    }

    bool failed() const { return failed_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    bool failed_ = false;
};

// The default render settings over the materials.
RaycastSettings render_settings(const MaterialLibrary& materials) {
    // No camera is set here. Callers that want a particular view call set_camera on the result
    // before casting; the others keep the view the settings start with.
    RaycastSettings settings;
    settings.set_materials(materials);
    return settings;
}

// Ray-casts MESH at W x H (scale 1) and writes the frame as BMP (and PPM when given).
void write_mesh_view(DemoFolder& out, const RaycastSettings& settings, const Mesh& mesh,
                     std::int32_t w, std::int32_t h, const char* bmp, const char* ppm = nullptr) {
    // One cast serves both files, so the BMP and the PPM show the same frame. A failed BMP is
    // recorded and the PPM is still tried.
    Image image;
    raycast_mesh_image(settings, image, mesh, w, h, 1.0f);
    out.wrote(write_frame_image(out.path(bmp), image), out.path(bmp));
    if (ppm != nullptr) out.wrote(write_ppm_image(out.path(ppm), image), out.path(ppm));
}

// The mesh is passed beside the document that also holds it as its root mesh. Callers must hand in
// the same geometry in both places, as the demos here do.
void save_native(DemoFolder& out, const char* name, const Document& doc,
                 const MaterialLibrary& materials, const Mesh& mesh) {
    out.wrote(save_native_model(out.path(name), doc, materials, &mesh), out.path(name));
}

// Shared by the townhouse and openings demos, so a change here alters the models of both.
TownhouseSpec demo_townhouse_spec() {
    TownhouseSpec spec;  // 5 x 12 m, two storeys of 3.3 m, door and windows
    spec.hollow = false;
    return spec;
}

}  // namespace

// The turn to Y-up is made on a copy, so the caller's mesh keeps its Z-up axes for the native file
// and the pictures written from it.
bool export_gltf_y_up(const std::string& path, const Mesh& mesh,
                      const MaterialLibrary* materials) {
    return io::export_gltf(path, y_up_copy(mesh), materials);
}

// Builds one mesh and writes it as native, OBJ and glTF files, then renders it twice: a ray-cast
// view and a path-traced one. The failure flag is read after the last write, so one bad file does
// not hold back the others.
int cmd_townhouse(const CliOptions& o) {
    DemoFolder out(o.out);
    if (!out.create()) return 1;
    const MaterialLibrary materials = default_material_library();
    const Mesh mesh = make_townhouse_massing(demo_townhouse_spec(), &materials);
    Document doc;
    // The document gets its own copy; the exports and renders below go on using the local mesh. An
    // edit to either one after this line would make the native file's two meshes differ.
    doc.root()->mesh = mesh;
    Scene main;
    main.name = "Main";
    // The camera aims at x 2.5 and y 6.0, half of the 5 x 12 m footprint, and at z 3.3, the height
    // of one storey. These numbers do not follow the spec, so a change of its sizes needs a new
    // target. The scene is stored in the native file; the two pictures below do not read it.
    main.eye = {14.0f, -18.0f, 9.0f};
    main.target = {2.5f, 6.0f, 3.3f};
    main.up = {0.0f, 0.0f, 1.0f};
    main.fov = 40.0f;
    doc.scenes.push_back(main);

    save_native(out, "townhouse.zelk", doc, materials, mesh);
    out.wrote(io::export_obj(out.path("townhouse.obj"), y_up_copy(mesh), nullptr),
              out.path("townhouse.obj"));
    out.wrote(export_gltf_y_up(out.path("townhouse.gltf"), mesh, &materials),
              out.path("townhouse.gltf"));
    write_mesh_view(out, render_settings(materials), mesh, 1280, 720, "townhouse_viewport.bmp",
                    "townhouse_viewport.ppm");

    // This size is separate from the 1280 x 720 of the ray-cast view. The path trace uses the
    // default view camera and 16 samples per pixel.
    PathTraceSettings trace(960, 540);
    trace.samples_per_pixel = 16;
    trace.mood = LightingMood::exterior_sun;
    trace.denoise = false;
    trace.fast = false;
    trace.time_budget_seconds = 0.0;
    const PathTracer tracer;
    Image beauty;
    run_path_trace_on_mesh(tracer, beauty, mesh, &materials, default_view_camera(), trace);
    out.wrote(write_frame_image(out.path("townhouse_beauty.bmp"), beauty),
              out.path("townhouse_beauty.bmp"));

    if (out.failed()) return 1;
    std::cout << "Wrote townhouse demo to " << quoted_path(out.folder()) << "\n";
    return 0;
}

// The generator supplies the scenes, and each one becomes a numbered picture. With no scenes the
// model files are still written and the summary reports 0 scenes.
int cmd_villa(const CliOptions& o) {
    DemoFolder out(o.out);
    if (!out.create()) return 1;
    const MaterialLibrary materials = default_material_library();
    VillaSpec spec;  // 12 x 16 m, two storeys of 3.5 m, a 6 m wing
    spec.pool = true;
    spec.hollow = false;
    Document doc = BuildingGenerator::make_villa_document(spec, &materials);
    // A reference into the document, not a copy, so the saves, the export and the pictures see the
    // root mesh as it stands at that moment. The document must outlive it.
    const Mesh& mesh = doc.root()->mesh;
    save_native(out, "villa.zelk", doc, materials, mesh);
    out.wrote(export_gltf_y_up(out.path("villa.gltf"), mesh, &materials),
              out.path("villa.gltf"));
    // Called after the native save, so villa.zelk holds the document as it was before this call.
    // The openings demo makes the same call before saving.
    load_component_catalog(assets_dir(), doc);
    RaycastSettings settings = render_settings(materials);
    for (std::size_t i = 0; i < doc.scenes.size(); ++i) {
        // One settings object serves the whole loop; each pass replaces the camera and keeps the
        // materials. File numbers start at 0, so three scenes give villa_scene_0.bmp to
        // villa_scene_2.bmp.
        settings.set_camera(scene_camera(doc.scenes[i]));
        const std::string name = "villa_scene_" + std::to_string(i) + ".bmp";
        write_mesh_view(out, settings, mesh, 1024, 576, name.c_str());
    }
    if (out.failed()) return 1;
    std::cout << "Wrote villa demo (" << doc.scenes.size() << " scenes) to "
              << quoted_path(out.folder()) << "\n";
    return 0;
}

int cmd_openings_demo(const CliOptions& o) {
    DemoFolder out(o.out);
    if (!out.create()) return 1;
    const MaterialLibrary materials = default_material_library();
    Document doc = BuildingGenerator::make_townhouse_document(demo_townhouse_spec(), &materials,
                                                              true);
    load_component_catalog(assets_dir(), doc);
    const Mesh& mesh = doc.root()->mesh;
    // The two paths are kept as strings because the summary prints them again.
    const std::string model = out.path("openings_demo.zelk");
    const std::string image_path = out.path("openings_demo_viewport.bmp");
    save_native(out, "openings_demo.zelk", doc, materials, mesh);
    RaycastSettings settings = render_settings(materials);
    settings.set_camera(first_scene_camera(doc));
    Image image;
    // Takes the whole document, unlike write_mesh_view, which is handed a single mesh and so
    // cannot see the document's component instances.
    raycast_image(settings, image, doc, nullptr, 1280, 720, 1.0f);
    out.wrote(write_frame_image(image_path, image), image_path);
    if (out.failed()) return 1;
    // The face count covers the root mesh alone; component definitions and placed instances are
    // reported as separate figures.
    std::cout << "Wrote openings-demo to " << quoted_path(out.folder()) << "\n"
              << "  " << model << "\n"
              << "  " << image_path << "\n"
              << "  faces=" << mesh.count_alive_faces()
              << " components=" << doc.definitions.size()
              << " instances=" << doc.count_instances() << "\n";
    return 0;
}

int cmd_thinwall_demo(const CliOptions& o) {
    DemoFolder out(o.out);
    if (!out.create()) return 1;
    const MaterialLibrary materials = default_material_library();
    Mesh mesh = make_wall_slab_mesh(5.0f, 3.0f, 0.2f);
    // Face 0 must exist and be alive before it is cut. Otherwise the uncut slab is saved and
    // drawn. The 0.2 in the call repeats the slab's third size, so the two have to change
    // together.
    if (!mesh.faces().empty() && mesh.face_alive(0)) {
        mesh.cut_door_opening_through(0, 0.9f, 2.1f, 0.0f, 0.2f);
    }
    Document doc;
    // Copied after the cut, so the document and the local mesh both hold the opening.
    doc.root()->mesh = mesh;
    save_native(out, "thinwall.zelk", doc, materials, mesh);
    RaycastSettings settings = render_settings(materials);
    Camera camera;
    // Eye and target share x 2.5, half of the slab's 5.0, so the view runs straight along +y. It
    // drops just 0.1 over 6 m, towards z 1.5, half of the slab's 3.0.
    camera.eye = {2.5f, -6.0f, 1.6f};
    camera.target = {2.5f, 0.0f, 1.5f};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.fov = 45.0f;
    settings.set_camera(camera);
    write_mesh_view(out, settings, mesh, 960, 540, "thinwall_viewport.bmp");
    if (out.failed()) return 1;
    std::cout << "Wrote thinwall-demo faces=" << mesh.count_alive_faces() << " to "
              << quoted_path(out.folder()) << "\n";
    return 0;
}

}  // namespace zelkor
