// The one bound of every number a model holds, as the load, the save and the checks give it:
// a value past 1e12 (or not finite) in any record is refused on load naming its line, a model
// holding one is not saved, and points moved past the bound by their placements are refused by
// both.
#include "core/document/model_bounds.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "persist_fixtures.h"

using namespace zelkor;

namespace {

std::unique_ptr<test::ParsedModel> parse_model(std::string text) {
    return test::parse_model_text(std::move(text));
}

// Lines 1 to 3 are the header and a material, so the first of LINES is line 4.
std::string bounded_file_with(const std::string& lines) {
    return "ZELKOR 0.1\nMATERIALS 1\nm\tM\n" + lines + "ENDZELKOR\n";
}

std::string bounded_mesh_with(const std::string& lines) {
    return "MESH\nVERTICES 1\n1 0 0 0\nFACES 0\n" + lines + "ENDMESH\n";
}

struct BoundsDir {
    std::filesystem::path path;
    BoundsDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "zelkor-bounds-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~BoundsDir() { std::filesystem::remove_all(path); }
};

const std::string kPastTheBound = " lies past the model's bound of 1e12";

}  // namespace

// A guide at 1e39 (read as the largest float) is refused with its line, not clamped and kept.
TEST(ModelBounds, AGuidePastTheBoundIsRefusedOnLoadNamingItsLine) {
    auto p = parse_model(
        bounded_file_with(bounded_mesh_with("GUIDES 2\n1 0 0 0 1 0 0 0\n1 1e39 0 0 0 0 0 0\n")));
    EXPECT_FALSE(p->ok);
    EXPECT_EQ(p->message,
              "The file is damaged: line 10, entry 2 of its GUIDES block, holds a number the "
              "model cannot keep: the guide's start x = 3.4028235e+38 m lies past the model's "
              "bound of 1e12 m.");
    // Up to the bound itself, and at it, a guide loads.
    auto q =
        parse_model(bounded_file_with(bounded_mesh_with("GUIDES 1\n1 1e12 0 0 -1e12 0 0 0\n")));
    ASSERT_TRUE(q->ok) << q->message;
    ASSERT_EQ(q->mesh.guides().size(), 1u);
    EXPECT_EQ(q->mesh.guides()[0].a.x, 1e12f);
}

// Every other kind of record: one value that places geometry past the bound refuses the file,
// naming the block's entry and the value.
TEST(ModelBounds, EveryKindOfRecordIsRefusedOnLoadPastTheBound) {
    const struct {
        const char* lines;
        const char* where;  // the start of the message after "The file is damaged: "
        const char* fault;
    } cases[] = {
        {"SCENES 1\nS\t1e39 0 0 0 0 0 45 0 0 1\n", "line 5, entry 1 of its SCENES block",
         "the scene \"S\"'s eye x = 3.4028235e+38 m"},
        {"SECTIONS 1\nCut\t0 0 2e12 0 0 1 1\n", "line 5, entry 1 of its SECTIONS block",
         "the section plane \"Cut\"'s point z = 2e+12 m"},
        {"LIGHTS 1\nL\tspot 5e12 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 1\n",
         "line 5, entry 1 of its LIGHTS block", "the light \"L\"'s position x = 5e+12 m"},
        {"LABELS 1\n0 -4e12 0 1 -1\thello\n", "line 5, entry 1 of its LABELS block",
         "the label's position y = -4e+12 m"},
        {"VIEW 0 0 1e39 0 0 0 0 0 1 45 0 20\n", "line 4, its VIEW line",
         "the saved view's eye z = 3.4028235e+38 m"},
        {"INSTANCES 1\nd\tDoor\t1e15 0 0\n", "line 5, entry 1 of its INSTANCES block",
         "the instance \"Door\"'s translation x = 1e+15 m"},
        {"INSTANCES 1\nd\tDoor\t1 0 0 0 0 1 0 0 0 0 1e13 0 0 0 0 1\n",
         "line 5, entry 1 of its INSTANCES block",
         "the instance \"Door\"'s transform entry 11 = 1e+13"},
        {"GROUPS 1\nGROUP\tOuter\t0 0 2e12\nENDGROUP\n", "line 5, its GROUP line",
         "the group \"Outer\"'s translation z = 2e+12 m"},
        {"GROUPS 1\nGROUP\tOuter\t0 0 0\nGROUP\tInner\t0 -1e39 0\nENDGROUP\nENDGROUP\n",
         "line 6, its GROUP line", "the group \"Inner\"'s translation y = -3.4028235e+38 m"},
        {"GROUPS 1\nGROUP\tOuter\t0 0 0\nINSTANCE\td\tDoor\t1e15 0 0\nENDGROUP\n",
         "line 6, its INSTANCE line", "the instance \"Door\"'s translation x = 1e+15 m"},
    };
    for (const auto& c : cases) {
        auto p = parse_model(bounded_file_with(c.lines));
        EXPECT_FALSE(p->ok) << c.lines;
        EXPECT_EQ(p->message.rfind(std::string("The file is damaged: ") + c.where +
                                       ", holds a number the model cannot keep: " + c.fault,
                                   0),
                  0u)
            << c.lines << "\n"
            << p->message;
        EXPECT_NE(p->message.find(kPastTheBound), std::string::npos) << p->message;
    }
    // The annotations of a mesh block.
    const struct {
        const char* block;
        const char* message;
    } mesh_cases[] = {
        {"CURVES 1\n1 0 2 0 0 0 0 -3e12 0\n",
         "line 9, entry 1 of its CURVES block, holds a number the model cannot keep: the "
         "curve's point y = -3e+12 m"},
        {"NOTES 1\n1 0 0 0 0 0 1e39 0 0 0\tnote\n",
         "line 9, entry 1 of its NOTES block, holds a number the model cannot keep: the note's "
         "anchor z = 3.4028235e+38 m"},
        {"DIMENSIONS 1\n0 0 0 1 0 2e12 1\t\n",
         "line 9, entry 1 of its DIMENSIONS block, holds a number the model cannot keep: the "
         "dimension's end z = 2e+12 m"},
        {"MESH\nVERTICES 0\nFACES 0\nENDMESH\n", ""},
    };
    for (const auto& c : mesh_cases) {
        if (*c.message == '\0') continue;
        auto p = parse_model(bounded_file_with(bounded_mesh_with(c.block)));
        EXPECT_FALSE(p->ok) << c.block;
        EXPECT_EQ(p->message.rfind(std::string("The file is damaged: ") + c.message, 0), 0u)
            << p->message;
    }
}

