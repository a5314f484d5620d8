// The settings record of the CPU ray-caster (everything a render needs besides the document)
// with its setters, and the shading options the render core derives from it. Plain values;
// the one costly setter, set_highlighted_faces, is linear in the list it is given.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

class MaterialLibrary;

// A bound on the work of one render, counted in the triangle candidates its nearest-hit
// searches test (each a box test and usually a triangle test). A render that would pass it
// stops early, fails and sets `exceeded`. The decision depends on the scene and the frame only,
// never on the thread count or the machine: a render stops only once the candidates of the
// rows it finished already pass the limit, and before shading a sparse grid of rays (one pixel
// in kBudgetSampleStep squared) refuses a frame whose sample, scaled up, passes it.
struct RenderBudget {
    static constexpr std::int32_t kBudgetSampleStep = 16;
    std::uint64_t limit = 0;
    std::atomic<std::uint64_t> used{0};
    std::atomic<bool> exceeded{false};

    explicit RenderBudget(std::uint64_t most) : limit(most) {}
    // Adds the work of finished rows; true while the total stays within the limit.
    bool spend(std::uint64_t candidates);
};

// Filled by the caller and only read by the ray-caster. The pointers do not own: the material
// list, section plane and edit node must outlive every render made with these settings.
struct RaycastSettings {
    // The view: eye (10, -14, 8), target (0, 0, 2.5), up (0, 0, 1), 45 degrees, perspective,
    // orthographic height 20.
    Camera camera;
    // Materials by id; null makes every face use front_face_colour.
    const MaterialLibrary* materials = nullptr;
    // The plane to cut with (only while its own active flag is set); null means the
    // document's first active plane, if any.
    const SectionPlane* section = nullptr;
    // Beauty shading and the vignette.
    bool beauty = false;
    // Vignette strength, used only with beauty.
    float vignette = 0.0f;
    // Multiplier of the finished colour bytes.
    float exposure = 1.0f;
    bool guides_visible = true;
    bool dims_visible = true;
    bool show_edges = false;
    // Draw the model axes at axes_transform.
    bool world_axes = false;
    Mat4 axes_transform;
    // The group or component being edited; geometry outside it is faded.
    const SceneNode* edit_context = nullptr;
    bool scale_figure = false;
    // Face and edge styles; at most one of monochrome, wireframe, xray and hidden_line is set.
    bool back_faces_coloured = false;
    bool monochrome = false;
    bool wireframe = false;
    bool xray = false;
    bool hidden_line = false;
    bool profiles = false;
    bool back_edges = false;
    // Pixels that hit nothing get alpha 0.
    bool transparent_background = false;
    bool extension = false;
    bool depth_cue = false;
    bool hidden_geometry = false;
    // Light from sun_dir (a unit vector towards the sun) when set, else from the camera.
    bool sun_enabled = false;
    Vec3 sun_dir{0.0f, 0.0f, 1.0f};
    // Cast shadows; only together with sun_enabled.
    bool shadows = false;
    // A lighting preset's sky (its LightingMood number) in place of the plain sky; -1 none.
    std::int32_t sky_mood = -1;
    // (162/255)^2, (183/255)^2, (198/255)^2: the square-root colour encoding shows the bytes
    // 162, 183, 198 at full light.
    std::array<float, 3> back_face_colour{0.4035986f, 0.5150173f, 0.6029066f};
    // Faces without a material (id 0, no library or a missing entry).
    std::array<float, 3> front_face_colour{1.0f, 1.0f, 1.0f};
    // Fog amount; 0 means none.
    float fog = 0.0f;
    // A root-mesh face shown as selected; -1 none.
    std::int32_t highlight_face = -1;
    // Root-mesh faces shown as selected.
    std::vector<std::uint32_t> selected_faces;
    // The bound on the render's work; null renders whatever it costs. Not owned.
    RenderBudget* budget = nullptr;

    RaycastSettings();

    // Copies the whole camera, projection included.
    void set_camera(const Camera& view);
    // Renders with this material list; it must outlive the renders.
    void set_materials(const MaterialLibrary& library);
    // Cuts with the document's active section plane, or with none when no plane is active.
    void set_section(const Document& document);
    // Beauty shading on or off.
    void set_beauty(bool on);
    // Selected faces: the ids in first-seen order without repeats, kNoId (-1) left out; the
    // first of them becomes the highlighted face, -1 when none is left.
    void set_highlighted_faces(std::vector<std::uint32_t> faces);
};

// What the render core and every band worker read of the settings' styles.
struct ShadeOptions {
    std::uint8_t back_faces_coloured = 0;
    std::uint8_t monochrome = 0;
    std::uint8_t wireframe = 0;
    std::uint8_t xray = 0;
    std::uint8_t hidden_line = 0;
    std::uint8_t profiles = 0;
    std::uint8_t back_edges = 0;
    std::uint8_t extension = 0;
    std::uint8_t depth_cue = 0;
    std::array<float, 3> back_face_colour{};
    std::array<float, 3> front_face_colour{};
    std::uint8_t transparent_background = 0;
    std::uint8_t sun_enabled = 0;
    Vec3 sun_dir;
    std::uint8_t shadows = 0;
    std::int32_t sky_mood = -1;
    // Cell size in pixels of the dot pattern on selected faces; the render core replaces it
    // with the render scale rounded to the nearest integer, at least 1.
    std::int32_t hatch_cell = 1;

    ShadeOptions() = default;
    // Copies the style flags, colours and sun of the settings; hatch_cell 1.
    explicit ShadeOptions(const RaycastSettings& settings);
};

}  // namespace zelkor
