// The release-key tools run as the real zelkor_cli: key files and their
// modes, the no-overwrite rule, signing with its self-check, verification and
// the refusals of the flag parser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/commands/release_tools.h"
#include "core/update/release_settings.h"
#include "core/update/update_manifest.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;

// Each fixture test runs zelkor_cli inside a new temporary folder and judges it by exit code,
// captured output and the files it leaves. The usual path is keygen, then an installer file made
// with put, then sign, then update-verify on the two files in rel. Messages are mostly compared in
// full, so a change of wording in the tools has to be made here too. Some tests also call the
// library functions directly, to compare the tool's files with a second result. The plain tests at
// the end need no key.
class ReleaseTools : public ::testing::Test {
  protected:
    // mkdtemp fills in the X's in place, so it needs a writable array.
    void SetUp() override {
        char folder[] = "/tmp/zelkor_release_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The command runs with the test's folder as its working directory, so relative names in the
    // arguments and the names given to put and get mean the same files.
    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) { return test::slurp(dir_ / name); }
    // A fresh key pair in keys/priv and keys/pub.
    void keygen() {
        // Nothing here creates the keys folder, so the tool has to make it.
        const test::Run r = run({"update-keygen", "--private-out", "keys/priv", "--public-out", "keys/pub"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Needs keygen and an installer named after the version to be in place: sign("1.2.3") looks
    // for zelkor-1.2.3-setup.run. The extra arguments go at the end, after the complete set of
    // required flags.
    test::Run sign(const std::string& version, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"update-sign", "--installer", "zelkor-" + version + "-setup.run", "--version",
                                      version, "--url", "https://example.test/zelkor-" + version + "-setup.run",
                                      "--key", "keys/priv", "--out", "rel"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    fs::path dir_;
};

TEST_F(ReleaseTools, KeygenWritesPrivateFileOwnerOnlyAndRefusesASecondRun) {
    ::umask(022);  // the usual umask would leave a plain new file readable by all
    const test::Run r = run({"update-keygen", "--private-out", "keys/priv", "--public-out", "keys/pub"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string priv = get("keys/priv");
    const std::string pub = get("keys/pub");
    EXPECT_TRUE(is_hex_of_length(priv, 192));
    EXPECT_TRUE(is_hex_of_length(pub, 128));
    // The private file starts with its own public half: 192 digits are X||Y||d, and the first 128
    // are X||Y.
    EXPECT_EQ(priv.substr(0, 128), pub);
    struct stat st{};
    ASSERT_EQ(::stat((dir_ / "keys/priv").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(r.out, "public key: " + pub + "\nwrote private key keys/priv\nwrote public key  keys/pub\n" +
                         "WARNING: keep keys/priv safe, backed up and OUT of the repository -- whoever holds it "
                         "can ship code to every Zelkor install, and losing it means no installed copy can be "
                         "updated again.\n");
    // No temporary file stays beside the key.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "keys")) ++entries;
    EXPECT_EQ(entries, 2);

    // A second run changes nothing, even with a new public file.
    const test::Run again = run({"update-keygen", "--private-out", "keys/priv", "--public-out", "keys/pub2"});
    // The refusal has to come before anything is written: standard output stays empty, the old key
    // is unchanged and pub2 does not appear.
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err,
              "update-keygen: refusing to overwrite the existing private key file keys/priv. A lost or "
              "overwritten release key strands every installed copy: they accept updates signed by that key "
              "only. Move it aside yourself if you really mean to replace it.\n");
    EXPECT_EQ(get("keys/priv"), priv);
    EXPECT_FALSE(fs::exists(dir_ / "keys/pub2"));

    // A dangling link or a folder in the way counts as something there.
    fs::create_symlink(dir_ / "nowhere", dir_ / "link");
    fs::create_directory(dir_ / "folder");
    for (const char* in_the_way : {"link", "folder"})
        EXPECT_EQ(run({"update-keygen", "--private-out", in_the_way, "--public-out", "p"}).code, 1);
    // Opening the dangling link for writing would have created its target, so the missing file
    // shows that the link was not followed.
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(ReleaseTools, KeygenRacesNeverReplaceAKey) {
    // Several runs for one private file at once: exactly one key is written and
    // it matches the public file of the run that succeeded.
    // Each run works in a folder of its own, so its captured streams are its own too.
    std::vector<test::Run> runs(4);
    std::vector<std::thread> threads;
    // The working folders must exist before the runs start in them.
    for (int i = 0; i < 4; ++i) fs::create_directory(dir_ / ("run" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // From run0 to run3, "../priv" is one shared file, while "../pub0" to "../pub3"
            // differ, so the runs compete for the private key alone.
            runs[i] = test::run_cli_in(dir_ / ("run" + std::to_string(i)),
                                       {"update-keygen", "--private-out", "../priv", "--public-out",
                                        "../pub" + std::to_string(i)});
        });
    // The results and the key files are read after all runs have ended.
    for (auto& t : threads) t.join();
    int winners = 0;
    for (int i = 0; i < 4; ++i) {
        if (runs[i].code == 0) {
            ++winners;
            // A key written over by a later run would no longer begin with this run's public half.
            EXPECT_EQ(get("priv").substr(0, 128), get("pub" + std::to_string(i)));
        } else {
            // A loser must fail because the key is already there, not for some other reason.
            EXPECT_NE(runs[i].err.find("refusing to overwrite"), std::string::npos) << runs[i].err;
        }
    }
    EXPECT_EQ(winners, 1);
}

TEST_F(ReleaseTools, KeygenSameFileAndGitWarnings) {
    const std::string abs = (dir_ / "k").string();
    // Both names lead to k in the test folder, one through a sub folder that does not exist and
    // one as an absolute path, so comparing the argument texts would not be enough.
    const test::Run same = run({"update-keygen", "--private-out", "./sub/../k", "--public-out", abs});
    EXPECT_EQ(same.code, 1);
    EXPECT_EQ(same.err, "update-keygen: --private-out and --public-out are the same file\n");
    EXPECT_FALSE(fs::exists(dir_ / "k"));

    // An empty .git folder is enough to mark the working tree; no git command is run.
    fs::create_directories(dir_ / "repo/.git");
    fs::create_directories(dir_ / "repo/a/b");
    // The key lies two folders below the root, so the search has to climb from repo/a/b through
    // repo/a to repo. The finding is a warning and leaves the exit code at 0.
    const test::Run r = run({"update-keygen", "--private-out", "repo/a/b/priv", "--public-out", "pub"});
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("WARNING: the private key is INSIDE the git working tree " + (dir_ / "repo").string() +
                         " -- move it out now, before anything is committed.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(find_git_work_tree(dir_ / "repo/a/b/priv"), dir_ / "repo");
    // A key directly in the root is found as well, with no folder to climb.
    EXPECT_EQ(find_git_work_tree(dir_ / "repo/priv"), dir_ / "repo");
}

TEST_F(ReleaseTools, SignWritesTheAnnouncementAndVerifyJudgesIt) {
    keygen();
    put("zelkor-1.2.3-setup.run", "x");
    // The quotes and the tab must be escaped in the JSON and come back unescaped when
    // update-verify prints the notes.
    const test::Run s = sign("1.2.3", {"--notes", "Fixes \"quotes\"\tand tabs"});
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_EQ(s.err, "");
    std::string digest;
    ASSERT_TRUE(sha256_file((dir_ / "zelkor-1.2.3-setup.run").string(), digest));
    const std::string text = get("rel/latest.json");
    // The signature covers these exact bytes, so the order of the keys, the indent and the final
    // line end are all fixed here. The size is 1 because the installer holds the single byte x.
    const std::string expected = "{\n  \"notes\": \"Fixes \\\"quotes\\\"\\tand tabs\",\n  \"published\": \"" +
                                 today_date_text() + "\",\n  \"sha256\": \"" + digest +
                                 "\",\n  \"size\": 1,\n  \"url\": \"https://example.test/zelkor-1.2.3-setup.run\","
                                 "\n  \"version\": \"1.2.3\"\n}\n";
    EXPECT_EQ(text, expected);
    const std::string sig = get("rel/latest.json.sig");
    EXPECT_TRUE(is_hex_of_length(sig, 128));
    // Judged directly as a copy running 0.0.0 would, with the new public key in place of the
    // built-in one.
    EXPECT_EQ(evaluate(text, sig, get("keys/pub"), "0.0.0", false).verdict, UpdateVerdict::Newer);
    std::string report = "version   1.2.3\nurl       https://example.test/zelkor-1.2.3-setup.run\nsha256    " +
                         digest + "\nsize      1 bytes\npublished " + today_date_text() +
                         "\nwrote rel/latest.json\nwrote rel/latest.json.sig\n"
                         "self-check: evaluate(running 0.0.0) = Newer, signature verified\n";
    // The key was made a moment ago, so it normally differs from the built-in one and the warning
    // is expected. The comparison keeps the expected text right in either case.
    if (get("keys/pub") != kReleasePublicKeyHex)
        report +=
            "WARNING: this key is NOT the release key baked into this build (kReleasePublicKeyHex). Copies built "
            "from this source will refuse this release as Invalid. Fine for a local test key, wrong for a real "
            "release.\n";
    report += "Upload the installer, latest.json and latest.json.sig unchanged (binary mode).\n";
    EXPECT_EQ(s.out, report);

    // The public key file is given because without a key flag update-verify uses the key built
    // into the program, which did not sign this announcement.
    const std::vector<std::string> verify{"update-verify", "--manifest", "rel/latest.json", "--sig",
                                          "rel/latest.json.sig", "--public-key-file", "keys/pub"};
    test::Run v = run(verify);
    EXPECT_EQ(v.code, 0) << v.err;
    // The key is shown by its first 16 digits, and the running version is 0.0.0 when --running is
    // left out.
    EXPECT_EQ(v.out, "verdict   Newer\nkey       --public-key-file (" + get("keys/pub").substr(0, 16) +
                         "...)\nrunning   0.0.0\nversion   1.2.3\nurl       "
                         "https://example.test/zelkor-1.2.3-setup.run\nsha256    " +
                         digest + "\nsize      1 bytes\npublished " + today_date_text() +
                         "\nnotes     Fixes \"quotes\"\tand tabs\n");
    std::vector<std::string> up = verify;
    up.insert(up.end(), {"--running", "1.2.3"});
    v = run(up);
    // UpToDate also exits with 0: the code tells whether the announcement is valid, not whether it
    // is newer.
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.substr(0, v.out.find('\n')), "verdict   UpToDate");

    // One byte changed: Invalid with the signature reason, no manifest lines.
    std::string changed = text;
    // The first match lies in the url, which comes before the version in the file. The text stays
    // well-formed JSON, so the signature is what has to catch the change.
    changed[changed.find("1.2.3")] = '7';
    put("rel/latest.json", changed);
    v = run(verify);
    EXPECT_EQ(v.code, 1);
    EXPECT_EQ(v.out, "verdict   Invalid\nreason    the update announcement's signature does not match this "
                     "build's release key\nkey       --public-key-file (" +
                         get("keys/pub").substr(0, 16) + "...)\nrunning   0.0.0\n");
}

TEST_F(ReleaseTools, SignSelfCheckFailureLeavesNoFile) {
    keygen();
    put("zelkor-0.0.0-setup.run", "x");
    // The self-check judges the release as a copy running 0.0.0 would. Version 0.0.0 is not newer
    // than that, so the verdict is UpToDate and signing fails although key, installer and url are
    // in order.
    const test::Run s = sign("0.0.0");
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.out, "");
    // Nothing stands between the colon and the full stop because an UpToDate verdict brings no
    // reason text.
    EXPECT_EQ(s.err,
              "update-sign: SELF-CHECK FAILED -- evaluate() says UpToDate: . The app would refuse this release; "
              "latest.json and latest.json.sig were removed. Do NOT publish.\n");
    EXPECT_FALSE(fs::exists(dir_ / "rel/latest.json"));
    EXPECT_FALSE(fs::exists(dir_ / "rel/latest.json.sig"));
    // Nothing else was left in the folder either (no temporary files).
    EXPECT_TRUE(fs::is_empty(dir_ / "rel"));
}

TEST_F(ReleaseTools, SignRefusals) {
    keygen();
    put("zelkor-1.2.3-setup.run", "x");
    put("empty.run", "");
    put("notes.txt", "\xEF\xBB\xBFLine one\r\n\n");
    const std::string base_err = "update-sign: ";
    // Builds a complete command line, so each case below differs from a good one in a single
    // argument.
    auto args = [](std::string installer, std::string version, std::string url, std::string key) {
        return std::vector<std::string>{"update-sign", "--installer", installer, "--version", version, "--url",
                                        url,           "--key",       key,       "--out",     "rel"};
    };
    const std::string url = "https://example.test/zelkor-1.2.3-setup.run";
    // The expected text is the whole of standard error, so a case also fails if a second message
    // appears.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {args("zelkor-1.2.3-setup.run", "1.2.3.4", url, "keys/priv"),
         "update-sign: --version \"1.2.3.4\" is not a version the app can read (expected major.minor.patch, e.g. "
         "0.2.4)\n"},
        {args("zelkor-1.2.3-setup.run", "1.2.3", "http://example.test/x", "keys/priv"),
         "update-sign: --url must start with https:// (the app refuses anything else); --allow-insecure-url is "
         "for local tests only\n"},
        {args("missing.run", "1.2.3", url, "keys/priv"), "update-sign: installer not found: missing.run\n"},
        {args("empty.run", "1.2.3", url, "keys/priv"),
         "update-sign: cannot read the size of empty.run (or it is empty)\n"},
        {args("zelkor-1.2.3-setup.run", "1.2.3", url, "keys/none"), "update-sign: cannot read the key file keys/none\n"},
        {args("zelkor-1.2.3-setup.run", "1.2.3", url, "keys/pub"),
         "update-sign: keys/pub is not a private key file (expected 192 hex characters, X||Y||d, as update-keygen "
         "writes). Is it the PUBLIC key?\n"},
    };
    for (const auto& c : cases) {
        const test::Run r = run(c.args);
        // The expected message is printed on failure to show which case went wrong.
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        // These refusals come before the output folder is created, so not even an empty rel may be
        // left.
        EXPECT_FALSE(fs::exists(dir_ / "rel"));
    }
    std::vector<std::string> both = args("zelkor-1.2.3-setup.run", "1.2.3", url, "keys/priv");
    both.insert(both.end(), {"--notes", "a", "--notes-file", "notes.txt"});
    // Both flags are otherwise usable and notes.txt exists, so the pair itself is what is refused.
    EXPECT_EQ(run(both).err, base_err + "give --notes or --notes-file, not both\n");

    // Notes from a file lose their byte-order mark and trailing blank lines;
    // 1.2 reads as 1.2.0; a url naming another file only warns.
    std::vector<std::string> ok = args("zelkor-1.2.3-setup.run", "1.2", "https://example.test/other.run", "keys/priv");
    ok.insert(ok.end(), {"--notes-file", "notes.txt"});
    const test::Run r = run(ok);
    ASSERT_EQ(r.code, 0) << r.err;
    // This is the whole of standard error, so the version raised no warning. The file name is
    // searched for the version as typed: zelkor-1.2.3-setup.run contains 1.2, but would not
    // contain 1.2.0.
    EXPECT_EQ(r.err,
              "WARNING: the url ends in \"other.run\" but the installer is \"zelkor-1.2.3-setup.run\" -- make sure "
              "the uploaded file is this one\n");
    // The closing quote and comma directly after the text show that the line ends were cut off,
    // and the opening quote directly before it that the mark is gone.
    EXPECT_NE(get("rel/latest.json").find("\"notes\": \"Line one\",\n"), std::string::npos);

    // http:// with the switch signs, and says it is for local tests.
    std::vector<std::string> insecure = args("zelkor-1.2.3-setup.run", "v1.2.3-rc1", "http://h/zelkor-1.2.3-setup.run",
                                             "keys/priv");
    insecure.push_back("--allow-insecure-url");
    const test::Run i = run(insecure);
    // rel already holds the announcement signed above. Unlike a private key, it may be written
    // again.
    ASSERT_EQ(i.code, 0) << i.err;
    EXPECT_NE(i.out.find("WARNING: non-https url -- installed copies will refuse this manifest; it is for local "
                         "tests (ZELKOR_UPDATE_URL) only.\n"),
              std::string::npos);
    // The name holds 1.2.3 but not the full text v1.2.3-rc1, so here the version warning does
    // appear.
    EXPECT_EQ(i.err, "WARNING: the installer file name zelkor-1.2.3-setup.run does not contain the version "
                     "v1.2.3-rc1\n");
}

TEST_F(ReleaseTools, FlagParsingRefusals) {
    // The cases also fix the order of the checks. A bad argument stops the parsing, so "--in x" is
    // reported without the missing required flags, while missing flags are reported together. An
    // empty value counts as missing. Conflicting flags and a bad --running are refused before a
    // file is read, and the key file is read before the manifest, since nokey is reported although
    // m does not exist either.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"update-verify", "--sig", "s"}, "update-verify: --manifest is required\n"},
        {{"update-verify"}, "update-verify: --manifest is required\nupdate-verify: --sig is required\n"},
        {{"update-verify", "--manifest", "", "--sig", "s"}, "update-verify: --manifest is required\n"},
        {{"update-verify", "--manifest", "m", "--sig"}, "update-verify: --sig needs a value\n"},
        {{"update-verify", "--manifest", "m", "--manifest", "n"}, "update-verify: --manifest given twice\n"},
        {{"update-verify", "--in", "x"}, "update-verify: unknown argument --in (see zelkor_cli with no arguments)\n"},
        {{"update-keygen", "--private-out", "a"}, "update-keygen: --public-out is required\n"},
        {{"update-sign", "--installer", "i", "--version", "1.0", "--url", "u", "--key", "k"},
         "update-sign: --out is required\n"},
        {{"update-verify", "--manifest", "m", "--sig", "s", "--public-key", "a", "--public-key-file", "b"},
         "update-verify: give --public-key or --public-key-file, not both\n"},
        {{"update-verify", "--manifest", "m", "--sig", "s", "--running", "1"},
         "update-verify: --running \"1\" is not a version (e.g. 0.2.3)\n"},
        {{"update-verify", "--manifest", "m", "--sig", "s"}, "update-verify: cannot read m\n"},
        {{"update-verify", "--manifest", "m", "--sig", "s", "--public-key-file", "nokey"},
         "update-verify: cannot read --public-key-file nokey\n"},
    };
    for (const auto& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        // Refusals go to standard error alone, so a script reading standard output gets nothing to
        // mistake for a verdict.
        EXPECT_EQ(r.out, "");
    }
    // A valued flag takes the next argument whatever it looks like; switches may repeat.
    put("--sig", "");
    // The first --sig is the value of --manifest, the second is the flag and the third is its
    // value. Both names therefore mean the empty file called "--sig" made above.
    const test::Run r =
        run({"update-verify", "--manifest", "--sig", "--sig", "--sig", "--allow-insecure-url", "--allow-insecure-url"});
    EXPECT_EQ(r.code, 1);
    // Getting as far as a verdict shows that the parser accepted the line; an empty manifest can
    // then only be Invalid.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "verdict   Invalid");
    // With no key flag given, the report names the built-in key as the one used.
    EXPECT_NE(r.out.find("key       built-in kReleasePublicKeyHex ("), std::string::npos);
}

TEST(ReleaseToolNames, UsageLineOfKeygen) {
    const std::string line =
        "  zelkor_cli update-keygen --private-out FILE --public-out FILE  # RELEASE TOOLING: a new ECDSA P-256 "
        "release key pair (update.h). FILE gets the private half as 192 hex (X||Y||d), the other the public half "
        "as 128 hex (X||Y), which is also printed -- paste it into kReleasePublicKeyHex. Refuses to overwrite an "
        "existing private key file: a lost or overwritten release key strands every installed copy, which will "
        "never accept an update signed by any other key. Keep the private file OUTSIDE the repository and backed "
        "up\n";
    // This test has no fixture, so it makes and removes its own folder for the run.
    char folder[] = "/tmp/zelkor_usage_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // With no arguments the tool prints its usage on standard output. The output is already
    // captured in r, so the folder can go before the text is searched.
    const test::Run r = test::run_cli_in(folder, {});
    std::filesystem::remove_all(folder);
    EXPECT_NE(r.out.find(line), std::string::npos);
}

TEST(ReleaseToolNames, VerdictNames) {
    EXPECT_EQ(verdict_name(UpdateVerdict::UpToDate), "UpToDate");
    EXPECT_EQ(verdict_name(UpdateVerdict::Newer), "Newer");
    EXPECT_EQ(verdict_name(UpdateVerdict::Invalid), "Invalid");
    // A number outside the three named verdicts must read as Invalid, so an unexpected value is
    // never shown as an available update.
    EXPECT_EQ(verdict_name(static_cast<UpdateVerdict>(7)), "Invalid");
    const std::string date = today_date_text();
    // An assertion, because the characters at 4 and 7 are read next. Four digits, two, and two
    // with a dash between them make 4 + 1 + 2 + 1 + 2 = 10.
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[7], '-');
}

}  // namespace
}  // namespace zelkor
