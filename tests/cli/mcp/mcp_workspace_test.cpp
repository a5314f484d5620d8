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

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// A workspace, a folder outside it, an extra root and a home, made fresh for each test.
class McpWorkspaceFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-mcp-roots-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        scratch_ = fs::canonical(made);
        for (const char* d : {"work/sub", "outside", "extra", "home/.config", "home/project"}) {
            fs::create_directories(scratch_ / d);
        }
        std::ofstream(scratch_ / "outside" / "secret.obj") << "SECRET 1\n";
        std::ofstream(scratch_ / "home" / ".bashrc") << "# start\n";
        std::ofstream(scratch_ / "work" / "tool") << "#!/bin/sh\n";
        fs::permissions(scratch_ / "work" / "tool", fs::perms::owner_all);
        fs::create_symlink(scratch_ / "outside", scratch_ / "work" / "out-link");
        fs::create_symlink(scratch_ / "work" / "tool", scratch_ / "work" / "tool-link");
        ::mkfifo((scratch_ / "work" / "fifo").c_str(), 0600);
    }
    void TearDown() override {
        if (!scratch_.empty()) fs::remove_all(scratch_);
    }
    fs::path scratch_;
};

TEST_F(McpWorkspaceFolders, RootsFromTheFolderAndTheVariable) {
    const std::string work = (scratch_ / "work").string();
    std::vector<std::string> notes;
    const std::string list = "../extra::" + (scratch_ / "extra").string() + ":" +
                             (scratch_ / "missing").string() + ":" + work + "/sub";
    const McpWorkspace w = mcp_workspace(work, list.c_str(), nullptr, &notes);
    ASSERT_EQ(w.roots.size(), 3u);
    EXPECT_EQ(w.roots[0], scratch_ / "work");
    EXPECT_EQ(w.roots[1], scratch_ / "extra");
    EXPECT_EQ(w.roots[2], scratch_ / "work" / "sub");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "ZELKOR_MCP_ROOTS: \"" + (scratch_ / "missing").string() +
                            "\" is not a folder; left out.");
    EXPECT_EQ(mcp_roots_text(w), "\"" + work + "\", \"" + (scratch_ / "extra").string() + "\", \"" +
                                     work + "/sub\"");
}

TEST_F(McpWorkspaceFolders, CallPathsOutsideTheRootsAreRefused) {
    const std::string work = (scratch_ / "work").string();
    const std::string extra = (scratch_ / "extra").string();
    const McpWorkspace w = mcp_workspace(work, extra.c_str(), nullptr);
    const std::string secret = (scratch_ / "outside" / "secret.obj").string();
    const std::string tail = " lies outside the folders this server works in (\"" + work +
                             "\", \"" + extra + "\"); use a path inside them.";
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
        const std::optional<std::string> r =
            mcp_check_run_paths(w, c.items, c.cwd.empty() ? work : c.cwd, !c.cwd.empty());
        EXPECT_EQ(r.value_or(""), c.refusal) << c.items.back();
    }
}

TEST_F(McpWorkspaceFolders, WritesOverProgramsDotfilesAndPipesAreRefused) {
    const std::string work = (scratch_ / "work").string();
    const std::string home = (scratch_ / "home").string();
    const McpWorkspace w = mcp_workspace(work, home.c_str(), home.c_str());
    const std::string program = " is an executable file; the server does not write over programs.";
    const std::string hidden =
        " is a hidden file or folder of a home folder; the server does not write there.";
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
    EXPECT_EQ(mcp_check_run_paths(inside, {"new", "--out", "m.zelk"}, home + "/.config", false),
              std::nullopt);
}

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
