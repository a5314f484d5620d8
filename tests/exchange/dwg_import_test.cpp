// DWG import: the same model as a DXF of the same drawing for every release, the report, the
// placement rules, and the refusals of damaged files.
#include "exchange/dwg_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/dwg_drawing.h"
#include "exchange/dwg_real_saves.h"
#include "exchange/dxf_reader.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor {
namespace {

using namespace dwg_test;

// Encodes drawings in memory, imports them and checks both the mesh and the report. The
// release-wide tests compare the DWG result with a DXF twin built by dxf_mesh, vertex by vertex,
// so the order of entities is part of what they check. Other tests build small drawings around one
// rule each: refusal, ownership, damaged objects or class names. The last one reads saved files
// from disk and compares each with the oldest save of the same drawing. A release added to this
// list runs through the parameterized tests and the loop over refused drawings.
const int kReleases[] = {13, 14, 2000, 2004, 2007, 2010, 2013, 2018};

// Reads and builds the reference. The document is optional: with none, blocks end up in the mesh
// alone; with one, definitions and instances can be compared as well.
Mesh dxf_mesh(const std::string& text, Document* document = nullptr) {
    CadDrawing drawing;
    std::istringstream in(text);
    read_dxf_drawing(in, drawing);
    Mesh mesh;
    build_cad_drawing(drawing, mesh, document);
    return mesh;
}

// Compares by index, so the same shapes in another order fail. A failed ASSERT leaves this
// function only, and the calling test goes on with its own checks.
void expect_same_geometry(const Mesh& dwg, const Mesh& dxf) {
    ASSERT_EQ(dwg.count_alive_faces(), dxf.count_alive_faces());
    ASSERT_EQ(dwg.count_alive_curves(), dxf.count_alive_curves());
    // Equal sizes have to be settled before the loop, which uses one index for both meshes.
    ASSERT_EQ(dwg.vertices().size(), dxf.vertices().size());
    for (std::size_t v = 0; v < dwg.vertices().size(); ++v) {
        const Vec3 a = dwg.vertices()[v].position();
        const Vec3 b = dxf.vertices()[v].position();
        // The tolerance grows with the size of the coordinates: at (30, 0, 0) it is 0.00001 * 31 =
        // 0.00031, while near the origin it stays at 0.00001.
        const float tolerance = 1e-5f * (1.0f + std::fabs(b.x) + std::fabs(b.y) + std::fabs(b.z));
        ASSERT_NEAR(a.x, b.x, tolerance) << "vertex " << v;
        ASSERT_NEAR(a.y, b.y, tolerance) << "vertex " << v;
        ASSERT_NEAR(a.z, b.z, tolerance) << "vertex " << v;
    }
}

// The parameter is the release year, or 13 and 14 for the two oldest; every TEST_P below runs once
// for each release in the list.
class DwgRelease : public ::testing::TestWithParam<int> {};

TEST_P(DwgRelease, GivesTheModelOfTheSameDrawingAsDxf) {
    const int release = GetParam();
    const std::string file = write_file(shared_drawing(release));
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(file, mesh, nullptr, &report)) << report.error;
    // The twin must carry the unit the DWG import will assume, otherwise the two meshes would
    // differ by a factor of 1000.
    const Mesh reference = dxf_mesh(shared_drawing_dxf(release <= 14 ? 0 : 4));
    expect_same_geometry(mesh, reference);
    EXPECT_GT(mesh.count_alive_faces(), 0u);
    // The two oldest releases are reported with a letter, as R14, and later ones by the bare year,
    // as 2000.
    EXPECT_EQ(report.release_text, release <= 14 ? "R" + std::to_string(release) : std::to_string(release));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.insunits, release <= 14 ? 0u : 4u);
    // Unit code 4 is millimetres, so a length of 10 in the file becomes 0.01 in the mesh.
    EXPECT_FLOAT_EQ(report.unit_scale, release <= 14 ? 1.0f : 0.001f);
    // R13 and R14 drawings carry no unit: the report says which one they were read in.
    EXPECT_EQ(report.unit_note,
              release <= 14 ? "the drawing names no unit; read as metres (1 unit = 1 m)" : "");
    // Door and Frame; the headers of model space and paper space are not counted as blocks.
    EXPECT_EQ(report.blocks_defined, 2u);
    EXPECT_EQ(report.splines_imported, 2u);
    // The plain reference and the four grid copies.
    EXPECT_EQ(report.inserts_placed, 5u);
    EXPECT_EQ(report.inserts_refused, 0u);
    // Type 44 is built in and HATCH is a class in R13 and R14, yet the text comes out the same for
    // every release.
    EXPECT_EQ(report.not_imported, "3 HATCH, 2 MTEXT");
    EXPECT_EQ(report.not_imported_count, 5u);
    EXPECT_EQ(report.unreadable, 0u);
    // 5 tables, 23 entities and vertices, 5 for the summary.
    EXPECT_EQ(report.objects, 33u);
    // LINE x5, ARC, CIRCLE, LWPOLYLINE x2, ELLIPSE, SPLINE x2, INSERT x3, POLYLINE x2.
    EXPECT_EQ(report.entities, 17u);
    // Has to be an ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(report.warnings.empty());
    EXPECT_EQ(report.warnings.back(),
              "DWG entities not imported (no Zelkor equivalent yet): 3 HATCH, 2 MTEXT.");
}

