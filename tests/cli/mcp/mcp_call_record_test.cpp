// What a zelkor_run call ended before its command could say what it did answers and
// leaves: the real console program runs as the call's child, made to stop for good just
// before or just after its first rename of a file, and the call's time-out is made to fall
// exactly there (the child's first wait ends once the command holds, as a clock that had
// run out would end it). The answer names every file the command had replaced, and the
// temporary files and the empty folders it made are gone. The record's lines are also fed
// by a shell child, to show how the server reads them.
#include "cli/mcp/mcp_call_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli/mcp/mcp_envelopes.h"
#include "cli/mcp/mcp_tools.h"
#include "cli/mcp/mcp_workspace.h"
#include "core/foundation/json.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// A child whose first wait (the one for the call's time-out) ends only once the command
// holds at its write, its mark made: the time-out comes at that point whatever the
// machine's speed. A child that ends before it holds ends the wait as itself.
class HeldChild final : public platform::ChildProcess {
  public:
    HeldChild(std::unique_ptr<platform::ChildProcess> real, fs::path mark)
        : real_(std::move(real)), mark_(std::move(mark)) {}
    int id() const override { return real_->id(); }
    std::unique_ptr<platform::PipeWriter> take_stdin() override { return real_->take_stdin(); }
    std::unique_ptr<platform::PipeReader> take_stdout() override { return real_->take_stdout(); }
    std::unique_ptr<platform::PipeReader> take_stderr() override { return real_->take_stderr(); }
    bool wait_for(std::uint32_t timeout_ms) override {
        if (!first_) return real_->wait_for(timeout_ms);
        first_ = false;
        // A bound so that a command that never holds fails the test instead of hanging it.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!fs::exists(mark_)) {
            if (real_->wait_for(20)) return true;
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "the command never reached its hold";
                break;
            }
        }
        return false;
    }
    void wait() override { real_->wait(); }
    void kill_group() override { real_->kill_group(); }
    std::uint32_t exit_code() const override { return real_->exit_code(); }

  private:
    std::unique_ptr<platform::ChildProcess> real_;
    fs::path mark_;
    bool first_ = true;
};

// Starts the console program itself (not this test program, which run_cli_child would
// start) and hands back its child as a HeldChild.
class HoldingGuard final : public ChildGuard {
  public:
    explicit HoldingGuard(fs::path mark) : mark_(std::move(mark)) {}
    platform::SpawnResult spawn(platform::ProcessService& service,
                                const platform::SpawnOptions& options) override {
        platform::SpawnOptions o = options;
        o.program = ZELKOR_CLI_PATH;
        o.argv.front() = o.program;
        platform::SpawnResult r = service.spawn(o);
        if (r.child) r.child = std::make_unique<HeldChild>(std::move(r.child), mark_);
        return r;
    }
    void ended() override {}

  private:
    fs::path mark_;
};

std::string tool_text(const std::string& result, bool& is_error) {
    JsonValue v;
    EXPECT_TRUE(json_parse(result, v)) << result;
    is_error = json_member(v, "isError") != nullptr && json_member(v, "isError")->boolean;
    return v.members["content"].items[0].members["text"].string;
}

