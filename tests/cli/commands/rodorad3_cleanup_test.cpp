// The RodorAd3 clean-up over models the real console builds and reads back: a single pass on
// loose curves, a whole run merging a copied material and erasing a duplicate face (and its
// undo), the duplicate-name fix on the openings demo's components, and the remaining-problem
// count against the console's own defect report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "command_fixture.h"
#include "core/persist/native_file.h"
#include "generators/rodorad3_command.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class Rodorad3Cleanup : public ::testing::Test {
  protected:
    // Runs before each test, so no test sees another's models. mkdtemp overwrites the six X
    // characters in place, which is why the name is a local array and not a pointer to a literal.
    void SetUp() override {
        char folder[] = "/tmp/zelkor_rodorad3_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // Fresh per-user folders: nothing a run could read or write outside the test.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            ::setenv(v, (dir_ / v).c_str(), 1);
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body carries
    // on with the next step.
    void cli(const std::vector<std::string>& args) {
        const test::Run r = test::run_cli_in(dir_, args);
        ASSERT_EQ(r.code, 0) << test::joined(args) << r.err;
    }
    // The exit code is not checked here, so a failed command shows up only through the text the
    // caller compares.
    std::string cli_out(const std::vector<std::string>& args) {
        return test::run_cli_in(dir_, args).out;
    }
    // A stats value ("edges=4" gives 4 for "edges").
    long stat(const std::string& file, const std::string& key) {
        // The key has to begin a word, so asking for "edges" does not pick up "soft_edges=4". A
        // key that is not found gives -1, which no real count can equal.
        std::istringstream in(cli_out({"stats", "--in", file}));
        std::string word;
        while (in >> word) {
            if (word.rfind(key + "=", 0) == 0) return std::stol(word.substr(key.size() + 1));
        }
        return -1;
    }
    // The defect classes the remaining-problem count adds up, from mesh-check.
    long checked_problems(const std::string& file) {
        // The number must follow the label directly, with only blanks between, since stol reads
        // from there. Labels have to match the report's text exactly, because a line that matches
        // none adds nothing to the total.
        std::istringstream in(cli_out({"mesh-check", "--in", file}));
        std::string line;
        long total = 0;
        while (std::getline(in, line)) {
            for (const std::string name : {"  Degenerate faces", "  Duplicate faces",
                                           "  Stray edges", "  Non-manifold vertices"}) {
                if (line.rfind(name, 0) == 0) total += std::stol(line.substr(name.size()));
            }
        }
        return total;
    }

    // The command is given pointers into this struct and uses them again in undo(), so a Loaded
    // must outlive its command. The tests declare it first for that reason.
    struct Loaded {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
    };
    void load(const std::string& file, Loaded& m) {
        std::string message;
        ASSERT_TRUE(read_native_model_file((dir_ / file).string(), m.doc, m.materials, m.mesh,
                                           &message, true))
            << message;
    }
    // The command edits the document's own model mesh, so the document is what gets saved and no
    // separate mesh is passed.
    void save(const std::string& file, Loaded& m) {
        ASSERT_TRUE(save_native_model((dir_ / file).string(), m.doc, m.materials, nullptr));
    }
    // Covers the whole model, so no selection is needed. Mode 0 is the full run and mode 2 the
    // stray edge pass. The tests call redo() for the first run too, not only after an undo.
    static std::unique_ptr<Rodorad3Command> command(Loaded& m, const Rodorad3Options& o,
                                                    Rodorad3Mode mode) {
        Rodorad3Scope scope;
        scope.whole_model = true;
        return std::make_unique<Rodorad3Command>(&m.doc, &m.doc.model_mesh(), &m.materials,
                                                 std::move(scope), o, mode);
    }

    fs::path dir_;
};

TEST_F(Rodorad3Cleanup, StrayEdgesModeErasesThreeLooseSegments) {
    cli({"new", "--out", "a.zelk"});
    cli({"create-rect", "--at", "0,0,0", "--width", "1", "--depth", "1", "--in", "a.zelk", "--out",
         "a.zelk"});
    // Four points make one curve of three segments. The pass counts segments, so the expected text
    // says 3 although a single curve goes.
    cli({"add-curve", "--path", "10,0,0 11,0,0 12,0,0 13,0,0", "--in", "a.zelk", "--out",
         "a.zelk"});
    // A curve along the rectangle's side touches a face and stays.
    cli({"add-curve", "--path", "0,0,0 1,0,0", "--in", "a.zelk", "--out", "a.zelk"});
    Loaded m;
    load("a.zelk", m);
    auto c = command(m, Rodorad3Options{}, 2);
    c->redo();
    EXPECT_EQ(rodorad3_status_text(2, c->counters), "3 stray edges erased");
    save("b.zelk", m);
    // The erased curve keeps its place in the list and is shown as dead, so the second curve is
    // still number 1 after the save.
    const std::string curves = cli_out({"curves", "--in", "b.zelk"});
    EXPECT_NE(curves.find("0  dead"), std::string::npos) << curves;
    EXPECT_NE(curves.find("1  alive"), std::string::npos) << curves;
    EXPECT_EQ(stat("b.zelk", "faces"), 1);
    EXPECT_EQ(static_cast<long>(count_remaining_problems(m.doc)), checked_problems("b.zelk"));
}

