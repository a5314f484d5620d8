// Face attribute and mesh layer commands: a table of main paths through undo and redo
// cycles, the inputs that must change nothing, and the recorded-face edge cases.
#include "core/commands/face_attribute_commands.h"

#include <gtest/gtest.h>

#include "core/uv.h"
#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::add_flat_triangle;
using testing::Model;
using testing::ModelCase;
using testing::run_model_case;
using testing::run_refused_case;

// Six faces: layers 0, 1, 2, 2, 2, 3 and materials 0, 4, 4, 5, 0, 4; face 4 hidden; a
// dead face 6 on layer 2 with material 4.
void build_faces(Model& m) {
    // Faces land in slots 0 to 6 in the order they are added, so the index into the two arrays
    // below is also the face id the commands are given.
    Mesh& mesh = m.mesh();
    const std::int32_t layers[] = {0, 1, 2, 2, 2, 3, 2};
    const std::int32_t materials[] = {0, 4, 4, 5, 0, 4, 4};
    for (int i = 0; i < 7; ++i)
        add_flat_triangle(mesh, float(i), float(i) + 1.0f, layers[i], materials[i]);
    mesh.hide_face(4);
    // Clearing the flag leaves the slot in the array with its layer and material still readable.
    // The mesh keeps seven slots, so the expected lists in the tables have seven entries and the
    // last one shows whether a command reached the dead face.
    mesh.faces().write(6).alive = 0;
}

// Walks the slots in id order and does not skip dead or hidden faces, so entry i of the result is
// face i. The pointer to member lets the material and the layer checks share one helper.
std::vector<std::int32_t> field(const Mesh& mesh, std::int32_t Face::*member) {
    std::vector<std::int32_t> out;
    for (const Face& f : mesh.faces()) out.push_back(f.*member);
    return out;
}

// Includes the dead face 6, which keeps its flag of 1 from build_faces; a 0 in the last entry
// would mean that a hide command wrote to a dead slot.
std::vector<int> visible_flags(const Mesh& mesh) {
    std::vector<int> out;
    for (const Face& f : mesh.faces()) out.push_back(f.visible);
    return out;
}

using Ids = std::vector<std::int32_t>;

