// The COLLADA front end (files, failures, the truncated flag, the profile line, the mesh-only
// form), leaf plans and fingerprints, cameras and scenes, and materials with their textures.
#include "exchange/dae_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "dae_fixtures.h"
#include "exchange/image_files.h"
#include "exchange_fixtures.h"
#include "platform/env.h"

namespace zelkor {
namespace {

using test::dae_geometry;
using test::dae_node;
using test::DaeText;
using test::instance_node;
using test::kSquare;
using test::library_geometries;
using test::ScratchDir;
using test::write_bytes;

// Builds a geometry holding one four-cornered polygon on the shared square. The id goes to both
// helpers so that the polygon list refers to the sources of its own geometry. A non-empty material
// is a symbol that a node must bind to a material id.
std::string quad_geometry(const std::string& id, const std::string& material = "") {
    return dae_geometry(id, kSquare, test::dae_polylist(id, "4", "0 1 2 3", material));
}

// The smallest file that imports: one square and one node placing it. Other tests cut it off, wrap
// it or parse it again, so a change here affects their expectations too.
std::string simple_file() {
    DaeText t;
    t.libraries = library_geometries(quad_geometry("g"));
    t.nodes = dae_node("n", "N", "g");
    return t.str();
}

TEST(DaeFrontEnd, FailuresGiveTheirSentencesAndKeepOrResetTheDocument) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;  // empty name of file: the file is not written
        // False leaves the file off the disk. This separates a path that does not exist from a
        // file that exists with no content, which fails with another sentence.
        bool write;
        const char* error;
        // True where the failure comes late enough that the document has already been emptied.
        // With false, the caller's content must still be there.
        bool document_reset;
    };
    // Well-formed COLLADA with a visual scene, so it gets past the root element check and fails
    // because no node instances a geometry.
    DaeText cameras_only;
    cameras_only.nodes = "<node id=\"c\"><instance_camera url=\"#cam\"/></node>";
    // The single triangle names vertex 0 twice, so the geometry is found and placed but yields no
    // polygon.
    DaeText no_polygons;
    no_polygons.libraries =
        library_geometries(dae_geometry("g", kSquare, test::dae_triangles("g", "0 0 1")));
    no_polygons.nodes = dae_node("n", "", "g");
    // The nesting row puts COLLADA inside eight elements, a to h. The next test accepts it inside
    // seven, so the two together fix how deep the search goes.
    const Case cases[] = {
        {"missing", "", false, "the file could not be opened", false},
        {"empty", "", true, "not a COLLADA file (no <COLLADA> element)", false},
        {"other xml", "<a><b/></a>", true, "not a COLLADA file (no <COLLADA> element)", false},
        {"nested too deep", "<a><b><c><d><e><f><g><h><COLLADA/></h></g></f></e></d></c></b></a>",
         true, "not a COLLADA file (no <COLLADA> element)", false},
        {"places nothing", cameras_only.str(), true, "the file places no geometry in its scene",
         true},
        {"no polygons", no_polygons.str(), true, "the file's geometry has no readable polygons",
         true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".dae");
        if (c.write) write_bytes(path, c.text);
        Document doc;
        // A marker made before the import: one child left under the root means the document was
        // not touched, none means it was reset.
        doc.create_group(doc.root(), "Kept");
        MaterialLibrary lib;
        DaeImportReport report;
        EXPECT_FALSE(import_dae(path, doc, lib, &report)) << c.name;
        EXPECT_EQ(report.error, c.error) << c.name;
        EXPECT_EQ(doc.root()->children.size(), c.document_reset ? 0u : 1u) << c.name;
    }
    // Folders and FIFOs are not opened (a FIFO would block the read).
    const std::string fifo = dir.file("pipe.dae");
    // An assertion, because without the FIFO the path would simply be missing and would give the
    // same error sentence, so the check below would pass without testing a FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string()}) {
        Document doc;
        MaterialLibrary lib;
        DaeImportReport report;
        EXPECT_FALSE(import_dae(path, doc, lib, &report));
        EXPECT_EQ(report.error, "the file could not be opened");
    }
}