// A value of a field with a range of its own past that range (a roughness or a light's
// intensity of 1e39 that an earlier build let a command set) is read as the nearest value of
// the range, and a note names the line, the field and the value: the model opens.
TEST(ModelBounds, ValuesPastTheirOwnRangeAreBroughtInWithANote) {
    const struct {
        const char* lines;
        const char* note;
    } cases[] = {
        {"SCENES 1\nS\t0 0 0 1 0 0 1e39 0 0 1\n",
         "line 5, entry 1 of its SCENES block: the scene \"S\"'s field of view = 3.4028235e+38 "
         "degrees lies outside its range, above 0 and below 180 degrees; it was read as 45"},
        {"SCENES 1\nS\t1 2 3 4 5 6 40\nSCENEPROPS 1\n0 1 1e39 0 0 0 -1 0 0 0\n",
         "line 7, entry 1 of its SCENEPROPS block: the scene \"S\"'s ortho height = "
         "3.4028235e+38 m lies outside its range, above 0 and up to 1e12 m; it was read as 1e+12"},
        {"SECTIONS 1\nCut\t0 0 0 0 1e39 1 1\n",
         "line 5, entry 1 of its SECTIONS block: the section plane \"Cut\"'s normal y = "
         "3.4028235e+38 lies outside its range of -1e12 to 1e12; it was read as 1e+12"},
        {"LIGHTS 1\nL\tpoint 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 1e39 1\n",
         "line 5, entry 1 of its LIGHTS block: the light \"L\"'s intensity = 3.4028235e+38 lies "
         "outside its range of 0 to 1e+06; it was read as 1e+06"},
        {"LABELS 1\n0 0 0 1e39 -1\thello\n",
         "line 5, entry 1 of its LABELS block: the label's height = 3.4028235e+38 m lies outside "
         "its range, above 0 and up to 1e12 m; it was read as 1e+12"},
        {"MATERIALS 1\nb\tBrick\t0.5 0.5 0.5 1e39 0.5 0\n",
         "line 5, entry 1 of its MATERIALS block: the material \"Brick\"'s opacity = "
         "3.4028235e+38 lies outside its range of 0 to 1; it was read as 1"},
        {"MATERIALUV 1\n0 1e39 1 0 0 0 0\n",
         "line 5, entry 1 of its MATERIALUV block: the material \"M\"'s tile width = "
         "3.4028235e+38 m lies outside its range, above 0 and up to 1e12 m; it was read as "
         "1e+12"},
        {"UNITS_OPTIONS -1 0 1e39 1 1 15\n",
         "line 4, its UNITS_OPTIONS line: the length snap = 3.4028235e+38 m lies outside its "
         "range, above 0 and up to 1e12 m; it was read as 1e+12"},
        {"MESH\nVERTICES 1\n1 0 0 0\nFACES 0\nDIMENSIONS 1\n0 0 0 1 0 0 1e39\t\nENDMESH\n",
         "line 9, entry 1 of its DIMENSIONS block: the dimension's value = 3.4028235e+38 lies "
         "outside its range of -1e12 to 1e12; it was read as 1e+12"},
    };
    for (const auto& c : cases) {
        auto p = parse_model(bounded_file_with(c.lines));
        ASSERT_TRUE(p->ok) << c.lines << "\n" << p->message;
        EXPECT_EQ(p->notes, std::vector<std::string>{c.note}) << c.lines;
        // Saved again, the model holds what it was read as, and reads back without a note.
        auto again = parse_model(test::model_text(p->document, p->materials, p->mesh));
        ASSERT_TRUE(again->ok) << again->message;
        EXPECT_TRUE(again->notes.empty()) << c.lines << again->notes.front();
    }
}