// Each row holds a name, a builder, a factory and a check. The factory takes the model because the
// command stores a pointer to that model's mesh, so it can only be built once the model exists.
TEST(FaceAttributeCommands, MainPathsUndoAndRedo) {
    const std::vector<ModelCase> cases = {
        {"paint one face", build_faces,
         [](Model& m) { return std::make_unique<PaintFaceCommand>(&m.mesh(), 1, 9); },
         [](Model& m) { EXPECT_EQ(field(m.mesh(), &Face::material), (Ids{0, 9, 4, 5, 0, 4, 4})); }},
        {"paint faces, dead and out-of-range ids dropped", build_faces,
         [](Model& m) {
             // Slot 6 is dead and 99 lies past the seven slots, which leaves 3 and 0. Their
             // materials go from 5 and 0 to 7, and dropping the bad ids must not stop the good
             // ones from being painted.
             return std::make_unique<PaintFacesCommand>(
                 &m.mesh(), std::vector<std::uint32_t>{6, 3, 99, 0}, 7);
         },
         [](Model& m) {
             EXPECT_EQ(field(m.mesh(), &Face::material), (Ids{7, 4, 4, 7, 0, 4, 4}));
         }},
        {"faces to a layer", build_faces,
         [](Model& m) {
             // Faces 5 and 0 leave layers 3 and 0 for layer 8, which no face used before, so the
             // target layer need not be in use already. The dead face 6 stays on layer 2.
             return std::make_unique<SetFacesLayerCommand>(
                 &m.mesh(), std::vector<std::uint32_t>{5, 0, 6}, 8);
         },
         [](Model& m) { EXPECT_EQ(field(m.mesh(), &Face::layer), (Ids{8, 1, 2, 2, 2, 8, 2})); }},
        {"reassign layer 2 to 1", build_faces,
         [](Model& m) { return std::make_unique<ReplaceLayerIdCommand>(&m.mesh(), 2, 1); },
         [](Model& m) { EXPECT_EQ(field(m.mesh(), &Face::layer), (Ids{0, 1, 1, 1, 1, 3, 2})); }},
        {"reassign material 4 to 0", build_faces,
         [](Model& m) { return std::make_unique<ReplaceMaterialIdCommand>(&m.mesh(), 4, 0); },
         [](Model& m) {
             // Material 4 sits on faces 1, 2 and 5 and on the dead face 6. The three live ones
             // become 0, and the last entry stays 4 because a reassignment skips dead slots.
             EXPECT_EQ(field(m.mesh(), &Face::material), (Ids{0, 0, 0, 5, 0, 0, 4}));
         }},
        {"paint layer 2", build_faces,
         [](Model& m) { return std::make_unique<SetLayerMaterialCommand>(&m.mesh(), 2, 3); },
         [](Model& m) {
             // Layer 2 picks faces 2, 3 and 4 whatever material they had (4, 5 and 0). Face 4 is
             // painted although it is hidden: hiding a face does not take it out of an attribute
             // change.
             EXPECT_EQ(field(m.mesh(), &Face::material), (Ids{0, 4, 3, 3, 3, 4, 4}));
         }},
        {"material 4 to layer 0", build_faces,
         [](Model& m) { return std::make_unique<SetMaterialLayerCommand>(&m.mesh(), 4, 0); },
         [](Model& m) { EXPECT_EQ(field(m.mesh(), &Face::layer), (Ids{0, 0, 0, 2, 2, 0, 2})); }},
        {"hide layer 2, one face already hidden", build_faces,
         [](Model& m) {
             return std::make_unique<SetFacesVisibleByLayerCommand>(&m.mesh(), 2, false);
         },
         [](Model& m) {
             // Faces 2 and 3 drop to 0 while face 4 was 0 before the command. The undo has to
             // leave face 4 hidden, so it can't simply show the whole layer again.
             EXPECT_EQ(visible_flags(m.mesh()), (std::vector<int>{1, 1, 0, 0, 0, 1, 1}));
         }},
        {"show material 0", build_faces,
         [](Model& m) {
             return std::make_unique<SetFacesVisibleByMaterialCommand>(&m.mesh(), 0, true);
         },
         [](Model& m) {
             // Material 0 is on faces 0 and 4. Face 0 is visible already, so the one flag that
             // changes is that of face 4.
             EXPECT_EQ(visible_flags(m.mesh()), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
         }},
        {"extras: receives shadows only",
         [](Model& m) {
             build_faces(m);
             // Set before the command is built, so face 2 starts from values other than the
             // defaults and the undo has something distinct to bring back.
             m.mesh().set_face_extras(2, FaceExtras{3, 0, 1});
         },
         [](Model& m) {
             FaceExtrasEdit edit;
             edit.receives_shadows = 0;
             // The apply flag decides whether a value of the edit is written. Only the receiving
             // flag is applied here, so {3, 0, 1} becomes {3, 0, 0} and the first two values stay
             // as they were.
             edit.apply_receives = true;
             return std::make_unique<SetFaceExtrasCommand>(
                 &m.mesh(), std::vector<std::uint32_t>{2, 6, 40}, edit);
         },
         [](Model& m) {
             EXPECT_EQ(m.mesh().faces()[2].extras, (FaceExtras{3, 0, 0}));
             // Id 6 was in the list but the face is dead, so it keeps the default extras. Id 40
             // has no slot at all.
             EXPECT_EQ(m.mesh().faces()[6].extras, FaceExtras{});
         }},
        {"hide layer 1", build_faces,
         [](Model& m) { return std::make_unique<SetLayerVisibleCommand>(&m.mesh(), 1, false); },
         [](Model& m) {
             EXPECT_FALSE(m.mesh().is_layer_visible(1));
             EXPECT_TRUE(m.mesh().is_layer_visible(0));
         }},
        {"hide every layer", build_faces,
         [](Model& m) { return std::make_unique<SetLayerVisibleCommand>(&m.mesh(), -1, false); },
         [](Model& m) {
             // For this command layer -1 stands for all layers. The highest face layer is 3, so
             // the loop covers 0 to 3, the layers in use.
             for (std::int32_t l = 0; l <= 3; ++l) EXPECT_FALSE(m.mesh().is_layer_visible(l));
         }},
        // A layer above every face layer is recorded too, so undo shows it again.
        {"hide a layer above the highest face layer", build_faces,
         [](Model& m) { return std::make_unique<SetLayerVisibleCommand>(&m.mesh(), 9, false); },
         [](Model& m) { EXPECT_FALSE(m.mesh().is_layer_visible(9)); }},
    };
    for (const ModelCase& c : cases) run_model_case(c);
}

// These rows carry no check of their own, since the expected outcome is the same for each: the
// model stays as the builder left it.
TEST(FaceAttributeCommands, InputsThatChangeNothing) {
    const std::vector<testing::RefusedCase> cases = {
        {"paint a face past the end", build_faces,
         [](Model& m) { return std::make_unique<PaintFaceCommand>(&m.mesh(), 7, 1); }},
        {"paint only dead faces", build_faces,
         [](Model& m) {
             // Id 6 is dead and 70 is past the end, so nothing is left once the list is filtered,
             // and a list that filters down to nothing counts as no change.
             return std::make_unique<PaintFacesCommand>(&m.mesh(),
                                                        std::vector<std::uint32_t>{6, 70}, 1);
         }},
        {"faces to layer -1", build_faces,
         [](Model& m) {
             // Both faces are live, so it is the layer that gets the command refused. The -1 that
             // means all layers to SetLayerVisibleCommand has no such meaning as a target layer
             // for faces.
             return std::make_unique<SetFacesLayerCommand>(&m.mesh(),
                                                           std::vector<std::uint32_t>{0, 1}, -1);
         }},
        {"faces to a negative layer", build_faces,
         [](Model& m) {
             return std::make_unique<SetFacesLayerCommand>(&m.mesh(),
                                                           std::vector<std::uint32_t>{0}, -4);
         }},
        {"reassign a layer no face has", build_faces,
         [](Model& m) { return std::make_unique<ReplaceLayerIdCommand>(&m.mesh(), 7, 5); }},
        {"reassign a layer to itself", build_faces,
         [](Model& m) { return std::make_unique<ReplaceLayerIdCommand>(&m.mesh(), 2, 2); }},
        {"reassign a layer to -1", build_faces,
         [](Model& m) { return std::make_unique<ReplaceLayerIdCommand>(&m.mesh(), 2, -1); }},
        {"reassign from a negative layer", build_faces,
         [](Model& m) { return std::make_unique<ReplaceLayerIdCommand>(&m.mesh(), -1, 2); }},
        {"reassign a material to itself", build_faces,
         [](Model& m) { return std::make_unique<ReplaceMaterialIdCommand>(&m.mesh(), 4, 4); }},
        {"material to layer -1", build_faces,
         [](Model& m) { return std::make_unique<SetMaterialLayerCommand>(&m.mesh(), 4, -1); }},
        {"null mesh", build_faces,
         [](Model&) { return std::make_unique<SetLayerVisibleCommand>(nullptr, 1, false); }},
    };
    for (const testing::RefusedCase& c : cases) run_refused_case(c);
}

// The commands are run directly, not through a history, so that the fields they record can be read
// after redo.
TEST(FaceAttributeCommands, RecordsOnlyTheFacesThatChange) {
    Model m;
    build_faces(m);
    SetFacesVisibleByLayerCommand hide(&m.mesh(), 2, false);
    hide.redo();
    // Layer 2 holds faces 2, 3, 4 and 6. Face 4 is hidden already and face 6 is dead, which leaves
    // 2 and 3 in the record.
    EXPECT_EQ(hide.faces_changed, (std::vector<std::uint32_t>{2, 3}));
    hide.undo();
    // Face 4 is still 0 after the undo because it was not recorded; faces 2 and 3 are back to 1.
    EXPECT_EQ(visible_flags(m.mesh()), (std::vector<int>{1, 1, 1, 1, 0, 1, 1}));

    PaintFacesCommand paint(&m.mesh(), {6, 3, 99, 0}, 7);
    paint.redo();
    // The kept ids stay in the caller's order and are not sorted. materials_before runs parallel
    // to them: 5 belonged to face 3 and 0 to face 0.
    EXPECT_EQ(paint.faces, (std::vector<std::uint32_t>{3, 0}));
    EXPECT_EQ(paint.materials_before, (std::vector<std::int32_t>{5, 0}));

    SetFaceExtrasCommand extras(&m.mesh(), {1, 99}, FaceExtrasEdit{});
    extras.redo();
    // Unlike the paint command, this one keeps an entry for each id it was given. Id 99 has no
    // face, so its entry holds default extras and the record still lines up with the id list. The
    // empty edit applies no field, hence changed stays false.
    EXPECT_EQ(extras.extras_before.size(), 2u);
    EXPECT_EQ(extras.extras_before[1], FaceExtras{});
    EXPECT_FALSE(extras.changed);
    EXPECT_TRUE(extras.is_noop());
}

TEST(FaceAttributeCommands, FaceExtrasEqualToTheFacesIsANoOp) {
    Model m;
    build_faces(m);
    FaceExtrasEdit edit;
    edit.casts_shadows = 0;
    edit.apply_casts = true;
    // Both faces must hold the edit's value before the command runs; otherwise it would change
    // them and be recorded.
    m.mesh().set_face_extras(0, FaceExtras{-1, 0, 1});
    m.mesh().set_face_extras(1, FaceExtras{-1, 0, 1});
    CommandHistory history;
    history.execute(std::make_unique<SetFaceExtrasCommand>(&m.mesh(),
                                                           std::vector<std::uint32_t>{0, 1}, edit));
    // The command did run, but the history put it aside as a no-op, where last_noop still finds
    // it.
    EXPECT_EQ(history.size(), 0u);
    EXPECT_NE(history.last_noop(), nullptr);
}

// A null mesh is enough here, because the labels follow from the layer and the visible flag alone.
TEST(FaceAttributeCommands, LayerVisibilityLabels) {
    struct Row {
        std::int32_t layer;
        bool visible;
        const char* label;
    };
    // Layer 0 is a single layer like any other; the plural wording belongs to -1. The row {0,
    // false} would fail if 0 were taken to mean all layers.
    for (const Row& row : {Row{-1, true, "Show All Layers"}, Row{3, true, "Show Layer"},
                           Row{-1, false, "Hide All Layers"}, Row{0, false, "Hide Layer"}})
        EXPECT_EQ(SetLayerVisibleCommand(nullptr, row.layer, row.visible).label(), row.label);
    EXPECT_EQ(SetFacesVisibleByLayerCommand(nullptr, 0, true).label(), "Show by Layer");
    EXPECT_EQ(SetFacesVisibleByMaterialCommand(nullptr, 0, false).label(), "Hide by Material");
}

TEST(FaceAttributeCommands, HidingEveryLayerOfASingleLayerMeshRecordsOneBit) {
    Model m;
    add_flat_triangle(m.mesh(), 0, 1, 0);
    SetLayerVisibleCommand command(&m.mesh(), -1, false);
    command.redo();
    // Layer -1 is expanded to the layers the mesh has. With its one triangle on layer 0 that is a
    // single entry, 1 for visible before the command.
    EXPECT_EQ(command.visible_before, (std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(m.mesh().is_layer_visible(0));
}

// Two textured materials; face 0 painted with material 1 and its first corner already
// holding a UV; face 1 with a material index the library lacks.
void build_bake(Model& m) {
    Material plain;
    // The order of the two adds matters: faces refer to materials by index, so plain becomes 0 and
    // tiled becomes 1, the index face 0 uses.
    m.library.add(plain);
    Material tiled;
    // Scale and rotation are set so that a bake that ignored the material would give other UVs
    // than the expected ones.
    tiled.uv_scale = {2.0f, 0.5f};
    tiled.uv_rotation = 30.0f;
    m.library.add(tiled);
    add_flat_triangle(m.mesh(), 1, 3, 0, 1);
    add_flat_triangle(m.mesh(), 4, 5, 0, 17);
    // One corner out of six starts with a UV. This gives the undo both of its jobs: put back 0.25,
    // 0.75 here and clear the other five.
    m.mesh().set_corner_uv(m.mesh().face_half_edges(0)[0], 0.25f, 0.75f);
}

TEST(BakeProjectedUvCommand, WritesProjectedCornersAndUndoRestoresOrClears) {
    run_model_case({"bake every face", build_bake,
                    [](Model& m) {
                        // An empty id list asks for the bake of all faces; the direct run further
                        // down passes its ids explicitly.
                        return std::make_unique<BakeProjectedUvCommand>(
                            &m.mesh(), &m.library, std::vector<std::uint32_t>{});
                    },
                    [](Model& m) {
                        const Mesh& mesh = m.mesh();
                        for (std::uint32_t face : {0u, 1u}) {
                            // Face 1 refers to index 17 in a library of two, and the bake is
                            // expected to fall back to a default Material for it.
                            const Material fallback;
                            const Material& material =
                                face == 0 ? *m.library.get(1) : fallback;
                            for (std::uint32_t h : mesh.face_half_edges(face)) {
                                const Vec3 p =
                                    mesh.vertices()[mesh.half_edges()[h].vertex].position();
                                // The expected value comes from the same function with the same
                                // inputs, so the floats can be compared exactly.
                                const ProjectedUv want =
                                    projected_uv(p, mesh.faces()[face].normal, material);
                                float u = 0, v = 0;
                                ASSERT_TRUE(mesh.get_corner_uv(h, u, v));
                                EXPECT_EQ(u, want.u);
                                EXPECT_EQ(v, want.v);
                            }
                        }
                    }});
    Model m;
    build_bake(m);
    BakeProjectedUvCommand command(&m.mesh(), &m.library, {1, 0, 9});
    command.redo();
    // Id 9 is past the two faces and is dropped. Two triangles give 2 x 3 = 6 corners.
    EXPECT_EQ(command.faces_baked, 2u);
    EXPECT_EQ(command.corners_written, 6u);
    ASSERT_EQ(command.corners_before.size(), 6u);
    // The record follows the id list {1, 0, 9}: entries 0 to 2 are the corners of face 1 and
    // entries 3 to 5 those of face 0. Entry 3 is thus the corner that held a UV; entry 0 had none,
    // so the undo clears it.
    EXPECT_FALSE(command.corners_before[0].valid);
    EXPECT_TRUE(command.corners_before[3].valid);
}

// Every redo computes from the material placement as it is then.
TEST(BakeProjectedUvCommand, RedoBakesFromTheCurrentMaterial) {
    Model m;
    build_bake(m);
    CommandHistory history;
    history.execute(std::make_unique<BakeProjectedUvCommand>(&m.mesh(), &m.library,
                                                             std::vector<std::uint32_t>{0}));
    history.undo();
    // The library is changed between undo and redo, without a command. Values kept from the first
    // run would now be out of date and fail the comparison below.
    m.library.set_uv_transform(1, {4.0f, 4.0f}, {0.5f, 0.0f}, 0.0f, 0);
    history.redo();
    // Corner 1 is used, not corner 0: corner 0 held a UV before the bake, so the last check, that
    // the undo clears the corner, would not hold for it.
    const std::uint32_t h = m.mesh().face_half_edges(0)[1];
    const Vec3 p = m.mesh().vertices()[m.mesh().half_edges()[h].vertex].position();
    const ProjectedUv want = projected_uv(p, m.mesh().faces()[0].normal, *m.library.get(1));
    float u = 0, v = 0;
    ASSERT_TRUE(m.mesh().get_corner_uv(h, u, v));
    EXPECT_EQ(u, want.u);
    EXPECT_EQ(v, want.v);
    history.undo();
    EXPECT_FALSE(m.mesh().get_corner_uv(h, u, v));
}

TEST(BakeProjectedUvCommand, NothingWithoutMeshLibraryOrLiveFaces) {
    Model m;
    build_bake(m);
    BakeProjectedUvCommand no_library(&m.mesh(), nullptr, {});
    no_library.redo();
    EXPECT_EQ(no_library.faces_baked, 0u);
    m.mesh().faces().write(1).alive = 0;
    // Face 1 has just been marked dead and 5 is past the end. A list that filters down to nothing
    // must not turn into the empty list that means all faces.
    BakeProjectedUvCommand dead(&m.mesh(), &m.library, {1, 5});
    dead.redo();
    EXPECT_EQ(dead.faces_baked, 0u);
    EXPECT_TRUE(dead.corners_before.empty());
}

}  // namespace
}  // namespace zelkor
