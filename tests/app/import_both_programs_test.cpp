// One exchange file, one model: the window's Import and the console's import commands read
// the same OBJ, glTF, STL, PLY, FBX, COLLADA and DXF files into the same box, with the file's
// up axis turned by the format's rule (OBJ and glTF are Y-up), and refuse a damaged file in
// the same words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/chrome_services.h"
#include "app/document/document_files.h"
#include "app/document/document_import.h"
#include "core/persist/native_file.h"
#include "exchange/gltf_export.h"
#include "shell_fixture.h"
#include "tests/exchange/dae_fixtures.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// A tetrahedron 1 wide (x), 2 deep (y) and 3 tall (z) in the file's own axes.
const Vec3 kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
// Zero-based corner indices, wound so that each face points outwards: 0, 2, 1 has its normal
// towards -z, away from the tip at (0, 0, 3). Every writer below keeps this order.
const int kTriangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// OBJ counts vertices from 1, hence the + 1 on each index: the first triangle 0, 2, 1 is written
// as "f 1 3 2".
std::string obj_text() {
    std::string s;
    for (const Vec3& p : kCorners)
        s += "v " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    for (const auto& t : kTriangles)
        s += "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " + std::to_string(t[2] + 1) + "\n";
    return s;
}

// STL has no shared corners, so each triangle spells out its three points and the four corners
// become twelve vertex lines. The normals are left zero, so only the winding tells the side.
std::string stl_text() {
    std::string s = "solid t\n";
    for (const auto& t : kTriangles) {
        s += "facet normal 0 0 0\nouter loop\n";
        for (int k : t)
            s += "vertex " + std::to_string(kCorners[k].x) + " " + std::to_string(kCorners[k].y) + " " +
                 std::to_string(kCorners[k].z) + "\n";
        s += "endloop\nendfacet\n";
    }
    return s + "endsolid t\n";
}

// The two counts of 4 in the header are literals and must follow kCorners and kTriangles if those
// change. Face indices stay zero-based here, after the 3 that gives the length of each list.
std::string ply_text() {
    std::string s =
        "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
        "element face 4\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Vec3& p : kCorners)
        s += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    for (const auto& t : kTriangles)
        s += "3 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
    return s;
}

// The twelve coordinates in one run, x, y, z corner by corner. The separator goes before each
// number but the first, so the run neither starts nor ends with one.
std::string flat_numbers(bool commas) {
    std::string s;
    for (const Vec3& p : kCorners) {
        for (float c : {p.x, p.y, p.z}) {
            if (!s.empty()) s += commas ? "," : " ";
            s += std::to_string(c);
        }
    }
    return s;
}

// An ASCII FBX, Y up and in metres (unit scale 100 cm).
std::string fbx_text() {
    std::string indices;
    for (const auto& t : kTriangles) {
        if (!indices.empty()) indices += ",";
        // FBX marks the last corner of a polygon by storing it as -index - 1, which is negative
        // even for corner 0. The triangle 0, 2, 1 becomes 0,2,-2.
        indices += std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(-t[2] - 1);
    }
    return "; FBX 7.4.0 project file\nFBXHeaderExtension: {\n FBXVersion: 7400\n}\n"
           "GlobalSettings: {\n Properties70: {\n  P: \"UnitScaleFactor\", \"double\", \"Number\", \"\",100\n"
           "  P: \"UpAxis\", \"int\", \"Integer\", \"\",1\n }\n}\n"
           "Objects: {\n Geometry: 10, \"Geometry::g\", \"Mesh\" {\n  Vertices: *0 {\n   a: " +
           flat_numbers(true) + "\n  }\n  PolygonVertexIndex: *0 {\n   a: " + indices +
           "\n  }\n }\n}\nConnections: {\n}\n";
}