// A vertex at 3.4e38 is a finite float, and still refused: the sizes of a model that holds it
// are infinite. Both the line-by-line and the chunked reads of the vertex lines say so.
TEST(ModelBounds, AVertexPastTheBoundIsRefusedOnLoad) {
    const std::string expected =
        "The file is damaged: line 7, entry 2 of its VERTICES block, holds \"3.4e38\", which lies "
        "past the model's bound of 1e12 m.";
    auto p = parse_model(
        bounded_file_with("MESH\nVERTICES 2\n1 0 0 0\n1 0 3.4e38 0\nFACES 0\nENDMESH\n"));
    EXPECT_FALSE(p->ok);
    EXPECT_EQ(p->message, expected);

    std::string many = "MESH\nVERTICES 100000\n";
    for (int i = 0; i < 100000; ++i) {
        many += i == 70001 ? "1 0 0 -2e12\n" : "1 " + std::to_string(i) + " 0 0\n";
    }
    many += "FACES 0\nENDMESH\n";
    auto q = parse_model(bounded_file_with(many));
    EXPECT_FALSE(q->ok);
    EXPECT_EQ(
        q->message,
        "The file is damaged: line 70007, entry 70002 of its VERTICES block, holds \"-2e12\", "
        "which lies past the model's bound of 1e12 m.");
    // A dead vertex or curve keeps only its place (an undone edit leaves them so): far away it
    // is written and read back, and never measured.
    Mesh dead;
    dead.add_vertex({0, 0, 0});
    dead.add_vertex({3e12f, 0, 0});
    dead.vertices().write(1).alive = 0;
    dead.add_curve({{0, 0, 0}, {0, -5e12f, 0}}, false);
    dead.curves()[0].alive = 0;
    EXPECT_EQ(model_bound_fault(Document(), MaterialLibrary(), &dead), "");
    auto back = parse_model(test::model_text(Document(), MaterialLibrary(), dead));
    ASSERT_TRUE(back->ok) << back->message;
    ASSERT_EQ(back->mesh.vertices().size(), 2u);
    EXPECT_EQ(back->mesh.vertices()[1].x, 3e12f);
    // A word that is no number keeps its own sentence.
    auto r = parse_model(bounded_file_with("MESH\nVERTICES 1\n1 0 1e39 0\nFACES 0\nENDMESH\n"));
    EXPECT_NE(r->message.find("\"1e39\", which is not a finite decimal number."), std::string::npos)
        << r->message;
}

// Points within the bound in their own mesh that a placement moves past it: the load and the
// save refuse them, naming the placement and the moved value.
TEST(ModelBounds, PointsMovedPastTheBoundByTheirPlacementsAreRefused) {
    Document d;
    MaterialLibrary mats;
    ComponentDefinition def;
    def.id = "far";
    def.name = "Far";
    const float half = 549755813888.0f;  // 2^39: the sums below are exact
    def.mesh.add_vertex({0, 0, 0});
    def.mesh.add_vertex({0, half, 0});
    d.add_definition(std::move(def));
    d.create_instance(d.root(), "far", "Near", Mat4::translation({0, half / 2, 0}), false);
    EXPECT_EQ(model_bound_fault(d, mats), "");
    SceneNode* group = d.create_group(d.root(), "Outer");
    group->transform = Mat4::translation({6e11f, 0, 0});
    SceneNode* inner = d.create_group(group, "Inner");
    inner->transform = Mat4::translation({6e11f, 0, 0});
    EXPECT_EQ(model_bound_fault(d, mats),
              "the group \"Inner\"'s translation x = 1.2e+12 m lies past the model's bound of "
              "1e12 m");
    inner->transform = Mat4{};
    EXPECT_EQ(model_bound_fault(d, mats), "");
    group->transform = Mat4::translation({0, half, 0});
    d.create_instance(group, "far", "Far", Mat4::scale({1, 1, 1}), false);
    const std::string fault =
        "placed by the instance \"Far\", vertex 1's position y = 1.0995116e+12 m lies past the "
        "model's bound of 1e12 m";
    EXPECT_EQ(model_bound_fault(d, mats), fault);

    auto p = parse_model(test::model_text(d, mats, d.root()->mesh));
    EXPECT_FALSE(p->ok);
    EXPECT_EQ(p->message, "The file holds a number the model cannot keep: " + fault + ".");

    BoundsDir dir;
    const std::string path = (dir.path / "far.zelk").string();
    std::string error;
    EXPECT_FALSE(save_native_model(path, d, mats, nullptr, &error));
    EXPECT_EQ(error, fault + ", which no reader takes back; nothing was written");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The box of a mesh's vertices in use decides whether a placement can move one past the bound:
// whichever vertex is farthest along an axis, on either side, is the one named once a
// placement doubles it past the bound, and a dead vertex farther still, or one whose
// coordinate is -0, changes nothing.
TEST(ModelBounds, TheFarthestVertexOnEachSideIsTheOneAPlacementMovesPast) {
    const auto set_axis = [](Vertex& v, int axis, float value) {
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    };
    const Mat4 doubled = Mat4::scale({2, 2, 2});
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {1.0f, -1.0f}) {
            for (const std::uint32_t far : {0u, 6u, 19u}) {
                Mesh mesh;
                for (std::uint32_t i = 0; i < 20; ++i) {
                    mesh.add_vertex({-0.0f, 0.25f * static_cast<float>(i), -1.0f});
                }
                // Dead vertices nearer the bound than any in use, beside it.
                for (const std::uint32_t dead : {far == 0 ? 2u : far - 1, far == 19 ? 17u : far + 1}) {
                    mesh.vertices().write(dead).alive = 0;
                    set_axis(mesh.vertices().write(dead), axis, side * 9e11f);
                }
                set_axis(mesh.vertices().write(far), axis, side * 6e11f);
                const std::string what = "axis " + std::to_string(axis) + " side " +
                                         std::to_string(side) + " vertex " + std::to_string(far);
                EXPECT_EQ(mesh_fault(mesh, Mat4{}), "") << what;
                EXPECT_EQ(mesh_fault(mesh, doubled),
                          "vertex " + std::to_string(far) + "'s position " + "xyz"[axis] + " = " +
                              (side < 0 ? "-" : "") + "1.2e+12 m" + kPastTheBound + " m")
                    << what;
            }
        }
    }
}

