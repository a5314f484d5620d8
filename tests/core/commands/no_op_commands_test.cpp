// Commands whose run finds nothing to change: each row runs one command class on a small
// document (a cube group, a definition) where its run changes nothing, and the history must
// hold it aside (no undo step) with the document exactly as it was.
#include <gtest/gtest.h>

#include "core/commands/annotation_commands.h"
#include "core/commands/arrays.h"
#include "core/commands/curve_commands.h"
#include "core/commands/definition_commands.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/explode.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/face_clipboard.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/import_document.h"
#include "core/commands/label_commands.h"
#include "core/commands/local_topology_commands.h"
#include "core/commands/modelling_commands.h"
#include "core/commands/node_properties.h"
#include "core/commands/paste_faces.h"
#include "core/commands/repair_commands.h"
#include "core/commands/shape_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/commands/visibility.h"
#include "core/document/material.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using Make = std::function<std::unique_ptr<Command>(Document&)>;

// Rows hold a name and a factory and no expected mesh, since the expected outcome is the same for
// each: no step and an unchanged document. The factory receives the built document, so rows find
// their nodes and meshes there and not in the test body.
struct NoOpRow {
    const char* name;
    Make make;
};

// The cube group every row starts from: faces 0..5 (1 is the top at z = 1), vertices 4..7
// on the top, no soft edge, nothing hidden, every face on material 0 and layer 0, the
// identity transform, one open curve above the cube. After it, the last child: an instance
// "I" of the definition "D".
SceneNode* cube_node(Document& d) {
    // Relies on build adding the cube group before the instance; a node put in front of it would
    // redirect most rows.
    return d.root()->children.front().get();
}
Mesh& cube_mesh(Document& d) {
    return cube_node(d)->mesh;
}
SceneNode* instance_node(Document& d) {
    // The instance must stay the last child of the root: the reparent row is a no-op for that
    // reason alone.
    return d.root()->children.back().get();
}

// Changes here reach every row. The names "N", "D", "Door" and "Openings", the definition index 0,
// the curve index 0 and the order of the children are all repeated in rows below, which stop being
// no-ops if one side changes alone.
void build(Document& d) {
    SceneNode* group = testing_fixtures::add_cube_group(d, d.root(), "N");
    group->mesh.add_curve({{0, 0, 3}, {1, 0, 3}}, false);
    ComponentDefinition definition;
    definition.id = "D";
    definition.name = "Door";
    definition.category = "Openings";
    // The definition goes in before the instance that refers to it by its id "D". It is moved from
    // here, so it must not be read afterwards.
    d.add_definition(std::move(definition));
    d.create_instance(d.root(), "D", "I", Mat4{}, true);
}

// Makes a new case per row, with build setting up its document. The library pointer is shared by
// the rows, so a row that altered the library would be felt by those after it; null means the rows
// work without one.
void run_rows(const std::vector<NoOpRow>& rows, MaterialLibrary* library = nullptr) {
    for (const NoOpRow& row : rows) {
        testing::DocumentCommandCase c;
        c.name = row.name;
        c.build = build;
        c.make = row.make;
        c.library = library;
        testing::run_document_case(c);
    }
}

// These ids match the cube described above: face 1 and vertices 4 to 7 all lie at z = 1. Rows use
// them where the selection is real and the transform is what does nothing.
const std::vector<std::uint32_t> kTopFace{1};
const std::vector<std::uint32_t> kTopVertices{4, 5, 6, 7};