// UP is the up axis the file declares. The coordinates are the same for either value, so any
// difference between the two imported boxes comes from the axis rule alone.
std::string dae_text(const char* up) {
    std::string p;
    for (const auto& t : kTriangles) p += std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " ";
    test::DaeText d;
    d.up = up;
    // The id "g" ties the triangles to their geometry and the node below to both; the three uses
    // must stay equal.
    d.libraries = test::library_geometries(test::dae_geometry("g", flat_numbers(false), test::dae_triangles("g", p)));
    d.nodes = test::dae_node("n", "n", "g");
    return d.str();
}

// Three 3-D lines from the origin along the three axes, in a DXF.
std::string dxf_text() {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    // Corner 0 is the start of each line (codes 10, 20, 30), so the loop begins at 1 and writes
    // only the far ends (11, 21, 31). Origin and tips together span the same box as the solid.
    for (int k = 1; k < 4; ++k) {
        const Vec3& p = kCorners[k];
        s += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n" + std::to_string(p.x) + "\n21\n" + std::to_string(p.y) +
             "\n31\n" + std::to_string(p.z) + "\n";
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

// The box of every vertex, guide and curve point of a document, placed in the world.
bool model_box(const Document& doc, Aabb& box) {
    // An inside-out box, so that the first point included sets both ends. If nothing is found it
    // stays inside out, and the false result tells the caller not to use it.
    box.min = {1e30f, 1e30f, 1e30f};
    box.max = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    Mesh world;
    doc.flatten_world(world);
    for (const Vertex& v : world.vertices()) {
        // Erased vertices keep their place in the array and would widen the box.
        if (!v.alive) continue;
        box.include_point(v.position());
        any = true;
    }
    // A walk of the node tree with its own stack, the root included. The order of visits does not
    // matter, since a box comes out the same from any order of points.
    std::vector<const SceneNode*> nodes{doc.root()};
    while (!nodes.empty()) {
        const SceneNode* n = nodes.back();
        nodes.pop_back();
        for (const Guide& g : n->mesh.guides()) {
            box.include_point(g.a);
            box.include_point(g.b);
            any = true;
        }
        for (const Curve& c : n->mesh.curves()) {
            if (!c.alive) continue;
            for (const Vec3& p : c.points) {
                box.include_point(p);
                any = true;
            }
        }
        for (const SceneNodePtr& c : n->children) nodes.push_back(c.get());
    }
    return any;
}

class ImportBothPrograms : public testing::ShellTest {
  protected:
    ImportBothPrograms() {
        window_ = create_main_window();
        state_.main_window = window_;
        files_ = root_ / "files";
        fs::create_directories(files_);
    }
    // Binary mode keeps zero bytes and line ends as given, which the byte counts in the expected
    // messages depend on. The stream is a temporary, so the file is closed and complete before its
    // path is returned.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (files_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The box of the model after the window's Import of PATH into a new model.
    Aabb window_box(const std::string& path) {
        // A fresh model first, or the geometry of the case before would widen this box. The
        // dialog's answer must be in place before do_import asks for it.
        do_new_document();
        backend_.script_file_dialog(path);
        do_import(window_);
        Aabb box;
        // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here the
        // box is still inside out, so the caller's comparison fails too.
        EXPECT_TRUE(model_box(app().document, box)) << app().status_text;
        return box;
    }
    // The box of the model the console's COMMAND writes for PATH.
    Aabb console_box(const std::string& command, const std::string& path) {
        // The name joins command and extension without its dot: import-obj on t.obj gives
        // out-import-obj-obj. PATH must have an extension, as substr(1) throws on an empty string.
        // Both COLLADA cases share one directory, and since their expected boxes differ, a model
        // left from the first would show in the second.
        const fs::path out = root_ / ("out-" + command + "-" + fs::path(path).extension().string().substr(1));
        const std::string line = std::string(ZELKOR_CLI_PATH) + " " + command + " --in '" + path + "' --out '" +
                                 out.string() + "' >/dev/null 2>&1";
        // The console's own output is thrown away; what counts is the exit status and the
        // import.zelk it leaves in the output directory.
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        std::string message;
        EXPECT_TRUE(read_native_model_file((out / "import.zelk").string(), doc, materials, mesh, &message, true))
            << message;
        Aabb box;
        EXPECT_TRUE(model_box(doc, box)) << command;
        return box;
    }

    gui::WindowId window_ = 0;
    fs::path files_;
};

void expect_box(const Aabb& box, Vec3 min, Vec3 max, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        // Indexing from the address of x reads the three axes in turn, which relies on Vec3
        // holding x, y and z next to each other in that order.
        EXPECT_NEAR((&box.min.x)[k], (&min.x)[k], 1e-5f) << what << " axis " << k;
        EXPECT_NEAR((&box.max.x)[k], (&max.x)[k], 1e-5f) << what << " axis " << k;
    }
}

TEST_F(ImportBothPrograms, EveryFormatGivesTheSameBoxInTheWindowAndTheConsole) {
    // The glTF file comes from the program's own exporter, so this case needs a real mesh. The
    // indices that add_vertex returns are kept in v, because add_triangle takes the mesh's
    // numbering.
    Mesh solid;
    {
        std::uint32_t v[4];
        for (int k = 0; k < 4; ++k) v[k] = solid.add_vertex(kCorners[k]);
        for (const auto& t : kTriangles) ASSERT_TRUE(solid.add_triangle(v[t[0]], v[t[1]], v[t[2]]));
    }
    const std::string gltf = (files_ / "t.gltf").string();
    ASSERT_TRUE(io::export_gltf(gltf, solid, nullptr));

    // File y (2 deep) becomes the height; file z (3 tall) runs towards -y.
    const Vec3 y_up_min{0, -3, 0}, y_up_max{1, 0, 2};
    // The turn takes (x, y, z) to (x, -z, y): the corner (0, 0, 3) lands at (0, -3, 0) and (0, 2,
    // 0) at (0, 0, 2). A Z-up file keeps its numbers, so its box is simply the extremes of
    // kCorners.
    const Vec3 z_up_min{0, 0, 0}, z_up_max{1, 2, 3};
    const struct {
        std::string path;
        const char* command;  // empty: the console has no import of this format
        Vec3 min, max;
    } cases[] = {
        {write("t.obj", obj_text()), "import-obj", y_up_min, y_up_max},
        {gltf, "import-gltf", y_up_min, y_up_max},
        {write("t.stl", stl_text()), "import-stl", z_up_min, z_up_max},
        {write("t.ply", ply_text()), "import-ply", z_up_min, z_up_max},
        {write("t.fbx", fbx_text()), "", y_up_min, y_up_max},
        {write("t.dae", dae_text("Y_UP")), "import-dae", y_up_min, y_up_max},
        {write("z.dae", dae_text("Z_UP")), "import-dae", z_up_min, z_up_max},
        {write("t.dxf", dxf_text()), "import-dxf", z_up_min, z_up_max},
    };
    // Window and console are each held against the fixed box, not against each other, so a wrong
    // turn made by both would still fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Aabb window = window_box(c.path);
        expect_box(window, c.min, c.max, "window");
        if (*c.command) expect_box(console_box(c.command, c.path), c.min, c.max, "console");
    }
}

