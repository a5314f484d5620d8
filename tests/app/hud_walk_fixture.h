// The heads-up display walks' common ground: the real program on its own Xvfb over a magenta
// square of 8 m on the ground and a 2 m crate group beside it, seen from above in a view 24 m
// tall centred on (2, 0), driven with xdotool; screenshots are retried until the condition a
// step waits for holds, and the last ones are kept in a folder beside the test program.
#pragma once
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor::testing {

inline int count_near(const Image& shot, int x, int y, int half, Rgb colour, int tolerance = 6) {
    int n = 0;
    for (int j = std::max(0, y - half); j <= std::min(shot.height - 1, y + half); ++j)
        for (int i = std::max(0, x - half); i <= std::min(shot.width - 1, x + half); ++i) {
            const Rgb p = testing::pixel(shot, i, j);
            if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                std::abs(p.b - colour.b) <= tolerance)
                ++n;
        }
    return n;
}

// A folder beside the test program for the screenshots of NAME's steps.
inline std::filesystem::path walk_output_folder(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name;
    std::filesystem::create_directories(p, ec);
    return p;
}

class HudWalkProgram : public DrivenDisplayProgram {
  protected:
    // Saves the square and the crate as MODEL (the file the program opens), after ADD has put
    // more into the document and the square's mesh.
    void save_square_model(const std::string& model,
                           const std::function<void(Document&, Mesh&)>& add = {}) {
        model_ = model;
        // A magenta square of 8 m on the ground, and a group: a 2 m box beside it.
        Mesh mesh;
        const auto a = mesh.add_vertex({-4, -4, 0}), b = mesh.add_vertex({4, -4, 0}),
                   c = mesh.add_vertex({4, 4, 0}), d = mesh.add_vertex({-4, 4, 0});
        const auto face = mesh.add_quad(a, b, c, d);
        ASSERT_TRUE(face.has_value());
        mesh.set_face_material(*face, 1);
        mesh.link_shared_edges();
        Document doc;
        SceneNode* group = doc.create_group(doc.root(), "Crate");
        test::add_box(group->mesh, {7, -1, 0}, {9, 1, 2});
        group->mesh.link_shared_edges();
        if (add) add(doc, mesh);
        look_from_above(doc, 24, 2, 0);
        MaterialLibrary materials;
        materials.add(Material{});
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(magenta);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    void key(const std::string& keys) { xdo("key --clearmodifiers --delay 60 " + keys); }
    // A status test: the line starts with PREFIX.
    static std::function<bool(const std::string&)> starts_with(std::string prefix) {
        return [prefix = std::move(prefix)](const std::string& s) { return s.rfind(prefix, 0) == 0; };
    }
    // The pointer at (X, Y) on the screen, seen by the window as a motion.
    void hover(int x, int y) {
        xdo("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y));
        xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
        paint(2);
    }
    // Screenshots until WANTED holds for one (about ten seconds); the last one.
    Image shot_until(const std::string& name, const std::function<bool(const Image&)>& wanted) {
        Image shot;
        for (int attempt = 0; attempt < 40; ++attempt) {
            paint(1);
            shot = shoot(output_ / (name + ".png"));
            if (shot.width > 0 && wanted(shot)) break;
            xdo("mousemove_relative --sync 0 1");
            xdo("mousemove_relative --sync 0 -1");
            ::usleep(250 * 1000);
        }
        return shot;
    }
    // Opens the model (ARGS after it) and finds the magenta square on the screen.
    PixelBox open_square(const std::vector<std::string>& args) {
        open_model(args);
        PixelBox square;
        if (HasFatalFailure()) return square;
        for (int attempt = 0; attempt < 40 && square.height() < 100; ++attempt) {
            paint(1);
            square = magenta_box(shoot(root_ / "square.png"));
            if (square.height() < 100) ::usleep(250 * 1000);
        }
        EXPECT_GE(square.height(), 100);
        return square;
    }
    // The view cube's square on the screen, from the square's place SQ: the view is 24 m
    // tall, centred on (2, 0) and starts at the window's left edge; the cube is 78 pixels
    // square, 18 in from the viewport's top and right.
    static PixelBox cube_rect(const PixelBox& sq) {
        const float metre = static_cast<float>(sq.width()) / 8.0f;
        const float centre_x = static_cast<float>(sq.left + sq.right) / 2.0f + 2.0f * metre;
        const float centre_y = static_cast<float>(sq.top + sq.bottom) / 2.0f;
        const int width = static_cast<int>(std::lround(2.0f * centre_x));
        const int top = static_cast<int>(std::lround(centre_y - 12.0f * metre));
        PixelBox r;
        r.left = width - 96;
        r.right = width - 18;
        r.top = top + 18;
        r.bottom = top + 96;
        return r;
    }
    // Pixels of the shot that have COLOUR (within TOLERANCE).
    static int count_all(const Image& shot, Rgb colour, int tolerance = 6) {
        return count_near(shot, shot.width / 2, shot.height / 2, std::max(shot.width, shot.height),
                          colour, tolerance);
    }
    // Pixels that differ between two shots of one size inside the box around (X, Y).
    static int changed_near(const Image& a, const Image& b, int x, int y, int half) {
        int n = 0;
        for (int j = std::max(0, y - half); j <= std::min(a.height - 1, y + half); ++j)
            for (int i = std::max(0, x - half); i <= std::min(a.width - 1, x + half); ++i) {
                const Rgb p = pixel(a, i, j), q = pixel(b, i, j);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
            }
        return n;
    }

    std::filesystem::path output_;
};

}  // namespace zelkor::testing
