#include "core/persist/native_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "core/foundation/parallel.h"
#include "persist_fixtures.h"
#include "platform/files.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zelkor-persist-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string slurp(const std::string& p) {
    std::string s;
    EXPECT_TRUE(platform::read_file(p, s, 1u << 30));
    return s;
}

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

std::string native_model_text(const Document& d, const MaterialLibrary& m, const Mesh& mesh) {
    std::string text;
    write_native_sections(text, d, m);
    append_model_mesh_block(text, mesh);
    return text;
}

// The saved text of sample_mesh() in a document that covers its indices.
std::string sample_model_text() {
    Document d;
    MaterialLibrary mats;
    test::prepare_for_sample(d, mats);
    return native_model_text(d, mats, test::sample_mesh());
}

// Tests run as root, so permissions cannot stop a write: a file-size limit can. Files grow
// past BYTES for the life of the object only (the signal it would raise is ignored).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    bool set() const { return set_; }

  private:
    rlimit old_{};
    bool set_ = false;
};

void put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(write_file_safely(path, bytes));
}

}  // namespace

TEST(NativeFile, SaveAndLoadGiveBackTheModelBitForBit) {
    TempDir dir;
    const std::string path = dir.file("model.zelk");
    const Mesh mesh = test::sample_mesh();
    std::string error;
    ASSERT_TRUE(write_file_safely(path, sample_model_text(), &error)) << error;
    EXPECT_EQ(entries(dir.path), 1u) << "no temporary file is left";

    LoadedModel model;
    model.state = 7;
    ASSERT_TRUE(load_native_model(model, path, true)) << model.message;
    EXPECT_EQ(model.path, path);
    EXPECT_EQ(model.state, 0);
    EXPECT_TRUE(model.message.empty());
    test::expect_meshes_equal(model.mesh, mesh);
    test::expect_meshes_equal(model.document.root()->mesh, mesh);
    EXPECT_EQ(model.materials.size(), 3u);

    LoadedModel plain;
    ASSERT_TRUE(load_native_model(plain, path, false));
    EXPECT_EQ(plain.document.root()->mesh.vertices().size(), 0u);
}

TEST(NativeFile, FailedLoadsKeepTheModelAndSayWhy) {
    TempDir dir;
    const std::string good = dir.file("good.zelk");
    put(good, sample_model_text());
    const std::string full = slurp(good);

    put(dir.file("nothing.zelk"), "ZELKOR 0.1\nENDZELKOR\n");
    put(dir.file("cut.zelk"), full.substr(0, full.find("\nFACES ") + 1));
    put(dir.file("foreign.zelk"), "solid cube\n");
    put(dir.file("empty.zelk"), "");
    // NUL bytes in the first piece read, and one far into the file.
    put(dir.file("nul.zelk"), "ZELKOR 0.1\n" + std::string(3u << 20, '\0'));
    std::string late = "ZELKOR 0.1\n";
    while (late.size() < (3u << 19)) late += "NOTES 0\n";
    const std::size_t late_at = late.size() + 2;
    put(dir.file("late-nul.zelk"), late + "ab" + std::string(1, '\0') + "\nENDZELKOR\n");
    put(dir.file("binary.zelk"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    put(dir.file("short.zelk"), "ZEL");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("missing.zelk"), std::string(kCannotOpenMessage)},
        {dir.path.string(), "This is not a model file: it is a folder."},
        {"", std::string(kCannotOpenMessage)},
        {dir.file("nothing.zelk"), std::string(kNothingToLoadMessage)},
        {dir.file("cut.zelk"),
         "The file is truncated: it ends inside the VERTICES block. It was "
         "probably cut off while it was being copied or saved."},
        {dir.file("foreign.zelk"),
         "This is not a Zelkor model: the file does not start with the ZELKOR header."},
        {dir.file("empty.zelk"), "The file is empty (0 bytes)."},
        {dir.file("nul.zelk"),
         "The file is damaged: it holds a NUL byte (at byte 11), and a model file is text that "
         "never holds one."},
        {dir.file("late-nul.zelk"), "The file is damaged: it holds a NUL byte (at byte " +
                                        std::to_string(late_at) +
                                        "), and a model file is text that never holds one."},
        {dir.file("binary.zelk"),
         "This is not a Zelkor model: the file does not start with the ZELKOR header."},
        {dir.file("short.zelk"),
         "This is not a Zelkor model: the file does not start with the ZELKOR header."},
    };
    LoadedModel model;
    ASSERT_TRUE(load_native_model(model, good, false));
    for (const auto& c : cases) {
        EXPECT_FALSE(load_native_model(model, c.path, false)) << c.path;
        EXPECT_EQ(model.message, c.message) << c.path;
        EXPECT_EQ(model.path, good) << "a failed load changes nothing but the message";
        EXPECT_EQ(model.materials.size(), 3u);
        EXPECT_GT(model.mesh.count_alive_faces(), 0u);
        EXPECT_TRUE(read_failure_message().empty()) << "the thread's text is empty again";
    }
    std::string message;
    Document doc;
    MaterialLibrary m;
    Mesh mesh;
    EXPECT_FALSE(read_native_model_file(dir.file("missing.zelk"), doc, m, mesh, &message, true));
    EXPECT_EQ(message, kCannotOpenMessage);
    EXPECT_FALSE(read_native_model_file(dir.file("missing.zelk"), doc, m, mesh, nullptr, true));
}