TEST_P(DwgRelease, BlocksBecomeDefinitionsAndInstancesWithADocument) {
    const int release = GetParam();
    Document document;
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(write_file(shared_drawing(release)), mesh, &document, &report));
    Document dxf_document;
    const Mesh reference = dxf_mesh(shared_drawing_dxf(release <= 14 ? 0 : 4), &dxf_document);
    expect_same_geometry(mesh, reference);
    ASSERT_EQ(document.definitions.size(), dxf_document.definitions.size());
    // The nested block is flattened into the one that model space references.
    ASSERT_EQ(document.definitions.size(), 1u);
    // The id is the block name behind a prefix for the source format.
    EXPECT_EQ(document.definitions[0].id, "dwg:Door");
    EXPECT_EQ(document.definitions[0].category, "dwg");
    // Stops the test before the loop when the counts differ, as the loop indexes both child lists.
    ASSERT_EQ(document.root()->children.size(), dxf_document.root()->children.size());
    for (std::size_t i = 0; i < document.root()->children.size(); ++i) {
        const auto& a = document.root()->children[i];
        const auto& b = dxf_document.root()->children[i];
        EXPECT_EQ(a->name, b->name);
        // All 16 matrix entries are compared, so a mirrored, rotated or scaled instance with a
        // wrong transform is noticed even if its name is right.
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(a->transform.m[k], b->transform.m[k], 1e-4f);
    }
}

// The entities of class-numbered types that a drawing leaves out (tables, an image,
// multileaders, wipeouts) are named alike in every release it is saved in: each release's
// class list is read, R2007 and later from the string stream that holds its names.
TEST_P(DwgRelease, ClassNumberedEntitiesLeftOutAreNamedAsInEveryRelease) {
    const int r = GetParam();
    std::vector<ObjectSpec> o{block_header(r, 0x1F, u"*Model_Space"), line(r, 0x30, {0, 0, 0}, {1, 0, 0})};
    // The loop below takes 22 handles from here, 0x40 to 0x55, clear of the header and the line.
    std::uint64_t handle = 0x40;
    for (const auto& [type, count] : {std::pair{501, 6}, {502, 1}, {503, 10}, {504, 2}, {505, 3}}) {
        for (int k = 0; k < count; ++k) o.push_back(other_entity(r, handle++, type));
    }
    // Class 500 has no object, and the three objects of class 505 are not expected in the note, so
    // 6 + 1 + 10 + 2 = 19 are counted although 22 were added. None of them may count as
    // unreadable.
    const DrawingParts parts = make_parts(
        r, o, 0,
        {{500, "ACDBPLACEHOLDER"}, {501, "ACAD_TABLE"}, {502, "IMAGE"}, {503, "MULTILEADER"},
         {504, "WIPEOUT"}, {505, "DICTIONARYVAR"}});
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(write_file(parts), mesh, nullptr, &report)) << report.error;
    EXPECT_EQ(report.not_imported, "6 ACAD_TABLE, 1 IMAGE, 10 MULTILEADER, 2 WIPEOUT");
    EXPECT_EQ(report.not_imported_count, 19u);
    EXPECT_EQ(report.unreadable, 0u);
}

