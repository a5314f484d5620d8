/*
 * Tests the functions that put one server entry into an existing TOML or JSON config, quote TOML
 * strings, and read, back up and write the config files. The merge tests are pure text to text:
 * tables of input and exact output go through the toml and json helpers, while the refusal tests
 * call the writers directly to see that the output string stays as it was. Two round-trip tests
 * hand the results to Python's own parsers, so correctness does not rest on expected text alone.
 * The file tests work on real files in a ScratchFolder that is removed when the test ends.
 */
#include "app/update/ai_config_writers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The space in the path shows that a command is stored as one string and is not split. The Python
// scripts below repeat this path literally, so change them, kBlock and kJsonEmpty together with
// it.
const std::string kCli = "/opt/Zelkor Apps/bin/zelkor_cli";
// The exact table the TOML writer must append. The path holds no apostrophe and no line feed, so
// it appears in the literal, single-quoted form.
const std::string kBlock = "[mcp_servers.zelkor]\ncommand = '/opt/Zelkor Apps/bin/zelkor_cli'\nargs = ['mcp']\n";

// Merges the test entry into EXISTING, expecting success. OUT starts with a marker, so a writer
// that reports success without setting its output shows up in the caller's comparison.
std::string toml(std::string_view existing) {
    std::string out = "untouched";
    std::string reason;
    EXPECT_TRUE(write_mcp_toml_entry(existing, "zelkor", kCli, {"mcp"}, out, reason)) << reason;
    return out;
}

// The JSON counterpart of toml(), with the same server name, command and arguments, so both
// formats are tested with one entry.
std::string json(std::string_view existing) {
    std::string out = "untouched";
    std::string reason;
    EXPECT_TRUE(merge_mcp_json_entry(existing, "zelkor", kCli, {"mcp"}, out, reason)) << reason;
    return out;
}