TEST(NoOpCommands, FaceAndVertexTransformsThatMoveNothing) {
    // Fits the top face exactly: centred at (0.5, 0.5, 1) with half extents 0.5, 0.5 and 0, so its
    // full size is (1, 1, 0). The row that uses it asks for that very size, which makes the scale
    // factor 1 along both sides, and the flat third axis has no size to divide by.
    OrientedBox frame;
    frame.centre = {0.5f, 0.5f, 1.0f};
    frame.axis0 = {1, 0, 0};
    frame.axis1 = {0, 1, 0};
    frame.axis2 = {0, 0, 1};
    frame.half_extents = {0.5f, 0.5f, 0};
    run_rows({
        {"translate faces by zero",
         [](Document& d) {
             return std::make_unique<TranslateFacesCommand>(&cube_mesh(d), kTopFace, Vec3{});
         }},
        {"translate no faces",
         [](Document& d) {
             // The counterpart of the row above: a real move of 1 along z, but nothing selected.
             // Together they cover both ways a transform can come to nothing.
             return std::make_unique<TranslateFacesCommand>(
                 &cube_mesh(d), std::vector<std::uint32_t>{}, Vec3{0, 0, 1});
         }},
        {"rotate faces by no angle",
         [](Document& d) {
             // The axis is valid, so the zero angle alone makes this a no-op.
             return std::make_unique<RotateFacesCommand>(&cube_mesh(d), kTopFace, Vec3{},
                                                         Vec3{0, 0, 1}, 0.0f);
         }},
        {"scale faces by one",
         [](Document& d) {
             return std::make_unique<ScaleFacesCommand>(&cube_mesh(d), kTopFace, Vec3{},
                                                        Vec3{1, 1, 1});
         }},
        {"scale faces to the frame's own size",
         [&](Document& d) {
             // The lambda takes `frame` by reference, which holds because run_rows finishes before
             // this test returns.
             return make_scale_faces_in_frame_command(&cube_mesh(d), kTopFace, frame,
                                                      Vec3{1, 1, 0});
         }},
        {"flatten a face onto its own plane",
         [](Document& d) {
             // The plane passes through (0, 0, 1) with normal +z, where the four corners of the
             // top face already lie.
             return std::make_unique<FlattenFacesToPlaneCommand>(&cube_mesh(d), kTopFace,
                                                                 Vec3{0, 0, 1}, Vec3{0, 0, 1});
         }},
        {"move vertices by zero",
         [](Document& d) {
             return std::make_unique<MoveVerticesCommand>(&cube_mesh(d), kTopVertices, Vec3{});
         }},
        {"rotate vertices by no angle",
         [](Document& d) {
             return std::make_unique<RotateVerticesCommand>(&cube_mesh(d), kTopVertices, Vec3{},
                                                            Vec3{0, 0, 1}, 0.0f);
         }},
        {"scale vertices by one",
         [](Document& d) {
             return std::make_unique<ScaleVerticesCommand>(&cube_mesh(d), kTopVertices, Vec3{},
                                                           1.0f);
         }},
        {"mirror no vertices",
         [](Document& d) {
             // The mirror plane z = 0 would move the top of the cube to z = -1, so it is the empty
             // list that keeps the mesh unchanged.
             return std::make_unique<MirrorVerticesCommand>(
                 &cube_mesh(d), std::vector<std::uint32_t>{}, Vec3{}, Vec3{0, 0, 1}, true);
         }},
        {"mirror no faces",
         [](Document& d) {
             return std::make_unique<MirrorFacesCommand>(
                 &cube_mesh(d), std::vector<std::uint32_t>{}, Vec3{}, Vec3{1, 0, 0}, &cube_mesh(d));
         }},
        {"split by a plane that misses",
         [](Document& d) {
             // The plane z = 5 passes above the cube, which ends at z = 1, and above the curve at
             // z = 3.
             return std::make_unique<SplitMeshByPlaneCommand>(&cube_mesh(d), Vec3{0, 0, 5},
                                                              Vec3{0, 0, 1});
         }},
        {"cap a plane with no open loop",
         [](Document& d) {
             // The plane touches the cube along its top, but a closed cube has no naked edges
             // there from which a loop could be made.
             return std::make_unique<SliceCapCommand>(&cube_mesh(d), Vec3{0, 0, 1}, Vec3{0, 0, 1},
                                                      Vec3{0, 0, 1});
         }},
        {"slice without a mesh",
         [](Document&) {
             // The command gets a null mesh and must survive being run, asked whether it did
             // anything, and dropped.
             return std::make_unique<SliceByPlaneCommand>(nullptr, Vec3{}, Vec3{0, 0, 1}, true,
                                                          true);
         }},
    });
}

