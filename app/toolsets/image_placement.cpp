// Placing an imported picture in the model. The rectangle is the one history entry; its
// material and texture coordinates are set on the library and the mesh directly, so Undo
// removes the face and leaves the appended material in the library.
#include "app/toolsets/image_placement.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/document/document_files.h"
#include "app/document/run_command.h"
#include "app/input/window_input.h"
#include "core/commands/shape_commands.h"
#include "core/foundation/units.h"
#include "core/view/camera.h"
#include "exchange/image_files.h"
#include "platform/gui/backend.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Starting, cancelling and placing each assign a fresh record, which resets the stage and typed
// text and releases the pixels together.
ImagePlacement g_placement;

void invalidate_main() {
    const gui::WindowId w = app().main_window;
    if (w) backend().invalidate(w);
}

// Height over width: 800 x 600 pixels give 0.75. A width of zero gives 1, which avoids dividing by
// zero.
float aspect_ratio(const ImagePlacement& p) {
    return p.pixel_width > 0 ? static_cast<float>(p.pixel_height) / static_cast<float>(p.pixel_width) : 1.0f;
}

void show_typed_width(const ImagePlacement& p) {
    if (!p.typed_width.empty()) app().status_text = "Width " + p.typed_width + "_. Press Enter to place the image.";
}

}  // namespace

ImagePlacement& image_placement() { return g_placement; }

// IMAGE is taken by value so that its pixels can be moved into the record instead of copied. The
// fresh record starts at stage 0, waiting for the corner.
void begin_image_placement(const std::string& path, Image image) {
    g_placement = ImagePlacement{};
    g_placement.active = true;
    g_placement.image_path = path;
    g_placement.pixel_width = image.width;
    g_placement.pixel_height = image.height;
    g_placement.pixels = std::move(image.pixels);
    char buf[160];
    std::snprintf(buf, sizeof buf, "Import Image (%d x %d): click where its corner goes (Esc cancels)",
                  static_cast<int>(g_placement.pixel_width), static_cast<int>(g_placement.pixel_height));
    app().status_text = buf;
}

void cancel_image_placement(const std::string& text) {
    g_placement = ImagePlacement{};
    app().status_text = text;
    invalidate_main();
}

// Tries the model first, then intersects the pixel's ray with the ground. OUT is written only when
// the result is true.
bool image_pick_point(std::int32_t x, std::int32_t y, Vec3& out) {
    AppState& s = app();
    // The camera is brought up to date first, because both the pick and the ray below depend on
    // it.
    update_camera_from_orbit();
    const ScreenPick pick = pick_at_screen(x, y);
    if (pick.hit || pick.node) {
        out = pick.point;
        return true;
    }
    // The added 0.5 sends the ray through the middle of the pixel rather than its corner.
    const Ray ray = ray_through_pixel(s.view_camera, s.view_width, s.view_height, static_cast<float>(x) + 0.5f,
                                      static_cast<float>(y) + 0.5f);
    // A ray almost level with the ground would divide by nearly zero and land extremely far away.
    if (std::fabs(ray.direction.z) < 1e-6f) return false;
    // Solves origin.z + t * direction.z = 0: an eye at z = 10 looking along z = -0.5 gives t = 20.
    // A t that is not positive lies behind the eye and is refused.
    const float t = -ray.origin.z / ray.direction.z;
    if (!(t > 0.0f)) return false;
    out = ray.origin + t * ray.direction;
    return true;
}

// For an 800 x 600 picture, a point 4 to the left of and 1 below the corner gives width -4 and
// height -3: the y distance of 1 affects only the sign. A width too close to zero becomes +0.001,
// whichever side the point is on.
void image_plane_extent(Vec3 point, float& width, float& height) {
    width = point.x - g_placement.first_corner.x;
    if (std::fabs(width) < 0.001f) width = 0.001f;
    height = std::fabs(width) * aspect_ratio(g_placement);
    if (point.y - g_placement.first_corner.y < 0.0f) height = -height;
}