// Binary mode keeps CR LF and NUL bytes as they are. A file that cannot be opened gives an empty
// string, so the tests compare with non-empty text.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content of P, byte for byte; its folder must already exist. The stream closes
// on return, so the bytes are there for the next reader.
void spill(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A uniquely named folder for one test, owned by this object. Files and subfolders made under
// root() go with it, also when an ASSERT leaves the test early.
class ScratchFolder {
  public:
    ScratchFolder() {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "zelkor-aicfg-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload reports a failure without throwing, which matters because an
        // exception leaving a destructor ends the program.
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

// Runs python3 over SCRIPT with ARGS; its standard output.
std::string python(const fs::path& folder, const std::string& script, const std::string& args) {
    // The script lies in the same folder as its data, which lets it find them through the
    // directory of sys.argv[0].
    const fs::path file = folder / "check.py";
    spill(file, script);
    std::string out;
    // ARGS stays unquoted so that the shell splits it into separate arguments. Standard error is
    // merged in, so a Python traceback becomes part of the returned text and is printed by the
    // failing comparison.
    const std::string command = "/usr/bin/python3 '" + file.string() + "' " + args + " 2>&1";
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    // Empty when the shell could not be started, which never equals the expected "ok" line.
    return out;
}

// --- toml_quote ----------------------------------------------------------------------

TEST(TomlQuote, LiteralWhenPossibleElseEscapedBasicString) {
    // An apostrophe or a line feed rules out the literal form. Backslashes stay single in a
    // literal string and are doubled only in a basic one: C:\Program Files stays as it is, while
    // C:\Bob's\cli has an apostrophe and gets both of its backslashes doubled.
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", "''"},
        {"C:\\Program Files\\Zelkor\\zelkor_cli.exe", "'C:\\Program Files\\Zelkor\\zelkor_cli.exe'"},
        {"/home/u/zelkor \"x\"/zelkor_cli", "'/home/u/zelkor \"x\"/zelkor_cli'"},
        {"it's", "\"it's\""},
        {"C:\\Bob's\\cli", "\"C:\\\\Bob's\\\\cli\""},
        {"o'\"q", "\"o'\\\"q\""},
        {"two\nlines", "\"two\\nlines\""},
        {"tab\tand\rcr'", "\"tab\tand\rcr'\""},
    };
    for (const auto& c : cases) EXPECT_EQ(toml_quote(c.text), c.quoted) << c.text;
}

// --- write_mcp_toml_entry -------------------------------------------------------------

TEST(McpTomlEntry, ReplacesTheServersTablesAndKeepsEveryOtherLine) {
    // The layout rule behind each result: the server's tables are cut, trailing empty lines are
    // dropped, then one empty line and the new block follow. With nothing left before it, the
    // block starts the file. In the CR LF case the kept lines retain their endings, while the
    // separator and the block use a bare LF. In the array case, lines such as "[1, 2]," start with
    // a bracket but are not headers, so the cut runs on through "stale = true" up to [other].
    const struct {
        const char* name;
        std::string existing;
        std::string expected;
    } cases[] = {
        {"empty file", "", kBlock},
        {"one setting", "model = \"o3\"\n", "model = \"o3\"\n\n" + kBlock},
        {"no final line feed", "model = \"o3\"", "model = \"o3\"\n\n" + kBlock},
        {"trailing empty lines shrink", "model = \"o3\"\n\n\n\n", "model = \"o3\"\n\n" + kBlock},
        {"table in the middle with a sub-table and a comment",
         "model = \"x\"\n\n[mcp_servers.zelkor]\ncommand = 'old'\n# ours\n[mcp_servers.zelkor.env]\nA = \"1\"\n"
         "[profiles.fast]\nmodel = \"y\"\n",
         "model = \"x\"\n\n[profiles.fast]\nmodel = \"y\"\n\n" + kBlock},
        {"CR LF kept on kept lines", "a = 1\r\n[mcp_servers.zelkor]\r\ncommand = 'x'\r\n[b]\r\nc = 2\r\n",
         "a = 1\r\n[b]\r\nc = 2\r\n\n" + kBlock},
        {"other servers stay", "[mcp_servers.zelkor2]\ncommand = 'a'\n[mcp_servers.other]\ncommand = 'b'\n",
         "[mcp_servers.zelkor2]\ncommand = 'a'\n[mcp_servers.other]\ncommand = 'b'\n\n" + kBlock},
        {"a commented-out header is a comment", "# [mcp_servers.zelkor]\nx = 1\n",
         "# [mcp_servers.zelkor]\nx = 1\n\n" + kBlock},
        {"a header inside a multi-line string is text",
         "[notes]\ntext = \"\"\"\n[mcp_servers.zelkor]\n\"\"\"\nmore = 1\n",
         "[notes]\ntext = \"\"\"\n[mcp_servers.zelkor]\n\"\"\"\nmore = 1\n\n" + kBlock},
        {"a multi-line array of the server goes with it",
         "[mcp_servers.zelkor]\nmatrix = [\n  [1, 2],\n  ['[x]'],\n]\nstale = true\n[other]\nx = 1\n",
         "[other]\nx = 1\n\n" + kBlock},
        {"duplicate tables of the server all go",
         "[mcp_servers.zelkor]\ncommand = 'a'\n[other]\nx = 1\n[mcp_servers.zelkor] # again\ncommand = 'b'\n",
         "[other]\nx = 1\n\n" + kBlock},
    };
    for (const auto& c : cases) EXPECT_EQ(toml(c.existing), c.expected) << c.name;
}

TEST(McpTomlEntry, HeadersMatchAfterBlanksCommentsAndKeyQuotesAreTakenOff) {
    const std::string headers[] = {
        "[mcp_servers.zelkor]",          "[ mcp_servers . zelkor ]",       "[mcp_servers.\"zelkor\"]",
        "[\"mcp_servers\".'zelkor']",     "[mcp_servers.zelkor] # old one", "\t[mcp_servers.zelkor]  \r",
        "[mcp_servers.\"\\u007aelkor\"]", "[mcp_servers.zelkor.env]",       "[[mcp_servers.zelkor.tools]]",
        "\xEF\xBB\xBF[mcp_servers.zelkor]",
    };
    for (const std::string& h : headers) {
        // The stale lines prove that the body goes with its header, and [keep] proves that the cut
        // stops at the next foreign table.
        const std::string existing = h + "\ncommand = 'stale'\nargs = []\n[keep]\ny = 2\n";
        EXPECT_EQ(toml(existing), "[keep]\ny = 2\n\n" + kBlock) << h;
    }
}

TEST(McpTomlEntry, AnotherDefinitionItCannotRemoveLeavesTheFileAlone) {
    // TOML forbids defining a table twice, so appending the block beside an inline or dotted
    // definition would make the file invalid. An inline mcp_servers value is closed to additions
    // even when it does not mention this server. Line numbers in the reasons count from 1.
    const struct {
        std::string existing;
        std::string reason;
    } cases[] = {
        {"[mcp_servers]\nzelkor = { command = 'x' }\n",
         "line 2 also defines \"zelkor\" under [mcp_servers] in a form Zelkor does not rewrite"},
        {"[mcp_servers]\nother = { command = 'y' }\nzelkor.command = 'x'\n",
         "line 3 also defines \"zelkor\" under [mcp_servers] in a form Zelkor does not rewrite"},
        {"mcp_servers.zelkor.command = 'x'\n",
         "line 1 also defines \"zelkor\" under [mcp_servers] in a form Zelkor does not rewrite"},
        {"[\"mcp_servers\"]\n\"zelkor\" = {}\n",
         "line 2 also defines \"zelkor\" under [mcp_servers] in a form Zelkor does not rewrite"},
        {"a = 1\nmcp_servers = { other = { command = 'y' } }\n",
         "line 2 writes mcp_servers as one value, so no table can be added to it"},
        {"x = \"\"\"\nnever closed\n", "the file ends inside an unclosed string or array"},
        {"x = [1,\n2,\n", "the file ends inside an unclosed string or array"},
    };
    // A refusal must give its reason and leave OUT alone, so a caller cannot pick up half-merged
    // text.
    for (const auto& c : cases) {
        std::string out = "untouched";
        std::string reason;
        EXPECT_FALSE(write_mcp_toml_entry(c.existing, "zelkor", kCli, {"mcp"}, out, reason)) << c.existing;
        EXPECT_EQ(reason, c.reason) << c.existing;
        EXPECT_EQ(out, "untouched");
    }
    // Inside the server's own table such lines go with it.
    EXPECT_EQ(toml("[mcp_servers.zelkor]\nenv = { A = '1' }\nsub.key = 2\n"), kBlock);
}

TEST(McpTomlEntry, OutputIsReadByTomllibWithOtherContentKeptAndASecondRunChangesNothing) {
    ScratchFolder scratch;
    const std::string inputs[] = {
        "",
        "model = \"o3\"\napproval_policy = \"never\"\n",
        "# settings\r\nmodel = 'o3'\r\n\r\n[mcp_servers.zelkor] # old\r\ncommand = 'old'\r\n"
        "[mcp_servers.zelkor.env]\r\nA = \"1\"\r\n[mcp_servers.docs]\r\ncommand = 'docs'\r\nargs = ['--x']\r\n",
        "[profiles.a]\nmodel = 'x'\nlist = [\n  [1, 2],\n  [3],\n]\nnote = '''\n[mcp_servers.zelkor]\n'''\n"
        "[ mcp_servers . \"zelkor\" ]\ncommand = 'stale'\n",
        // Invalid before: the server's table twice.
        "[mcp_servers.zelkor]\ncommand = 'a'\n[mcp_servers.zelkor] # again\ncommand = 'b'\n",
    };
    std::string args;
    for (std::size_t k = 0; k < std::size(inputs); ++k) {
        const std::string once = toml(inputs[k]);
        // Running the writer on its own output must give the same bytes; otherwise each run would
        // add empty lines or another block.
        EXPECT_EQ(toml(once), once) << k;
        spill(scratch.root() / ("in" + std::to_string(k) + ".toml"), inputs[k]);
        spill(scratch.root() / ("out" + std::to_string(k) + ".toml"), once);
        // The script gets only the indexes and builds the names from them: 2 stands for in2.toml
        // and out2.toml.
        args += " " + std::to_string(k);
    }
    // Each output must parse and hold exactly the new entry. The entry is then taken out of both
    // sides and the rest compared as parsed values; an mcp_servers table left empty is dropped
    // first, so an input that had none still matches. An input that does not parse, such as the
    // doubled table, has nothing to compare with and ends after the check of its output.
    const std::string script = R"(import sys, tomllib, os
d = os.path.dirname(sys.argv[0])
for k in sys.argv[1:]:
    out = tomllib.load(open(os.path.join(d, 'out%s.toml' % k), 'rb'))
    assert out['mcp_servers']['zelkor'] == {'command': '/opt/Zelkor Apps/bin/zelkor_cli', 'args': ['mcp']}, (k, out)
    try:
        before = tomllib.load(open(os.path.join(d, 'in%s.toml' % k), 'rb'))
    except tomllib.TOMLDecodeError:
        continue
    before.setdefault('mcp_servers', {}).pop('zelkor', None)
    out['mcp_servers'].pop('zelkor')
    if not before['mcp_servers']: del before['mcp_servers']
    if not out['mcp_servers']: del out['mcp_servers']
    assert before == out, (k, before, out)
print('ok')
)";
    // The script prints "ok" after its last assertion, so one failure for any index changes the
    // output.
    EXPECT_EQ(python(scratch.root(), script, args), "ok\n");
}

// --- merge_mcp_json_entry -------------------------------------------------------------

const std::string kJsonEmpty =
    "{\n  \"mcpServers\": {\n    \"zelkor\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
    "      \"command\": \"/opt/Zelkor Apps/bin/zelkor_cli\"\n    }\n  }\n}\n";

TEST(McpJsonEntry, AddsOrReplacesTheEntryInTheWritersLayout) {
    // The output is laid out anew, whatever the input looked like: two-space indent, sorted keys,
    // LF endings, one final line feed and no byte order mark. Thus "zelkor" lands between "aa" and
    // "zz". Within an existing entry, "args" is replaced as a whole, so ["x","y"] becomes ["mcp"],
    // while "env" survives.
    const struct {
        const char* name;
        std::string existing;
        std::string expected;
    } cases[] = {
        {"empty", "", kJsonEmpty},
        {"blank", " \r\n\t\n", kJsonEmpty},
        {"empty object with BOM and CR LF", "\xEF\xBB\xBF{\r\n}\r\n", kJsonEmpty},
        {"other servers and settings kept, sorted",
         "{\"theme\":\"dark\",\"mcpServers\":{\"zz\":{\"command\":\"z\"},\"aa\":{\"command\":\"a\",\"args\":[]}},"
         "\"n\":1.5}",
         "{\n  \"mcpServers\": {\n    \"aa\": {\n      \"args\": [],\n      \"command\": \"a\"\n    },\n"
         "    \"zelkor\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
         "      \"command\": \"/opt/Zelkor Apps/bin/zelkor_cli\"\n    },\n"
         "    \"zz\": {\n      \"command\": \"z\"\n    }\n  },\n  \"n\": 1.5,\n  \"theme\": \"dark\"\n}\n"},
        {"an entry's other members stay",
         "{\"mcpServers\":{\"zelkor\":{\"command\":\"old\",\"args\":[\"x\",\"y\"],\"env\":{\"K\":\"v\"}}}}",
         "{\n  \"mcpServers\": {\n    \"zelkor\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
         "      \"command\": \"/opt/Zelkor Apps/bin/zelkor_cli\",\n      \"env\": {\n        \"K\": \"v\"\n"
         "      }\n    }\n  }\n}\n"},
        {"an entry of another kind is replaced", "{\"mcpServers\":{\"zelkor\":\"x\"}}", kJsonEmpty},
    };
    for (const auto& c : cases) EXPECT_EQ(json(c.existing), c.expected) << c.name;
}

TEST(McpJsonEntry, RefusesWhatItMustNotRewrite) {
    // Byte positions count from 0: in {"a": } the brace that stands where a value belongs is byte
    // 6. The 200 nested arrays are well-formed but must be refused for their depth. A null
    // "mcpServers" is refused too, not treated as absent.
    const struct {
        std::string existing;
        std::string reason;
    } cases[] = {
        {"[]", "the existing config is not a JSON object"},
        {"\"text\"", "the existing config is not a JSON object"},
        {"{\"a\": }", "the existing config is not valid JSON (at byte 6: "},
        {"not json", "the existing config is not valid JSON (at byte 0: "},
        {"{\"a\":1} {}", "the existing config is not valid JSON (at byte 8: trailing characters after top-level value)"},
        {std::string(200, '[') + std::string(200, ']'), "the existing config is not valid JSON ("},
        {"{\"mcpServers\": []}", "\"mcpServers\" in the existing config is not an object"},
        {"{\"mcpServers\": null}", "\"mcpServers\" in the existing config is not an object"},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        std::string reason;
        EXPECT_FALSE(merge_mcp_json_entry(c.existing, "zelkor", kCli, {"mcp"}, out, reason)) << c.existing;
        // Only the beginning is compared, so the parser's own wording after the byte position may
        // change without breaking the test.
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.existing;
        EXPECT_EQ(out, "untouched");
    }
}

TEST(McpJsonEntry, OutputIsReadByPythonJsonAndASecondRunChangesNothing) {
    ScratchFolder scratch;
    // Mixes what a rewrite could damage: a byte order mark, CR LF, a negative exponent, null, an
    // escaped letter and a nested list.
    const std::string input =
        "\xEF\xBB\xBF{\r\n  \"globalShortcut\": \"Ctrl+Space\",\r\n  \"mcpServers\": {\r\n    \"fs\": {\"command\": "
        "\"npx\", \"args\": [\"-y\", \"srv\", \"/tmp\"], \"env\": {\"DEBUG\": \"1\"}}\r\n  },\r\n"
        "  \"nested\": {\"list\": [1, 2.25, -3e-7, true, false, null, \"\\u00e9\\n\"]}\r\n}\r\n";
    const std::string once = json(input);
    EXPECT_EQ(json(once), once);
    // Python's json module rejects text that starts with a byte order mark, so its three bytes are
    // cut from the reference copy.
    spill(scratch.root() / "in.json", input.substr(3));
    spill(scratch.root() / "out.json", once);
    // Compares parsed values, not spelling, so a number or escape may be written differently as
    // long as it means the same. Taking the new entry out of the result first leaves what must
    // equal the input.
    const std::string script = R"(import sys, json, os
d = os.path.dirname(sys.argv[0])
before = json.load(open(os.path.join(d, 'in.json'), encoding='utf-8'))
after = json.load(open(os.path.join(d, 'out.json'), encoding='utf-8'))
assert after['mcpServers'].pop('zelkor') == {'command': '/opt/Zelkor Apps/bin/zelkor_cli', 'args': ['mcp']}
assert before == after, (before, after)
print('ok')
)";
    EXPECT_EQ(python(scratch.root(), script, ""), "ok\n");
}