// Without this the TEST_P cases above would have no parameters to run with.
INSTANTIATE_TEST_SUITE_P(Releases, DwgRelease, ::testing::ValuesIn(kReleases));

// A one-line drawing in model space plus the given objects.
DrawingParts with_objects(int release, std::vector<ObjectSpec> extra) {
    std::vector<ObjectSpec> o{block_header(release, 0x1F, u"*MODEL_SPACE"),
                              line(release, 0x30, {0, 0, 0}, {1, 0, 0})};
    o.insert(o.end(), extra.begin(), extra.end());
    return make_parts(release, o, 0);
}

TEST(DwgImport, DamagedFilesAreRefusedWithAPlainSentenceAndTheMeshKept) {
    const std::string good = write_file(with_objects(2000, {}));
    std::string no_map = good;
    // The locator records start at byte 25 and take 9 bytes each: 1 for the number, 4 for the
    // address and 4 for the size. Slot 2 therefore starts at 43 and its address at 44. Setting
    // that address to the file size points it just past the last byte.
    set_u32(no_map, 25 + 18 + 1, static_cast<std::uint32_t>(no_map.size()));  // slot 2 past the end
    // A container that opens correctly but holds the header section alone, so the refusal comes
    // from the missing object section and not from the container.
    std::vector<Section2004> missing{{"AcDb:Header", encode_header(2004, 0)}};
    struct Case {
        std::string bytes;
        const char* error;
    };
    // The zero padding matters: 127 bytes are refused for their length, so the samples with a bare
    // version tag are made longer to reach the check that each is meant for. The two files with a
    // damaged object map, one by its address and one by being cut at 200 bytes, must give the same
    // sentence.
    const Case cases[] = {
        {good.substr(0, 127), "the file is too short to be a DWG"},
        {"AC1009" + std::string(200, '\0'),
         "this is a DWG from before R13 (AC1009); open it in AutoCAD or a free converter and save it "
         "as a newer DWG or DXF"},
        {"ACAD" + std::string(200, '\0'), "not a DWG file (it does not start with an AutoCAD version tag)"},
        {"AC1018" + std::string(300, '\0'), "encrypted file header did not decrypt (not a DWG, or damaged)"},
        {"AC1021" + std::string(2000, '\0'), "the file header could not be read (damaged or incomplete file)"},
        {write_2004_container(2004, missing), "the drawing has no object section (damaged, or not a drawing file)"},
        {write_2007_container({}), "the drawing has no object section (damaged, or not a drawing file)"},
        {no_map, "the object map is empty or unreadable"},
        {write_file(make_parts(2000, {line(2000, 0x30, {0, 0, 0}, {1, 0, 0})}, 0)).substr(0, 200),
         "the object map is empty or unreadable"},
    };
    for (const Case& c : cases) {
        // The square has one face. Finding that face after the refusal shows that the mesh was not
        // touched, so every case needs a fresh one.
        Mesh mesh = test::unit_square();
        DwgImportReport report;
        EXPECT_FALSE(import_dwg_bytes(c.bytes, mesh, nullptr, &report));
        EXPECT_EQ(report.error, c.error);
        EXPECT_EQ(mesh.count_alive_faces(), 1u);
    }
    Mesh mesh = test::unit_square();
    DwgImportReport report;
    // A path that cannot be opened follows the same rule: false, a sentence in the report, and the
    // mesh as it was.
    EXPECT_FALSE(import_dwg("/nonexistent/folder/drawing.dwg", mesh, nullptr, &report));
    EXPECT_EQ(report.error, "the file could not be opened");
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
}

