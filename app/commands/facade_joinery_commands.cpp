// The Draw menu's Facade Screen items: louvre screens over one face, and the joinery the
// Opening tool fits into the next openings it cuts.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "app/actions/opening_settings.h"
#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/commands/building_commands.h"
#include "app/commands/building_internal.h"
#include "app/commands/site_board_internal.h"
#include "app/document/run_command.h"
#include "app/dialogs/shell_messages.h"
#include "core/foundation/units.h"
#include "generators/generator_commands.h"

namespace zelkor {

using namespace command_detail;

void do_facade_screen(std::int32_t orientation, float spacing, float angle) {
    AppState& s = app();
    if (refused_while_group_open(app(), "Facade Screen")) return;
    const std::vector<std::uint32_t> faces = target_faces();
    // One face gives one frame and one rectangle to fill, so none or several are refused. The
    // spacing is in metres and shown in millimetres: 0.15 prints as 150 mm.
    if (faces.size() != 1) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "Facade Screen (%s %.0f mm, %.0f\u00b0): select exactly 1 face",
                      orientation == 1 ? "vertical" : "horizontal",
                      static_cast<double>(spacing) * 1000.0, static_cast<double>(angle));
        set_status_bounded(buf, 128);
        return;
    }
    // The screen goes into the root mesh, in keeping with the refusal above while a group is open.
    Mesh& mesh = *s.root_mesh;
    const std::uint32_t face = faces[0];
    // The range test has to come before the alive test, which indexes the face list.
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) {
        s.status_text = "Facade Screen: that face is gone";
        return;
    }
    PanelFrame frame =
        face_frame(mesh.face_center(face), mesh.faces()[face].normal, {0.0f, 0.0f, 1.0f});
    // Inverted infinite bounds let the first vertex set all four. Values from -1.5 to 2.5 give an
    // extent of 4; a face without vertices leaves minus infinity, which the extent test below
    // refuses.
    float u_min = std::numeric_limits<float>::infinity(), u_max = -u_min;
    float v_min = u_min, v_max = -u_min;
    for (std::uint32_t v : mesh.face_vertices(face)) {
        const Vec3 d = mesh.vertices()[v].position() - frame.origin;
        u_min = std::min(u_min, dot(d, frame.u));
        u_max = std::max(u_max, dot(d, frame.u));
        v_min = std::min(v_min, dot(d, frame.v));
        v_max = std::max(v_max, dot(d, frame.v));
    }
    // Negated so that a NaN extent is refused too, along with anything up to 0.1 mm.
    if (!(u_max - u_min > 1e-4f) || !(v_max - v_min > 1e-4f)) {
        s.status_text = "Facade Screen: that face has no extent";
        return;
    }
    // The screen stands 1 mm in front of the face.
    frame.origin = frame.origin + frame.u * u_min + frame.v * v_min + frame.n * 0.001f;
    // Size, orientation, angle and pitch come from the face and the call; the other fields set
    // here are the same for each screen.
    FacadeScreenSpec spec;
    spec.width = u_max - u_min;
    spec.height = v_max - v_min;
    spec.vertical = orientation == 1;
    spec.blade_thickness = 0.02f;
    spec.blade_depth = 0.1f;
    spec.blade_angle = angle;
    spec.by_count = 0;
    spec.pitch = spacing;
    spec.count = 8;
    spec.centred = true;
    spec.framed = true;
    spec.frame_width = 0.05f;
    spec.frame_depth = 0.1f;
    spec.blade_material = 6;
    spec.frame_material = 6;
    auto command = std::make_unique<FacadeScreenCommand>(mesh, spec, frame);
    // Taken before the move, as the unique_ptr is empty afterwards. It is read only once
    // run_command has returned non-null.
    const FacadeScreenCommand* screen = command.get();
    if (!run_command(std::move(command))) return;
    const FacadeScreenResult& r = screen->result;
    char buf[256];
    if (r.ok) {
        std::snprintf(buf, sizeof buf, "Facade Screen: %d blades, %zu faces, %.0f%% open over %s",
                      static_cast<int>(r.blades), static_cast<std::size_t>(r.total_faces),
                      static_cast<double>(r.open_fraction) * 100.0,
                      format_area_m2(r.panel_area).c_str());
    } else {
        std::snprintf(buf, sizeof buf, "Facade Screen: %s", r.message);
    }
    set_status_bounded(buf, 224);
    refresh_edited_view(app());
}

namespace {

// Kind 0 counts as a door and any other kind as a window.
bool opening_kind_is_window() {
    return app().typing.opening_kind != 0;
}

// The tool is activated first, so that the settings are applied with it in place; one already
// active is not activated again.
void hand_joinery_to_opening_tool() {
    if (app().active_tool_kind != kToolOpening) activate_tool(kToolOpening);
    apply_opening_settings();
}

}  // namespace

void do_opening_joinery_grid(std::int32_t columns, std::int32_t rows) {
    OpeningSettings& o = opening_settings();
    o.joinery.cols = columns;
    o.joinery.rows = rows;
    // Glazing and sill follow the opening kind only when the joinery is being switched on here; if
    // it was already on, they keep their present values.
    if (!o.fit_joinery) {
        o.fit_joinery = true;
        o.joinery.glazed = o.joinery.sill = opening_kind_is_window();
    }
    hand_joinery_to_opening_tool();
    char buf[128];
    std::snprintf(buf, sizeof buf, "Opening joinery: %d x %d lights", static_cast<int>(columns),
                  static_cast<int>(rows));
    app().status_text = buf;
}

// Changes the settings through a reference, so they must be complete before
// hand_joinery_to_opening_tool applies them. Unlike the grid command, it sets glazing and sill
// from the opening kind on each call, even when it switches the joinery off.
void do_toggle_opening_joinery() {
    OpeningSettings& o = opening_settings();
    o.fit_joinery = !o.fit_joinery;
    const bool window = opening_kind_is_window();
    o.joinery.glazed = o.joinery.sill = window;
    hand_joinery_to_opening_tool();
    if (o.fit_joinery) {
        char buf[192];
        std::snprintf(buf, sizeof buf, "Opening: fitting %d x %d %s joinery into the next %s",
                      static_cast<int>(o.joinery.cols), static_cast<int>(o.joinery.rows),
                      o.joinery.glazed ? "glazed" : "solid", window ? "window" : "door");
        app().status_text = buf;
    } else {
        app().status_text = "Opening: cutting a bare hole (no joinery)";
    }
}

}  // namespace zelkor