// The save refuses what the load would refuse, in every one of its forms, and writes nothing;
// the old file stays whole.
TEST(ModelBounds, TheSaveRefusesAModelPastTheBound) {
    BoundsDir dir;
    const std::string path = (dir.path / "m.zelk").string();
    Document d;
    MaterialLibrary mats;
    Mesh mesh;
    mesh.add_vertex({0, 0, 0});
    ASSERT_TRUE(save_native_model(path, d, mats, &mesh));
    const auto before = std::filesystem::file_size(path);

    const struct {
        const char* name;
        void (*spoil)(Document&, MaterialLibrary&, Mesh&);
        const char* fault;
    } cases[] = {
        {"instance",
         [](Document& d, MaterialLibrary&, Mesh&) {
             d.create_instance(d.root(), "x", "N", Mat4::translation({2e12f, 0, 0}), false);
         },
         "the instance \"N\"'s translation x = 2e+12 m lies past the model's bound of 1e12 m"},
        {"vertex",
         [](Document&, MaterialLibrary&, Mesh& m) {
             m.add_vertex({0, 0, 3.4e38f});
         },
         "vertex 1's position z = 3.4e+38 m lies past the model's bound of 1e12 m"},
        {"guide",
         [](Document&, MaterialLibrary&, Mesh& m) {
             m.guides().push_back({{0, 0, 0}, {0, std::numeric_limits<float>::max(), 0}, 0});
         },
         "guide 0's end y = 3.4028235e+38 m lies past the model's bound of 1e12 m"},
        {"light",
         [](Document& d, MaterialLibrary&, Mesh&) {
             Light l;
             l.name = "Sun";
             l.intensity = std::numeric_limits<float>::infinity();
             d.lights.push_back(l);
         },
         "the light \"Sun\"'s intensity = inf is not a finite number"},
        {"material",
         [](Document&, MaterialLibrary& m, Mesh&) {
             Material mat;
             mat.id = "glass";
             mat.roughness = 1e30f;
             m.add(mat);
         },
         "the material \"glass\"'s roughness = 1e+30 lies outside its range of 0 to 1"},
        {"dimension",
         [](Document&, MaterialLibrary&, Mesh& m) {
             m.dimensions().add({0, 0, 0}, {1, 0, 0}, "")->offset = -5e12f;
         },
         "the dimension's offset = -5e+12 m lies outside its range of -1e12 to 1e12 m"},
        {"scene",
         [](Document& d, MaterialLibrary&, Mesh&) {
             Scene s;
             s.target = {0, 0, 1e13f};
             d.scenes.push_back(s);
         },
         "the scene's target z = 1e+13 m lies past the model's bound of 1e12 m"},
        {"section",
         [](Document& d, MaterialLibrary&, Mesh&) {
             SectionPlane s;
             s.name = "A";
             s.normal = {0, std::nanf(""), 1};
             d.sections.push_back(s);
         },
         "the section plane \"A\"'s normal y = nan is not a finite number"},
    };
    for (const auto& c : cases) {
        Document doc;
        MaterialLibrary lib;
        Mesh m;
        m.add_vertex({0, 0, 0});
        c.spoil(doc, lib, m);
        EXPECT_EQ(model_bound_fault(doc, lib, &m), c.fault) << c.name;
        // A number that is not finite keeps the sentence that counts them.
        const std::string expected =
            std::string(c.fault).ends_with("is not a finite number")
                ? "the model holds 1 number that is not finite (NaN or infinite), which no reader "
                  "takes back; nothing was written"
            : std::string(c.fault).find("outside its range") != std::string::npos
                ? std::string(c.fault) + "; nothing was written"
                : std::string(c.fault) + ", which no reader takes back; nothing was written";
        std::string error;
        EXPECT_FALSE(save_native_model(path, doc, lib, &m, &error)) << c.name;
        EXPECT_EQ(error, expected) << c.name;
        EXPECT_EQ(std::filesystem::file_size(path), before) << c.name;
        std::string text = "kept";
        EXPECT_FALSE(make_native_model_text(doc, lib, &m, text, &error)) << c.name;
        EXPECT_TRUE(text.empty());
        StagedFileWrite write;
        EXPECT_FALSE(stage_native_model(write, path, doc, lib, &m, &error)) << c.name;
        EXPECT_EQ(error, expected) << c.name;
        EXPECT_FALSE(write.commit(&error));
        EXPECT_EQ(std::filesystem::file_size(path), before) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name << ": no temporary file is left";
    }
}