// Goes through the overload for paths, which must give what the bytes give; the file lives in a
// scratch folder.
TEST(DwgImport, ReadsAFileByItsPath) {
    test::ScratchDir dir;
    const std::string path = dir.file("plan.dwg");
    test::write_bytes(path, write_file(shared_drawing(2018)));
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg(path, mesh, nullptr, &report)) << report.error;
    EXPECT_EQ(report.release_text, "2018");
    EXPECT_GT(mesh.count_alive_faces(), 0u);
}

TEST(DwgImport, PaperSpaceOnlyBuildsNothing) {
    ObjectSpec paper = line(2004, 0x30, {0, 0, 0}, {1, 0, 0});
    // The two lines reach paper space in different ways, one by its mode and the other by the
    // owner handle 0x20, and both must be left out.
    paper.entity_mode = 1;
    const DrawingParts parts = make_parts(2004, {block_header(2004, 0x1F, u"*Model_Space"),
                                                 block_header(2004, 0x20, u"*Paper_Space"), paper,
                                                 owned(line(2004, 0x31, {0, 0, 0}, {2, 0, 0}), 0x20)},
                                          0);
    Mesh mesh = test::unit_square();
    DwgImportReport report;
    EXPECT_FALSE(import_dwg_bytes(write_file(parts), mesh, nullptr, &report));
    EXPECT_EQ(report.error, "the drawing has no lines, arcs, circles, polylines, splines or blocks in model space");
    // Two headers and two lines were read; the lines still count as entities, since the counts are
    // taken whether or not an entity is placed.
    EXPECT_EQ(report.objects, 4u);
    EXPECT_EQ(report.entities, 2u);
    EXPECT_EQ(mesh.count_alive_faces(), 0u);  // the build ran: the mesh was replaced
}

// A drawing that holds only entities the importer has no equivalent for is refused naming
// them, in the words its DXF twin is refused in: "1 MTEXT", not a drawing without lines.
TEST(DwgImport, ADrawingOfOnlyEntitiesNotImportedIsRefusedNamingThem) {
    struct Case {
        std::int32_t type;
        const char* dxf_entity;
        const char* named;
    };
    // These three types are built-in numbers, so no class list is needed to name them.
    const Case cases[] = {{44, "MTEXT", "1 MTEXT"}, {27, "POINT", "1 POINT"}, {40, "RAY", "1 RAY"}};
    for (const int r : kReleases) {
        for (const Case& c : cases) {
            // Names the release and the entity in a failure, which would otherwise look the same
            // for all 24 combinations.
            SCOPED_TRACE(testing::Message() << r << " " << c.dxf_entity);
            const DrawingParts parts = make_parts(
                r, {block_header(r, 0x1F, u"*Model_Space"), other_entity(r, 0x30, c.type)}, 0);
            Mesh mesh = test::unit_square();
            DwgImportReport report;
            EXPECT_FALSE(import_dwg_bytes(write_file(parts), mesh, nullptr, &report));
            EXPECT_EQ(
                report.error,
                std::string("DWG entities not imported (no Zelkor equivalent yet): ") + c.named);
            EXPECT_EQ(report.not_imported, c.named);
            EXPECT_EQ(report.not_imported_count, 1u);

            CadDrawing dxf;
            // The smallest DXF with the same content: one entity on layer 0 with no data of its
            // own.
            std::istringstream in(std::string("0\nSECTION\n2\nENTITIES\n0\n") + c.dxf_entity +
                                  "\n8\n0\n0\nENDSEC\n0\nEOF\n");
            read_dxf_drawing(in, dxf);
            Mesh dxf_mesh;
            EXPECT_FALSE(build_cad_drawing(dxf, dxf_mesh, nullptr));
            EXPECT_EQ(
                empty_drawing_reason(dxf),
                std::string("DXF entities not imported (no Zelkor equivalent yet): ") + c.named);
            // Dropping the first three letters, DWG or DXF, leaves sentences that must be equal
            // word for word.
            EXPECT_EQ(report.error.substr(3), empty_drawing_reason(dxf).substr(3));
        }
    }
}

