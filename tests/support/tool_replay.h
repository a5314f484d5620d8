// Replays recorded viewport input through a tool the way the main window hands it over:
// presses, moves, releases (a release that travelled far enough with a busy tool becomes a
// second press), Esc and the arrow keys, with the per-event context fields set before each
// call and cleared after it. A real mesh (the document's model mesh), history and
// inference engine stand behind the context; no window, no pixels beyond the travel rule.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor::test {

// Feeds recorded input events to one tool and keeps the state around it. handle() sends each event
// to its handler; a press, or a release that counts as one, fills the context, calls on_click,
// clears the event fields and rebuilds the inference index. Arrows and Esc change the direction
// lock in the inference engine or the plane lock in the context, which later tool calls see. A
// test then reads the outcome from the mesh, history, status text and click count.
enum class InputType { Press, Move, Release, Escape, Right, Left, Up, Down };

// One recorded event: the model point under the cursor, the pixel position (for the
// release travel) and the state the window would read with it.
struct InputEvent {
    InputType type = InputType::Move;
    Vec3 point;
    int x = 0;
    int y = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    std::int32_t hover_face = -1;
    bool exact = false;
};

inline InputEvent press_at(Vec3 p, int x, int y) {
    return InputEvent{InputType::Press, p, x, y};
}
inline InputEvent move_to(Vec3 p, int x, int y) {
    return InputEvent{InputType::Move, p, x, y};
}
inline InputEvent release_at(Vec3 p, int x, int y) {
    return InputEvent{InputType::Release, p, x, y};
}
inline InputEvent key(InputType type) {
    InputEvent e;
    e.type = type;
    return e;
}

// The context points at this object's own document, history and inference engine, so an instance
// must stay where it was made.
class ToolReplay {
  public:
    explicit ToolReplay(std::unique_ptr<Tool> active) : tool(std::move(active)) {
        context.mesh = &document.model_mesh();
        context.inference = &inference;
        context.history = &history;
        context.document = &document;
        context.pick_radius = pick_radius;
        // Geometry a test adds after construction enters the index at the rebuild that follows the
        // next click.
        rebuild_inference_with_index(inference, *context.mesh);
    }

    Mesh& mesh() { return *context.mesh; }

    void play(const std::vector<InputEvent>& events) {
        for (const InputEvent& e : events) handle(e);
    }

    void handle(const InputEvent& e) {
        switch (e.type) {
            case InputType::Press: press(e); break;
            case InputType::Move: move(e); break;
            case InputType::Release: release(e); break;
            case InputType::Escape: escape(); break;
            default: arrow(e.type); break;
        }
    }

    Document document;
    CommandHistory history;
    InferenceEngine inference;
    ToolContext context;
    std::unique_ptr<Tool> tool;
    float ui_scale = 1.0f;
    float pick_radius = 0.1f;
    std::int32_t material = 0;
    std::string status;
    Vec3 cursor;
    std::uint64_t clicks = 0;  // calls of on_click, second presses included
    // The number of samples of a started Freehand stroke (the window reads it from the tool).
    std::function<std::size_t(const Tool&)> freehand_samples;

  private:
    void press(const InputEvent& e) {
        press_x_ = e.x;
        press_y_ = e.y;
        click(e);
    }

    void click(const InputEvent& e) {
        context.shift = e.shift;
        context.ctrl = e.ctrl;
        context.alt = e.alt;
        context.material = material;
        // A press reports a hover even when hover_face is -1; a move does so only for a face of 0
        // or more.
        context.has_hover = true;
        context.hover_face = e.hover_face;
        context.exact_point = e.exact;
        context.pick_radius = pick_radius;
        // Comparing this stamp after the click shows whether the tool changed the history. If so,
        // the direction lock ends, unless Shift was held.
        const std::uint64_t stamp = history.stamp();
        ++clicks;
        tool->on_click(context, e.point);
        // A tool may change the material in the context; copying it back lets the next click start
        // with it.
        material = context.material;
        context.clear_event_fields();
        if (history.stamp() != stamp && !e.shift) release_lock();
        rebuild_inference_with_index(inference, *context.mesh);
        // An empty prompt leaves the previous status text standing.
        const std::string text = tool->prompt();
        if (!text.empty()) status = text;
    }

    void move(const InputEvent& e) {
        cursor = e.point;
        context.pick_radius = pick_radius;
        // Only tools that draw on a plane get the hovered face during a move.
        if (tool_draws_on_plane(tool->kind())) {
            context.hover_face = e.hover_face;
            context.has_hover = e.hover_face >= 0;
        }
        tool->on_move(context, e.point);
        context.has_hover = false;
        context.hover_face = -1;
        context.has_hover_plane = false;
    }