TEST_F(Rodorad3Cleanup, AFullRunMergesACopiedMaterialAndErasesADuplicateFaceAndUndoesBoth) {
    // Two rectangles and an exact copy of the first on its own vertices' ring.
    {
        Loaded m;
        m.materials = default_material_library();
        Mesh& mesh = m.doc.model_mesh();
        const std::uint32_t first = mesh.create_rectangle({0, 0, 0}, 1, 1, 0);
        mesh.create_rectangle({3, 0, 0}, 1, 1, 0);
        // The ring is added again starting one vertex later, with the same winding. The copy is
        // therefore the same face with a different first vertex, and the check must find it
        // regardless of where the loop starts.
        const std::vector<std::uint32_t> ring = mesh.face_vertices(first);
        mesh.add_ngon({ring[1], ring[2], ring[3], ring[0]});
        save("a.zelk", m);
    }
    // The copy of material 1 lands at the end of the library, so its index is the new count less
    // one. Face 1 gets the copy while faces 0 and 2 get the original, which keeps both materials
    // in use until the merge.
    cli({"materials", "--in", "a.zelk", "--index", "1", "--duplicate", "--out", "a.zelk"});
    const long materials = stat("a.zelk", "materials");
    cli({"faces-paint", "--faces", "1", "--mat", std::to_string(materials - 1), "--in", "a.zelk",
         "--out", "a.zelk"});
    cli({"faces-paint", "--faces", "0,2", "--mat", "1", "--in", "a.zelk", "--out", "a.zelk"});
    EXPECT_GE(checked_problems("a.zelk"), 1);

    Loaded m;
    load("a.zelk", m);
    Rodorad3Options o;
    o.merge_materials = true;
    o.remove_duplicate_faces = true;
    auto c = command(m, o, 0);
    c->redo();
    EXPECT_EQ(c->counters.materials_merged, 1u);
    EXPECT_EQ(c->counters.duplicate_faces_erased, 1u);
    const std::string text = c->statistics_text();
    const std::string first_line = "Rodorad Statistics:\n> Edges Reduced: ";
    EXPECT_EQ(text.rfind(first_line, 0), 0u) << text;
    // The prefix is 22 characters long, and the time after it varies from run to run. Taking the
    // text after the last newline also requires that the report does not end in one.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1, 22), "> Total Elapsed Time: ") << text;
    // The purge takes the unused materials from the end of the library up to the first used.
    EXPECT_GT(c->counters.purged_materials, 0u);
    save("b.zelk", m);
    // One material goes in the merge and the rest in the purge: with 10 at the start and 5 purged,
    // 10 - 1 - 5 = 4 would remain.
    EXPECT_EQ(stat("b.zelk", "materials"),
              materials - 1 - static_cast<long>(c->counters.purged_materials));
    EXPECT_EQ(stat("b.zelk", "faces"), 2);
    EXPECT_EQ(static_cast<long>(count_remaining_problems(m.doc)), checked_problems("b.zelk"));

    // One undo has to bring back the face and the materials together, so the listings are compared
    // in full with those of the input file.
    c->undo();
    save("c.zelk", m);
    EXPECT_EQ(stat("c.zelk", "faces"), 3);
    EXPECT_EQ(cli_out({"materials", "--in", "c.zelk"}), cli_out({"materials", "--in", "a.zelk"}));
    EXPECT_EQ(cli_out({"stats", "--in", "c.zelk"}), cli_out({"stats", "--in", "a.zelk"}));
}

TEST_F(Rodorad3Cleanup, RepeatedComponentNamesOfTheOpeningsDemoGetNumbers) {
    cli({"openings-demo", "--out", "demo"});
    const std::string file = "demo/openings_demo.zelk";
    Loaded before;
    load(file, before);
    // The loop below reads the first four definitions by index, so a smaller demo must stop the
    // test here.
    ASSERT_GE(before.doc.definition_count(), 4u);
    // Definitions are addressed by the ids read before the first rename, because the names stop
    // being unique on the way. The result is three called Door and one called Door#1.
    for (int i = 0; i < 4; ++i) {
        cli({"defs", "--in", file, "--name", before.doc.definitions[i].id, "--rename",
             i < 3 ? "Door" : "Door#1", "--out", file});
    }
    Loaded m;
    load(file, m);
    Rodorad3Options o;
    // With purging off, the run cannot remove any of the renamed definitions as unused, so all
    // four names can be checked.
    o.purge = false;
    auto c = command(m, o, 0);
    c->redo();
    // The first Door keeps its name and the other two are renamed. Door#1 is already taken, so the
    // numbers given are 2 and 3.
    EXPECT_EQ(c->statistics.at("Duplicate Component Names Fixed"), "2");
    save("renamed.zelk", m);
    const std::string defs = cli_out({"defs", "--in", "renamed.zelk"});
    // The blanks on both sides delimit the name, so the plain Door is not found inside Door#2.
    for (const char* name : {"  Door  ", "  Door#2  ", "  Door#3  ", "  Door#1  "}) {
        EXPECT_NE(defs.find(name), std::string::npos) << name << "\n" << defs;
    }
    c->undo();
    save("undone.zelk", m);
    EXPECT_EQ(cli_out({"defs", "--in", "undone.zelk"}), cli_out({"defs", "--in", file}));
}

}  // namespace
}  // namespace zelkor