TEST(DwgImport, PlacementByOwner) {
    const int r = 2013;
    // Only one line can end up in the mesh. The line owned by the layer has no place, the block's
    // line arrives through reference 0x32, and the polyline keeps a single vertex once the frame
    // vertex is gone, which is too few for a curve.
    const DrawingParts parts = make_parts(
        r,
        {block_header(r, 0x1F, u"*Model_Space"), block_header(r, 0x21, u""), layer(0x10, u"Walls"),
         owned(line(r, 0x30, {0, 0, 0}, {1, 0, 0}), 0x10),   // owner is a layer: dropped
         owned(line(r, 0x31, {0, 0, 0}, {0, 1, 0}), 0x21),   // in the nameless block
         insert(r, 0x32, 0x21, {5, 0, 0}), insert(r, 0x33, 0x1F, {9, 0, 0}),
         polyline2d(r, 0x40, false), vertex2d(r, 0x41, 0x40, {0, 0, 0}),
         vertex2d(r, 0x42, 0x40, {7, 7, 0}, 0, 16)},  // a spline frame vertex is left out
        0);
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(write_file(parts), mesh, nullptr, &report)) << report.error;
    EXPECT_EQ(report.blocks_defined, 1u);
    EXPECT_EQ(report.entities, 5u);  // two lines, two references, one polyline header
    EXPECT_EQ(report.unreadable, 0u);
    // The nameless block's line, placed once at x = 5; the reference to model space is refused.
    EXPECT_EQ(mesh.count_alive_curves(), 1u);
    EXPECT_EQ(report.inserts_placed, 1u);
    EXPECT_EQ(report.inserts_refused, 1u);
    bool named_missing = false;
    for (const std::string& w : report.warnings) {
        // The warning names the refused target by its handle in decimal: model space is 0x1F,
        // which is 31.
        if (w.find("\"#31\"") != std::string::npos) named_missing = true;
    }
    EXPECT_TRUE(named_missing);
    Document document;
    // The same mesh and report are used again, now with a document, to check the name that the
    // definition gets.
    ASSERT_TRUE(import_dwg_bytes(write_file(parts), mesh, &document, &report));
    ASSERT_EQ(document.definitions.size(), 1u);
    // The handle serves as the name, in decimal: 0x21 is 33.
    EXPECT_EQ(document.definitions[0].id, "dwg:block_33");
}

TEST(DwgImport, DamagedObjectsAreCountedAndTheRestIsRead) {
    const int r = 2000;
    LwOptions many;
    // Far more points than the two that follow, so the count itself has to be rejected without
    // reading or reserving that many.
    many.announced = 1000001;
    // Each extra tests a different outcome: the polyline has an impossible count, the circle has a
    // radius too small to be used, and the viewport is skipped without being reported.
    DrawingParts parts = with_objects(r, {lwpolyline(r, 0x31, {{0, 0, 0}, {1, 1, 0}}, many),
                                          circle(r, 0x32, {0, 0, 0}, 1e-10),
                                          other_entity(r, 0x33, 34)});  // a viewport: passed over
    // No object has handle 0x40; the entry gives it an offset of 1073741824 bytes, far beyond the
    // small file.
    parts.offsets[0x40] = 1 << 30;  // an object beyond the data
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(write_file(parts), mesh, nullptr, &report)) << report.error;
    EXPECT_EQ(report.entities, 1u);
    // The polyline, the circle and the entry for 0x40. The viewport is in neither this count nor
    // the list of entities not imported.
    EXPECT_EQ(report.unreadable, 3u);
    EXPECT_EQ(report.not_imported, "");
    EXPECT_EQ(report.not_imported_count, 0u);
    EXPECT_EQ(mesh.count_alive_curves(), 1u);
}