// A value that is not a finite decimal number in any record of any block, one that places
// geometry past the bound, or one that is no whole number where a whole number belongs, refuses
// the file naming the line, the entry and the value as written: nothing is read as 0, put back
// to a default or dropped. One of a field with a range of its own past that range is brought
// into it with a note.
TEST(ModelBounds, EveryNumberOfEveryBlockIsCheckedOnLoad) {
    const struct {
        const char* lines;  // "%" stands for the value tried
        const char* where;
        char field;  // 'g' places geometry, 'r' has a range of its own, 'w' holds a whole number
    } cases[] = {
        {"SCENES 1\nS\t% 0 0 0 0 0 45 0 0 1\n", "line 5, entry 1 of its SCENES block", 'g'},
        {"SCENES 1\nS\t1 2 3 4 5 6 40 0 0 1\tG % 2\tphoto.jpg\n",
         "line 5, entry 1 of its SCENES block", 'r'},
        {"SCENES 1\nS\t1 2 3 4 5 6 40\nSCENEPROPS 1\n0 1 % 0 0 0 -1 0 0 0\n",
         "line 7, entry 1 of its SCENEPROPS block", 'r'},
        {"SECTIONS 1\nCut\t0 0 % 0 0 1 1\n", "line 5, entry 1 of its SECTIONS block", 'g'},
        {"LIGHTS 1\nL\tpoint % 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 1\n",
         "line 5, entry 1 of its LIGHTS block", 'g'},
        {"LIGHTS 1\nL\tspot 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 1 20 %\n",
         "line 5, entry 1 of its LIGHTS block", 'r'},
        {"LABELS 1\n% 0 0 0.3 -1\thello\n", "line 5, entry 1 of its LABELS block", 'g'},
        {"LABELS 1\n0 0 0 0.3 %\thello\n", "line 5, entry 1 of its LABELS block", 'w'},
        {"MATERIALS 1\nb\tBrick\t0.5 % 0.5 1 0.5 0\n", "line 5, entry 1 of its MATERIALS block",
         'r'},
        {"MATERIALUV 1\n0 1 % 0 0 0 0\n", "line 5, entry 1 of its MATERIALUV block", 'r'},
        {"TAGS 1\nT\t%\n", "line 5, entry 1 of its TAGS block", 'w'},
        {"VIEW 10 -14 8 0 0 2.5 0 0 1 % 0 20\n", "line 4, its VIEW line", 'r'},
        {"UNITS_OPTIONS -1 0 % 1 1 15\n", "line 4, its UNITS_OPTIONS line", 'r'},
        {"SHADOW_INFO 1 % 312\n", "line 4, its SHADOW_INFO line", 'w'},
        {"INSTANCES 1\nd\tDoor\t% 0 0\n", "line 5, entry 1 of its INSTANCES block", 'g'},
        {"INSTANCES 1\nd\tDoor\t1 0 0 0 0 1 0 0 0 0 1 0 % 0 0 1\n",
         "line 5, entry 1 of its INSTANCES block", 'g'},
        {"GROUPS 1\nGROUP\tOuter\t0 % 0\nENDGROUP\n", "line 5, its GROUP line", 'g'},
        {"GROUPS 1\nGROUP\tOuter\t0 0 0\nINSTANCE\td\tDoor\t% 0 0\nENDGROUP\n",
         "line 6, its INSTANCE line", 'g'},
        {"MESH\nVERTICES 1\n1 0 0 0\nFACES 0\nGUIDES 1\n1 0 0 % 1 0 0 0\nENDMESH\n",
         "line 9, entry 1 of its GUIDES block", 'g'},
        {"MESH\nVERTICES 1\n1 0 0 0\nFACES 0\nCURVES 1\n1 0 2 0 0 0 1 % 1\nENDMESH\n",
         "line 9, entry 1 of its CURVES block", 'g'},
        {"MESH\nVERTICES 1\n1 0 0 0\nFACES 0\nNOTES 1\n1 0 0 0 0 0 % 0 0 0\tnote\nENDMESH\n",
         "line 9, entry 1 of its NOTES block", 'g'},
        {"MESH\nVERTICES 1\n1 0 0 0\nFACES 0\nDIMENSIONS 1\n0 % 0 10 0 0 10\t\nENDMESH\n",
         "line 9, entry 1 of its DIMENSIONS block", 'g'},
    };
    for (const char* value : {"nan", "inf", "-inf", "1e13", "12x"}) {
        const bool past = std::string_view(value) == "1e13";
        for (const auto& c : cases) {
            std::string lines = c.lines;
            lines.replace(lines.find('%'), 1, value);
            auto p = parse_model(bounded_file_with(lines));
            if (past && c.field == 'r') {
                ASSERT_TRUE(p->ok) << lines << "\n" << p->message;
                ASSERT_EQ(p->notes.size(), 1u) << lines;
                EXPECT_EQ(p->notes[0].rfind(std::string(c.where) + ": ", 0), 0u) << p->notes[0];
                EXPECT_NE(p->notes[0].find(" = 1e+13"), std::string::npos) << p->notes[0];
                continue;
            }
            EXPECT_FALSE(p->ok) << lines;
            if (past && c.field == 'w') {
                EXPECT_EQ(p->message, std::string("The file is damaged: ") + c.where +
                                          ", holds \"1e13\", which is not a whole number.");
                continue;
            }
            EXPECT_EQ(p->message.rfind(std::string("The file is damaged: ") + c.where + ", holds ",
                                       0),
                      0u)
                << lines << "\n"
                << p->message;
            if (past) {
                EXPECT_NE(p->message.find(kPastTheBound), std::string::npos) << p->message;
            } else {
                EXPECT_NE(p->message.find(std::string("\"") + value +
                                          "\", which is not a finite decimal number."),
                          std::string::npos)
                    << p->message;
            }
        }
    }
    // The same lines with a plain value load, so the refusals above are the value's alone.
    for (const auto& c : cases) {
        std::string lines = c.lines;
        lines.replace(lines.find('%'), 1, "1");
        auto p = parse_model(bounded_file_with(lines));
        EXPECT_TRUE(p->ok) << lines << "\n" << p->message;
    }
    // A word that is no number refuses the line before one past the bound that stands ahead of
    // it: the word is named, whatever the order of the two.
    for (const auto& c : cases) {
        std::string lines = c.lines;
        const std::size_t at = lines.find('%');
        lines.replace(at, 1, "1e13");
        const std::size_t next = lines.find_first_of(" \t\n", at);
        // Only where a word "0" follows, which becomes the word that is no number.
        if (lines.compare(next, 2, " 0") != 0 || std::string_view(" \t\n").find(lines[next + 2]) ==
                                                      std::string_view::npos)
            continue;
        lines.replace(next + 1, 1, "nan");
        auto p = parse_model(bounded_file_with(lines));
        EXPECT_FALSE(p->ok) << lines;
        EXPECT_NE(p->message.find(std::string(c.where) +
                                  ", holds \"nan\", which is not a finite decimal number."),
                  std::string::npos)
            << lines << "\n"
            << p->message;
    }
}