TEST(DaeFrontEnd, CollectingDeepOrCutOffFilesStillImports) {
    ScratchDir dir;
    // COLLADA seven levels inside another top-level element is found.
    const std::string nested =
        "<a><b><c><d><e><f><g>" + simple_file().substr(22) + "</g></f></e></d></c></b></a>";
    write_bytes(dir.file("nested.dae"), nested);
    // The document and library are reused by the three imports of this test, but each import gets
    // a fresh report, so the flag and counts checked belong to that import alone.
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    EXPECT_TRUE(import_dae(dir.file("nested.dae"), doc, lib, &report)) << report.error;
    EXPECT_FALSE(report.truncated);

    // Cut off after the visual scene: what was parsed imports, truncated is set.
    std::string cut = simple_file();
    // Drops the closing tag itself and everything after it. The node is complete, while the
    // elements around it are never closed.
    cut.resize(cut.find("</visual_scene>"));
    write_bytes(dir.file("cut.dae"), cut);
    DaeImportReport cut_report;
    EXPECT_TRUE(import_dae(dir.file("cut.dae"), doc, lib, &cut_report)) << cut_report.error;
    EXPECT_TRUE(cut_report.truncated);

    // Lines alone are a successful import.
    DaeText lines;
    // One segment between vertices 0 and 1, with no polygon at all. It counts as one loose edge,
    // and that is enough for success, unlike the degenerate triangle in the failure table.
    lines.libraries = library_geometries(dae_geometry("g", kSquare, test::dae_lines("g", "0 1")));
    lines.nodes = dae_node("n", "", "g");
    DaeImportReport line_report;
    EXPECT_TRUE(test::import_text(lines.str(), doc, lib, line_report)) << line_report.error;
    EXPECT_EQ(line_report.loose_edges, 1u);
}

TEST(DaeFrontEnd, ProfileLineIsWrittenWhenTheVariableIsSet) {
    ScratchDir dir;
    write_bytes(dir.file("a.dae"), simple_file());
    ASSERT_TRUE(platform::set_env("ZELKOR_DAE_PROFILE", ""));
    // Capturing has to start before the import and end after it, since the profile line is written
    // to stderr during the call.
    testing::internal::CaptureStderr();
    Document doc;
    MaterialLibrary lib;
    // The report is optional: a null pointer is passed here and the import still succeeds.
    EXPECT_TRUE(import_dae(dir.file("a.dae"), doc, lib, nullptr));
    const std::string line = testing::internal::GetCapturedStderr();
    // Unset before the expectations, so that imports in later tests of the same process do not
    // write a profile line.
    platform::unset_env("ZELKOR_DAE_PROFILE");
    EXPECT_TRUE(line.starts_with("dae profile: xml ")) << line;
    EXPECT_NE(line.find(" | leaf build "), std::string::npos);
    EXPECT_NE(line.find("; ngon "), std::string::npos);
    // Parsing the same text separately gives the element count the line must end with, so the
    // expectation follows simple_file() when that changes.
    XmlDocument xml;
    const std::string text = simple_file();
    xml.parse(text);
    EXPECT_TRUE(line.ends_with(") | elements " + std::to_string(xml.nodes.size()) + "\n")) << line;
    EXPECT_EQ(line.find(','), std::string::npos);  // no locale decimal mark
}

TEST(DaeFrontEnd, MeshFormFlattensOrLeavesTheTargetAlone) {
    ScratchDir dir;
    DaeText t;
    // The square sits in a library node that is not itself part of the scene. It appears once for
    // each node that instances it, here a and b.
    t.libraries = library_geometries(quad_geometry("g")) + "<library_nodes>" +
                  dae_node("q", "Q", "g") + "</library_nodes>";
    t.nodes = dae_node("a", "A", "", "<translate>0 0 3</translate>", {}, instance_node("q")) +
              dae_node("b", "B", "", "", {}, instance_node("q"));
    write_bytes(dir.file("two.dae"), t.str());
    Mesh target;
    ASSERT_TRUE(import_dae_into_mesh(dir.file("two.dae"), target, nullptr));
    // Two faces show that both instances were written out. The top at z 3 shows that node a's
    // translation was applied to the positions, as node b leaves its copy at z 0.
    EXPECT_EQ(target.count_alive_faces(), 2u);
    Aabb box;
    ASSERT_TRUE(target.compute_aabb(box));
    EXPECT_FLOAT_EQ(box.max.z, 3.0f);

    // The target starts with one face, so a failed import that cleared or added to the mesh would
    // change the count.
    Mesh untouched = test::unit_square();
    EXPECT_FALSE(import_dae_into_mesh(dir.file("missing.dae"), untouched, nullptr));
    EXPECT_EQ(untouched.count_alive_faces(), 1u);
}