TEST(NoOpCommands, EdgeFlagSweepsThatFindNothing) {
    // Faces of the cube that share an edge stand at 90 degrees, far above the limit of 10 and far
    // from coplanar. Soften and join are run twice, once over the whole mesh and once with a list,
    // because the two constructors choose their candidates differently.
    run_rows({
        {"harden a mesh with no soft edge",
         [](Document& d) { return std::make_unique<HardenEdgesCommand>(&cube_mesh(d)); }},
        {"soften where every corner is sharper",
         [](Document& d) { return std::make_unique<SoftenEdgesCommand>(&cube_mesh(d), 10.0f); }},
        {"soften listed edges where none qualifies",
         [](Document& d) {
             return std::make_unique<SoftenEdgesCommand>(&cube_mesh(d), 10.0f,
                                                         std::vector<std::uint32_t>{0, 1});
         }},
        {"join faces with no coplanar neighbour",
         [](Document& d) { return std::make_unique<JoinFacesCommand>(&cube_mesh(d), 0.999f); }},
        {"join listed faces with no coplanar neighbour",
         [](Document& d) {
             return std::make_unique<JoinFacesCommand>(&cube_mesh(d),
                                                       std::vector<std::uint32_t>{0, 1}, 0.999f);
         }},
    });
}

TEST(NoOpCommands, NodeTransformsAndTextsLeftAsTheyWere) {
    run_rows({
        {"set the transform the node has",
         [](Document& d) {
             // A default Mat4 is the identity, the transform the cube group already has.
             return std::make_unique<SetNodeTransformCommand>(&d, cube_node(d), Mat4{});
         }},
        {"nudge by zero",
         [](Document& d) {
             // Five rows pass the same zero vector and factor 1 and differ in the mode number: 0
             // nudges, 1 sets the translation, 2 scales, 3 sets the scale, 4 rotates. On a node
             // with the identity transform those arguments are neutral in each mode: adding zero,
             // multiplying by one, or setting what is there.
             return std::make_unique<NodeTransformCommand>(&d, cube_node(d), 0, Vec3{}, 1.0f);
         }},
        {"set the translation it has",
         [](Document& d) {
             return std::make_unique<NodeTransformCommand>(&d, cube_node(d), 1, Vec3{}, 1.0f);
         }},
        {"scale by one",
         [](Document& d) {
             return std::make_unique<NodeTransformCommand>(&d, cube_node(d), 2, Vec3{}, 1.0f);
         }},
        {"set the scale it has",
         [](Document& d) {
             return std::make_unique<NodeTransformCommand>(&d, cube_node(d), 3, Vec3{}, 1.0f);
         }},
        {"rotate by no angle",
         [](Document& d) {
             return std::make_unique<NodeTransformCommand>(&d, cube_node(d), 4, Vec3{}, 1.0f);
         }},
        {"bake the identity",
         [](Document& d) { return std::make_unique<BakeNodeTransformCommand>(&d, cube_node(d)); }},
        {"rename a node to its name",
         [](Document& d) { return std::make_unique<RenameNodeCommand>(&d, cube_node(d), "N"); }},
        {"rename a definition to its name",
         [](Document& d) { return std::make_unique<RenameDefinitionCommand>(&d, 0, "Door"); }},
        {"give a definition its category",
         [](Document& d) {
             // Index 0 is the definition "D", whose category build set to this same text. The
             // comparison is with the stored value, so both texts have to stay alike.
             return std::make_unique<SetDefinitionCategoryCommand>(&d, 0, "Openings");
         }},
    });
}

TEST(NoOpCommands, ShapesThatMakeNoFace) {
    // A shape with one measure at zero has no area, so no face may be added. The other arguments
    // are ordinary ones, which ties the refusal to the single zero.
    run_rows({
        {"rectangle of no width",
         [](Document& d) {
             return std::make_unique<CreateRectangleCommand>(&cube_mesh(d), Vec3{3, 0, 0}, 0.0f,
                                                             1.0f, 0.0f);
         }},
        {"quad in no mesh",
         [](Document&) {
             // The four corners coincide as well, so this row has neither a mesh to add to nor a
             // quad to add.
             const Vec3 p{3, 0, 0};
             return std::make_unique<CreateQuadCommand>(nullptr, p, p, p, p);
         }},
        {"polygon of no radius",
         [](Document& d) {
             return std::make_unique<CreatePolygonCommand>(&cube_mesh(d), Vec3{3, 0, 0}, 0.0f, 6);
         }},
        {"circle of no radius",
         [](Document& d) {
             return std::make_unique<CreateCircleCommand>(&cube_mesh(d), Vec3{3, 0, 0}, 0.0f, 24);
         }},
        {"arc of no sweep",
         [](Document& d) {
             // The start point lies 1 from the centre, so the radius is fine and the sweep of 0 is
             // what leaves nothing to draw.
             return std::make_unique<CreateArcCommand>(&cube_mesh(d), Vec3{3, 0, 0}, Vec3{4, 0, 0},
                                                       0.0f, 12, true);
         }},
    });
}