TEST_F(ImportBothPrograms, OpeningAnObjStandsItAsImportingDoes) {
    const std::string path = write("open.obj", obj_text());
    // The path is handed over directly, so no file dialog is scripted here.
    open_or_import_file(window_, path);
    Aabb box;
    ASSERT_TRUE(model_box(app().document, box)) << app().status_text;
    expect_box(box, {0, -3, 0}, {1, 0, 2}, "opened");
}

// A damaged file of every format is refused by the window's Import and Open in the reader's
// own sentence, the one the console's import command prints after "Failed to import ...: ".
TEST_F(ImportBothPrograms, ARefusedFileGivesTheReadersReasonInTheWindowAndTheConsole) {
    const std::string ply_head =
        "ply\nformat ascii 1.0\nelement vertex 3\n"
        "property float x\nproperty float y\nproperty float z\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const std::string facet_head = "solid t\nfacet normal 0 0 0\nouter loop\n";
    const std::string facet_end = "endloop\nendfacet\nendsolid t\n";
    // A binary STL whose header counts two triangles and that holds less than one.
    const std::string short_stl =
        std::string(80, '\0') + std::string("\x02\0\0\0", 4) + std::string(50, '\0');
    // The numbers in the reasons follow from the texts. Two binary STL triangles need 80 + 4 + 2 *
    // 50 = 184 bytes and the file has 80 + 4 + 50 = 134; the cut glTF text ends after 27 bytes,
    // where a member name should follow the comma.
    const struct {
        std::string path;
        const char* command;  // empty: the console has no import of this format
        const char* word;     // the console's name of the format
        std::string reason;
    } cases[] = {
        {write("four.stl", facet_head + "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0 7\n" + facet_end),
         "import-stl", "STL", "ASCII STL: line 6: the vertex has 4 numbers, not 3"},
        {write("flat.stl", facet_head + "vertex 0 0 0\nvertex 0 0 0\nvertex 0 1 0\n" + facet_end),
         "import-stl", "STL", "no face could be kept (1 face dropped: collapsed corners)"},
        {write("short.stl", short_stl), "import-stl", "STL",
         "binary STL: its header counts 2 triangles, which take 184 bytes, but the file has 134"},
        {write("index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "import-obj", "OBJ",
         "line 4: face index 9 out of range"},
        {write("index.ply", ply_head + "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n"), "import-ply", "PLY",
         "line 13: the face names fewer than three different vertices among the 3 vertices, "
         "or an index out of range"},
        {write("cut.gltf", "{\"asset\":{\"version\":\"2.0\"},"), "import-gltf", "glTF",
         "the text is not JSON (at byte 27: expected member name)"},
        {write("cut.glb", "glTF"), "import-gltf", "glTF", "the file has 4 bytes, too few for glTF"},
        {write("text.fbx", "hello\n"), "", "FBX", "not an FBX file"},
        {write("nan.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc\n0\nENDSEC\n0\nEOF\n"),
         "import-dxf", "DXF",
         "nothing could be imported: 1 entity has coordinates that are not finite numbers or lie "
         "beyond 1e12 m"},
        {write("short.dwg", "AC1015xxxx"), "import-dwg", "DWG",
         "the file is too short to be a DWG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (*c.command) {
            // The order of the redirections matters: standard error first joins the captured pipe,
            // then standard output alone is dropped. The comparison below therefore sees just the
            // error text, and any further line there fails it.
            const std::string line = std::string(ZELKOR_CLI_PATH) + " " + c.command + " --in '" +
                                     c.path + "' --out '" + (root_ / "refused").string() +
                                     "' 2>&1 >/dev/null";
            EXPECT_EQ(testing::run_output(line), std::string("Failed to import ") + c.word + " \"" +
                                                     c.path + "\": " + c.reason + "\n");
        }
        do_new_document();
        backend_.script_file_dialog(c.path);
        do_import(window_);
        // back() on an empty list is undefined, so the test stops here if no box was shown.
        ASSERT_FALSE(backend_.message_boxes().empty());
        // The backend records a box as its title, a bar and its text. Boxes pile up over the
        // cases, so the newest is the one to compare.
        EXPECT_EQ(backend_.message_boxes().back(),
                  "Import Results|Zelkor could not import\n" + c.path + "\n\n" + c.reason);
        EXPECT_EQ(app().status_text, "Import failed · " + c.reason);
        // A refused import must leave the new model as empty as it was, with no group added under
        // the root.
        EXPECT_TRUE(app().document.root()->children.empty());

        // Open takes the same file through its own path and shows its own title and closing
        // sentence around the same reason. Were no new box shown, back() would still be the Import
        // one and the comparison would fail.
        open_or_import_file(window_, c.path);
        EXPECT_EQ(backend_.message_boxes().back(),
                  "Open|Zelkor could not open\n" + c.path + "\n\n" + c.reason +
                      "\n\nThe model on screen has not been changed.");
        // Unlike Import, Open keeps the reason out of the status line and gives it in the box
        // only.
        EXPECT_EQ(app().status_text, "Open failed");
    }
}

}  // namespace
}  // namespace zelkor