// The window checks the model after every edit and keeps the vertex box of a large mesh
// between checks: after each write of the table, the check of the mesh gives what the first
// check of a copy of it gives (a copy is a mesh never checked), faults named alike.
TEST(ModelBounds, ALargeMeshCheckedAgainAfterEachWriteAnswersAsAFreshCopy) {
    Document d;
    MaterialLibrary mats;
    Mesh mesh;
    for (int i = 0; i < 40000; ++i)
        mesh.add_vertex({static_cast<float>(i % 200), static_cast<float>(i / 200), 0});
    const auto check = [&] { return model_bound_fault(d, mats, &mesh); };
    const auto fresh = [&] {
        const Mesh copy(mesh);
        return model_bound_fault(d, mats, &copy);
    };
    const std::string far_x =
        "vertex 12345's position x = 2e+12 m lies past the model's bound of 1e12 m";
    struct Step {
        const char* what;
        std::function<void()> edit;
        std::string fault;
    };
    const std::vector<Step> steps = {
        {"unchanged", [] {}, ""},
        {"one vertex past the bound", [&] { mesh.vertices().write(12345).x = 2e12f; }, far_x},
        {"checked again unchanged", [] {}, far_x},
        {"moved back", [&] { mesh.vertices().write(12345).x = 1.0f; }, ""},
        {"moved far within the bound", [&] { mesh.vertices().write(7).y = 9e11f; }, ""},
        // The kept box still reaches 9e11: the placement is tested on the points themselves.
        {"moved back near", [&] { mesh.vertices().write(7).y = 0.0f; }, ""},
        {"placed near the bound",
         [&] { d.root()->transform = Mat4::translation({0, 9e11f, 0}); }, ""},
        {"a vertex placed past it", [&] { mesh.vertices().write(39999).y = 2e11f; },
         "vertex 39999's position y = 1.1e+12 m lies past the model's bound of 1e12 m"},
        {"placed back", [&] { d.root()->transform = Mat4{}; }, ""},
        {"appended past the bound", [&] { mesh.add_vertex({0, 0, -3e12f}); },
         "vertex 40000's position z = -3e+12 m lies past the model's bound of 1e12 m"},
        {"that vertex dead", [&] { mesh.vertices().write(40000).alive = 0; }, ""},
        {"not a number", [&] { mesh.vertices().write(20000).z = std::nanf(""); },
         "vertex 20000's position z = nan is not a finite number"},
        {"cut short", [&] { mesh.vertices().resize(20000); }, ""},
        {"grown again past the bound",
         [&] {
             mesh.vertices().resize(30000);
             mesh.vertices().write(25000).x = 5e12f;
         },
         "vertex 25000's position x = 5e+12 m lies past the model's bound of 1e12 m"},
        {"replaced by a moved mesh",
         [&] {
             Mesh other;
             for (int i = 0; i < 20000; ++i) other.add_vertex({0, 0, static_cast<float>(i)});
             mesh = std::move(other);
         },
         ""},
        {"its last vertex past the bound", [&] { mesh.vertices().write(19999).z = 1e13f; },
         "vertex 19999's position z = 1e+13 m lies past the model's bound of 1e12 m"},
    };
    for (const Step& step : steps) {
        step.edit();
        const std::string expected = fresh();
        EXPECT_EQ(expected, step.fault) << step.what;
        EXPECT_EQ(check(), expected) << step.what;
        EXPECT_EQ(check(), expected) << step.what << " (checked twice)";
    }
}