TEST(DaeFrontEnd, Utf16FilesWithAByteOrderMarkReadAsUtf8Ones) {
    ScratchDir dir;
    DaeText t;
    t.libraries = library_geometries(quad_geometry("g"));
    t.nodes = dae_node("a", "A", "g");
    const std::string text = t.str();
    for (const bool little : {true, false}) {
        // The byte order mark comes first: FF FE for little endian, FE FF for big endian. It tells
        // the reader which byte of each pair is the low one.
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        // Each character of this ASCII text becomes one 16-bit unit with a zero high byte. For
        // example '<' (3C) is written 3C 00 in little endian and 00 3C in big endian.
        for (const char c : text) {
            bytes += little ? c : '\0';
            bytes += little ? '\0' : c;
        }
        write_bytes(dir.file("u16.dae"), bytes);
        Mesh target;
        DaeImportReport report;
        ASSERT_TRUE(import_dae_into_mesh(dir.file("u16.dae"), target, &report)) << report.error;
        EXPECT_EQ(target.count_alive_faces(), 1u) << little;
    }
}

TEST(DaeFrontEnd, DecimalCommasAreRefusedNamingTheFirstNumber) {
    DaeText t;
    t.libraries = library_geometries(quad_geometry("g"));
    t.nodes = dae_node("a", "A", "g");
    std::string text = t.str();
    // Replaces the first 11 characters of the positions, turning the fourth number from 1 into
    // 1,5. The import must refuse the file rather than read 1 and carry on, and its error quotes
    // the number and the id of the array.
    text.replace(text.find("0 0 0 1 0 0"), 11, "0 0 0 1,5 0 0");
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    EXPECT_FALSE(test::import_text(text, doc, lib, report));
    EXPECT_EQ(report.error, "the number \"1,5\" in float_array \"g-pa\" is not a decimal number "
                            "(a decimal comma?)");
}

TEST(DaeFrontEnd, SkinnedGeometryIsPlacedUnskinned) {
    ScratchDir dir;
    DaeText t;
    // The lambda is called on the spot with the identity matrix. The skin has no joints or
    // weights: the controller leads to the geometry through its source attribute, and the
    // bind-shape matrix is all that can move it.
    const std::string controller = [](const std::string& bind) {
        return "<library_controllers><controller id=\"c\"><skin source=\"#g\">" + bind +
               "</skin></controller></library_controllers>";
    }("<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>");
    t.libraries = library_geometries(quad_geometry("g")) + controller;
    t.nodes = "<node id=\"a\" name=\"A\"><instance_controller url=\"#c\"/></node>";
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    ASSERT_TRUE(test::import_text(t.str(), doc, lib, report)) << report.error;
    EXPECT_EQ(report.faces_stored, 1u);
    EXPECT_EQ(report.geometry_placements, 1u);

    // A bind-shape matrix that moves the mesh (written row by row: 5 up, twice as wide) is
    // applied to its positions; the same geometry placed plainly beside it is not moved.
    std::string moved = t.str();
    // The 42 characters cover the tag and the first twelve numbers, so the last row stays 0 0 0 1.
    // The 2 scales x and the 5, fourth in the third row, is the z offset. Read column by column,
    // that 5 would land in the bottom row and the matrix would not be affine.
    moved.replace(moved.find("<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0"), 42,
                  "<bind_shape_matrix>2 0 0 0 0 1 0 0 0 0 1 5");
    // Closes the skinned node and adds a second one that places the same geometry directly. The
    // matrix must therefore act on the skinned placement and not on the geometry both share.
    moved.replace(moved.find("</node>"), 7, "</node><node id=\"b\" name=\"B\"><instance_geometry url=\"#g\"/></node>");
    const std::string path = dir.file("moved.dae");
    write_bytes(path, moved);
    Mesh both;
    DaeImportReport placed;
    ASSERT_TRUE(import_dae_into_mesh(path, both, &placed)) << placed.error;
    EXPECT_EQ(placed.instances_refused, 0u);
    EXPECT_EQ(placed.geometry_placements, 2u);
    EXPECT_EQ(both.count_alive_faces(), 2u);
    Aabb box;
    ASSERT_TRUE(both.compute_aabb(box));
    EXPECT_NEAR(box.min.z, 0.0f, 1e-6f);
    EXPECT_NEAR(box.max.z, 5.0f, 1e-6f);  // the skinned copy, 5 up
    for (const std::uint32_t f : both.alive_faces()) {
        Aabb face_box;
        for (const std::uint32_t v : both.face_vertices(f)) face_box.include_point(both.vertices()[v].position());
        const float width = face_box.max.x - face_box.min.x;
        // The lowest z tells the copies apart: the plain one lies at 0 and is 1 wide, the skinned
        // one at 5 and is 2 wide. Testing each face catches a scale applied to the wrong copy,
        // which the overall box would not show.
        EXPECT_NEAR(width, face_box.min.z > 1.0f ? 2.0f : 1.0f, 1e-5f);  // the skinned copy twice as wide
    }

    // One that is not an affine transform (a projective bottom row) is counted and named.
    std::string projective = t.str();
    // The search text includes the start of the closing tag so that it matches the last row and no
    // earlier run of the same digits. The seven characters replaced make the bottom row 0 0 5 1.
    projective.replace(projective.find("0 0 0 1</bind"), 7, "0 0 5 1");
    DaeImportReport refused;
    // The refused skin is the only thing this file places, so the whole import fails. With another
    // usable placement a refusal is just counted, as the plan key test shows.
    EXPECT_FALSE(test::import_text(projective, doc, lib, refused));
    EXPECT_EQ(refused.instances_refused, 1u);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0], "skinned meshes whose bind-shape matrix is not an affine "
                                   "transform are not placed");
}

