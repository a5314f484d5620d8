// The window walks that look at a model from straight above in a parallel view: a magenta
// square on the ground left of the model locates it on the screen, so a ground point (X, Y)
// has a known pixel; the model is saved with Ctrl+S and read back with the console. Every
// wait is a bounded retry on a condition.
#pragma once
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"

namespace zelkor::testing {

class TopViewWalk : public DrivenDisplayProgram {
  protected:
    // The magenta square's corners on the ground (metres), left of the model.
    static constexpr float kSquareLeft = -6, kSquareRight = -4, kSquareBottom = -1, kSquareTop = 1;

    // Writes MODEL as root_/model_ (named NAME) seen from above in a parallel view HEIGHT
    // metres tall centred on (X, Y), with the magenta square added to the model's own mesh
    // (DOC's other contents kept) and the materials of materials_.
    void save_top_view_model(const std::string& name, Document& doc, Mesh& mesh, float height = 14,
                             float x = 1, float y = 0) {
        model_ = name;
        ASSERT_TRUE(add_magenta_square(mesh, kSquareLeft, kSquareBottom, kSquareRight, kSquareTop));
        look_from_above(doc, height, x, y);
        ASSERT_TRUE(save_native_model(file(), doc, materials_, &mesh));
    }
    // Gives DOC the active section "Section 1" through y = -1 that cuts away what lies in
    // front of it (y below -1).
    static void cut_away_the_front(Document& doc) {
        SectionPlane plane;
        plane.name = "Section 1";
        plane.point = {0, -1, 0};
        plane.normal = {0, -1, 0};
        plane.active = true;
        doc.sections.push_back(plane);
    }
    // Opens the model and finds the square on the screen.
    void open_top_view() {
        open_model();
        if (HasFatalFailure()) return;
        square_ = magenta_once(
            "square.png", [](const PixelBox& box, const PixelBox&) { return box.height() >= 40; });
        ASSERT_GE(square_.height(), 40);
    }
    // The screen pixel of the ground point (X, Y) (in a parallel view from above, of every
    // point above it too), as xdotool's "X Y".
    std::string at(double x, double y) const {
        const double per_metre =
            (square_.right - square_.left) / double(kSquareRight - kSquareLeft);
        const double sx = square_.left + (x - kSquareLeft) * per_metre;
        const double sy = square_.top + (kSquareTop - y) * per_metre;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    // Three clicks at the ground point (X, Y): everything attached to the face there; the
    // status line that says so (the last one read when it never does). The third click counts
    // only within the double-click time of the second one's handling, which a loaded machine's
    // paint in between can outlast: the three clicks are sent again (the first of them selects
    // afresh) until they count.
    std::string triple_click(double x, double y) {
        const std::string attached = "Selected everything attached: ";
        std::string selected;
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (attempt > 0)
                ::usleep(600 * 1000);  // past the double-click time: a fresh first click
            xdo("mousemove --sync " + at(x, y) + " click --repeat 3 --delay 80 1");
            selected = status_once(starts(attached));
            if (selected.rfind(attached, 0) == 0) break;
        }
        return selected;
    }
    // The console's `stats` field NAME of the saved model after Ctrl+S once DONE holds for it
    // (up to about ten seconds: the save runs in the background); the last value read.
    std::string save_and_read(const std::string& name,
                              const std::function<bool(const std::string&)>& done) {
        xdo("key --clearmodifiers ctrl+s");
        std::string value;
        RetryPauses pauses(10000, 100);
        do value = stats_field(name);
        while (!done(value) && pauses.wait());
        return value;
    }
    // The field NAME of the console's `stats` of the model file as it is on disk ("" without it).
    std::string stats_field(const std::string& name) {
        const std::string out = cli({"stats", "--in", file()}).out;
        const auto from = out.find(" " + name + "=");
        if (from == std::string::npos) return "";
        const std::string value = out.substr(from + name.size() + 2);
        return value.substr(0, value.find_first_of(" \n"));
    }
    // The console's `mesh-check` report of the model file as it is on disk.
    std::string mesh_check() { return cli({"mesh-check", "--in", file()}).out; }
    // Every text Entity Info paints, in order.
    std::vector<std::string> entity_info_lines() {
        const std::string base = (root_ / "info").string();
        const auto reply =
            gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, scaled_wait(20000));
        std::vector<std::string> out;
        if (!reply || *reply != 1) return out;
        const std::string text = read_file_text(base + ".txt") + read_file_text(base + ".tray.txt");
        const std::string key = "entity_info\t";
        for (std::size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + 1)) {
            const std::size_t start = at + key.size();
            out.push_back(text.substr(start, text.find('\n', start) - start));
        }
        return out;
    }
    // The first line of Entity Info once it reads WANT (up to about ten seconds); the last read.
    std::string entity_info_once(const std::string& want) {
        return entity_info_when([&](const std::string& info) { return info == want; });
    }
    // The first line of Entity Info once WANTED holds for it (up to about ten seconds); the
    // last read.
    std::string entity_info_when(const std::function<bool(const std::string&)>& wanted) {
        std::string info;
        RetryPauses pauses(10000);
        do info = capture_field("entity_info");
        while (!wanted(info) && pauses.wait());
        return info;
    }
    // Ctrl+S, and the wait for the status line that says the save is done.
    void save_now() {
        xdo("key --clearmodifiers ctrl+s");
        const std::string saved = "Saved " + model_;
        ASSERT_EQ(status_once(is(saved)), saved);
    }

    PixelBox square_;
    // The materials save_top_view_model writes: the default one and the magenta (0 and 1).
    MaterialLibrary materials_ = magenta_materials();
};

}  // namespace zelkor::testing