// Each value a material, scene, light or section plane holds is checked, whichever it is: set
// past the bound alone, it is named.
TEST(ModelBounds, EveryValueOfARecordIsNamedPastTheBound) {
    const auto each = [](auto make, auto fields, auto fault_of) {
        auto probe = make();
        const std::size_t n = fields(probe).size();
        for (std::size_t i = 0; i < n; ++i) {
            auto record = make();
            EXPECT_EQ(fault_of(record), "") << i;
            *fields(record)[i] = 2e12f;
            EXPECT_NE(fault_of(record), "") << "value " << i;
        }
    };
    each([] { return Material{}; },
         [](Material& m) {
             return std::vector<float*>{&m.albedo[0],    &m.albedo[1],    &m.albedo[2],
                                        &m.opacity,      &m.roughness,    &m.metallic,
                                        &m.uv_scale[0],  &m.uv_scale[1],  &m.uv_offset[0],
                                        &m.uv_offset[1], &m.uv_rotation};
         },
         [](const Material& m) { return material_fault(m); });
    each([] {
             Scene s;
             s.photo_match = {0.5f, 0.25f};
             return s;
         },
         [](Scene& s) {
             return std::vector<float*>{&s.eye.x,    &s.eye.y,    &s.eye.z,  &s.target.x,
                                        &s.target.y, &s.target.z, &s.up.x,   &s.up.y,
                                        &s.up.z,     &s.fov,      &s.props.ortho_height,
                                        &s.props.fog, &s.photo_match[0], &s.photo_match[1]};
         },
         [](const Scene& s) { return scene_fault(s); });
    each([] { return Light{}; },
         [](Light& l) {
             return std::vector<float*>{&l.position.x,  &l.position.y,  &l.position.z,
                                        &l.direction.x, &l.direction.y, &l.direction.z,
                                        &l.up.x,        &l.up.y,        &l.up.z,
                                        &l.size[0],     &l.size[1],     &l.colour[0],
                                        &l.colour[1],   &l.colour[2],   &l.intensity,
                                        &l.cone_inner,  &l.cone_outer};
         },
         [](const Light& l) { return light_fault(l); });
    each([] { return SectionPlane{}; },
         [](SectionPlane& s) {
             return std::vector<float*>{&s.point.x,  &s.point.y,  &s.point.z,
                                        &s.normal.x, &s.normal.y, &s.normal.z};
         },
         [](const SectionPlane& s) { return section_fault(s); });
}