TEST(DaePlans, FingerprintsIgnoreIdsAndNamesButNotContent) {
    // Calls the importer's fingerprint directly, without running an import. The geometry is looked
    // up by its id attribute, because the fingerprint takes an index into the parsed nodes.
    auto fingerprint_of = [](const std::string& geometries, const std::string& id) {
        DaeText t;
        t.libraries = library_geometries(geometries);
        const std::string text = t.str();
        XmlDocument xml;
        xml.parse(text);
        Document doc;
        MaterialLibrary lib;
        DaeImportReport report;
        DaeImporter im(xml, doc, lib, &report, ".");
        std::int32_t g = -1;
        for (std::size_t i = 0; i < xml.nodes.size(); ++i) {
            if (xml.attribute(static_cast<std::int32_t>(i), "id") == id)
                g = static_cast<std::int32_t>(i);
        }
        return im.geometry_fingerprint(g);
    };
    // The two geometries differ in their own id and in the source ids derived from it, so equal
    // fingerprints mean that neither kind of id is mixed in.
    const auto a = fingerprint_of(quad_geometry("one"), "one");
    const auto b = fingerprint_of(quad_geometry("two"), "two");
    EXPECT_EQ(a, b);
    // Same id and same polygon as the first, but the last corner is at z 1. Positions alone must
    // be enough to change the fingerprint.
    const auto c = fingerprint_of(
        dae_geometry("one", "0 0 0 1 0 0 1 1 0 0 1 1", test::dae_polylist("one", "4", "0 1 2 3")),
        "one");
    EXPECT_NE(a, c);

    // The 128-bit mix is fixed: one absorbed text gives the same words everywhere.
    DaeFingerprint s;
    fingerprint_absorb(s, "geometry");
    DaeFingerprint t;
    fingerprint_absorb(t, "geometry");
    EXPECT_EQ(s.a, t.a);
    DaeFingerprint empty;
    // Absorbing an empty text still changes the state, so an empty field does not leave the same
    // fingerprint as no field at all.
    fingerprint_absorb(empty, "");
    DaeFingerprint fresh;
    EXPECT_NE(empty.a, fresh.a);
}

