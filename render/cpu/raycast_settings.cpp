// Defaults and setters of the ray-caster settings and the shading options built from them.
// Constant time, except set_highlighted_faces: linear (expected) in the ids given.
#include "render/cpu/raycast_settings.h"

#include <unordered_set>
#include <utility>

namespace zelkor {

bool RenderBudget::spend(std::uint64_t candidates) {
    const std::uint64_t before = used.fetch_add(candidates, std::memory_order_relaxed);
    // Saturating: a sum that wrapped round would read as within the limit.
    if (before + candidates < before || before + candidates > limit) {
        exceeded.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

RaycastSettings::RaycastSettings() : camera(default_view_camera()) {}

void RaycastSettings::set_camera(const Camera& view) {
    camera = view;
}

void RaycastSettings::set_materials(const MaterialLibrary& library) {
    materials = &library;
}

void RaycastSettings::set_section(const Document& document) {
    section = document.active_section();
}

void RaycastSettings::set_beauty(bool on) {
    beauty = on;
}

void RaycastSettings::set_highlighted_faces(std::vector<std::uint32_t> faces) {
    // Compacted in place: the list is consumed, so its storage becomes the selection.
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(faces.size());
    std::size_t kept = 0;
    for (const std::uint32_t id : faces)
        if (id != kNoId && seen.insert(id).second) faces[kept++] = id;
    faces.resize(kept);
    selected_faces = std::move(faces);
    highlight_face = selected_faces.empty() ? -1 : static_cast<std::int32_t>(selected_faces[0]);
}

ShadeOptions::ShadeOptions(const RaycastSettings& s)
    : back_faces_coloured(s.back_faces_coloured),
      monochrome(s.monochrome),
      wireframe(s.wireframe),
      xray(s.xray),
      hidden_line(s.hidden_line),
      profiles(s.profiles),
      back_edges(s.back_edges),
      extension(s.extension),
      depth_cue(s.depth_cue),
      back_face_colour(s.back_face_colour),
      front_face_colour(s.front_face_colour),
      transparent_background(s.transparent_background),
      sun_enabled(s.sun_enabled),
      sun_dir(s.sun_dir),
      shadows(s.shadows),
      sky_mood(s.sky_mood),
      hatch_cell(1) {}

}  // namespace zelkor