// --- reading and writing the files ----------------------------------------------------

TEST(AiConfigFiles, ReadsWholeFilesAndSaysWhyOthersCannotBeRead) {
    ScratchFolder scratch;
    const fs::path file = scratch.root() / "config.toml";
    // The explicit length is needed because the literal holds a NUL, where the plain constructor
    // would stop after four bytes.
    spill(file, std::string("a\r\nb\0c", 6));
    std::string text = "kept:";
    // Reading appends: the 5 bytes already in the string plus 6 from the file make the 11 expected
    // below.
    EXPECT_EQ(read_text_file(file, text), ConfigRead::read);
    EXPECT_EQ(text, std::string("kept:a\r\nb\0c", 11));

    std::string none = "same";
    std::string error;
    // A missing file is told apart from one that exists but cannot be read, such as the folder
    // below; in both cases the text stays as it was.
    EXPECT_EQ(read_text_file(scratch.root() / "missing.toml", none, &error), ConfigRead::missing);
    EXPECT_EQ(none, "same");
    EXPECT_EQ(read_text_file(scratch.root(), none, &error), ConfigRead::failed);
    EXPECT_FALSE(error.empty());
    const fs::path huge = scratch.root() / "huge.json";
    spill(huge, "{}");
    // One byte above the limit, the smallest size that must be refused.
    fs::resize_file(huge, kAiConfigMaxBytes + 1);  // sparse: no disk space taken
    EXPECT_EQ(read_text_file(huge, none, &error), ConfigRead::failed);
    EXPECT_EQ(none, "same");
}

