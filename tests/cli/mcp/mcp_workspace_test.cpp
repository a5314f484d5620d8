// The folders an MCP client may have commands use, in-process: the roots from the server
// folder and ZELKOR_MCP_ROOTS, and the checks of a zelkor_run call's paths (outside the
// roots, through links, the bare model, cwd) and of its writes (programs, hidden entries
// of a home, pipes), in scratch folders only. The job count from ZELKOR_MCP_JOBS.
#include "cli/mcp/mcp_workspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/mcp/mcp_calls.h"
#include "cli/mcp/mcp_file_kinds.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// A workspace, a folder outside it, an extra root and a home, made fresh for each test.
class McpWorkspaceFolders : public ::testing::Test {
  protected:
    // Each test gets its own tree, so files a test adds never leak into the next. A failed ASSERT
    // only returns from this function; GoogleTest then skips the test body but still calls
    // TearDown, which must cope with scratch_ being unset.
    void SetUp() override {
        // A writable array rather than a pointer to a literal, because mkdtemp overwrites the six
        // X characters in place with the unique suffix.
        char pattern[] = "/tmp/zelkor-mcp-roots-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        // Resolving the path here makes the expected strings built from scratch_ read the same
        // whether or not the checks resolve links. Where /tmp is itself a link, the raw name from
        // mkdtemp would differ from the resolved one.
        scratch_ = fs::canonical(made);
        // create_directories makes the missing parents too, so "work/sub" also yields "work", and
        // "home/.config" yields "home".
        for (const char* d : {"work/sub", "outside", "extra", "home/.config", "home/project"}) {
            fs::create_directories(scratch_ / d);
        }
        std::ofstream(scratch_ / "outside" / "secret.obj") << "SECRET 1\n";
        std::ofstream(scratch_ / "home" / ".bashrc") << "# start\n";
        std::ofstream(scratch_ / "work" / "tool") << "#!/bin/sh\n";
        // A file made by ofstream has no execute bit, so the mode is set afterwards. The tests
        // that expect "tool" to be refused as a program depend on this bit.
        fs::permissions(scratch_ / "work" / "tool", fs::perms::owner_all);
        // By its spelling a path through this link stays inside "work", while its target lies
        // outside. It tells a check of resolved paths from a mere comparison of text.
        fs::create_symlink(scratch_ / "outside", scratch_ / "work" / "out-link");
        // The link's own name says nothing of a program; only following it to "tool" finds the
        // execute bit.
        fs::create_symlink(scratch_ / "work" / "tool", scratch_ / "work" / "tool-link");
        ::mkfifo((scratch_ / "work" / "fifo").c_str(), 0600);
    }
    // The path is empty when mkdtemp failed, and then there is nothing to delete. remove_all
    // removes a symbolic link itself and does not descend into its target.
    void TearDown() override {
        if (!scratch_.empty()) fs::remove_all(scratch_);
    }
    // Absolute and free of links once SetUp has succeeded, empty before that. The expected
    // messages are built from it, as its name differs on each run.
    fs::path scratch_;
};

// Root order matters here: the server folder comes first, then the list's folders in the order
// they first appear. The list is split at colons, as PATH is.
TEST_F(McpWorkspaceFolders, RootsFromTheFolderAndTheVariable) {
    const std::string work = (scratch_ / "work").string();
    std::vector<std::string> notes;
    // Five items: "../extra" is relative to the server folder, so work/../extra gives "extra"; the
    // empty item between the two colons is skipped; the absolute "extra" repeats the first and is
    // dropped; "missing" does not exist; "work/sub" stays a root of its own although "work"
    // already contains it.
    const std::string list = "../extra::" + (scratch_ / "extra").string() + ":" +
                             (scratch_ / "missing").string() + ":" + work + "/sub";
    const McpWorkspace w = mcp_workspace(work, list.c_str(), nullptr, &notes);
    // ASSERT rather than EXPECT, since the indexing below would read past the end of a shorter
    // vector.
    ASSERT_EQ(w.roots.size(), 3u);
    EXPECT_EQ(w.roots[0], scratch_ / "work");
    EXPECT_EQ(w.roots[1], scratch_ / "extra");
    EXPECT_EQ(w.roots[2], scratch_ / "work" / "sub");
    // A single note means that only the missing folder is reported; the empty item and the
    // repeated folder are passed over silently.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "ZELKOR_MCP_ROOTS: \"" + (scratch_ / "missing").string() +
                            "\" is not a folder; left out.");
    // The same quoted, comma-separated list appears in the refusals for outside paths, so a client
    // can see where it may work.
    EXPECT_EQ(mcp_roots_text(w), "\"" + work + "\", \"" + (scratch_ / "extra").string() + "\", \"" +
                                     work + "/sub\"");
}