// The screen gives one verdict however the text is cut into pieces: a NUL
// byte anywhere, or a line (its CR included, its LF not) longer than the limit.
TEST(NativeFile, TheTextScreenRefusesNulBytesAndOverLongLines) {
    const std::string nul = "The file is damaged: it holds a NUL byte (at byte ";
    const std::string longer = "The file is damaged: the line that starts at byte ";
    const struct {
        std::string text;
        std::string message;  // empty: passes
    } cases[] = {
        {"ab\ncdefgh\n", ""},
        {"abcdefgh", ""},
        {"abcdefgh\r\nabcdefg\r\n",
         longer + "0 is longer than 8 bytes, more than any line of a model file."},
        {"ab\nabcdefghi", longer + "3 is longer than 8 bytes, more than any line of a model file."},
        {"ab\ncd\n\nabcdefghijk\n",
         longer + "7 is longer than 8 bytes, more than any line of a model file."},
        {std::string("ab\ncd\0e", 8), nul + "5), and a model file is text that never holds one."},
        {std::string("\0", 1), nul + "0), and a model file is text that never holds one."},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.text.size() + 1}) {
            read_failure_message().clear();
            ModelTextScreen screen(8);
            bool ok = true;
            for (std::size_t at = 0; ok && at < c.text.size(); at += piece) {
                ok = screen.check(std::string_view(c.text).substr(at, piece));
            }
            EXPECT_EQ(ok, c.message.empty()) << c.text << " in pieces of " << piece;
            EXPECT_EQ(read_failure_message(), c.message) << c.text << " in pieces of " << piece;
        }
    }
    read_failure_message().clear();
    EXPECT_EQ(kMaxModelLine, std::uint64_t{256} << 20);
}

// Texts of notes, names and dimensions are written without NUL bytes (as
// spaces), so that whatever the program saves it loads.
TEST(NativeFile, TextsAreSavedWithoutNulBytes) {
    TempDir dir;
    Document d;
    d.root()->mesh.notes().push_back(TextNote{});
    TextNote& note = d.root()->mesh.notes().back();
    note.alive = 1;
    note.text = std::string("a\0b", 3);
    const std::string path = dir.file("note.zelk");
    ASSERT_TRUE(save_native_model(path, d, MaterialLibrary(), nullptr));
    LoadedModel model;
    ASSERT_TRUE(load_native_model(model, path, false)) << model.message;
    ASSERT_EQ(model.mesh.notes().size(), 1u);
    EXPECT_EQ(model.mesh.notes()[0].text, "a b");
}