// WIDTH and HEIGHT carry the side of the first corner in their signs. The placement is over as
// soon as the record is reset, so a failure below does not leave it armed.
void place_image_plane(float width, float height) {
    AppState& s = app();
    // What the rest needs is taken out before the record is reset.
    const std::string path = std::move(g_placement.image_path);
    const std::int32_t pw = g_placement.pixel_width;
    const std::int32_t ph = g_placement.pixel_height;
    std::vector<std::uint8_t> pixels = std::move(g_placement.pixels);
    const Vec3 corner = g_placement.first_corner;
    g_placement = ImagePlacement{};

    // The plane goes to the root model, also while a group is open for editing.
    auto command = std::make_unique<CreateRectangleCommand>(
        s.root_mesh, Vec3{corner.x + std::min(width, 0.0f), corner.y + std::min(height, 0.0f), corner.z},
        std::fabs(width), std::fabs(height), corner.z);
    // The command is moved into run_command; this pointer is kept to read the face it created.
    CreateRectangleCommand* rect = command.get();
    const bool ran = run_command(s, std::move(command)) != nullptr;
    // Leaves before the material and texture are touched, so a failed rectangle adds nothing to
    // the library.
    if (!ran || rect->face < 0) {
        s.status_text = "Import Image: could not place the image plane";
        invalidate_main();
        return;
    }
    const std::uint32_t face = static_cast<std::uint32_t>(rect->face);
    Material material;
    material.name = "Ảnh nền";
    material.albedo = {1.0f, 1.0f, 1.0f};
    material.opacity = 1.0f;
    material.roughness = 1.0f;
    material.metallic = 0.0f;
    material.albedo_map = path;
    const std::uint32_t index = s.materials.add(std::move(material));
    s.root_mesh->set_face_material(face, static_cast<std::int32_t>(index));
    // Rows are stored top down, so v = 0 is the picture's top. Since the rectangle is built from
    // its lowest corner, these fixed coordinates serve every drag direction without mirroring the
    // picture.
    s.root_mesh->set_face_uvs(face, {Uv{0.0f, 1.0f}, Uv{1.0f, 1.0f}, Uv{1.0f, 0.0f}, Uv{0.0f, 0.0f}});
    // The window keeps the picture as its model texture; the viewport uploads it with the
    // next frame.
    s.image_texture = std::move(pixels);
    s.image_texture_width = pw;
    s.image_texture_height = ph;
    // Inference follows the mesh being edited: the open group's when there is one, even though the
    // plane went to the root.
    rebuild_inference_with_index(s.inference, s.open_node ? s.open_node->mesh : *s.root_mesh);
    s.scene_dirty = true;
    mark_document_modified(s);
    const auto unit = s.document.length_unit;
    s.status_text = "Image placed as a " + format_length(std::fabs(width), unit) + " × " +
                    format_length(std::fabs(height), unit) + " plane.";
    invalidate_main();
}

// Works only in stage 1, when the first corner is known. The cursor supplies the direction and the
// text the size.
void apply_typed_image_width() {
    if (!g_placement.active || g_placement.stage != 1 || g_placement.typed_width.empty()) return;
    const std::string text = std::move(g_placement.typed_width);
    // A moved-from string has no guaranteed content, so it is cleared explicitly.
    g_placement.typed_width.clear();
    const std::optional<double> value = parse_length_text(text, app().document.length_unit);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!value || !(*value > 0.0)) return;
    const float v = static_cast<float>(*value);
    float dx = g_placement.cursor_point.x - g_placement.first_corner.x;
    if (std::fabs(dx) < 0.001f) dx = 0.001f;
    const float dy = g_placement.cursor_point.y - g_placement.first_corner.y;
    // With an 800 x 600 picture, typing 200 while the cursor is left of and below the corner gives
    // -200 and -150.
    place_image_plane(dx < 0.0f ? -v : v, v * aspect_ratio(g_placement) * (dy < 0.0f ? -1.0f : 1.0f));
}

// While active it takes the click even where no point is found, so a miss neither advances the
// stage nor reaches the other tools.
bool image_placement_click(std::int32_t x, std::int32_t y) {
    if (!g_placement.active) return false;
    Vec3 point;
    if (!image_pick_point(x, y, point)) return true;
    if (g_placement.stage == 0) {
        // The cursor point starts at the corner, so a width typed before the mouse moves still has
        // a direction: positive x and positive y.
        g_placement.first_corner = g_placement.cursor_point = point;
        g_placement.stage = 1;
        app().status_text = "Import Image: move to size it and click, or type a width and press Enter (Esc cancels)";
        return true;
    }
    float width = 0.0f, height = 0.0f;
    image_plane_extent(point, width, height);
    place_image_plane(width, height);
    return true;
}

// Moves in stage 0 are left to the window. A position without a model point keeps the last cursor
// point.
bool image_placement_move(std::int32_t x, std::int32_t y) {
    if (!g_placement.active || g_placement.stage != 1) return false;
    Vec3 point;
    if (image_pick_point(x, y, point)) g_placement.cursor_point = point;
    return true;
}

// Every character is taken while the placement is active, including those that add nothing to the
// text.
bool image_placement_char(char32_t ch) {
    if (!g_placement.active) return false;
    std::string& t = g_placement.typed_width;
    if (ch == 8) {
        if (!t.empty()) t.pop_back();
    } else if (ch == ',') {
        // A comma is stored as a decimal point, so "2,5" is parsed as 2.5.
        t.push_back('.');
    } else if ((ch >= '0' && ch <= '9') || ch == '.' || ch == ' ' ||
               (ch < 128 && is_unit_suffix_char(static_cast<char>(ch)))) {
        // The ch < 128 test protects this narrowing: without it a character such as U+016D could
        // be cut down to 'm'.
        t.push_back(static_cast<char>(ch));
    }
    show_typed_width(g_placement);
    return true;
}

void do_import_image(gui::WindowId window) {
    static const FilterList filters = {
        {"Images (*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.psd)", "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.psd"},
        {"PNG (*.png)", "*.png"},
        {"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
        {"All", "*.*"},
    };
    std::string path;
    // Closing the file dialog without a choice changes nothing, not even the status line.
    if (!ask_picture_path(window, "Import Image", filters, true, path)) return;
    Image image;
    if (!load_texture_image(path, image)) {
        app().status_text = "Import Image: could not read that file (PNG, JPEG, BMP, TGA or PSD)";
        return;
    }
    begin_image_placement(path, std::move(image));
}

}  // namespace zelkor