// Checks the decision alone: mcp_check_run_paths receives the argument list and starts no command,
// so the files named need not exist.
TEST_F(McpWorkspaceFolders, CallPathsOutsideTheRootsAreRefused) {
    const std::string work = (scratch_ / "work").string();
    const std::string extra = (scratch_ / "extra").string();
    const McpWorkspace w = mcp_workspace(work, extra.c_str(), nullptr);
    const std::string secret = (scratch_ / "outside" / "secret.obj").string();
    // Goes after the option and the path as the caller typed it. A refused "out-link/secret.obj"
    // is therefore named by that spelling and not by the place it resolves to.
    const std::string tail = " lies outside the folders this server works in (\"" + work +
                             "\", \"" + extra + "\"); use a path inside them.";
    // Relative paths start from the call's cwd, itself relative to the server folder: with cwd
    // "sub", "../work/a.zelk" means work/work/a.zelk, which is inside although no such folder
    // exists. An "--in" straight after "--name" is still checked as a path and not passed over as
    // the name's value. With a bad cwd the refusal names "cwd", even though "a.zelk" looks
    // harmless.
    const struct {
        std::vector<std::string> items;
        std::string cwd;  // empty: the server folder
        std::string refusal;  // empty: the call may run
    } cases[] = {
        {{"stats", "--in", secret}, "", "--in \"" + secret + "\"" + tail},
        {{"stats", "--in", "../outside/secret.obj"}, "", "--in \"../outside/secret.obj\"" + tail},
        {{"stats", "--in", "out-link/secret.obj"}, "", "--in \"out-link/secret.obj\"" + tail},
        {{"new", "--out", "out-link/new.zelk"}, "", "--out \"out-link/new.zelk\"" + tail},
        {{"export-dxf", "--dxf", "/tmp/x.dxf"}, "", "--dxf \"/tmp/x.dxf\"" + tail},
        {{"csg", "--src", "../outside/b.zelk"}, "", "--src \"../outside/b.zelk\"" + tail},
        {{"import-image", "--image", secret}, "", "--image \"" + secret + "\"" + tail},
        {{"render", "--input", secret}, "", "--input \"" + secret + "\"" + tail},
        {{"load", "../outside/secret.obj"}, "", "the model \"../outside/secret.obj\"" + tail},
        {{"stats", "--name", "--in", secret}, "", "--in \"" + secret + "\"" + tail},
        {{"kelvoscale", "--in", secret}, "", "--in \"" + secret + "\"" + tail},
        {{"new", "--out", "a.zelk"}, (scratch_ / "outside").string(),
         "\"cwd\" \"" + (scratch_ / "outside").string() + "\"" + tail},
        {{"new", "--out", "a.zelk"}, "..", "\"cwd\" \"..\"" + tail},
        {{"new", "--out", "../work/a.zelk"}, "sub", ""},
        {{"new", "--out", "sub/../a.zelk"}, "", ""},
        {{"new", "--out", extra + "/a.zelk"}, "", ""},
        {{"stats", "--in", "missing/deeper.zelk"}, "", ""},
        {{"load", "m.zelk"}, "", ""},
        // A bare argument of a command without a model argument is no path.
        {{"new", "../outside/x"}, "", ""},
    };
    for (const auto& c : cases) {
        // The last argument says whether the caller gave a cwd. Without one, the server folder is
        // passed and the flag is false.
        const std::optional<std::string> r =
            mcp_check_run_paths(w, c.items, c.cwd.empty() ? work : c.cwd, !c.cwd.empty());
        // No refusal is an empty optional, which value_or turns into the empty string that marks
        // an allowed case in the table.
        EXPECT_EQ(r.value_or(""), c.refusal) << c.items.back();
    }
}