TEST(DaePlans, GeometryListsAndBindingsMakeThePlanKey) {
    // The effect is declared so that a binding to "fx" finds an element, but one that is not a
    // material. The test thus covers a target of the wrong kind rather than an unknown id.
    const std::string mats =
        "<library_materials><material id=\"m1\" name=\"M1\"/><material "
        "id=\"m2\" name=\"M2\"/></library_materials><library_effects>"
        "<effect id=\"fx\"/></library_effects>";
    auto two_geometry_node = [](const std::string& id, const std::string& first,
                                const std::string& second) {
        return "<node id=\"" + id + "\"><instance_geometry url=\"#" + first +
               "\"/><instance_geometry url=\"#" + second + "\"/></node>";
    };
    const std::string lib =
        library_geometries(quad_geometry("g1") + dae_geometry("g2", "0 0 1 1 0 1 1 1 1",
                                                              test::dae_triangles("g2", "0 1 2")));
    DaeText order;
    order.libraries = lib;
    // Both nodes hold the same two geometries in opposite order. Two nodes with two geometries
    // each give the four placements expected below.
    order.nodes = two_geometry_node("a", "g1", "g2") + two_geometry_node("b", "g2", "g1");
    DaeImportReport r;
    Document doc;
    MaterialLibrary ml;
    ASSERT_TRUE(test::import_text(order.str(), doc, ml, r));
    EXPECT_EQ(r.groups, 2u);  // the other order is another plan
    EXPECT_EQ(r.geometry_placements, 4u);

    DaeText bindings;
    bindings.libraries = mats + lib;
    // Node a binds x, y and z, node b binds y and x. Once z is dropped and order is ignored both
    // have x to m1 and y to m2, so they share one definition with two instances.
    bindings.nodes = dae_node("a", "A", "g1", "", {{"x", "m1"}, {"y", "m2"}, {"z", "fx"}}) +
                     dae_node("b", "B", "g1", "", {{"y", "m2"}, {"x", "m1"}});
    DaeImportReport rb;
    ASSERT_TRUE(test::import_text(bindings.str(), doc, ml, rb));
    EXPECT_EQ(rb.definitions, 1u);  // same bindings in another order; the effect is dropped
    EXPECT_EQ(rb.instances, 2u);

    DaeText refused;
    refused.libraries = lib + "<library_geometries><geometry id=\"nomesh\"/></library_geometries>";
    // "missing" matches no element and counts as a refused instance, while "nomesh" exists without
    // a mesh and counts as a skipped geometry. Node c is there so that the import has something to
    // place and succeeds.
    refused.nodes =
        dae_node("a", "", "missing") + dae_node("b", "", "nomesh") + dae_node("c", "", "g1");
    DaeImportReport rr;
    ASSERT_TRUE(test::import_text(refused.str(), doc, ml, rr));
    EXPECT_EQ(rr.instances_refused, 1u);
    EXPECT_EQ(rr.geometries_skipped, 1u);
}