TEST(NoOpCommands, RefusalsAndEmptyRunsOfTheOtherCommandClasses) {
    // Lives in the test body because two rows capture it by reference and run_rows receives its
    // address; it outlasts the run of the rows.
    MaterialLibrary library = default_material_library();
    // Static, so that the merge row can take its address without a capture and the mesh outlives
    // every command that points to it.
    static const Mesh empty_mesh;
    // The cube has 6 faces, so neither id names one. Two ids check that a list is gone through
    // without any of its members being found.
    const std::vector<std::uint32_t> missing{998, 999};
    run_rows(
        {
            // Annotations and curves.
            {"erase a guide that is not there",
             [](Document& d) { return std::make_unique<EraseGuideCommand>(&cube_mesh(d), 3); }},
            {"clear guides when there are none",
             [](Document& d) { return std::make_unique<ClearGuidesCommand>(&cube_mesh(d)); }},
            {"clear dimensions when there are none",
             [](Document& d) { return std::make_unique<ClearDimensionsCommand>(&cube_mesh(d)); }},
            {"add a guide to no mesh",
             [](Document&) {
                 return std::make_unique<AddGuideCommand>(nullptr, Vec3{}, Vec3{1, 0, 0}, 0);
             }},
            {"copy a curve that is not there",
             [](Document& d) {
                 // The cube's mesh has one curve, index 0, so 5 is past the end. The translation
                 // is a real one: a copy of an existing curve would have shown up.
                 return std::make_unique<CopyCurvesCommand>(
                     &cube_mesh(d), std::vector<std::uint64_t>{5}, Mat4::translation({1, 0, 0}));
             }},
            {"move a curve by the identity",
             [](Document& d) {
                 // Here the curve does exist, and the identity matrix leaves its points where they
                 // are.
                 return std::make_unique<TransformCurvesCommand>(
                     &cube_mesh(d), std::vector<std::uint64_t>{0}, Mat4{}, "Move");
             }},
            {"add a curve to no mesh",
             [](Document&) {
                 return std::make_unique<AddCurveCommand>(
                     nullptr, std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}, false, "Line");
             }},
            // Arrays, components and the tree.
            {"array a face that is not there",
             [](Document& d) {
                 return std::make_unique<ArrayCommand>(&cube_mesh(d), 99, 3, Vec3{2, 0, 0});
             }},
            {"array an unknown definition",
             [](Document& d) {
                 // The parent, the count of 3 and the step are usable; the unknown id "none" is
                 // what stops the array.
                 return std::make_unique<ArrayInstancesCommand>(&d, d.root(), "none", 3,
                                                                Vec3{2, 0, 0}, Mat4{});
             }},
            {"make a component of an instance",
             [](Document& d) {
                 return std::make_unique<MakeComponentFromNodeCommand>(&d, instance_node(d), "C");
             }},
            {"make a group unique",
             [](Document& d) {
                 // The cube group holds its own mesh and is no instance, so there is no shared
                 // definition to part from.
                 return std::make_unique<MakeInstanceUniqueCommand>(&d, cube_node(d));
             }},
            {"explode a node that is not a child",
             [](Document& d) {
                 // The root is given both as the parent and as the node to explode. It is not
                 // among its own children, so there is nothing to take out and replace.
                 return std::make_unique<ExplodeInstanceCommand>(d.root(), d.root(),
                                                                 &d.model_mesh(), Mat4{}, &d);
             }},
            {"place an instance under no parent",
             [](Document& d) {
                 // The definition "D" exists, so the missing parent is the one reason for the
                 // refusal; the next row turns this round, with a valid parent and an unknown
                 // definition.
                 return std::make_unique<CreateInstanceCommand>(&d, nullptr, "D", "X", Mat4{}, -1);
             }},
            {"place an instance of a definition that does not exist",
             [](Document& d) {
                 return std::make_unique<CreateInstanceCommand>(&d, d.root(), "none", "X", Mat4{}, -1);
             }},
            {"delete the root",
             [](Document& d) { return std::make_unique<DeleteNodeCommand>(&d, d.root()); }},
            {"duplicate the root",
             [](Document& d) {
                 return std::make_unique<DuplicateNodeCommand>(&d, d.root(), false);
             }},
            {"move the last child to the end of its own parent",
             [](Document& d) {
                 // Taking out the last child and appending it to the same parent gives the same
                 // order. With cube_node in its place the children would swap and the row would
                 // record a step.
                 return std::make_unique<ReparentNodeCommand>(&d, instance_node(d), d.root());
             }},
            {"delete a label that is not there",
             [](Document& d) { return std::make_unique<DeleteLabelCommand>(&d, 4); }},
            {"import against a material list that moved",
             [&](Document& d) {
                 // The import is told of a material count one higher than the library has, so the
                 // two disagree and it must refuse. The size is read when the row runs, so the
                 // mismatch of 1 holds whatever the default library contains.
                 return std::make_unique<ImportDocumentCommand>(
                     &d, &library, std::make_unique<SceneNode>(),
                     std::vector<ComponentDefinition>{}, library.size() + 1,
                     std::vector<Material>{});
             }},
            // Erasing, painting, layers and visibility.
            {"erase an edge that is not there",
             [](Document& d) { return std::make_unique<EraseEdgeCommand>(&cube_mesh(d), 999); }},
            {"erase a face that is not there",
             [](Document& d) { return std::make_unique<EraseFaceCommand>(&cube_mesh(d), 999); }},
            {"erase faces that are not there",
             [&](Document& d) {
                 return std::make_unique<EraseFacesCommand>(&cube_mesh(d),
                                                            std::vector<std::uint32_t>(missing));
             }},
            {"paint a face its own material",
             [](Document& d) { return std::make_unique<PaintFaceCommand>(&cube_mesh(d), 0, 0); }},
            {"paint faces their own material",
             [](Document& d) {
                 // Every face starts on material 0, so painting 0 and 1 with 0 changes neither.
                 // The layer row below works the same way with layer 0.
                 return std::make_unique<PaintFacesCommand>(&cube_mesh(d),
                                                            std::vector<std::uint32_t>{0, 1}, 0);
             }},
            {"put faces on their own layer",
             [](Document& d) {
                 return std::make_unique<SetFacesLayerCommand>(&cube_mesh(d),
                                                               std::vector<std::uint32_t>{0, 1}, 0);
             }},
            {"replace a material no face has",
             [](Document& d) {
                 // No face has material 7, so nothing is replaced, although 8 differs from it. The
                 // next row is the opposite case: faces are found on layer 0, but the new layer is
                 // the old one.
                 return std::make_unique<ReplaceMaterialIdCommand>(&cube_mesh(d), 7, 8);
             }},
            {"replace a layer by itself",
             [](Document& d) {
                 return std::make_unique<ReplaceLayerIdCommand>(&cube_mesh(d), 0, 0);
             }},
            {"paint a layer no face is on",
             [](Document& d) {
                 // Layer 5 holds no face, so material 2 reaches nothing.
                 return std::make_unique<SetLayerMaterialCommand>(&cube_mesh(d), 5, 2);
             }},
            {"move a material's faces to the layer they are on",
             [](Document& d) {
                 // The cube's faces match material 0 and are on layer 0 already: matching faces is
                 // not enough, one must really change for a step to be recorded.
                 return std::make_unique<SetMaterialLayerCommand>(&cube_mesh(d), 0, 0);
             }},
            {"show the faces of a shown layer",
             [](Document& d) {
                 return std::make_unique<SetFacesVisibleByLayerCommand>(&cube_mesh(d), 0, true);
             }},
            {"show the faces of a shown material",
             [](Document& d) {
                 return std::make_unique<SetFacesVisibleByMaterialCommand>(&cube_mesh(d), 0, true);
             }},
            {"show a shown layer",
             [](Document& d) {
                 // This acts on the layer itself, while the two rows before it act on the faces
                 // picked by layer and by material. Build hides nothing, so all three find what
                 // they ask for.
                 return std::make_unique<SetLayerVisibleCommand>(&cube_mesh(d), 0, true);
             }},
            {"bake texture coordinates of faces that are not there",
             [&](Document& d) {
                 return std::make_unique<BakeProjectedUvCommand>(&cube_mesh(d), &library, missing);
             }},
            {"hide faces that are not there",
             [&](Document& d) {
                 return std::make_unique<HideFacesCommand>(&cube_mesh(d), missing);
             }},
            {"show shown faces",
             [](Document& d) {
                 return std::make_unique<ShowFacesCommand>(&cube_mesh(d),
                                                           std::vector<std::uint32_t>{0, 1});
             }},
            {"unhide a mesh with nothing hidden",
             [](Document& d) { return std::make_unique<UnhideAllCommand>(&cube_mesh(d)); }},
            {"show an empty hidden record",
             [](Document&) { return std::make_unique<ShowIsolatedCommand>(HiddenSurroundings{}); }},
            {"toggle the root",
             [](Document& d) { return std::make_unique<SetNodeVisibleCommand>(&d, d.root()); }},
            // Splitting, modelling and repair.
            {"split a face by a plane that misses it",
             [](Document& d) {
                 // Face 1 lies at z = 1, wholly on one side of the plane z = 5, so the split finds
                 // no crossing.
                 return std::make_unique<SplitFaceByPlaneCommand>(&cube_mesh(d), 1, Vec3{0, 0, 5},
                                                                  Vec3{0, 0, 1});
             }},
            {"triangulate a face that is not there",
             [](Document& d) {
                 return std::make_unique<TriangulateFaceCommand>(&cube_mesh(d), 999);
             }},
            {"triangulate an empty mesh",
             [](Document& d) { return std::make_unique<TriangulateAllCommand>(&d.model_mesh()); }},
            {"reverse the faces of an empty mesh",
             [](Document& d) { return std::make_unique<ReverseFacesCommand>(&d.model_mesh()); }},
            {"reverse faces that are not there",
             [&](Document& d) {
                 // The command is given a copy of `missing`, which stays intact for the other rows
                 // that use it.
                 return std::make_unique<ReverseFaceSubsetCommand>(
                     &cube_mesh(d), std::vector<std::uint32_t>(missing));
             }},
            {"split an edge that is not there",
             [](Document& d) {
                 // The ratio 0.5 is a valid place to split, so the unknown edge id is what refuses
                 // the command.
                 return std::make_unique<SplitEdgeCommand>(&cube_mesh(d), 999, 0.5f);
             }},
            {"inset a face that is not there",
             [](Document& d) {
                 return std::make_unique<InsetFaceCommand>(&cube_mesh(d), 999, 0.1f);
             }},
            {"extrude no faces",
             [](Document& d) {
                 return std::make_unique<ExtrudeFacesAlongVectorCommand>(
                     &cube_mesh(d), std::vector<std::uint32_t>{}, Vec3{0, 0, 1});
             }},
            {"paste an empty clipboard",
             [](Document& d) {
                 // The clipboard is shared and const, as the command takes it; made by default, it
                 // holds no faces to paste.
                 return std::make_unique<PasteFacesCommand>(
                     &cube_mesh(d), std::make_shared<const FaceClipboard>(), Vec3{});
             }},
            {"weld a mesh with no loose corner",
             [](Document& d) {
                 // The cube's corners are a full unit apart, 10,000 times the tolerance of 1e-4,
                 // so no two of them can be taken for one.
                 return std::make_unique<WeldVerticesCommand>(&cube_mesh(d), 1e-4f);
             }},
            {"stitch a closed mesh",
             [](Document& d) {
                 // In a closed mesh each edge has a face on both sides, so there is no naked edge
                 // to pair up. Filling holes and repairing the cube come to nothing for the same
                 // reason.
                 return std::make_unique<StitchNakedEdgesCommand>(&cube_mesh(d), 1e-4f);
             }},
            {"fill the holes of a closed mesh",
             [](Document& d) { return std::make_unique<FillHolesCommand>(&cube_mesh(d)); }},
            {"merge an empty mesh",
             [](Document& d) {
                 // The target is the real cube and the source has no content, so appending it must
                 // not leave even an empty step in the history.
                 return std::make_unique<MergeMeshCommand>(&cube_mesh(d), &empty_mesh, Mat4{});
             }},
            {"repair a closed mesh",
             [](Document& d) {
                 return std::make_unique<RepairTopologyCommand>(&cube_mesh(d), 1e-4f);
             }},
        },
        &library);
}

}  // namespace
}  // namespace zelkor