TEST(AiConfigFiles, BackupAndWriteGoThroughTheSafeWriterKeepingTheMode) {
    ScratchFolder scratch;
    const fs::path file = scratch.root() / "deep" / "er" / "config.toml";
    // The suffix goes after the full name, giving config.toml.before-zelkor in the same folder.
    const fs::path copy = file.string() + ".before-zelkor";
    // A missing folder is made; nothing to back up.
    EXPECT_TRUE(backup_config_file(file, "one\n"));
    EXPECT_EQ(slurp(file), "one\n");
    EXPECT_FALSE(fs::exists(copy));

    ::chmod(file.c_str(), 0600);
    // The first write had no earlier content to save, so the copy appears only now. Both files
    // must end up with the 0600 set above, so neither the new content nor the copy becomes
    // readable to other users.
    EXPECT_TRUE(backup_config_file(file, "two\n"));
    EXPECT_EQ(slurp(file), "two\n");
    EXPECT_EQ(slurp(copy), "one\n");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Each run refreshes the copy.
    EXPECT_TRUE(backup_config_file(file, "three\n"));
    // The copy holds the content just before the latest write, not the oldest one: after "one",
    // "two", "three" it is "two".
    EXPECT_EQ(slurp(copy), "two\n");

    // No temporary files are left beside them.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    // The config file and its copy.
    EXPECT_EQ(entries, 2u);
}

TEST(AiConfigFiles, AFileThatCannotBeWrittenIsReportedAndTheCopyDoesNotStopTheWrite) {
    ScratchFolder scratch;
    // The target is a folder: never replaced.
    const fs::path folder = scratch.root() / "config.json";
    // The inner folder makes the target non-empty, and its survival shows that nothing was cleared
    // to make room.
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(backup_config_file(folder, "{}\n"));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));

    // A copy that cannot be made (a folder stands in its place) does not stop the write.
    const fs::path file = scratch.root() / "config.toml";
    spill(file, "old\n");
    fs::create_directories(scratch.root() / "config.toml.before-zelkor" / "x");
    // True speaks for the write alone; a caller cannot conclude from it that a copy exists.
    EXPECT_TRUE(backup_config_file(file, "new\n"));
    EXPECT_EQ(slurp(file), "new\n");
}

}  // namespace
}  // namespace zelkor
