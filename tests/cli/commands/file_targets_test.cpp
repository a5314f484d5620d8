// Saves and loads of the real binary against paths that are not plain model
// files: a symbolic link, a FIFO, a device stand-in, a folder, a file the user
// may not read, a file-size limit that stops a save half way, and a standard
// output that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "command_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class FileTargets : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zelkor_file_targets_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        test::save_mesh_model(dir_ / "pair.zelk", test::pair_mesh(), 8);
        pair_ = test::slurp(dir_ / "pair.zelk");
    }
    void TearDown() override { fs::remove_all(dir_); }

    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }

    test::Run run_with(const std::vector<std::string>& args, const std::string& out,
                       const std::function<void()>& setup) {
        return test::run_cli_with(dir_, args, out, setup);
    }

    std::size_t entries() const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name != ".stdout" && name != ".stderr") ++n;
        }
        return n;
    }

    fs::path dir_;
    std::string pair_;
};

mode_t type_of(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & S_IFMT;
}

// A save through a link writes the file the link points to and keeps the link.
TEST_F(FileTargets, SaveThroughALinkKeepsTheLink) {
    fs::create_directory(dir_ / "real");
    fs::copy_file(dir_ / "pair.zelk", dir_ / "real" / "model.zelk");
    fs::create_symlink("real/model.zelk", dir_ / "link.zelk");
    const test::Run r = run({"new", "--out", "link.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.zelk"));
    EXPECT_NE(test::slurp(dir_ / "real" / "model.zelk"), pair_);
    EXPECT_EQ(run({"stats", "link.zelk"}).code, 0);
    EXPECT_EQ(fs::directory_iterator(dir_ / "real")->path().filename(), "model.zelk");
}

// A user's file named like a temporary file of the save's target, holding the user's notes,
// outlives saves beside it: only what the writer named with its mark is ever removed.
TEST_F(FileTargets, AUsersFileNamedLikeATemporaryFileSurvivesASaveBesideIt) {
    for (const char* name : {".y.zelk.tmp-ABCDEF", ".y.zelk.tmp-ABCDEFGHIJKL"})
        std::ofstream(dir_ / name) << "my notes";
    for (int i = 0; i < 2; ++i) {
        const test::Run r = run({"new", "--out", "y.zelk"});
        EXPECT_EQ(r.code, 0) << r.err;
    }
    for (const char* name : {".y.zelk.tmp-ABCDEF", ".y.zelk.tmp-ABCDEFGHIJKL"})
        EXPECT_EQ(test::slurp(dir_ / name), "my notes") << name;
}

// A FIFO, a device stand-in (a node with device number 0:0) and a folder are
// neither replaced by a save nor waited on by a load.
TEST_F(FileTargets, SpecialFilesAreRefusedAtOnceAndKept) {
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir_ / "folder.zelk");
    const bool device = mknod((dir_ / "device").c_str(), S_IFCHR | 0666, makedev(0, 0)) == 0;
    struct Target {
        const char* name;
        const char* what;
    };
    std::vector<Target> targets = {{"fifo", "a pipe (FIFO)"}, {"folder.zelk", "a folder"}};
    if (device) targets.push_back({"device", "a device"});
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        const mode_t type = type_of(dir_ / t.name);
        const test::Run saved = run({"new", "--out", t.name});
        EXPECT_EQ(saved.code, 1);
        EXPECT_EQ(saved.out, "");
        EXPECT_EQ(saved.err, "Failed to save: \"" + std::string(t.name) + "\": '" + t.name + "' is " +
                                 t.what + ", not a regular file, so it is not replaced\n");
        EXPECT_EQ(type_of(dir_ / t.name), type);

        const test::Run stats = run({"stats", t.name});
        EXPECT_EQ(stats.code, 1);
        EXPECT_EQ(stats.err, "Failed to load \"" + std::string(t.name) +
                                 "\": This is not a model file: it is " + t.what + ".\n");
        const test::Run load = run({"load", t.name});
        EXPECT_EQ(load.code, 1);
        EXPECT_EQ(load.err, stats.err);
    }
    EXPECT_EQ(entries(), 1 + targets.size()) << "temporary file left behind";

    // The sentence reaches a caller of the save as well.
    Document doc;
    std::string why;
    EXPECT_FALSE(save_native_model((dir_ / "fifo").string(), doc, default_material_library(),
                                   nullptr, &why));
    EXPECT_EQ(why, "'" + (dir_ / "fifo").string() +
                       "' is a pipe (FIFO), not a regular file, so it is not replaced");
}

