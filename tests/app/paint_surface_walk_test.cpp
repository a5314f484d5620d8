// The Paint tool in the real window on a wall with a window cut through it: the cut leaves the
// wall's front as two faces in one plane joined by seams, and one plain click paints both, the
// material sampled first with Alt from a swatch beside the wall; one Ctrl+Z takes both back.
// What was painted is read from the model the window saves. Runs on a private Xvfb with
// synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <algorithm>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "walk_models.h"

namespace zelkor {
namespace {

class PaintSurfaceWalk : public testing::DrivenDisplayProgram {
  protected:
    // The materials of the saved model's wall faces that face the viewer (-y), after Ctrl+S,
    // once every one of them reads WANT (about ten seconds); the last ones read.
    std::vector<std::int32_t> saved_front_materials(std::int32_t want) {
        const auto front = [](const Mesh& mesh) {
            std::vector<std::int32_t> out;
            for (std::uint32_t f : mesh.alive_faces()) {
                const Vec3 c = mesh.face_center(f);
                if (mesh.faces()[f].normal.y < -0.99f && c.y > -0.01f && c.x < 4.5f)
                    out.push_back(mesh.faces()[f].material);
            }
            return out;
        };
        Mesh mesh;
        testing::saved_mesh_once([&] { xdo("key --clearmodifiers ctrl+s"); }, file(),
                                 [&](const Mesh& m) {
                                     const std::vector<std::int32_t> materials = front(m);
                                     return !materials.empty() &&
                                            std::all_of(materials.begin(), materials.end(),
                                                        [&](std::int32_t x) { return x == want; });
                                 },
                                 mesh);
        return front(mesh);
    }
};

TEST_F(PaintSurfaceWalk, APlainClickPaintsBothPiecesOfAWallWithAWindow) {
    model_ = "wall.zelk";
    {
        Document doc;
        const MaterialLibrary materials = testing::magenta_materials();
        Mesh mesh;
        // A 4 x 0.3 x 2.7 slab whose front (face 2) faces -y, a 1.2 x 1.4 window at sill 0.9 cut
        // through it, and a magenta swatch standing beside it, nearer the viewer.
        test::add_box(mesh, {0, 0, 0}, {4, 0.3f, 2.7f});
        mesh.link_shared_edges();
        ASSERT_TRUE(mesh.cut_window_opening_through(2, 1.2f, 1.4f, 0.9f, 0.0f));
        mesh.link_shared_edges();
        const auto swatch =
            mesh.add_quad(mesh.add_vertex({5, -0.5f, 0}), mesh.add_vertex({6, -0.5f, 0}),
                          mesh.add_vertex({6, -0.5f, 1}), mesh.add_vertex({5, -0.5f, 1}));
        ASSERT_TRUE(swatch);
        mesh.set_face_material(*swatch, 1);
        doc.view_saved = true;
        doc.view.eye = {3, -30, 1.35f};
        doc.view.target = {3, 0, 1.35f};
        doc.view.up = {0, 0, 1};
        doc.view.ortho = true;
        doc.view.ortho_height = 5;
        ASSERT_TRUE(save_native_model(file(), doc, materials, &mesh));
    }
    open_model();
    if (HasFatalFailure()) return;
    ASSERT_EQ(saved_front_materials(0), (std::vector<std::int32_t>{0, 0}));
    // The swatch (x 5 to 6, z 0 to 1) gives the screen's scale and place.
    const testing::PixelBox swatch = settled_magenta("swatch.png");
    ASSERT_GT(swatch.width(), 40);
    const float scale = static_cast<float>(swatch.width());  // pixels a metre
    const auto screen = [&](float x, float z) {
        return std::to_string(static_cast<int>(swatch.left + (x - 5.0f) * scale)) + " " +
               std::to_string(static_cast<int>(swatch.bottom - z * scale));
    };

    key_until("b", starts("Click a face to paint"));
    std::vector<std::int32_t> painted;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Alt samples the swatch's material; a plain click on the wall below the window's left
        // corner paints.
        xdo("mousemove --sync " + screen(5.5f, 0.5f));
        ::usleep(200 * 1000);
        xdo("keydown alt click 1 keyup alt");
        ::usleep(300 * 1000);
        xdo("mousemove --sync " + screen(0.6f, 0.4f));
        ::usleep(200 * 1000);
        xdo("click 1");
        painted = saved_front_materials(1);
        if (painted == std::vector<std::int32_t>{1, 1}) break;
    }
    EXPECT_EQ(painted, (std::vector<std::int32_t>{1, 1}));
    // One step: one Ctrl+Z gives both pieces their material back.
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(saved_front_materials(0), (std::vector<std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace zelkor