TEST(DwgImport, ClassNumberedTypesInTheSummary) {
    const int r = 2004;
    // Three objects of three classes, of which the placeholder must not appear in the note.
    std::vector<ObjectSpec> o{block_header(r, 0x1F, u"*Model_Space"), line(r, 0x30, {0, 0, 0}, {1, 0, 0}),
                              other_entity(r, 0x31, 600), other_entity(r, 0x32, 601),
                              other_entity(r, 0x33, 602)};
    const DrawingParts parts = make_parts(r, o, 0, {{600, "WIPEOUT"}, {601, "ACDBPLACEHOLDER"}, {602, "IMAGE"}});
    Mesh mesh;
    DwgImportReport report;
    ASSERT_TRUE(import_dwg_bytes(write_file(parts), mesh, nullptr, &report));
    // The names are in alphabetical order, not in the order of class numbers or of objects: IMAGE
    // is 602 and WIPEOUT is 600.
    EXPECT_EQ(report.not_imported, "1 IMAGE, 1 WIPEOUT");
    EXPECT_EQ(report.not_imported_count, 2u);
}

// Real saves of two drawings: every release's class list is read whole (from R2007 its records
// and its string stream each to their exact end, whatever the maintenance words in the records),
// so the note of what was not imported names in every release what the oldest save names,
// the class-numbered tables, images, multileaders and wipeouts included.
TEST(DwgRealSaves, EveryReleaseReadsItsWholeClassListAndNamesWhatItsOldestSaveNames) {
    // The first list belongs to the files whose name starts with sample, the second to the other
    // drawing. They pin down names that the comparison with the oldest save alone would not catch
    // if every save missed them.
    const std::vector<std::string> class_numbered[] = {
        {"2 ACAD_TABLE", "1 IMAGE", "15 MULTILEADER", "1 WIPEOUT"},
        {"1 ACAD_TABLE", "1 ARC_DIMENSION", "1 MULTILEADER", "2 WIPEOUT"}};
    for (const RealSave& save : kRealSaves) {
        SCOPED_TRACE(save.file);
        const std::string bytes = test::read_bytes(real_save_path(save.file));
        // An unreadable or missing file stops here with its name in the trace, before the class
        // list is read from nothing.
        ASSERT_FALSE(bytes.empty());
        DwgClassListEnd end;
        EXPECT_EQ(real_save_classes(bytes, end).size(), save.classes);
        // The two counters are what is left over after reading, so zero means that the records and
        // the names both ended exactly where they should.
        if (save.release >= 2007) {
            EXPECT_EQ(end.record_bits, 0u);
            EXPECT_EQ(end.string_bits, 0u);
        }
        Mesh mesh;
        DwgImportReport report;
        ASSERT_TRUE(import_dwg(real_save_path(save.file), mesh, nullptr, &report)) << report.error;
        EXPECT_EQ(report.release_text, std::to_string(save.release));
        EXPECT_EQ(report.unreadable, 0u);
        Mesh oldest_mesh;
        DwgImportReport oldest;
        ASSERT_TRUE(import_dwg(real_save_path(save.oldest), oldest_mesh, nullptr, &oldest));
        // Text and count are both compared with the oldest save, so an entity type lost or renamed
        // in a newer release shows up here.
        EXPECT_EQ(report.not_imported, oldest.not_imported);
        EXPECT_EQ(report.not_imported_count, oldest.not_imported_count);
        const bool sample = std::string(save.file).starts_with("sample");
        for (const std::string& item : class_numbered[sample ? 0 : 1]) {
            // The added separators make every item, the first and last included, stand between a
            // comma with a space and a comma. Searching for the bare text 1 IMAGE would also
            // succeed inside 11 IMAGE.
            EXPECT_NE((", " + report.not_imported + ",").find(", " + item + ","), std::string::npos)
                << item << " in " << report.not_imported;
        }
    }
}

}  // namespace
}  // namespace zelkor