TEST(NativeFile, LoadsOnTwoThreadsKeepTheirOwnMessages) {
    TempDir dir;
    put(dir.file("ok.zelk"), sample_model_text());
    put(dir.file("bad.zelk"), "not a model\n");
    for (int round = 0; round < 20; ++round) {
        LoadedModel a, b;
        bool ok_a = false, ok_b = true;
        std::thread ta([&] { ok_a = load_native_model(a, dir.file("ok.zelk"), true); });
        std::thread tb([&] { ok_b = load_native_model(b, dir.file("bad.zelk"), true); });
        ta.join();
        tb.join();
        EXPECT_TRUE(ok_a);
        EXPECT_TRUE(a.message.empty());
        EXPECT_FALSE(ok_b);
        EXPECT_EQ(b.message,
                  "This is not a Zelkor model: the file does not start with the ZELKOR header.");
    }
}

TEST(NativeFile, SafeWriteReplacesTheTargetAndWritesEmptyFiles) {
    TempDir dir;
    const std::string path = dir.file("a.zelk");
    ASSERT_TRUE(write_file_safely(path, "old"));
    ASSERT_TRUE(write_file_safely(path, "new content"));
    EXPECT_EQ(slurp(path), "new content");
    ASSERT_TRUE(write_file_safely(path, ""));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(entries(dir.path), 1u);
}

// A save that cannot complete (the disk refuses more bytes) reports failure
// and leaves the old model whole: nothing is ever written in place.
TEST(NativeFile, ASaveThatCannotCompleteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.file("model.zelk");
    Document d;
    MaterialLibrary mats;
    test::prepare_for_sample(d, mats);
    const std::string old_text = native_model_text(d, mats, test::sample_mesh());
    ASSERT_TRUE(write_file_safely(path, old_text));

    Mesh big;
    for (int i = 0; i < 20000; ++i) big.add_vertex({i * 1.5f, 0.25f, -3.75f});
    const std::string new_text = native_model_text(d, mats, big);
    ASSERT_GT(new_text.size(), 65536u);

    std::string error;
    bool ok = false;
    {
        const FileSizeLimit limit(16384);
        ASSERT_TRUE(limit.set());
        ok = write_file_safely(path, new_text, &error);
    }

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(path), old_text);
    EXPECT_EQ(entries(dir.path), 1u) << "temporary file left behind";
    LoadedModel model;
    EXPECT_TRUE(load_native_model(model, path, false)) << model.message;
}

// Where no temporary file can be made beside the target, the save fails and
// the target stays as it was.
TEST(NativeFile, ASaveIntoAMissingOrUnusableFolderFails) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(write_file_safely(dir.file("no/such/folder/m.zelk"), "x", &error));
    EXPECT_FALSE(error.empty());
    fs::create_directory(dir.path / "folder.zelk");
    EXPECT_FALSE(write_file_safely(dir.file("folder.zelk"), "x", &error));
    EXPECT_TRUE(fs::is_directory(dir.path / "folder.zelk"));
    EXPECT_FALSE(write_file_safely("", "x", &error));
    EXPECT_FALSE(write_file_safely(std::string("a\0b", 3), "x", &error));
}

TEST(NativeFile, SaveTextReservesAndEndsWithTheEndLine) {
    std::string text = "ZELKOR 0.1\n";
    append_model_mesh_block(text, Mesh());
    EXPECT_GE(text.capacity(), 65536u);
    EXPECT_EQ(text.substr(text.size() - 18), "ENDMESH\nENDZELKOR\n");
}