TEST(DaeCameras, CamerasBecomeScenesOrTheDocumentView) {
    const std::string cams =
        "<library_cameras>"
        "<camera id=\"y60\"><optics><technique_common><perspective><yfov>60</yfov></perspective>"
        "</technique_common></optics></camera>"
        "<camera id=\"y200\"><optics><technique_common><perspective><yfov>200</yfov><xfov>80</xfov>"
        "</perspective></technique_common></optics></camera>"
        "<camera id=\"x80\"><optics><technique_common><perspective><xfov>80</xfov></perspective>"
        "</technique_common></optics></camera>"
        "<camera id=\"none\"><optics><technique_common><orthographic/></technique_common></optics>"
        "</camera></library_cameras>";
    // An empty name leaves the attribute out altogether, which is how the test reaches the default
    // scene name.
    auto cam_node = [](const std::string& name, const std::string& cam, const std::string& xf) {
        return "<node" + (name.empty() ? std::string() : " name=\"" + name + "\"") + ">" + xf +
               "<instance_camera url=\"#" + cam + "\"/></node>";
    };
    DaeText t;
    t.libraries = cams + library_geometries(quad_geometry("g"));
    // The model's centre is (0.5, 0.5, 0); cameras on +Z look down -Z.
    t.nodes = dae_node("m", "M", "g") +
              cam_node("skp_camera_Front_View", "y60", "<translate>0.5 0.5 100</translate>") +
              cam_node("Behind", "y200", "<translate>0.5 0.5 -100</translate>") +
              cam_node("Wide", "x80", "") + cam_node("", "none", "") +
              cam_node("skp_camera_Last_Saved_SKP_View", "y60", "<translate>0 0 5</translate>") +
              cam_node("Bad", "y60", "<scale>0 0 0</scale>");
    Document doc;
    MaterialLibrary lib;
    DaeImportReport r;
    ASSERT_TRUE(test::import_text(t.str(), doc, lib, r)) << r.error;
    EXPECT_EQ(r.scenes, 4u);
    ASSERT_EQ(doc.scenes.size(), 4u);
    // The exporter's "skp_camera_" prefix is removed and underscores become spaces. A name without
    // the prefix, such as "Behind", is kept.
    EXPECT_EQ(doc.scenes[0].name, "Front View");
    EXPECT_FLOAT_EQ(doc.scenes[0].fov, 60.0f);
    EXPECT_NEAR(doc.scenes[0].target.z, 0.0f, 1e-4f);  // aimed at the centre, 100 ahead
    EXPECT_FLOAT_EQ(doc.scenes[0].up.y, 1.0f);
    EXPECT_EQ(doc.scenes[1].name, "Behind");
    EXPECT_FLOAT_EQ(doc.scenes[1].fov, 35.0f);            // yfov 200: xfov is not consulted
    // This eye is at z -100 looking towards -Z, so the centre lies behind it and cannot set the
    // target distance. The target goes 10 ahead instead: -100 - 10 = -110.
    EXPECT_NEAR(doc.scenes[1].target.z, -110.0f, 1e-3f);  // centre behind: 10 ahead
    EXPECT_FLOAT_EQ(doc.scenes[2].fov, 60.0f);            // 0.75 x 80
    // An orthographic camera has no field of view to read, so it gets the same 35 as the one whose
    // yfov was out of range.
    EXPECT_FLOAT_EQ(doc.scenes[3].fov, 35.0f);
    EXPECT_FALSE(doc.scenes[3].name.empty());  // a numbered default name
    EXPECT_TRUE(doc.view_saved);
    EXPECT_FLOAT_EQ(doc.view.eye.z, 5.0f);
    EXPECT_FLOAT_EQ(doc.view.fov, 60.0f);
    EXPECT_FALSE(doc.view.ortho);
}