// The entries of FOLDER and every folder inside it, as paths relative to it.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        names.push_back(e.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class McpCallRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-mcp-record-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch_ = fs::canonical(pattern);
        work_ = scratch_ / "work";
        fs::create_directories(work_);
        // An older model to be replaced, made by the program itself.
        ASSERT_EQ(test::run_cli_in(scratch_, {"new", "--out", "work/old.zelk"}).code, 0);
        old_ = test::slurp(work_ / "old.zelk");
        ::setenv(kMcpChildRecordVariable, "3", 1);
    }
    void TearDown() override {
        ::unsetenv(kMcpChildRecordVariable);
        ::unsetenv(kMcpTestHoldVariable);
        fs::remove_all(scratch_);
    }

    // Runs ITEMS as a zelkor_run call in the work folder, its command held at HOLD and the
    // time-out falling there; the tool result's text and isError.
    std::string run_held(const char* hold, const std::vector<std::string>& items, bool& is_error) {
        const fs::path mark = scratch_ / "held";
        fs::remove(mark);
        ::setenv(kMcpTestHoldVariable, (std::string(hold) + ":" + mark.string()).c_str(), 1);
        std::string args = "[";
        for (const std::string& item : items) {
            args += (args.size() > 1 ? "," : "") + json_quote(item);
        }
        JsonValue arguments;
        EXPECT_TRUE(json_parse("{\"args\":" + args + "],\"timeout_ms\":60000}", arguments));
        const McpWorkspace workspace = mcp_workspace(work_.string(), nullptr, nullptr);
        const McpPreparedCall call =
            mcp_prepare_call("zelkor_run", &arguments, work_.string(), workspace);
        EXPECT_FALSE(call.answer.has_value()) << *call.answer;
        HoldingGuard guard(mark);
        return tool_text(mcp_run_call(call, &guard), is_error);
    }

    fs::path scratch_;
    fs::path work_;
    std::string old_;
};

