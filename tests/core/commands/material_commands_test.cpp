// Material library commands and the document-wide replacement: main paths through undo and
// redo cycles, refusals, and the uses anywhere in the document that keep a material.
#include "core/commands/material_commands.h"

#include <gtest/gtest.h>

#include "core/document/material_usage.h"
#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::add_flat_triangle;
using testing::Model;
using testing::ModelCase;
using testing::RefusedCase;
using testing::run_model_case;
using testing::run_refused_case;

// Five materials M0..M4, the second and fourth with an albedo map.
void build_library(Model& m) {
    // The library starts empty, so material Mi sits at index i: M4 is the last one, and 5 is the
    // first bad index in the cases below. Nothing in the document uses any of them yet.
    for (int i = 0; i < 5; ++i) {
        Material mat;
        mat.id = "mat_" + std::to_string(i);
        mat.name = "M" + std::to_string(i);
        if (i == 1 || i == 3) mat.albedo_map = "materials/textures/t" + std::to_string(i) + ".png";
        m.library.add(mat);
    }
}

TEST(MaterialListCommands, MainPaths) {
    // Each row gives a name, a function that fills the model, one that makes the command and one
    // that checks the result. New materials are appended, so "add" and "duplicate" look for theirs
    // at index 5.
    const std::vector<ModelCase> cases = {
        {"add", build_library,
         [](Model& m) {
             Material mat;
             mat.name = "Glass";
             return std::make_unique<AddMaterialCommand>(&m.library, mat);
         },
         [](Model& m) {
             ASSERT_EQ(m.library.size(), 6u);
             EXPECT_EQ(m.library.get(5)->name, "Glass");
         }},
        {"duplicate", build_library,
         [](Model& m) { return std::make_unique<DuplicateMaterialCommand>(&m.library, 2); },
         [](Model& m) { EXPECT_EQ(m.library.get(5)->name, "M2 copy"); }},
        {"rename", build_library,
         [](Model& m) { return std::make_unique<RenameMaterialCommand>(&m.library, 0, "Oak"); },
         [](Model& m) { EXPECT_EQ(m.library.get(0)->name, "Oak"); }},
        {"delete the last, unused", build_library,
         [](Model& m) {
             // M4 is the last material and no face or node uses it, the two conditions for a
             // delete. The null argument does not leave out the model mesh: a use there still
             // blocks the delete, as the tests further down show.
             return std::make_unique<DeleteMaterialCommand>(&m.library, &m.document, nullptr, 4);
         },
         [](Model& m) { EXPECT_EQ(m.library.size(), 4u); }},
        {"albedo", build_library,
         [](Model& m) {
             // Passing an array of three floats selects the albedo form of the command. The form
             // with an int and a float picks one factor by its kind: 1 is roughness, 2 is metallic
             // and 3 is opacity.
             return std::make_unique<SetMaterialPbrCommand>(&m.library, 1,
                                                            std::array<float, 3>{0.1f, 0.2f, 0.3f});
         },
         [](Model& m) {
             EXPECT_EQ(m.library.get(1)->albedo, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
         }},
        {"roughness", build_library,
         [](Model& m) { return std::make_unique<SetMaterialPbrCommand>(&m.library, 1, 1, 0.9f); },
         [](Model& m) { EXPECT_EQ(m.library.get(1)->roughness, 0.9f); }},
        {"opacity", build_library,
         [](Model& m) { return std::make_unique<SetMaterialPbrCommand>(&m.library, 1, 3, 0.5f); },
         [](Model& m) { EXPECT_EQ(m.library.get(1)->opacity, 0.5f); }},
        {"texture placement", build_library,
         [](Model& m) {
             // The values after the index are scale, offset, rotation and pattern. They all differ
             // from one another in the pairs, so a swap of scale with offset, or of u with v,
             // would show in the checks.
             return std::make_unique<SetMaterialUvCommand>(
                 &m.library, 2, std::array<float, 2>{2.0f, 3.0f}, std::array<float, 2>{0.5f, 0.25f},
                 45.0f, 2);
         },
         [](Model& m) {
             const Material& mat = *m.library.get(2);
             EXPECT_EQ(mat.uv_scale, (std::array<float, 2>{2.0f, 3.0f}));
             EXPECT_EQ(mat.uv_offset, (std::array<float, 2>{0.5f, 0.25f}));
             EXPECT_EQ(mat.uv_rotation, 45.0f);
             EXPECT_EQ(mat.pattern, 2);
         }},
        {"clear textures", build_library,
         [](Model& m) { return std::make_unique<ClearTexturesCommand>(&m.library); },
         [](Model& m) {
             for (const Material& mat : m.library.materials()) EXPECT_TRUE(mat.albedo_map.empty());
         }},
    };
    for (const ModelCase& c : cases) run_model_case(c);
}

TEST(MaterialListCommands, Refusals) {
    // These rows have no check function, because a refused command must leave the model as it was.
    // The bad indices cover both ends: -1 below the range and 5 just past it.
    const std::vector<RefusedCase> cases = {
        {"duplicate a bad index", build_library,
         [](Model& m) { return std::make_unique<DuplicateMaterialCommand>(&m.library, 5); }},
        {"rename a bad index", build_library,
         [](Model& m) { return std::make_unique<RenameMaterialCommand>(&m.library, -1, "X"); }},
        {"rename to an empty name", build_library,
         [](Model& m) { return std::make_unique<RenameMaterialCommand>(&m.library, 0, ""); }},
        {"delete a material other than the last", build_library,
         [](Model& m) {
             // Faces and nodes name a material by its position in the library. Taking out index 3
             // would move M4 from 4 to 3 and change what its users show, so an unused material is
             // refused too unless it is the last.
             return std::make_unique<DeleteMaterialCommand>(&m.library, &m.document, nullptr, 3);
         }},
        {"delete a bad index", build_library,
         [](Model& m) {
             return std::make_unique<DeleteMaterialCommand>(&m.library, &m.document, nullptr, 5);
         }},
        {"set a factor of a bad index", build_library,
         [](Model& m) { return std::make_unique<SetMaterialPbrCommand>(&m.library, 9, 2, 1.0f); }},
        {"an unknown factor kind", build_library,
         [](Model& m) { return std::make_unique<SetMaterialPbrCommand>(&m.library, 0, 7, 1.0f); }},
        {"placement of a bad index", build_library,
         [](Model& m) {
             return std::make_unique<SetMaterialUvCommand>(&m.library, 5,
                                                           std::array<float, 2>{1, 1},
                                                           std::array<float, 2>{0, 0}, 0.0f, 0);
         }},
    };
    for (const RefusedCase& c : cases) run_refused_case(c);
    // The label depends on the kind alone, so a null library is enough here. An unknown kind such
    // as 7 falls back to the general text.
    EXPECT_EQ(SetMaterialPbrCommand(nullptr, 0, 7, 0.0f).label(), "Set Material PBR");
    EXPECT_EQ(SetMaterialPbrCommand(nullptr, 0, 2, 0.0f).label(), "Set Material Metallic");
}

// The last material is kept while anything in the document uses it.
TEST(DeleteMaterialCommand, RefusedWhileAnythingUsesTheMaterial) {
    // Each builder fills the library itself and then uses material 4 in one place. As 4 is the
    // last material, its position cannot be the reason for the refusal; the use has to be.
    const std::vector<std::pair<const char*, std::function<void(Model&)>>> uses = {
        {"a face of the model mesh",
         [](Model& m) {
             build_library(m);
             add_flat_triangle(m.mesh(), 0, 1, 0, 4);
         }},
        {"a back face",
         [](Model& m) {
             build_library(m);
             add_flat_triangle(m.mesh(), 0, 1, 0, 1);
             // The front of the face has material 1, and 4 appears just in the extras. A search
             // that read only the material field of each face would miss this use.
             m.mesh().set_face_extras(0, FaceExtras{4, 1, 1});
         }},
        {"only a node's mesh",
         [](Model& m) {
             build_library(m);
             // The model mesh has no faces in this case, so the search must also look into the
             // meshes of the nodes.
             SceneNode* g = m.document.create_group(m.document.root(), "g");
             add_flat_triangle(g->mesh, 0, 1, 0, 4);
         }},
        {"a definition's mesh",
         [](Model& m) {
             build_library(m);
             // No instance of this definition is placed. Its mesh still counts, since an instance
             // created later would show material 4.
             ComponentDefinition def;
             def.id = "d";
             add_flat_triangle(def.mesh, 0, 1, 0, 4);
             m.document.add_definition(std::move(def));
         }},
        {"a node's material",
         [](Model& m) {
             build_library(m);
             SceneNode* g = m.document.create_group(m.document.root(), "g");
             // `g` now points to the inner group, two levels below the root, so looking at the
             // root's direct children is not enough. The node has the material itself and no face
             // with it.
             g = m.document.create_group(g, "inner");
             g->material = 4;
         }},
    };
    for (const auto& [name, build] : uses) {
        run_refused_case({name, build, [](Model& m) {
                              return std::make_unique<DeleteMaterialCommand>(
                                  &m.library, &m.document, nullptr, 4);
                          }});
    }
}

TEST(DeleteMaterialCommand, UndoAppendsTheSameMaterialAgain) {
    Model m;
    build_library(m);
    // A dead face that used it does not keep it.
    add_flat_triangle(m.mesh(), 0, 1, 0, 4);
    // The dead slot keeps its material number 4, so the search has to test the alive flag before
    // it compares materials.
    m.mesh().faces().write(0).alive = 0;
    DeleteMaterialCommand command(&m.library, &m.document, nullptr, 4);
    command.redo();
    ASSERT_TRUE(command.executed);
    // The command keeps its own copy of the material, because after the delete the library no
    // longer has the data that undo needs.
    EXPECT_EQ(command.saved.name, "M4");
    command.undo();
    // Undo adds the copy at the end, which is index 4 again because just the last material can be
    // deleted. The id must stay "mat_4" and not be made anew, or the material would come back as a
    // different one.
    EXPECT_EQ(command.index, 4);
    EXPECT_EQ(m.library.get(4)->albedo_map, "");
    EXPECT_EQ(m.library.get(4)->id, "mat_4");
}

TEST(MaterialListCommands, RedoAfterUndoAppendsAgain) {
    Model m;
    build_library(m);
    CommandHistory history;
    auto add = std::make_unique<AddMaterialCommand>(&m.library, Material{});
    // The address is taken before the move below empties `add`. The history owns the command from
    // then on, and the pointer is good as long as the history keeps it.
    AddMaterialCommand* command = add.get();
    history.execute(std::move(add));
    history.undo();
    // While the material is out of the library the command has no valid index, and -1 says so.
    // Redo appends again and gets 5, the same place as before.
    EXPECT_EQ(command->index, -1);
    history.redo();
    EXPECT_EQ(command->index, 5);
}

// Undoing a metallic change writes only metallic back.
TEST(SetMaterialPbrCommand, UndoWritesOnlyItsOwnFactor) {
    Model m;
    build_library(m);
    SetMaterialPbrCommand command(&m.library, 0, 2, 1.0f);
    command.redo();
    // Changes another property of the same material between redo and undo. An undo that put back a
    // saved copy of the whole material would lose this albedo; the command must restore metallic
    // to 0 and leave the red in place.
    m.library.set_albedo(0, 1.0f, 0.0f, 0.0f);
    command.undo();
    EXPECT_EQ(m.library.get(0)->metallic, 0.0f);
    EXPECT_EQ(m.library.get(0)->albedo, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
}

TEST(ClearTexturesCommand, RecordsOnceAndIsANoOpWithoutTextures) {
    Model m;
    build_library(m);
    ClearTexturesCommand command(&m.library);
    command.redo();
    // The record lists the materials that had a map, M1 and M3, in library order with the index
    // first. The other three had nothing to clear and are left out.
    ASSERT_EQ(command.cleared.size(), 2u);
    EXPECT_EQ(command.cleared[0].first, 1);
    EXPECT_EQ(command.cleared[1].first, 3);
    CommandHistory history;
    // The maps are already gone, so this second command finds nothing to do. The history then adds
    // no undo step but keeps a note of the command as a no-op.
    history.execute(std::make_unique<ClearTexturesCommand>(&m.library));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_NE(history.last_noop(), nullptr);
}

// The model mesh with default and painted faces; a group painted 7 with a default face; an
// unpainted group; two instances of one definition whose mesh has a face of material 7
// and a default one.
void build_replace(Model& m) {
    Document& d = m.document;
    // The last argument is the material of the face, so the three faces hold 0, 7 and 3. On a face
    // 0 stands for the default, while a node without a material holds -1. The replacement works on
    // these numbers, so the library is not filled.
    add_flat_triangle(m.mesh(), 0, 1, 0, 0);
    add_flat_triangle(m.mesh(), 0, 1, 0, 7);
    add_flat_triangle(m.mesh(), 0, 1, 0, 3);
    SceneNode* painted = d.create_group(d.root(), "painted");
    painted->material = 7;
    add_flat_triangle(painted->mesh, 0, 1, 0, 0);
    // This group lies under the painted one but has no material of its own. The replacement judges
    // each node by its own value, so "default to 4" writes 4 here although the parent has 7.
    d.create_group(painted, "plain");
    ComponentDefinition def;
    def.id = "chair";
    add_flat_triangle(def.mesh, 0, 1, 0, 7);
    add_flat_triangle(def.mesh, 0, 1, 0, 0);
    d.add_definition(std::move(def));
    // Instances name their definition by id, so `def` can be moved away first. Both instances
    // share the one mesh stored in the definition, and neither has a material of its own.
    d.create_instance(d.root(), "chair", "c1", Mat4{}, false);
    d.create_instance(painted, "chair", "c2", Mat4{}, false);
}

std::vector<std::int32_t> materials_of(const Mesh& mesh) {
    std::vector<std::int32_t> out;
    // Reads the slots in index order without testing the alive flag, so entry i of the result
    // belongs to face i.
    for (const Face& f : mesh.faces()) out.push_back(f.material);
    return out;
}

TEST(ReplaceMaterialCommand, DefaultToMaterialAndBack) {
    using Ids = std::vector<std::int32_t>;
    run_model_case({"default to 4", build_replace,
                    [](Model& m) {
                        // As the source, -1 means the default and matches both forms of it: faces
                        // with 0 and nodes with -1. The model faces go from {0, 7, 3} to {4, 7,
                        // 3}, and the node painted 7 is left alone.
                        return std::make_unique<ReplaceMaterialCommand>(&m.document, &m.mesh(),
                                                                        -1, 4);
                    },
                    [](Model& m) {
                        Document& d = m.document;
                        EXPECT_EQ(materials_of(m.mesh()), (Ids{4, 7, 3}));
                        EXPECT_EQ(materials_of(d.find_node_by_name("painted")->mesh), (Ids{4}));
                        EXPECT_EQ(materials_of(d.definitions[0].mesh), (Ids{7, 4}));
                        EXPECT_EQ(d.find_node_by_name("painted")->material, 7);
                        EXPECT_EQ(d.find_node_by_name("plain")->material, 4);
                        EXPECT_EQ(d.find_node_by_name("c1")->material, 4);
                    }});
    run_model_case({"7 to default", build_replace,
                    [](Model& m) {
                        // As the target, -1 is written in the form each place uses: faces get 0
                        // and the painted node gets -1. Storing -1 in a face would fail the checks
                        // below.
                        return std::make_unique<ReplaceMaterialCommand>(&m.document, &m.mesh(),
                                                                        7, -1);
                    },
                    [](Model& m) {
                        Document& d = m.document;
                        EXPECT_EQ(materials_of(m.mesh()), (Ids{0, 0, 3}));
                        EXPECT_EQ(materials_of(d.definitions[0].mesh), (Ids{0, 0}));
                        EXPECT_EQ(d.find_node_by_name("painted")->material, -1);
                        EXPECT_EQ(d.find_node_by_name("plain")->material, -1);
                    }});
}

TEST(ReplaceMaterialCommand, SharedDefinitionMeshIsRecordedOnce) {
    Model m;
    build_replace(m);
    // Material 7 is on one model face, one face of the definition and one node. A walk that
    // recorded the definition's mesh at each instance would list its face twice.
    ReplaceMaterialCommand command(&m.document, &m.mesh(), 7, 2);
    command.redo();
    // Model face 1, the definition's face 0 once (two instances show it).
    ASSERT_EQ(command.face_changes.size(), 2u);
    ASSERT_EQ(command.meshes.size(), 2u);
    // A face change does not point to a mesh. It holds an index into `meshes`, and `resolve` turns
    // that entry into the mesh as it is now; the model mesh comes first.
    EXPECT_EQ(command.resolve(command.meshes[command.face_changes[0].mesh]), &m.mesh());
    EXPECT_EQ(command.resolve(command.meshes[command.face_changes[1].mesh]),
              &m.document.definitions[0].mesh);
    EXPECT_EQ(command.node_changes.size(), 1u);
}

// The definition list may grow (and move its meshes) between a replacement and its undo: the
// record names a definition's mesh by the definition, not by its address, so undo and redo
// reach the mesh where it is now (the address build runs this under AddressSanitizer, which
// would stop at the write through the old address).
TEST(ReplaceMaterialCommand, UndoFindsADefinitionMeshThatMoved) {
    Model m;
    build_replace(m);
    CommandHistory history;
    history.execute(std::make_unique<ReplaceMaterialCommand>(&m.document, &m.mesh(), 7, 2));
    ASSERT_EQ(history.size(), 1u);
    const Mesh* before = &m.document.definitions[0].mesh;
    // Adds enough definitions to make the list grow several times after the replacement was
    // recorded.
    for (int i = 0; i < 64; ++i) {
        ComponentDefinition extra;
        extra.id = "extra" + std::to_string(i);
        m.document.add_definition(std::move(extra));
    }
    // Definitions keep their address while the list grows; the record finds it by id anyway.
    EXPECT_EQ(&m.document.definitions[0].mesh, before);
    using Ids = std::vector<std::int32_t>;
    history.undo();
    // Undo writes 7 back to face 0 of the definition. Face 1 had the default and was never part of
    // the record, so it stays 0 through undo and redo.
    EXPECT_EQ(materials_of(m.document.definitions[0].mesh), (Ids{7, 0}));
    history.redo();
    EXPECT_EQ(materials_of(m.document.definitions[0].mesh), (Ids{2, 0}));
    // A definition deleted since is skipped; the rest is undone.
    m.document.definitions.erase(m.document.definitions.begin());
    // With "chair" gone, the first place in the list belongs to "extra0", whose mesh is empty.
    // Looking the definition up by position would reach the wrong mesh; by id it is not found and
    // the step is passed over.
    history.undo();
    EXPECT_EQ(materials_of(m.mesh())[1], 7);
}

TEST(ReplaceMaterialCommand, NothingToReplaceIsANoOp) {
    // Builds a new model for each call and returns how many steps the history recorded, so the
    // pairs cannot affect one another.
    const auto make_history_case = [](std::int64_t from, std::int64_t to) {
        Model m;
        build_replace(m);
        CommandHistory history;
        history.execute(std::make_unique<ReplaceMaterialCommand>(&m.document, &m.mesh(), from, to));
        return history.size();
    };
    EXPECT_EQ(make_history_case(7, 7), 0u);
    EXPECT_EQ(make_history_case(12, 3), 0u);
    // 2^40 does not fit in 32 bits, and cutting it down would leave 0, the default of a face. It
    // must be refused, not shortened. The cast comes before the shift because shifting a 32-bit
    // int by 40 is undefined.
    EXPECT_EQ(make_history_case(7, std::int64_t(1) << 40), 0u);
    // The one pair with work to do: material 3 is on a single model face. It shows that the zeros
    // above do not come from the setup.
    EXPECT_EQ(make_history_case(3, 5), 1u);
}

TEST(MaterialUsage, FindsEveryKindOfUse) {
    Model m;
    build_replace(m);
    EXPECT_TRUE(wex_material_used(m.document, nullptr, 3));   // model face
    EXPECT_TRUE(wex_material_used(m.document, nullptr, 7));   // node and definition
    EXPECT_FALSE(wex_material_used(m.document, nullptr, 5));
    // Unpainted nodes hold -1, but that means no material, so it does not count as a use.
    EXPECT_FALSE(wex_material_used(m.document, nullptr, -1));
    Mesh other;
    // Material 3 is just on the model mesh. With the empty mesh searched in its place, the same
    // question that was true above gives false.
    EXPECT_FALSE(wex_material_used(m.document, &other, 3));  // the given mesh replaces the root's
}

}  // namespace
}  // namespace zelkor