TEST(DaeMaterials, EffectsGiveColourAndOpacity) {
    struct Case {
        const char* name;
        std::string body;
        float r, g, b, opacity;
    };
    // Colour channels are clamped to 0..1 and then squared: 0.5 gives 0.25, 1.5 gives 1 and -0.2
    // gives 0. A channel that is missing or not finite keeps 0.64, so inf is not clamped to 1.
    // RGB_ZERO opacity is 1 - 1 x 0.3 = 0.7, and an alpha of 0 is raised to 0.02.
    const Case cases[] = {
        {"grey half", "<diffuse><color>0.5 0.5 0.5 1</color></diffuse>", 0.25f, 0.25f, 0.25f, 1.0f},
        {"clamped", "<diffuse><color>1.5 -0.2 0.5</color></diffuse>", 1.0f, 0.0f, 0.25f, 1.0f},
        {"non-finite keeps default", "<diffuse><color>nan 0.5 inf</color></diffuse>", 0.64f, 0.25f,
         0.64f, 1.0f},
        {"rgb zero",
         "<transparent opaque=\"RGB_ZERO\"><color>1 1 1 1</color></transparent>"
         "<transparency><float>0.3</float></transparency>",
         0.64f, 0.64f, 0.64f, 0.7f},
        {"alpha", "<transparent><color>0 0 0 0.5</color></transparent>", 0.64f, 0.64f, 0.64f, 0.5f},
        {"alpha zero", "<transparent><color>0 0 0 0</color></transparent>", 0.64f, 0.64f, 0.64f,
         0.02f},
        {"no effect", "", 0.64f, 0.64f, 0.64f, 1.0f},
    };
    for (const Case& c : cases) {
        DaeText t;
        t.libraries = test::dae_material("mat", "Brick &amp; Co", c.body) +
                      library_geometries(quad_geometry("g", "s"));
        t.nodes = dae_node("n", "", "g", "", {{"s", "mat"}});
        Document doc;
        // Starts from a library that already has entries, so the imported material must be
        // appended and the face must carry its index in the whole library, not its number within
        // the file.
        MaterialLibrary lib = default_material_library();
        const std::size_t before = lib.size();
        DaeImportReport r;
        ASSERT_TRUE(test::import_text(t.str(), doc, lib, r)) << c.name;
        ASSERT_EQ(lib.size(), before + 1) << c.name;
        const Material& m = lib.materials().back();
        // The id is "dae:" followed by the name, with the XML entity already decoded. The
        // material's id in the file, "mat", is not used when there is a name.
        EXPECT_EQ(m.id, "dae:Brick & Co");
        EXPECT_EQ(m.name, "Brick & Co");
        EXPECT_NEAR(m.albedo[0], c.r, 1e-6f) << c.name;
        EXPECT_NEAR(m.albedo[1], c.g, 1e-6f) << c.name;
        EXPECT_NEAR(m.albedo[2], c.b, 1e-6f) << c.name;
        EXPECT_NEAR(m.opacity, c.opacity, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(m.roughness, 0.8f);
        EXPECT_EQ(doc.root()->children[0]->mesh.faces()[0].material,
                  static_cast<std::int32_t>(before));
    }
}

TEST(DaeMaterials, NamesSharingAndTheDefaultMaterial) {
    DaeText t;
    // The three geometries lie at z 0, 1 and 2 and so differ in content. Each node therefore gets
    // its own child under the root, in file order.
    t.libraries =
        "<library_materials><material id=\"plain\" name=\"material\"/><material "
        "id=\"noname\"/></library_materials>" +
        library_geometries(
            quad_geometry("g1", "s") +
            dae_geometry("g2", "0 0 1 1 0 1 1 1 1", test::dae_triangles("g2", "0 1 2", "s")) +
            dae_geometry("g3", "0 0 2 1 0 2 1 1 2", test::dae_triangles("g3", "0 1 2", "s")));
    t.nodes = dae_node("a", "", "g1", "", {{"s", "noname"}}) +
              dae_node("b", "", "g2", "", {{"s", "noname"}}) +
              dae_node("c", "", "g3", "", {{"s", "plain"}});
    Document doc;
    MaterialLibrary lib;
    DaeImportReport r;
    ASSERT_TRUE(test::import_text(t.str(), doc, lib, r));
    // Two nodes bind "noname" and share one entry, which takes its id as its name. The material
    // named "material" is treated as the default and adds no entry, so its face, in the third
    // child, has index 0.
    EXPECT_EQ(r.materials, 1u);
    ASSERT_EQ(lib.size(), 1u);
    EXPECT_EQ(lib.materials()[0].id, "dae:noname");
    EXPECT_EQ(lib.materials()[0].name, "noname");
    EXPECT_EQ(doc.root()->children[2]->mesh.faces()[0].material, 0);
}

TEST(DaeMaterials, TexturesResolveInsideTheFilesFolderOnly) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "models" / "tex");
    Image img;
    img.reset(4, 4);
    // Pixels are four bytes each, with red first and alpha last. A wholly red image averages to
    // red 1 and blue 0, which cannot be confused with the blue diffuse colour the effect gives.
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = 255;  // red
        img.pixels[i + 3] = 255;
    }
    ASSERT_TRUE(write_frame_image((dir.path() / "models" / "tex" / "My Wall.bmp").string(), img));
    // A readable image that does exist, so the two rows naming it can fail for no other reason
    // than lying outside the models folder.
    ASSERT_TRUE(write_frame_image((dir.path() / "outside.bmp").string(), img));
    ASSERT_EQ(mkfifo((dir.path() / "models" / "tex" / "fifo.bmp").c_str(), 0600), 0);
    const std::string models = (dir.path() / "models").string();
    struct Case {
        std::string path;
        bool found;
    };
    // The found rows are spellings of one file: percent escapes, backslashes, dot segments, file
    // URLs with no host or localhost, and a plain absolute path. The others leave the folder, name
    // another host or a drive letter, or point at something that is not a regular file.
    const Case cases[] = {
        {"tex/My%20Wall.bmp", true},
        {"tex\\My Wall.bmp", true},
        {"./tex/../tex/My Wall.bmp", true},
        {"file://" + models + "/tex/My%20Wall.bmp", true},
        {"file://localhost" + models + "/tex/My%20Wall.bmp", true},
        {models + "/tex/My Wall.bmp", true},
        {"../outside.bmp", false},
        {(dir.path() / "outside.bmp").string(), false},
        {"file://server/share/My Wall.bmp", false},
        {"file:///C:/tex/My%20Wall.bmp", false},
        {"tex/fifo.bmp", false},
        {"tex", false},
        {"tex/none.bmp", false},
    };
    for (const Case& c : cases) {
        // The texture names "samp", which leads to "surf", which leads to the image: two links
        // before the path is read.
        const std::string effect =
            "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface>"
            "</newparam><newparam "
            "sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
        DaeText t;
        t.libraries = "<library_images><image id=\"img\"><init_from>" + c.path +
                      "</init_from></image></library_images>" +
                      test::dae_material("mat", "Wall",
                                         "<diffuse><color>0 0 1 1</color><texture texture=\"samp\" "
                                         "texcoord=\"uv\"/></diffuse>",
                                         effect) +
                      library_geometries(quad_geometry("g", "s"));
        t.nodes = dae_node("n", "", "g", "", {{"s", "mat"}});
        Document doc;
        MaterialLibrary lib;
        DaeImportReport r;
        ASSERT_TRUE(test::import_text(t.str(), doc, lib, r, models)) << c.path;
        // A reference that reaches an image is counted as a texture whether or not its file is
        // found. A file that is not found is counted a second time as missing.
        EXPECT_EQ(r.textures, 1u) << c.path;
        EXPECT_EQ(r.textures_missing, c.found ? 0u : 1u) << c.path;
        const Material& m = lib.materials()[0];
        if (c.found) {
            // Each accepted spelling must end up as the same plain path, with escapes decoded and
            // dot segments removed.
            EXPECT_EQ(m.albedo_map, (dir.path() / "models" / "tex" / "My Wall.bmp").string());
            EXPECT_FLOAT_EQ(m.albedo[0], 1.0f) << c.path;  // the texture's average colour
            EXPECT_FLOAT_EQ(m.albedo[2], 0.0f) << c.path;
            EXPECT_TRUE(r.messages.empty());
        } else {
            EXPECT_TRUE(m.albedo_map.empty()) << c.path;
            EXPECT_FLOAT_EQ(m.albedo[2], 1.0f) << c.path;  // the diffuse colour stays
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_TRUE(r.messages[0].starts_with("texture not found: ")) << r.messages[0];
        }
    }
}