// The whole-model save writes the mesh it is given, or the root node's mesh
// when given none, and a failed save keeps the file that was there.
TEST(NativeFile, ModelSaveWritesTheGivenOrTheRootMesh) {
    TempDir dir;
    const std::string path = dir.file("m.zelk");
    Document d;
    MaterialLibrary mats;
    test::prepare_for_sample(d, mats);
    const Mesh working = test::sample_mesh();
    Mesh root_mesh;
    root_mesh.add_triangle(root_mesh.add_vertex({0, 0, 0}), root_mesh.add_vertex({1, 0, 0}),
                           root_mesh.add_vertex({0, 1, 0}));
    d.root()->mesh = root_mesh;
    struct Case {
        const Mesh* given;
        const Mesh* expected;
    };
    for (const Case c : {Case{nullptr, &root_mesh}, Case{&working, &working}}) {
        ASSERT_TRUE(save_native_model(path, d, mats, c.given));
        const std::string bytes = slurp(path);
        EXPECT_EQ(bytes, native_model_text(d, mats, *c.expected));
        EXPECT_EQ(bytes.substr(bytes.size() - 10), "ENDZELKOR\n");
        LoadedModel back;
        ASSERT_TRUE(load_native_model(back, path, true)) << back.message;
        test::expect_meshes_equal(back.mesh, *c.expected);
    }
    EXPECT_EQ(entries(dir.path), 1u);
    const std::string before = slurp(path);
    EXPECT_FALSE(save_native_model(dir.file("no/such/folder/m.zelk"), d, mats, nullptr));
    fs::create_directory(dir.path / "folder.zelk");
    EXPECT_FALSE(save_native_model(dir.file("folder.zelk"), d, mats, &working));
    EXPECT_EQ(slurp(path), before);
}

// A grid of more than two line blocks of vertices and faces in the sample's document, with
// more than two blocks of soft edges, so that the staged write gets its long sections block by
// block.
Mesh staged_grid(float nan_at_vertex = -1.0f) {
    Mesh m = test::sample_mesh();
    const std::uint32_t n = 300;  // 89,401 quads: more than one chunk of faces too
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices().size());
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) m.add_vertex({x * 0.1f, y * 0.37f, x * 1e-3f});
    }
    for (std::uint32_t y = 0; y + 1 < n; ++y) {
        for (std::uint32_t x = 0; x + 1 < n; ++x) {
            const std::uint32_t a = first + y * n + x;
            m.add_quad(a, a + 1, a + n + 1, a + n);
        }
    }
    for (std::uint32_t e = 0; e < m.edges().size(); e += 2) m.edges().write(e).soft = 1;
    if (nan_at_vertex >= 0.0f) {
        m.vertices().write(first + static_cast<std::uint32_t>(nan_at_vertex)).y = std::nanf("");
    }
    return m;
}