    void release(const InputEvent& e) {
        if (!tool->is_busy()) return;
        // Travel is the sum of both axes and must exceed the limit. At scale 1, a press at (100,
        // 100) released at (103, 102) travels 5 and counts; (102, 102) travels 4 and does not.
        const long travel = std::labs(long(e.x) - press_x_) + std::labs(long(e.y) - press_y_);
        const bool dragged = travel > std::lround(4.0f * ui_scale);
        // Lets a Freehand stroke that ends near its start finish too, given 4 samples. Without the
        // callback the travel rule decides alone.
        const bool stroke = tool->kind() == kToolFreehand && freehand_samples &&
                            freehand_samples(*tool) >= 4;
        if (!dragged && !stroke) return;
        InputEvent second = e;
        second.type = InputType::Press;
        // Alt is dropped for the second press; Shift and Ctrl stay as they were at the release.
        second.alt = false;
        press(second);
    }

    void escape() {
        inference.clear_sticky_snap();
        // Esc works in stages: a busy tool is reset together with its lock and anchors; an idle
        // one first gives up a direction lock, and only a further Esc clears the reference point
        // and hover.
        if (tool->is_busy()) {
            tool->reset();
            release_lock();
            inference.anchor.reset();
            inference.from_point.reset();
            inference.clear_hover();
            status = tool->prompt();
        } else if (inference.locked_dir) {
            release_lock();
            status = "Inference lock released";
        } else {
            inference.from_point.reset();
            inference.clear_hover();
        }
    }

    void arrow(InputType type) {
        const ToolKind kind = tool->kind();
        if (tool_draws_on_plane(kind)) {
            plane_arrow(type);
            // Repeats the move at the last cursor position so that the tool sees the new plane
            // without waiting for the mouse.
            tool->on_move(context, cursor);
            return;
        }
        if (!tool_takes_direction_lock(kind)) return;
        if (type == InputType::Down) {
            down_key();
            return;
        }
        const int axis = type == InputType::Right ? 1 : type == InputType::Left ? 2 : 3;
        // The arrow of the axis already locked turns the lock off: Right sets axis 1, and a second
        // Right gives 0, which clears the direction.
        const int set = inference.locked_axis() == axis ? 0 : axis;
        inference.lock_label.clear();
        if (set == 0) {
            inference.locked_dir.reset();
        } else {
            inference.locked_dir = set == 1 ? Vec3{1, 0, 0} : set == 2 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        }
        static const char* names[] = {"None", "X", "Y", "Z"};
        status = std::string("Axis lock: ") + names[set];
    }

    void plane_arrow(InputType type) {
        const bool protractor = tool->kind() == kToolProtractor;
        Vec3 axis;
        const char* name = "";
        if (type == InputType::Right) {
            axis = {1, 0, 0};
            name = "red (vertical, facing X)";
        } else if (type == InputType::Left) {
            axis = {0, 1, 0};
            name = "green (vertical, facing Y)";
        } else if (type == InputType::Up) {
            axis = {0, 0, 1};
            name = "blue (level)";
        }
        const bool unlock = type == InputType::Down ||
                            (context.plane_locked() && dot(context.plane_lock, axis) > 0.99f);
        if (unlock) {
            context.plane_lock = Vec3{};
            status = protractor ? "Rotation plane unlocked"
                                : "Drawing plane unlocked \xe2\x80\x94 shapes follow the face you click";
        } else {
            context.plane_lock = axis;
            status = std::string(protractor ? "Rotation plane locked to " : "Drawing plane locked to ") +
                     name + ". Press the same arrow or Down to unlock it.";
        }
    }

    void down_key() {
        if (inference.locked_dir) {
            release_lock();
            status = "Inference lock released";
            return;
        }
        bool perpendicular = false;
        // Without an anchor there is no direction to take. Otherwise the call also sets
        // perpendicular, which picks the label below.
        const auto dir = inference.anchor ? inference.inference_direction(cursor, perpendicular)
                                          : std::nullopt;
        if (!dir) {
            status = "Nothing to lock yet \xe2\x80\x94 draw out a direction first, then press Down";
            return;
        }
        inference.locked_dir = normalize(*dir);
        inference.lock_label = perpendicular ? "Perpendicular to Edge" : "Parallel to Edge";
        status = "Locked " + inference.lock_label + ". Press Down again to release it.";
    }

    void release_lock() {
        inference.lock_label.clear();
        inference.locked_dir.reset();
    }

    long press_x_ = 0;
    long press_y_ = 0;
};

}  // namespace zelkor::test