TEST(DaeMaterials, TextureReferencesFollowAtMostThreeSamplerLinks) {
    auto material_with = [](const std::string& params, const std::string& texture) {
        return "<library_images><image id=\"img\"><init_from><ref>a.png</ref></init_from></image>"
               "</library_images>" +
               test::dae_material(
                   "mat", "M", "<diffuse><texture texture=\"" + texture + "\"/></diffuse>", params);
    };
    // Returns how many textures were counted, which depends on the reference reaching the image
    // and not on a.png being there. EXPECT is used because ASSERT returns without a value and
    // cannot stand in a lambda that returns one.
    auto textures = [&](const std::string& params, const std::string& texture) {
        DaeText t;
        t.libraries = material_with(params, texture) + library_geometries(quad_geometry("g", "s"));
        t.nodes = dae_node("n", "", "g", "", {{"s", "mat"}});
        Document doc;
        MaterialLibrary lib;
        DaeImportReport r;
        EXPECT_TRUE(test::import_text(t.str(), doc, lib, r));
        return r.textures;
    };
    EXPECT_EQ(textures("", "img"), 1u);  // straight to the image; the "ref" child holds the path
    // s1 to s2, s2 to s3 and s3 to img make three links, the most that are followed.
    const std::string chain3 =
        "<newparam sid=\"s1\"><sampler2D><source>s2</source></sampler2D></newparam>"
        "<newparam sid=\"s2\"><sampler2D><source>s3</source></sampler2D></newparam>"
        "<newparam sid=\"s3\"><sampler2D><source>img</source></sampler2D></newparam>";
    EXPECT_EQ(textures(chain3, "s1"), 1u);
    // Starting at s0 adds a fourth link, so the image is not reached and no texture is counted,
    // while the import itself still succeeds.
    const std::string chain4 =
        chain3 + "<newparam sid=\"s0\"><sampler2D><source>s1</source></sampler2D></newparam>";
    EXPECT_EQ(textures(chain4, "s0"), 0u);
    // The sampler may also name its image directly through an instance_image url, with a leading
    // '#', instead of a source element.
    EXPECT_EQ(textures("<newparam sid=\"i\"><sampler2D><instance_image url=\"#img\"/></sampler2D>"
                       "</newparam>",
                       "i"),
              1u);
}

}  // namespace
}  // namespace zelkor