// The staged model is the save's text byte for byte on any thread count and takes its name
// only at the commit; a text that cannot be made or written fails the staging and the commit
// with one sentence, leaves the old file whole and no temporary file.
TEST(NativeFile, AStagedModelIsTheSavedTextAndFailuresLeaveTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("import.zelk");
    Document d;
    MaterialLibrary mats;
    test::prepare_for_sample(d, mats);
    const Mesh grid = staged_grid();
    std::string expected;
    ASSERT_TRUE(make_native_model_text(d, mats, &grid, expected));
    ASSERT_GT(expected.size(), 2000000u);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const ParallelThreadLimit limit(threads);
        put(path, "old");
        StagedFileWrite write;
        std::string error;
        ASSERT_TRUE(stage_native_model(write, path, d, mats, &grid, &error)) << error;
        EXPECT_EQ(slurp(path), "old");
        ASSERT_TRUE(write.commit(&error)) << error;
        EXPECT_EQ(slurp(path), expected) << threads << " threads";
        EXPECT_EQ(entries(dir.path), 1u);
    }
    // A dead face early on and, in a later chunk of faces, one off the default extras and on
    // layer 5: the face lines, FACE_EXTRAS and LAYER_VIS name them by their block indices.
    {
        Mesh tallied = grid;
        const std::uint32_t last = static_cast<std::uint32_t>(tallied.faces().size() - 1);
        ASSERT_TRUE(tallied.erase_face(last - 80000));
        FaceExtras extras;
        extras.back_material = 3;
        tallied.set_face_extras(last, extras);
        tallied.set_face_layer(last, 5);
        std::uint64_t block = 0;  // the alive faces before it
        for (std::uint32_t f = 0; f < last; ++f) block += tallied.faces()[f].alive;
        std::string whole;
        ASSERT_TRUE(make_native_model_text(d, mats, &tallied, whole));
        // The sample's own face off the defaults comes first.
        EXPECT_NE(whole.find("\nFACE_EXTRAS 2\n0 1 1 0\n" + std::to_string(block) + " 3 1 1\n"),
                  std::string::npos);
        EXPECT_NE(whole.find("\nLAYER_VIS 6\n0 1\n"), std::string::npos);
        const ParallelThreadLimit one(1);
        std::string serial;
        ASSERT_TRUE(make_native_model_text(d, mats, &tallied, serial));
        EXPECT_EQ(serial, whole);
    }
    LoadedModel back;
    ASSERT_TRUE(load_native_model(back, path, false)) << back.message;
    EXPECT_EQ(back.mesh.count_alive_faces(), grid.count_alive_faces());
    EXPECT_GT(collect_soft_edge_pairs(grid).size(), 2 * kLineBlock);
    EXPECT_EQ(collect_soft_edge_pairs(back.mesh), collect_soft_edge_pairs(grid));

    put(path, "old");
    const auto expect_refused = [&](StagedFileWrite& write, bool staged, const std::string& error,
                                    const std::string& why) {
        EXPECT_FALSE(staged);
        if (!why.empty()) {
            EXPECT_EQ(error, why);
        }
        EXPECT_FALSE(error.empty());
        std::string commit_error;
        EXPECT_FALSE(write.commit(&commit_error));
        EXPECT_EQ(commit_error, error);
        EXPECT_EQ(slurp(path), "old");
        EXPECT_EQ(entries(dir.path), 1u) << "temporary file left behind";
    };
    {
        // A number that is not finite in the last vertex block: refused after the blocks
        // before it were written.
        const Mesh bad = staged_grid(39000.0f);
        StagedFileWrite write;
        std::string error;
        const bool staged = stage_native_model(write, path, d, mats, &bad, &error);
        expect_refused(write, staged, error, non_finite_save_message(1));
    }
    {
        // The disk refuses more bytes.
        StagedFileWrite write;
        std::string error;
        bool staged = false;
        {
            const FileSizeLimit limit(16384);
            ASSERT_TRUE(limit.set());
            staged = stage_native_model(write, path, d, mats, &grid, &error);
        }
        expect_refused(write, staged, error, "");
    }
    {
        fs::create_directory(dir.path / "folder.zelk");
        StagedFileWrite write;
        std::string error;
        EXPECT_FALSE(stage_native_model(write, dir.file("folder.zelk"), d, mats, &grid, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(write.commit());
        EXPECT_TRUE(fs::is_directory(dir.path / "folder.zelk"));
        fs::remove(dir.path / "folder.zelk");
    }
}

// The model record's save copies its working mesh into the root node first,
// and takes the new path and the unmodified state only after a good write.
TEST(NativeFile, ModelRecordSaveTakesThePathOnlyOnSuccess) {
    TempDir dir;
    LoadedModel model;
    test::prepare_for_sample(model.document, model.materials);
    model.mesh = test::sample_mesh();
    model.path = "old.zelk";
    model.state = 1;
    EXPECT_FALSE(model.save_to(dir.file("missing/m.zelk")));
    EXPECT_EQ(model.path, "old.zelk");
    EXPECT_EQ(model.state, 1);

    const std::string path = dir.file("m.zelk");
    ASSERT_TRUE(model.save_to(path));
    EXPECT_EQ(model.path, path);
    EXPECT_EQ(model.state, 0);
    test::expect_meshes_equal(model.document.root()->mesh, model.mesh);
    LoadedModel back;
    ASSERT_TRUE(load_native_model(back, path, false)) << back.message;
    test::expect_meshes_equal(back.mesh, model.mesh);
}
