// The material atlas in the real window: a box painted with a textured catalogue material
// shows its texture in the OpenGL view, beside a box painted with the same material's flat
// colour, both seen from above. Runs on a private Xvfb; every wait is a bounded retry on what
// the screen shows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/document/catalogs.h"
#include "core/document/material.h"
#include "core/foundation/assets.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

class MaterialAtlasWalk : public testing::DrivenDisplayProgram {};

// How many pixels of the screen rectangle [x0, x1) x [y0, y1) differ from COLOUR by more than
// 24 in some channel, as a share of all of them.
double share_unlike(const Image& shot, int x0, int y0, int x1, int y1, testing::Rgb colour) {
    int unlike = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const testing::Rgb p = testing::pixel(shot, x, y);
            ++all;
            unlike += std::abs(p.r - colour.r) > 24 || std::abs(p.g - colour.g) > 24 ||
                      std::abs(p.b - colour.b) > 24;
        }
    return all ? double(unlike) / all : 0.0;
}

TEST_F(MaterialAtlasWalk, ATexturedCatalogueMaterialShowsItsTexture) {
    MaterialLibrary catalogue;
    load_material_catalog(assets_dir(), catalogue);
    const Material* textured = nullptr;
    for (const Material& m : catalogue.materials())
        if (m.albedo_map == "materials/textures/brick_exposed.png") textured = &m;
    ASSERT_NE(textured, nullptr) << "no textured brick in the catalogue of " << assets_dir();
    {
        Mesh mesh;
        // A 3 m magenta square that tells where the model is on the screen and its scale.
        ASSERT_TRUE(testing::add_magenta_square(mesh, -8, -1.5f, -5, 1.5f).has_value());
        for (std::uint32_t f : test::add_box(mesh, {-3.5f, -1.5f, 0}, {-0.5f, 1.5f, 1}))
            mesh.set_face_material(f, 2);
        for (std::uint32_t f : test::add_box(mesh, {1, -1.5f, 0}, {4, 1.5f, 1}))
            mesh.set_face_material(f, 3);
        mesh.link_shared_edges();
        Document doc;
        testing::look_from_above(doc, 12);
        MaterialLibrary materials = testing::magenta_materials();
        materials.add(*textured);
        Material flat = *textured;
        flat.id += "_flat";
        flat.name += " flat";
        flat.albedo_map.clear();
        materials.add(flat);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    open_model();
    if (HasFatalFailure()) return;

    // The OpenGL view may come some frames after the first paints (the ray-cast stand-in draws
    // no textures): shots until the textured box's top shows more than one colour.
    double textured_share = 0, flat_share = 1;
    testing::PixelBox square;
    for (int attempt = 0; attempt < 60; ++attempt) {
        paint(1);
        const Image shot = shoot(root_ / "boxes.png");
        square = testing::magenta_box(shot);
        if (square.width() >= 30) {
            const double per_metre = square.width() / 3.0;
            const auto sx = [&](double x) {
                return int(std::lround(square.left + (x + 8) * per_metre));
            };
            const int top = int(std::lround(square.top + 0.5 * per_metre));
            const int bottom = int(std::lround(square.top + 2.5 * per_metre));
            // Inside each box's top, half a metre off its edges.
            const int fx0 = sx(1.5), fx1 = sx(3.5);
            const testing::Rgb flat = testing::pixel(shot, (fx0 + fx1) / 2, (top + bottom) / 2);
            flat_share = share_unlike(shot, fx0, top, fx1, bottom, flat);
            textured_share = share_unlike(shot, sx(-3), top, sx(-1), bottom, flat);
            if (textured_share > 0.2 && flat_share < 0.02) break;
        }
        ::usleep(500 * 1000);
    }
    ASSERT_GE(square.width(), 30) << "the magenta square never showed";
    EXPECT_LT(flat_share, 0.02) << "the flat box is not one colour";
    EXPECT_GT(textured_share, 0.2) << "the textured box looks like the flat one";
}

}  // namespace
}  // namespace zelkor