// Stopped right after its rename, the command has replaced the file: the answer says so,
// though the command never printed its line. Stopped right before, nothing was replaced,
// the answer says the time-out alone, and neither its temporary file nor a folder it made
// is left.
TEST_F(McpCallRecordTest, ATimedOutCallSaysWhatItsCommandHadWritten) {
    const struct {
        const char* hold;
        std::vector<std::string> items;
        std::string status;              // the line after the folder's
        std::vector<std::string> after;  // the work folder's entries afterwards
        bool old_replaced;
    } cases[] = {
        {"after-rename",
         {"new", "--out", "old.zelk"},
         "TIMED OUT after writing \"old.zelk\"",
         {"old.zelk"},
         true},
        {"before-rename", {"new", "--out", "old.zelk"}, "TIMED OUT", {"old.zelk"}, false},
        // The folders it made hold what it wrote, so they stay.
        {"after-rename",
         {"new", "--out", "made/deeper/new.zelk"},
         "TIMED OUT after writing \"made/deeper/new.zelk\"",
         {"made", "made/deeper", "made/deeper/new.zelk", "old.zelk"},
         false},
        {"before-rename",
         {"new", "--out", "made/deeper/new.zelk"},
         "TIMED OUT",
         {"old.zelk"},
         false},
        // A folder that was there before is no folder the command made.
        {"before-rename",
         {"new", "--out", "made/new.zelk"},
         "TIMED OUT",
         {"made", "old.zelk"},
         false},
        {"after-rename",
         {"export-obj", "--out", "exported"},
         "TIMED OUT after writing \"exported/export.obj\"",
         {"exported", "exported/export.obj", "old.zelk"},
         false},
        {"before-rename", {"export-obj", "--out", "exported"}, "TIMED OUT", {"old.zelk"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " " + c.items.back());
        for (const auto& e : fs::directory_iterator(work_)) {
            if (e.path().filename() != "old.zelk") fs::remove_all(e.path());
        }
        if (c.items.back() == "made/new.zelk") fs::create_directory(work_ / "made");
        fs::remove(work_ / "old.zelk");
        std::ofstream(work_ / "old.zelk", std::ios::binary) << old_;
        struct stat before{};
        ASSERT_EQ(::lstat((work_ / "old.zelk").c_str(), &before), 0);
        bool is_error = false;
        const std::string text = run_held(c.hold, c.items, is_error);
        std::string echo = "$ zelkor_cli";
        for (const std::string& item : c.items) echo += " " + item;
        EXPECT_EQ(text.substr(0, text.find("\n--- ")),
                  echo + "\ncwd: " + work_.string() + "\n" + c.status);
        EXPECT_TRUE(is_error);
        EXPECT_EQ(tree(work_), c.after);
        struct stat after{};
        ASSERT_EQ(::lstat((work_ / "old.zelk").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.old_replaced);
        for (const std::string& name : c.after) {
            if (name.ends_with(".zelk") && name != "old.zelk") {
                EXPECT_EQ(test::slurp(work_ / name).rfind("ZELKOR ", 0), 0u) << name;
            }
        }
    }
}

// A command ended without a word of its own is read from its record alone: what each line
// names is taken at its word only where the disk bears it out, a line cut short or of
// another form says nothing, and no folder that holds anything is removed.
TEST_F(McpCallRecordTest, TheServerReadsTheRecordAndRemovesOnlyWhatTheCommandLeft) {
    const fs::path made = work_ / "made";
    const fs::path inner = made / "inner";
    const fs::path kept = work_ / "kept";
    const std::string hex_inner = mcp_hex_text(inner.native());
    const std::string hex_made = mcp_hex_text(made.native());
    const std::string hex_kept = mcp_hex_text(kept.native());
    const std::string hex_old = mcp_hex_text((work_ / "old.zelk").native());
    const std::string hex_new = mcp_hex_text((work_ / "new.zelk").native());
    // The shell makes the folders and files the lines name, then fails. A "replacing" line
    // is borne out only by a file that holds the inode it names, which the shell reads from
    // the new file it renamed into place; the last line is cut short, as by a kill inside
    // its write.
    const std::string cut = mcp_hex_text((work_ / "cut").native());
    const std::string script =
        "mkdir -p made/inner kept cut && echo user > kept/notes.txt && echo v > .new.zelk.tmp &&"
        " set -- $(stat -c '%d %i' .new.zelk.tmp) && mv .new.zelk.tmp new.zelk &&"
        " printf 'folder " +
        hex_made + "\\nfolder " + hex_inner + "\\nfolder " + hex_kept + "\\nreplacing " + hex_new +
        " %s %s\\nreplacing " + hex_old + " 1 2\\nreplacing zz 1 2\\nfolder relative\\nfolder " +
        hex_made.substr(1) + "\\nunknown " + mcp_hex_text((work_ / "cut").native()) + "\\nfolder " +
        cut + "' \"$1\" \"$2\" >&3 && exit 1";
    const CliRunResult r =
        run_child(platform::process_service(), "/bin/sh", {"-c", script}, work_.string(), 60000);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 1u) << r.err;
    EXPECT_EQ(r.written, std::vector<fs::path>{work_ / "new.zelk"});
    EXPECT_EQ(tree(work_),
              (std::vector<std::string>{"cut", "kept", "kept/notes.txt", "new.zelk", "old.zelk"}));
    // A command that succeeded is not read at all: what it made stays.
    const CliRunResult fine =
        run_child(platform::process_service(), "/bin/sh",
                  {"-c", "mkdir again && printf 'folder " +
                             mcp_hex_text((work_ / "again").native()) + "\\n' >&3"},
                  work_.string(), 60000);
    EXPECT_EQ(fine.exit_code, 0u);
    EXPECT_TRUE(fine.written.empty());
    EXPECT_TRUE(fs::is_directory(work_ / "again"));
}

// Every write of a command keeps the record only where the server made it: a descriptor 3
// of any other kind is left alone and the command runs as it would without one.
TEST_F(McpCallRecordTest, ACommandKeepsNoRecordOnADescriptorTheServerDidNotMake) {
    const fs::path other = scratch_ / "other.txt";
    std::ofstream(other) << "";
    const test::Run r = test::run_cli_with(work_, {"new", "--out", "fresh/m.zelk"},
                                           (scratch_ / "out.txt").string(), [&] {
                                               const int fd = ::open(other.c_str(), O_WRONLY);
                                               if (fd != 3) ::dup2(fd, 3);
                                           });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(work_ / "fresh" / "m.zelk"));
    EXPECT_EQ(fs::file_size(other), 0u);
}

}  // namespace
}  // namespace zelkor