// Each failure to open names its own reason; only a missing file keeps the
// may-have-been-moved sentence.
TEST_F(FileTargets, LoadFailuresSayWhy) {
    LoadedModel model;
    EXPECT_FALSE(load_native_model(model, (dir_ / "gone.zelk").string(), false));
    EXPECT_EQ(model.message, kCannotOpenMessage);
    EXPECT_FALSE(load_native_model(model, dir_.string(), false));
    EXPECT_EQ(model.message, "This is not a model file: it is a folder.");

    // A file that a user other than root may not read, loaded by such a user.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir_ / "pair.zelk").c_str(), 0600), 0);
    const std::string out = (dir_ / "out.txt").string();
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const test::Run r = run_with({"stats", "pair.zelk"}, out, [] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (access("pair.zelk", R_OK) == 0) _exit(4);
        // A build inside a folder only its owner may enter (a private temporary folder)
        // holds a program the other user cannot start.
        if (access(ZELKOR_CLI_PATH, X_OK) != 0) _exit(5);
    });
    if (r.code == 3 || r.code == 4) GTEST_SKIP() << "cannot drop root";
    if (r.code == 5) GTEST_SKIP() << "the unprivileged user cannot run the program in this folder";
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Failed to load \"pair.zelk\": " + std::string(kPermissionDeniedMessage) + "\n");
}

// Past the file-size limit the save fails with a message instead of the
// program being killed; the old file stays whole and no temporary is left.
TEST_F(FileTargets, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const std::size_t before = entries();
    const test::Run r = run_with({"new", "--out", "pair.zelk"}, (dir_ / "out.txt").string(), [] {
        signal(SIGXFSZ, SIG_DFL);  // as a shell would hand it over
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 512;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    });
    ASSERT_NE(r.code, 3);
    EXPECT_EQ(r.signal, 0) << "the program was ended by a signal";
    EXPECT_EQ(r.code, 1);
    // The line says why.
    EXPECT_EQ(r.err, "Failed to save: \"pair.zelk\": cannot write 'pair.zelk': File too large\n");
    EXPECT_EQ(test::slurp(dir_ / "pair.zelk"), pair_);
    EXPECT_EQ(entries(), before + 1) << "temporary file left behind";  // out.txt
}

// A command that fails leaves no folder it made for its output: the folders are taken back,
// innermost first, while they are empty; a folder that was there before, and one the command
// wrote a file into, stay. A full disk is stood in for by a file-size limit, which fails the
// write of the first block as ENOSPC would.
TEST_F(FileTargets, AFailedCommandLeavesNoFolderItMade) {
    fs::create_directory(dir_ / "there");
    const auto limited = [] {
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 64;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    };
    const struct {
        std::vector<std::string> args;
        bool full;  // under the file-size limit
        int code;
        std::string err;                // what standard error holds (empty: nothing)
        std::vector<std::string> made;  // the folders left afterwards (besides "there")
    } cases[] = {
        {{"faces-translate", "pair.zelk", "--faces", "0", "--delta", "0,0,1", "--out", "newdir/"},
         false,
         1,
         "Failed to save: \"newdir/\": no file name in 'newdir/'\n",
         {}},
        {{"new", "--out", "a/b/c/"}, false, 1, "no file name in 'a/b/c/'", {}},
        // The limit cuts standard error short too: its start says which write failed.
        {{"export-obj", "--in", "pair.zelk", "--out", "full/ex"},
         true,
         1,
         "Failed to export OBJ \"full/ex/export.obj\": cannot write",
         {}},
        {{"export-obj", "--in", "pair.zelk", "--out", "there/ex/deeper"},
         true,
         1,
         "Failed to export OBJ \"there/ex/deeper/export.obj\": cannot",
         {}},
        {{"new", "--out", "big/m.zelk"},
         true,
         1,
         "Failed to save: \"big/m.zelk\": cannot write",
         {}},
        // A command that succeeds keeps what it made.
        {{"new", "--out", "ok/m.zelk"}, false, 0, "", {"ok"}},
        {{"export-obj", "--in", "pair.zelk", "--out", "there/obj"}, false, 0, "", {"there/obj"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::joined_args(c.args));
        const test::Run r =
            c.full ? run_with(c.args, (dir_ / "out.txt").string(), limited) : run(c.args);
        ASSERT_NE(r.code, 3);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        std::vector<std::string> folders;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const std::string name = e.path().lexically_relative(dir_).string();
            if (e.is_directory() && name != "there") folders.push_back(name);
        }
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, c.made);
        for (const std::string& f : c.made) fs::remove_all(dir_ / f);
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "there"));
}

// A write error on standard output turns a success into exit code 1 with one
// line on standard error.
TEST_F(FileTargets, AFailedStandardOutputIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const test::Run r = run_with({"stats", "pair.zelk"}, "/dev/full", [] {});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("zelkor_cli: write error on standard output", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // A full output through a file-size limit (which cuts standard error short
    // too, so only the exit code tells), and the normal case untouched.
    const std::string out = (dir_ / "out.txt").string();
    const test::Run limited = run_with({"stats", "pair.zelk"}, out, [] {
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 16;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    });
    EXPECT_EQ(limited.code, 1);
    const test::Run fine = run_with({"stats", "pair.zelk"}, out, [] {});
    EXPECT_EQ(fine.code, 0);
    EXPECT_EQ(fine.err.find("write error"), std::string::npos);
}

}  // namespace
}  // namespace zelkor