// Every field of the table, written by a save at each end of its range (the nearest float
// inside an open end), loads back bit for bit and without a note: no save writes what a load
// refuses or reads as another value.
TEST(ModelBounds, EachFieldWrittenAtItsLimitsLoadsBack) {
    struct Model {
        Document document;
        MaterialLibrary materials;
        Mesh mesh;
    };
    using Slot = float& (*)(Model&);
    const struct {
        ModelField field;
        Slot slot;
    } cases[] = {
        {ModelField::position, [](Model& m) -> float& { return m.mesh.vertices().write(0).x; }},
        {ModelField::position, [](Model& m) -> float& { return m.mesh.guides()[0].b.z; }},
        {ModelField::position, [](Model& m) -> float& { return m.document.labels[0].position.y; }},
        {ModelField::placement,
         [](Model& m) -> float& { return m.document.root()->children[0]->transform.m[13]; }},
        {ModelField::placement,
         [](Model& m) -> float& { return m.document.root()->children[0]->transform.m[5]; }},
        {ModelField::texture_coordinate,
         [](Model& m) -> float& { return m.mesh.corner_uvs().write(1).u; }},
        {ModelField::direction, [](Model& m) -> float& { return m.document.sections[0].normal.x; }},
        {ModelField::length_snap, [](Model& m) -> float& { return m.document.length_snap; }},
        {ModelField::angle_snap, [](Model& m) -> float& { return m.document.angle_snap; }},
        {ModelField::field_of_view, [](Model& m) -> float& { return m.document.scenes[0].fov; }},
        {ModelField::ortho_height,
         [](Model& m) -> float& { return m.document.scenes[0].props.ortho_height; }},
        {ModelField::fog, [](Model& m) -> float& { return m.document.scenes[0].props.fog; }},
        {ModelField::photo_match_value,
         [](Model& m) -> float& { return m.document.scenes[0].photo_match[0]; }},
        {ModelField::material_colour,
         [](Model& m) -> float& { return m.materials.get(0)->albedo[1]; }},
        {ModelField::material_opacity,
         [](Model& m) -> float& { return m.materials.get(0)->opacity; }},
        {ModelField::material_roughness,
         [](Model& m) -> float& { return m.materials.get(0)->roughness; }},
        {ModelField::material_metalness,
         [](Model& m) -> float& { return m.materials.get(0)->metallic; }},
        {ModelField::tile_size, [](Model& m) -> float& { return m.materials.get(0)->uv_scale[0]; }},
        {ModelField::texture_offset,
         [](Model& m) -> float& { return m.materials.get(0)->uv_offset[1]; }},
        {ModelField::texture_rotation,
         [](Model& m) -> float& { return m.materials.get(0)->uv_rotation; }},
        {ModelField::light_size, [](Model& m) -> float& { return m.document.lights[0].size[1]; }},
        {ModelField::light_colour,
         [](Model& m) -> float& { return m.document.lights[0].colour[2]; }},
        {ModelField::light_intensity,
         [](Model& m) -> float& { return m.document.lights[0].intensity; }},
        {ModelField::light_cone_angle,
         [](Model& m) -> float& { return m.document.lights[0].cone_outer; }},
        {ModelField::label_height, [](Model& m) -> float& { return m.document.labels[0].height; }},
        {ModelField::note_screen_position,
         [](Model& m) -> float& { return m.mesh.notes()[0].screen_y; }},
        {ModelField::dimension_value,
         [](Model& m) -> float& { return m.mesh.dimensions().items[0].value; }},
        {ModelField::dimension_length,
         [](Model& m) -> float& { return m.mesh.dimensions().items[0].offset; }},
        {ModelField::dimension_parameter,
         [](Model& m) -> float& { return m.mesh.dimensions().items[0].anchor_b.t; }},
    };
    const auto make = [] {
        auto m = std::make_unique<Model>();
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}) m->mesh.add_vertex(p);
        const std::uint32_t f = *m->mesh.add_triangle(0, 1, 2);
        m->mesh.set_face_uvs(f, {{0, 0}, {1, 0}, {0, 1}});
        m->mesh.guides().push_back({{0, 0, 0}, {0, 0, 1}, 0});
        TextNote note;
        note.text = "n";
        note.alive = 1;
        note.screen_text = 1;
        m->mesh.notes().push_back(note);
        m->mesh.dimensions().add({0, 0, 0}, {1, 0, 0}, "")->kind = 1;
        Material mat;
        mat.id = "m";
        mat.name = "M";
        m->materials.add(mat);
        Scene s;
        s.name = "S";
        s.photo = "photo.jpg";  // the values are written with the photo
        s.photo_match = {0.5f};
        s.props.saved = true;
        m->document.scenes.push_back(s);
        SectionPlane cut;
        cut.name = "Cut";
        m->document.sections.push_back(cut);
        Light l;
        l.name = "L";
        l.kind = kLightSpot;
        m->document.lights.push_back(l);
        m->document.add_label(TextLabel{"T", {0, 0, 0}, 0.3f, -1});
        m->document.create_group(m->document.root(), "G");
        m->document.length_snap_on = true;
        return m;
    };
    for (const auto& c : cases) {
        const FieldRange& r = field_range(c.field);
        const float lo = r.places_geometry ? -kModelBoundWithRounding
                         : r.lo_open       ? std::nextafter(r.lo, r.hi)
                                           : r.lo;
        const float hi = r.places_geometry ? kModelBoundWithRounding
                         : r.hi_open       ? std::nextafter(r.hi, r.lo)
                                           : r.hi;
        for (const float limit : {lo, hi}) {
            const std::string what = std::string(r.name) + " at " + std::to_string(limit);
            auto m = make();
            c.slot(*m) = limit;
            ASSERT_EQ(model_bound_fault(m->document, m->materials, &m->mesh), "") << what;
            auto back = parse_model(test::model_text(m->document, m->materials, m->mesh));
            ASSERT_TRUE(back->ok) << what << ": " << back->message;
            Model read{std::move(back->document), std::move(back->materials),
                       std::move(back->mesh)};
            EXPECT_EQ(test::bits(c.slot(read)), test::bits(limit)) << what;
            for (const std::string& note : back->notes) {
                // Only the rounding note of a coordinate just past 1e12 stands.
                EXPECT_NE(note.find("just past the model's bound"), std::string::npos)
                    << what << ": " << note;
            }
        }
    }
}