TEST_F(McpWorkspaceFolders, WritesOverProgramsDotfilesAndPipesAreRefused) {
    const std::string work = (scratch_ / "work").string();
    const std::string home = (scratch_ / "home").string();
    // The home is passed twice, as an extra root and as the home folder. Being a root, it keeps
    // the outside-the-roots refusal from answering first, so the cases reach the rules about
    // writes.
    const McpWorkspace w = mcp_workspace(work, home.c_str(), home.c_str());
    const std::string program = " is an executable file; the server does not write over programs.";
    const std::string hidden =
        " is a hidden file or folder of a home folder; the server does not write there.";
    // These refusals win over the ones about file kinds: "tool" has no known extension, yet the
    // message speaks of a program. For a home, the entry directly below it decides: "/.new" is
    // refused before it exists, while "/project/.hidden.zelk" passes because that entry is
    // "project".
    const struct {
        std::vector<std::string> items;
        std::string refusal;
    } cases[] = {
        {{"new", "--out", "tool"}, "--out \"tool\"" + program},
        {{"new", "--out", "tool-link"}, "--out \"tool-link\"" + program},
        {{"new", "--out", home + "/.bashrc"}, "--out \"" + home + "/.bashrc\"" + hidden},
        {{"new", "--out", home + "/.config/x.zelk"}, "--out \"" + home + "/.config/x.zelk\"" + hidden},
        {{"new", "--out", home + "/.new"}, "--out \"" + home + "/.new\"" + hidden},
        {{"new", "--out", "fifo"}, "--out \"fifo\" is a pipe (FIFO); the server writes only regular files."},
        {{"plan", "--dxf", "tool"}, "--dxf \"tool\"" + program},
        // Reading is no write; a folder takes the files of commands that write several.
        {{"stats", "--in", "tool"}, ""},
        {{"villa", "--out", "sub"}, ""},
        {{"new", "--out", home + "/project/.hidden.zelk"}, ""},
        {{"new", "--out", home + "/plain.zelk"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mcp_check_run_paths(w, c.items, work, false).value_or(""), c.refusal)
            << c.items.back();
    }
    // A server started inside a hidden folder of the home was given that folder.
    const McpWorkspace inside = mcp_workspace(home + "/.config", nullptr, home.c_str());
    // The target still runs through the home's hidden ".config", and the home is passed, so the
    // rule is active; the root lying inside that entry is what lets the write through.
    EXPECT_EQ(mcp_check_run_paths(inside, {"new", "--out", "m.zelk"}, home + "/.config", false),
              std::nullopt);
}

// A write replaces a file only when that file is of the kind the console writes under its
// name, and never goes into a hidden folder below the roots; a new file may go anywhere
// else inside them.
TEST_F(McpWorkspaceFolders, WritesOverOtherKindsAndIntoHiddenFoldersAreRefused) {
    // Each file below pairs a name with bytes that fit or contradict its extension, so a refusal
    // can be traced to one rule. None is made executable, which keeps the rule about programs out
    // of play.
    const fs::path work = scratch_ / "work";
    fs::create_directories(work / "scripts");
    fs::create_directories(work / ".git");
    std::ofstream(work / "scripts" / "run.sh") << "cmake --build build\n";
    std::ofstream(work / ".git" / "config") << "[core]\n";
    std::ofstream(work / "model.zelk") << "ZELKOR 0.1\nMESH 0\n";
    std::ofstream(work / "old.varne") << "VARNE 0.1\n";
    std::ofstream(work / "fake.zelk") << "#!/bin/sh\n";
    // Opening the stream is enough to create a file of zero bytes. Empty files hold nothing to
    // lose and may be replaced if their extension is known.
    std::ofstream(work / "empty.zelk");
    std::ofstream(work / "shape.obj") << "# made elsewhere\nv 0 0 0\n";
    std::ofstream(work / "notes.obj") << "remember the milk\n";
    std::ofstream(work / "plan.dxf") << "  0\r\nSECTION\r\n";
    // The same bytes go into a .bmp and a .png: they begin as a bitmap should, so the first may be
    // replaced and the second may not.
    std::ofstream(work / "pic.bmp") << "BM....";
    std::ofstream(work / "pic.png") << "BM....";
    std::ofstream(work / "notes.txt") << "text\n";
    // Valid JSON, but without an "asset" member, so parsing as JSON alone does not make it a glTF
    // file.
    std::ofstream(work / "data.gltf") << "{\"not\":\"gltf\"}";
    std::ofstream(work / "scene.gltf") << "{\"asset\":{\"version\":\"2.0\"},\"scenes\":[]}";
    std::ofstream(work / "art.tga") << "#!/bin/sh\necho hi\n";
    std::ofstream(work / "scene.gltf.bin") << "\x01\x02\x03\x04";
    std::ofstream(work / "blank.tga");
    std::ofstream(work / "run.obj") << "# builds the project\nmake all\n";
    std::ofstream(work / "lib.mtl") << "# colours\nrm -rf /\n";
    // No home is given, so the refusals for ".git" and ".ssh" come from the rule on hidden folders
    // below a root and not from the one for homes.
    const McpWorkspace w = mcp_workspace(work.string(), nullptr, nullptr);
    const std::string own = "; the server writes over a file only with one of its own kind.";
    // Already ends with the shared closing words; the table's messages for a particular kind
    // append them separately.
    const std::string not_ours =
        " is not a file of a kind the console writes (a model, a picture or an export, told by "
        "its extension)" + own;
    const std::string hidden = "; the server does not write in hidden folders.";
    // The place is judged before the content: ".git/config" has no known extension either, but its
    // refusal names the hidden folder. The rule goes by name, so "sub/.ssh" is refused though it
    // does not exist. It concerns folders: the hidden file "sub/.hidden.zelk" may be written,
    // while ".git" as the target itself may not.
    const struct {
        std::vector<std::string> items;
        std::string refusal;
    } cases[] = {
        {{"materials", "--index", "0", "--rename", "x;touch${IFS}PWNED;", "--out",
          "scripts/run.sh"},
         "--out \"scripts/run.sh\"" + not_ours},
        {{"new", "--out", ".git/config"},
         "--out \".git/config\" lies in the hidden folder \".git\"" + hidden},
        {{"new", "--out", ".git/new.zelk"},
         "--out \".git/new.zelk\" lies in the hidden folder \".git\"" + hidden},
        {{"new", "--out", "sub/.ssh/id.zelk"},
         "--out \"sub/.ssh/id.zelk\" lies in the hidden folder \".ssh\"" + hidden},
        {{"export-obj", "--out", ".git"},
         "--out \".git\" lies in the hidden folder \".git\"" + hidden},
        {{"new", "--out", "notes.txt"}, "--out \"notes.txt\"" + not_ours},
        {{"new", "--out", "fake.zelk"},
         "--out \"fake.zelk\" is not a Zelkor model (it does not start \"ZELKOR \")" + own},
        {{"export-obj", "--out", "notes.obj"},
         "--out \"notes.obj\" is not an OBJ file (a line is neither blank, a comment nor an OBJ "
         "statement)" +
             own},
        // A comment first is no longer enough: every line must be one of the kind's.
        {{"export-obj", "--out", "run.obj"},
         "--out \"run.obj\" is not an OBJ file (a line is neither blank, a comment nor an OBJ "
         "statement)" +
             own},
        {{"export-obj", "--out", "lib.mtl"},
         "--out \"lib.mtl\" is not an MTL file (a line is neither blank, a comment nor an MTL "
         "statement)" +
             own},
        // Kinds whose files carry no mark replace nothing that holds bytes.
        {{"new", "--out", "art.tga"},
         "--out \"art.tga\" cannot be told by its bytes to be a Targa picture (the kind carries "
         "no mark)" +
             own},
        {{"export-gltf", "--out", "scene.gltf.bin"},
         "--out \"scene.gltf.bin\" cannot be told by its bytes to be a glTF buffer (the kind "
         "carries no mark)" +
             own},
        {{"export-gltf", "--out", "data.gltf"},
         "--out \"data.gltf\" is not a glTF file (it is not a JSON object with an \"asset\" "
         "object among the members of its first 512 bytes)" +
             own},
        {{"still", "--out", "pic.png"},
         "--out \"pic.png\" is not a PNG picture (it does not start with the PNG signature)" + own},
        {{"plan", "--dxf", "notes.txt"}, "--dxf \"notes.txt\"" + not_ours},
        // Files of their own kind, empty files, folders and new files may be written.
        {{"new", "--out", "model.zelk"}, ""},
        {{"new", "--out", "old.varne"}, ""},
        {{"new", "--out", "empty.zelk"}, ""},
        {{"still", "--out", "blank.tga"}, ""},
        {{"still", "--out", "new.tga"}, ""},
        {{"export-obj", "--out", "shape.obj"}, ""},
        {{"export-gltf", "--out", "scene.gltf"}, ""},
        {{"plan", "--dxf", "plan.dxf"}, ""},
        {{"still", "--out", "pic.bmp"}, ""},
        {{"export-obj", "--out", "scripts"}, ""},
        {{"new", "--out", "scripts/new.zelk"}, ""},
        {{"new", "--out", "sub/.hidden.zelk"}, ""},
        {{"new", "--out", "sub/deeper/new.zelk"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mcp_check_run_paths(w, c.items, work.string(), false).value_or(""), c.refusal)
            << c.items.back();
    }
    // A root inside a hidden folder was given on purpose: only folders below it count.
    const McpWorkspace in_git = mcp_workspace((work / ".git").string(), nullptr, nullptr);
    // The path is "m.zelk" directly in the root, so no hidden folder lies between the root and the
    // file.
    EXPECT_EQ(mcp_check_run_paths(in_git, {"new", "--out", "m.zelk"}, (work / ".git").string(), false),
              std::nullopt);
}

// Works on names and bytes in memory, without touching the disk. The caller supplies the start of
// a file and its full size, and an empty answer means that the file fits its extension.
TEST(McpFileKinds, KindsByExtensionAndFirstBytes) {
    // A binary STL file has an 80-byte header, a four-byte little-endian triangle count and 50
    // bytes for each triangle. Setting byte 80 to 2 gives the count 2, so only a total of 84 + 2 *
    // 50 = 184 bytes fits; the case with 185 must fail.
    std::string stl(84, '\0');
    stl[80] = 2;  // two triangles: 84 + 100 bytes
    // A size above the head's length marks the head as cut short. "v 1 2 3\nmtll" is 12 bytes:
    // with size 600 "mtll" may be the start of "mtllib" and passes, with size 12 it is a whole,
    // unknown word and fails. An empty file passes only under a known extension, hence "a.zelk"
    // but not "a.sh". "a.gltf.bin" is known by its double ending, while plain "a.bin" is not.
    const struct {
        const char* name;
        // A std::string because some heads hold NUL bytes. A plain literal would end at the first
        // one, so the Targa case gives its length of 8 explicitly.
        std::string head;
        std::uint64_t size;  // 0: the head's size
        bool of_kind;
    } cases[] = {
        {"a.zelk", "ZELKOR 0.1\n", 0, true},
        {"A.ZELK", "ZELKOR 0.1\n", 0, true},
        {"a.zelk", "ZELKOR\n", 0, false},
        {"a.varne", "VARNE 0.1\n", 0, true},
        {"a.bmp", "BM6", 0, true},
        {"a.ppm", "P6\n1 1\n255\n", 0, true},
        {"a.ppm", "P5\n", 0, false},
        {"a.png", "\x89PNG\r\n\x1a\n....", 0, true},
        {"a.jpg", "\xFF\xD8\xFF\xE0", 0, true},
        {"a.jpeg", "GIF89a", 0, false},
        {"a.obj", "\n\nv 1 2 3\n", 0, true},
        {"a.obj", "mtllib a.mtl\r\n", 0, true},
        {"a.obj", "vertex 1\n", 0, false},
        {"a.obj",
         "# Zelkor OBJ export\r\nmtllib a.mtl\r\no m\r\nv 0 0 0\r\n  vt 0 0\r\ng\r\n"
         "usemtl wood\r\ns off\r\nf 1/1 2/2 3/3\r\nl 1 2\r\n",
         0, true},
        {"a.obj", "# only comments\n#\n", 0, true},
        {"a.obj", "# a comment first\necho hi\n", 0, false},
        {"a.obj", "v 1 2 3\n\nrm -rf /\n", 0, false},
        {"a.obj", "#!/bin/sh\n", 0, false},
        {"a.obj", "V 1 2 3\n", 0, false},
        // The head ends inside a line: what it holds of it is judged (a word cut short
        // counts), and a line past the head is not seen.
        {"a.obj", "v 1 2 3\nmtll", 600, true},
        {"a.obj", "v 1 2 3\nmtll", 0, false},
        {"a.obj", "v 1 2 3\necho", 600, false},
        {"a.mtl", "newmtl wood\n", 0, true},
        {"a.mtl",
         "# Zelkor material library\r\nnewmtl m0\r\nKa 0 0 0\r\nKd 1 1 1\r\nNs 10\r\n"
         "d 1\r\nmap_Kd wood.png\r\n",
         0, true},
        {"a.mtl", "newmtl m\nkd 1 1 1\nMAP_KD t.png\nillum 2\n", 0, true},
        {"a.mtl", "# colours\necho hi\n", 0, false},
        {"a.gltf", "  {\"asset\":{}}", 0, true},
        {"a.gltf", "[1]", 0, false},
        // A glTF file is a JSON object with an "asset" object among its members; other
        // JSON is not one, and a member that lies past the head is not seen.
        {"a.gltf", "{\n  \"asset\": {\"version\": \"2.0\", \"generator\": \"Zelkor\"},\n", 600,
         true},
        {"a.gltf", "\xEF\xBB\xBF{\"asset\":{\"version\":\"2.0\"}}", 0, true},
        {"a.gltf", "{\"extras\":{\"a\":[1,\"}\\\"\",{\"b\":null}]},\"scene\":0,\"asset\":{}}", 0,
         true},
        {"a.gltf", "{\"not\":\"gltf\"}", 0, false},
        {"a.gltf", "{}", 0, false},
        {"a.gltf", "{\"asset\":\"2.0\"}", 0, false},
        {"a.gltf", "{\"assets\":{}}", 0, false},
        {"a.gltf", "{\"inner\":{\"asset\":{}}}", 0, false},
        {"a.gltf", "{\"buffers\":[{\"uri\":\"data:", 5000, false},
        {"a.gltf", "{\"asset\"", 600, false},
        {"a.gltf", "{ asset: {} }", 0, false},
        {"a.glb", "glTF\x02", 0, true},
        {"a.gltf.bin", "\x01\x02", 0, false},
        {"a.gltf.bin", "", 0, true},
        {"a.tga", std::string("\0\0\x02\0\0\0\0\0", 8), 0, false},
        {"a.tga", "#!/bin/sh\n", 0, false},
        {"a.tga", "", 0, true},
        {"a.bin", "\x01\x02", 0, false},
        {"a.dxf", "  0\r\nSECTION\r\n", 0, true},
        {"a.dxf", "999\nmade by\n", 0, true},
        {"a.dxf", "[core]\n", 0, false},
        {"a.ply", "ply\r\nformat ascii 1.0\r\n", 0, true},
        {"a.ply", "plywood\n", 0, false},
        {"a.stl", "solid x\n", 0, true},
        {"a.stl", stl, 184, true},
        {"a.stl", stl, 185, false},
        {"a.dae", "\xEF\xBB\xBF<?xml version=\"1.0\"?>", 0, true},
        {"a.sh", "#!/bin/sh\n", 0, false},
        {"config", "[core]\n", 0, false},
        {"a.sh", "", 0, false},
        {"a.zelk", "", 0, true},
    };
    for (const auto& c : cases) {
        // Zero in the table stands for a head that is the whole file. This also works for the
        // empty heads, whose size is then 0.
        const std::uint64_t size = c.size != 0 ? c.size : c.head.size();
        EXPECT_EQ(mcp_kind_mismatch(c.name, c.head, size).empty(), c.of_kind) << c.name << " " << c.head;
    }
    // A null pointer means that no kind has this extension, so a caller must test the result
    // before reading its name.
    EXPECT_EQ(mcp_file_kind("x.sh"), nullptr);
    // Stops the test on null, as the next line dereferences the pointer. The mixed case shows that
    // extensions match regardless of letter case.
    ASSERT_NE(mcp_file_kind("x.Zelk"), nullptr);
    EXPECT_EQ(mcp_file_kind("x.Zelk")->name, "a Zelkor model");
}

// The text counts only if all of it is a number in range: "4x", "-2", "0", the empty string and
// "1025" fall back to the default. The default is the core count but at least 2, so 1 core gives
// 2, as does 0, which the standard library reports when the count is unknown. An explicit "1" is
// kept, since the minimum applies to the default alone.
TEST(McpJobs, CountFromTheVariable) {
    const struct {
        const char* text;
        unsigned cores;
        std::size_t jobs;
    } cases[] = {
        {nullptr, 8, 8}, {nullptr, 1, 2}, {nullptr, 0, 2}, {"3", 8, 3},   {"1", 8, 1},
        {"0", 8, 8},     {"-2", 8, 8},    {"4x", 8, 8},    {"", 8, 8},    {"1025", 8, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mcp_job_count(c.text, c.cores), c.jobs) << (c.text ? c.text : "(unset)");
    }
}

}  // namespace
}  // namespace zelkor
